// The branches of the click edit: erasers, two-click marks, palette
// symbols, the note tool, the symbol tools, texts and grace notes.
#include "clickedit_internal.h"
#include "edithost.h"
#include "model/geometry.h"
#include "model/messages.h"
#include "model/scoretext.h"
#include "model/textcell.h"
#include "platform/clock.h"
#include "platform/midiout.h"
#include "platform/prompts.h"
#include "restructure/notes.h"
#include "restructure/undo.h"

#include <algorithm>
#include <cmath>

namespace lumi::clickedit {

namespace {

void repaintAll() { services().Drawwn(0); }

std::pair<int, int> systemOf(int line) {
    const int v = std::max(1, setting(S::VoiceCount));
    const int first = (line >= 0 ? line / v : (line - v + 1) / v) * v;
    return {first, first + v - 1};
}

void showMessage(int msg) { prompts().ok(model().MessageTable[msg]); }

// ---------------------------------------------------------------------------
// Two-click marks

struct FirstClick {
    int column, row, line;
};
FirstClick firstClick() {
    return {setting(S::SpanStartColumn), setting(S::SpanStartRow), setting(S::SpanStartLine)};
}
// Takes line before row, while FirstClick and the cell helpers take row before line. All are plain
// ints, so the compiler will not catch a swapped call.
void storeFirstClick(int column, int line, int row) {
    setSetting(S::SpanStartColumn, column);
    setSetting(S::SpanStartLine, line);
    setSetting(S::SpanStartRow, row);
}
// The second click comes before the first: on an earlier line, or on the
// same line at the same or an earlier column.
bool reversedOrder(const Dispatch& d) {
    // The row plays no part. A second click on the very cell of the first counts as reversed.
    const FirstClick f = firstClick();
    return f.line > d.line || (f.line == d.line && f.column >= d.column);
}
bool cellInGrid(int column, int row, int line) { return model().ScoreGrid.contains(column, row, line); }

// A mark end: in a note cell the text (by the chord rule when `chord`), else the code.
void writeMarkEnd(int column, int row, int line, int16_t code, const QString& text, bool chord) {
    if (!cellInGrid(column, row, line)) return;
    // The second click may write at the first click's cell: the step records it.
    joinCell(column, row, line);
    if (isNoteCode(codeAt(column, row, line))) {
        // The chord rule may write to the other band rows as well as the clicked one, so they join
        // the undo step before it runs; a row left out would keep its new text after an undo.
        if (chord)
            for (int b : {23, 17, 11, 5, -1})
                if (b != row) joinCell(column, b, line);
        if (chord)
            和弦五音同处理(column, row, line, text);
        else
            cell(column, row, line).Text = text;
    } else {
        cell(column, row, line).Code = code;
    }
}

// What tells one two-click mark from another. The setting at state runs 2 (armed, waiting for the
// first click), 1 (waiting for the second), 0 (off). Texts go into note cells and codes into other
// cells, and key is the button on toolbar 1 that finishMark releases.
struct MarkKind {
    int state;
    int16_t startCode, endCode;
    const char16_t* startText;
    const char16_t* endText;
    bool chord;
    const char* key;
};
const MarkKind kTuplet{S::TupletMarkState, CellCode::TupletStart, CellCode::TupletEnd, u"357头", u"357尾", true, "a12"};
const MarkKind kSlur{S::SlurMarkState, CellCode::SlurStart, CellCode::SlurEnd, u"圆滑头", u"圆滑尾", false, "a11"};
const MarkKind kTie{S::TieMarkState, CellCode::TieStart, CellCode::TieEnd, u"延音头", u"延音尾", true, "a39"};

// Both ends use the row of the first click, whatever row the second click hits. In normal order
// the start already stands and just the end is written. In reversed order the roles swap: first
// click at column 20, second at column 12 of the same line, so 12 gets the start and 20 is
// overwritten with the end.
void writeBothEnds(const Dispatch& d, const MarkKind& k) {
    const QString start = QString::fromUtf16(k.startText), end = QString::fromUtf16(k.endText);
    const FirstClick f = firstClick();
    const int r = f.row;
    if (!reversedOrder(d)) {
        writeMarkEnd(d.column, r, d.line, k.endCode, end, k.chord);
    } else {
        writeMarkEnd(d.column, r, d.line, k.startCode, start, k.chord);
        writeMarkEnd(f.column, f.row, f.line, k.endCode, end, k.chord);
    }
}

// Same degree and same octave mark at the click and at the first click.
bool samePitchAsFirst(const Dispatch& d, bool requireDegree) {
    const FirstClick f = firstClick();
    const int r = f.row;
    // The octave mark sits one row above its note, hence the check and the comparison at row - 1.
    // Outside the grid the answer is false.
    if (!cellInGrid(f.column, f.row - 1, f.line) || !cellInGrid(d.column, r - 1, d.line)) return false;
    const uint8_t here = model().ScoreGrid.get(d.column, r, d.line).Degree;
    // Without this, two cells with no degree would count as the same pitch. The slur asks for it;
    // the tie does not, so a tie between two such cells can still match.
    if (requireDegree && here == 0) return false;
    return here == model().ScoreGrid.get(f.column, f.row, f.line).Degree &&
           codeAt(d.column, r - 1, d.line) == codeAt(f.column, f.row - 1, f.line);
}

// With BeamPassesMany set, the state goes back to 2 and the button stays down, so the next click
// starts another mark of the same kind. Otherwise the tool is switched off and its button
// released.
Ending finishMark(const MarkKind& k) {
    if (setting(S::BeamPassesMany) == 0) {
        setSetting(k.state, 0);
        editHost().releaseToolButton(1, QString::fromLatin1(k.key));
        services().DoNothing();
    } else {
        setSetting(k.state, 2);
    }
    repaintAll();
    return Ending::Done;
}

Ending firstMarkClick(const Dispatch& d, const MarkKind& k) {
    writeMarkEnd(d.column, d.row, d.line, k.startCode, QString::fromUtf16(k.startText), k.chord);
    setSetting(k.state, 1);
    storeFirstClick(d.column, d.line, d.row);
    return Ending::Stamp;
}

// ---------------------------------------------------------------------------
// Note tool

int octaveMarkCode(int choice) {
    // The choices are not in order of octave: 5 and 6 are the third octave up and down. Any other
    // choice gives 0, which leaves the cell above the note empty.
    switch (choice) {
    case 1: return CellCode::OctaveUp1;
    case 2: return CellCode::OctaveUp2;
    case 5: return CellCode::OctaveUp3;
    case 3: return CellCode::OctaveDown1;
    case 4: return CellCode::OctaveDown2;
    case 6: return CellCode::OctaveDown3;
    default: return 0;
    }
}
// Turns a code of octaveMarkCode into semitones; a cell without an octave mark shifts nothing.
int octaveOffset(int code) {
    switch (code) {
    case CellCode::OctaveUp3: return 36;
    case CellCode::OctaveUp2: return 24;
    case CellCode::OctaveUp1: return 12;
    case CellCode::OctaveDown1: return -12;
    case CellCode::OctaveDown2: return -24;
    case CellCode::OctaveDown3: return -36;
    default: return 0;
    }
}
// The duration mark's code and the exponent of the preview length (a quarter lasts one beat).
std::pair<int, double> durationMark(int choice) {
    switch (choice) {
    case 1: return {CellCode::DurationLine1, 1};
    case 2: return {CellCode::DurationLine2, 2};
    case 3: return {CellCode::DurationLine3, 3};
    case 4: return {CellCode::Dash1, -1};
    case 5: return {CellCode::Dash2, -1.72};
    case 6: return {CellCode::Dash3, -2};
    default: return {0, 0};
    }
}

// Packs a short MIDI message with the status in the lowest byte, then key, then velocity. Status
// 144, key 60, velocity 119 gives 0x773C90. The key is clamped so that extreme octave settings
// cannot spill into the velocity byte.
uint32_t noteMessage(unsigned status, int key, int velocity) {
    return status + static_cast<uint32_t>(std::clamp(key, 0, 127)) * 256u + static_cast<uint32_t>(velocity) * 65536u;
}

Ending noteTool(Dispatch& d) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    int c = d.column, r = d.row, l = d.line;
    if (!isBandRow(r)) return Ending::Done;
    const bool drum = s[S::DrumFlag(std::min(d.part, 20))] == 1;
    // Glyph 120 enters notes on drum parts only; elsewhere the click ends with nothing written.
    if (m.CursorGlyph == 120 && !drum) return Ending::Done;

