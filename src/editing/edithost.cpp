#include "edithost.h"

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
void setEditHost(std::shared_ptr<EditHost> h) { hostStore() = h ? std::move(h) : std::make_shared<EditHost>(); }
ToolDialogs& toolDialogs() { return *dialogStore(); }
void setToolDialogs(std::shared_ptr<ToolDialogs> d) {
    dialogStore() = d ? std::move(d) : std::make_shared<ToolDialogs>();
}

TextEntryForm& form10() {
    static TextEntryForm f;
    return f;
}

int EditHost::SendProgramChanges(int part) {
    // Part k on channel k, percussion parts on channel index 9; with all
    // sixteen channels in use the parts that would meet the percussion part
    // there move aside.
    SettingsArray& s = model().Settings;
    int channel[17] = {};
    int drum = 0;
    MidiOut& out = midiOut();
    auto send = [&](int p) {
        out.shortMsg(shortMessage(0xC0u + static_cast<unsigned>(channel[p]),
                                  static_cast<unsigned>(s.whole(S::PartProgram(p - 1)))));
    };
    for (int k = 0; k <= 15; ++k) {
        channel[k + 1] = k;
        if (s[S::DrumFlag(k)] == 1) {
            channel[k + 1] = 9;
            drum = k + 1;
        }
        send(k + 1);
        if (drum != 0 && s.whole(S::VoiceCount) == 16) {
            for (int p = 1; p <= 16; ++p) {
                if (drum < 10 && p > drum && p <= 10) {
                    channel[p] = p - 2;
                    send(p);
                } else if (drum > 10 && p >= 10 && p < drum) {
                    channel[p] = p;
                    send(p);
                }
            }
        }
    }
    return part >= 0 && part <= 15 ? channel[part + 1] : 0;
}

JumpPicker& 设置跳转() {
    static JumpPicker p;
    return p;
}

void JumpPicker::Command1_Click(int index) {
    if (index < 0 || index > 35) return;
    picks_[index / 9] = QString::number(index % 9);
}

void JumpPicker::Command2_Click() {
    for (const QString& p : picks_)
        if (!p.isEmpty()) joined_ += p + QLatin1Char('.');
}

void JumpPicker::Form_Activate() {
    for (QString& p : picks_) p.clear();
    joined_.clear();
}

}  // namespace lumi
