/*
 * Turns one click on the page into a change of the score grid. Edittt has hitTest fill a Dispatch
 * record, which then passes through the edit modes, the erasers, the two-click marks and the tool
 * branches. The current tool, the mode states and the options sit in the model's Settings and
 * outlast the click; the Dispatch ends with it. The frame makes its own refusals before it opens
 * the undo step, and joins cells to that step before it changes them. The other functions write
 * symbols through a system or a part and work out the key signature's accidentals.
 */
#include "clickedit.h"

#include "clickedit_internal.h"
#include "clickmodes.h"
#include "edithost.h"
#include "model/geometry.h"
#include "model/scoretext.h"
#include "model/textcell.h"
#include "platform/midiout.h"
#include "restructure/undo.h"

#include <algorithm>
#include <cmath>

namespace lumi {

using namespace clickedit;

namespace clickedit {

int toolValue() { return model().Settings.whole(S::CurrentTool); }
int setting(int index) { return model().Settings.whole(index); }
// The value is narrowed to float, which holds each whole number exactly up to 16777216 (2^24) but
// not beyond.
void setSetting(int index, double value) { model().Settings[index] = static_cast<float>(value); }
ScoreCell& cell(int column, int row, int line) { return model().ScoreGrid(column, row, line); }
int16_t codeAt(int column, int row, int line) { return model().ScoreGrid.code(column, row, line); }

}  // namespace clickedit

namespace {

// Built on first use, so the StandardClickModes constructor, which touches the paste view, does
// not run during static initialisation.
std::shared_ptr<ClickModes>& modesStore() {
    static std::shared_ptr<ClickModes> m = std::make_shared<StandardClickModes>();
    return m;
}

// Any nonzero state counts here, while hitTest treats a mark as armed only in states 1 and 2.
bool anyMarkPending() {
    for (int i : {S::TieMarkState, S::TupletMarkState, S::SlurMarkState, S::SystemBracketState, S::SpanMarkState})
        if (setting(i) != 0) return true;
    return false;
}

// The lines of the system that holds `line`.
std::pair<int, int> systemLines(int line) {
    const int v = std::max(1, setting(S::VoiceCount));
    const int first = (line >= 0 ? line / v : (line - v + 1) / v) * v;
    return {first, first + v - 1};
}

void sendPendingPreviewOff() {
    // Message 0 means that no note-off is waiting. The slot is only read here; setPreviewNoteOff
    // writes it.
    const uint32_t msg = model().SessionVariants[3].toUInt();
    if (msg != 0) midiOut().shortMsg(msg);
}

// The common ending of the symbol branches: the tool's glyph at the cell.
void stampGlyph(const Dispatch& d) {
    Model& m = model();
    // Positions are in twips, 15 to a pixel: 3000 twips become pixel 200. Halves round to the even
    // pixel, so 2.5 gives 2 and 3.5 gives 4.
    const int x = static_cast<int>(roundHalfEven(ColumnToX(d.column, d.line) / 15.0));
    const int shownRow = m.LineDisplayMap.inRange(d.line) ? m.LineDisplayMap[d.line] : d.displayRow;
    const int y = static_cast<int>(roundHalfEven(LayerToY(d.row, shownRow) / 15.0));
    editHost().stampGlyph(m.CursorGlyph, x, y, !d.symbolErased);
    setSetting(S::CursorPatchInvalid, 1);
    // The cleared selection may lie far from the clicked cell, so it needs a repaint and not just
    // the glyph.
    if (d.selectionCleared) services().Drawwn(0);
}

// The tests of the edit modes, in the order they are tried.
bool editModes(const Dispatch& d) {
    // The states are read once, before the loop, so a handler that changes a state does not switch
    // on a later entry for the same click. A handler that returns false lets the remaining entries
    // be tried.
    const struct {
        bool on;
        int branch;
    } modes[] = {
        {setting(S::PickJoinPoint) == 1, 1},
        {setting(S::TextLineInsertMode) == 1 || setting(E::InsertMode) == 1, 2},
        {setting(S::TextLineDeleteMode) == 1, 3},
        {setting(S::MoveModeE) == 1, 4},
        {setting(S::MoveModeD) == 1, 5},
        {setting(S::PasteState) == 1, 6},
        {setting(S::PasteState) == 2, 7},
        {setting(S::BlockSelectState) == 2, 8},
        {setting(S::BlockSelectState) == 1, 9},
        {setting(S::AutoBeamRangeState) == 2, 10},
        {setting(S::AutoBeamRangeState) == 1, 11},
    };
    for (const auto& mode : modes)
        if (mode.on && clickModes().handle(mode.branch, d.column, d.row, d.line)) return true;
    return false;
}

// Steps up to the branch choice; false when the click is refused.
bool hitTest(Dispatch& d, int32_t flag) {
    Model& m = model();
    const int s61 = setting(S::FirstVisibleRow);
    const EditClick& click = editClick();
    // A click between or beyond the four bands belongs to no line: it edits nothing.
    const std::optional<int> shown = RowAtY(s61, click.ClickY);
    if (!shown) return false;
    d.displayRow = *shown;
    if (!m.DisplayLineMap.inRange(d.displayRow)) return false;
    d.line = m.DisplayLineMap[d.displayRow];
    d.column = XToColumn(click.ClickX, d.line);
    // A click with no layer gets row 0, which Edittt drops unless a note click has moved it to
    // another row.
    d.row = static_cast<int>(roundHalfEven(LayerAtY(s61, click.ClickY).value_or(0)));
    const int tool = toolValue();
    if (d.column > m.ColumnLimit || d.column < m.FirstColumn) return false;
    if (setting(E::OctaveChoice) == 6 && d.row != Row::Melody && tool == 1) d.row = Row::Melody;
    // The edit also records row - 1 and row + 1, so the limits -3 and 36 keep those within -4..37.
    if (d.row > 36 || d.row < -3) return false;
    // A layer is 60 twips high, with half a layer added before truncation. A click 210 twips below
    // the offsets gives 240 / 60 = 4 and passes; 209 gives 3 and is refused.
    const double layer = vbFix((click.ClickY - m.TopOffset - m.HitOffset + 30) / 60.0);
    if (layer < 4 || layer > 120 || d.column > m.ColumnLimit - 1 || d.column < m.FirstColumn) return false;
    // The frame and the erasers touch the neighbouring rows and columns and
    // the fill counter: the whole neighbourhood must lie in the grid.
    if (!m.ScoreGrid.contains(d.column - 1, -4, d.line) || !m.ScoreGrid.contains(d.column + 1, 37, d.line))
        return false;

    // With ProtectMode 0 the columns before the first note column accept only tools 210, 53 and
    // 54, and those only while no mark or column mode is active. Block selection, beaming range
    // and paste skip this test, since their clicks may start there.
    if (setting(S::ProtectMode) == 0 && d.column < m.FirstNoteColumn && setting(S::BlockSelectState) == 0 &&
        setting(S::AutoBeamRangeState) == 0 && setting(S::PasteState) == 0) {
        if (tool != 210 && tool != 53 && tool != 54) return false;
        for (int i : {S::SlurMarkState, S::SystemBracketState, S::SpanMarkState, S::TupletMarkState,
                      S::TieMarkState, S::TextLineInsertMode, S::MoveModeE, S::TextLineDeleteMode, S::MoveModeD})
            if (setting(i) != 0) return false;
    }

    if (tool == 1) {
        bool armed = false;
        for (int i : {S::TupletMarkState, S::SlurMarkState, S::SystemBracketState, S::SpanMarkState, S::TieMarkState})
            if (setting(i) == 1 || setting(i) == 2) armed = true;
        // With a mark armed, a click with tool 1 picks an end of that mark, so the row stays as
        // clicked and no note is prepared.
        if (!armed) {
            if (flag == 0) d.row = Row::Melody;
            setSetting(E::ChordAwayFromRow, 0);
            if (setting(E::DragPicked) != 0 || codeAt(d.column, d.row, d.line) == 0) {
                d.newNote = true;
                // The row the click asked for is kept before d.row is replaced by the band that
                // will store the note.
                d.clickedRow = d.row;
                if (!isNoteCode(codeAt(d.column, Row::Melody, d.line)) || d.row == Row::Melody) {
                    d.row = Row::Melody;
                } else {
                    // The melody band is taken, so the note goes to the first lower band without
                    // CellCode::Note. With 17 filled and 11 empty it goes to 11. Row 0 is no band,
                    // so 0 can stand for "none free", and then the click is refused.
                    int band = 0;
                    for (int b : {17, 11, 5, -1})
                        if (codeAt(d.column, b, d.line) != CellCode::Note) {
                            band = b;
                            break;
                        }
                    if (band == 0) {
                        setSetting(E::ChordAwayFromRow, 0);
                        return false;
                    }
                    d.row = band;
                }
            }
        }
    }
    return true;
}

}  // namespace

EditClick& editClick() {
    static EditClick c;
    return c;
}

// Only the insert branch in insert mode returns false, because there the same click must still
// place its symbol.
bool ClickModes::handle(int branch, int, int, int) { return branch != 2 || setting(E::InsertMode) != 1; }
// The reference is valid only while the installed object lives; setClickModes may destroy it.
ClickModes& clickModes() { return *modesStore(); }
void setClickModes(std::shared_ptr<ClickModes> m) {
    modesStore() = m ? std::move(m) : std::make_shared<StandardClickModes>();
}

bool isBandRow(int row) { return row == 23 || row == 17 || row == 11 || row == 5 || row == -1; }
bool isNoteCode(int code) { return code == -1 || code == 1 || code == 2 || code == 3; }

PreviewNoteOff previewNoteOff() {
    const Model& m = model();
    return {m.SessionVariants[3].toUInt(), m.SessionVariants[4].toLongLong(), m.SessionVariants[5].toLongLong()};
}
// The three slots belong together: Edittt sends the message in slot 3 at the next click, even if
// that click is then refused.
void setPreviewNoteOff(const PreviewNoteOff& p) {
    Model& m = model();
    m.SessionVariants[3] = QVariant::fromValue<uint>(p.message);
    m.SessionVariants[4] = QVariant::fromValue<qlonglong>(p.start);
    m.SessionVariants[5] = QVariant::fromValue<qlonglong>(p.length);
}

void Edittt(int32_t& flag) {
    Model& m = model();
    Dispatch d;
    sendPendingPreviewOff();
    try {
        // A click refused here returns before Modified is set, so it does not mark the score as
        // changed.
        if (!hitTest(d, flag)) return;
        setSetting(S::Modified, 1);
        // This runs before the edit modes, so the second click of a block selection first wipes
        // the mark that the first click left.
        if (setting(S::ClearSelectionPending) == 1) {
            d.selectionCleared = true;
            setSetting(S::ClearSelectionPending, 0);
            Drawclear();
        }
        editHost().setInputCursor(d.column, d.displayRow);
        if (setting(S::CursorKeysOnly) == 1) return;

        const int voices = std::max(1, setting(S::VoiceCount));
        // The double modulus keeps the part in 0..voices - 1 for negative lines too: line -1 of 4
        // voices is part 3.
        d.part = ((d.line % voices) + voices) % voices;
        // This call must come before KeyOffsets[0] is read, because it refreshes that offset from
        // the key cell as a side effect.
        const int keyShift = DoPuHaoShenJiang(d.row, d.line);
        const int k = m.KeyOffsets[0];
        const int deg = (d.row + k) % 7;
        // Turns scale steps 0..6 into the semitones 0, 2, 4, 5, 7, 9, 11 of a major scale; from
        // step 3 on, the half step takes one away. Step 4 gives 2 * 4 - 1 = 7.
        const int rowSemitone = deg >= 3 ? 2 * deg - 1 : 2 * deg;
        const bool drum = m.Settings[S::DrumFlag(std::min(d.part, 20))] == 1;
        d.rowPitch = rowSemitone + 59 + 12 * setting(S::OctaveRegister) + (drum ? 0 : k) + keyShift;
        if (d.row == 0) return;

        // The modes run before the step below is opened because those that change the score open
        // their own.
        if (editModes(d)) return;
        int tool = toolValue();
        if (tool == 53) {
            eraseBlank(d);
            return;
        }
        if (tool == 54) {
            eraseJoiningMarks(d);
            return;
        }

        // Bar-row sign columns take only the bar-row and later tools.
        if (!(tool >= 141 && tool <= 152) && tool < 200 && codeAt(d.column, Row::BarRow, d.line) != 0 &&
            setting(S::SystemBracketState) == 0)
            return;
        // The second click of such a mark is forced onto the row of the first. The grid test that
        // follows is needed because the row may have changed since hitTest.
        for (int i : {S::TupletMarkState, S::SlurMarkState, S::SystemBracketState, S::TieMarkState})
            if (setting(i) == 1) d.row = setting(S::SpanStartRow);
        if (!m.ScoreGrid.contains(d.column, -4, d.line) || !m.ScoreGrid.contains(d.column, 37, d.line) ||
            d.row < -3 || d.row > 36)
            return;
        if (setting(S::ToolMode) == 0) {
            if (tool == 209) d.row = Row::Melody;
            // Two fixed rows serve these tools, split after row 22: row 23 goes to 30 and row 22
            // to 16.
            if (tool == 327 || tool == 329) d.row = d.row > 22 ? 30 : 16;
        }
        if (!anyMarkPending()) {
            if (tool == 977) d.row = 20;
            if (tool == 210 && d.line == 0 && d.column < 10) {
                d.row = Row::KeyCell;
                d.column = 2;
            }
        }

        // The key signature is a step too: it rewrites the key of every line of the system.
        {
            // The step opens once the frame has no more reasons to refuse. The cells must be
            // joined before the code below clears or counts them, or undo would bring back the
            // changed values.
            DoCtrlz();
            for (int r : {d.row - 1, d.row + 1, d.row, static_cast<int>(Row::FillCounter)}) joinCell(d.column, r, d.line);
        }

        if (anyMarkPending() || (tool != 52 && !(tool >= 141 && tool <= 147))) {
            // A sign that is not a note is cleared to make way, an empty cell raises the column's
            // fill counter ahead of the write, and a note cell is left for the branches to handle.
            ScoreCell& c = cell(d.column, d.row, d.line);
            if (c.Code != 0 && !isNoteCode(c.Code)) {
                // The old text must be taken out before ClearCell, so that the text form can offer
                // it again.
                if (tool == 976 && c.Code == CellCode::TextCell && c.Text.str().contains(QLatin1Char('~')))
                    form10().Text1 = splitTextCell(c.Text).text;
                ClearCell(d.column, d.row, d.line);
                setSetting(S::CursorPatchInvalid, 1);
                editHost().clearWindow();
                services().Drawwn(0);
                d.symbolErased = true;
            } else if (c.Code == 0) {
                cell(d.column, Row::FillCounter, d.line).Code += 1;
            }
        }

        // An empty optional means the click was not used up and goes on to the tool. Ending::Done
        // skips the stamp, as that branch has finished its own drawing or refused.
        if (std::optional<Ending> e = spanMarks(d)) {
            if (*e == Ending::Stamp) stampGlyph(d);
            return;
        }
        if (toolBranch(d) == Ending::Stamp) stampGlyph(d);
    } catch (const VbError&) {
        // A statement that fails on odd data ends the click; what was
        // written so far stays, and its undo step holds the old cells.
    }
}

// The key offset is refreshed even when the row or line is out of range and the answer is 0.
int DoPuHaoShenJiang(int row, int line) {
    Model& m = model();
    m.KeyOffsets[0] = 0;
    const ScoreCell& key = m.ScoreGrid.get(m.FirstColumn, Row::KeyCell, 0);
    if (key.Code == CellCode::KeyCell) m.KeyOffsets[0] = key.Degree - 2;
    if (row < -3 || row > 34 || line < m.ScoreGrid.firstLine() || line > m.ScoreGrid.lastLine()) return 0;
    int table[38] = {};  // rows -3..34
    for (int r = -3; r <= 34; ++r) {
        int a = 0;
        // The scan stops at the first column of the row that holds a sharp or flat.
        for (int c = m.FirstColumn; c <= m.FirstNoteColumn && a == 0; ++c) {
            const int code = m.ScoreGrid.code(c, r, line);
            if (code == CellCode::Sharp) a = 1;
            if (code == CellCode::Flat) a = -1;
        }
        if (a == 0) continue;
        // An accidental applies to its degree in other octaves, 7 rows apart and up to 21 rows
        // away. One on row 20 also marks -1, 6, 13, 27 and 34. Where two rows claim the same
        // entry, the higher row wins, being handled later.
        for (int o = r - 21; o <= r + 21; o += 7)
            if (o >= -3 && o <= 34) table[o + 3] = a;
    }
    return table[row + 3];
}

void Drawclear() { clearSelectionMarks(); }

// Nothing is joined to an undo step here, so a caller that wants undo must record the cells first.
void 和弦五音同处理(int column, int row, int line, const QVariant& value) {
    bool numeric = false;
    double v = 0;
    if (value.typeId() == QMetaType::QString) {
        v = value.toString().trimmed().toDouble(&numeric);
    } else {
        v = value.toDouble(&numeric);
    }
    // Numeric strings count as numbers, so " 7 " becomes Code 7. Values that round outside 16
    // bits, such as 40000, and "inf" or "nan" are stored as text.
    if (numeric && std::isfinite(v) && roundHalfEven(v) >= -32768 && roundHalfEven(v) <= 32767) {
        cell(column, row, line).Code = toInt16(v);
        return;
    }
    const QString text = value.toString();
    cell(column, row, line).Text = text;
    for (int b : {23, 17, 11, 5, -1})
        if (codeAt(column, b, line) != 0) cell(column, b, line).Text = text;
}

void Tiancd(int16_t code, int column, int row, int line) {
    const bool volta = code == CellCode::VoltaStart || code == CellCode::VoltaEnd;
    const int target = volta ? row : Row::BarRow;
    const auto [first, last] = systemLines(line);
    for (int L = first; L <= last; ++L) {
        if (!model().ScoreGrid.contains(column, target, L)) continue;
        // The counter rises only where the target was empty, so this test must come before the
        // code is written; replacing a sign leaves the count alone.
        if (codeAt(column, target, L) == 0) {
            joinCell(column, Row::FillCounter, L);
            cell(column, Row::FillCounter, L).Code += 1;
        }
        joinCell(column, target, L);
        cell(column, target, L).Code = code;
        if (volta) cell(column, Row::Volta, L).Text = scoreText(设置跳转().跳转rt());
    }
}

void Puhaokocs(int column, int row, int line, int16_t code) {
    Model& m = model();
    if (setting(S::ClefAddManual) == 0 && column < m.FirstNoteColumn) {
        const int voices = std::max(1, setting(S::VoiceCount));
        const int last = std::min(setting(S::LastLine), m.ScoreGrid.lastLine());
        for (int L = ((line % voices) + voices) % voices; L <= last; L += voices) {
            if (codeAt(column, row, L) != 0) {
                joinCell(column, row, L);
                cell(column, row, L).Code = code;
            } else {
                joinCell(column, row, L);
                joinCell(column, Row::FillCounter, L);
                cell(column, row, L).Code = code;
                cell(column, Row::FillCounter, L).Code += 1;
            }
        }
        services().Drawwn(0);
        return;
    }
    // Unlike the copies above, this single write neither touches the fill counter nor repaints.
    joinCell(column, row, line);
    cell(column, row, line).Code = code;
}

}  // namespace lumi
