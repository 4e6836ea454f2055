// The tool windows of the editing tools that belong to the page layout: the
// key chooser, the free-text window and the line settings, over the
// grace-note window and jump-number picker of the editing.
#pragma once

#include "editing/tooldialogs_qt.h"

namespace lumi {

class LayoutToolDialogs : public QtToolDialogs {
public:
    explicit LayoutToolDialogs(QWidget* parent) : QtToolDialogs(parent), parent_(parent) {}
    void showTextEntry(int leftTwips, int topTwips) override;
    int chooseKey() override;
    void showLineSettings(int visibleRow) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace lumi