    ScoreCell& note = cell(c, r, l);
    note.Degree = static_cast<uint8_t>(editHost().currentDegree());
    note.Aux = static_cast<uint8_t>(std::clamp(d.rowPitch, 0, 255));
    note.Code = CellCode::Note;
    // A note takes three rows: octave mark above, note, duration mark below. Both neighbours are
    // emptied first, so nothing of an earlier note stays in them, and the codes must be written
    // after the clearing.
    ClearCell(c, r - 1, l);
    ClearCell(c, r + 1, l);
    cell(c, r - 1, l).Code = static_cast<int16_t>(octaveMarkCode(setting(E::OctaveChoice)));
    const auto [durationCode, t] = durationMark(setting(E::DurationChoice));
    cell(c, r + 1, l).Code = static_cast<int16_t>(durationCode);

    auto repaint = [&] { services().Drawwn(setting(S::InstantConvert) == 1 ? c : 0); };
    int semitone = degreeSemitone(note.Degree);
    if (semitone < 0) {
        const int k = m.KeyOffsets[0];
        const int deg = (r + k) % 7;
        semitone = deg >= 3 ? 2 * deg - 1 : 2 * deg;
    }
    // Degree 128 comes here with 0: it is grouped and drawn but has no pitch, so neither the chord
    // tidying nor the MIDI output is reached.
    if (semitone == 0) {
        int row = r;
        if (setting(S::AutoGroupOff) == 0) AutoGroupNotes(c, row, l);
        repaint();
        return Ending::Done;
    }
    semitone += octaveOffset(codeAt(c, r - 1, l));
    const int key = 59 + 12 * setting(S::OctaveRegister) + m.KeyOffsets[0] + semitone + 12 * setting(S::OctaveShift);

