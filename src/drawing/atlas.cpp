#include "atlas.h"

#include "glyphs.h"
#include "model/messages.h"
#include "platform/fonts.h"
#include "platform/prompts.h"
#include "platform/vbnum.h"

namespace lumi {

static std::unique_ptr<DrawingState>& store() {
    static std::unique_ptr<DrawingState> d = std::make_unique<DrawingState>();
    return d;
}
DrawingState& drawing() { return *store(); }
void resetDrawing() { store() = std::make_unique<DrawingState>(); }

Surface& mainWindowSurface() {
    DrawingState& d = drawing();
    if (d.mainWindow) return *d.mainWindow;
    if (!d.offscreenWindow)
        d.offscreenWindow = d.unseenWindow ? std::make_unique<MeasuringSurface>() : std::make_unique<ImageSurface>(1024, 768);
    return *d.offscreenWindow;
}

void MeasureDigitFonts() {
    Model& m = model();
    Surface& win = mainWindowSurface();
    win.FontName = m.FontTable[2].name;
    win.FontSize = m.FontTable[2].size;
    const QString one = QStringLiteral("1");
    drawing().GlyphMetrics.DigitHalfWidth = toInt32(win.textWidth(one) / 2);
    drawing().GlyphMetrics.DigitHalfHeight = toInt32(win.textHeight(one) / 2);
    win.FontName = m.FontTable[1].name;
    win.FontSize = m.FontTable[1].size;
}

namespace {

enum class WidthBy { TextWidth, GlyphWidth };

// Prints one glyph centred in its cell and records its box.
void placeGlyph(ImageSurface& pic, int code, int character, int cellColumn, int cellRow, WidthBy by) {
    const QString ch(QChar(static_cast<char16_t>(character)));
    const double w = by == WidthBy::TextWidth ? pic.textWidth(ch) / 15.0 : GlyphWidth(pic, character);
    const double h = pic.textHeight(ch) / 15.0;
    const double x = cellColumn * kAtlasCell + kAtlasCell / 2.0 - w / 2;
    const double y = cellRow * kAtlasCell + kAtlasCell / 2.0 - h / 2;
    drawing().GlyphAtlas[static_cast<size_t>(code)] =
        QRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h));
    pic.CurrentX = x * 15;
    pic.CurrentY = y * 15;
    pic.print(ch);
}

// The fonts of the atlas last drawn, which an unseen atlas measures its glyphs with.
struct AtlasFonts {
    QString digitName;
    double digitSize = 0;
    bool digitBold = false;
    QString textName;
};
AtlasFonts& atlasFonts() {
    static AtlasFonts f;
    return f;
}

}  // namespace

// One glyph as DrawAtlasPicture places it, in the font of its range.
void MeasureAtlasGlyph(int c) {
    DrawingState& d = drawing();
    if (!d.pic5) return;
    ImageSurface& pic = *d.pic5;
    const AtlasFonts& f = atlasFonts();
    if (c >= 34 && c <= 41) {
        pic.setFont(f.digitName, f.digitSize, f.digitBold);
        placeGlyph(pic, c, c + 14, c - 34, 0, WidthBy::TextWidth);
    } else if (c >= 44 && c <= 234) {
        pic.setFont(QStringLiteral("Lxfont1"), c >= 50 && c <= 69 ? 19 : 20);
        placeGlyph(pic, c, c, (c - 44) % 20, (c - 44) / 20 + 1, c <= 69 ? WidthBy::TextWidth : WidthBy::GlyphWidth);
    } else if (c >= 235 && c <= 242) {
        pic.setFont(f.textName, 7);
        placeGlyph(pic, c, c - 187, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);
    }
}

void InvalidateGlyphAtlas() {
    MeasureDigitFonts();
    drawing().atlasStale = true;
}

void BuildGlyphAtlas() {
    MeasureDigitFonts();
    DrawAtlasPicture();
}

// Only the atlas's own picture is drawn on: a use in the middle of a repaint
// leaves the window's fonts as they are.
void DrawAtlasPicture() {
    Model& m = model();
    DrawingState& d = drawing();
    d.atlasStale = false;
    // The atlas is drawn at the page's pixel ratio: copies out of a 1x atlas
    // onto a 2x page would be blurred beside the text drawn on it directly.
    const qreal dpr = mainWindowSurface().devicePixelRatio();
    if (!d.pic5 || d.pic5->devicePixelRatio() != dpr)
        d.pic5 = d.unseenWindow ? std::make_unique<MeasuringSurface>(dpr)
                                : std::make_unique<ImageSurface>(kAtlasWidthPx, kAtlasHeightPx, dpr);
    ImageSurface& pic = *d.pic5;
    pic.resume();
    pic.clear(Qt::white);
    d.GlyphAtlas.fill(QRect());
    if (d.unseenWindow) {
        atlasFonts() = {m.FontTable[2].name, m.FontTable[2].size, m.FontTable[2].bold != 0, m.TextFontName};
        d.GlyphAtlas.measureLater(34, 41);
        d.GlyphAtlas.measureLater(44, 242);
        return;
    }

    pic.setFont(m.FontTable[2].name, m.FontTable[2].size, m.FontTable[2].bold != 0);
    for (int c = 34; c <= 41; ++c) placeGlyph(pic, c, c + 14, c - 34, 0, WidthBy::TextWidth);

    pic.setFont(QStringLiteral("Lxfont1"), 20);
    for (int c = 44; c <= 49; ++c) placeGlyph(pic, c, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::TextWidth);
    pic.FontSize = 19;
    for (int c = 50; c <= 69; ++c) placeGlyph(pic, c, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::TextWidth);
    pic.FontSize = 20;
    for (int c = 70; c <= 234; ++c) placeGlyph(pic, c, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);

    pic.setFont(m.TextFontName, 7);
    for (int c = 235; c <= 242; ++c) placeGlyph(pic, c, c - 187, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);
    // Black glyphs on white: a quarter of the memory at one byte a pixel.
    pic.finishAsGrey();
}

QImage AtlasGlyphImage(const QRect& r) {
    EnsureGlyphAtlas();
    DrawingState& d = drawing();
    // An unseen atlas has no pixels to give (as before it is first drawn).
    if (!d.pic5 || r.isEmpty() || d.unseenWindow) return {};
    const qreal dpr = d.pic5->devicePixelRatio();
    const bool painting = d.pic5->painting();
    if (painting) d.pic5->finish();
    QImage out = d.pic5->image()
                     .copy(QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toRect())
                     .convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(dpr);
    if (painting) d.pic5->resume();
    return out;
}

void CheckScoreFonts() {
    Model& m = model();
    const QStringList installed = Fonts::installedFamilies();
    for (int i = 0; i <= 2; ++i) {
        FontSpec& f = m.FontTable[i];
        if (Fonts::isInstalled(f.name)) continue;
        prompts().ask(m.MessageTable[Msg::MissingFont], QString(), PromptButtons::Ok);
        f.name = i == 2 ? m.FallbackFontName : m.TextFontName;
        f.bold = 0;
    }
    m.FontTable[3] = {QStringLiteral("Lxfont1"), 20, 0};
    for (int i = 4; i <= 6; ++i) m.FontTable[i] = {m.TextFontName, 15, 0};
}

}  // namespace lumi
