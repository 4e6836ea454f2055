/*
 * Pins the mapping between grid positions and page coordinates in both directions. Columns lie 180
 * units apart from x 600, and plain rows 1440 apart with the first note row at y 2880. The tests
 * of y set any spacing and scrolling first, then call BuildLineMaps and ResetLineHeights in that
 * order before asking for a position.
 */
#include <gtest/gtest.h>

#include "model/geometry.h"
#include "model/linemaps.h"
#include "model_test_support.h"

using namespace lumi;

TEST(Geometry, ColumnsAndTheFirstSystemIndent) {
    startFresh();
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    for (int l : {0, 1, 2, 7})
        for (int c = 0; c <= 59; ++c) EXPECT_EQ(ColumnToX(c, l), c * 180 + 600) << c << "," << l;
    m.FirstRowIndent = 20;
    // The indent takes 20 off the column step and moves the start right by 20 * 54, so column 3
    // lands at 2160. At column 54 the indented and the plain formula both give 10320.
    EXPECT_EQ(ColumnToX(3, 0), 160 * 3 + 600 + 20 * 54);
    EXPECT_EQ(ColumnToX(3, 2), 3 * 180 + 600);
    for (int l : {0, 1, 2, 5})
        for (int c = 0; c <= 59; ++c) EXPECT_EQ(XToColumn(ColumnToX(c, l), l), c) << c << "," << l;
    EXPECT_DOUBLE_EQ(FractionalColumnToX(3.5, 4), 3.5 * 180 + 600);
}

TEST(Geometry, RowsAndLayers) {
    startFresh();
    BuildLineMaps();
    ResetLineHeights();
    EXPECT_DOUBLE_EQ(LayerToY(23, 0), 2880);
    for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(VisibleRowLayerToY(23, k), 2880 + 1440 * k);
    // Band boundaries are strict: the first row's band ends at 2160 + 720 + 720.
    EXPECT_EQ(RowAtY(0, 3000).value_or(-1), 0);
    EXPECT_FALSE(RowAtY(0, 3600).has_value());
    EXPECT_EQ(RowAtY(0, 3601).value_or(-1), 1);
    // Above the first row's reach and below the fourth row nothing is hit.
    const struct {
        double y;
        bool hit;
    } ys[] = {{-5000.0, false}, {1600.0, true}, {2200.0, true}, {2880.0, true}, {9000.0, false}, {50000.0, false}};
    for (const auto& c : ys) {
        const auto layer = LayerAtY(0, c.y);
        // The fourth row's band ends at 2160 + 4 * 1440 = 7920, so 9000 is already a miss.
        ASSERT_EQ(layer.has_value(), c.hit) << c.y;
        if (!layer) continue;
        EXPECT_GE(*layer, -3) << c.y;
        EXPECT_LE(*layer, 34) << c.y;
    }
    EXPECT_NEAR(LayerAtY(0, 2880).value_or(-99), 23, 1e-9);
}

TEST(Geometry, ExtraSpacingPushesLaterRowsDown) {
    startFresh();
    Model& m = model();
    m.LineSettings[1].ExtraSpacing = 600;
    BuildLineMaps();
    ResetLineHeights();
    EXPECT_EQ(m.LineSettings[1].BandHeight, 2040);
    // Row 1 starts at [2160 + 720 + 1020] and its note row lies half its band lower.
    EXPECT_DOUBLE_EQ(LayerToY(23, 1), 3900 + 1020);
    // All 600 extra units lie above row 1: its note row moves from 4320 to 4920, and row 2 keeps
    // the plain distance of 1440 from it, at 6360.
    EXPECT_DOUBLE_EQ(LayerToY(23, 2), std::nearbyint(3900 + 1020 + 720.0) + 720);
}

TEST(Geometry, TheLastLineShownAtTheBottomHasItsWholeBand) {
    startFresh();
    Model& m = model();
    m.Settings[S::LastLine] = 15;
    m.Settings[S::FirstVisibleRow] = 12;
    m.LineSettings[15].ExtraSpacing = 600;
    BuildLineMaps();
    ResetLineHeights();
    // The band of row 15 reaches halfway into the row after the score's last line.
    const double noteRow = LayerToY(23, 15);
    EXPECT_EQ(RowAtY(12, noteRow).value_or(-1), 15);
    EXPECT_EQ(RowAtY(12, noteRow + 700).value_or(-1), 15);
    EXPECT_FALSE(RowAtY(12, noteRow + 1800).has_value()) << "the margin under the fourth band hits nothing";
    EXPECT_NEAR(LayerAtY(12, noteRow).value_or(-99), 23, 1e-9);
}
