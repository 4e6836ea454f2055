#include "atlas.h"

#include "glyphs.h"
#include "model/messages.h"
#include "platform/fonts.h"
#include "platform/prompts.h"
#include "platform/vbnum.h"

#include <future>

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

// Prints one glyph centred in its cell and gives its box.
QRect placeGlyph(ImageSurface& pic, int character, int cellColumn, int cellRow, WidthBy by) {
    const QString ch(QChar(static_cast<char16_t>(character)));
    const double w = by == WidthBy::TextWidth ? pic.textWidth(ch) / 15.0 : GlyphWidth(pic, character);
    const double h = pic.textHeight(ch) / 15.0;
    const double x = cellColumn * kAtlasCell + kAtlasCell / 2.0 - w / 2;
    const double y = cellRow * kAtlasCell + kAtlasCell / 2.0 - h / 2;
    pic.CurrentX = x * 15;
    pic.CurrentY = y * 15;
    pic.print(ch);
    return QRect(toInt32(x), toInt32(y), toInt32(w), toInt32(h));
}

// The fonts an atlas is drawn with.
struct AtlasFonts {
    QString digitName;
    double digitSize = 0;
    bool digitBold = false;
    QString textName;
    bool operator==(const AtlasFonts&) const = default;
};
AtlasFonts modelAtlasFonts() {
    const Model& m = model();
    return {m.FontTable[2].name, m.FontTable[2].size, m.FontTable[2].bold != 0, m.TextFontName};
}
// The fonts of the atlas last drawn, which an unseen atlas measures its glyphs with.
AtlasFonts& atlasFonts() {
    static AtlasFonts f;
    return f;
}
// The installed fonts' generation the atlas was last drawn in.
int& atlasGeneration() {
    static int g = -1;
    return g;
}

using AtlasBoxes = std::array<QRect, kGlyphLast + 1>;

// Draws every glyph into pic and gives their boxes.  Touches nothing shared:
// the start runs it on a thread of its own.
AtlasBoxes drawAtlas(ImageSurface& pic, const AtlasFonts& f) {
    AtlasBoxes boxes{};
    pic.setFont(f.digitName, f.digitSize, f.digitBold);
    for (int c = 34; c <= 41; ++c) boxes[static_cast<size_t>(c)] = placeGlyph(pic, c + 14, c - 34, 0, WidthBy::TextWidth);

    pic.setFont(QStringLiteral("Lxfont1"), 20);
    for (int c = 44; c <= 49; ++c)
        boxes[static_cast<size_t>(c)] = placeGlyph(pic, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::TextWidth);
    pic.FontSize = 19;
    for (int c = 50; c <= 69; ++c)
        boxes[static_cast<size_t>(c)] = placeGlyph(pic, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::TextWidth);
    pic.FontSize = 20;
    for (int c = 70; c <= 234; ++c)
        boxes[static_cast<size_t>(c)] = placeGlyph(pic, c, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);

    pic.setFont(f.textName, 7);
    for (int c = 235; c <= 242; ++c)
        boxes[static_cast<size_t>(c)] = placeGlyph(pic, c - 187, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);
    // Black glyphs on white: a quarter of the memory at one byte a pixel.
    pic.finishAsGrey();
    return boxes;
}

// An atlas drawn ahead on a thread of its own, with the fonts and pixel
// ratio it was drawn for.
struct PreparedAtlas {
    AtlasFonts fonts;
    qreal dpr = 1;
    int generation = 0;
    std::future<std::pair<std::unique_ptr<ImageSurface>, AtlasBoxes>> result;
};
PreparedAtlas& preparedAtlas() {
    static PreparedAtlas p;
    return p;
}

}  // namespace

// One glyph as DrawAtlasPicture places it, in the font of its range.
void MeasureAtlasGlyph(int c) {
    DrawingState& d = drawing();
    if (!d.pic5) return;
    ImageSurface& pic = *d.pic5;
    const AtlasFonts& f = atlasFonts();
    QRect box;
    if (c >= 34 && c <= 41) {
        pic.setFont(f.digitName, f.digitSize, f.digitBold);
        box = placeGlyph(pic, c + 14, c - 34, 0, WidthBy::TextWidth);
    } else if (c >= 44 && c <= 234) {
        pic.setFont(QStringLiteral("Lxfont1"), c >= 50 && c <= 69 ? 19 : 20);
        box = placeGlyph(pic, c, (c - 44) % 20, (c - 44) / 20 + 1, c <= 69 ? WidthBy::TextWidth : WidthBy::GlyphWidth);
    } else if (c >= 235 && c <= 242) {
        pic.setFont(f.textName, 7);
        box = placeGlyph(pic, c - 187, (c - 44) % 20, (c - 44) / 20 + 1, WidthBy::GlyphWidth);
    } else {
        return;
    }
    // The box itself, not through GlyphBoxes, which would measure it again.
    d.GlyphAtlas.set(static_cast<size_t>(c), box);
}

