// The pictures of the palette buttons, drawn from the second music font.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

#include <map>

namespace lumi {

constexpr int kToolbarPictureFirst = 33;
constexpr int kToolbarPictureLast = 254;

// The second image list: one 16 x 16 picture per character 33..254, keyed "a" + code.
struct ToolbarImages {
    QMap<QString, QImage> byKey;
    // The picture of palette button "a" + n (n = 121..340): character n - 87.
    QImage forButton(int n) const { return byKey.value(QStringLiteral("a%1").arg(n - 87)); }
    // The command keys' own pictures at 1x, when a window's start drew them ahead.
    std::map<int, QImage> commands;
};

// Renders the pictures in memory: nothing is written to the program folder,
// where files named 33.bmp .. 254.bmp could belong to the user.
ToolbarImages BuildToolbarImages(int first = kToolbarPictureFirst, int last = kToolbarPictureLast);

// A 16 x 16 button picture of a sign drawn black on white at any size: its
// ink, not its text box, is centred and fitted as the word signs are.
QImage InkFittedPicture(const QImage& sign);
// The button picture of glyph g of the glyph atlas (the common signs,
// buttons a101..a120); null while there is no atlas or no such glyph.
QImage AtlasSignPicture(int glyph);

}  // namespace lumi
