// Score drawing: the repaint, the glyph atlas, glyph and text output,
// toolbar pictures.
#pragma once

#include "atlas.h"
#include "glyphs.h"
#include "repaint.h"
#include "toolbar_images.h"
