// The built-in tips of the caption marquee.
#pragma once

namespace lumi {

// Fills TipTexts with the built-in tips and sets the marquee's text length
// from the first of them.
void InitTips();

}  // namespace lumi
