/*
 * Imports a MIDI file as the current score and reports how that went. 调入MIDI_Click settles what
 * happens to the open score and asks for a file, ImportMidiFile checks the header before it
 * touches anything, and ReadMidiFile resets the import state, parses the bytes and converts the
 * tracks. Once the header has passed, the old score is given up: an exception or an empty result
 * ends in a new empty score.
 */
#include "midiimport.h"

#include "editing/barlines.h"
#include "editing/filecommands.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"

#include <QFile>
#include <exception>

namespace lumi {

namespace {

const QString kErrorTitle = QStringLiteral("出錯了");

// What is left after an import that placed nothing: a new empty score
// without a name, so a save can never write it over anything.
void leaveNewScore() {
    Model& m = model();
    // An exception is swallowed here so that the name and the Modified flag below are cleared in
    // any case.
    try {
        Newclear();
        jxjx_Click();
    } catch (const std::exception&) {
    }
    m.ScoreFileName.clear();
    m.Settings[S::Modified] = 0;
}

}  // namespace

MidiReadResult ReadMidiFile(const QString& path, const QByteArray& bytes) {
    ResetMidiImport();
    const MidiReadResult r = ReadMidiBytes(bytes, path);
    // Conversion runs even when the read reports a defect, so a damaged file still yields the
    // tracks that could be read.
    ConvertMidiTracks(r.trackCount);
    return r;
}

MidiImportOutcome ImportMidiFile(const QString& path) {
    MidiImportOutcome out;
    Model& m = model();
    QByteArray bytes;
    // Starting from NoFile sends a file whose head cannot be read straight to the refusal below.
    MidiReadDefect header = MidiReadDefect::NoFile;
    // A MIDI header chunk is 14 bytes: a 4-byte id, a 4-byte length and 6 bytes of data.
    if (readRegularFileHead(path, kMaxMidiFileBytes, 14, &bytes)) {
        // The header decides before the rest of a file that is no MIDI file is read.
        header = MidiHeaderDefect(bytes);
        if (header == MidiReadDefect::None && !readRegularFile(path, kMaxMidiFileBytes, &bytes))
            header = MidiReadDefect::NoFile;
    }
    if (header != MidiReadDefect::None) {
        // Refused before anything changed: the score stays as it was.
        out.read.defect = header;
        out.read.report = MidiDefectText(header);
        out.message = QStringLiteral("此文件不能作為MIDI文件調入：") + path + QLatin1Char('\n') + MidiDefectText(header);
        prompts().ok(out.message, kErrorTitle, PromptIcon::Warning);
        return out;
    }
    try {
        out.read = ReadMidiFile(path, bytes);
        // A read without an exception may still place nothing, which shows as a LastVoiceIndex
        // below 0.
        out.placed = midiImport().LastVoiceIndex >= 0;
    } catch (const std::exception& e) {
        out.placed = false;
        out.message = QStringLiteral("調入MIDI文件時出錯：") + path + QLatin1Char('\n') + QString::fromUtf8(e.what());
        prompts().ok(out.message, kErrorTitle, PromptIcon::Warning);
    }
    if (!out.placed) {
        leaveNewScore();
        // Only the outcome carries this text, with no prompt here; a message from the exception
        // branch was already shown and is kept.
        if (out.message.isEmpty()) out.message = QStringLiteral("不支持的格式");
        return out;
    }
    m.ScoreFileName = path;
    m.ImportedSourcePath = path;
    m.ImportedFromMidi = 1;
    m.Settings[S::Modified] = 1;
    QStringList notes;
    if (out.read.defect != MidiReadDefect::None) notes << MidiDefectText(out.read.defect);
    if (midiImport().Truncated)
        notes << QStringLiteral("樂曲太長，超過了樂譜能容納的行數，後面的部分沒有調入。");
    if (!notes.isEmpty()) {
        out.message = QStringLiteral("此MIDI文件只調入了一部分：") + path + QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
        prompts().ok(out.message, QString(), PromptIcon::Warning);
    }
    return out;
}

void 调入MIDI_Click() {
    // The answers are the Windows message box codes: 6 is Yes, which goes on only if M14_Click
    // returns true, and 2 is Cancel. No falls to the default and goes on directly.
    switch (YesNoCancel()) {
        case 6:
            if (!M14_Click()) return;
            break;
        case 2: return;
        default: break;
    }
    Model& m = model();
    const auto chosen = dialogs().openFile(m.MessageTable[Msg::OpenDialogTitle], QStringLiteral("music Files (*.mid)|*.mid"),
                                           QStringLiteral("*.mid"));
    if (!chosen || chosen->isEmpty()) return;
    ImportMidiFile(*chosen);
    // Runs whatever the outcome, since a failed import may also have replaced the score.
    services().Drawwn(0);
}

}  // namespace lumi
