/*
 * Checks the two eraser tools, number 53 for cells and number 54 for joining marks. Each test
 * writes notes, marks or bars into the grid, picks the tool and clicks a cell through the
 * fixture's click, which runs the edit. It then reads the grid and the recorded repaints, and
 * often presses undo to see the old cells return. What is erased depends on the clicked row as
 * much as on the column.
 */
#include "edit_test_support.h"

using namespace edittest;

namespace {

class Erasers : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        S(S::VoiceCount) = 3;
        DoCtrlz();  // the step of the edit before the erasure
    }
};

TEST_F(Erasers, BlankOnAnEmptyRowOfABarColumnRemovesTheBarFromTheWholeSystem) {
    for (int l : {0, 1, 2}) at(20, Row::BarRow, l).Code = CellCode::BarLine;
    tool(53);
    // Row 28 is empty, so the bar is found through its column and not through the clicked cell.
    click(20, 28, 1);
    for (int l : {0, 1, 2}) EXPECT_EQ(code(20, Row::BarRow, l), 0) << l;
    // One repaint from column 0 serves all three lines.
    EXPECT_EQ(services_->repaints, std::vector<int>{0});
    UndoButton();  // the bar lines come back in every part
    for (int l : {0, 1, 2}) EXPECT_EQ(code(20, Row::BarRow, l), CellCode::BarLine) << l;
}

