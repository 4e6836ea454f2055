#include <gtest/gtest.h>

#include <QFile>

#include <QDir>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "drawing_test_support.h"
#include "platform/files.h"

using namespace lumi;

namespace {

void draw(int code, double x, double y) {
    model().CursorGlyph = code;
    DrawGlyph(x, y);
}

TEST(DrawGlyph, WindowCopiesFromTheAtlasWithOneShotShifts) {
    RecordingSurface& win = startDrawing();
    const QRect flat = drawing().GlyphAtlas[53];
    drawing().GlyphShiftX = 9;
    draw(53, 3000, 4500);
    draw(53, 3000, 4500);
    ASSERT_EQ(win.log().size(), 2);
    const int cx = toInt32(3000 / 15.0 - flat.width() / 2.0), cy = toInt32(4500 / 15.0 - flat.height() / 2.0);
    EXPECT_EQ(win.log()[0], QStringLiteral("blit %1 %2 %3 %4 to %5 %6").arg(flat.x()).arg(flat.y()).arg(flat.width()).arg(flat.height()).arg(cx - 9).arg(cy));
    EXPECT_TRUE(win.log()[1].endsWith(QStringLiteral("to %1 %2").arg(cx).arg(cy)));
    // Digits take no shift on the window.
    const QRect one = drawing().GlyphAtlas[35];
    drawing().GlyphShiftY = 5;
    draw(35, 1500, 1500);
    EXPECT_TRUE(win.log().last().endsWith(QStringLiteral("to %1 %2").arg(toInt32(100 - one.width() / 2.0)).arg(toInt32(100 - one.height() / 2.0))));
    EXPECT_EQ(drawing().GlyphShiftY, 0);
}

TEST(DrawGlyph, DigitLineTakesTwipsAndLayers) {
    RecordingSurface& win = startDrawing();
    const int half = drawing().GlyphMetrics.DigitHalfWidth;
    drawing().GlyphShiftY = 1;
    draw(81, 3000, 4500);
    drawing().GlyphShiftX = 360;
    draw(81, 3000, 4500);
    EXPECT_TRUE(win.log()[0].startsWith(QStringLiteral("line %1 4560 %2 4560").arg(3000 - half).arg(3000 + half)));
    EXPECT_TRUE(win.log()[1].startsWith(QStringLiteral("line %1 4500 %2 4500").arg(3360 - half).arg(3360 + half)));
}

TEST(DrawGlyph, PaletteSignsAreCharactersOfTheSecondFont) {
    RecordingSurface& win = startDrawing();
    draw(1021, 3000, 4500);
    ASSERT_EQ(win.log().size(), 1);
    EXPECT_TRUE(win.log()[0].startsWith(QStringLiteral("textout 34 at "))) << win.log()[0].toStdString();
    EXPECT_TRUE(win.log()[0].contains(QStringLiteral("lxfont2 20")));
    const int w = GlyphWidth(win, 34);
    EXPECT_TRUE(win.log()[0].contains(QStringLiteral("at %1 ").arg(toInt32((3000 - 15.0 * w / 2) / 15))));
    // Codes with no drawing fail, for the repaint to handle.
    EXPECT_THROW(draw(301, 0, 0), VbError);
    EXPECT_THROW(draw(1240 + 100, 0, 0), VbError);
}

TEST(DrawGlyph, PrinterCentresEverySignOnItsPoint) {
    startDrawing();
    RecordingSurface printer(800, 600, /*printer=*/true);
    drawing().OutputDevice = &printer;
    model().PrintMode = 1;
    const struct {
        int code;
        int character;
        const char* font;
        double size;
    } cases[] = {{53, 53, "Lxfont1", 17}, {88, 88, "Lxfont1", 20}, {36, 50, "Arial", 15}, {240, 53, nullptr, 7}};
    for (const auto& c : cases) {
        printer.clearLog();
        drawing().GlyphShiftX = 2;  // 30 twips to the left on paper
        draw(c.code, 3000, 4500);
        ASSERT_EQ(printer.log().size(), 1) << c.code;
        const QString font = c.font ? QString::fromLatin1(c.font) : model().TextFontName;
        EXPECT_TRUE(printer.log()[0].endsWith(QStringLiteral("font %1 %2").arg(font).arg(c.size))) << printer.log()[0].toStdString();
        printer.setFont(font, c.size);
        const QString ch(QChar(static_cast<char16_t>(c.character)));
        const QStringList parts = printer.log()[0].split(' ');
        const double left = parts[3].toDouble(), top = parts[4].toDouble();
        EXPECT_NEAR(left + printer.textWidth(ch) / 2, 2970, 0.01) << c.code;
        EXPECT_NEAR(top + printer.textHeight(ch) / 2, 4500, 0.01) << c.code;
    }
    model().PrintMode = 0;
    drawing().OutputDevice = nullptr;
}

// A PDF page at 600 dots per inch: 2.4 twips per device pixel.
class PdfLog : public PrinterSurface {
public:
    using PrinterSurface::PrinterSurface;
    void textOutDevice(int x, int y, int code) override { at = QPoint(x, y); }
    QPoint at;
};

TEST(TextOutChar, PrinterPositionsScaleFromWindowPixels) {
    startDrawing();
    QTemporaryDir dir;
    QPdfWriter pdf(dir.path() + "/t.pdf");
    pdf.setResolution(600);
    PdfLog pr(&pdf);
    EXPECT_TRUE(IsPrinterTarget(&pr));
    TextOutChar(pr, 100, 40, 65);
    EXPECT_EQ(pr.at, QPoint(625, 250));
    pr.finish();
    RecordingSurface& win = startDrawing();
    EXPECT_FALSE(IsPrinterTarget(&win));
    EXPECT_FALSE(IsPrinterTarget(nullptr));
    TextOutChar(win, 100, 40, 65 + 256);  // the character is taken as a byte
    EXPECT_TRUE(win.log()[0].startsWith("textout 65 at 100 40"));
}

TEST(Separators, FieldsOfACellText) {
    const struct {
        const char* text;
        int n;
        int expected;
    } cases[] = {{"a~b~c", 1, 2}, {"a~b~c", 2, 4}, {"a~b~c", 3, 4}, {"abc", 1, 0}, {"abc", 3, 0}, {"~", 1, 1}, {"", 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SkipSeparators(QString::fromUtf8(c.text), "~", c.n), c.expected) << c.text << " " << c.n;
    EXPECT_EQ(SeparatorSpan("a~b~c", "~", 2, 1), 1);
    EXPECT_EQ(SeparatorSpan("漸強~細明體~False~False~", "~", 2, 1), 3);
}

TEST(DrawGlyph, AtlasCopiesCombineWithThePageByAnd) {
    startDrawing();
    ImageSurface page(200, 200, 1.0, QColor(0x80, 0x80, 0xFF));
    drawing().mainWindow = &page;
    draw(51, 1500, 1500);
    const QImage& img = page.finish();
    // The atlas is white around the sign: the page colour shows through there.
    EXPECT_EQ(img.pixel(100 - drawing().GlyphAtlas[51].width() / 2, 100 - drawing().GlyphAtlas[51].height() / 2) & 0xFFFFFF, 0x8080FFu);
    bool dark = false;
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x) dark = dark || qGray(img.pixel(x, y)) < 60;
    EXPECT_TRUE(dark);
    drawing().mainWindow = nullptr;
}

TEST(ToolbarImages, EveryPictureMadeInMemoryAndCentred) {
    startDrawing();
    const ToolbarImages images = BuildToolbarImages();
    EXPECT_EQ(images.byKey.size(), 222);
    EXPECT_EQ(images.forButton(121), images.byKey.value("a34"));
    EXPECT_EQ(images.forButton(340), images.byKey.value("a253"));
    for (auto it = images.byKey.begin(); it != images.byKey.end(); ++it) {
        EXPECT_EQ(it.value().size(), QSize(16, 16)) << it.key().toStdString();
        bool ink = false;
        for (int y = 0; y < 16 && !ink; ++y)
            for (int x = 0; x < 16 && !ink; ++x) ink = qGray(it.value().pixel(x, y)) < 128;
        EXPECT_TRUE(ink) << it.key().toStdString() << " is blank";
    }
    // A symmetric sign (the vertical bar of a242's neighbour set: the fermata a50) is centred on pixel 8.
    const QImage fermata = images.byKey.value("a50");
    int left = 16, right = -1;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qGray(fermata.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR((left + right) / 2.0, 7.5, 1.5);
}

// The pictures are made in memory: a file of the user's that bears a picture's
// name stays as it was, and no picture file is left in the program's folder.
TEST(ToolbarImages, NoPictureFileIsWrittenOrDeleted) {
    startDrawing();
    const QString mine = QDir(ProgramFolder()).filePath(QStringLiteral("40.bmp"));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own picture");
    }
    BuildToolbarImages();
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the user's own picture"));
    f.close();
    EXPECT_EQ(QDir(ProgramFolder()).entryList({"*.bmp"}), QStringList{QStringLiteral("40.bmp")});
    QFile::remove(mine);
}

// Word signs are far wider than a button: their pictures show them whole,
// fitted into the 16 pixels and high enough to read, where the centred
// character alone would be cut to "resc" or "llegr".
TEST(ToolbarImages, WideSignsAreFittedWholeNotCut) {
    startDrawing();
    const ToolbarImages images = BuildToolbarImages();
    for (auto it = images.byKey.begin(); it != images.byKey.end(); ++it) {
        const QRect ink = inkBox(it.value());
        ASSERT_FALSE(ink.isEmpty()) << it.key().toStdString();
        // Ink in both edge columns means a sign wider than the picture was cut.
        EXPECT_FALSE(ink.left() == 0 && ink.right() == 15) << it.key().toStdString();
    }
    // cresc., rit., dolce, allegro, arco.
    for (const char* key : {"a43", "a45", "a60", "a65", "a176"}) {
        const QRect ink = inkBox(images.byKey.value(QLatin1String(key)));
        EXPECT_GE(ink.width(), 10) << key;
        EXPECT_GE(ink.height(), 5) << key;
    }
}

}  // namespace
