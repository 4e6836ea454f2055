// Glyph and text output of the score drawing.
#pragma once

#include "platform/surface.h"

#include <QString>

namespace lumi {

// Draws the glyph in CursorGlyph for the point (x, y) in twips: on the window a
// copy out of the atlas, on the printer (PrintMode 1) a character of the fonts.
// Throws VbError when the code has no drawing.
void DrawGlyph(double x, double y);
// One character at (x, y): device pixels of the target; for a printer the
// caller gives window pixels (15 twips) and they are scaled to its resolution.
void TextOutChar(Surface& target, double x, double y, int code);
bool IsPrinterTarget(const Surface* target);
int GlyphWidth(Surface& target, int code);
// The 1-based position of the n-th separator (of the last one when there are fewer).
int SkipSeparators(const QString& text, const QString& separator, int n);
int SeparatorSpan(const QString& text, const QString& separator, int later, int earlier);

}  // namespace lumi
