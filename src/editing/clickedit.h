// The click edit: one click on the score page applies the current tool
// (Settings[200]) to the clicked cell of ScoreGrid.  Edittt hit-tests the
// click, refuses clicks outside the editable area, picks the band of a new
// note, tries the pending edit modes and the erasers, opens the click's undo
// step and hands the click to the branch of the tool.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace lumi {

// The click position and the edit gate, shared with the mouse-up handler and
// the jianpu input mode.
struct EditClick {
    // Twips on the main window's drawing surface, written just before Edittt.
    int32_t ClickX = 0;
    int32_t ClickY = 0;
    // The callers call Edittt only while this is 0.
    int32_t EditGate = 0;
};
EditClick& editClick();

// The edit of one click at (ClickX, ClickY).  flag nonzero lets a note click
// away from row 23 add a stacked chord note.
void Edittt(int32_t& flag);

// The edit modes a toolbar command puts the next click into, tried in the
// order of `branch`: 1 join-point pick, 2 insert columns in all parts (or the
// insert mode), 3 delete columns in all parts, 4 insert in or beyond the bar,
// 5 delete in or beyond the bar, 6 paste into all parts, 7 into one part,
// 8 and 9 the block-selection corners, 10 and 11 the beaming-range corners.
// Returns true when the click ends there.  This base handles none of them and
// only ends the click, except in the insert mode, which goes on to edit; the
// modes themselves are StandardClickModes (clickmodes.h), installed by
// default and again by setClickModes(nullptr).
class ClickModes {
public:
    virtual ~ClickModes() = default;
    virtual bool handle(int branch, int column, int row, int line);
};
ClickModes& clickModes();
void setClickModes(std::shared_ptr<ClickModes> m);

// Accidental that the staff-position key signature in the head of `line`
// gives `row`: +1, -1 or 0.  Refreshes KeyOffsets(0) from the key cell of
// line 0 first.  (Chinese name: "score-sign raise and lower".)
int DoPuHaoShenJiang(int row, int line);

// Clears the block-selection marks (row 37) of every line 0..Settings[62].
void Drawclear();
// Writes a value into a cell: a whole number becomes its Code; a text becomes
// its Text and the Text of every filled band of the column.  (Chinese name:
// "chord five-note same treatment".)
void 和弦五音同处理(int column, int row, int line, const QVariant& value);

// Writes a symbol through every part of the system of `line`: volta codes 34
// and 35 into `row` (with the jump-number text in row 16), every other code
// into the bar row.  Records each cell; no repaint.  (Chinese name: "fill
// bar-row sign".)
void Tiancd(int16_t code, int column, int row, int line);
// Writes one cell, or in the line head with clef copying on that cell in
// every system of the part (then repaints).  Records each cell.  (Chinese
// name: "score-sign copy".)
void Puhaokocs(int column, int row, int line, int16_t code);

// True for the five note bands 23, 17, 11, 5, -1.
bool isBandRow(int row);
// True for a note cell's codes -1, 1, 2, 3.
bool isNoteCode(int code);

// The note preview's pending note-off (SessionVariants 3..5) and the timer's
// flag Settings[461].
struct PreviewNoteOff {
    uint32_t message = 0;
    int64_t start = 0;
    int64_t length = 0;
};
PreviewNoteOff previewNoteOff();
void setPreviewNoteOff(const PreviewNoteOff& p);

}  // namespace lumi
