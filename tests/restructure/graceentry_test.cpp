/*
 * Enters up to four small notes around a main note and checks the cells the entry form writes.
 * Digit, octave and line choices are kept in the form until a note button writes them into the
 * score. Notes 1 and 2 stand left and right of the main column in row 21, notes 3 and 4 in row 19.
 * An octave mark goes one row below its note, and the lines go into the main column, where a pair
 * shares them. Closing the form decides whether the main note keeps its flag.
 */
#include "restructure_test_support.h"

#include "restructure/graceentry.h"

using namespace lumi;
using restructuretest::ScoreTest;

namespace {

constexpr int c = 10, l = 1;

// The dispatcher's part: the main note's place and the "before" flag.
class GraceEntry : public ScoreTest {
protected:
    // The form outlives a single test and remembers its choices, so it is replaced by a new one
    // here. Loops call SetUp() again for the same reason. The flag in row 20 has to be there
    // before the buttons are used.
    void SetUp() override {
        ScoreTest::SetUp();
        form9() = GraceEntryForm{};
        S(S::GraceNoteColumn) = c;
        S(S::GraceNoteLine) = l;
        at(c, 20, l).Code = CellCode::GraceBefore;
    }
    GraceEntryForm& f() { return form9(); }
};

TEST_F(GraceEntry, FirstNoteWithDigitOctaveAndLines) {
    f().Command7_Click(4);  // "5"
    f().Command8_Click(0);  // one dot above
    f().Command9_Click(1);  // two lines
    f().Command1_Click();
    // The degree has one bit per digit, 1 shifted by the button index: index 4 gives 16, index 0
    // gives 1, index 5 gives 32.
    EXPECT_EQ(at(c - 1, 21, l).Degree, 16);
    EXPECT_EQ(code(c - 1, 21, l), -1);
    EXPECT_EQ(code(c - 1, 20, l), CellCode::OctaveUp1);
    EXPECT_EQ(code(c, 21, l), CellCode::DurationLine2);
    EXPECT_EQ(code(c, 20, l), CellCode::GraceBefore);
    EXPECT_EQ(code(c - 1, Row::FillCounter, l), 1);
}

TEST_F(GraceEntry, EachNoteHasItsCells) {
    const struct {
        int n, column, row;
    } cases[] = {{1, c - 1, 21}, {2, c + 1, 21}, {3, c - 1, 19}, {4, c + 1, 19}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.n);
        SetUp();
        f().Command7_Click(0);
        f().Command8_Click(3);  // one dot below
        f().Command9_Click(2);  // three lines
        f().enterNote(k.n);
        EXPECT_EQ(code(k.column, k.row, l), -1);
        EXPECT_EQ(at(k.column, k.row, l).Degree, 1);
        EXPECT_EQ(code(k.column, k.row - 1, l), CellCode::OctaveDown1);
        EXPECT_EQ(code(c, k.row, l), CellCode::DurationLine3);
        EXPECT_EQ(code(k.column, Row::FillCounter, l), 1);
    }
}

TEST_F(GraceEntry, ChoiceButtonsByIndex) {
    // The codes do not simply rise with the index: buttons 0 to 2 count down from 60 and buttons 3
    // to 5 count up from 61.
    const int octaves[6] = {60, 59, 58, 61, 62, 63};  // Command8(0..5)
    for (int i = 0; i < 6; ++i) {
        f().Command8_Click(i);
        f().Command1_Click();
        EXPECT_EQ(code(c - 1, 20, l), octaves[i]) << i;
    }
    f().Command7_Click(7);
    EXPECT_EQ(f().GraceDigit, 128) << "\"0\" is a rest";
    f().Command8_Click(6);
    f().Command7_Click(8);
    f().Command9_Click(3);
    // The 6 comes from the loop's last click, index 5, so the choice is stored one higher than the
    // index.
    EXPECT_EQ(f().GraceOctaveChoice, 6) << "an index outside the arrays changes nothing";
    EXPECT_EQ(f().GraceDigit, 128);
}

// A missing choice works differently for the two marks: without an octave the old mark is erased,
// without lines the old lines stay. Entering the same note twice counts twice.
TEST_F(GraceEntry, NoChoicesWriteABareNoteAndKeepOldMarks) {
    at(c, 21, l).Code = CellCode::DurationLine1;
    at(c - 1, 20, l).Code = CellCode::OctaveUp2;
    f().Command1_Click();
    f().Command1_Click();
    EXPECT_EQ(code(c - 1, 21, l), -1);
    EXPECT_EQ(at(c - 1, 21, l).Degree, 0);
    EXPECT_EQ(code(c - 1, 20, l), 0) << "the old octave mark goes";
    EXPECT_EQ(code(c, 21, l), CellCode::DurationLine1) << "no line choice leaves the lines";
    EXPECT_EQ(code(c - 1, Row::FillCounter, l), 2);
}

