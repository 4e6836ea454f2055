// Page geometry: grid coordinates (column, layer, display row) to window
// twips and back.  Shared by the drawing and the mouse hit tests.
#pragma once

#include "platform/vbnum.h"

#include <algorithm>
#include <optional>

namespace lumi {

// Positions and heights are kept within this many twips either way (far
// beyond any page), so that the offsets the drawing adds cannot overflow.
constexpr double kCoordinateLimit = 1 << 30;
inline int32_t boundedCoordinate(double v) { return clampToInt32(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)); }

int ColumnToX(int column, int line);
double FractionalColumnToX(double column, int line);
int XToColumn(double x, int line);
double LayerToY(double layer, int displayRow);
double VisibleRowLayerToY(double layer, int offset);
double LineCentreLayerOffset(int offset);
double RowCentreLayerOffset(int displayRow);
std::optional<int> RowAtY(int firstRow, double y);
std::optional<double> LayerAtY(int firstRow, double y);
// Start y of a display row (the stacking of rows from the first shown one).
double RowStartY(int displayRow);

void ResetLineHeights();
// Places the controls beside the four shown rows (Chinese names: "set up the
// desktop-relative coordinates", "set up the text boxes", "set up the marks",
// and "must initialise", which runs the three).
void 初始化桌面相对坐标();
void 初始化TEXT();
void 初始化线();
void 必须初始化();

// Twips positions of the row controls, for the main window to apply.
struct RowControls {
    int textLeft = 0;
    double textTop[4]{};
    int markX1 = 0, markX2 = 0;
};
RowControls rowControls();

}  // namespace lumi
