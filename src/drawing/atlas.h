// The glyph atlas: every note digit and sign of the first music font drawn
// once into a hidden picture, so the window copies glyphs instead of drawing
// text during a repaint.
#pragma once

#include "model/model.h"
#include "platform/surface.h"

#include <QImage>
#include <QRect>
#include <array>
#include <bitset>
#include <memory>

namespace lumi {

constexpr int kAtlasWidthPx = 1600;   // 24000 twips
constexpr int kAtlasHeightPx = 1280;  // 19200 twips
constexpr int kAtlasCell = 80;
constexpr int kGlyphLast = 300;

struct GlyphMetricsT {
    // Half the width and height of "1" in the note-digit font, twips.
    int32_t DigitHalfWidth = 0;
    int32_t DigitHalfHeight = 0;
};

void MeasureAtlasGlyph(int code);

// The glyphs' boxes in the atlas.  An unseen atlas (DrawingState::unseenWindow)
// measures each glyph the first time its box is asked for, with the fonts the
// atlas had then: a tool's repaint asks for a few of its two hundred glyphs.
class GlyphBoxes {
public:
    QRect& operator[](size_t code) {
        measurePending(code);
        return boxes_[code];
    }
    const QRect& operator[](size_t code) const {
        measurePending(code);
        return boxes_[code];
    }
    void fill(const QRect& r) {
        boxes_.fill(r);
        pending_.reset();
    }
    // A box known without measuring.
    void set(size_t code, const QRect& r) {
        boxes_[code] = r;
        pending_[code] = false;
    }
    void measureLater(int first, int last) {
        for (int c = first; c <= last; ++c) pending_[static_cast<size_t>(c)] = true;
    }

private:
    void measurePending(size_t code) const {
        if (code < pending_.size() && pending_[code]) {
            pending_[code] = false;
            MeasureAtlasGlyph(static_cast<int>(code));
        }
    }
    std::array<QRect, kGlyphLast + 1> boxes_{};
    mutable std::bitset<kGlyphLast + 1> pending_;
};

// What the drawing keeps beside the model, process-wide like it.
struct DrawingState {
    GlyphMetricsT GlyphMetrics;
    // x, y, width, height of each glyph's printed box in the atlas, pixels.
    GlyphBoxes GlyphAtlas;
    // The atlas picture (the hidden picture box of the main window).
    std::unique_ptr<ImageSurface> pic5;
    // The fonts changed since the atlas was drawn: it is drawn again before
    // its next use (EnsureGlyphAtlas), so a score read or made by a tool that
    // draws nothing never draws it.
    bool atlasStale = false;
    // Moves of the next glyph, screen pixels (glyph 81: twips right, layers down).
    double GlyphShiftX = 0;
    double GlyphShiftY = 0;
    // The main window's backing picture, where window drawing goes.
    Surface* mainWindow = nullptr;
    // The printer while the print run draws (PrintMode 1).
    Surface* OutputDevice = nullptr;
    // While printing, the last display row of the page being drawn: the four
    // rows from the first shown one stop there, so a page ends where it should.
    int PrintLastRow = 1999;
    // The main window's background picture, drawn at its top-left when the window is cleared.
    QImage backgroundPicture;
    // Stands in for the main window when there is none (tools, tests).
    std::unique_ptr<ImageSurface> offscreenWindow;
    // No one will see the stand-in window nor the atlas (a tool that writes
    // files only): both are measuring surfaces, the repaint doing all it does
    // to the model but drawing no pixels.  Set before the first repaint.
    bool unseenWindow = false;
};

DrawingState& drawing();
void resetDrawing();
// The main window surface, or an off-screen one when no window is up.
Surface& mainWindowSurface();

// The picture of an atlas rectangle (logical pixels) at the atlas's pixel ratio.
QImage AtlasGlyphImage(const QRect& rect);

void MeasureDigitFonts();
void BuildGlyphAtlas();
// The digit metrics now, the atlas before it is next used.
void InvalidateGlyphAtlas();
// The atlas picture and boxes alone, from the fonts of the model.
void DrawAtlasPicture();
// Starts drawing the atlas for the model's fonts at this pixel ratio on a
// thread of its own; the next DrawAtlasPicture takes it when the fonts and
// the ratio are still these.
void PrepareGlyphAtlas(qreal devicePixelRatio);
// Draws the atlas if the fonts changed since it was last drawn; every reader
// of GlyphAtlas or pic5 calls it first.
inline void EnsureGlyphAtlas() {
    if (drawing().atlasStale) DrawAtlasPicture();
}
// Checks the user's text fonts of a loaded score against the installed ones
// and resets the fixed entries.
void CheckScoreFonts();

// The model services the drawing provides (atlas, font check).
class DrawingServices : public ModelServices {
public:
    void BuildGlyphAtlas() override { lumi::InvalidateGlyphAtlas(); }
    void CheckScoreFonts() override { lumi::CheckScoreFonts(); }
    void Drawwn(int column) override;
};

}  // namespace lumi
