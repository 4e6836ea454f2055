/*
 * Tests inserting and deleting columns, in all parts with Yidongn and Yidongna and in one part
 * with Yidongc, YidongE and Yidongd. These methods take no arguments: position, amount and variant
 * are read from the settings, so a test fills those, opens an undo step with DoCtrlz and then
 * makes the call. Note columns run from 3 to 56 and column 2 is the line head; a shift can run on
 * past the line end into the same part of the neighbouring system.
 */
#include "restructure_test_support.h"

using namespace restructuretest;

namespace {

class Shifts : public ScoreTest {
protected:
    // The parameters as the click edit sets them for a click at (column, line).
    void at_(int column, int line, int slices) {
        // Slices are for the all-parts shifts, positive to insert and negative to delete. The
        // one-part tests pass 0, as their amount stands in InsertDeleteCount.
        target(column, line);
        S(S::BlockStartColumn) = static_cast<float>(column);
        S(S::ShiftAmount) = static_cast<float>(slices);
    }
    // The argument is the settings index of the flag to arm. The opposite flag is not cleared
    // here, so a test that goes from insert to delete does that itself.
    void wholeLineTool(int mode) {
        S(S::InsertDeleteCount) = static_cast<float>(model().ColumnLimit - model().FirstColumn);
        S(S::ToolMode) = 9;
        S(mode) = 1;
    }
    // Code times 256 plus the id keeps both apart in one number, since the id is a byte: code -1
    // with id 5 gives -251. Line texts are not covered and need their own checks.
    std::vector<int> snapshot(int lines) {
        std::vector<int> v;
        for (int l = 0; l < lines; ++l)
            for (int c = 2; c <= 56; ++c)
                for (int r : {Row::Melody, Row::BarRow, Row::FillCounter}) v.push_back(code(c, r, l) * 256 + markAt(c, l));
        return v;
    }
};

TEST_F(Shifts, InsertInAllPartsPushesThroughTheSystems) {
    parts(2);
    mark(19, 0, 5);
    mark(20, 0, 1);
    mark(56, 0, 2);
    mark(56, 1, 3);
    mark(3, 2, 4);
    bar(30, 0);
    at(2, Row::KeyCell, 0).Code = CellCode::KeyCell;
    at_(20, 1, 2 * 2);
    DoCtrlz();
    ASSERT_TRUE(EditCopy().Yidongn());
    EXPECT_EQ(markAt(19, 0), 5);
    EXPECT_EQ(markAt(22, 0), 1);
    EXPECT_EQ(code(32, Row::BarRow, 0), CellCode::BarLine);  // bar-row signs move with everything
    EXPECT_EQ(code(30, Row::BarRow, 0), 0);
    EXPECT_EQ(markAt(4, 2), 2);  // the last column continues at W + n - 1 of the next system
    EXPECT_EQ(markAt(4, 3), 3);
    EXPECT_EQ(markAt(5, 2), 4);
    EXPECT_EQ(code(2, Row::KeyCell, 0), CellCode::KeyCell);

    const std::vector<int> shifted = snapshot(4);
    UndoButton();
    EXPECT_EQ(markAt(20, 0), 1);
    EXPECT_EQ(markAt(56, 0), 2);
    EXPECT_EQ(markAt(3, 2), 4);
    EXPECT_EQ(code(30, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_NE(snapshot(4), shifted);
}

TEST_F(Shifts, DeleteInAllPartsClosesUpAndPullsTheNextSystemBack) {
    for (int c = 10; c <= 13; ++c) mark(c, 0, static_cast<uint8_t>(c - 9));
    mark(3, 1, 5);
    // Columns 11 and 12 go, so id 4 moves from 13 to 11. The next system follows on: its column 3
    // comes right after 56 and lands on 55.
    at_(11, 0, -2);
    const std::vector<int> before = snapshot(2);
    DoCtrlz();
    EditCopy().Yidongna();
    EXPECT_EQ(marks(0, 10, 13), (std::vector<int>{1, 4, 0, 0}));
    EXPECT_EQ(markAt(55, 0), 5);
    EXPECT_EQ(markAt(3, 1), 0);
    UndoButton();
    EXPECT_EQ(snapshot(2), before);
}

// A whole line is 54 slices, columns 3 to 56, or 55 with the line head in column 2. The key cell
// moves only in the second case, while the line texts move by one line in both.
TEST_F(Shifts, WholeLineInsertAndDeleteMoveSystemsAndLineTexts) {
    const struct {
        const char* what;
        int column;  // the clicked column
        int slices;  // the amount the click edit hands over
        bool headMoves;
    } cases[] = {
        {"from the first note column", 3, 54, false},
        {"from the line head", 2, 55, true},
    };
    for (const auto& c : cases) {
        SetUp();
        put(2, Row::KeyCell, 1, CellCode::KeyCell);
        mark(3, 1, 1);
        mark(56, 1, 2);
        mark(10, 2, 3);
        model().lineText(1) = QStringLiteral("A");
        model().lineText(2) = QStringLiteral("B");
        model().lineText(15) = QStringLiteral("Z");
        wholeLineTool(S::TextLineInsertMode);
        at_(c.column, 1, c.slices);
        DoCtrlz();
        ASSERT_TRUE(EditCopy().Yidongn());
        EXPECT_EQ(marks(1, 3, 56), std::vector<int>(54, 0)) << c.what;
        EXPECT_EQ(markAt(3, 2), 1) << c.what;
        EXPECT_EQ(markAt(56, 2), 2) << c.what;
        EXPECT_EQ(markAt(10, 3), 3) << c.what;
        EXPECT_EQ(code(2, Row::KeyCell, 1) != 0, !c.headMoves) << c.what;
        EXPECT_EQ(code(2, Row::KeyCell, 2) != 0, c.headMoves) << c.what;
        EXPECT_EQ(model().lineText(1), QString()) << c.what;
        EXPECT_EQ(model().lineText(2), QStringLiteral("A")) << c.what;
        EXPECT_EQ(model().lineText(3), QStringLiteral("B")) << c.what;
        // The last line's text is not pushed off the score: the score grows.
        EXPECT_EQ(model().lineText(16), QStringLiteral("Z")) << c.what;
        EXPECT_EQ(S(S::LastLine), 31) << c.what;

        S(S::TextLineInsertMode) = 0;
        S(S::TextLineDeleteMode) = 1;
        at_(c.column, 1, -c.slices);
        DoCtrlz();
        EditCopy().Yidongna();
        EXPECT_EQ(markAt(3, 1), 1) << c.what;
        EXPECT_EQ(markAt(56, 1), 2) << c.what;
        EXPECT_EQ(markAt(10, 2), 3) << c.what;
        EXPECT_EQ(code(2, Row::KeyCell, 1), CellCode::KeyCell) << c.what;
        EXPECT_EQ(model().lineText(1), QStringLiteral("A")) << c.what;
        EXPECT_EQ(model().lineText(15), QStringLiteral("Z")) << c.what;
    }
}

TEST_F(Shifts, LineTextsMoveOnlyWhileTheAllPartsToolIsArmed) {
    model().lineText(1) = QStringLiteral("A");
    S(S::InsertDeleteCount) = 55;
    S(S::ToolMode) = 0;  // a paste or the tidy command, not the insert button
    at_(3, 1, 54);
    DoCtrlz();
    EditCopy().Yidongn();
    EXPECT_EQ(model().lineText(1), QStringLiteral("A"));
}

TEST_F(Shifts, WhatIsPushedPastTheLastLineMakesTheScoreLonger) {
    mark(56, 15, 9);
    mark(3, 15, 8);
    at_(3, 15, 1);
    DoCtrlz();
    ASSERT_TRUE(EditCopy().Yidongn());
    EXPECT_EQ(S(S::LastLine), 31);
    EXPECT_EQ(markAt(3, 16), 9);
    EXPECT_EQ(markAt(4, 15), 8);
    EXPECT_GE(model().ScoreGrid.lastLine(), 47);
}

TEST_F(Shifts, AnInsertThatCannotGrowTheScoreMovesNothing) {
    lastLine(kLastLineMax);
    mark(56, kLastLineMax, 9);
    mark(10, kLastLineMax, 8);
    at_(10, kLastLineMax, 1);
    DoCtrlz();
    // The check for room must come before the first cell moves: id 8 in column 10 would still fit
    // on its line, but it has to stay as well.
    EXPECT_FALSE(EditCopy().Yidongn());
    EXPECT_EQ(markAt(56, kLastLineMax), 9);
    EXPECT_EQ(markAt(10, kLastLineMax), 8);
}

// In-bar shifts end at the closing bar line, and an insert drops what would pass it. Across bars,
// the bar line stays and notes step over it: inserting two at 13 with a bar at 15 sends 13 to 16
// and 14 to 17, since 15 does not count as a free column.
TEST_F(Shifts, OnePartShifts) {
    enum Op { DeleteInBar, DeleteAcross, InsertInBar, InsertAcross };
    const struct {
        const char* what;
        Op op;
        int n, column;
        std::vector<std::pair<int, int>> notes;  // (column, id) on line 0
        std::vector<int> bars;                   // bar columns of line 0
        std::vector<int> expected;               // ids of line 0, columns 10..17 (-1 a bar)
    } cases[] = {
        {"delete in the bar closes up to the bar only", DeleteInBar, 1, 11,
         {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {16, 5}}, {15}, {1, 3, 4, 0, 0, -1, 5, 0}},
        {"delete across bars stops before a bar", DeleteAcross, 1, 10, {{10, 1}, {12, 2}}, {11},
         {2, -1, 0, 0, 0, 0, 0, 0}},
        {"insert in the bar without a closing bar does nothing", InsertInBar, 1, 10, {{10, 1}, {12, 2}}, {},
         {1, 0, 2, 0, 0, 0, 0, 0}},
        {"insert in the bar clicked on a bar does nothing", InsertInBar, 1, 11, {{10, 1}, {12, 2}}, {11},
         {1, -1, 2, 0, 0, 0, 0, 0}},
        {"insert in the bar drops what passes the closing bar", InsertInBar, 2, 10,
         {{10, 1}, {13, 2}, {14, 3}, {17, 9}}, {15}, {0, 0, 1, 0, 0, -1, 0, 9}},
        {"insert across bars passes a bar", InsertAcross, 1, 13, {{13, 1}, {14, 2}, {16, 3}}, {15},
         {0, 0, 0, 0, 1, -1, 2, 3}},
        {"insert of two across a bar keeps both neighbours", InsertAcross, 2, 13, {{13, 1}, {14, 2}}, {15},
         {0, 0, 0, 0, 0, -1, 1, 2}},
    };
    for (const auto& c : cases) {
        SetUp();
        parts(2);
        for (int b : c.bars) {
            bar(b, 0);
            bar(b, 1);
        }
        for (const auto& [col, id] : c.notes) {
            mark(col, 0, static_cast<uint8_t>(id));
            mark(col, 1, static_cast<uint8_t>(id));
        }
        // The second part holds the same notes, so a shift that reaches it by mistake shows up as
        // a difference.
        const std::vector<int> otherPart = marks(1, 2, 56);
        S(S::InsertDeleteCount) = static_cast<float>(c.n);
        S(S::ShiftVariant) = c.op == DeleteAcross || c.op == InsertAcross ? 1 : 0;
        at_(c.column, 0, 0);
        const std::vector<int> before = snapshot(4);
        DoCtrlz();
        switch (c.op) {
        // Both deletes share one method and differ only in ShiftVariant; the two inserts are
        // separate methods.
        case DeleteInBar:
        case DeleteAcross: EditCopy().Yidongd(); break;
        case InsertInBar: EditCopy().Yidongc(); break;
        case InsertAcross: EditCopy().YidongE(); break;
        }
        std::vector<int> got;
        for (int col = 10; col <= 17; ++col) got.push_back(code(col, Row::BarRow, 0) != 0 ? -1 : markAt(col, 0));
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(marks(1, 2, 56), otherPart) << c.what;
        UndoButton();
        EXPECT_EQ(snapshot(4), before) << c.what;
    }
}

TEST_F(Shifts, OnePartDeleteAcrossBarsPullsThePartsNextSystemBack) {
    parts(2);
    mark(3, 2, 6);
    mark(3, 3, 7);  // the other part stays
    S(S::InsertDeleteCount) = 1;
    S(S::ShiftVariant) = 1;
    at_(50, 0, 0);
    DoCtrlz();
    EditCopy().Yidongd();
    EXPECT_EQ(markAt(56, 0), 6);
    EXPECT_EQ(markAt(3, 2), 0);
    EXPECT_EQ(markAt(3, 3), 7);
}

TEST_F(Shifts, OnePartInsertAtTheEndMakesTheScoreLonger) {
    mark(56, 15, 9);
    S(S::InsertDeleteCount) = 1;
    S(S::ShiftVariant) = 1;
    at_(50, 15, 0);
    DoCtrlz();
    EditCopy().YidongE();
    EXPECT_EQ(markAt(3, 16), 9);
    EXPECT_EQ(S(S::LastLine), 31);
}

TEST_F(Shifts, ANoteCountThatIsZeroMovesNothing) {
    mark(10, 0, 1);
    at_(10, 0, 0);
    S(S::InsertDeleteCount) = 0;
    DoCtrlz();
    EditCopy().Yidongn();
    EditCopy().Yidongna();
    EditCopy().YidongE();
    EditCopy().Yidongd();
    EXPECT_EQ(markAt(10, 0), 1);
    // An empty step shows that no cell was recorded either, not just that the note stayed.
    EXPECT_EQ(currentUndoStep().Count, 0);
}

}  // namespace

namespace {

TEST_F(Shifts, InsertInTheBarKeepsTheNextBarFreeAcrossALineEnd) {
    // The bar closes early in the next line; what the insert pushes past it
    // falls out, whichever line it came from, and the next bar keeps its notes.
    bar(5, 1);
    mark(56, 0, 1);
    mark(6, 1, 2);
    S(S::InsertDeleteCount) = 3;
    S(S::ShiftVariant) = 0;
    at_(50, 0, 0);
    DoCtrlz();
    EditCopy().Yidongc();
    EXPECT_EQ(markAt(56, 0), 0);
    EXPECT_EQ(markAt(6, 1), 2);
    EXPECT_EQ(code(5, Row::BarRow, 1), CellCode::BarLine);
}

}  // namespace