    // Read before the call, because a change of the undo index is the only sign that 多音符整理 took
    // the entry back.
    const int slot = setting(S::UndoIndex);
    多音符整理(c, r, l);
    // A chord note that is there already took its entry back: nothing sounds.
    if (setting(S::UndoIndex) != slot) return Ending::Done;
    if (setting(S::AutoGroupOff) == 0) {
        int row = r;
        AutoGroupNotes(c, row, l);
    }
    // Must run before the note messages, since it also sends the program changes. The clamp keeps
    // the channel within the low four bits of the status byte, where it is added.
    const int ch = std::clamp(editHost().SendProgramChanges(d.part), 0, 15);
    MidiOut& out = midiOut();
    if (drum) {
        const int program = setting(S::PartProgram(std::min(d.part, 20)));
        // A note-on with velocity 0 ends the percussion key that sounded last. On a drum part the
        // program number serves as the key, so it is remembered for the next click.
        out.shortMsg(noteMessage(144 + ch, setting(E::LastPercussionKey), 0));
        out.shortMsg(noteMessage(144 + ch, program, 119));
        setSetting(E::LastPercussionKey, program);
        setSetting(S::PreviewDone, 0);
    } else {
        if (setting(S::PreviewDone) == 0) {
            // PreviewDone at 0 means the last note's end may still be due. It is sent now, because
            // the record is overwritten below and that note would otherwise sound on. A message of
            // 0 means there is nothing to end.
            if (const uint32_t pending = previewNoteOff().message) out.shortMsg(pending);
            setSetting(S::PreviewDone, 1);
        }
        // A tempo of 0 would make the note endless: it then ends at the timer's next tick.
        const double tempo = s[S::Tempo];
        // Milliseconds: at tempo 120 a plain quarter (t = 0) gives 500, one duration line (t = 1)
        // 250, one dash (t = -1) 1000.
        const double length = tempo > 0 ? 60000.0 / (std::pow(2.0, t) * tempo) : 0;
        // The note-off must carry the same channel and key as the note-on below, or the note would
        // not stop. It is kept with its start time and length for the timer.
        setPreviewNoteOff({noteMessage(128 + ch, key, 119), systemClock().ms(), std::llround(length)});
        out.shortMsg(noteMessage(144 + ch, key, 119));
        setSetting(S::PreviewDone, 0);
    }
    repaint();
    return Ending::Done;
}

// ---------------------------------------------------------------------------
// Symbol tools

int barRowSign(int tool) {
    // Tools 144 to 151 map to codes 244 to 251. The result 0 means the tool is no bar-row sign,
    // which toolBranch tests for.
    switch (tool) {
    case 52: return CellCode::BarLine;
    case 141: return 241;
    case 142: return 242;
    default: return tool >= 144 && tool <= 151 ? tool + 100 : 0;
    }
}

Ending keySignature(const Dispatch& d) {
    Model& m = model();
    const int voices = std::max(1, setting(S::VoiceCount));
    if (d.line % voices != 0) return Ending::Stamp;
    const auto [first, last] = systemOf(d.line);
    const uint8_t key = static_cast<uint8_t>(editHost().currentDegree());
    for (int k = first; k <= last; ++k) {
        if (!cellInGrid(d.column, d.row, k)) continue;
        // Both cells join the step before they change, so one undo takes the key back on all lines
        // of the system.
        joinCell(d.column, Row::FillCounter, k);
        joinCell(d.column, d.row, k);
        cell(d.column, Row::FillCounter, k).Code += 1;
        ScoreCell& c = cell(d.column, d.row, k);
        c.Code = CellCode::KeyCell;
        c.Degree = key;
        // The degree here carries a key code, which is 2 above the offset in semitones: code 2
        // stores 0, code 9 stores 7.
        if (m.KeyOffsets.inRange(k)) m.KeyOffsets[k] = c.Degree - 2;
    }
    repaintAll();
    return Ending::Done;
}

Ending textTool(const Dispatch& d) {
    Model& m = model();
    // Marked as text before the window opens; if the entry is cancelled, DropCurrentStep below
    // takes this back.
    cell(d.column, d.row, d.line).Code = CellCode::TextCell;
    const int s61 = setting(S::FirstVisibleRow);
    const int shown = RowAtY(s61, editClick().ClickY).value_or(0);
    const int left = editHost().windowLeft() + ColumnToX(d.column, d.line) + 100;
    const int top = editHost().windowTop() + static_cast<int>(roundHalfEven(LayerToY(d.row, shown))) - 300;
    toolDialogs().showTextEntry(left, top);
    TextEntryForm& f = form10();
    if (f.Text1.isEmpty()) {
        // Cancelled (or nothing typed): the old text object, or the empty
        // cell, comes back as it was, and the click leaves no undo step.
        DropCurrentStep();
        repaintAll();
        return Ending::Done;
    }
    if (f.FontName.isEmpty()) f.FontName = m.TextFontName;
    // No size chosen in the font dialog: the size the page's texts are drawn at.
    if (f.FontSize <= 0) f.FontSize = kDefaultTextCellSize;
    ScoreCell& c = cell(d.column, d.row, d.line);
    c.Text = joinTextCell({f.Text1, f.FontName, f.FontBold, f.FontItalic});
    // Aux is a single byte, so the size is rounded and held to 1..255: 0.4 becomes 1 and 300
    // becomes 255.
    c.Aux = static_cast<uint8_t>(std::clamp(roundHalfEven(f.FontSize), 1.0, 255.0));
    repaintAll();
    return Ending::Done;
}

Ending graceNoteTool(const Dispatch& d) {
    // Position and marker must be in place before the window opens, because the call passes no
    // cell.
    setSetting(S::GraceNoteColumn, d.column);
    setSetting(S::GraceNoteLine, d.line);
    cell(d.column, 20, d.line).Code = CellCode::GraceBefore;
    toolDialogs().showGraceNotes();
    repaintAll();
    return Ending::Done;
}

}  // namespace

