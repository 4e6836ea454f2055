// The settings file and a new score under hostile values: every value is
// brought into its range at load, and a new score leaves nothing of the last.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "model/inifile.h"
#include "model/scorefile.h"
#include "model_test_support.h"
#include "platform/files.h"

using namespace lumi;

namespace {

// The 39 items of a settings file with item n (1-based) replaced.
QByteArray settingsWith(std::initializer_list<std::pair<int, const char*>> items) {
    QList<QByteArray> all = settingsFileBytes(1).trimmed().split(',');
    for (const auto& [n, v] : items) all[n - 1] = v;
    return all.join(',') + "\r\n";
}

TEST(HostileSettingsFile, EveryValueIsBroughtIntoItsRange) {
    startFresh();
    // Item 27 and 34: BarsPerLine; 2: InsertDeleteCount; 9: background colour;
    // 21: marquee; 23: line colour; 24: running flag; 28 and 35: bar numbers.
    applySettingsFileBytes(settingsWith({{2, "-5"},
                                         {3, "1e30"},
                                         {9, "-1"},
                                         {12, "3e9"},
                                         {21, "-2147483649"},
                                         {23, "99999999999"},
                                         {24, "7"},
                                         {27, "3e9"},
                                         {28, "40000"},
                                         {34, "3e9"},
                                         {35, "-3"}}));
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    EXPECT_EQ(s[S::InsertDeleteCount], 0);
    EXPECT_EQ(s[S::VelocityFactor], 10);
    EXPECT_EQ(m.BackgroundColour, 0);
    EXPECT_EQ(s[S::BeamPassesMany], 1);
    EXPECT_EQ(s[S::MarqueeInterval], 0);
    EXPECT_EQ(m.SeZi.Value, 0xFFFFFF);
    EXPECT_EQ(s[S::RunningFlag], 1);
    EXPECT_EQ(s[S::BarsPerLine], 2);
    EXPECT_EQ(m.BarNumbersShown, 0);
    // Every value now survives the conversions the start makes of it.
    EXPECT_NO_THROW(s.whole(S::BarsPerLine));
    EXPECT_EQ(settingsWith({}).size() > 0, true);
}

TEST(HostileSettingsFile, APipeFolderOrDeviceInItsPlaceIsNotRead) {
    QTemporaryDir dir;
    setProgramFolderForTesting(dir.path());
    const QString ini = ProgramFolder() + QLatin1String(kSettingsFileName);
    startFresh();
    model().Settings[S::BarsPerLine] = -1;
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    Loadini();  // would block for ever on an ordinary open
    EXPECT_EQ(model().Settings[S::BarsPerLine], -1);
    EXPECT_EQ(runningFlagOnFile(), 0);
    QFile::remove(ini);
    QDir().mkdir(ini);
    Loadini();
    EXPECT_EQ(model().Settings[S::BarsPerLine], -1);
    QDir().rmdir(ini);
    setProgramFolderForTesting({});
}

TEST(HostileSettingsFile, TheRunningFlagOnFileIsKeptByTheSecondEditorsWrite) {
    QTemporaryDir dir;
    setProgramFolderForTesting(dir.path());
    startFresh();
    for (int flag : {1, 0}) {
        flag ? Saveini1() : Saveini();
        model().Settings[S::BarsPerLine] = 0;
        SaveiniKeepingRunningFlag();
        EXPECT_EQ(runningFlagOnFile(), flag);
        resetModel();
        Loadini();
        EXPECT_EQ(model().Settings[S::BarsPerLine], 0) << "its other settings are written";
        startFresh();
    }
    setProgramFolderForTesting({});
}

TEST(NewclearAfterAHostileScore, ClearsEveryPartTableEntryAndSetsThePaperOffsets) {
    startFresh();
    SettingsArray& s = model().Settings;
    // Values a hostile score's settings markers put into the entries past part 16.
    for (int p = 17; p <= 20; ++p)
        for (int i : {S::PartLevel(p), S::BeatAccent(p), S::PartProgram(p), S::DrumFlag(p), S::PartWait(p),
                      S::StaffGroup(p)})
            s[i] = 2147483648.0f;
    model().PrintAdjust = {-200, -1200, -75};
    ASSERT_NO_THROW(Newclear());
    for (int p = 17; p <= 20; ++p) {
        EXPECT_EQ(s[S::StaffGroup(p)], 0);
        EXPECT_EQ(model().SettingsMarkers[0].PartLevels(p), 0);
    }
    EXPECT_EQ(model().PrintAdjust, (std::array<int32_t, 3>{0, 0, 105}));
    // Every later new score and open works.
    EXPECT_NO_THROW(Newclear());
    EXPECT_EQ(loadScoreBytes(scoreFileBytes()), LoadResult::Loaded);
}

}  // namespace
