// The articulation values window ("精心調節"): one slider for the value that
// Settings[FineAdjustKind] names; every move is stored at once.
#pragma once

#include "playback/articulation.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollBar;

namespace lumi {

class ArticulationDialog : public QDialog {
public:
    explicit ArticulationDialog(QWidget* parent = nullptr);

private:
    void show_();
    ArticulationValues values_;
    QPushButton* name_;
    QScrollBar* slider_;
    QLabel* label_;
    bool updating_ = false;
};

// The four menu items of "其 它 選 項": choose the value kind, then the window.
void openArticulationWindow(int kind, QWidget* parent);

}  // namespace lumi
