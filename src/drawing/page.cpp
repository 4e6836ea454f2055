#include "repaint.h"

namespace lumi {

void 打印音色(int, int, int, int) {}
void DrawCreditsLine() {}
void DrawScoreMarks(int, int) {}
void DrawGuideLines() {}

}  // namespace lumi
