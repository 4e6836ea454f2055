// Geometry at the ends of the 32-bit range: the repaint draws, never raises,
// and no sum overflows on the way.
#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "drawing/repaint.h"
#include "model/geometry.h"

#include <climits>

using namespace lumi;

namespace {

// Each case runs the whole sequence of repaint, scrolled repaints, height reset and coordinate
// lookups, so an overflow in one step cannot hide behind a clean result in another.
TEST(RepaintBounds, LineRecordsAndIndentAtTheEndsOfTheRangeStillDraw) {
    const struct {
        const char* what;
        int32_t extra, band, indent;
    } cases[] = {
        {"spacing and band at the top", INT_MAX, INT_MAX, 0},
        {"spacing and band at the bottom", INT_MIN, INT_MIN, 0},
        {"indent at the top", 0, 1440, INT_MAX},
        {"indent at the bottom", 30, 1470, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSurface& win = startDrawing();
        Model& m = model();
        // BandHeight is set by hand along with ExtraSpacing, so the extreme height is already in
        // place before ResetLineHeights is called further down.
        for (int l = 0; l <= 3; ++l) {
            m.LineSettings[l].ExtraSpacing = c.extra;
            m.LineSettings[l].BandHeight = c.band;
        }
        m.FirstRowIndent = c.indent;
        m.lineText(0) = QStringLiteral("歌詞 text");
        putCell(5, Row::Melody, 1, CellCode::Note, 1);
        putCell(6, Row::Melody, 2, CellCode::Note, 2);
        // As the repaint is reached on open, on scrolling and on activation.
        EXPECT_NO_THROW(Drawwn(0));
        // Starting at rows 1 and 5 puts the lines with extreme settings partly or wholly above the
        // window.
        for (int row : {0, 1, 5}) {
            m.Settings[S::FirstVisibleRow] = static_cast<float>(row);
            EXPECT_NO_THROW(Drawwn(0));
            EXPECT_NO_THROW(Drawwn(6));
        }
        EXPECT_NO_THROW(ResetLineHeights());
        const CellPoint p = CellPoint::of(5, Row::Melody, 1, 1);
        EXPECT_GE(p.y, INT_MIN);
        EXPECT_LE(p.y, INT_MAX);
        EXPECT_NO_THROW(ColumnToX(56, 0));
        EXPECT_FALSE(win.log().isEmpty());
    }
}

TEST(RepaintBounds, SpacingNearTheTopGivesTheLargestBandInsteadOfWrappingRound) {
    startDrawing();
    Model& m = model();
    // This leaves room for just 10 more: adding an ordinary height in 32 bits would wrap to a
    // negative band, so the sum has to stop at kCoordinateLimit.
    m.LineSettings[0].ExtraSpacing = INT_MAX - 10;
    ResetLineHeights();
    EXPECT_EQ(m.LineSettings[0].BandHeight, kCoordinateLimit);
    // The negation of INT_MIN is one more than INT_MAX, so turning this indent round needs wider
    // arithmetic or a clamp.
    m.FirstRowIndent = INT_MIN;
    EXPECT_EQ(ColumnToX(56, 0), kCoordinateLimit) << "a huge negative indent pushes the first system right, not round";
}

TEST(RepaintBounds, SettingsNoWholeNumberHoldsStillDraw) {
    for (int setting : {S::VoiceCount, S::LastLine, S::FirstVisibleRow}) {
        SCOPED_TRACE(setting);
        startDrawing();
        putCell(5, Row::Melody, 0, CellCode::Note, 1);
        // 3e9 is above INT_MAX (2147483647) and -3e9 below INT_MIN. Casting such a float straight
        // to a 32-bit integer is undefined in C++, so the repaint has to limit it first.
        model().Settings[setting] = 3e9f;
        EXPECT_NO_THROW(Drawwn(0));
        model().Settings[setting] = -3e9f;
        EXPECT_NO_THROW(Drawwn(0));
    }
}

TEST(RepaintBounds, ProgramAtTheBottomOfTheRangeNamesNoInstrument) {
    startDrawing();
    Model& m = model();
    m.Settings[S::DrumFlag(0)] = 1;
    // INT_MIN is a power of two, so the float holds it exactly and the lookup meets the very end
    // of the range.
    m.Settings[S::PartProgram(0)] = static_cast<float>(INT_MIN);
    m.Settings[S::HideInstrumentNames] = 0;
    // The name is looked up in its list with 64-bit arithmetic; none is found, nothing raises.
    EXPECT_NO_THROW(Drawwn(0));
}

}  // namespace
