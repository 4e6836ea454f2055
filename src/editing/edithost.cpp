/*
 * Keeps the single instances the click edit works through: the installed host and dialogs, the
 * text form and the jump picker. Each is built on first use.
 */
#include "edithost.h"

#include "playback/channels.h"

#include "model/model.h"
#include "platform/midiout.h"

namespace lumi {

namespace {

std::shared_ptr<EditHost>& hostStore() {
    static std::shared_ptr<EditHost> h = std::make_shared<EditHost>();
    return h;
}
std::shared_ptr<ToolDialogs>& dialogStore() {
    static std::shared_ptr<ToolDialogs> d = std::make_shared<ToolDialogs>();
    return d;
}

}  // namespace

EditHost& editHost() { return *hostStore(); }
// Null installs a fresh default, so editHost() never dereferences null.
void setEditHost(std::shared_ptr<EditHost> h) { hostStore() = h ? std::move(h) : std::make_shared<EditHost>(); }
ToolDialogs& toolDialogs() { return *dialogStore(); }
void setToolDialogs(std::shared_ptr<ToolDialogs> d) {
    dialogStore() = d ? std::move(d) : std::make_shared<ToolDialogs>();
}

TextEntryForm& form10() {
    static TextEntryForm f;
    return f;
}

// The player's channel assignment: the preview sounds where playback would.
int EditHost::SendProgramChanges(int part) { return lumi::SendProgramChanges(part); }

JumpPicker& 设置跳转() {
    static JumpPicker p;
    return p;
}

void JumpPicker::Command1_Click(int index) {
    if (index < 0 || index > 35) return;
    // Index 20 picks digit 2 for row 3; a later pick in that row replaces it.
    picks_[index / 9] = QString::number(index % 9);
}

void JumpPicker::Command2_Click() {
    // Appends in row order, skipping empty rows, so Form_Activate must empty the text before each
    // new choice.
    for (const QString& p : picks_)
        if (!p.isEmpty()) joined_ += p + QLatin1Char('.');
}

void JumpPicker::Form_Activate() {
    for (QString& p : picks_) p.clear();
    joined_.clear();
}

}  // namespace lumi
