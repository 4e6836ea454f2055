/*
 * Checks that the settings file and the recent-score list survive being written and read again,
 * and what the model holds when a file is short, garbled, missing or has too many entries. Both
 * files lie in the program folder and fill the global model, so startFresh between writing and
 * reading makes sure that a value found afterwards came from the file.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "model/inifile.h"
#include "model_test_support.h"
#include "platform/codepage.h"
#include "platform/files.h"

using namespace lumi;

namespace {

// Several values differ from defaults checked below, such as BarsPerLine 2 against 1, so one that
// is not read back shows. The picture path adds a space and Chinese characters.
void setRunOptions() {
    Model& m = model();
    m.Settings[S::ClefAddManual] = 1;
    m.Settings[S::GateAdjust] = 6;
    m.Settings[S::BarsPerLine] = 2;
    m.Settings[S::ChordStacking] = 1;
    m.Settings[S::MarqueeInterval] = 200;
    m.BackgroundPicture = QStringLiteral("/home/u/My Pictures/背景 1.bmp");
    m.BackgroundColour = 0x80FF80;
    m.SeZi.Value = 255;
    m.BarNumbersShown = 1;
}

// Splitting at each comma works only while no value holds one, quoted text included; the path in
// setRunOptions has none.
QList<QByteArray> itemsOf(const QByteArray& line) { return line.trimmed().split(','); }

}  // namespace

TEST(SettingsFile, RunningFlagIsTheOnlyDifference) {
    startFresh();
    setRunOptions();
    const QList<QByteArray> running = itemsOf(settingsFileBytes(1));
    const QList<QByteArray> stopped = itemsOf(settingsFileBytes(0));
    ASSERT_EQ(running.size(), 39);
    ASSERT_EQ(stopped.size(), 39);
    for (int i = 0; i < 39; ++i) {
        // Index 23 is item 24, the running flag; items are counted from 1.
        if (i == 23) {
            EXPECT_EQ(running[i], "1");
            EXPECT_EQ(stopped[i], "0");
        } else {
            EXPECT_EQ(running[i], stopped[i]) << "item " << i + 1;
        }
    }
    EXPECT_EQ(running[9], "");   // item 10 is always empty
    EXPECT_EQ(CodePage::standard().decode(running[10]), QStringLiteral("\"/home/u/My Pictures/背景 1.bmp\""));
}

TEST(SettingsFile, WrittenAndReadBack) {
    startFresh();
    setRunOptions();
    Saveini1();
    startFresh();
    Loadini();
    const Model& m = model();
    EXPECT_EQ(m.Settings[S::ClefAddManual], 1);
    EXPECT_EQ(m.Settings[S::GateAdjust], 6);
    EXPECT_EQ(m.Settings[S::ChordStacking], 1);
    EXPECT_EQ(m.Settings[S::MarqueeInterval], 200);
    EXPECT_EQ(m.Settings[S::RunningFlag], 1);
    EXPECT_EQ(m.BackgroundPicture.value_or(""), QStringLiteral("/home/u/My Pictures/背景 1.bmp"));
    EXPECT_EQ(m.BackgroundColour, 0x80FF80);
    EXPECT_EQ(m.SeZi.Value, 255);
    EXPECT_EQ(m.BarNumbersShown, 1);
}

TEST(SettingsFile, ShortFileAppliesWhatItHolds) {
    startFresh();
    setRunOptions();
    const QList<QByteArray> items = itemsOf(settingsFileBytes(1));
    // Thirty of the 39 items end before item 33, which was written as 1, so the 0 found below is
    // the default.
    const QByteArray first30 = items.mid(0, 30).join(',') + "\r\n";
    startFresh();
    applySettingsFileBytes(first30);
    const Model& m = model();
    EXPECT_EQ(m.Settings[S::ClefAddManual], 1);   // item 1
    EXPECT_EQ(m.Settings[S::BarsPerLine], 2);     // item 27
    EXPECT_EQ(m.BarNumbersShown, 1);              // item 28
    EXPECT_EQ(m.Settings[S::ChordStacking], 0);   // item 33 was not in the file
    EXPECT_EQ(m.SeZi.Value, 0xC0C0C0);            // the colour needs a complete file
}

TEST(SettingsFile, MissingOrGarbledFileKeepsTheDefaults) {
    startFresh();
    // An earlier test may have left this file behind, and Loadini would then read its values.
    QFile::remove(ProgramFolder() + "musj.ini");
    Loadini();
    EXPECT_EQ(model().Settings[S::BarsPerLine], 1);
    applySettingsFileBytes(QByteArray("\x01\x02garbage,\"x", 12));
    EXPECT_EQ(model().Settings[S::BarsPerLine], 1);
    EXPECT_EQ(model().SeZi.Value, 0xC0C0C0);
}

TEST(RecentList, MovesAnOpenedFileToTheTop) {
    startFresh();
    Model& m = model();
    // The file opened last is listed first, so the paths go in from e to a.
    for (const char* p : {"/e.mjp", "/d.mjp", "/c.mjp", "/b.mjp", "/a.mjp"}) Savefilechange(p);
    auto list = [&] {
        QStringList l;
        for (int i = 1; i <= 5; ++i) l << m.RecentScores[i];
        return l;
    };
    EXPECT_EQ(list(), QStringList({"/a.mjp", "/b.mjp", "/c.mjp", "/d.mjp", "/e.mjp"}));
    Savefilechange("/c.mjp");
    EXPECT_EQ(list(), QStringList({"/c.mjp", "/a.mjp", "/b.mjp", "/d.mjp", "/e.mjp"}));
    Savefilechange("/new.mjp");
    EXPECT_EQ(list(), QStringList({"/new.mjp", "/c.mjp", "/a.mjp", "/b.mjp", "/d.mjp"}));
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(m.RecentMenuCaptions[i], m.RecentScores[i + 1]);
    // The list holds five: /e.mjp was pushed out by the new file and does not slip into slot 6.
    EXPECT_EQ(m.RecentScores[6], QStringLiteral("空白"));

    // The file read back gives the same list.
    startFresh();
    Savefilelist();
    EXPECT_EQ(model().RecentMenuCaptions[0], "/new.mjp");
    EXPECT_EQ(model().RecentMenuCaptions[4], "/d.mjp");
}

TEST(RecentList, ASeventhEntryLeavesTheCaptions) {
    startFresh();
    // None of the seven entries reaches the captions, not even the first five; they keep the text
    // of an empty slot.
    writeFileAtomic(ProgramFolder() + "savefilej.ini", "\"1\"\r\n\"2\"\r\n\"3\"\r\n\"4\"\r\n\"5\"\r\n\"6\"\r\n\"7\"\r\n");
    Savefilelist();
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(model().RecentMenuCaptions[i], QStringLiteral("空白"));
    QFile::remove(ProgramFolder() + "savefilej.ini");
    Savefilelist();
    EXPECT_EQ(model().RecentMenuCaptions[0], QStringLiteral("空白"));
}