TEST_F(GraceEntry, Clearing) {
    auto fill = [&] {
        f().Command7_Click(2);
        f().Command8_Click(1);
        // All three choices are set, so the cells listed in all are filled before a button clears
        // some of them.
        f().Command9_Click(0);
        for (int n = 1; n <= 4; ++n) f().enterNote(n);
    };
    struct Cell {
        int column, row;
    };
    const struct {
        const char* what;
        void (GraceEntryForm::*button)();
        std::vector<Cell> cleared;
    } cases[] = {
        {"notes 1 and 2", &GraceEntryForm::Command3_Click,
         {{c + 1, 21}, {c + 1, 20}, {c, 21}, {c, 20}, {c - 1, 21}, {c - 1, 20}}},
        {"note 2", &GraceEntryForm::Command4_Click, {{c + 1, 21}, {c + 1, 20}, {c, 21}}},
        {"note 3", &GraceEntryForm::Command15_Click, {{c - 1, 19}, {c - 1, 18}, {c, 19}}},
        {"note 4", &GraceEntryForm::Command17_Click, {{c + 1, 19}, {c + 1, 18}, {c, 19}}},
    };
    const std::vector<Cell> all = {{c - 1, 21}, {c - 1, 20}, {c + 1, 21}, {c + 1, 20}, {c, 21}, {c, 20},
                                   {c - 1, 19}, {c - 1, 18}, {c + 1, 19}, {c + 1, 18}, {c, 19}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        fill();
        (f().*k.button)();
        for (const Cell& x : all) {
            bool cleared = false;
            for (const Cell& y : k.cleared) cleared = cleared || (x.column == y.column && x.row == y.row);
            EXPECT_EQ(code(x.column, x.row, l) == 0, cleared) << x.column << "," << x.row;
        }
        // Notes 1 and 3 share column c - 1, so its counter stands at 2 after filling.
        EXPECT_EQ(code(c - 1, Row::FillCounter, l), 2) << "counts are not lowered";
    }
}

TEST_F(GraceEntry, ClosingWithoutTheFirstNoteRemovesTheFlag) {
    const struct {
        const char* what;
        // The value 13 means notes 1 and 3, not a thirteenth note.
        int noteEntered;  // 0 none
        bool cancel;
        bool flagStays;
        bool note3Stays;
    } cases[] = {
        {"cancel at once", 0, true, false, false},
        {"OK with only note 3", 3, false, false, true},
        {"OK with note 1", 1, false, true, false},
        {"cancel after note 1 and 3", 13, true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        f().Command7_Click(1);
        f().Command9_Click(0);
        if (k.noteEntered == 1 || k.noteEntered == 13) f().Command1_Click();
        if (k.noteEntered == 3 || k.noteEntered == 13) f().Command16_Click();
        if (k.cancel)
            f().Command6_Click();
        else
            f().Command5_Click();
        // Unloading decides about the flag: it stays only if note 1 was entered and the form was
        // not cancelled. Note 3 and its lines survive both ways of closing.
        f().Form_Unload();
        EXPECT_EQ(code(c, 20, l) != 0, k.flagStays);
        EXPECT_EQ(code(c - 1, 19, l) != 0, k.note3Stays);
        EXPECT_EQ(code(c, 19, l) != 0, k.note3Stays) << "note 3's lines";
    }
}

TEST_F(GraceEntry, BeforeAfterAndRememberedChoices) {
    f().Command14_Click();
    EXPECT_EQ(code(c, 20, l), CellCode::GraceAfter);
    f().Command13_Click();
    EXPECT_EQ(code(c, 20, l), CellCode::GraceBefore);

    f().Command7_Click(5);
    f().Command8_Click(4);
    f().Command9_Click(1);
    f().Form_Unload();
    // The place of the main note is read from the settings at each click, so the remembered
    // choices are now written around column 30 without a new setup.
    S(S::GraceNoteColumn) = 30;
    f().Command1_Click();
    EXPECT_EQ(at(29, 21, l).Degree, 32);
    EXPECT_EQ(code(29, 20, l), CellCode::OctaveDown2);
    EXPECT_EQ(code(30, 21, l), CellCode::DurationLine2);
}

TEST_F(GraceEntry, AMainNoteAtTheGridsEdgeIsLeftAlone) {
    const int last = model().ScoreGrid.lastColumn();
    // At either edge one neighbouring column lies outside the grid, and the buttons must do
    // nothing instead of throwing.
    for (int column : {model().ScoreGrid.firstColumn(), last}) {
        S(S::GraceNoteColumn) = static_cast<float>(column);
        f().Command7_Click(0);
        EXPECT_NO_THROW({
            f().Command1_Click();
            f().Command2_Click();
            f().Command3_Click();
            f().Command13_Click();
            f().Form_Unload();
        });
    }
    // Column last - 1 is inside the grid, so note 1 would fit there. It stays empty because the
    // main note's column itself is refused.
    EXPECT_EQ(code(last - 1, 21, l), 0);
}

}  // namespace
