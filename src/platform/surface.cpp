/*
 * Draws lines, boxes, arcs, text and pictures with a QPainter for callers that measure in twips,
 * keeping a current position that printing starts from and moves. begin must come before any
 * drawing and end gives the device up; in between, fonts and text measures are cached, as a
 * repaint asks for the same ones again and again. The image surface writes pixels itself where the
 * painter's state is plain enough for the result to be the same, and otherwise falls back to the
 * painter. The recording surface logs each call and then draws it as the image surface does.
 */
#include "surface.h"
#include "perthread.h"

#include <atomic>

#include "fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <cmath>
#include <map>
#include <unordered_map>
#include <tuple>
#include <numbers>

namespace lumi {

void Surface::begin(QPaintDevice* device) {
    device_ = device;
    painter_ = std::make_unique<QPainter>(device);
    // A new painter starts from Qt's defaults, so the hints are set at every begin. Lines stay
    // hard-edged while text is smoothed.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

void Surface::end() {
    // device_ is kept, so texts can still be measured after the painter has gone.
    if (painter_) painter_->end();
    painter_.reset();
}

// An inch is 1440 twips: at 15 twips per pixel this gives 96.
double Surface::dpiX() const { return 1440.0 / twipsPerPixelX(); }
double Surface::dpiY() const { return 1440.0 / twipsPerPixelY(); }

bool Surface::musicFont() const { return Fonts::isMusicFont(FontName); }

namespace {

// Counts the changes of the installed fonts, after which a text may be drawn
// in another font than before.
std::atomic<int> fontsChanged{0};

int fontGeneration() {
    static QPointer<QGuiApplication> watched;
    // Connects once an application object exists. The QPointer turns null when that object is
    // destroyed, so a later one is connected afresh. The extra count covers changes made before
    // anyone was listening.
    if (!watched && qGuiApp) {
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++fontsChanged; });
        watched = qGuiApp;
        ++fontsChanged;
    }
    return fontsChanged;
}

}  // namespace

int FontDatabaseGeneration() { return fontGeneration(); }

const QFont& Surface::textFont() const { return currentFont().font; }

const QFontMetricsF& Surface::textMetrics() const { return currentFont().metrics; }

Surface::TextFont& Surface::currentFont() const {
    // Point sizes follow the device: 96 dots per inch on the window picture.
    const int pixels = std::max(1, static_cast<int>(std::lround(FontSize * dpiY() / 72.0)));
    const QString family = Fonts::resolveFamily(FontName);
    const auto same = [&](const TextFont& f) {
        return f.pixels == pixels && f.bold == FontBold && f.italic == FontItalic && f.family == family;
    };
    // A repaint prints text after text in a few fonts: each font, its metrics
    // and the widths of its texts are made once for the device drawn on.
    const int generation = fontGeneration();
    // Metrics belong to a device and a set of installed fonts, so a change of either empties the
    // list, as does reaching 32 fonts. References handed out by textFont and textMetrics die with
    // it: use them before asking for another font.
    if (fontsDevice_ != device_ || fontsGeneration_ != generation || fonts_.size() >= 32) {
        fonts_.clear();
        current_ = nullptr;
        fontsDevice_ = device_;
        fontsGeneration_ = generation;
    }
    // Texts in a row mostly share a font, so the last one is tried before the list is searched.
    if (current_ && same(*current_)) return *current_;
    current_ = nullptr;
    for (const auto& f : fonts_)
        if (same(*f)) current_ = f.get();
    if (!current_) {
        QFont f(family);
        f.setPixelSize(pixels);
        f.setBold(FontBold);
        f.setItalic(FontItalic);
        // Each entry is held by pointer, so current_ stays good when the list grows.
        fonts_.push_back(std::make_unique<TextFont>(TextFont{family, pixels, FontBold, FontItalic, f, QFontMetricsF(f, device_), {}}));
        current_ = fonts_.back().get();
    }
    return *current_;
}

// The pixel size keeps its fraction here, where currentFont rounds it to a whole number.
QRawFont Surface::rawFont() const { return Fonts::musicRawFont(FontName, FontSize * dpiY() / 72.0, isPrinter()); }