TEST_F(Erasers, BlankOnRow34OfABarColumnClearsThatLinesBarOnly) {
    for (int l : {0, 1, 2}) at(20, Row::BarRow, l).Code = CellCode::BarLine;
    tool(53);
    click(20, 34, 1);
    EXPECT_EQ(code(20, Row::BarRow, 1), 0);
    EXPECT_EQ(code(20, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_EQ(code(20, Row::BarRow, 2), CellCode::BarLine);
}

TEST_F(Erasers, BlankOnANoteRemovesItsMarksAndUndoGivesAllOfThemBack) {
    note(10, 23, 1, 4, CellCode::OctaveUp1, CellCode::DurationLine1);
    at(10, 23, 1).Accidental = 2;
    // The value 3 does not match the single note in the column, so a recount or a decrement would
    // show.
    at(10, Row::FillCounter, 1).Code = 3;
    tool(53);
    click(10, 23, 1);
    for (int r : {22, 23, 24}) EXPECT_EQ(code(10, r, 1), 0) << r;
    EXPECT_EQ(code(10, Row::FillCounter, 1), 3);  // recorded, not changed
    UndoButton();
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_EQ(at(10, 23, 1).Accidental, 2);
    EXPECT_EQ(code(10, 22, 1), CellCode::OctaveUp1);
    EXPECT_EQ(code(10, 24, 1), CellCode::DurationLine1);
}

TEST_F(Erasers, BlankOnAnEmptyBandStillClearsTheMarkRows) {
    at(10, 22, 1).Code = CellCode::OctaveUp1;
    at(10, 24, 1).Code = CellCode::DurationLine1;
    tool(53);
    click(10, 23, 1);
    EXPECT_EQ(code(10, 22, 1), 0);
    EXPECT_EQ(code(10, 24, 1), 0);
}

TEST_F(Erasers, BlankClearsTheWideOctaveSignAndItsNeighbours) {
    // Fills a block three columns wide and two rows high, then puts the sign in the middle of its
    // upper row. One click on the sign must empty all six cells.
    for (int c : {9, 10, 11})
        for (int r : {30, 31}) at(c, r, 1).Code = 5;
    at(10, 30, 1).Code = CellCode::OctaveLower;
    tool(53);
    click(10, 30, 1);
    for (int c : {9, 10, 11})
        for (int r : {30, 31}) EXPECT_EQ(code(c, r, 1), 0);
    UndoButton();
    EXPECT_EQ(code(10, 30, 1), CellCode::OctaveLower);
    EXPECT_EQ(code(11, 31, 1), 5);
}

TEST_F(Erasers, WithManualKeySignsTheErasersLeaveNotesAlone) {
    S(S::ClefAddManual) = 1;
    note(10, 23, 1);
    at(20, Row::BarRow, 1).Code = CellCode::BarLine;
    tool(53);
    click(10, 23, 1);
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_TRUE(services_->repaints.empty());
    click(20, 28, 1);
    // The manual setting protects the note but not the bar in column 20.
    EXPECT_EQ(code(20, Row::BarRow, 1), 0);
    tool(54);
    at(10, 23, 1).Text = QStringLiteral("圆滑头");
    click(10, 23, 1);
    EXPECT_EQ(at(10, 23, 1).Text, QStringLiteral("圆滑头"));
    // The refused click on the note asked for no repaint; the bar erasure and the click with tool
    // 54 asked for one each.
    EXPECT_EQ(services_->repaints.size(), 2u);  // it only repaints
}

TEST_F(Erasers, JoiningMarksByClickedRow) {
    tool(54);
    // On a note: the text marks go, the note stays.
    note(10, 23, 1);
    at(10, 23, 1).Text = QStringLiteral("延音头");
    click(10, 23, 1);
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_TRUE(at(10, 23, 1).Text.isEmpty());
    // Two below a beamed note: its duration mark goes and it becomes a plain note.
    note(12, 23, 1, 4, 0, CellCode::DurationLine1);
    at(12, 23, 1).Code = CellCode::GroupInner;
    // Row 25 is two below the note on row 23. The duration mark that goes is on row 24, between
    // the two.
    click(12, 25, 1);
    EXPECT_EQ(code(12, 24, 1), 0);
    EXPECT_EQ(code(12, 23, 1), CellCode::Note);
    // Two above a note: its octave mark goes.
    note(14, 23, 1, 4, CellCode::OctaveUp2);
    click(14, 21, 1);
    EXPECT_EQ(code(14, 22, 1), 0);
    EXPECT_EQ(code(14, 23, 1), CellCode::Note);
    // Rows next to the band: nothing, no repaint.
    const size_t repaints = services_->repaints.size();
    // The repaint count was taken just before this, so the two clicks below can be shown to add
    // none.
    note(16, 23, 1, 4, CellCode::OctaveUp1, CellCode::DurationLine1);
    click(16, 22, 1);
    click(16, 24, 1);
    EXPECT_EQ(code(16, 22, 1), CellCode::OctaveUp1);
    EXPECT_EQ(code(16, 24, 1), CellCode::DurationLine1);
    EXPECT_EQ(services_->repaints.size(), repaints);
}

TEST_F(Erasers, TheErasureIsAStepOfItsOwn) {
    // The note is entered by a click and not by the note helper, so the entry has its own undo
    // step and the fill counter rises to 1.
    tool(1);
    click(10, 23, 1);
    const int slot = undoSlot();
    tool(53);
    click(10, 23, 1);
    EXPECT_EQ(undoSlot(), slot + 1);
    UndoButton();  // takes back the erasure only: the entered note is there again
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_EQ(code(10, Row::FillCounter, 1), 1);
    UndoButton();
    EXPECT_EQ(code(10, 23, 1), 0);
    EXPECT_EQ(code(10, Row::FillCounter, 1), 0);
}

TEST_F(Erasers, JoiningMarksEraserUndoesToTheBeamedNote) {
    note(12, 23, 1, 4, 0, CellCode::DurationLine1);
    at(12, 23, 1).Code = CellCode::GroupInner;
    tool(54);
    click(12, 25, 1);
    EXPECT_EQ(code(12, 23, 1), CellCode::Note);
    // One undo must bring back both the beamed code on row 23 and the duration mark on row 24.
    UndoButton();
    EXPECT_EQ(code(12, 23, 1), CellCode::GroupInner);
    EXPECT_EQ(code(12, 24, 1), CellCode::DurationLine1);
}

}  // namespace
