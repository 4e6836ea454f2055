// The line work of spans: the arcs of tuplets, ties and slurs (a long slur
// lies flat with rounded ends), the brackets of voltas and the straight lines
// of wedges and line signs.  Both ends lie in one display row; a span that
// runs past the row's end is drawn as the left half of its arc, and its rest
// in the next row as a right half from the row's start.
#include "signs.h"

#include "model/geometry.h"

#include <cmath>

namespace lumi {

namespace {

// The arcs' angle constants, pi taken as the system always took it.
constexpr double kQuarterTurn = 3.1415 / 2;   // the top of the ellipse
constexpr double kEighthTurn = 3.1415 / 4;    // 45 degrees
constexpr double kThreeEighths = 9.4245 / 4;  // 135 degrees

}  // namespace

CircleResult Drawwcircle(double startColumn, int startRow, double endColumn, int endRow, int displayRow, int kind) {
    Model& m = model();
    RepaintState& rs = repaintState();
    if (rs.recordCircles) rs.circleCalls.push_back({startColumn, startRow, endColumn, endRow, displayRow, kind});
    CircleResult result;
    result.startColumn = startColumn;
    const int line = signs::lineOfRow(displayRow);
    Surface& win = windowSurface();
    Surface* pr = printerSurface();
    // Printed spans are as heavy as the window's one-pixel lines.
    if (pr) pr->DrawWidth = signs::printedWidth(*pr, 1);
    if (endColumn - startColumn == 0) return result;

    const double cw = m.ColumnWidth, ls = m.LayerSpacing;
    double f = 6 / (endColumn - startColumn);
    if (f > 1) f = 1;
    double base = -15;
    if (kind == 3 || kind == 4) {
        f = 0;
        base = -50;
    }
    const double passedStart = startColumn;
    double x1c = startColumn;
    if (x1c < m.FirstNoteColumn) x1c += 0.5;
    result.startColumn = x1c;

    const double h = (endColumn - x1c) / 2;
    const double depth = std::max(0.0, 1.4 * h);
    const double r = std::sqrt(0.975884 * h * h * f * f);
    const double xc = x1c + h - 0.1;
    double yc = startRow + r * cw / ls;
    if (kind != 3 && kind != 4 && kind != 5 && kind != 6) yc -= 3.3;
    result.flag = 3;
    result.rise = static_cast<float>((depth * f - r) * cw / ls);

    // Each piece on the window and, while printing, at once on paper too.
    auto both = [&](auto&& draw) {
        draw(win);
        if (pr) draw(*pr);
    };

    if (kind != 3 && kind != 4 && kind != 5) {
        // An end left of the start gives no arc.
        if (depth <= 0 || f <= 0) return result;
        const double cx = FractionalColumnToX(xc, line);
        const double cy = LayerToY(yc, displayRow) + base;
        const double R = depth * cw;
        result.hasApex = true;
        result.apexX = cx;
        result.apexY = cy - R * f;
        const bool fromRowStart = x1c < m.FirstNoteColumn;
        if (!fromRowStart && endColumn > m.ColumnLimit) {
            both([&](Surface& t) { t.circle(cx, cy, R, kQuarterTurn, kThreeEighths, f); });
        } else if (!fromRowStart && kind == 2 && endColumn - x1c > 6) {
            // A long slur lies flat about seven layers above its notes, with rounded ends.
            const double x1 = FractionalColumnToX(x1c, line), x2 = FractionalColumnToX(endColumn, line);
            const double yT = LayerToY(startRow - 7, displayRow) + base;
            both([&](Surface& t) { t.line(x1 + 30, yT, x2 - 30, yT); });
            both([&](Surface& t) { t.circle(x1 + 45, yT + 90, 90, 282.7431 / 180, 565.4862 / 180, 1); });
            both([&](Surface& t) { t.circle(x2 - 45, yT + 90, 90, 0, 282.7431 / 180, 1); });
        } else if (!fromRowStart) {
            both([&](Surface& t) { t.circle(cx, cy, R, kEighthTurn, kThreeEighths, f); });
        } else {
            both([&](Surface& t) { t.circle(cx, cy, R, kEighthTurn, kQuarterTurn, f); });
        }
        return result;
    }

    const double x1 = FractionalColumnToX(x1c, line), x2 = FractionalColumnToX(endColumn, line);
    const double y1 = LayerToY(startRow, displayRow) + base, y2 = LayerToY(endRow, displayRow) + base;
    both([&](Surface& t) { t.line(x1, y1, x2, y2); });
    // A bracket carried over from the row above has no hook at the row's start.
    if (kind != 5 && passedStart != m.FirstColumn) both([&](Surface& t) { t.line(x1, y1, x1, y1 + 90); });
    if (kind != 4 && kind != 5) both([&](Surface& t) { t.line(x2, y2 + 90, x2, y2); });
    return result;
}

}  // namespace lumi