QPen Surface::pen() const {
    QPen p(ForeColor);
    // A width of 0 or less draws as 1. Any style but 1 and 2 is solid.
    p.setWidthF(std::max(1, DrawWidth));
    p.setStyle(DrawStyle == 1 ? Qt::DashLine : DrawStyle == 2 ? Qt::DotLine : Qt::SolidLine);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void Surface::line(double x1, double y1, double x2, double y2) {
    painter_->setPen(pen());
    painter_->drawLine(toDevice(x1, y1), toDevice(x2, y2));
    CurrentX = x2;
    CurrentY = y2;
}

void Surface::box(double x1, double y1, double x2, double y2, bool filled) {
    // The corners may come in any order; the current position still ends at the second one as
    // given.
    const QRectF r(toDevice(std::min(x1, x2), std::min(y1, y2)), toDevice(std::max(x1, x2), std::max(y1, y2)));
    painter_->setPen(pen());
    // The filled form paints the area only: fillRect takes no notice of the pen, so there is no
    // outline.
    if (filled)
        painter_->fillRect(r, ForeColor);
    else
        painter_->drawRect(r);
    CurrentX = x2;
    CurrentY = y2;
}

void Surface::circle(double cx, double cy, double radius, double start, double end, double aspect) {
    painter_->setPen(pen());
    // Basic measures the radius along the longer axis.
    double rx = radius, ry = radius * aspect;
    // With a radius of 600, an aspect of 2 gives 600 down and 300 across, and an aspect of 0.5
    // gives 600 across and 300 down.
    if (aspect > 1) {
        ry = radius;
        rx = radius / aspect;
    }
    const QPointF c = toDevice(cx, cy);
    // Each radius is divided by the scale of its own axis, so a circle stays round on a device
    // whose two resolutions differ.
    const QRectF r(c.x() - rx / twipsPerPixelX(), c.y() - ry / twipsPerPixelY(), 2 * rx / twipsPerPixelX(),
                   2 * ry / twipsPerPixelY());
    // Two zero angles stand for the whole ellipse.
    if (start == 0 && end == 0) {
        painter_->drawEllipse(r);
    } else {
        // Angles are in radians and their signs are dropped. An end before the start goes on
        // through zero: from 3π/2 to π/2 the difference is -π, which becomes π. Qt counts in
        // sixteenths of a degree, so that arc starts at 4320 and spans 2880.
        const double a0 = std::fabs(start), a1 = std::fabs(end);
        double span = a1 - a0;
        if (span < 0) span += 2 * std::numbers::pi;
        painter_->drawArc(r, static_cast<int>(std::lround(a0 * 180 / std::numbers::pi * 16)),
                          static_cast<int>(std::lround(span * 180 / std::numbers::pi * 16)));
    }
    CurrentX = cx;
    CurrentY = cy;
}

void Surface::print(const QString& text) {
    // The current position is the top left of the text, while Qt draws from the baseline; hence
    // the ascent added in both branches.
    const QPointF p = toDevice(CurrentX, CurrentY);
    painter_->setPen(ForeColor);
    if (musicFont()) {
        const QRawFont raw = rawFont();
        // If the raw font cannot be had, nothing is drawn.
        if (raw.isValid()) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(text);
            QList<QPointF> pos;
            double x = p.x();
            const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs);
            // Glyphs are placed one after another by their own advances, the same ones textWidth
            // adds up, so the ink and the current position keep in step.
            for (int i = 0; i < glyphs.size(); ++i) {
                pos << QPointF(x, p.y() + raw.ascent());
                x += adv[i].x();
            }
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(pos);
            painter_->drawGlyphRun(QPointF(0, 0), run);
        }
    } else {
        painter_->setFont(textFont());
        const QFontMetricsF& fm = textMetrics();
        painter_->drawText(QPointF(p.x(), p.y() + fm.ascent()), text);
    }
    // Moves along the line only; CurrentY is left for the caller to change.
    CurrentX += textWidth(text);
}

