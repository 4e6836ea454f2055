/*
 * Shows one articulation value in a modal window with a slider, a name button and a label. The
 * kind is put into the settings first, then the constructor loads the value and fills the
 * controls. Each slider move goes to the value object, and the controls are refilled from it.
 */
#include "articulation_dialog.h"

#include "model/model.h"
#include "texts/interfacetexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumi {

ArticulationDialog::ArticulationDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // 4200 by 1890 twips.
    setFixedSize(280, 126);
    setObjectName(QStringLiteral("form6"));
    name_ = new QPushButton(this);
    name_->setObjectName(QStringLiteral("Command1"));
    name_->setFont(QFont(QStringLiteral("Liberation Serif"), 10));
    name_->setFocusPolicy(Qt::NoFocus);
    slider_ = new QScrollBar(Qt::Horizontal, this);
    label_ = new QLabel(this);
    auto* row = new QHBoxLayout;
    row->addWidget(slider_, 1);
    row->addWidget(label_);
    auto* col = new QVBoxLayout(this);
    col->addWidget(name_);
    col->addLayout(row);
    applyTextTable(this, QStringLiteral("form6"));
    values_.load();
    show_();
    connect(slider_, &QScrollBar::valueChanged, this, [this](int v) {
        if (updating_) return;
        values_.moveTo(v);
        show_();
    });
}

// setRange and setValue can emit valueChanged; updating_ makes the handler ignore that, so
// refilling the controls never counts as a move by the user.
void ArticulationDialog::show_() {
    updating_ = true;
    setWindowTitle(values_.caption());
    name_->setText(values_.buttonText());
    const ArticulationValues::Slider& s = values_.slider();
    slider_->setRange(s.min, s.max);
    slider_->setSingleStep(s.smallChange);
    slider_->setPageStep(s.largeChange);
    slider_->setValue(s.value);
    label_->setText(values_.label());
    updating_ = false;
}

void openArticulationWindow(int kind, QWidget* parent) {
    // Must precede the constructor, which loads the value for this kind.
    model().Settings[S::FineAdjustKind] = static_cast<float>(kind);
    ArticulationDialog dialog(parent);
    dialog.exec();
}

}  // namespace lumi
