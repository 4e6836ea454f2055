// The windows of the click-edit tools on the desktop: the free-text window
// Form10, the grace-note window Form9 and the jump-number picker.
#pragma once

#include "edithost.h"

#include <QPointer>

class QDialog;
class QWidget;

namespace lumi {

class QtToolDialogs : public ToolDialogs {
public:
    // parent: the main window, over which the windows are shown.
    explicit QtToolDialogs(QWidget* parent = nullptr);
    ~QtToolDialogs() override;
    void showTextEntry(int leftTwips, int topTwips) override;
    void showGraceNotes() override;
    void showJumpPicker() override;
    int chooseKey() override;

private:
    QPointer<QWidget> parent_;
    QPointer<QDialog> jumpPicker_;
};

}  // namespace lumi
