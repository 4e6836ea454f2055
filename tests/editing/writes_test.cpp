/*
 * Checks which cells of the score grid the editing calls write, clear or leave alone. A test puts
 * cells and settings into the shared model, makes the edit and reads the grid back; the voice
 * count decides which lines belong together as a part. The jump picker hands its joined numbers on
 * to the volta brackets, and the block delete depends on both the marks in the selection row and a
 * pending flag.
 */
#include "edit_test_support.h"

#include "editing/barlines.h"

using namespace edittest;

namespace {

class Writes : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        DoCtrlz();
    }
};

TEST_F(Writes, TiancdWritesTheBarRowOfEveryPartWhateverTheRow) {
    S(S::VoiceCount) = 4;
    at(20, Row::BarRow, 6).Code = CellCode::BarLine;
    at(20, Row::FillCounter, 6).Code = 1;
    Tiancd(251, 20, 12, 5);
    for (int l = 4; l <= 7; ++l) {
        EXPECT_EQ(code(20, Row::BarRow, l), 251) << l;
        EXPECT_EQ(code(20, Row::FillCounter, l), 1) << l;  // the filled line keeps its count
    }
    EXPECT_EQ(code(20, 12, 5), 0);
    EXPECT_EQ(code(20, Row::BarRow, 3), 0);
    UndoButton();
    EXPECT_EQ(code(20, Row::BarRow, 6), CellCode::BarLine);
    for (int l : {4, 5, 7}) {
        EXPECT_EQ(code(20, Row::BarRow, l), 0);
        EXPECT_EQ(code(20, Row::FillCounter, l), 0);
    }
}

TEST_F(Writes, TiancdPutsTheJumpNumbersOnVoltaBrackets) {
    S(S::VoiceCount) = 3;
    JumpPicker& p = 设置跳转();
    p.Form_Activate();
    p.Command1_Click(1);        // row 1: 1
    // Each picker row has nine buttons, so index 18 + 2 is number 2 of row 3. Row 2 has no pick
    // and leaves no gap in the joined "1.2.".
    p.Command1_Click(18 + 2);   // row 3: 2
    p.Command2_Click();
    // Command2_Click has to come first, as it joins the picks into the text the brackets take.
    Tiancd(CellCode::VoltaStart, 10, Row::Volta, 4);
    for (int l = 3; l <= 5; ++l) {
        EXPECT_EQ(code(10, Row::Volta, l), CellCode::VoltaStart);
        EXPECT_EQ(at(10, Row::Volta, l).Text, QStringLiteral("1.2."));
    }
}

TEST_F(Writes, PuhaokocsCopiesHeadSymbolsThroughThePartOnlyWhenClefsAreAutomatic) {
    S(S::VoiceCount) = 2;
    S(S::LastLine) = 15;
    Puhaokocs(2, 12, 1, CellCode::Sharp);
    for (int l = 1; l <= 15; l += 2) {
        EXPECT_EQ(code(2, 12, l), CellCode::Sharp);
        EXPECT_EQ(code(2, Row::FillCounter, l), 1);
    }
    EXPECT_EQ(code(2, 12, 0), 0);
    EXPECT_EQ(services_->repaints.size(), 1u);
    // Manual clefs, or a music column: the one cell, no repaint.
    for (auto [manual, column] : {std::pair{1, 2}, {0, 10}}) {
        SetUp();
        S(S::VoiceCount) = 2;
        S(S::LastLine) = 15;
        S(S::ClefAddManual) = static_cast<float>(manual);
        Puhaokocs(column, 12, 1, CellCode::Flat);
        EXPECT_EQ(code(column, 12, 1), CellCode::Flat);
        EXPECT_EQ(code(column, 12, 3), 0);
        EXPECT_TRUE(services_->repaints.empty());
    }
}

// An accidental in the head column holds for its staff position in other octaves, seven rows
// apart: a sharp at 10 also raises 3, 17, 24 and 31. Row -4 is 14 below 10 too, yet 0 is expected
// there. Rows 10 and 17 are the same position, and the flat at 17 wins over the sharp at 10.
TEST_F(Writes, StaffPositionAccidentals) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int16_t>> head;  // (row, code) in column 2
        std::vector<int> sharpRows, flatRows;
    } cases[] = {
        {"empty head", {}, {}, {}},
        {"sharp at 10", {{10, CellCode::Sharp}}, {3, 10, 17, 24, 31}, {}},
        {"sharp at 10, flat at 17", {{10, CellCode::Sharp}, {17, CellCode::Flat}}, {}, {3, 10, 17, 24, 31}},
        {"sharp at 12, flat at 13", {{12, CellCode::Sharp}, {13, CellCode::Flat}}, {-2, 5, 12, 19, 26, 33}, {-1, 6, 13, 20, 27, 34}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (auto [row, code] : c.head) at(2, row, 3).Code = code;
        for (int r = -5; r <= 36; ++r) {
            int expected = 0;
            if (std::find(c.sharpRows.begin(), c.sharpRows.end(), r) != c.sharpRows.end()) expected = 1;
            if (std::find(c.flatRows.begin(), c.flatRows.end(), r) != c.flatRows.end()) expected = -1;
            EXPECT_EQ(DoPuHaoShenJiang(r, 3), expected) << c.what << " row " << r;
        }
    }
    // The key offset follows the key cell of line 0.
    at(2, Row::KeyCell, 0).Code = CellCode::KeyCell;
    at(2, Row::KeyCell, 0).Degree = 9;
    // Called for its side effect: it refreshes the key offset, here 7 semitones for degree 9.
    DoPuHaoShenJiang(23, 3);
    EXPECT_EQ(m().KeyOffsets[0], 7);
    // The degree 9 stays in the cell, so the offset falls to 0 because of the code alone.
    at(2, Row::KeyCell, 0).Code = 0;
    DoPuHaoShenJiang(23, 3);
    EXPECT_EQ(m().KeyOffsets[0], 0);
}

