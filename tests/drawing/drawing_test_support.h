#pragma once

#include "drawing/drawing.h"
#include "model/geometry.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/newscore.h"
#include "platform/fonts.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <vector>

// A model after the program's start, with the music fonts registered and the
// atlas built, drawing into a recording stand-in for the main window.
inline lumi::RecordingSurface& startDrawing() {
    using namespace lumi;
    Fonts::registerMusicFonts();
    resetModel();
    resetDrawing();
    setServices(std::make_shared<DrawingServices>());
    InitMessageTable();
    InitGlobals();
    Newclear();
    static std::unique_ptr<RecordingSurface> window;
    window = std::make_unique<RecordingSurface>(1200, 900);
    drawing().mainWindow = window.get();
    BuildGlyphAtlas();
    window->clearLog();
    return *window;
}

// Writes a cell as the editor does, counting it in its column's fill counter once.
inline lumi::ScoreCell& putCell(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {},
                                uint8_t aux = 0) {
    using namespace lumi;
    ScoreGridArray& g = model().ScoreGrid;
    ScoreCell& c = g(col, row, line);
    if (c.Code == 0) g(col, Row::FillCounter, line).Code += 1;
    c.Code = static_cast<int16_t>(code);
    c.Degree = degree;
    c.Text = text;
    c.Aux = aux;
    return c;
}

// --- where the ink lands ---------------------------------------------------------

inline bool inked(QRgb c) { return qGray(c) < 200; }

// The pixels of `after` that differ from `before` and are ink: what one drawing
// step added to a picture, in device pixels.
inline QImage inkAdded(const QImage& before, const QImage& after) {
    QImage out(after.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y) && inked(after.pixel(x, y))) out.setPixel(x, y, qRgb(0, 0, 0));
    return out;
}

// The bounding box of the ink of a picture (inside `within` when given).
inline QRect inkBox(const QImage& img, QRect within = {}) {
    if (within.isNull()) within = img.rect();
    within &= img.rect();
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (inked(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The separate pieces of ink (8-connected), as bounding boxes, left to right.
inline std::vector<QRect> inkPieces(const QImage& img, QRect within = {}) {
    if (within.isNull()) within = img.rect();
    within &= img.rect();
    std::vector<QRect> out;
    std::vector<char> seen(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()), 0);
    auto idx = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(img.width()) + static_cast<size_t>(x); };
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            if (seen[idx(x, y)] || !inked(img.pixel(x, y))) continue;
            QRect box;
            std::vector<QPoint> stack{{x, y}};
            seen[idx(x, y)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                box |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(p.x() + dx, p.y() + dy);
                        if (!within.contains(q) || seen[idx(q.x(), q.y())] || !inked(img.pixel(q))) continue;
                        seen[idx(q.x(), q.y())] = 1;
                        stack.push_back(q);
                    }
            }
            out.push_back(box);
        }
    std::sort(out.begin(), out.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return out;
}

// Runs of inked columns of a band of rows, left to right: the pieces of a text
// as a reader sees them apart.
inline std::vector<std::pair<int, int>> inkColumns(const QImage& img, QRect band) {
    band &= img.rect();
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = band.left(); x <= band.right() + 1; ++x) {
        bool any = false;
        for (int y = band.top(); y <= band.bottom() && x <= band.right(); ++y) any = any || inked(img.pixel(x, y));
        if (any && start < 0) start = x;
        if (!any && start >= 0) {
            runs.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return runs;
}

// A snapshot of what a surface shows.
inline QImage shown(lumi::ImageSurface& s) {
    QImage img = s.finish().copy();
    s.resume();
    return img;
}

// A repaint's picture on the window or, while printing, on a printer that
// draws at the window's scale, with no guide lines or hints in the way.
struct Picture {
    std::unique_ptr<lumi::RecordingSurface> printer;
    explicit Picture(bool printing) {
        lumi::model().Settings[lumi::S::HideGuideDashes] = 1;
        lumi::model().Settings[lumi::S::HideControlMarks] = 1;
        if (!printing) return;
        printer = std::make_unique<lumi::RecordingSurface>(1200, 900, true);
        lumi::drawing().OutputDevice = printer.get();
        lumi::model().PrintMode = 1;
    }
    ~Picture() {
        lumi::model().PrintMode = 0;
        lumi::drawing().OutputDevice = nullptr;
    }
    QImage take() {
        lumi::ImageSurface& out = printer ? static_cast<lumi::ImageSurface&>(*printer) : static_cast<lumi::ImageSurface&>(lumi::mainWindowSurface());
        out.resume();
        if (printer) out.clear(Qt::white);
        lumi::Drawwn(0);
        return shown(out);
    }
};

