// Drawing surfaces: the window's backing picture, the printer, and a
// recording surface for tests.
//
// The drawing code was written for Basic's drawing objects: a current font
// (name, size, bold, italic), a current position, a fore colour, a line width
// and style, all positions in twips.  A Surface keeps that state and draws
// with QPainter on its device.  On the window picture a pixel is 15 twips; on
// a printer twips are scaled to its resolution.
#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

class QPagedPaintDevice;

namespace lumi {

// Counts the changes of the installed fonts: a text drawn after a change
// may come out in another font than before it.
int FontDatabaseGeneration();

class Surface {
public:
    // The Basic drawing state.
    QString FontName = QStringLiteral("Arial");
    double FontSize = 9;  // points
    bool FontBold = false;
    bool FontItalic = false;
    double CurrentX = 0, CurrentY = 0;  // twips
    QColor ForeColor = Qt::black;
    int DrawWidth = 1;  // device pixels
    int DrawStyle = 0;  // 0 solid, 1 dash, 2 dot

    virtual ~Surface() = default;

    void setFont(const QString& name, double size, bool bold = false, bool italic = false) {
        FontName = name;
        FontSize = size;
        FontBold = bold;
        FontItalic = italic;
    }

    virtual bool isPrinter() const = 0;
    // Device pixels per logical pixel of a picture (2 on a 2x screen).
    virtual qreal devicePixelRatio() const { return 1.0; }
    // Twips per device pixel.
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;

    // Geometry in twips, drawn in ForeColor with DrawWidth and DrawStyle.
    virtual void line(double x1, double y1, double x2, double y2);
    virtual void box(double x1, double y1, double x2, double y2, bool filled);
    // Basic's Circle: centre, radius, start and end angles (radians, counter-clockwise
    // from the right; both 0 = the whole ellipse) and aspect (height / width).
    virtual void circle(double cx, double cy, double radius, double start = 0, double end = 0, double aspect = 1);
    // Text with its top-left at the current position; the position moves right past it.
    virtual void print(const QString& text);
    virtual double textWidth(const QString& text);   // twips
    virtual double textHeight(const QString& text);  // twips
    // Where the ink of a text falls when it is printed with its top-left at
    // (0, 0), in twips: our fonts place their signs anywhere in the text box,
    // so signs that must stand clear of others are placed by their ink.
    // Empty for a text without ink.
    virtual QRectF inkBounds(const QString& text);
    // Prints a text so that the centre of its ink lands on (x, y).
    void printInkCentred(const QString& text, double x, double y);
    // One character at a device position in the current font.
    virtual void textOutDevice(int x, int y, int code);
    // Advance width of one character of the current font, device pixels.
    virtual int glyphWidth(int code);
    // Copies a rectangle of a picture to a device position, combining source
    // and page by a bitwise AND (white leaves the page as it is).  The
    // rectangle is in the picture's logical pixels, so a picture drawn at a
    // screen's pixel ratio keeps its sharpness.
    virtual void blitAnd(const QImage& source, const QRect& sourceRect, const QPoint& target);
    virtual void clear(const QColor& colour);

    QPainter& painter() { return *painter_; }
    bool painting() const { return painter_ != nullptr; }

protected:
    void begin(QPaintDevice* device);
    void end();
    double dpiX() const;
    double dpiY() const;
    QPointF toDevice(double x, double y) const { return {x / twipsPerPixelX(), y / twipsPerPixelY()}; }
    // The current font as a text font or, for the music fonts, the raw glyph font.
    const QFont& textFont() const;
    const QFontMetricsF& textMetrics() const;
    QRawFont rawFont() const;
    // The ink of a text in the current music font, pixels, its top-left at (0, 0).
    QRectF musicInk(const QString& text) const;
    bool musicFont() const;
    QPen pen() const;

