#include "toolbar_images.h"

#include "glyphs.h"
#include "platform/surface.h"
#include "platform/vbnum.h"

namespace lumi {

ToolbarImages BuildToolbarImages() {
    ToolbarImages out;
    // The canvas: a 300-twip picture box whose inner area is 16 by 16 pixels.
    ImageSurface measure(16, 16);
    measure.setFont(QStringLiteral("lxfont2"), 15);
    for (int c = kToolbarPictureFirst; c <= kToolbarPictureLast; ++c) {
        ImageSurface canvas(16, 16);
        canvas.setFont(QStringLiteral("lxfont2"), 15);
        const int w = GlyphWidth(measure, c);
        const double h = measure.textHeight(QString(QChar(static_cast<char16_t>(c))));
        // Centred on the point 120, 120 twips, the middle of the area.
        const double x = roundHalfEven((120 - 15.0 * w / 2) / 15);
        const double y = roundHalfEven((120 - h / 2) / 15);
        TextOutChar(canvas, x, y, c);
        out.byKey.insert(QStringLiteral("a%1").arg(c), canvas.finish().copy());
    }
    return out;
}

}  // namespace lumi
