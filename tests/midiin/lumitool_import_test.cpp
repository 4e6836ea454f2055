// `lumitool import` end to end: a score exported by `lumitool export`,
// imported and exported again, plays the same notes; the options given on
// the command line act as the options window's.
#include "import_test_support.h"

#include "model/model.h"
#include "model/scorefile.h"

#include <QImage>
#include <QProcess>

using namespace lumi;
using namespace lumi::test;

namespace {

struct ToolRun {
    int rc;
    QString out;
};

// Runs the command line tool as a separate process and waits up to two minutes. Only standard
// output is returned, so text on standard error does not show up in a failure message.
ToolRun tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LUMI_TOOL), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Gives an empty array when the file cannot be opened. heardNotes needs a complete header, so the
// exit codes are asserted before its files are read.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

using LumitoolImport = ImportTest;

TEST_F(LumitoolImport, ExportImportExportGivesTheSameNotes) {
    // Two parts in 3/4 with key code 7, F. Each bar fills three quarters, and the lines hold
    // octave marks, eighths, a tie, a rest and a chord.
    newScore(2, 3, 4, 7);
    writeLine(0, "5 6 7 | 1'h 3'_ 2'_ | 1'~ 1' 7 | 1'h. |");
    writeLine(1, "1 0 1 | 3h 5 | 5,+1h 5, | 1h. |");
    const QString score = dir.path() + QStringLiteral("/in.mjp");
    ASSERT_TRUE(SaveMus(score));
    const QString first = dir.path() + QStringLiteral("/first.mid");
    const QString imported = dir.path() + QStringLiteral("/imported.mjp");
    const QString second = dir.path() + QStringLiteral("/second.mid");
    // Each step reads the file the step before has written, so a failure has to stop the test
    // here.
    ASSERT_EQ(tool({QStringLiteral("export"), score, first}).rc, 0);
    const ToolRun run = tool({QStringLiteral("import"), first, imported});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("FIRST.MID")));
    // Tracks are numbered from 1 in the report, and the two parts come from tracks 2 and 3.
    EXPECT_TRUE(run.out.contains(QStringLiteral("voices: 2 3"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("1=F")));
    ASSERT_EQ(tool({QStringLiteral("export"), imported, second}).rc, 0);
    const auto before = heardNotes(readAll(first));
    // Checked on its own, since two exports without any notes would also compare equal.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(heardNotes(readAll(second)), before);
}

TEST_F(LumitoolImport, CommandLineOptions) {
    const QByteArray f = header(1, 3, 96) + track(metaMetre(4, 2) + hex("00FF2F00")) +
                         track(soundEvents({{0, 60, 96}, {96, 64, 96}, {192, 67, 192}})) +
                         track(soundEvents({{0, 48, 384}}));
    const QString mid = file(f);
    const QString out = dir.path() + QStringLiteral("/out.mjp");
    // The options contradict the file on purpose: its metre is 4/4 and its upper part comes first,
    // while the command line asks for 2/4 and puts track 3 before track 2.
    const ToolRun run = tool({QStringLiteral("import"), mid, out, QStringLiteral("--key"), QStringLiteral("bE"),
                          QStringLiteral("--metre"), QStringLiteral("2/4"), QStringLiteral("--start-beat"),
                          QStringLiteral("1"), QStringLiteral("--voices"), QStringLiteral("3,2")});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("voices: 3 2"))) << run.out.toStdString();
    // The model of this process is emptied first, so the values checked below can only come from
    // the saved file.
    startFresh();
    ASSERT_EQ(LoadMus(out), LoadResult::Loaded);
    const Model& m = model();
    EXPECT_EQ(m.Settings.whole(S::VoiceCount), 2);
    EXPECT_EQ(m.Settings.whole(S::BeatsPerBar), 2);
    // Key code 5 is E flat, three semitones above C at code 2.
    EXPECT_EQ(m.ScoreGrid.get(2, Row::KeyCell, 0).Degree, 5);
    // Voice 0 is track 3's bass; the start beat puts a quarter rest first.
    EXPECT_EQ(m.ScoreGrid.get(3, Row::Melody, 0).Degree, 128);
    // The start beat shifts all voices together, so the other voice begins with a rest as well.
    EXPECT_EQ(m.ScoreGrid.get(3, Row::Melody, 1).Degree, 128);

    // In turn: no output path, an unknown key name, a metre without its lower number, and an
    // option without its value.
    for (const QStringList& bad : {QStringList{QStringLiteral("import"), mid},
                                   QStringList{QStringLiteral("import"), mid, out, QStringLiteral("--key"), QStringLiteral("H")},
                                   QStringList{QStringLiteral("import"), mid, out, QStringLiteral("--metre"), QStringLiteral("4")},
                                   QStringList{QStringLiteral("import"), mid, out, QStringLiteral("--voices")}})
        EXPECT_NE(tool(bad).rc, 0) << bad.join(QLatin1Char(' ')).toStdString();
    // A refused file: the report says why and nothing is written.
    const QString smpte = file(header(1, 1, 0xE728), QStringLiteral("smpte.mid"));
    const QString none = dir.path() + QStringLiteral("/none.mjp");
    // The division E728 has its top bit set, so the file counts SMPTE frames and not ticks a
    // quarter.
    const ToolRun refused = tool({QStringLiteral("import"), smpte, none});
    EXPECT_EQ(refused.rc, 2);
    EXPECT_FALSE(QFile::exists(none));
}

// A default C signature in a tune in G: the report and the score say G.
TEST_F(LumitoolImport, AKeySignatureOfCLeavesTheKeyToTheNotes) {
    // The F sharp does not belong to C, and the tune begins and ends on G, with a whole note at
    // the end. The signature of no sharps must not outweigh that.
    const QByteArray f = header(1, 1, 480) + track(metaKey(0) + soundEvents({{0, 67, 480}, {480, 66, 480}, {960, 62, 480},
                                                                             {1440, 71, 480}, {1920, 67, 1920}}));
    const QString out = dir.path() + QStringLiteral("/g.mjp");
    const ToolRun run = tool({QStringLiteral("import"), file(f), out});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("1=G"))) << run.out.toStdString();
    startFresh();
    ASSERT_EQ(LoadMus(out), LoadResult::Loaded);
    // Key code 9 is G. A signature taken at its word would have left 2 here.
    EXPECT_EQ(model().ScoreGrid.get(2, Row::KeyCell, 0).Degree, 9);
}

TEST_F(LumitoolImport, TheOptionsWindowIsDrawn) {
    const QString png = dir.path() + QStringLiteral("/options.png");
    ASSERT_EQ(tool({QStringLiteral("window"), QStringLiteral("选择midi特性"), png}).rc, 0);
    const QImage img(png);
    // An image that could not be loaded has width and height 0, so these limits also catch a
    // missing or broken file.
    EXPECT_GT(img.width(), 200);
    EXPECT_GT(img.height(), 60);
}
