#include "repaint.h"

namespace lumi {

void chooseNoteDigit(const CellPoint&) {}
void drawNoteCell(const CellPoint&) {}
void drawOctaveOrDurationMark(const CellPoint&) {}
void drawAccidentalOrMark(const CellPoint&) {}
void drawSymbolMark(const CellPoint&) {}

}  // namespace lumi
