// The windows of the click-edit tools on the desktop: the grace-note window
// Form9 and the jump-number picker (the page layout adds the key chooser, the
// free-text window and the line settings).
#pragma once

#include "edithost.h"

#include <QPointer>

class QDialog;
class QWidget;

namespace lumi {

// The two windows, built as they open and not yet shown.
QDialog* makeGraceNoteWindow(QWidget* parent);
QDialog* makeJumpPicker(QWidget* parent);

class QtToolDialogs : public ToolDialogs {
public:
    // parent: the main window, over which the windows are shown.
    explicit QtToolDialogs(QWidget* parent = nullptr);
    ~QtToolDialogs() override;
    void showGraceNotes() override;
    void showJumpPicker() override;

private:
    QPointer<QWidget> parent_;
    QPointer<QDialog> jumpPicker_;
};

}  // namespace lumi
