#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QPainterPath>

#include "platform/fonts.h"

using namespace lumi;

namespace {

// Resident kilobytes of this process's mappings of font files.
long fontFileResidentKb() {
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    long kb = 0;
    bool inFont = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        if (!line.contains(':') || line.indexOf(' ') < line.indexOf(':')) {
            const QByteArray path = line.mid(line.lastIndexOf(' ') + 1).toLower();
            inFont = path.endsWith(".ttf") || path.endsWith(".ttc") || path.endsWith(".otf");
        } else if (inFont && line.startsWith("Rss:")) {
            kb += line.mid(4).trimmed().split(' ').first().toLong();
        }
    }
    return kb;
}

// The window's first texts in its own face: after their font file's pages
// are let go, the glyphs' outlines are read from the file again and come out
// as before.
TEST(FontFilePages, LetGoWithoutChangingWhatIsDrawn) {
    QFont font(Fonts::resolveFamily(QStringLiteral("新細明體")));
    font.setPixelSize(22);
    const QString texts[] = {QStringLiteral("新曲（存盤取名）1=C"), QStringLiteral("開心創作 調入舊曲 輸出EPS")};
    QPainterPath before[2];
    for (int i = 0; i < 2; ++i) before[i].addText(0, 30, font, texts[i]);
    ASSERT_GT(fontFileResidentKb(), 0);

    EXPECT_GT(Fonts::releaseFontFilePages(), 0);
    EXPECT_EQ(fontFileResidentKb(), 0);

    for (int i = 0; i < 2; ++i) {
        QPainterPath after;
        after.addText(0, 30, font, texts[i]);
        EXPECT_FALSE(after.isEmpty()) << i;
        EXPECT_EQ(after, before[i]) << i;
    }
    EXPECT_GT(fontFileResidentKb(), 0);  // read from the file again
}

}  // namespace
