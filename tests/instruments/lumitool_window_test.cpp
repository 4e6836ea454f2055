/*
 * Starts the program named by LUMI_TOOL once for each of three window names and judges the PNG it
 * leaves in a temporary folder. The drawing happens in a child process, so the test has only the
 * exit code, the error text and the image to go by.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// `lumitool window NAME OUT.png` draws the keyboard, its beat-velocity window
// and the converter settings window.
TEST(LumitoolWindow, DrawsTheKeyboardWindows) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int minWidth, minHeight;
    } cases[] = {{"FORMDZQ", 700, 240}, {"Form7", 200, 200}, {"Form4", 150, 300}};
    for (const Case& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("window"), QString::fromLatin1(c.name), out});
        // A false result means that the process did not start or was still running after 60
        // seconds.
        ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
        EXPECT_EQ(p.exitCode(), 0) << c.name << p.readAllStandardError().toStdString();
        const QImage img(out);
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_GE(img.width(), c.minWidth) << c.name;
        EXPECT_GE(img.height(), c.minHeight) << c.name;
        // Controls are drawn: text and frames in several colours.
        QSet<QRgb> colours;
        // Every second pixel each way is enough here: a blank picture would give one colour, and
        // at least nine are wanted.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << c.name;
    }
}

}  // namespace
