// A surface keeps the fonts it made and the widths it measured; what it
// reports must be what a surface that never drew anything reports.
#include <gtest/gtest.h>

#include "platform/fonts.h"
#include "platform/surface.h"

using namespace lumi;

namespace {

struct FontAsked {
    const char* name;
    double size;
    bool bold, italic;
};

constexpr FontAsked kFonts[] = {
    {"宋体", 9, false, false}, {"宋体", 9, true, false}, {"宋体", 9, false, true}, {"宋体", 10.5, false, false},
    {"Arial", 9, false, false}, {"Lxfont1", 20, false, false}, {"Lxfont1", 19, false, false}, {"Lxfont2", 20, false, false},
};

TEST(SurfaceFonts, EveryFontMeasuresAsOnAFreshSurface) {
    Fonts::registerMusicFonts();
    const QString texts[] = {QStringLiteral("歌詞 12"), QStringLiteral("1=C"), QString(QChar(53)), QStringLiteral("Wi")};
    ImageSurface used(200, 100);
    // Back and forth between the fonts, so each is asked for again after others.
    for (int round = 0; round < 2; ++round) {
        for (const FontAsked& f : kFonts) {
            for (const QString& t : texts) {
                ImageSurface fresh(200, 100);
                for (Surface* s : {static_cast<Surface*>(&used), static_cast<Surface*>(&fresh)})
                    s->setFont(QString::fromUtf8(f.name), f.size, f.bold, f.italic);
                const QString what = QStringLiteral("%1 %2%3%4 \"%5\"")
                                         .arg(QString::fromUtf8(f.name)).arg(f.size)
                                         .arg(f.bold ? " bold" : "").arg(f.italic ? " italic" : "").arg(t);
                EXPECT_EQ(used.textWidth(t), fresh.textWidth(t)) << what.toStdString();
                EXPECT_EQ(used.textHeight(t), fresh.textHeight(t)) << what.toStdString();
                EXPECT_EQ(used.inkBounds(t), fresh.inkBounds(t)) << what.toStdString();
                used.CurrentX = fresh.CurrentX = 30;
                used.print(t);
                fresh.print(t);
                EXPECT_EQ(used.CurrentX, fresh.CurrentX) << what.toStdString();
            }
        }
    }
}

}  // namespace
