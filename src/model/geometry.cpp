/*
 * Converts between grid coordinates and window twips for drawing and hit tests, reading the
 * current model on each call. Across, a column is a multiple of ColumnWidth from LeftMargin, with
 * narrower columns and a shift in the first system when FirstRowIndent is positive. Down, rows are
 * stacked from the first visible one, and the distance between two row starts is half of one band
 * plus half of the next. ResetLineHeights must run after a change of pitch, extra spacing or line
 * map, because the vertical functions read the stored BandHeight.
 */
#include "geometry.h"

#include "model.h"

#include <algorithm>
#include <cmath>

namespace lumi {

static int voicesOf(const Model& m) { return m.Settings.wholeIn(S::VoiceCount, 1, 16); }
static bool firstSystem(const Model& m, int line) { return intDiv(line, voicesOf(m)) < 1; }

int ColumnToX(int column, int line) {
    const Model& m = model();
    // In 64 bits: an indent or margin near the ends of the 32-bit range still gives a position.
    const int64_t I = m.FirstRowIndent, W = m.ColumnWidth, c = column;
    // The indent shrinks with the column and is gone at column ColumnLimit - FirstNoteColumn,
    // where both formulas meet. With W 600, I 20, margin 1000 and a difference of 28, column 3
    // falls at 3300 instead of 2800, but column 28 at 17800 in both. FractionalColumnToX and
    // XToColumn must keep the same formula.
    if (firstSystem(m, line))
        return boundedCoordinate(static_cast<double>((W - I) * c + m.LeftMargin + I * (m.ColumnLimit - m.FirstNoteColumn)));
    return boundedCoordinate(static_cast<double>(c * W + m.LeftMargin));
}

double FractionalColumnToX(double column, int line) {
    const Model& m = model();
    const double I = m.FirstRowIndent, W = m.ColumnWidth;
    if (firstSystem(m, line)) return (W - I) * column + m.LeftMargin + I * (m.ColumnLimit - m.FirstNoteColumn);
    return column * W + m.LeftMargin;
}

int XToColumn(double x, int line) {
    const Model& m = model();
    const double I = m.FirstRowIndent, W = m.ColumnWidth;
    if (firstSystem(m, line)) {
        // With the indent as wide as a column, all columns share one x and there is nothing to
        // invert.
        if (W - I == 0) return 0;
        return static_cast<int>(vbFix((x - m.LeftMargin - I * (m.ColumnLimit - m.FirstNoteColumn) + (W - I) / 2) / (W - I)));
    }
    // Adding half a column before the fraction is cut picks the nearest column: with W 600 and
    // margin 1000, x 2900 gives 2200 / 600, so 3.
    return static_cast<int>(vbFix((x - m.LeftMargin + W / 2) / W));
}

// Band height of the line shown in display row r.
static double bandHeight(const Model& m, int r) {
    // Callers ask for the row after the one they measure, which may lie past the map; the plain
    // pitch stands in for it.
    if (r < -1 || r > 1999) return m.LinePitch;
    const int line = m.DisplayLineMap[r];
    if (line < -1 || line > kLineRecordLast) return m.LinePitch;
    return m.LineSettings[line].BandHeight;
}

double RowStartY(int displayRow) {
    const Model& m = model();
    const int s61 = m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999);
    double y = m.FirstLineTop + m.TopOffset;
    for (int i = s61; i < displayRow; ++i) {
        // The half band is rounded before the sum is rounded again. From y 0, two bands of 1201
        // give 600 + 600.5, so 1200 and not 1201.
        const double d = i == s61 ? roundHalfEven(m.DefaultLineHeight / 2.0) : roundHalfEven(bandHeight(m, i) / 2.0);
        y = roundHalfEven(y + d + bandHeight(m, i + 1) / 2.0);
    }
    return y;
}

double LineCentreLayerOffset(int offset) {
    const Model& m = model();
    const double H = offset == 0 ? m.DefaultLineHeight : bandHeight(m, m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999) + offset);
    // This is the layer lying at the row's start y, which puts layer 23 half a band below it. For
    // H 2400 and spacing 60 it is 3, and layer 23 is 20 * 60 = 1200 twips down.
    return 23 - H / (2 * m.LayerSpacing);
}

