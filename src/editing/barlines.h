// Automatic bar lines for the lines of a score that hold no symbol yet.
#pragma once

namespace lumi {

// Puts bar lines at the spacing BarsPerLine asks into the empty lines; no repaint.
void jxjxsub();
// The bar-line command: jxjxsub, then a repaint.
void jxjx_Click();

}  // namespace lumi
