#include <gtest/gtest.h>

#include "drawing/glyphs.h"
#include "drawing_test_support.h"
#include "platform/prompts.h"

using namespace lumi;

namespace {

QPointF centre(const QRect& r) { return {r.x() + r.width() / 2.0, r.y() + r.height() / 2.0}; }

TEST(GlyphAtlas, EveryGlyphSitsCentredInItsCell) {
    startDrawing();
    const struct {
        int code;
        double x, y;
    } cells[] = {{34, 40, 40}, {41, 600, 40}, {44, 40, 120}, {63, 1560, 120}, {64, 40, 200}, {234, 840, 840}, {242, 1480, 840}};
    for (const auto& c : cells) {
        const QRect r = drawing().GlyphAtlas[static_cast<size_t>(c.code)];
        EXPECT_FALSE(r.isEmpty()) << c.code;
        EXPECT_NEAR(centre(r).x(), c.x, 1.0) << c.code;
        EXPECT_NEAR(centre(r).y(), c.y, 1.0) << c.code;
    }
    // Codes that are never printed keep a zero rectangle, which copies nothing.
    for (int code : {0, 29, 42, 43, 243, 300}) EXPECT_TRUE(drawing().GlyphAtlas[static_cast<size_t>(code)].isNull()) << code;
    // Every sign of the first music font left ink in its cell.
    const QImage& atlas = drawing().pic5->image();
    for (int code = 44; code <= 234; ++code) {
        const QRect cell(((code - 44) % 20) * 80, ((code - 44) / 20 + 1) * 80, 80, 80);
        bool ink = false;
        for (int y = cell.top(); y <= cell.bottom() && !ink; ++y)
            for (int x = cell.left(); x <= cell.right() && !ink; ++x) ink = qGray(atlas.pixel(x, y)) < 128;
        EXPECT_TRUE(ink) << "glyph " << code << " is blank";
    }
}

TEST(GlyphAtlas, TheDigitFontMovesDigitsAndTheirMetrics) {
    startDrawing();
    const QRect before = drawing().GlyphAtlas[35];
    const GlyphMetricsT m0 = drawing().GlyphMetrics;
    EXPECT_GT(m0.DigitHalfWidth, 0);
    EXPECT_GT(m0.DigitHalfHeight, 0);
    const QRect small0 = drawing().GlyphAtlas[236];
    model().FontTable[2].size = 28;
    BuildGlyphAtlas();
    const QRect after = drawing().GlyphAtlas[35];
    EXPECT_GT(after.width(), before.width());
    EXPECT_GT(drawing().GlyphMetrics.DigitHalfHeight, m0.DigitHalfHeight);
    EXPECT_NEAR(centre(after).x(), centre(before).x(), 1.0);
    // The small digits follow the system text font, not the note-digit font.
    EXPECT_EQ(drawing().GlyphAtlas[236], small0);
}

// On a 2x screen the page is a 2x picture; the atlas is drawn at the same
// ratio, so a digit copied from it has the fine edges the lyrics drawn
// directly on the page have, not the 2 x 2 blocks of a 1x glyph blown up.
TEST(GlyphAtlas, BuiltAtThePagesPixelRatio) {
    startDrawing();
    ImageSurface page(400, 300, 2.0);
    drawing().mainWindow = &page;
    BuildGlyphAtlas();
    ASSERT_TRUE(drawing().pic5);
    EXPECT_EQ(drawing().pic5->devicePixelRatio(), 2.0);
    EXPECT_EQ(drawing().pic5->image().size(), QSize(2 * kAtlasWidthPx, 2 * kAtlasHeightPx));
    // The rectangles stay in logical pixels, centred in their cells.
    EXPECT_NEAR(centre(drawing().GlyphAtlas[34]).x(), 40, 1.0);

    for (int glyph : {35, 38, 91}) {
        const QImage before = shown(page);
        model().CursorGlyph = glyph;
        DrawGlyph(3000, 2250);
        const QImage ink = inkAdded(before, shown(page));
        const QRect box = inkBox(ink);
        ASSERT_FALSE(box.isEmpty()) << glyph;
        // Centred on its point: 200, 150 logical pixels.
        EXPECT_NEAR(box.center().x() / 2.0, 200, 2) << glyph;
        EXPECT_NEAR(box.center().y() / 2.0, 150, 2) << glyph;
        bool fine = false;
        for (int y = box.top() & ~1; y < box.bottom() && !fine; y += 2)
            for (int x = box.left() & ~1; x < box.right() && !fine; x += 2) {
                const QRgb a = ink.pixel(x, y);
                fine = ink.pixel(x + 1, y) != a || ink.pixel(x, y + 1) != a || ink.pixel(x + 1, y + 1) != a;
            }
        EXPECT_TRUE(fine) << "glyph " << glyph << " is a 1x glyph scaled up";
    }
    drawing().mainWindow = nullptr;
}

// The atlas is black on white, so it is kept at one byte a pixel; the glyph
// copied from it onto a page is the same as from the full-format picture.
TEST(GlyphAtlas, KeptInGreyItDrawsTheSamePixels) {
    startDrawing();
    ASSERT_TRUE(drawing().pic5);
    const QImage grey = drawing().pic5->image();
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    const QImage full = grey.convertToFormat(QImage::Format_RGB32);
    for (int glyph : {35, 91, 200, 240}) {
        const QRect r = drawing().GlyphAtlas[static_cast<size_t>(glyph)];
        ASSERT_FALSE(r.isEmpty()) << glyph;
        ImageSurface a(120, 120), b(120, 120);
        a.blitAnd(grey, r, QPoint(10, 10));
        b.blitAnd(full, r, QPoint(10, 10));
        EXPECT_EQ(a.finish(), b.finish()) << glyph;
        EXPECT_NE(a.finish(), ImageSurface(120, 120).finish()) << glyph << " left no ink";
        EXPECT_EQ(AtlasGlyphImage(r), full.copy(r)) << glyph;
    }
    // A picture with a colour in it keeps its format; painting on a grey one
    // brings the full format back first.
    ImageSurface coloured(20, 20);
    coloured.finish();
    coloured.image().setPixel(3, 3, qRgb(200, 0, 0));
    coloured.finishAsGrey();
    EXPECT_EQ(coloured.image().format(), QImage::Format_RGB32);
    ImageSurface plain(20, 20);
    plain.finishAsGrey();
    EXPECT_EQ(plain.image().format(), QImage::Format_Grayscale8);
    plain.resume();
    EXPECT_EQ(plain.image().format(), QImage::Format_RGB32);
    plain.finish();
}

// The atlas is drawn on a grey picture from the start; what the painter
// leaves there must be what it leaves on the full format turned grey, for
// each of the atlas's fonts and at the pixel ratios of common screens.
TEST(GlyphAtlas, DrawnGreyFromTheStartItHasTheFullFormatsPixels) {
    startDrawing();
    const FontSpec& digits = model().FontTable[2];
    const struct {
        QString font;
        double size;
        bool bold;
        QList<int> codes;
    } runs[] = {
        {digits.name, digits.size, digits.bold != 0, {48, 49, 52, 55}},
        {QStringLiteral("Lxfont1"), 20, false, {44, 70, 91, 150, 234}},
        {QStringLiteral("Lxfont1"), 19, false, {50, 60, 69}},
        {model().TextFontName, 7, false, {48, 51, 55}},
    };
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        ImageSurface full(400, 200, dpr);
        ImageSurface grey(ImageSurface::Grey{}, 400, 200, dpr);
        int n = 0;
        for (const auto& run : runs)
            for (const int code : run.codes)
                for (ImageSurface* pic : {&full, &grey}) {
                    pic->setFont(run.font, run.size, run.bold);
                    // Whole and fractional pixels apart, as the atlas's centring gives.
                    pic->CurrentX = (n % 8) * 735 + 15 * 0.37 * (n % 3);
                    pic->CurrentY = (n / 8) * 1230 + 15 * 0.61 * (n % 2);
                    pic->print(QString(QChar(static_cast<char16_t>(code))));
                    if (pic == &grey) ++n;
                }
        full.finishAsGrey();
        const QImage& greyPixels = grey.finish();
        ASSERT_EQ(full.image().format(), QImage::Format_Grayscale8) << dpr;
        EXPECT_EQ(greyPixels, full.image()) << "pixel ratio " << dpr;
        EXPECT_NE(greyPixels, ImageSurface(ImageSurface::Grey{}, 400, 200, dpr).finish()) << "no ink at " << dpr;
    }
}

