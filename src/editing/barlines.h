// Automatic bar lines for the lines of a score that hold no symbol yet, and
// the block delete of the columns marked by the last block selection.
#pragma once

namespace lumi {

// Puts bar lines at the spacing BarsPerLine asks into the empty lines; no repaint.
void jxjxsub();
// The bar-line command: jxjxsub, then a repaint.
void jxjx_Click();
// Block delete ("塊刪除"): empties every cell of the marked columns, then repaints.
void kusjcu_Click();

}  // namespace lumi