void PrepareGlyphAtlas(qreal devicePixelRatio) {
    PreparedAtlas& p = preparedAtlas();
    if (p.result.valid() || drawing().unseenWindow) return;
    p.fonts = modelAtlasFonts();
    p.dpr = devicePixelRatio;
    p.generation = FontDatabaseGeneration();
    p.result = std::async(std::launch::async, [fonts = p.fonts, dpr = p.dpr] {
        auto pic = std::make_unique<ImageSurface>(ImageSurface::Grey{}, kAtlasWidthPx, kAtlasHeightPx, dpr);
        AtlasBoxes boxes = drawAtlas(*pic, fonts);
        return std::make_pair(std::move(pic), boxes);
    });
}

void InvalidateGlyphAtlas() {
    MeasureDigitFonts();
    DrawingState& d = drawing();
    // Every new or loaded score asks for the atlas again; one drawn for the
    // same fonts at the same pixel ratio, with no font installed since, would
    // come out pixel for pixel the same, so it stays (the start would draw it
    // twice otherwise).
    if (d.pic5 && !d.unseenWindow && atlasFonts() == modelAtlasFonts() &&
        d.pic5->devicePixelRatio() == mainWindowSurface().devicePixelRatio() &&
        atlasGeneration() == FontDatabaseGeneration())
        return;
    d.atlasStale = true;
}

void BuildGlyphAtlas() {
    MeasureDigitFonts();
    DrawAtlasPicture();
}

// Only the atlas's own picture is drawn on: a use in the middle of a repaint
// leaves the window's fonts as they are.
void DrawAtlasPicture() {
    DrawingState& d = drawing();
    d.atlasStale = false;
    // The atlas is drawn at the page's pixel ratio: copies out of a 1x atlas
    // onto a 2x page would be blurred beside the text drawn on it directly.
    const qreal dpr = mainWindowSurface().devicePixelRatio();
    const AtlasFonts fonts = modelAtlasFonts();
    PreparedAtlas& prepared = preparedAtlas();
    if (prepared.result.valid()) {
        auto [pic, boxes] = prepared.result.get();
        // Drawn for other fonts or another screen meanwhile: drawn again here.
        if (!d.unseenWindow && prepared.fonts == fonts && prepared.dpr == dpr &&
            prepared.generation == FontDatabaseGeneration()) {
            atlasFonts() = fonts;
            atlasGeneration() = prepared.generation;
            d.pic5 = std::move(pic);
            for (size_t c = 0; c < boxes.size(); ++c) d.GlyphAtlas.set(c, boxes[c]);
            return;
        }
    }
    // A fresh white picture rather than the old one cleared: brought back to
    // the full format to be cleared, it would be four times the memory to fill.
    if (d.unseenWindow) {
        if (!d.pic5 || d.pic5->devicePixelRatio() != dpr) d.pic5 = std::make_unique<MeasuringSurface>(dpr);
    } else {
        d.pic5 = std::make_unique<ImageSurface>(ImageSurface::Grey{}, kAtlasWidthPx, kAtlasHeightPx, dpr);
    }
    ImageSurface& pic = *d.pic5;
    pic.resume();
    pic.clear(Qt::white);
    d.GlyphAtlas.fill(QRect());
    atlasFonts() = fonts;
    atlasGeneration() = FontDatabaseGeneration();
    if (d.unseenWindow) {
        d.GlyphAtlas.measureLater(34, 41);
        d.GlyphAtlas.measureLater(44, 242);
        return;
    }
    const AtlasBoxes boxes = drawAtlas(pic, fonts);
    for (size_t c = 0; c < boxes.size(); ++c) d.GlyphAtlas.set(c, boxes[c]);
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
