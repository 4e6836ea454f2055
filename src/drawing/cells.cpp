#include "repaint.h"

namespace lumi {

void drawKeyCell(const CellPoint&) {}
void drawTextCell(const CellPoint&) {}
void preparePaletteSymbol(const CellPoint&) {}
void drawPaletteSymbol(const CellPoint&) {}
void drawBarRowCell(const CellPoint&) {}
void DrawBarNumber(double, double, int, int, int) {}
void Fanfudraw(int, int, int, int, int, double, int, double, int, int, int, int) {}
int 计算连谱属性(int) { return 0; }

}  // namespace lumi