double Surface::textWidth(const QString& text) {
    double px = 0;
    if (musicFont()) {
        // As with their ink, the advances of the music fonts never change:
        // each text is measured once (the font engine loads every glyph
        // again for each measure).  The key is the raw font's own.
        struct Key {
            qint64 font;  // pixel size in 64ths, Lxfont1 or Lxfont2, printer or not
            QString text;
            bool operator==(const Key&) const = default;
        };
        struct KeyHash {
            size_t operator()(const Key& k) const { return qHash(k.text, static_cast<size_t>(k.font)); }
        };
        // One per thread: the start draws its toolbar pictures on a thread of their own.
        static PerThread<std::unordered_map<Key, double, KeyHash>> perThread;
        auto& known = perThread.get();
        const int px64 = static_cast<int>(FontSize * dpiY() / 72.0 * 64);
        Key key{(static_cast<qint64>(px64) << 2) | (FontName.at(5) == QLatin1Char('2') ? 2 : 0) | (isPrinter() ? 1 : 0), text};
        auto it = known.find(key);
        if (it == known.end()) {
            const QRawFont raw = rawFont();
            if (raw.isValid())
                for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text))) px += a.x();
            // Emptied before the new entry goes in, so that the iterator taken from emplace stays
            // good for the read below.
            if (known.size() >= 4096) known.clear();
            it = known.emplace(std::move(key), px).first;
        }
        px = it->second;
    } else {
        TextFont& f = currentFont();
        // Widths live inside their font's entry, so they are dropped together with it when the
        // fonts are cleared.
        auto it = f.widths.find(text);
        if (it == f.widths.end()) {
            if (f.widths.size() >= 1024) f.widths.clear();
            it = f.widths.insert(text, f.metrics.horizontalAdvance(text));
        }
        px = *it;
    }
    // The caches hold pixels and the scale is applied on the way out, so one entry does for every
    // surface with the same key.
    return px * twipsPerPixelX();
}

double Surface::textHeight(const QString&) {
    double px = 0;
    if (musicFont()) {
        const QRawFont raw = rawFont();
        // The height is the font's, whatever the text: even an empty one is a full line high.
        if (raw.isValid()) px = raw.ascent() + raw.descent();
    } else {
        const QFontMetricsF& fm = textMetrics();
        px = fm.ascent() + fm.descent();
    }
    return px * twipsPerPixelY();
}

QRectF Surface::musicInk(const QString& text) const {
    const QRawFont raw = rawFont();
    QRectF px;
    if (!raw.isValid()) return px;
    double x = 0;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < glyphs.size(); ++i) {
        // Outlines are measured from the baseline, upwards being negative. Adding the ascent makes
        // the top of the text zero: with an ascent of 12, an outline from -10 to 2 lies from 2 to
        // 14. A glyph without ink, such as a space, adds no area but still moves x on.
        const QRectF g = raw.pathForGlyph(glyphs[i]).boundingRect();
        if (!g.isEmpty()) px |= g.translated(x, raw.ascent());
        x += adv[i].x();
    }
    return px;
}

QRectF Surface::inkBounds(const QString& text) {
    QRectF px;
    if (musicFont()) {
        // The outlines of the music fonts never change while the program
        // runs (their raw fonts are kept for good): each text's ink is
        // worked out from its outlines once.
        using InkKey = std::tuple<QString, int, bool, QString>;
        static PerThread<std::map<InkKey, QRectF>> perThread;
        auto& known = perThread.get();
        // The size is cut to 64ths of a pixel: 12 points at 96 dots per inch is 16 pixels, or
        // 1024. The lower-cased name lets different spellings of one font share their entries.
        InkKey key{FontName.toLower(), static_cast<int>(FontSize * dpiY() / 72.0 * 64), isPrinter(), text};
        auto it = known.find(key);
        if (it == known.end()) {
            if (known.size() >= 4096) known.clear();
            it = known.emplace(std::move(key), musicInk(text)).first;
        }
        px = it->second;
    } else {
        const QFontMetricsF& fm = textMetrics();
        const QRectF g = fm.tightBoundingRect(text);
        // These bounds too are relative to the baseline and are moved down to the top of the text.
        if (!g.isEmpty()) px = g.translated(0, fm.ascent());
    }
    // Text without ink gives a null rectangle, which printInkCentred takes as its sign to centre
    // by width and height.
    if (px.isEmpty()) return {};
    return {px.x() * twipsPerPixelX(), px.y() * twipsPerPixelY(), px.width() * twipsPerPixelX(),
            px.height() * twipsPerPixelY()};
}

