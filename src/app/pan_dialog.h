// The stereo pan window ("設置立體聲"): one slider per part, 0 (left) to 127
// (right).  It edits a working copy; only OK stores it in the pan table.
#pragma once

#include "playback/exportcommand.h"

#include <QDialog>
#include <array>

class QLabel;
class QScrollBar;

namespace lumi {

class PanDialog : public QDialog {
public:
    explicit PanDialog(QWidget* parent = nullptr);

    QScrollBar* slider(int row) const { return sliders_.at(static_cast<size_t>(row)); }
    QLabel* valueLabel(int row) const { return values_.at(static_cast<size_t>(row)); }

private:
    PanValues pan_;
    std::array<QScrollBar*, PanValues::kRows> sliders_{};
    std::array<QLabel*, PanValues::kRows> values_{};
};

// Shows the window modally, as the export texts window's button does.
void openPanWindow(QWidget* parent);

}  // namespace lumi
