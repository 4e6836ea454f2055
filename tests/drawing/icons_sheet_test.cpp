// lumitool icons: the enlarged sheet shows the command pictures below the
// palette pictures, the 2x rendering of each beside its 1x one.
#include "drawing/command_icons.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumi;

namespace {

QImage onWhite(const QImage& pic) {
    QImage out(pic.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QImage flat = pic;
    flat.setDevicePixelRatio(1);
    QPainter p(&out);
    p.drawImage(0, 0, flat);
    return out;
}

TEST(IconsSheet, ShowsTheCommandPicturesAtBothRatios) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QString out = dir.filePath(QStringLiteral("icons.png"));
    p.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("icons"), out});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage sheet = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sheet.isNull());
    // Fourteen rows of palette pictures and two of the common signs, then the
    // command pictures, two cells of 64 x 72 each, the 2x one at full size in
    // the second cell.
    const std::vector<int>& keys = CommandPictureKeys();
    for (size_t i : {size_t{0}, keys.size() / 2, keys.size() - 1}) {
        const int x = static_cast<int>(i % 8) * 128 + 64 + 16, y = (16 + static_cast<int>(i / 8)) * 72 + 12;
        EXPECT_EQ(sheet.copy(x, y, 32, 32), onWhite(CommandPicture(keys[i], 2))) << "a" << keys[i];
    }
}

}  // namespace
