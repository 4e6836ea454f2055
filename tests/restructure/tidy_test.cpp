/*
 * Builds small scores in the grid and checks what the tidying passes make of them. A test places
 * notes, duration marks and bar signs through the fixture, calls a single pass or the whole
 * ZiDongZenLi command, and then looks up where the signs now stand. Notes can change column or
 * line, so they carry an id that columnOf() searches for. Tests with a case table call SetUp()
 * again before each case, because the score is shared state and the signs of the case before would
 * otherwise take part.
 */
#include "restructure_test_support.h"

#include "restructure/tidy.h"

using namespace lumi;
using restructuretest::ScoreTest;

namespace {

// Values for the duration-mark row. A quarter has no mark, which is why Q is 0 and note() then
// writes the note alone.
constexpr int Q = 0, E = CellCode::DurationLine1, X = CellCode::DurationLine2, T = CellCode::DurationLine3,
              H = CellCode::Dash1, DH = CellCode::Dash2, WH = CellCode::Dash3;

class Tidy : public ScoreTest {
protected:
    void SetUp() override {
        ScoreTest::SetUp();
        lastLine(15);
        model().BarSpacingColumns = 18;
    }
    // A note of band 23 with its duration mark; `id` tells the notes apart.
    void note(int c, int l, uint8_t id, int16_t duration) {
        mark(c, l, id);
        if (duration != 0) put(c, Row::DurationMarks, l, duration);
    }
    // The column of the note `id` on the line, -1 when it is not there.
    int columnOf(uint8_t id, int l) {
        // Both conditions are needed: a matching mark on a cell without a melody code is no note.
        // The scan returns the leftmost match, so ids must differ among the notes looked up on one
        // line.
        for (int c = model().FirstColumn; c < model().ColumnLimit; ++c)
            if (code(c, Row::Melody, l) != 0 && markAt(c, l) == id) return c;
        return -1;
    }
    // The search begins at column 3 so that the starting record at column 2 is not taken for a bar
    // sign.
    int barAt(int l, int from = 3) {
        for (int c = from; c < model().ColumnLimit; ++c)
            if (code(c, Row::BarRow, l) != 0) return c;
        return -1;
    }
};

// The sign at 20 is one width (18) from the start. Widening brings it to 2 + 2 * 18 = 38,
// narrowing back to 2 + 18 = 20, and the count still reads 1 after both passes.
TEST_F(Tidy, BarPassesWidenAndNarrowAgain) {
    bar(20, 0);
    整理小节线0();
    EXPECT_EQ(barAt(0), 38) << "two bar widths from the starting record at column 2";
    EXPECT_EQ(S(S::LastLine), 31) << "one block of 16 lines becomes two";
    EXPECT_EQ(S(S::InsertDeleteCount), 1);
    整理小节线1();
    EXPECT_EQ(barAt(0), 20);
    EXPECT_EQ(S(S::InsertDeleteCount), 1);
}

TEST_F(Tidy, ASignTwoLinesAfterItsPredecessorIsNotWidened) {
    bar(45, 0);  // far enough from the start already
    bar(10, 2);
    整理小节线0();
    EXPECT_EQ(barAt(0), 45);
    EXPECT_EQ(barAt(2), 10);
}

// One bar width would put the sign at column 20, but the note at 28 stands in the way, so only the
// empty column 29 goes. The wide gap between 5 and 25 is not touched: the notes keep their
// columns.
TEST_F(Tidy, NarrowingRemovesOnlyEmptyColumns) {
    note(5, 0, 1, Q);
    note(25, 0, 2, Q);
    note(28, 0, 3, Q);
    bar(30, 0);
    整理小节线1();
    EXPECT_EQ(barAt(0), 29) << "narrowed down to its content";
    EXPECT_EQ(columnOf(1, 0), 5);
    EXPECT_EQ(columnOf(2, 0), 25);
    EXPECT_EQ(columnOf(3, 0), 28);
}

TEST_F(Tidy, TrimmingDropsOnlyTheEmptyBlocksAtTheEnd) {
    const struct {
        const char* what;
        int last;
        std::vector<int> noteLines;
        std::vector<int> barLines;
        int expected;
    } cases[] = {
        {"bar-row signs only after the first block", 31, {0}, {20, 31}, 15},
        {"an empty block between two with notes stays", 47, {0, 40}, {}, 47},
        {"only the first block has notes", 47, {3}, {}, 15},
        {"the first block is never dropped", 15, {}, {}, 15},
        {"empty blocks after the last one with notes", 63, {20}, {50}, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        lastLine(c.last);
        for (int l : c.noteLines) note(10, l, 1, Q);
        for (int l : c.barLines) bar(12, l);
        消除多余行();
        EXPECT_EQ(S(S::LastLine), c.expected);
        // The scroll range has to follow the shortened score.
        EXPECT_EQ(model().ScrollBarMax, c.expected + 1);
        for (int l : c.noteLines) EXPECT_EQ(columnOf(1, l), 10);
    }
}

// The first note goes to column 4, two after the starting record. The second follows at the
// distance the first one's duration asks for: 4 columns for a quarter, so 4 + 4 = 8, and 4 + 12 =
// 16 after a dotted half. A thirty-second still gets a whole column, because two notes in
// succession cannot share one.
TEST_F(Tidy, SpacingGivesEachNoteTheRoomOfTheOneBefore) {
    const struct {
        const char* what;
        int first, second;  // columns on line 0
        int16_t firstDuration;
        int firstAfter, secondAfter;
    } cases[] = {
        {"quarters at 3 and 5", 3, 5, Q, 4, 8},
        {"quarters 10 apart", 4, 14, Q, 4, 8},
        {"a half asks for 8", 4, 6, H, 4, 12},
        {"a dotted half for 12", 4, 6, DH, 4, 16},
        {"a whole for 16", 4, 6, WH, 4, 20},
        {"a sixteenth for 1", 4, 9, X, 4, 5},
        {"a thirty-second for one column", 4, 9, T, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        note(c.first, 0, 1, c.firstDuration);
        note(c.second, 0, 2, Q);
        bar(40, 0);
        整理距离();
        EXPECT_EQ(columnOf(1, 0), c.firstAfter);
        EXPECT_EQ(columnOf(2, 0), c.secondAfter);
        EXPECT_EQ(barAt(0), 40) << "the one-part shifts leave the bar";
    }
}

// Without a note on the sign, the next note goes to 10 + 2 = 12 and the one after it to 12 + 4 =
// 16. With a note on it, the note at 15 keeps its place and the last one goes to 15 + 4 = 19. The
// quarter at 4 has no influence past the sign.
TEST_F(Tidy, SpacingStartsAfreshAtABarSign) {
    const struct {
        const char* what;
        bool noteOnTheBar;
        int secondAfter, thirdAfter;
    } cases[] = {
        // An assumed eighth on the sign: two columns after it.
        {"a plain bar line", false, 12, 16},
        // A note in the bar column: the next note stays and is the new reference.
        {"a note on the bar column", true, 15, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        note(4, 0, 1, Q);
        bar(10, 0);
        if (c.noteOnTheBar) put(10, Row::Melody, 0, CellCode::Note);
        note(15, 0, 2, Q);
        note(17, 0, 3, Q);
        bar(40, 0);
        整理距离();
        EXPECT_EQ(columnOf(1, 0), 4);
        EXPECT_EQ(columnOf(2, 0), c.secondAfter);
        EXPECT_EQ(columnOf(3, 0), c.thirdAfter);
        EXPECT_EQ(barAt(0), 10);
    }
}

TEST_F(Tidy, SpacingAcrossALineEnd) {
    // An eighth at column 54 and the next note at column 5 of the next line:
    // 3 + 2 = 5 columns apart, so the later note comes back to column 56.
    bar(52, 0);
    // Already two columns after the bar at 52, so this note stays and serves as the reference. The
    // distance runs up to column 57 and goes on from column 3 of the next line: 57 - 54 = 3, then
    // 5 - 3 = 2. For the last note it is 57 - 56 = 1 and 6 - 3 = 3, the four columns of a quarter.
    note(54, 0, 1, E);
    note(5, 1, 2, Q);
    note(9, 1, 3, Q);
    bar(40, 1);
    整理距离();
    EXPECT_EQ(columnOf(1, 0), 54);
    EXPECT_EQ(columnOf(2, 0), 56);
    EXPECT_EQ(columnOf(3, 1), 6) << "four columns after the quarter at 56";
}

TEST_F(Tidy, ANoteTwoLinesAfterItsReferenceKeepsItsPlace) {
    bar(8, 0);
    note(10, 0, 1, Q);
    note(20, 2, 2, Q);
    bar(40, 2);
    整理距离();
    EXPECT_EQ(columnOf(1, 0), 10);
    EXPECT_EQ(columnOf(2, 2), 20);
}

TEST_F(Tidy, SpacingNeverDropsACell) {
    // Closing up: a tie end between the notes limits the closing.
    note(4, 0, 1, Q);
    put(9, 22, 0, CellCode::TieEnd);
    note(12, 0, 2, Q);
    bar(40, 0);
    整理距离();
    EXPECT_EQ(code(9, 22, 0), CellCode::TieEnd);
    EXPECT_EQ(columnOf(2, 0), 10);

    // Widening: a full bar cannot take more.
    SetUp();
    // Columns 4 to 6 are taken and the bar follows at 7. There is no empty column to use up, so
    // the notes stay closer together than their durations ask.
    note(4, 0, 3, Q);
    note(5, 0, 4, Q);
    note(6, 0, 5, Q);
    bar(7, 0);
    整理距离();
    EXPECT_EQ(columnOf(3, 0), 4);
    EXPECT_EQ(columnOf(4, 0), 5);
    EXPECT_EQ(columnOf(5, 0), 6);
}

// A group is a run of notes that fills exactly one beat: 1 opens it, 3 continues it and 2 ends it,
// and a note that fills a beat alone gets 2. Two sixteenths and an eighth make 1/4 + 1/4 + 1/2 = 1
// beat, hence 1, 3, 2. An eighth and a quarter make 1 1/2 beats and keep their codes.
TEST_F(Tidy, BeatGrouping) {
    // Compared as it stands with the cell, so it has to equal the code note() leaves in the melody
    // row.
    const int keep = -1;  // the code before the pass
    const int BAR = -100;
    const struct {
        const char* what;
        int beatUnit;
        std::vector<int> durations;  // columns 3, 5, 7, ...; BAR a bar line
        std::vector<int> expected;   // codes of the note columns, BAR skipped
    } cases[] = {
        {"four eighths", 4, {E, E, E, E}, {1, 2, 1, 2}},
        {"a lone quarter", 4, {Q}, {2}},
        {"sixteenth sixteenth eighth", 4, {X, X, E}, {1, 3, 2}},
        {"an eighth then a quarter", 4, {E, Q}, {keep, keep}},
        {"a half, then two eighths", 4, {H, E, E}, {keep, 1, 2}},
        {"6/8, a lone eighth", 8, {E}, {2}},
        {"6/8, a quarter is longer than a beat", 8, {Q, E}, {keep, 2}},
        {"a bar line inside a beat", 4, {E, BAR, E, E}, {keep, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        S(S::BeatUnit) = static_cast<float>(c.beatUnit);
        std::vector<int> columns;
        int col = 3;
        for (int d : c.durations) {
            if (d == BAR) {
                bar(col, 0);
            } else {
                // One id for all notes is enough here, since the codes are read back by column.
                note(col, 0, 1, static_cast<int16_t>(d));
                columns.push_back(col);
            }
            // A bar line takes a place too: the last case has notes at 3, 7 and 9 and the bar at
            // 5.
            col += 2;
        }
        组合音符();
        std::vector<int> got;
        for (int x : columns) got.push_back(code(x, Row::Melody, 0));
        EXPECT_EQ(got, c.expected);
    }
}

// The dot's column joins no group: a group begins with a note, so that its
// first note gets the opening code.
TEST_F(Tidy, ADottedQuarterCountsAsAQuarterAndAChordOnce) {
    note(3, 0, 1, Q);
    put(4, Row::Melody, 0, CellCode::DotCell);
    // Two eighth chords of two notes each make one beat.
    note(7, 0, 2, E);
    put(7, 17, 0, CellCode::Note);
    put(7, 18, 0, E);
    note(9, 0, 3, E);
    put(9, 17, 0, CellCode::Note);
    put(9, 18, 0, E);
    组合音符();
    EXPECT_EQ(code(3, Row::Melody, 0), 2);
    EXPECT_EQ(code(4, Row::Melody, 0), CellCode::DotCell);
    EXPECT_EQ(code(7, 17, 0), 1);
    EXPECT_EQ(code(7, Row::Melody, 0), 1);
    EXPECT_EQ(code(9, 17, 0), 2);
    EXPECT_EQ(code(9, Row::Melody, 0), 2);
}

// Four quarters need 16 columns, but the bar at 8 leaves far fewer. A full bar cannot be spaced
// out, so room has to be made before the notes are spread to 4, 8, 12 and 16.
TEST_F(Tidy, TheCommandLaysOutABarOfQuarters) {
    for (int i = 0; i < 4; ++i) note(3 + i, 0, static_cast<uint8_t>(i + 1), Q);
    bar(8, 0);
    ZiDongZenLi();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columnOf(static_cast<uint8_t>(i + 1), 0), 4 + 4 * i) << i;
        EXPECT_EQ(code(4 + 4 * i, Row::Melody, 0), CellCode::GroupLast) << "a quarter is a group of one beat";
    }
    EXPECT_EQ(barAt(0), 20) << "2 + 16 columns up to the closing bar";
    // The command ends with one block of 16 lines, so no block gained by widening is left over.
    EXPECT_EQ(S(S::LastLine), 15);
    EXPECT_EQ(S(S::InsertDeleteCount), 1);
    EXPECT_GE(services_->repaints, 1);
}

}  // namespace
