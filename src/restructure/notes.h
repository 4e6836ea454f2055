// Note-entry helpers shared by the click edit, the live converter and the
// MIDI import: beaming of a marked range, the arrangement of a column's
// chord and the grouping of notes after entry.
#pragma once

#include <cstdint>

namespace lumi {

// A row-23 code that counts as a note for beaming.
bool isBeamCountedNote(int code);

// Beams the notes of row 23 between Settings[1013] and Settings[1016] on the
// line Settings[1015] (= Settings[1018]): first 1, inner 3, last 2.  Records
// every rewritten cell into the current undo step; no repaint.  (Chinese
// name: "automatic joining line".)
void AutoLianXian();

// Tidies the chord of one column after a note was written into band `row`:
// a note repeated in another band is undone, every note takes the new note's
// duration mark, and the bands are sorted highest on top.  (Chinese name:
// "arrange several notes".)
void 多音符整理(int32_t& column, int32_t& row, int32_t& line);

// Groups the notes around the column into beamed groups of one beat after an
// entry.  The grouping walk is not built yet: it changes nothing, and its
// callers already call it where it belongs.  It may overwrite `row`.
void AutoGroupNotes(int32_t& column, int32_t& row, int32_t& line);

}  // namespace lumi
