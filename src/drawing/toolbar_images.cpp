#include "toolbar_images.h"

#include "atlas.h"
#include "glyphs.h"
#include "platform/surface.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

constexpr int kPicture = 16;
// A sign too large for the picture is fitted into this many pixels, so a
// pixel of white stays on each side.
constexpr int kFitted = 14;
// Word signs are much wider than high; fitted to the width alone they would be
// a few pixels high and unreadable, so they may be narrowed up to this factor.
constexpr double kMostNarrowed = 2.0;

// A sign whose ink does not fit the 16 pixels (the word signs "cresc.",
// "allegro" and the like) drawn whole on a larger canvas and fitted into the
// picture, rather than cut at its edges.
QImage fittedPicture(int c, const QRectF& inkPx) {
    const int w = static_cast<int>(std::ceil(inkPx.right())) + 4;
    const int h = static_cast<int>(std::ceil(inkPx.bottom())) + 4;
    ImageSurface big(std::max(w, 1), std::max(h, 1));
    big.setFont(QStringLiteral("lxfont2"), 15);
    TextOutChar(big, 0, 0, c);
    const QRect ink = inkPx.toAlignedRect().intersected(QRect(0, 0, w, h));
    const QImage whole = big.finish().copy(ink);
    const double sx = std::min(1.0, static_cast<double>(kFitted) / ink.width());
    const double sy = std::min({1.0, static_cast<double>(kFitted) / ink.height(), sx * kMostNarrowed});
    const int tw = std::max(1, static_cast<int>(std::lround(ink.width() * sx)));
    const int th = std::max(1, static_cast<int>(std::lround(ink.height() * sy)));
    const QImage scaled = whole.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(kPicture, kPicture, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPoint((kPicture - tw) / 2, (kPicture - th) / 2), scaled);
    p.end();
    return out;
}

}  // namespace

ToolbarImages BuildToolbarImages(int first, int last) {
    ToolbarImages out;
    // The canvas: a 300-twip picture box whose inner area is 16 by 16 pixels.
    ImageSurface measure(kPicture, kPicture);
    measure.setFont(QStringLiteral("lxfont2"), 15);
    for (int c = std::max(first, kToolbarPictureFirst); c <= std::min(last, kToolbarPictureLast); ++c) {
        const QString ch(QChar(static_cast<char16_t>(c)));
        const int w = GlyphWidth(measure, c);
        const double h = measure.textHeight(ch);
        // Centred on the point 120, 120 twips, the middle of the area.
        const double x = roundHalfEven((120 - 15.0 * w / 2) / 15);
        const double y = roundHalfEven((120 - h / 2) / 15);
        const QRectF ink = measure.inkBounds(ch);
        const QRectF inkPx(ink.x() / 15, ink.y() / 15, ink.width() / 15, ink.height() / 15);
        const QRectF placed = inkPx.translated(x, y);
        // A sign reaching both edge columns is taken for one the picture cuts.
        const bool cut = placed.left() < 0.5 || placed.right() > kPicture - 0.5 || placed.top() < 0 ||
                         placed.bottom() > kPicture;
        if (!inkPx.isEmpty() && cut) {
            out.byKey.insert(QStringLiteral("a%1").arg(c), fittedPicture(c, inkPx));
            continue;
        }
        ImageSurface canvas(kPicture, kPicture);
        canvas.setFont(QStringLiteral("lxfont2"), 15);
        TextOutChar(canvas, x, y, c);
        out.byKey.insert(QStringLiteral("a%1").arg(c), canvas.finish().copy());
    }
    return out;
}

QImage InkFittedPicture(const QImage& sign) {
    QImage out(kPicture, kPicture, QImage::Format_RGB32);
    out.fill(Qt::white);
    // The ink in the sign's own pixels; a faint edge of smoothing counts.
    const QImage src = sign.convertToFormat(QImage::Format_RGB32);
    int left = src.width(), top = src.height(), right = -1, bottom = -1;
    for (int y = 0; y < src.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            if (qGray(line[x]) < 224) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return out;
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    // Sizes in the button's pixels: a picture drawn at a higher pixel ratio is as large as its ratio says.
    const double dpr = std::max<qreal>(1.0, sign.devicePixelRatio());
    const double w = ink.width() / dpr, h = ink.height() / dpr;
    const double sx = std::min(1.0, kFitted / w);
    const double sy = std::min({1.0, kFitted / h, sx * kMostNarrowed});
    const int tw = std::clamp(static_cast<int>(std::lround(w * sx)), 1, kFitted);
    const int th = std::clamp(static_cast<int>(std::lround(h * sy)), 1, kFitted);
    QImage cut = src.copy(ink);
    cut.setDevicePixelRatio(1);
    const QImage scaled = cut.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&out);
    p.drawImage(QPoint((kPicture - tw) / 2, (kPicture - th) / 2), scaled);
    p.end();
    return out;
}

QImage AtlasSignPicture(int glyph) {
    const DrawingState& d = drawing();
    EnsureGlyphAtlas();
    if (!d.pic5 || glyph <= 0 || glyph > kGlyphLast) return {};
    const QRect r = d.GlyphAtlas[static_cast<size_t>(glyph)].adjusted(-2, -2, 2, 2);
    if (r.width() <= 4 || r.height() <= 4) return {};
    // The glyph's printed box is mostly empty: scaled whole, a trill would be a few pixels high.
    return InkFittedPicture(AtlasGlyphImage(r));
}

}  // namespace lumi