    QPaintDevice* device_ = nullptr;
    std::unique_ptr<QPainter> painter_;

private:
    struct TextFont {
        QString family;
        int pixels;
        bool bold, italic;
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, qreal> widths;  // pixels
    };
    // The text font asked for by FontName, FontSize, FontBold and FontItalic.
    TextFont& currentFont() const;
    // The fonts made for device_ while the installed fonts stayed the same.
    mutable std::vector<std::unique_ptr<TextFont>> fonts_;
    mutable TextFont* current_ = nullptr;
    mutable const QPaintDevice* fontsDevice_ = nullptr;
    mutable int fontsGeneration_ = -1;
};

// The window's backing picture (and the glyph atlas): 15 twips per logical pixel.
class ImageSurface : public Surface {
public:
    ImageSurface(int widthPx, int heightPx, qreal devicePixelRatio = 1.0, const QColor& background = Qt::white);
    // A white picture at one byte a pixel from the start, for black drawn
    // on white only: the painter draws the same greys on it as on the full
    // format turned grey by finishAsGrey, at a quarter of the memory to fill.
    struct Grey {};
    ImageSurface(Grey, int widthPx, int heightPx, qreal devicePixelRatio = 1.0);
    ~ImageSurface() override;
    bool isPrinter() const override { return false; }
    qreal devicePixelRatio() const override { return image_.devicePixelRatio(); }
    double twipsPerPixelX() const override { return 15.0; }
    double twipsPerPixelY() const override { return 15.0; }
    QImage& image() { return image_; }
    // Ends painting so the picture can be read; painting resumes on the next draw.
    const QImage& finish();
    void resume();
    // Ends painting; a picture that is all greys is kept at one byte a pixel
    // (read back, it gives the same pixels).  Painting on it again brings
    // back the full format first, so what is drawn does not change either.
    void finishAsGrey();
    // Copies a picture's rectangle by AND straight into the pixels when the
    // painter would only do that itself: a plain pixel grid, no transform,
    // clip or opacity.  Anything else goes through the painter.
    void blitAnd(const QImage& source, const QRect& sourceRect, const QPoint& target) override;
    // A solid one-pixel line along a pixel row or column is written as the
    // span the painter would fill; any other line goes through the painter.
    void line(double x1, double y1, double x2, double y2) override;

protected:
    ImageSurface(int widthPx, int heightPx, qreal devicePixelRatio, const QColor& background, QImage::Format format);
    // True while the painter draws one logical pixel on one pixel of a plain
    // RGB32 picture without transform, clip, opacity or a composition mode
    // of its own, so writing the pixels directly gives what it would draw.
    bool plainPixels() const;

private:
    // Where a grey picture's rectangle is not white, by the picture's cache
    // key (which changes with its pixels) and the rectangle.
    QRect inkOf(const QImage& grey, const QRect& r);
    struct InkKey {
        qint64 image;
        int x, y, w, h;
        bool operator==(const InkKey&) const = default;
    };
    struct InkKeyHash {
        size_t operator()(const InkKey& k) const {
            return std::hash<qint64>()(k.image) ^ (static_cast<size_t>(k.x) * 73856093u) ^
                   (static_cast<size_t>(k.y) * 19349663u) ^ (static_cast<size_t>(k.w) << 40) ^ (static_cast<size_t>(k.h) << 52);
        }
    };
    std::unordered_map<InkKey, QRect, InkKeyHash> inkBoxes_;
    QImage image_;
};

// A picture no one will look at (the stand-in window of a tool that only
// writes files): it answers every measure as a picture of its size and pixel
// ratio would, and moves the current position as drawing would, but keeps no
// pixels.  Its painter works on one pixel, for the drawing that sets a brush.
class MeasuringSurface : public ImageSurface {
public:
    MeasuringSurface(qreal devicePixelRatio = 1.0) : ImageSurface(1, 1, devicePixelRatio) {}
    void line(double, double, double x2, double y2) override {
        CurrentX = x2;
        CurrentY = y2;
    }
    void box(double, double, double x2, double y2, bool) override {
        CurrentX = x2;
        CurrentY = y2;
    }
    void circle(double cx, double cy, double, double, double, double) override {
        CurrentX = cx;
        CurrentY = cy;
    }
    void print(const QString& text) override { CurrentX += textWidth(text); }
    void blitAnd(const QImage&, const QRect&, const QPoint&) override {}
    void clear(const QColor&) override { CurrentX = CurrentY = 0; }
};

// A printer or PDF page device: twips scaled to its resolution.
class PrinterSurface : public Surface {
public:
    explicit PrinterSurface(QPagedPaintDevice* device);
    ~PrinterSurface() override;
    bool isPrinter() const override { return true; }
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    void blitAnd(const QImage&, const QRect&, const QPoint&) override {}
    bool newPage();
    void finish();
    // Basic's print quality in dots per inch.
    int printQuality() const;
};

// Draws on a picture like the window does and logs every primitive, for tests.
class RecordingSurface : public ImageSurface {
public:
    explicit RecordingSurface(int widthPx = 800, int heightPx = 600, bool printer = false);
    bool isPrinter() const override { return printer_; }
    void line(double x1, double y1, double x2, double y2) override;
    void box(double x1, double y1, double x2, double y2, bool filled) override;
    void circle(double cx, double cy, double radius, double start, double end, double aspect) override;
    void print(const QString& text) override;
    void textOutDevice(int x, int y, int code) override;
    void blitAnd(const QImage& source, const QRect& sourceRect, const QPoint& target) override;
    const QStringList& log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    QString fontTag() const;
    QStringList log_;
    bool printer_;
};

}  // namespace lumi
