// The position model that the block clipboard and the column shifts share.
//
// A part's lines in successive systems (line, line + P, line + 2P, ...) form
// one run of positions: inside a system position p is column W + p, for the
// columns W .. ColumnLimit - 1, and walking on from the last column goes to
// column W of the part's line in the next system.  W, the wrap column, is
// FirstNoteColumn when Settings[213] is at least FirstNoteColumn, else
// FirstColumn; columns left of W never move.
//
// The shift operations themselves are members of the EditCopy object
// (clipboard.h); they take their parameters from Settings.
#pragma once

#include <cstdint>

namespace lumi::shift {

// Number of parts P (Settings[451]), at least 1.
int parts();
int wrapColumn();
// Positions of one system: ColumnLimit - W.
int systemWidth();

// A place in the run of one part.
struct Place {
    int column = 0;
    int line = 0;
};
// The run position of (column, line); column ColumnLimit counts as the first
// position of the next system.
int64_t runPosition(int column, int line);
// The place of a run position in the part `part`.
Place placeAt(int64_t position, int part);
int partOf(int line);

// A column of a line holds something: its fill counter (row 36) is not 0, or
// a cell of rows -3..35 has a code (a counter that went wrong must not let
// cells be overwritten).
bool columnFilled(int column, int line);
// The column of the line holds a bar-row sign (row 35).
bool isBarColumn(int column, int line);

// Moves every cell of rows -3..36 with a code from (c, l) to (x, l2),
// recording the destination and the source in the current undo step.
void moveColumn(int c, int l, int x, int l2);
// Records and clears every cell of rows -3..36 with a code of (c, l).
void removeColumn(int c, int l);

// Lets the score hold `line`: raises LastLine in steps of 16 lines, as the
// scroll bar does at the end of the score, and the grid to 16 lines beyond
// it.  False when the display maps cannot reach that far.
bool growScoreTo(int line);

}  // namespace lumi::shift
