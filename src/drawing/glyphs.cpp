/*
 * Puts the glyph in CursorGlyph on the window or the printer, with helpers for character output
 * and for finding separators in text. DrawGlyph picks windowGlyph or printerGlyph, and each of
 * these chooses its drawing by code range. Both read the shifts in the shared drawing state, so a
 * caller sets the shifts and CursorGlyph before DrawGlyph and sets them again for the next glyph.
 * Both also leave the target's font changed.
 */
#include "glyphs.h"

#include "atlas.h"
#include "model/model.h"
#include "platform/vbnum.h"

namespace lumi {

bool IsPrinterTarget(const Surface* target) { return target && target->isPrinter(); }

int GlyphWidth(Surface& target, int code) { return target.glyphWidth(code); }

void TextOutChar(Surface& target, double x, double y, int code) {
    const int ch = code & 0xFF;
    // At 2.4 twips per device pixel, window pixel 100 becomes 100 * 15 / 2.4 = 625.
    if (IsPrinterTarget(&target)) {
        x = roundHalfEven(x * 15 / target.twipsPerPixelX());
        y = roundHalfEven(y * 15 / target.twipsPerPixelY());
    }
    target.textOutDevice(static_cast<int>(x), static_cast<int>(y), ch);
}

// Returns the 0-based index just past the n-th separator: "a,b,c" with n = 2 gives 4. With no
// match, or n of 0 or less, it gives 0.
int SkipSeparators(const QString& text, const QString& separator, int n) {
    if (separator.isEmpty()) return 0;
    qsizetype rest = 0;  // start of the rest of the text
    for (int i = 0; i < n; ++i) {
        const qsizetype at = text.indexOf(separator, rest, Qt::CaseSensitive);
        if (at < 0) break;
        rest = at + separator.size();
    }
    return static_cast<int>(rest);
}

// For a one-character separator this is the length of the text between the two: "a,bcd,e" with 2
// and 1 gives 6 - 2 - 1 = 3. It is -1 when both counts end at the same place.
int SeparatorSpan(const QString& text, const QString& separator, int later, int earlier) {
    return SkipSeparators(text, separator, later) - SkipSeparators(text, separator, earlier) - 1;
}

static void windowGlyph(Surface& win, int code, double x, double y) {
    const Model& m = model();
    DrawingState& d = drawing();
    // Digits are centred on the point and ignore the shifts here, unlike on the printer.
    if (code >= 34 && code <= 43) {
        EnsureGlyphAtlas();
        const QRect r = d.GlyphAtlas[static_cast<size_t>(code)];
        if (d.pic5) win.blitAnd(d.pic5->image(), r, QPoint(toInt32(x / 15 - r.width() / 2.0), toInt32(y / 15 - r.height() / 2.0)));
    } else if (code == 81) {
        const int half = d.GlyphMetrics.DigitHalfWidth;
        // For the line, GlyphShiftY counts layers and GlyphShiftX is twips, both added; the other
        // glyphs subtract shifts in pixels. A ShiftY of -1 + 0.9 * H / LayerSpacing gives y -
        // LayerSpacing + 0.9 * H.
        const double ly = y + m.LayerSpacing * d.GlyphShiftY;
        const QColor keep = win.ForeColor;
        win.ForeColor = Qt::black;
        win.line(x - half + d.GlyphShiftX, ly, x + half + d.GlyphShiftX, ly);
        win.ForeColor = keep;
    } else if (code == 30) {
        win.FontName = m.FontTable[2].name;
        win.FontSize = m.FontTable[2].size;
        const QString X = QStringLiteral("X");
        win.CurrentX = x - win.textWidth(X) / 2;
        win.CurrentY = y - win.textHeight(X) / 2;
        win.print(X);
    } else if (code < 1021) {
        // Negative codes fall through to this branch too, so both ends are tested before the code
        // indexes the atlas.
        if (code < 0 || code > kGlyphLast) throw VbError(VbErr::Subscript, "glyph code outside the atlas");
        EnsureGlyphAtlas();
        const QRect r = d.GlyphAtlas[static_cast<size_t>(code)];
        if (d.pic5)
            win.blitAnd(d.pic5->image(), r,
                        QPoint(toInt32(x / 15 - r.width() / 2.0 - d.GlyphShiftX),
                               toInt32(y / 15 - r.height() / 2.0 - d.GlyphShiftY)));
    } else {
        // Code 1021 gives character 34 and 1242 gives 255, the last one accepted.
        const int ch = code - 987;
        if (ch > 255) throw VbError(VbErr::Subscript, "palette glyph outside the font");
        win.FontName = QStringLiteral("lxfont2");
        win.FontSize = m.FontTable[3].size;
        const int w = GlyphWidth(win, ch);
        const double h = win.textHeight(QString(QChar(static_cast<char16_t>(ch))));
        // The glyph width is in pixels, hence the 15; the height is already in twips.
        win.CurrentX = x - 15.0 * w / 2;
        win.CurrentY = y - h / 2;
        TextOutChar(win, roundHalfEven(win.CurrentX / 15), roundHalfEven(win.CurrentY / 15), ch);
    }
}

// On paper every sign is centred on its point, as on the window: the fixed
// print offsets of the Windows-era fonts would put the digits half a digit
// right of and below the dots and lines placed around them.
static void printCentred(Surface& pr, int character, double x, double y) {
    // Measures and prints in the font the surface has now, so the caller sets name, size and
    // weight first.
    const QString ch(QChar(static_cast<char16_t>(character)));
    pr.CurrentX = x - pr.textWidth(ch) / 2;
    pr.CurrentY = y - pr.textHeight(ch) / 2;
    pr.print(ch);
}

static void printerGlyph(Surface& pr, int code, double x, double y) {
    const Model& m = model();
    DrawingState& d = drawing();
    // Shifts in pixels become twips: a shift of 9 moves the sign 135 twips left.
    const double sx = 15 * d.GlyphShiftX, sy = 15 * d.GlyphShiftY;
    // Codes 34 to 43 become the characters "0" to "9" (48 to 57). The size 15 is repeated where
    // notes.cpp measures digit ink, so the two must change together.
    if (code >= 34 && code <= 43) {
        pr.FontName = m.FontTable[2].name;
        pr.FontBold = m.FontTable[2].bold != 0;
        pr.FontSize = 15;
        printCentred(pr, code + 14, x - sx, y - sy);
        // The other branches do not set the weight, so bold would carry over into them.
        pr.FontBold = false;
    } else if (code >= 235 && code <= 242) {
        pr.FontSize = 7;
        pr.FontName = m.TextFontName;
        // 235 becomes 48, the character "0", and 242 becomes "7".
        printCentred(pr, code - 187, x - sx, y - sy);
    } else if (code >= 50 && code <= 69) {
        pr.FontName = QStringLiteral("Lxfont1");
        pr.FontSize = 17;
        printCentred(pr, code, x - sx, y - sy);
    } else if (code == 81) {
        if (IsPrinterTarget(&pr)) {
            // Line width follows the resolution in whole steps of 300 dots per inch: 600 gives 4,
            // 450 gives 2.
            const int quality = static_cast<int>(1440 / pr.twipsPerPixelX());
            pr.DrawWidth = quality >= 300 ? 2 * (quality / 300) : 2;
        }
        const int half = d.GlyphMetrics.DigitHalfWidth;
        const double ly = y + m.LayerSpacing * d.GlyphShiftY;
        pr.ForeColor = Qt::black;
        pr.line(x - half + d.GlyphShiftX, ly, x + half + d.GlyphShiftX, ly);
    } else if (code == 30) {
        Surface& win = mainWindowSurface();
        win.FontName = m.FontTable[2].name;
        win.FontSize = m.FontTable[2].size;
        pr.FontName = m.FontTable[2].name;
        pr.FontSize = m.FontTable[2].size;
        const QString X = QStringLiteral("X");
        // Centred by the window's measure of the X, which is why the window's font is set as well.
        pr.CurrentX = x - win.textWidth(X) / 2;
        pr.CurrentY = y - win.textHeight(X) / 2;
        pr.print(X);
    } else if (code < 1021) {
        if (code < 0 || code > 255) throw VbError(VbErr::Subscript, "glyph code outside the font");
        pr.FontName = QStringLiteral("Lxfont1");
        pr.FontSize = 20;
        printCentred(pr, code, x - sx, y - sy);
    } else {
        const int ch = code - 987;
        if (ch > 255) throw VbError(VbErr::Subscript, "palette glyph outside the font");
        pr.FontName = QStringLiteral("lxfont2");
        pr.FontSize = m.FontTable[3].size;
        const QString s(QChar(static_cast<char16_t>(ch)));
        const double w = pr.textWidth(s);
        const double h = pr.textHeight(s);
        pr.CurrentX = x - w / 2;
        pr.CurrentY = y - h / 2;
        // TextOutChar scales window pixels to the printer, so the twips are divided by 15 first,
        // not by the printer's own ratio.
        TextOutChar(pr, roundHalfEven(pr.CurrentX / 15), roundHalfEven(pr.CurrentY / 15), ch);
    }
}

void DrawGlyph(double x, double y) {
    DrawingState& d = drawing();
    const int code = model().CursorGlyph;
    // A shift holds for one glyph only, whatever happens while it is drawn.
    struct ResetShifts {
        DrawingState& d;
        ~ResetShifts() { d.GlyphShiftX = d.GlyphShiftY = 0; }
    } reset{d};
    // Without an output device the glyph goes to the window even in PrintMode 1.
    if (model().PrintMode == 1 && d.OutputDevice)
        printerGlyph(*d.OutputDevice, code, x, y);
    else
        windowGlyph(mainWindowSurface(), code, x, y);
}

}  // namespace lumi
