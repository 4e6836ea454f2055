#include "exportcommand.h"

#include "model/savetarget.h"

#include "smfwriter.h"

#include "model/messages.h"
#include "model/model.h"
#include "model/scoretext.h"
#include "platform/dialogs.h"
#include "platform/prompts.h"
#include "platform/vbnum.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>

namespace lumi {

namespace {

// SessionVariants[30 + box]: the last accepted text of each box in this program run.
constexpr int kAcceptedTextSlot = 30;
constexpr int kPanEditBase = 1086;
constexpr int kPanMiddle = 64;

std::shared_ptr<ExportWindows>& windowsSlot() {
    static std::shared_ptr<ExportWindows> w = std::make_shared<ExportWindows>();
    return w;
}

QVariant& acceptedText(int box) { return model().SessionVariants.at(static_cast<size_t>(kAcceptedTextSlot + box)); }

void checkBox(int box) {
    if (box < 0 || box > 2) throw VbError(VbErr::Subscript, "text box index");
}

}  // namespace

int ExportTexts::byteLimit(int box) { return box == Copyright ? 101 : 126; }

QString ExportTexts::change(int box, const QString& text) {
    checkBox(box);
    QString shown = text;
    if (TextByteLength(shown) >= byteLimit(box)) {
        shown = acceptedText(box).toString();
        // The accepted text was under the limit when it was accepted; a changed
        // code page could make it too long, and then the box is emptied.
        if (TextByteLength(shown) >= byteLimit(box)) shown.clear();
    }
    maxLength_[static_cast<size_t>(box)] = static_cast<int>(shown.size()) + byteLimit(box);
    texts_[static_cast<size_t>(box)] = shown;
    acceptedText(box) = shown;
    return shown;
}

void ExportTexts::load() {
    const Model& m = model();
    const QString initial[3] = {m.CopyrightText, m.WorkTitle, m.AdditionalInfo};
    for (int box = 0; box < 3; ++box) {
        // A box filled with the text it already shows raises no change.
        if (initial[box] != texts_[static_cast<size_t>(box)]) change(box, initial[box]);
    }
}

void ExportTexts::confirm() const {
    Model& m = model();
    m.CopyrightText = scoreText(texts_[Copyright]);
    m.WorkTitle = scoreText(texts_[Title]);
    m.AdditionalInfo = scoreText(texts_[Info]);
}

int PanEditIndex(int row) {
    if (row < 0 || row >= PanValues::kRows) throw VbError(VbErr::Subscript, "pan row");
    return kPanEditBase + row;
}

void PanValues::load() {
    SettingsArray& s = model().Settings;
    activeRows_ = std::clamp(s.whole(S::VoiceCount), 0, kRows);
    for (int row = 0; row < kRows; ++row) move(row, kPanMiddle);
    for (int row = 0; row < activeRows_; ++row) {
        const float stored = s[S::ChannelPan(row)];
        // A value from a score file outside the slider's range is brought to
        // its nearer end (one that is no number to the middle) and kept so.
        const bool inRange = stored >= 0 && stored <= 127;
        const float value = std::isnan(stored) ? kPanMiddle : std::clamp(stored, 0.0f, 127.0f);
        move(row, static_cast<int>(roundHalfEven(value)));
        s[PanEditIndex(row)] = inRange ? stored : value;
    }
}

void PanValues::move(int row, int value) {
    const int v = std::clamp(value, 0, 127);
    slider_.at(static_cast<size_t>(row)) = v;
    model().Settings[PanEditIndex(row)] = static_cast<float>(v);
}

void PanValues::confirm() const {
    SettingsArray& s = model().Settings;
    for (int row = 0; row < activeRows_; ++row) s[S::ChannelPan(row)] = s[PanEditIndex(row)];
}

ExportWindows& exportWindows() { return *windowsSlot(); }

void setExportWindows(std::shared_ptr<ExportWindows> w) {
    windowsSlot() = w ? std::move(w) : std::make_shared<ExportWindows>();
}

QString ProposedMidiName(const QString& scoreFileName) {
    if (scoreFileName.isEmpty()) return QStringLiteral("Example.mid");
    // The name is cut at its own first ".", not at one of a folder's name: a
    // dot in a folder (such as a hidden one) would propose a file elsewhere.
    const qsizetype nameStart = scoreFileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = scoreFileName.indexOf(QLatin1Char('.'), nameStart + 1);
    return (dot < 0 ? scoreFileName : scoreFileName.left(dot)) + QStringLiteral(".mid");
}

QString ExportErrorDescription(const std::exception& e) {
    if (const auto* vb = dynamic_cast<const VbError*>(&e)) {
        switch (vb->code()) {
            case VbErr::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
            case VbErr::Overflow: return QStringLiteral("Overflow");
            case VbErr::Subscript: return QStringLiteral("Subscript out of range");
            case VbErr::DivisionByZero: return QStringLiteral("Division by zero");
            case VbErr::TypeMismatch: return QStringLiteral("Type mismatch");
            case VbErr::InputPastEnd: return QStringLiteral("Input past end of file");
            case VbErr::FileIo: return QStringLiteral("Path/File access error");
        }
    }
    return QString::fromLocal8Bit(e.what());
}

bool DoneMIDI() {
    Model& m = model();
    const auto chosen = chooseSaveTarget(m.MessageTable[Msg::MidiExportDialogTitle],
                                         QStringLiteral("MIDI Files (*.mid)|*.mid"), ProposedMidiName(m.ScoreFileName),
                                         PromptIcon::Question);
    if (!chosen) return false;
    const QString path = *chosen;
    // A failure inside the export (not only in writing) is reported once, and
    // the program goes on.
    try {
        return WriteMidiFile(path);
    } catch (const std::exception& e) {
        prompts().ask(ExportErrorDescription(e), QString(), PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
}

void ExportMidiCommand() {
    if (exportWindows().exportTexts()) DoneMIDI();
}

}  // namespace lumi
