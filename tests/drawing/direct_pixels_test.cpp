// The window picture writes glyph copies and one-pixel lines straight into
// its pixels; what it writes must be exactly what the painter draws.
#include <gtest/gtest.h>

#include "platform/surface.h"

#include <QImage>
#include <random>

using namespace lumi;

namespace {

// A page of many colours, so a wrong AND or a pixel too many shows.
void paintNoise(ImageSurface& s, unsigned seed) {
    std::mt19937 g(seed);
    QImage& img = s.image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xff000000u | (g() & 0xffffffu));
}

// A glyph-like source: greys with black, white and everything between.
QImage greySource(unsigned seed) {
    std::mt19937 g(seed);
    QImage src(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) src.scanLine(y)[x] = static_cast<uchar>(g() % 4 == 0 ? 255 : g());
    return src;
}

TEST(DirectPixels, GlyphCopiesMatchThePainter) {
    const QImage grey = greySource(7);
    const QImage colour = greySource(8).convertToFormat(QImage::Format_RGB32);
    const struct {
        QRect from;
        QPoint to;
    } cases[] = {
        {{3, 2, 20, 15}, {10, 12}},    // inside the page
        {{0, 0, 40, 30}, {-7, -5}},    // over the top-left corner
        {{5, 5, 30, 20}, {50, 40}},    // over the bottom-right corner
        {{1, 1, 10, 10}, {-30, 5}},    // wholly left of the page
        {{0, 0, 1, 1}, {0, 0}},        // one pixel
        {{39, 29, 1, 1}, {59, 44}},    // the page's last pixel
    };
    for (const QImage* src : {&grey, &colour}) {
        for (const auto& c : cases) {
            ImageSurface direct(60, 45), painted(60, 45);
            paintNoise(direct, 1);
            paintNoise(painted, 1);
            direct.blitAnd(*src, c.from, c.to);
            painted.Surface::blitAnd(*src, c.from, c.to);
            EXPECT_EQ(direct.finish(), painted.finish()) << src->format() << " from " << c.from.x() << "," << c.from.y()
                                                         << " to " << c.to.x() << "," << c.to.y();
        }
    }
}

TEST(DirectPixels, AChangedPictureIsCopiedAsItIsNow) {
    // The copy skips what is white in the source: after the source changed,
    // the white it had is no longer what it has.
    QImage src = greySource(5);
    for (int y = 0; y < src.height(); ++y) std::fill_n(src.scanLine(y), src.width(), uchar{255});
    src.scanLine(10)[10] = 0;
    ImageSurface direct(60, 45), painted(60, 45);
    paintNoise(direct, 6);
    paintNoise(painted, 6);
    const QRect r(0, 0, 40, 30);
    direct.blitAnd(src, r, QPoint(3, 3));
    src.scanLine(25)[35] = 40;
    src.scanLine(0)[0] = 90;
    direct.blitAnd(src, r, QPoint(9, 7));
    painted.Surface::blitAnd(src, r, QPoint(9, 7));
    // AND in any order gives the same page: the first copy with the source as it was.
    src.scanLine(25)[35] = 0xff;
    src.scanLine(0)[0] = 0xff;
    painted.Surface::blitAnd(src, r, QPoint(3, 3));
    EXPECT_EQ(direct.finish(), painted.finish());
}

TEST(DirectPixels, OnePixelLinesMatchThePainter) {
    // Twips at 15 a pixel: whole pixels, halves and the fifteenths between,
    // both ways along a row and down a column, up to the page's edges.
    std::mt19937 g(3);
    std::uniform_int_distribution<int> twips(0, 59 * 15);
    std::vector<std::array<double, 4>> lines{{0, 0, 885, 0},     {885, 660, 0, 660}, {0, 0, 0, 660},
                                             {885, 660, 885, 0}, {7.5, 22.5, 300, 22.5}, {100, 37, 100, 38}};
    for (int i = 0; i < 400; ++i) {
        const double a = twips(g), b = twips(g), at = twips(g) * 660 / 885;
        if (i % 2) lines.push_back({a, at, b, at});
        else lines.push_back({at, a * 660 / 885, at, b * 660 / 885});
    }
    ImageSurface direct(60, 45), painted(60, 45);
    for (const auto& l : lines) {
        paintNoise(direct, 2);
        paintNoise(painted, 2);
        direct.ForeColor = painted.ForeColor = QColor(10, 200, 30);
        direct.line(l[0], l[1], l[2], l[3]);
        painted.Surface::line(l[0], l[1], l[2], l[3]);
        ASSERT_EQ(direct.finish(), painted.finish()) << l[0] << " " << l[1] << " " << l[2] << " " << l[3];
        EXPECT_EQ(direct.CurrentX, l[2]);
        EXPECT_EQ(direct.CurrentY, l[3]);
        direct.resume();
        painted.resume();
    }
}

TEST(DirectPixels, WhatThePixelsCannotShowGoesThroughThePainter) {
    // A clip, a transform, a 2x picture, a dashed or wide or see-through pen,
    // a slanted line or one reaching off the page: each looks the same either way.
    const QImage grey = greySource(9);
    const struct {
        const char* what;
        qreal dpr;
        int style, width, alpha;
        bool clip, moved;
        std::array<double, 4> line;
    } cases[] = {
        {"clip", 1, 0, 1, 255, true, false, {30, 150, 600, 150}},
        {"transform", 1, 0, 1, 255, false, true, {30, 150, 600, 150}},
        {"2x", 2, 0, 1, 255, false, false, {30, 150, 600, 150}},
        {"dashed", 1, 1, 1, 255, false, false, {30, 150, 600, 150}},
        {"wide", 1, 0, 3, 255, false, false, {30, 150, 600, 150}},
        {"see-through", 1, 0, 1, 128, false, false, {30, 150, 600, 150}},
        {"slanted", 1, 0, 1, 255, false, false, {30, 150, 600, 400}},
        {"off the page", 1, 0, 1, 255, false, false, {-300, 150, 1200, 150}},
    };
    for (const auto& c : cases) {
        ImageSurface direct(60, 45, c.dpr), painted(60, 45, c.dpr);
        for (ImageSurface* s : {&direct, &painted}) {
            paintNoise(*s, 4);
            if (c.clip) s->painter().setClipRect(QRect(5, 5, 30, 30));
            if (c.moved) s->painter().translate(3, 2);
            s->DrawStyle = c.style;
            s->DrawWidth = c.width;
            s->ForeColor = QColor(200, 0, 0, c.alpha);
        }
        direct.blitAnd(grey, QRect(0, 0, 40, 30), QPoint(4, 3));
        painted.Surface::blitAnd(grey, QRect(0, 0, 40, 30), QPoint(4, 3));
        direct.line(c.line[0], c.line[1], c.line[2], c.line[3]);
        painted.Surface::line(c.line[0], c.line[1], c.line[2], c.line[3]);
        EXPECT_EQ(direct.finish(), painted.finish()) << c.what;
    }
}

}  // namespace
