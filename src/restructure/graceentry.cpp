/*
 * Turns button presses of the grace-note window into direct cell writes around one main note. The
 * octave, digit and line buttons only store choices in the form object, and enterNote later
 * combines them into a note, its octave mark and a duration line. Each handler that touches the
 * grid first calls anchor, which reads the main note's place afresh from Settings.
 */
#include "graceentry.h"

#include "model/model.h"

namespace lumi {

namespace {

struct Anchor {
    int column = 0;
    int line = 0;
};

// The main note the window works on.  A remembered place whose neighbours
// c - 1 and c + 1 are not inside the grid (a click at the grid's edge)
// leaves every button without effect.
bool anchor(Anchor& a) {
    Model& m = model();
    a.column = m.Settings.whole(S::GraceNoteColumn);
    a.line = m.Settings.whole(S::GraceNoteLine);
    const ScoreGridArray& g = m.ScoreGrid;
    // Two opposite corners are enough: with both inside, rows 18 to 21 of all three columns are
    // too.
    return g.contains(a.column - 1, 18, a.line) && g.contains(a.column + 1, 21, a.line);
}

void clear(int column, int row, int line) { ClearCell(column, row, line); }

int16_t octaveCode(int choice) {
    switch (choice) {
    case 1: return CellCode::OctaveUp1;
    case 2: return CellCode::OctaveUp2;
    case 3: return CellCode::OctaveDown1;
    case 4: return CellCode::OctaveDown2;
    case 5: return CellCode::OctaveUp3;
    case 6: return CellCode::OctaveDown3;
    default: return 0;
    }
}

void writeMark(int column, int row, int line, int16_t code) {
    ScoreCell& cell = model().ScoreGrid(column, row, line);
    cell.Degree = 0;
    cell.Aux = 0;
    cell.Code = code;
}

}  // namespace

GraceEntryForm& form9() {
    static GraceEntryForm f;
    return f;
}

void GraceEntryForm::Command8_Click(int index) {
    // The buttons are not in choice order: index 2 stores 5, which octaveCode turns into
    // OctaveUp3.
    static constexpr int kChoice[6] = {1, 2, 5, 3, 4, 6};
    if (index >= 0 && index < 6) GraceOctaveChoice = kChoice[index];
}

void GraceEntryForm::Command7_Click(int index) {
    // One bit per digit: index 0 gives 1, index 7 gives 128, still within the uint8_t Degree.
    if (index >= 0 && index <= 7) GraceDigit = 1 << index;
}

void GraceEntryForm::Command9_Click(int index) {
    if (index >= 0 && index <= 2) GraceLineChoice = index + 1;
}

void GraceEntryForm::enterNote(int n) {
    Anchor a;
    if (n < 1 || n > 4 || !anchor(a)) return;
    ScoreGridArray& g = model().ScoreGrid;
    // Odd notes go left of the main note, even ones right; n = 3 lands at (c - 1, 19) with its
    // mark in row 18.
    const int x = n == 1 || n == 3 ? a.column - 1 : a.column + 1;
    const int r = n <= 2 ? 21 : 19;
    ScoreCell& note = g(x, r, a.line);
    note.Degree = static_cast<uint8_t>(GraceDigit);
    note.Code = CellCode::Note;
    g(x, Row::FillCounter, a.line).Code += 1;
    // Clearing comes first, so that with octave choice 0 no mark of an earlier entry stays.
    clear(x, r - 1, a.line);
    if (const int16_t mark = octaveCode(GraceOctaveChoice)) writeMark(x, r - 1, a.line, mark);
    // The line belongs to the pair: entering note 2 replaces the one set with note 1, while choice
    // 0 leaves it standing.
    if (GraceLineChoice >= 1 && GraceLineChoice <= 3)
        writeMark(a.column, r, a.line, static_cast<int16_t>(CellCode::DurationLine1 + GraceLineChoice - 1));
}

void GraceEntryForm::Command3_Click() {
    Anchor a;
    if (!anchor(a)) return;
    const int c = a.column, l = a.line;
    // Rows 18 and 19, where notes 3 and 4 lie, are left alone.
    clear(c + 1, 21, l);
    clear(c + 1, 20, l);
    clear(c, 21, l);
    clear(c, 20, l);
    clear(c - 1, 21, l);
    clear(c - 1, 20, l);
}

// Empties one grace note beside the main note (side -1 before, +1 after),
// its octave mark above it and the duration mark of its row.
void GraceEntryForm::clearGraceNote(int side, int noteRow) {
    Anchor a;
    if (!anchor(a)) return;
    clear(a.column + side, noteRow, a.line);
    clear(a.column + side, noteRow - 1, a.line);
    clear(a.column, noteRow, a.line);
}

void GraceEntryForm::Command4_Click() { clearGraceNote(1, 21); }

void GraceEntryForm::Command15_Click() { clearGraceNote(-1, 19); }

void GraceEntryForm::Command17_Click() { clearGraceNote(1, 19); }

void GraceEntryForm::Command13_Click() {
    Anchor a;
    if (anchor(a)) model().ScoreGrid(a.column, 20, a.line).Code = CellCode::GraceBefore;
}

void GraceEntryForm::Command14_Click() {
    Anchor a;
    if (anchor(a)) model().ScoreGrid(a.column, 20, a.line).Code = CellCode::GraceAfter;
}

void GraceEntryForm::Form_Unload() {
    Anchor a;
    if (!anchor(a)) return;
    // enterNote gives a note a nonzero Code, so 0 here means that note 1 is absent. Running this
    // twice changes nothing more.
    if (model().ScoreGrid.code(a.column - 1, 21, a.line) == 0) Command3_Click();
}

void GraceEntryForm::Command5_Click() { Form_Unload(); }

void GraceEntryForm::Command6_Click() { Command3_Click(); }

}  // namespace lumi
