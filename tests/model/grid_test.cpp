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

TEST(ScoreGrid, AColumnsCellsAreTheCellsOfItsRows) {
    startFresh();
    ScoreGridArray& g = model().ScoreGrid;
    const ScoreGridArray& view = g;
    EXPECT_EQ(view.columnCells(5, 7), nullptr);  // reading allocates nothing
    EXPECT_FALSE(g.lineAllocated(7));
    ScoreCell* cells = g.columnCells(5, 7);
    ASSERT_NE(cells, nullptr);
    cells[Row::Melody - Row::Lowest].Code = CellCode::Note;
    cells[Row::Highest - Row::Lowest].Code = 3;
    g(5, Row::Lowest, 7).Aux = 9;
    EXPECT_EQ(g.code(5, Row::Melody, 7), CellCode::Note);
    EXPECT_EQ(g.code(5, Row::Highest, 7), 3);
    EXPECT_EQ(view.columnCells(5, 7)[0].Aux, 9);
    EXPECT_TRUE(g.get(4, Row::Melody, 7).empty());
    EXPECT_TRUE(g.get(6, Row::Lowest, 7).empty());
    for (auto [c, l] : {std::pair{60, 0}, {-1, 0}, {0, 33}, {0, -16}}) {
        EXPECT_THROW(g.columnCells(c, l), VbError);
        EXPECT_THROW(view.columnCells(c, l), VbError);
    }
}
