// Undo gives back the score the user saw before an edit: chords, key
// signatures, bar lines, block deletes, and edits that take themselves back.
#include "edit_test_support.h"

#include "editing/barlines.h"

using namespace edittest;

namespace {

class UndoRestores : public EditTest {};

TEST_F(UndoRestores, OneUndoAfterAChordNoteGivesTheChordBeforeIt) {
    editHost().setCurrentDegree(16);  // 5 on the note row
    click(10, 23, 0);
    editHost().setCurrentDegree(1);   // then 1, which the arrangement puts below the 5
    click(10, 17, 0, 1);
    ASSERT_EQ(at(10, 23, 0).Degree, 1);
    ASSERT_EQ(at(10, 17, 0).Degree, 16);
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(at(10, 23, 0).Degree, 16);
    EXPECT_EQ(code(10, 17, 0), 0);
    EXPECT_EQ(code(10, Row::FillCounter, 0), 1);
}

TEST_F(UndoRestores, ARefusedRepeatedChordNoteLeavesUndoAndRedoAsTheyWere) {
    editHost().setCurrentDegree(4);
    click(10, 23, 0);
    click(12, 23, 0);
    UndoButton();  // the note at 12 can be redone
    ASSERT_TRUE(m().redoButtonEnabled);
    const int slot = undoSlot();
    click(10, 17, 0, 1);  // the same note again in a band above: refused
    EXPECT_EQ(code(10, 17, 0), 0);
    EXPECT_EQ(code(10, Row::FillCounter, 0), 1);
    EXPECT_EQ(undoSlot(), slot);
    EXPECT_TRUE(m().redoButtonEnabled);
    RedoButton();
    EXPECT_EQ(code(12, 23, 0), CellCode::Note);
    UndoButton();
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0) << "the step before the refused note is still the first note";
}

TEST_F(UndoRestores, TheBarLineCommandAndTheBlockDeleteAreSteps) {
    jxjxMenu_Click();
    int bar = m().FirstNoteColumn;
    while (bar < m().ColumnLimit && code(bar, Row::BarRow, 0) != CellCode::BarLine) ++bar;
    ASSERT_LT(bar, m().ColumnLimit);
    UndoButton();
    EXPECT_EQ(code(bar, Row::BarRow, 0), 0);
    EXPECT_EQ(code(bar, Row::FillCounter, 0), 0);

    note(10, 23, 0, 4, CellCode::OctaveUp1);
    at(10, 23, 0).Accidental = 1;
    at(10, Row::FillCounter, 0).Code = 1;
    at(10, Row::Selection, 0).Code = 1;
    S(S::ClearSelectionPending) = 1;
    kusjcu_Click();
    ASSERT_EQ(code(10, 23, 0), 0);
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(at(10, 23, 0).Accidental, 1);
    EXPECT_EQ(code(10, 22, 0), CellCode::OctaveUp1);
    EXPECT_EQ(code(10, Row::FillCounter, 0), 1);
}

TEST_F(UndoRestores, TheTextToolKeepsATildeGivesADefaultSizeAndCancelKeepsTheOldObject) {
    tool(976);
    dialogs_->answer = [](TextEntryForm& f) { f.Text1 = QStringLiteral("a~b"); };
    click(10, 12, 0);
    const ScoreCell typed = at(10, 12, 0);
    EXPECT_EQ(typed.Text, QStringLiteral("a~b~") + m().TextFontName + QStringLiteral("~False~False~"));
    EXPECT_GT(typed.Aux, 0) << "no size chosen: the page's text size, never an invisible 0";

    // Editing it offers the whole text, "~" and all; Cancel gives the old object back.
    dialogs_->close = true;
    const int slot = undoSlot();
    click(10, 12, 0);
    EXPECT_EQ(dialogs_->textOffered, QStringLiteral("a~b"));
    EXPECT_EQ(at(10, 12, 0), typed);
    EXPECT_EQ(undoSlot(), slot);
    UndoButton();
    EXPECT_EQ(code(10, 12, 0), 0) << "the one step is still the entry of the text";
}

}  // namespace
