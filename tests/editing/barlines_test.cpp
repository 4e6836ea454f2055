#include <gtest/gtest.h>

#include "editing/barlines.h"
#include "model/defaults.h"
#include "model/model.h"
#include "model/messages.h"
#include "model/newscore.h"

using namespace lumi;

namespace {

void fresh() {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
}

std::vector<int> barColumns(int line) {
    std::vector<int> cols;
    for (int c = 0; c <= 59; ++c)
        if (model().ScoreGrid.code(c, Row::BarRow, line) == CellCode::BarLine) cols.push_back(c);
    return cols;
}

TEST(BarLines, SpacingFollowsTheBarsPerLineOption) {
    const struct {
        int option;
        std::vector<int> columns;
    } cases[] = {{0, {20, 38, 56}}, {1, {14, 28, 42, 56}}, {2, {11, 20, 29, 38, 47, 56}}, {-1, {}}};
    for (const auto& c : cases) {
        fresh();
        model().Settings[S::BarsPerLine] = static_cast<float>(c.option);
        jxjxsub();
        for (int line : {0, 7, 15}) {
            EXPECT_EQ(barColumns(line), c.columns) << c.option;
            for (int col : c.columns) EXPECT_EQ(model().ScoreGrid.code(col, Row::FillCounter, line), 1);
        }
    }
}

TEST(BarLines, OnlyWhollyEmptySystemsGetThem) {
    fresh();
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.Settings[S::BarsPerLine] = 0;
    m.ScoreGrid(5, 23, 1).Code = CellCode::Note;  // the second part of system 0 holds a note
    jxjxsub();
    EXPECT_EQ(barColumns(0).size(), 3u);
    EXPECT_TRUE(barColumns(1).empty());
    EXPECT_EQ(barColumns(2).size(), 3u);
    // A second run finds nothing empty and changes nothing.
    m.ScoreGrid(20, Row::BarRow, 2).Code = 0;
    jxjxsub();
    EXPECT_EQ(barColumns(2).size(), 2u);
    // The key cell in the line head does not count as a symbol of the line.
    fresh();
    model().ScoreGrid(2, 5, 0).Code = CellCode::KeyCell;
    jxjxsub();
    EXPECT_EQ(barColumns(0).size(), 4u);
}

}  // namespace
