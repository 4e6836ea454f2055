/*
 * Copies blocks of the score and pastes them elsewhere, checking cells, selection marks and undo.
 * A test marks cells, sets two corners, copies into the shared block clipboard, sets a target and
 * pastes. Kuaifz() pastes blocks of all parts and pushes the old content on; Kuaifz2() pastes one
 * part over what is there. The number of copied slices stays in the settings, which is how a paste
 * follows from an earlier copy.
 */
#include "restructure_test_support.h"

using namespace restructuretest;

namespace {

class Clipboard : public ScoreTest {
protected:
    // Kind 1 copies all parts and kind 2 a single one. The clipboard is erased first, so slices of
    // an earlier case cannot pass for results of this one.
    void copy(int kind) {
        S(S::ClipKind) = static_cast<float>(kind);
        BlockClipboard().erase();
        if (kind == 1)
            EditCopy().Copyn();
        else
            EditCopy().Copyn2();
    }
};

TEST_F(Clipboard, AllPartsBlockAcrossSystemsIsInsertedIntoAnotherSystemAndUndone) {
    parts(2);
    mark(55, 0, 1);
    mark(56, 0, 2);
    mark(55, 1, 11);
    mark(3, 2, 3);
    mark(4, 2, 4);
    mark(4, 3, 14);
    at(55, Row::Melody, 0).Accidental = 3;
    at(55, Row::Melody, 0).Key = 77;
    // What stands at the target is pushed on; a cell at the end of a line goes to the next system.
    mark(10, 4, 50);
    mark(12, 5, 51);
    mark(56, 4, 52);
    at(10, Row::Melody, 4).Velocity = 9;
    at(10, Row::Melody, 4).Key = 5;

    corners(55, 0, 4, 3);
    copy(1);
    EXPECT_EQ(S(S::ShiftAmount), 8);  // four grid columns, a slice per part each
    EXPECT_EQ(BlockClipboard().header().Aux, 2);
    EXPECT_EQ(BlockClipboard().header().Degree, 1);
    EXPECT_EQ(code(56, Row::Selection, 1), 1);
    EXPECT_EQ(code(4, Row::Selection, 2), 1);
    EXPECT_EQ(code(5, Row::Selection, 2), 0);
    EXPECT_EQ(S(S::ClearSelectionPending), 1);

    target(10, 5);
    const int repaints = services_->repaints;
    Kuaifz(0);
    EXPECT_EQ(marks(4, 10, 14), (std::vector<int>{1, 2, 3, 4, 50}));
    EXPECT_EQ(marks(5, 10, 16), (std::vector<int>{11, 0, 0, 14, 0, 0, 51}));
    // Pushed on by four, column 56 becomes 60. Columns end at 56 and go on at 3, so 60 lands on
    // column 6 of the next system.
    EXPECT_EQ(markAt(6, 6), 52);
    EXPECT_EQ(at(10, Row::Melody, 4).Accidental, 3);
    EXPECT_EQ(at(10, Row::Melody, 4).Key, 5);       // playback fields are not pasted
    EXPECT_EQ(at(10, Row::Melody, 4).Velocity, 9);  // and stay with the target cell
    EXPECT_EQ(code(13, Row::FillCounter, 5), 1);
    EXPECT_GT(services_->repaints, repaints);
    EXPECT_EQ(S(S::ShiftAmount), 8);  // the same block can be pasted again

    UndoButton();
    EXPECT_EQ(marks(4, 10, 14), (std::vector<int>{50, 0, 0, 0, 0}));
    EXPECT_EQ(marks(5, 10, 16), (std::vector<int>{0, 0, 51, 0, 0, 0, 0}));
    EXPECT_EQ(markAt(56, 4), 52);
    EXPECT_EQ(markAt(6, 6), 0);
}

// Slices are columns times two parts. With corner A at column 30 and corner B at 20 in the same
// system, one column is copied and not the eleven between them.
TEST_F(Clipboard, CopyShapes) {
    const struct {
        const char* what;
        int c1, l1, c2, l2;
        int slices;
    } cases[] = {
        {"one column of one system", 20, 0, 20, 1, 2},
        {"corner A later in the system but on an earlier line", 30, 0, 20, 1, 2},
        {"end of one system to the start of the next", 55, 0, 4, 2, 8},
    };
    for (const auto& c : cases) {
        // The fixture is set up once per test, so the loop repeats it to keep cases apart.
        SetUp();
        parts(2);
        corners(c.c1, c.l1, c.c2, c.l2);
        copy(1);
        EXPECT_EQ(S(S::ShiftAmount), c.slices) << c.what;
    }
}

TEST_F(Clipboard, ACopyHoldsAtMostThirtyTwoSystems) {
    lastLine(47);
    mark(56, 31, 7);
    mark(2, 32, 8);
    corners(2, 0, 56, 40);
    copy(1);
    const int capacity = (model().ColumnLimit - model().FirstColumn) * 32;
    EXPECT_EQ(S(S::ShiftAmount), capacity);
    EXPECT_EQ(BlockClipboard().get(capacity - 1, Row::Melody).Degree, 7);
    EXPECT_EQ(code(56, Row::Selection, 31), 1);
    EXPECT_EQ(code(2, Row::Selection, 32), 0);  // what was not copied is not marked
}

TEST_F(Clipboard, OnePartPasteFlowsAroundTheTargetsBarLines) {
    const struct {
        const char* what;
        int targetBar;
        std::vector<int> expected;  // target columns 3..10, -1 = the bar column
    } cases[] = {
        {"bars at the same column", 7, {1, 2, 3, 4, -1, 5, 6, 90}},
        {"target bar one column earlier", 6, {1, 2, 3, -1, 4, 0, 5, 6}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int col = 3; col <= 6; ++col) mark(col, 0, static_cast<uint8_t>(col - 2));
        bar(7, 0);
        mark(8, 0, 5);
        mark(9, 0, 6);
        bar(c.targetBar, 2);
        mark(10, 2, 90);  // overwritten by the paste, back after undo
        corners(3, 0, 9, 0);
        copy(2);
        EXPECT_EQ(S(S::ShiftAmount), 7) << c.what;
        EXPECT_EQ(BlockClipboard().get(4, Row::BarRow).Code, 0) << c.what;  // the bar column stays empty

        target(3, 2);
        Kuaifz2();
        std::vector<int> got;
        for (int col = 3; col <= 10; ++col) got.push_back(code(col, Row::BarRow, 2) != 0 ? -1 : markAt(col, 2));
        // With the bar at column 6, note 4 steps over it to column 7, the empty slice of the
        // source's bar leaves column 8 blank, and note 6 replaces the 90. With equal bars that
        // empty slice falls on the target's bar, and the 90 stays.
        EXPECT_EQ(got, c.expected) << c.what;
        UndoButton();
        EXPECT_EQ(markAt(10, 2), 90) << c.what;
        EXPECT_EQ(marks(2, 3, 6), (std::vector<int>{0, 0, 0, 0})) << c.what;
    }
}

TEST_F(Clipboard, TheWrapColumnFollowsCornerA) {
    const struct {
        const char* what;
        int from;  // corner A's column
        int slices;
        std::vector<int> line5;  // columns 2..4 of the second target line
    } cases[] = {
        {"from the line head: it is filled in the next system too", 2, 57, {3, 4, 0}},
        {"from a note column: the next system starts at the first note column", 3, 56, {0, 3, 4}},
    };
    for (const auto& c : cases) {
        SetUp();
        mark(c.from, 0, 1);
        mark(56, 0, 2);
        mark(c.from, 1, 3);
        mark(c.from + 1, 1, 4);
        corners(c.from, 0, c.from + 1, 1);
        copy(1);
        // From column 2 the first line gives 55 slices, from column 3 it gives 54; the second line
        // adds two in both cases.
        EXPECT_EQ(S(S::ShiftAmount), c.slices) << c.what;
        target(c.from, 4);
        Kuaifz(0);
        EXPECT_EQ(markAt(c.from, 4), 1) << c.what;
        EXPECT_EQ(markAt(56, 4), 2) << c.what;
        EXPECT_EQ(marks(5, 2, 4), c.line5) << c.what;
    }
}

TEST_F(Clipboard, APasteAtTheEndOfTheScoreMakesTheScoreLonger) {
    for (int col = 3; col <= 12; ++col) mark(col, 0, static_cast<uint8_t>(col));
    mark(55, 15, 99);
    corners(3, 0, 12, 0);
    copy(1);
    target(50, 15);
    Kuaifz(0);
    EXPECT_EQ(S(S::LastLine), 31);
    EXPECT_EQ(model().ScrollBarMax, 32);
    EXPECT_EQ(marks(15, 50, 56), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(marks(16, 3, 5), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(markAt(11, 16), 99);
}

TEST_F(Clipboard, ARelayoutPasteEmptiesTheRings) {
    mark(3, 0, 1);
    corners(3, 0, 3, 0);
    copy(1);
    DoCtrlz();
    joinCell(3, 23, 0);
    target(3, 2);
    Kuaifz(1);
    // The same call with 0 can be undone. With 1 the paste still happens, but no undo step is
    // left.
    EXPECT_EQ(markAt(3, 2), 1);
    EXPECT_FALSE(model().undoButtonsEnabled);
    EXPECT_EQ(currentUndoStep().Count, 0);
}

TEST_F(Clipboard, OutsideTheClipboardIsTheSubscriptError) {
    EXPECT_THROW(BlockClipboard()(BlockClipboardArray::LastColumn + 1, 0), VbError);
    EXPECT_THROW(BlockClipboard()(0, -4), VbError);
    EXPECT_NO_THROW(BlockClipboard()(-1, 37));
}

}  // namespace
