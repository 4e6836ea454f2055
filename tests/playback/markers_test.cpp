// Settings markers made current for the compilers, the repaint and the player.
#include <gtest/gtest.h>

#include "model/model_test_support.h"
#include "playback/markers.h"

using namespace lumi;

namespace {

// Settings records are filled with recognisable values, applied through a marker cell or as the
// initial settings, and the shared model's Settings are then read to see which values arrived. A
// bar-row cell names its record by its Duration, and the mode argument limits what is copied. Each
// test calls startFresh first, as the model outlasts it.
SettingsRecord recordWith(int tempo, int reg, int program) {
    SettingsRecord r;
    r.OwnSettings() = 1;
    r.BeatsPerBar() = 3;
    r.BeatUnit() = 8;
    r.Tempo() = tempo;
    r.OctaveRegister() = reg;
    for (int i = 0; i <= 20; ++i) r.PartPrograms(i) = program;
    return r;
}

TEST(SettingsMarkers, TheScoresFirstCellAlwaysAppliesRecordZero) {
    startFresh();
    Model& m = model();
    m.SettingsMarkers[0] = recordWith(80, 2, 5);
    m.SettingsMarkers[7] = recordWith(40, 1, 9);
    // The cell points at record 7 with tempo 40, but the first cell must yield tempo 80 from
    // record 0 and have its number reset to 0.
    m.ScoreGrid(m.FirstColumn, Row::BarRow, 0).Duration = 7;
    EXPECT_EQ(ApplySettingsMarker(m.FirstColumn, Row::BarRow, 0, 1), 1);
    EXPECT_EQ(m.Settings[S::Tempo], 80);
    EXPECT_EQ(m.ScoreGrid.get(m.FirstColumn, Row::BarRow, 0).Duration, 0);
    // Entry 20 of the program table lies on the register; the record's register wins.
    EXPECT_EQ(m.Settings[S::OctaveRegister], 2);
    EXPECT_EQ(m.Settings[S::PartProgram(3)], 5);
}

TEST(SettingsMarkers, LinkedRecordsChangeNothingAndModeThreeStopsAtThePart) {
    startFresh();
    Model& m = model();
    m.Settings[S::VoiceCount] = 4;
    // A link to another record makes the marker return 0 and leave tempo 99 in place.
    m.SettingsMarkers[3].LinkedRecord() = 0;
    m.ScoreGrid(10, Row::BarRow, 2).Duration = 3;
    m.Settings[S::Tempo] = 99;
    EXPECT_EQ(ApplySettingsMarker(10, Row::BarRow, 2, 1), 0);
    EXPECT_EQ(m.Settings[S::Tempo], 99);

    m.SettingsMarkers[4] = recordWith(60, 0, 7);
    m.ScoreGrid(10, Row::BarRow, 6).Duration = 4;  // line 6 is part 2 of four
    EXPECT_EQ(ApplySettingsMarker(10, Row::BarRow, 6, 3), 1);
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(m.Settings[S::PartProgram(p)], p <= 2 ? 7 : 0) << p;
}

TEST(SettingsMarkers, InitialSettingsInModeOneKeepThePrograms) {
    startFresh();
    Model& m = model();
    m.SettingsMarkers[0] = recordWith(70, 1, 12);
    m.Settings[S::PartProgram(0)] = 3;
    ApplyInitialSettings(1);
    EXPECT_EQ(m.Settings[S::PartProgram(0)], 3);
    EXPECT_EQ(m.Settings[S::Tempo], 70);
    EXPECT_EQ(m.Settings[S::BeatUnit], 8);
    ApplyInitialSettings(0);
    EXPECT_EQ(m.Settings[S::PartProgram(0)], 12);
    EXPECT_EQ(m.Settings[S::OctaveRegister], 1);
}

}  // namespace