TEST(CheckScoreFonts, MissingFontsAreReportedAndReplaced) {
    startDrawing();
    auto boxes = std::make_shared<ScriptedPrompts>();
    setPrompts(boxes);
    Model& m = model();
    m.FontTable[0] = {QStringLiteral("細明體"), 22, 1};           // maps to an installed face
    m.FontTable[1] = {QStringLiteral("No Such Lyric Font"), 12, 1};
    m.FontTable[2] = {QStringLiteral("Nor This"), 16, 1};
    m.FontTable[3] = {QStringLiteral("Other Music"), 30, 1};
    m.FontTable[5] = {QStringLiteral("x"), 1, 1};
    CheckScoreFonts();
    EXPECT_EQ(boxes->shown().size(), 2u);
    EXPECT_EQ(boxes->shown()[0].text, m.MessageTable[Msg::MissingFont]);
    EXPECT_EQ(m.FontTable[0], (FontSpec{QStringLiteral("細明體"), 22, 1}));
    EXPECT_EQ(m.FontTable[1], (FontSpec{m.TextFontName, 12, 0}));
    EXPECT_EQ(m.FontTable[2], (FontSpec{m.FallbackFontName, 16, 0}));
    EXPECT_EQ(m.FontTable[3], (FontSpec{QStringLiteral("Lxfont1"), 20, 0}));
    EXPECT_EQ(m.FontTable[5], (FontSpec{m.TextFontName, 15, 0}));
    setPrompts(std::make_shared<ScriptedPrompts>());
}

TEST(Fonts, WindowsNamesMapToInstalledFaces) {
    EXPECT_EQ(Fonts::resolveFamily(QStringLiteral("細明體")), QStringLiteral("AR PL UMing TW"));
    EXPECT_EQ(Fonts::resolveFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(Fonts::isInstalled(QStringLiteral("新細明體")));
    EXPECT_TRUE(Fonts::isInstalled(QStringLiteral("宋体")));
    EXPECT_FALSE(Fonts::isInstalled(QStringLiteral("arial")));  // names compare exactly
    EXPECT_TRUE(Fonts::registerMusicFonts());
    EXPECT_TRUE(Fonts::installedFamilies().contains(QStringLiteral("Lxfont1")));
    EXPECT_TRUE(Fonts::installedFamilies().contains(QStringLiteral("Lxfont2")));
}

}  // namespace
