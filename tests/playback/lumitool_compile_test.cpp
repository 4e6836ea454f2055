// `lumitool compile` end to end: a saved score, its notes' values and repeat entries.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/scorefile.h"
#include "playback_test_support.h"

using namespace lumi;

namespace {

// A score built in this process is saved to a file, compiled by lumitool in a process of its own,
// and checked by searching the printed text for whole lines. The temporary directory holds both
// the score and the tool's home, so the user's own settings stay out of it.
QByteArray runCompile(const QTemporaryDir& dir, const QString& file, bool forExport) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("compile")};
    if (forExport) args << QStringLiteral("--export");
    p.start(QStringLiteral(LUMI_TOOL), args << file);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(LumitoolCompile, PrintsEveryNoteAndTheRepeatsWritten) {
    QTemporaryDir dir;
    test::Score sc;
    sc.settings(4, 4, 100);
    sc.note(3, 1);
    sc.sign(4, CellCode::BarLine);
    sc.sign(5, 241);
    sc.note(6, 2, CellCode::DurationLine1);
    sc.sign(7, 242);
    const QString file = dir.filePath(QStringLiteral("s.mjp"));
    ASSERT_TRUE(SaveMus(file));

    const QByteArray play = runCompile(dir, file, false);
    // At tempo 100 a quarter lasts 60,000 / 100 = 600 ms and sounds for 7/8 of that, 525. The
    // eighth in column 6 gets 300 and 262, with the half dropped.
    EXPECT_TRUE(play.contains("note 0 3 23 60 600 525 90\n")) << play.toStdString();
    EXPECT_TRUE(play.contains("note 0 6 23 62 300 262 120\n")) << play.toStdString();
    EXPECT_TRUE(play.contains("repeat 1 1 1 0 5 35 0\n")) << play.toStdString();
    EXPECT_TRUE(play.contains("repeat 2 1 1 0 7 35 0\n")) << play.toStdString();
    EXPECT_TRUE(play.contains("repeat 12 1 1 0 4 0 0\n")) << play.toStdString();

    const QByteArray exp = runCompile(dir, file, true);
    // For an export the same eighth keeps 1000, not yet shortened by its mark, and its sounding
    // length is 7 eighths instead of milliseconds.
    EXPECT_TRUE(exp.contains("note 0 6 23 62 1000 7 120\n")) << exp.toStdString();
}

}  // namespace