void Surface::printInkCentred(const QString& text, double x, double y) {
    const QRectF ink = inkBounds(text);
    // The centre is relative to where printing starts. Ink from 30 to 90 has its centre at 60, so
    // for an x of 1000 the text is printed from 940. Afterwards the current position is at the end
    // of the text, not at x, y.
    const QPointF centre = ink.isEmpty() ? QPointF(textWidth(text) / 2, textHeight(text) / 2) : ink.center();
    CurrentX = x - centre.x();
    CurrentY = y - centre.y();
    print(text);
}

void Surface::textOutDevice(int x, int y, int code) {
    // The place is given in device pixels and only the low byte of the code is used, so 0x141
    // prints as 0x41. print moves the current position, which is put back afterwards.
    const double saveX = CurrentX, saveY = CurrentY;
    CurrentX = x * twipsPerPixelX();
    CurrentY = y * twipsPerPixelY();
    print(QString(QChar(static_cast<char16_t>(code & 0xFF))));
    CurrentX = saveX;
    CurrentY = saveY;
}

int Surface::glyphWidth(int code) {
    const QString ch(QChar(static_cast<char16_t>(code)));
    return static_cast<int>(std::lround(textWidth(ch) / twipsPerPixelX()));
}

void Surface::blitAnd(const QImage& source, const QRect& sourceRect, const QPoint& target) {
    if (sourceRect.isEmpty()) return;
    // Joining by AND lets white leave the page as it is and black cover it, so overlapping glyph
    // boxes do not wipe each other out.
    painter_->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const qreal dpr = source.devicePixelRatio();
    // The rectangle is in logical pixels but drawImage reads real ones. At a ratio of 2, an 8 by 8
    // piece at 10, 0 is read as 16 by 16 at 20, 0 and drawn 8 by 8.
    const QRectF from(sourceRect.x() * dpr, sourceRect.y() * dpr, sourceRect.width() * dpr, sourceRect.height() * dpr);
    painter_->drawImage(QRectF(target, QSizeF(sourceRect.size())), source, from);
    // Left in the AND mode, later drawing would mix with the page, and plainPixels would refuse
    // every shortcut.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Surface::clear(const QColor& colour) {
    painter_->save();
    // Without the transform the rectangle starts at the device's own corner. Source mode replaces
    // what is there, even with a translucent colour. save and restore give the caller's settings
    // back.
    painter_->resetTransform();
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(0, 0, device_->width(), device_->height()), colour);
    painter_->restore();
    CurrentX = CurrentY = 0;
}

ImageSurface::ImageSurface(int widthPx, int heightPx, qreal dpr, const QColor& background)
    : ImageSurface(widthPx, heightPx, dpr, background, QImage::Format_RGB32) {}

ImageSurface::ImageSurface(Grey, int widthPx, int heightPx, qreal dpr)
    : ImageSurface(widthPx, heightPx, dpr, Qt::white, QImage::Format_Grayscale8) {}

// Sizes are given in logical pixels: 100 at a ratio of 1.5 makes an image 150 wide.
ImageSurface::ImageSurface(int widthPx, int heightPx, qreal dpr, const QColor& background, QImage::Format format)
    : image_(QSize(static_cast<int>(std::lround(widthPx * dpr)), static_cast<int>(std::lround(heightPx * dpr))), format) {
    image_.setDevicePixelRatio(dpr);
    // 96 dots per inch: 15 twips per logical pixel.
    image_.setDotsPerMeterX(3780);
    image_.setDotsPerMeterY(3780);
    image_.fill(background);
    // Last, because the painter takes the ratio and the resolution from the image when it starts.
    begin(&image_);
}