TEST_F(Writes, ChordTextMarksAndCodes) {
    note(10, 23, 1);
    note(10, 17, 1);
    和弦五音同处理(10, 23, 1, 37);
    EXPECT_EQ(code(10, 23, 1), 37);
    EXPECT_TRUE(at(10, 23, 1).Text.isEmpty());
    // Text that reads as a number is stored as a code, not as text.
    和弦五音同处理(10, 11, 1, QStringLiteral("16"));
    EXPECT_EQ(code(10, 11, 1), 16);
    和弦五音同处理(10, 11, 1, 2.5);  // halves to the even neighbour
    EXPECT_EQ(code(10, 11, 1), 2);
    // Text that is no number also goes to the occupied chord rows 23, 17 and 11, whatever code
    // they hold; the empty rows 5 and -1 get none.
    和弦五音同处理(10, 30, 1, QStringLiteral("357头"));
    EXPECT_EQ(at(10, 30, 1).Text, QStringLiteral("357头"));
    for (int b : {23, 17, 11}) EXPECT_EQ(at(10, b, 1).Text, QStringLiteral("357头")) << b;
    for (int b : {5, -1}) EXPECT_TRUE(at(10, b, 1).Text.isEmpty()) << b;
    和弦五音同处理(10, 30, 1, 40000);  // out of range: the text path
    EXPECT_EQ(at(10, 30, 1).Text, QStringLiteral("40000"));
}

TEST_F(Writes, DrawclearClearsOnlyTheSelectionRow) {
    S(S::LastLine) = 15;
    for (int l : {0, 7, 15}) {
        at(10, Row::Selection, l).Code = 1;
        at(10, Row::BarRow, l).Code = CellCode::BarLine;
    }
    at(10, Row::Selection, -1).Code = 1;
    Drawclear();
    for (int l : {0, 7, 15}) {
        EXPECT_EQ(code(10, Row::Selection, l), 0);
        EXPECT_EQ(code(10, Row::BarRow, l), CellCode::BarLine);
    }
    EXPECT_EQ(code(10, Row::Selection, -1), 1);
}

TEST(JumpPicker, PicksRowsAndActivation) {
    JumpPicker p;
    p.Form_Activate();
    p.Command1_Click(3);
    p.Command1_Click(5);  // replaces the pick of row 1
    EXPECT_EQ(p.pick(1), QStringLiteral("5"));
    p.Command1_Click(27 + 8);
    p.Command2_Click();
    EXPECT_EQ(p.跳转rt(), QStringLiteral("5.8."));
    p.Form_Activate();  // reopened: nothing picked, nothing joined
    // Checked before and after joining again, so neither the old text nor an old pick can come
    // back.
    EXPECT_TRUE(p.跳转rt().isEmpty());
    p.Command2_Click();
    EXPECT_TRUE(p.跳转rt().isEmpty());
}

class BlockDelete : public EditTest {
protected:
    void select(int column, int line) { at(column, Row::Selection, line).Code = 1; }
};

TEST_F(BlockDelete, EmptiesTheMarkedColumnsAndKeepsTheMarks) {
    S(S::VoiceCount) = 2;
    // The delete runs only while this flag is set; marks alone are not enough.
    S(S::ClearSelectionPending) = 1;
    S(S::ClipKind) = 1;
    for (int l : {0, 1}) {
        note(10, 23, l);
        at(10, Row::FillCounter, l).Code = 3;
        at(10, Row::BarRow, l).Code = CellCode::BarLine;
        at(10, -3, l).Code = 5;
        select(10, l);
    }
    note(11, 23, 0);
    kusjcu_Click();
    for (int l : {0, 1})
        for (int r = -3; r <= 36; ++r) EXPECT_EQ(code(10, r, l), 0) << r;
    EXPECT_EQ(code(10, Row::Selection, 0), 1);
    EXPECT_EQ(code(11, 23, 0), CellCode::Note);
    EXPECT_EQ(services_->repaints, std::vector<int>{0});
}

// Both columns are marked, but column 10 has a bar line and keeps its note, while column 12 is
// emptied.
TEST_F(BlockDelete, OnePartModeKeepsColumnsWithABarRowSign) {
    S(S::ClearSelectionPending) = 1;
    S(S::ClipKind) = 2;
    note(10, 23, 0);
    at(10, Row::BarRow, 0).Code = CellCode::BarLine;
    note(12, 23, 0);
    select(10, 0);
    select(12, 0);
    kusjcu_Click();
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(code(12, 23, 0), 0);
}

TEST_F(BlockDelete, DoesNothingOnceTheMarksWereCleared) {
    note(10, 23, 0);
    select(10, 0);
    S(S::ClearSelectionPending) = 0;
    kusjcu_Click();
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_TRUE(services_->repaints.empty());
}

}  // namespace
