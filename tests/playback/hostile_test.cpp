// Playback and export of hostile scores: an export whose navigation runs in
// a circle ends with "Overflow" instead of walking for ever, the large track
// lists of an export are given back, and registers at the ends of the range
// compile without overflowing.
#include <gtest/gtest.h>

#include "playback/compiler.h"
#include "playback/exportcommand.h"

#include <climits>
#include "smf_test_support.h"

using namespace lumi;
using namespace lumi::test;

namespace {

constexpr uint8_t Do = 1, Re = 2, Mi = 4;

TEST(ExportLoop, ACircleInTheNavigationEndsWithOverflow) {
    // A D.S. between a repeat start and an unnumbered repeat end: each pass of
    // the D.S. re-arms the repeat end, which sends the walk back again.
    const std::vector<std::pair<int, int>> layouts[] = {
        {{3, 241}, {4, -Do}, {5, 245}, {6, -Re}, {7, 243}, {8, -Mi}},
        {{3, 247}, {4, 241}, {5, -Do}, {6, 245}, {7, -Re}, {8, 243}, {9, -Mi}},
    };
    for (const auto& layout : layouts) {
        Score sc;
        sc.settings(4, 4, 120);
        for (const auto& [c, code] : layout) {
            if (code < 0) sc.note(c, static_cast<uint8_t>(-code));
            else sc.sign(c, static_cast<int16_t>(code));
        }
        try {
            exportFile();
            ADD_FAILURE() << "the export ended without noticing the circle";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExportErrorDescription(e), QStringLiteral("Overflow"));
        }
        // Nothing of the cut-short walk is kept.
        EXPECT_EQ(TrackEnd(1), 0);
    }
}

TEST(ExportLoop, ACircleWhoseCountersGrowEndsWithOverflowSoon) {
    // A D.S. before a repeat end met ahead of any bar sign, so it has no
    // number: each pass of the D.S. re-arms it, and it sends the walk back to
    // the very start, which counts one more start jump every time round.
    const std::pair<int, int> layout[] = {{3, 245}, {4, -Do}, {5, 242}, {6, -Mi}};
    for (const int parts : {1, 16}) {
        SCOPED_TRACE(parts);
        Score sc;
        sc.settings(4, 4, 120);
        model().Settings[S::VoiceCount] = static_cast<float>(parts);
        model().Settings[S::LastLine] = static_cast<float>(parts - 1);
        for (int l = 0; l < parts; ++l)
            for (const auto& [c, code] : layout) {
                if (code < 0) sc.note(c, static_cast<uint8_t>(-code), 0, l);
                else sc.sign(c, static_cast<int16_t>(code), l);
            }
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        // The export's own steps, so that what the walk rendered stays to be counted.
        ResetMidiWriter();
        BuildMidiHeader();
        CompileExport();
        try {
            RenderMidiTracks();
            ADD_FAILURE() << "the walk ended without noticing the circle";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExportErrorDescription(e), QStringLiteral("Overflow"));
        }
        // A few passes round the circle, not millions.
        for (int t = 1; t <= parts; ++t) EXPECT_LT(TrackEnd(t), 2000) << "part " << t;
        ResetMidiWriter();
    }
}

TEST(ExportLoop, ACircleWhoseCountersGrowPastAJumpMarkEndsWithOverflow) {
    // The circle of the test above with a jump mark in it, which sees the
    // count of jumps back to the start grow on every round and never fires.
    Score sc;
    sc.settings(4, 4, 120);
    sc.sign(3, 245);
    sc.note(4, Do);
    sc.put(5, Row::Volta, 0, CellCode::VoltaStart).Text = QStringLiteral("9");
    sc.note(6, Re);
    sc.put(7, Row::Volta, 0, CellCode::VoltaEnd);
    sc.sign(8, 242);
    sc.note(9, Mi);
    try {
        exportFile();
        ADD_FAILURE() << "the walk ended without noticing the circle";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExportErrorDescription(e), QStringLiteral("Overflow"));
    }
}

TEST(ExportLoop, AnExportThatWouldPlayLongerThanADayEndsWithOverflow) {
    // At the slowest tempo the file can hold a quarter lasts 16.8 s: 100
    // lines of quarters play a day and more, 90 lines a little less.
    for (const auto& [lines, overflows] : {std::pair{90, false}, std::pair{100, true}}) {
        SCOPED_TRACE(lines);
        Score sc;
        sc.settings(4, 4, 1);
        model().Settings[S::LastLine] = static_cast<float>(lines - 1);
        model().ScoreGrid.growLines(lines + 16);
        for (int l = 0; l < lines; ++l)
            for (int c = 3; c <= 58; ++c) sc.note(c, Do, 0, l);
        bool threw = false;
        try {
            exportFile();
        } catch (const std::exception& e) {
            threw = true;
            EXPECT_EQ(ExportErrorDescription(e), QStringLiteral("Overflow"));
        }
        EXPECT_EQ(threw, overflows);
    }
}

TEST(ExportLoop, RepeatsThatEndAreNotTakenForACircle) {
    Score sc;
    sc.settings(4, 4, 120);
    // Repeat, then D.S. back to the segno and on to the end.
    sc.sign(3, 247);
    sc.note(4, Do);
    sc.sign(5, 241);
    sc.note(6, Re);
    sc.sign(7, 242);
    sc.note(8, Mi);
    sc.sign(9, 245);
    const QByteArray file = exportFile();
    const std::vector<Chunk> c = chunks(file);
    ASSERT_EQ(c.size(), 3u);
    std::vector<int> keys;
    for (const Played& p : notes(c[2].body)) keys.push_back(p.key);
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 62, 64, 60, 62, 64}));
    EXPECT_EQ(TrackEnd(1), 0) << "the track lists are freed once the file is made";
}

TEST(HostileCompile, RegistersAtTheEndsOfTheRangeGiveKeysInRange) {
    for (const int32_t octave : {INT_MIN, INT_MAX}) {
        SCOPED_TRACE(octave);
        Score sc;
        sc.settings(4, 4, 120);
        sc.note(4, Do);
        // Settings record 0 puts its register into the settings, where it
        // becomes a single beyond every whole number of 32 bits.
        model().SettingsMarkers[0].OctaveRegister() = octave;
        EXPECT_NO_THROW(CompilePlayback());
        EXPECT_NO_THROW(CompileExport());
        const int key = model().ScoreGrid.get(4, Row::Melody, 0).Key;
        EXPECT_EQ(key, octave < 0 ? 0 : 127);
    }
}

}  // namespace
