// Note groups, spans and grace notes: for now only what the repaint relies
// on; the arcs, brackets and joined lines are drawn here as they arrive.
#include "repaint.h"

namespace lumi {

void Lianyin(int, int, int, int) {}
void Lianyin2(int) {}

CircleResult Drawwcircle(double startColumn, int, double endColumn, int, int, int kind) {
    CircleResult r;
    if (startColumn != endColumn) {
        r.flag = 3;
        r.rise = (kind == 3 || kind == 4) ? 0.0f : 1.0f;
    }
    return r;
}

void drawSpanCell(const CellPoint&, int) {}
void tieChain(const CellPoint&) {}
void drawGraceNotes(const CellPoint&) {}
void rowStart(int, int) {}
void rowEnd(int, int) {}
void 清除乐组标志() { repaintState().StaffGroupCounters.fill(0); }

}  // namespace lumi
