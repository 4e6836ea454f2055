// Automatic bar lines for the lines of a score that hold no symbol yet, and
// the block delete of the columns marked by the last block selection.
#pragma once

namespace lumi {

// Puts bar lines at the spacing BarsPerLine asks into the empty lines; no repaint.
void jxjxsub();
// The bar-line command: jxjxsub, then a repaint.
void jxjx_Click();
// The menu item "加小節線": the same as one undo step.  (A new score's bar
// lines come through jxjx_Click and are no step: the rings start empty.)
void jxjxMenu_Click();
// Block delete ("塊刪除"): empties every cell of the marked columns as one undo step, then repaints.
void kusjcu_Click();

}  // namespace lumi
