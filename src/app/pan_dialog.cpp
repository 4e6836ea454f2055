/*
 * Builds the sixteen-part pan window in code and runs it modally. The constructor loads the
 * working copy first, fills two columns of eight rows from it, and lets each slider write back
 * into that copy. OK confirms the copy and closes; cancelling drops it together with the dialog.
 */
#include "pan_dialog.h"
#include "texts/interfacetexts.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace lumi {

namespace {

// Row tops in twips, shared by both columns: row 9 takes kRowY[1], 840, which is pixel 56.
constexpr int kRowY[8] = {465, 840, 1200, 1560, 1920, 2280, 2640, 3000};

// Fifteen twips make a pixel at 96 dpi; the division drops the remainder, so a width of 700 gives
// 46.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

}  // namespace

PanDialog::PanDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("设置立体声"));
    setFixedSize(6210 / 15, 4815 / 15);

    pan_.load();
    for (int row = 0; row < PanValues::kRows; ++row) {
        const bool left = row < 8;
        const int y = kRowY[row % 8];
        // Parts 1 to 8: name, slider, value; parts 9 to 16: value, slider, name.
        const int nameX = left ? 135 : 5385, sliderX = left ? 840 : 3705, valueX = left ? 2355 : 3390;
        auto* name = new QLabel(QStringLiteral("声部%1").arg(row + 1), this);
        name->setObjectName(QStringLiteral("Label1_%1").arg(row));
        name->setGeometry(twips(nameX, y, 700, 315));
        auto* slider = new QScrollBar(Qt::Horizontal, this);
        slider->setGeometry(twips(sliderX, y, 1470, 315));
        // The range must come before the value, as a new slider stops at 99, and the value before
        // the connect below, so that filling it in does not count as a move.
        slider->setRange(0, 127);
        slider->setPageStep(10);
        slider->setSingleStep(1);
        slider->setValue(pan_.slider(row));
        auto* value = new QLabel(pan_.label(row), this);
        value->setObjectName(QStringLiteral("Label1_%1").arg(row + 16));
        value->setGeometry(twips(valueX, y, 330, 315));
        // Only the score's parts can be set; the names stay readable.
        slider->setEnabled(pan_.active(row));
        value->setEnabled(pan_.active(row));
        connect(slider, &QScrollBar::valueChanged, this, [this, row, value](int v) {
            pan_.move(row, v);
            value->setText(pan_.label(row));
        });
        sliders_[static_cast<size_t>(row)] = slider;
        values_[static_cast<size_t>(row)] = value;
    }

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twips(1200, 4065, 1215, 405));
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twips(3600, 4080, 1215, 405));
    applyTextTable(this, QStringLiteral("Form3"));
    connect(ok, &QPushButton::clicked, this, [this] {
        pan_.confirm();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // For this 414 by 321 window rect().center() is (206, 160), so a screen centre of (959, 519)
    // puts the corner at (753, 359).
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void openPanWindow(QWidget* parent) {
    PanDialog dialog(parent);
    dialog.exec();
}

}  // namespace lumi
