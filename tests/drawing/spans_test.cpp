#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "model/geometry.h"

using namespace lumi;

namespace {

void put(int col, int row, int line, int code, uint8_t degree = 1, const QString& text = {}) {
    putCell(col, row, line, code, degree, text);
}

std::vector<RepaintState::CircleCall> circlesOf(int kind) {
    std::vector<RepaintState::CircleCall> out;
    for (const auto& c : repaintState().circleCalls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void repaint() {
    repaintState().recordCircles = true;
    repaintState().circleCalls.clear();
    Drawwn(0);
}

TEST(Tuplets, CountedStoredOrRemoved) {
    const struct {
        std::vector<int> noteColumns;
        bool kept;
    } cases[] = {{{10, 12, 14}, true}, {{10, 12}, true}, {{12}, false}, {{}, false}};
    for (const auto& c : cases) {
        startDrawing();
        Model& m = model();
        put(10, 11, 0, CellCode::TupletStart);
        put(14, 11, 0, CellCode::TupletEnd);
        for (int col : c.noteColumns) put(col, 23, 0, CellCode::Note);
        repaint();
        const ScoreGridArray& g = m.ScoreGrid;
        if (c.kept) {
            EXPECT_EQ(g.get(10, 11, 0).Aux, c.noteColumns.size());
            ASSERT_EQ(circlesOf(0).size(), 1u);
            EXPECT_EQ(circlesOf(0)[0].startColumn, 10);
            EXPECT_EQ(circlesOf(0)[0].endColumn, 14);
            EXPECT_EQ(m.Settings[S::Modified], 0);
        } else {
            EXPECT_EQ(g.code(10, 11, 0), 0);
            EXPECT_EQ(g.code(14, 11, 0), 0);
            EXPECT_EQ(g.code(14, Row::FillCounter, 0), 0);
            EXPECT_TRUE(circlesOf(0).empty());
            EXPECT_EQ(m.Settings[S::Modified], 1);  // the score changed without an undo step
        }
    }
}

TEST(Tuplets, RunningIntoTheNextSystemCountsItsNotes) {
    for (bool endMark : {true, false}) {
        startDrawing();
        Model& m = model();
        // Three note columns left on line 0, two more in line 1 (the next system of one part).
        put(52, 11, 0, CellCode::TupletStart);
        for (int col : {52, 54, 56}) put(col, 23, 0, CellCode::Note);
        put(3, 23, 1, CellCode::Note);
        put(5, 23, 1, CellCode::Note);
        if (endMark) put(6, 11, 1, CellCode::TupletEnd);
        repaint();
        EXPECT_EQ(m.ScoreGrid.get(52, 11, 0).Aux, endMark ? 5 : 3);
        const auto arcs = circlesOf(0);
        ASSERT_GE(arcs.size(), 1u);
        // The first row's half: mirrored about the last column.
        EXPECT_EQ(arcs[0].startColumn, 52);
        EXPECT_EQ(arcs[0].endColumn, 2 * 56 - 52);
    }
}

TEST(Spans, SlursAndTiesCarryOverTheRowEnd) {
    startDrawing();
    put(50, 30, 0, 30);  // slur head
    put(8, 30, 1, 31);   // its tail on the next row
    put(50, 23, 0, 32);  // tie by code
    put(6, 23, 1, 33);
    repaint();
    const auto slurs = circlesOf(2);
    ASSERT_EQ(slurs.size(), 2u);
    EXPECT_EQ(slurs[0].startColumn, 50);
    EXPECT_EQ(slurs[0].endColumn, 62);
    EXPECT_EQ(slurs[0].displayRow, 0);
    // The second half comes from a mirrored start on the next row.
    EXPECT_EQ(slurs[1].startColumn, 2 - (8 - 2));
    EXPECT_EQ(slurs[1].endColumn, 8);
    EXPECT_EQ(slurs[1].startRow, 30);
    EXPECT_EQ(slurs[1].displayRow, 1);
    const auto ties = circlesOf(1);
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].endColumn, 62);
    EXPECT_EQ(ties[1].endColumn, 6);
}

TEST(Spans, VoltasWedgesAndLaterStarts) {
    startDrawing();
    put(10, 16, 0, 34, 0, QStringLiteral("1."));
    put(20, 16, 0, 35);
    put(30, 16, 0, 34);  // still open at the row end: drawn to the last column, kind 4
    put(5, 23, 2, 36);   // crescendo: tip at row 23, open end at row 24
    put(9, 24, 2, 37);
    put(12, 30, 3, 30);  // two slur starts before one end: only the later one is joined
    put(14, 30, 3, 30);
    put(18, 30, 3, 31);
    repaint();
    const auto voltas = circlesOf(3);
    ASSERT_EQ(voltas.size(), 1u);
    EXPECT_EQ(voltas[0].startColumn, 10);
    EXPECT_EQ(voltas[0].endColumn, 20);
    const auto open = circlesOf(4);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].startColumn, 30);
    EXPECT_EQ(open[0].endColumn, 56);
    const auto wedge = circlesOf(5);
    ASSERT_EQ(wedge.size(), 2u);
    EXPECT_EQ(wedge[0].endRow, 24);
    EXPECT_EQ(wedge[1].endRow, 22);
    const auto slurs = circlesOf(2);
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_EQ(slurs[0].startColumn, 14);
}

TEST(GraceNotes, BeforeAndAfterTheMainNote) {
    for (int code : {CellCode::GraceBefore, CellCode::GraceAfter}) {
        RecordingSurface& win = startDrawing();
        put(10, 20, 0, code);
        put(9, 21, 0, -1, 4);   // grace note "3"
        put(9, 20, 0, 60);      // one dot above
        put(10, 21, 0, 64);     // one duration line
        Drawwn(0);
        const GraceGroupT& gg = repaintState().GraceGroup;
        EXPECT_EQ(gg.Direction, code == CellCode::GraceAfter ? 1 : 2);
        EXPECT_EQ(gg.Entries[0].Degree, 4);
        EXPECT_EQ(gg.Entries[0].DurationMark, 64);
        EXPECT_EQ(gg.Entries[0].OctaveMark, 60);
        const double f = code == CellCode::GraceAfter ? 10.6 : 9.4;
        const double x = toInt32(FractionalColumnToX(f, 0));
        bool digit = false;
        for (const QString& l : win.log()) digit = digit || (l.startsWith("print \"3\"") && l.contains("Arial 7"));
        EXPECT_TRUE(digit);
        (void)x;
        int circles = 0;
        for (const QString& l : win.log()) circles += l.startsWith("circle ");
        EXPECT_EQ(circles, 1);  // the hook's curve
    }
}

}  // namespace
