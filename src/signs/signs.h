// Pieces shared by the bar-row signs, the joined duration lines of note
// groups and the span arcs, all drawn on the window and, while printing, on
// the printer in the same twip coordinates.
#pragma once

#include "drawing/repaint.h"

namespace lumi::signs {

// Device pixels of a printed line as wide as `windowPixels` pixels of the
// window (15 twips each): the printer's resolution decides, never below one
// device pixel, so a line keeps its weight on paper whatever the printer.
int printedWidth(const Surface& printer, double windowPixels);

// The width of printed joined duration lines: the same as the single duration
// lines the printer draws under each note, so the two meet without a step.
int printedBeamWidth(const Surface& printer);

int voiceCount();

// The score line shown in a display row; a row outside the map is an error of
// the statement that asks (the repaint goes on without it).
int lineOfRow(int displayRow);

}  // namespace lumi::signs
