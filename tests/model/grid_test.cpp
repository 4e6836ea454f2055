#include <gtest/gtest.h>

#include "model_test_support.h"

using namespace lumi;

TEST(ScoreGrid, GrowingKeepsEveryLineAndAddsEmptyOnes) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    EXPECT_EQ(g.lastLine(), 32);
    g(3, 23, 32).Code = CellCode::Note;
    g(3, 23, -15).Text = QStringLiteral("頭");
    g.growLines(48);
    EXPECT_EQ(g.lastLine(), 48);
    EXPECT_EQ(g.code(3, 23, 32), CellCode::Note);
    EXPECT_EQ(g.get(3, 23, -15).Text, QStringLiteral("頭"));
    for (int l = 33; l <= 48; ++l) EXPECT_FALSE(g.lineAllocated(l));
    EXPECT_TRUE(g.get(10, 5, 48).empty());
}

TEST(ScoreGrid, OutsideTheGridIsTheSubscriptError) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    EXPECT_TRUE(g.contains(0, -4, -15));
    EXPECT_TRUE(g.contains(59, 37, 32));
    for (auto [c, r, l] : {std::tuple{60, 0, 0}, {-1, 0, 0}, {0, 38, 0}, {0, -5, 0}, {0, 0, 33}, {0, 0, -16}}) {
        EXPECT_FALSE(g.contains(c, r, l));
        EXPECT_THROW(g(c, r, l), VbError);
        EXPECT_THROW(g.get(c, r, l), VbError);
    }
}

TEST(ScoreGrid, ClearCellKeepsAccidentalAndDot) {
    startFresh();
    ScoreCell& c = model().ScoreGrid(5, 23, 0);
    c = ScoreCell{};
    c.Code = CellCode::Note;
    c.Aux = 60;
    c.Degree = 4;
    c.Text = QStringLiteral("延音头");
    c.Accidental = 2;
    c.Dot = 1;
    c.Duration = 3;
    ClearCell(5, 23, 0);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.Aux, 0);
    EXPECT_EQ(c.Degree, 0);
    EXPECT_TRUE(c.Text.isEmpty());
    EXPECT_EQ(c.Accidental, 2);
    EXPECT_EQ(c.Dot, 1);
    EXPECT_EQ(c.Duration, 3);
}

TEST(ScoreGrid, SpecialCodesAreTheBarRowCodes) {
    for (int code : {4, 241, 245, 251, 253}) EXPECT_TRUE(IsSpecialCode(code)) << code;
    for (int code : {0, -1, 3, 240, 252, 254, 1001}) EXPECT_FALSE(IsSpecialCode(code)) << code;
}

TEST(ScoreGrid, EmptyLinesCostNoCells) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    g.growLines(4 * (kLastLineMax + 1) + 16);
    EXPECT_EQ(g.allocatedLines(), 0u);
    g(2, 5, 100).Code = CellCode::KeyCell;
    EXPECT_EQ(g.allocatedLines(), 1u);
}

TEST(ScoreGrid, AColumnViewIsTheCellsOfItsRows) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    const ScoreGridArray& view = g;
    EXPECT_EQ(view.column(5, 7), nullptr);  // reading allocates nothing
    EXPECT_FALSE(g.lineAllocated(7));
    g(5, Row::Melody, 7).Code = CellCode::Note;
    g(5, Row::Highest, 7).Code = 3;
    const ScoreCell* cells = view.column(5, 7);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells[Row::Melody - Row::Lowest].Code, CellCode::Note);
    EXPECT_EQ(cells[Row::Highest - Row::Lowest].Code, 3);
    g(5, Row::Lowest, 7).Aux = 9;
    EXPECT_EQ(g.code(5, Row::Melody, 7), CellCode::Note);
    EXPECT_EQ(g.code(5, Row::Highest, 7), 3);
    EXPECT_EQ(view.column(5, 7)[0].Aux, 9);
    EXPECT_TRUE(g.get(4, Row::Melody, 7).empty());
    EXPECT_TRUE(g.get(6, Row::Lowest, 7).empty());
    for (auto [c, l] : {std::pair{60, 0}, {-1, 0}, {0, 33}, {0, -16}}) EXPECT_EQ(view.column(c, l), nullptr);
}

// A pass looking for codes reads only the rows rowsWritten names, so every way
// to a writable cell must name its row, and only a line's re-creation or
// clearing may forget it.
TEST(ScoreGrid, EveryCellThatCanHoldACodeIsNamedInItsColumnsWrittenRows) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    const auto bit = [](int row) { return uint64_t{1} << (row - Row::Lowest); };
    EXPECT_EQ(g.rowsWritten(10, 5), 0u);
    g(10, 23, 5).Code = CellCode::Note;
    *g.find(10, Row::BarRow, 5) = ScoreCell{};  // a whole cell written, here an empty one
    (void)g(10, Row::Highest, 5);               // handed out, even if only read
    (void)g.get(10, 17, 5);                     // read-only: not named
    EXPECT_EQ(g.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    EXPECT_EQ(g.rowsWritten(11, 5), 0u);
    EXPECT_EQ(g.find(99, 23, 5), nullptr);
    EXPECT_EQ(g.rowsWritten(99, 5), 0u);

    // The compilers' results leave the rows as they are; they need an allocated line.
    const uint64_t before = g.revision();
    ScoreCell* column = g.columnForResults(10, 5);
    ASSERT_NE(column, nullptr);
    column[17 - Row::Lowest].Key = 60;
    EXPECT_EQ(g.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    EXPECT_GT(g.revision(), before);
    EXPECT_EQ(g.columnForResults(10, 6), nullptr);
    EXPECT_FALSE(g.lineAllocated(6));

    // Moved with the grid; forgotten with the line.
    ScoreGridArray moved(std::move(g));
    EXPECT_EQ(moved.rowsWritten(10, 5), bit(23) | bit(Row::BarRow) | bit(Row::Highest));
    moved.clearLine(5);
    EXPECT_EQ(moved.rowsWritten(10, 5), 0u);
    moved(10, 23, 5).Code = CellCode::Note;
    moved.create(moved.firstColumn(), moved.lastColumn(), moved.firstLine(), moved.lastLine());
    EXPECT_EQ(moved.rowsWritten(10, 5), 0u);
}