double LayerToY(double layer, int displayRow) {
    const Model& m = model();
    const int s61 = m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999);
    double y = RowStartY(displayRow) + m.LayerSpacing * (layer - LineCentreLayerOffset(displayRow - s61));
    if (m.PrintMode == 1 && y > m.PageHeight - 600) y = m.PageHeight - 600;
    return y;
}

double VisibleRowLayerToY(double layer, int offset) {
    return LayerToY(layer, model().Settings.whole(S::FirstVisibleRow) + offset);
}

double RowCentreLayerOffset(int displayRow) {
    const Model& m = model();
    const int s61 = m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999);
    if (m.PrintMode == 1 || displayRow < s61) return 0;
    if (displayRow == s61) return 23 - m.DefaultLineHeight / (2 * m.LayerSpacing);
    return 23 - bandHeight(m, displayRow) / (2 * m.LayerSpacing);
}

std::optional<int> RowAtY(int firstRow, double y) {
    const Model& m = model();
    const int s61 = m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999);
    double top = m.FirstLineTop + m.TopOffset, bottom = top;
    std::optional<int> hit;
    for (int i = firstRow; i <= firstRow + 3; ++i) {
        const double g = i == s61 ? roundHalfEven(m.DefaultLineHeight / 2.0) : roundHalfEven(bandHeight(m, i) / 2.0);
        const double n = bandHeight(m, i + 1) / 2.0;
        bottom += g + n;
        // Both comparisons are strict, so a y exactly on the edge between two rows hits neither.
        if (top < y && y < bottom) hit = i;
        top += g + n;
    }
    return hit;
}

std::optional<double> LayerAtY(int firstRow, double y) {
    const Model& m = model();
    const int s61 = m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999);
    double D = y - m.FirstLineTop - m.TopOffset;
    std::optional<double> hit;
    for (int i = firstRow; i <= firstRow + 3; ++i) {
        const double c = i == s61 ? roundHalfEven(m.DefaultLineHeight / 2.0) : roundHalfEven(bandHeight(m, i) / 2.0);
        const double step = c + bandHeight(m, i + 1) / 2.0;
        // D is the distance below the start of row i. Row 0 also takes positions less than 600
        // twips above its start.
        if (D < step && (D > 0 || (i == 0 && D > -600))) hit = D / m.LayerSpacing + RowCentreLayerOffset(i);
        D -= step;
    }
    if (hit) *hit = std::clamp(*hit, -3.0, 34.0);
    return hit;
}

void ResetLineHeights() {
    Model& m = model();
    // A row's band reaches halfway into the next row's, so the rows after the
    // last line (up to one past the fourth shown row) need their heights too:
    // else the last line's lower half, its note row, belongs to no band, and
    // rows shown past the last line collapse onto it.
    const int shownLast = std::max(m.Settings.wholeIn(S::LastLine, 0, kLastLineMax),
                                   m.Settings.wholeIn(S::FirstVisibleRow, 0, 1999));
    // For a last line of 10 with row 0 shown first, rows 0 to 14 get heights.
    const int last = std::min(shownLast + 4, 1999);
    for (int i = 0; i <= last; ++i) {
        const int line = m.DisplayLineMap[i];
        if (line < -1 || line > kLineRecordLast) continue;
        LineRecord& r = m.LineSettings[line];
        r.BandHeight = boundedCoordinate(static_cast<double>(r.ExtraSpacing) + m.LinePitch);
    }
}

void 初始化桌面相对坐标() {
    Model& m = model();
    // These positions are spaced by the plain pitch, so a line's ExtraSpacing does not move them,
    // unlike textTop in rowControls.
    for (int k = 0; k < 4; ++k) m.LineButtonY[static_cast<size_t>(k)] = m.BandTop + k * m.LinePitch;
}

RowControls rowControls() {
    const Model& m = model();
    RowControls rc;
    rc.textLeft = m.ColumnWidth + m.LeftMargin + 75;
    for (int k = 0; k < 4; ++k) rc.textTop[k] = VisibleRowLayerToY(m.LineTextLayer, k);
    rc.markX1 = m.LeftMargin + 233;
    rc.markX2 = m.LeftMargin + 256;
    return rc;
}

void 初始化TEXT() { services().placeRowControls(); }
void 初始化线() { services().placeRowControls(); }

void 必须初始化() {
    初始化桌面相对坐标();
    初始化TEXT();
    初始化线();
}

}  // namespace lumi