// Semitone above the degree below 1 (so degree 1 gives 1); 0 for the rest;
// -1 for a byte that is no degree.
int degreeSemitone(uint8_t degree) {
    switch (degree) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 5;
    case 8: return 6;
    case 16: return 8;
    case 32: return 10;
    case 64: return 12;
    case 128: return 0;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// Erasers

// Records a cell into the erasure's step, then clears it.
void clearRecorded(int column, int row, int line) {
    // Cells off the grid are skipped, so the erasers can pass neighbours of an edge cell without
    // checking them.
    if (!cellInGrid(column, row, line)) return;
    joinCell(column, row, line);
    ClearCell(column, row, line);
}

// An erasure is an undo step of its own, holding every cell it clears: joined
// to the previous edit's step, one undo would take back both, and the cells
// it cleared unrecorded (marks, bar-row signs, wide signs) would be lost.
Ending eraseBlank(const Dispatch& d) {
    const int c = d.column, r = d.row, l = d.line;
    if (codeAt(c, Row::BarRow, l) != 0) {
        // Opens the new step; a joinCell made before it would go to the previous edit.
        DoCtrlz();
        joinCell(c, Row::FillCounter, l);  // never an empty step, which would stop undo
        if (codeAt(c, r, l) != 0 || codeAt(c, r - 1, l) != 0 || codeAt(c, r + 1, l) != 0 || r > 33) {
            for (int row : {r, r - 1, r + 1})
                if (codeAt(c, row, l) != 0) clearRecorded(c, row, l);
        } else {
            const auto [first, last] = systemOf(l);
            for (int k = first; k <= last; ++k)
                if (cellInGrid(c, Row::BarRow, k)) clearRecorded(c, Row::BarRow, k);
        }
    } else if (codeAt(c, r, l) == CellCode::OctaveLower || codeAt(c, r, l) == 128) {
        DoCtrlz();
        // These signs cover more than one cell: the clicked cell and the one below it are cleared
        // in this column and in both neighbouring columns.
        for (auto [dc, dr] : {std::pair{1, 1}, {1, 0}, {0, 1}, {0, 0}, {-1, 1}, {-1, 0}}) clearRecorded(c + dc, r + dr, l);
    } else {
        if (setting(S::ClefAddManual) != 0) return Ending::Done;
        DoCtrlz();
        joinCell(c, Row::FillCounter, l);
        if (codeAt(c, r, l) != 0) clearRecorded(c, r, l);
        // On a band row the octave mark above and the duration mark below go with the note, else
        // they would be left without one.
        if (isBandRow(r)) {
            clearRecorded(c, r - 1, l);
            clearRecorded(c, r + 1, l);
        }
    }
    repaintAll();
    return Ending::Done;
}

Ending eraseJoiningMarks(const Dispatch& d) {
    const int c = d.column, r = d.row, l = d.line;
    const bool record = setting(S::ClefAddManual) == 0;
    // Opens a step and records the mark's cell, but leaves the clearing to the caller. False means
    // that the cell was empty, and the caller then changes nothing.
    auto clearMark = [&](int markRow) {
        DoCtrlz();
        joinCell(c, Row::FillCounter, l);
        if (codeAt(c, markRow, l) == 0) return false;
        joinCell(c, markRow, l);
        return true;
    };
    // The click's distance from a band row chooses the mark. Taking 5 as the band row, a click on
    // 5 removes the note's text, on 7 the duration mark in row 6, on 3 the octave mark in row 4.
    if (isBandRow(r)) {
        if (record && clearMark(r)) cell(c, r, l).Text = QString();
    } else if (isBandRow(r - 2)) {
        if (record && clearMark(r - 1)) {
            ClearCell(c, r - 1, l);
            const int16_t note = codeAt(c, r - 2, l);
            // Codes 1, 2 and 3 fall back to the plain note code once the duration mark is gone.
            if (note == 1 || note == 2 || note == 3) {
                joinCell(c, r - 2, l);
                cell(c, r - 2, l).Code = CellCode::Note;
            }
        }
    } else if (isBandRow(r + 2)) {
        if (record && clearMark(r + 1)) ClearCell(c, r + 1, l);
    } else {
        return Ending::Done;
    }
    repaintAll();
    return Ending::Done;
}

// ---------------------------------------------------------------------------
// Two-click marks and palette symbols

std::optional<Ending> spanMarks(Dispatch& d) {
    // The states are tried in a fixed order and the first one that is set takes the click. Without
    // a result the caller goes on to the tools.
    const int tool = toolValue();
    // Each of these tools has a state of its own. The first click writes code tool + 40 (tool 30
    // writes 70); the second stores its column in the Degree of the first cell and arms the tool
    // again. There is no return, so the click still passes through the switches below.
    if (tool >= 30 && tool <= 40) {
        const int state = E::FreeLineStateBase + tool;
        if (setting(state) == 2) {
            setSetting(state, 1);
            cell(d.column, d.row, d.line).Code = static_cast<int16_t>(tool + 40);
            storeFirstClick(d.column, d.line, d.row);
        } else {
            setSetting(state, 2);
            const FirstClick f = firstClick();
            if (cellInGrid(f.column, f.row, f.line)) {
                joinCell(f.column, f.row, f.line);
                cell(f.column, f.row, f.line).Degree = static_cast<uint8_t>(d.column);
            }
            repaintAll();
        }
    }

    switch (setting(S::TupletMarkState)) {
    case 2: return firstMarkClick(d, kTuplet);
    case 1:
        writeBothEnds(d, kTuplet);
        return finishMark(kTuplet);
    default: break;
    }

    switch (setting(S::SlurMarkState)) {
    case 2: return firstMarkClick(d, kSlur);
    case 1:
        writeBothEnds(d, kSlur);
        // The message does not stop the mark: both ends are already written, and finishMark runs
        // either way.
        if (samePitchAsFirst(d, true)) showMessage(Msg::SlurOverSamePitch);
        return finishMark(kSlur);
    default: break;
    }

    switch (setting(S::SystemBracketState)) {
    case 2:
        // Volta ends go into the Volta row whatever row was clicked. The pass numbers are read
        // here, so they must have been picked before the first click.
        cell(d.column, Row::Volta, d.line).Code = CellCode::VoltaStart;
        Tiancd(CellCode::VoltaStart, d.column, Row::Volta, d.line);
        cell(d.column, Row::Volta, d.line).Text = scoreText(设置跳转().跳转rt());
        setSetting(S::SystemBracketState, 1);
        storeFirstClick(d.column, d.line, Row::Volta);
        return Ending::Stamp;
    case 1: {
        const FirstClick f = firstClick();
        // As with the other marks, a second click further left becomes the start. First click at
        // column 30, second at 10: column 10 gets the start and the start at 30 is replaced by the
        // end.
        if (!reversedOrder(d)) {
            cell(d.column, Row::Volta, d.line).Code = CellCode::VoltaEnd;
            Tiancd(CellCode::VoltaEnd, d.column, Row::Volta, d.line);
        } else {
            cell(d.column, Row::Volta, d.line).Code = CellCode::VoltaStart;
            Tiancd(CellCode::VoltaStart, d.column, Row::Volta, d.line);
            if (cellInGrid(f.column, Row::Volta, f.line)) {
                cell(f.column, Row::Volta, f.line).Code = CellCode::VoltaEnd;
                Tiancd(CellCode::VoltaEnd, f.column, Row::Volta, f.line);
            }
        }
        setSetting(S::SystemBracketState, 0);
        editHost().releaseToolButton(0, QStringLiteral("a74"));
        services().DoNothing();
        repaintAll();
        return Ending::Done;
    }
    default: break;
    }

    switch (setting(S::SpanMarkState)) {
    case 2:
        cell(d.column, d.row, d.line).Code = 36;
        setSetting(S::SpanMarkState, 1);
        storeFirstClick(d.column, d.line, d.row);
        return Ending::Stamp;
    case 1: {
        const FirstClick f = firstClick();
        const int m = f.line;
        const int row = d.line == m ? d.row : m < d.line ? 32 : -3;
        if (cellInGrid(d.column, row, m) && cellInGrid(d.column, Row::FillCounter, m)) {
            joinCell(d.column, row, m);
            joinCell(d.column, Row::FillCounter, m);
            // Code 37 closes a mark drawn to the right. Drawn to the left or in the same column,
            // the second click gets 38 and the first cell changes from 36 to 39.
            if (f.column < d.column) {
                cell(d.column, row, m).Code = 37;
            } else {
                cell(d.column, row, m).Code = 38;
                if (cellInGrid(f.column, f.row, m)) {
                    joinCell(f.column, f.row, m);
                    cell(f.column, f.row, m).Code = 39;
                }
            }
            cell(d.column, Row::FillCounter, m).Code += 1;
        }
        setSetting(S::SpanMarkState, 0);
        editHost().releaseToolButton(0, QStringLiteral("a73"));
        services().DoNothing();
        repaintAll();
        return Ending::Done;
    }
    default: break;
    }

    switch (setting(S::TieMarkState)) {
    case 2:
        // The state stays at 2, so a click off the band rows costs nothing and the next click can
        // still start the tie.
        if (!isBandRow(d.row)) return Ending::Done;
        // All five rows are recorded because the start is written from the Melody row, not from
        // the clicked one. The clicked cell only decides whether text or code is used.
        for (int b : {23, 17, 11, 5, -1}) joinCell(d.column, b, d.line);
        if (isNoteCode(codeAt(d.column, d.row, d.line)))
            和弦五音同处理(d.column, Row::Melody, d.line, QString::fromUtf16(kTie.startText));
        else
            cell(d.column, Row::Melody, d.line).Code = kTie.startCode;
        setSetting(S::TieMarkState, 1);
        storeFirstClick(d.column, d.line, d.row);
        return Ending::Stamp;
    case 1:
        // Opposite to the slur, the tie reports ends of different pitch. It too is written
        // regardless.
        if (!samePitchAsFirst(d, false) && setting(E::TiePitchCheckOff) == 0) showMessage(Msg::TieOverDifferentPitch);
        writeBothEnds(d, kTie);
        return finishMark(kTie);
    default: break;
    }

    if (d.newNote && d.clickedRow != Row::Melody) setSetting(E::ChordAwayFromRow, 1);

    if (tool >= 1000) {
        // From 1000 up the tool value itself supplies the cell's code, so new palette symbols need
        // no branch of their own.
        cell(d.column, d.row, d.line).Code = toInt16(tool);
        repaintAll();
        return Ending::Done;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Tool branches

Ending toolBranch(Dispatch& d) {
    const int tool = toolValue();
    const int c = d.column, r = d.row, l = d.line;
    auto write = [&](int code) { cell(c, r, l).Code = static_cast<int16_t>(code); };
    switch (tool) {
    case 1: return noteTool(d);
    case 152: write(91); return Ending::Stamp;
    case 209: write(CellCode::MeasureRepeat); return Ending::Stamp;
    case 300: write(100); return Ending::Stamp;
    case 303: write(103); return Ending::Stamp;
    case 305: write(105); return Ending::Stamp;
    case 341: write(CellCode::Fermata); return Ending::Stamp;
    case 327:
    case 329:
        // Tools 327 and 329 give codes 127 and 129.
        write(tool - 200);
        repaintAll();
        return Ending::Done;
    case 200:
    case 201:
        // Sharps and flats off a band row are reported but still placed; the other three
        // accidentals are silently refused there.
        if (!isBandRow(r)) showMessage(Msg::AccidentalOffNote);
        Puhaokocs(c, r, l, tool == 200 ? CellCode::Sharp : CellCode::Flat);
        return Ending::Stamp;
    case 202:
    case 203:
    case 204:
        if (!isBandRow(r)) return Ending::Done;
        Puhaokocs(c, r, l, tool == 202 ? CellCode::DoubleFlat : tool == 203 ? CellCode::DoubleSharp : CellCode::Natural);
        return Ending::Stamp;
    case 42: {
        if (!isBandRow(r)) return Ending::Done;
        // The dot belongs to the note in the column to its left on the same row. The message alone
        // does not prevent the dot.
        if (!isNoteCode(codeAt(c - 1, r, l))) showMessage(Msg::DotNotAfterNote);
        write(CellCode::DotCell);
        if (setting(S::AutoGroupOff) != 0) return Ending::Stamp;
        // AutoGroupNotes gets copies, so the clicked position stays as it was.
        int column = c, row = r, line = l;
        AutoGroupNotes(column, row, line);
        repaintAll();
        return Ending::Done;
    }
    case 210: return keySignature(d);
    case 976: return textTool(d);
    case 977: return graceNoteTool(d);
    default: break;
    }
    if (const int sign = barRowSign(tool)) {
        Tiancd(static_cast<int16_t>(sign), c, r, l);
        editHost().Fanfuback();
        repaintAll();
        return Ending::Done;
    }
    // A tool without a branch writes nothing to the score here.
    return Ending::Stamp;
}

}  // namespace lumi::clickedit
