/*
 * Shows each prompt as a modal QMessageBox and maps the button pressed back to a PromptAnswer. The
 * call returns only when the box has been closed.
 */
#include "qtprompts.h"

#include <QMessageBox>

namespace lumi {

PromptAnswer QtPrompts::ask(const QString& text, const QString& title, PromptButtons buttons, PromptIcon icon,
                            int defaultButton) {
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    switch (icon) {
        case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
        case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
        case PromptIcon::None: break;
    }
    // The flags handed to setStandardButtons carry no order, so this list keeps it: defaultButton
    // counts from 0 along it. For YesNoCancel, 1 means No.
    QList<QMessageBox::StandardButton> order;
    switch (buttons) {
        case PromptButtons::Ok: order = {QMessageBox::Ok}; break;
        case PromptButtons::OkCancel: order = {QMessageBox::Ok, QMessageBox::Cancel}; break;
        case PromptButtons::YesNo: order = {QMessageBox::Yes, QMessageBox::No}; break;
        case PromptButtons::YesNoCancel: order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
    }
    QMessageBox::StandardButtons set;
    for (auto b : order) set |= b;
    box.setStandardButtons(set);
    // An index outside the list sets no default and leaves the choice to Qt.
    if (defaultButton >= 0 && defaultButton < order.size()) box.setDefaultButton(order[defaultButton]);
    switch (box.exec()) {
        case QMessageBox::Yes: return PromptAnswer::Yes;
        case QMessageBox::No: return PromptAnswer::No;
        case QMessageBox::Cancel: return PromptAnswer::Cancel;
        // Ok has no case of its own and is answered here. For the boxes without an Ok button, a
        // result other than the three above counts as Cancel.
        default: return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                            : PromptAnswer::Cancel;
    }
}

}  // namespace lumi