// image_ is destroyed before the base class and its painter, so the painter has to let go of it
// here.
ImageSurface::~ImageSurface() { end(); }

const QImage& ImageSurface::finish() {
    // Ends the painter first, so that the image can be read or drawn elsewhere. Nothing may be
    // drawn on this surface again until resume.
    end();
    return image_;
}

void ImageSurface::resume() {
    if (painter_) return;
    // A picture reduced to grey could not take colour again, and the direct pixel writes need
    // RGB32. The new painter starts without the old one's transform or clipping.
    if (image_.format() == QImage::Format_Grayscale8) image_ = image_.convertToFormat(QImage::Format_RGB32);
    begin(&image_);
}

void ImageSurface::finishAsGrey() {
    end();
    if (image_.format() != QImage::Format_RGB32) return;
    // One pass that writes the grey copy while it checks: an atlas is
    // rebuilt for every new or loaded score, so this runs at every start.
    // A grey picture drawn back onto colour gives (v, v, v), so a picture
    // whose every pixel is (v, v, v) comes back the same.
    const int w = image_.width(), h = image_.height();
    QImage grey(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        uchar* out = grey.scanLine(y);
        uint differs = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            // Shifted by 8, green lines up with blue and red with green, so the low 16 bits are
            // zero only if all three match. 0xFF202020 gives 0x2020 ^ 0x2020 = 0; 0xFF202120 gives
            // 0x2120 ^ 0x2021 = 0x0101.
            differs |= (p ^ (p >> 8)) & 0xFFFFu;
            out[x] = static_cast<uchar>(p);
        }
        // Tested once a row to keep the inner loop free of branches. One coloured pixel is enough
        // to drop the copy and keep image_ as it was.
        if (differs) return;
    }
    // A new QImage has a ratio of 1 and a default resolution; without these the picture would be
    // drawn at another size.
    grey.setDevicePixelRatio(image_.devicePixelRatio());
    grey.setDotsPerMeterX(image_.dotsPerMeterX());
    grey.setDotsPerMeterY(image_.dotsPerMeterY());
    image_ = std::move(grey);
}

