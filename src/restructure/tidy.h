// The tidy-score command: widens every bar, spaces the notes of every part by
// their durations, marks the beamed group of every beat, narrows the bars to
// the standard bar width again and drops the empty 16-line blocks at the end.
//
// The passes move cells with the shifts of the block clipboard object and
// record into whatever undo step is current; the command opens none.
#pragma once

namespace lumi {

// The menu item "整理樂譜" (zlyp); the main window keeps it hidden and disabled.
void zlyp_Click();
// The command: the five passes, then a repaint.  (Chinese name: "automatic tidying".)
void ZiDongZenLi();

// Extends the score to about three times its lines and widens every bar that
// is narrower than two bar widths.  (Chinese name: "tidy bar lines 0".)
void 整理小节线0();
// Narrows every bar wider than one bar width.  (Chinese name: "tidy bar lines 1".)
void 整理小节线1();
// Drops the empty 16-line blocks after the last block with notes.  (Chinese
// name: "remove surplus lines".)
void 消除多余行();
// Gives every note the room that the note before it lasts.  (Chinese name:
// "tidy distances".)
void 整理距离();
// Marks a beamed group over every exactly filled beat of every bar.  (Chinese
// name: "combine notes".)
void 组合音符();

}  // namespace lumi