bool ImageSurface::plainPixels() const {
    // When this holds, a device position is also a pixel's place in memory and a drawn colour
    // simply replaces what was there. The direct routes in blitAnd and line depend on both. After
    // finish there is no painter and the answer is false.
    if (!painter_ || image_.format() != QImage::Format_RGB32 || image_.devicePixelRatio() != 1.0) return false;
    const QPainter& p = *painter_;
    return p.transform().isIdentity() && !p.hasClipping() && p.opacity() == 1.0 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The box of a grey picture's rectangle that holds anything but white: the
// rest of a copy by AND leaves the page as it is.
static QRect nonWhiteBox(const QImage& grey, const QRect& r) {
    // Starts inside out, so the first dark pixel sets all four sides. For columns 10 to 17, left
    // begins at 18 and right at 9; if nothing is found left is still the greater, and the result
    // is empty. The rectangle must lie inside the picture, as the rows are read unchecked.
    int left = r.right() + 1, right = r.left() - 1, top = r.bottom() + 1, bottom = r.top() - 1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            if (line[x] == 0xff) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect ImageSurface::inkOf(const QImage& grey, const QRect& r) {
    // A picture someone paints on may change under the same key: not kept.
    if (grey.paintingActive()) return nonWhiteBox(grey, r);
    // Qt gives a changed picture a new cacheKey, so a box worked out for its former contents is
    // not found again.
    const InkKey key{grey.cacheKey(), r.x(), r.y(), r.width(), r.height()};
    if (auto it = inkBoxes_.find(key); it != inkBoxes_.end()) return it->second;
    // The atlas has a few hundred glyphs; anything past that is not worth keeping.
    if (inkBoxes_.size() >= 4096) inkBoxes_.clear();
    return inkBoxes_.emplace(key, nonWhiteBox(grey, r)).first->second;
}

void ImageSurface::blitAnd(const QImage& source, const QRect& sourceRect, const QPoint& target) {
    if (sourceRect.isEmpty()) return;
    const bool grey = source.format() == QImage::Format_Grayscale8;
    // The loops below read and write memory with no checks of their own, so the formats, the
    // ratios and the source rectangle are settled here. Anything else goes to the painter.
    if (!plainPixels() || source.devicePixelRatio() != 1.0 || (!grey && source.format() != QImage::Format_RGB32) ||
        !source.rect().contains(sourceRect)) {
        Surface::blitAnd(source, sourceRect, target);
        return;
    }
    // White leaves the page as it is, and a glyph's box is mostly white.
    const QRect from = grey ? inkOf(source, sourceRect) : sourceRect;
    if (from.isEmpty()) return;
    // The target moves by as much as was trimmed. With a source at 40, 0, ink from 45, 3 and a
    // target of 100, 50, the copy lands at 105, 53.
    const QPoint to = target + (from.topLeft() - sourceRect.topLeft());
    // The part of the copy that lands on the picture.
    const QRect onPage = QRect(to, from.size()) & image_.rect();
    if (onPage.isEmpty()) return;
    // What was cut off at the page's edge is skipped in the source as well. If the ink at 45 would
    // land at -2, the visible part starts at 0 and is read from 45 + 0 + 2 = 47.
    const int sx = from.x() + onPage.x() - to.x();
    const int sy = from.y() + onPage.y() - to.y();
    // The painter writes these very pixels: no detach, no copy of the page.
    uchar* page = const_cast<uchar*>(image_.constBits());
    const qsizetype pageStride = image_.bytesPerLine();
    const uchar* bits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    const int w = onPage.width();
    for (int y = 0; y < onPage.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(page + (onPage.y() + y) * pageStride) + onPage.x();
        const uchar* in = bits + (sy + y) * sourceStride;
        // A grey value is spread over the three channels, 0x80 becoming 0x808080, and joined by
        // AND. The top byte is set again each time, since RGB32 expects it to be 0xff.
        if (grey) {
            const uchar* g = in + sx;
            for (int x = 0; x < w; ++x) out[x] = (out[x] & (0xff000000u | g[x] * 0x010101u)) | 0xff000000u;
        } else {
            const auto* c = reinterpret_cast<const QRgb*>(in) + sx;
            for (int x = 0; x < w; ++x) out[x] = (out[x] & c[x]) | 0xff000000u;
        }
    }
}

void ImageSurface::line(double x1, double y1, double x2, double y2) {
    const QPointF a = toDevice(x1, y1), b = toDevice(x2, y2);
    const bool across = a.y() == b.y() && a.x() != b.x();
    const bool down = a.x() == b.x() && a.y() != b.y();
    // Inside the picture the painter clips nothing; the negated tests also refuse NaN.
    const auto inside = [this](const QPointF& p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() <= image_.width() - 1 && p.y() <= image_.height() - 1;
    };
    // Only a thin, solid, opaque line exactly along an axis, with both ends on the picture, is
    // written directly. The test on the ends is also what keeps the writes below within the image.
    if (!(across || down) || DrawStyle != 0 || DrawWidth > 1 || ForeColor.alpha() != 255 || !inside(a) ||
        !inside(b) || !plainPixels()) {
        Surface::line(x1, y1, x2, y2);
        return;
    }
    // The painter's one-pixel lines run in 26.6 fixed point, cut towards
    // zero: along the line a pixel is filled when its centre lies between the
    // ends, across it the pixel the line's position falls in.
    const auto fixed = [](double v) { return static_cast<int>(v * 64.); };
    const double from = across ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
    const double to = across ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
    // From 2.25 to 6.75 the ends are 144 and 432 in 64ths; adding 32 and shifting gives 2 and 7,
    // so pixels 2 to 6 are filled. A position of 3.9 across the line is 249, which falls in pixel
    // 3.
    const int first = (fixed(from) + 32) >> 6, end = (fixed(to) + 32) >> 6;
    const int at = fixed(across ? a.y() : a.x()) >> 6;
    const QRgb colour = ForeColor.rgba();
    uchar* page = const_cast<uchar*>(image_.constBits());
    const qsizetype stride = image_.bytesPerLine();
    if (across) {
        auto* out = reinterpret_cast<QRgb*>(page + at * stride);
        for (int x = first; x < end; ++x) out[x] = colour;
    } else {
        for (int y = first; y < end; ++y) reinterpret_cast<QRgb*>(page + y * stride)[at] = colour;
    }
    // The painter's route sets these in Surface::line; the direct one has to do it itself.
    CurrentX = x2;
    CurrentY = y2;
}

// The device is only pointed to and must outlive the surface, which asks it for its resolution at
// every conversion. Having come in as a paged device, it can be cast back to one in newPage.
PrinterSurface::PrinterSurface(QPagedPaintDevice* device) { begin(device); }
PrinterSurface::~PrinterSurface() { end(); }

// At 600 dots per inch a pixel is 2.4 twips.
double PrinterSurface::twipsPerPixelX() const { return 1440.0 / device_->logicalDpiX(); }
double PrinterSurface::twipsPerPixelY() const { return 1440.0 / device_->logicalDpiY(); }
bool PrinterSurface::newPage() { return static_cast<QPagedPaintDevice*>(device_)->newPage(); }
void PrinterSurface::finish() { end(); }
int PrinterSurface::printQuality() const { return device_->logicalDpiX(); }

RecordingSurface::RecordingSurface(int w, int h, bool printer) : ImageSurface(w, h), printer_(printer) {}

QString RecordingSurface::fontTag() const {
    return QStringLiteral("%1 %2%3%4").arg(FontName).arg(FontSize).arg(FontBold ? " bold" : "").arg(FontItalic ? " italic" : "");
}

void RecordingSurface::line(double x1, double y1, double x2, double y2) {
    log_ << QStringLiteral("line %1 %2 %3 %4 w%5 c%6").arg(x1).arg(y1).arg(x2).arg(y2).arg(DrawWidth).arg(ForeColor.name());
    // Named with its class, the call draws without coming back to this override, so one line makes
    // one entry.
    ImageSurface::line(x1, y1, x2, y2);
}

void RecordingSurface::box(double x1, double y1, double x2, double y2, bool filled) {
    log_ << QStringLiteral("box %1 %2 %3 %4%5").arg(x1).arg(y1).arg(x2).arg(y2).arg(filled ? " filled" : "");
    ImageSurface::box(x1, y1, x2, y2, filled);
}

void RecordingSurface::circle(double cx, double cy, double r, double s, double e, double a) {
    log_ << QStringLiteral("circle %1 %2 %3 %4 %5 %6").arg(cx).arg(cy).arg(r).arg(s).arg(e).arg(a);
    ImageSurface::circle(cx, cy, r, s, e, a);
}

void RecordingSurface::print(const QString& text) {
    QString shown;
    // Characters outside printable ASCII are written as their code in hex, 0xE9 as \xe9, which
    // keeps the log plain text.
    for (QChar c : text) shown += c.unicode() < 0x20 || c.unicode() > 0x7E ? QStringLiteral("\\x%1").arg(c.unicode(), 0, 16) : QString(c);
    // Logged before drawing, because print moves the current position and the entry must show
    // where the text began.
    log_ << QStringLiteral("print \"%1\" at %2 %3 font %4").arg(shown).arg(CurrentX).arg(CurrentY).arg(fontTag());
    ImageSurface::print(text);
}

void RecordingSurface::textOutDevice(int x, int y, int code) {
    log_ << QStringLiteral("textout %1 at %2 %3 font %4").arg(code).arg(x).arg(y).arg(fontTag());
    // The base version prints through the virtual print, which comes back to this class and would
    // add a second entry.
    const QStringList keep = log_;
    ImageSurface::textOutDevice(x, y, code);
    log_ = keep;  // the character's own print is part of this entry
}

void RecordingSurface::blitAnd(const QImage& source, const QRect& r, const QPoint& t) {
    log_ << QStringLiteral("blit %1 %2 %3 %4 to %5 %6").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(t.x()).arg(t.y());
    ImageSurface::blitAnd(source, r, t);
}

}  // namespace lumi
