/*
 * Checks what a new score and the presets reset and what they leave alone, how score lines map to
 * display rows, and how the settings markers get their numbers. The tests work on the one global
 * model, so they begin by resetting it, usually through startFresh(). They then write into the
 * model directly, call the function under test and read the model back. Writing a cell this way
 * does not count it, so the tests raise the column's fill counter by hand. The numbering tests
 * compare snapshots of everything the numbering writes, once from the call that may skip its work
 * and once from a numbering that starts at 0.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/inifile.h"
#include "model/linemaps.h"
#include "model_test_support.h"

using namespace lumi;

TEST(Newclear, ResetsTheScoreButNotTheOptions) {
    startFresh();
    Model& m = model();
    SettingsArray& s = m.Settings;
    // Options a user changed, and a score in progress.
    s[S::BarsPerLine] = 2;
    s[S::AccentAdjust] = 1.7f;
    s[S::HideControlMarks] = 0;
    s[S::SafetyOff] = 1;
    s[S::VoiceCount] = 4;
    s[S::LastLine] = 47;
    s[S::Tempo] = 240;
    s[S::PartLevel(2)] = 20;
    s[S::ChannelPan(5)] = 0;
    s[S::PageSetup(3)] = 1;
    s[S::PageSetup(40)] = 9;  // the element after the page-setup block
    m.WorkTitle = QStringLiteral("舊曲");
    m.ScoreGrid.growLines(200);
    m.ScoreGrid(10, 23, 150).Code = CellCode::Note;
    m.LineSettings[7].HideLine = 1;
    m.SettingsMarkers[3].OwnSettings() = 1;
    m.lineText(3) = QStringLiteral("歌詞");
    m.KeyOffsets[3] = 5;

    Newclear();

    EXPECT_EQ(s[S::BarsPerLine], 2);
    EXPECT_FLOAT_EQ(s[S::AccentAdjust], 1.7f);
    EXPECT_EQ(s[S::HideControlMarks], 0);
    EXPECT_EQ(s[S::SafetyOff], 1);

    EXPECT_EQ(s[S::VoiceCount], 1);
    EXPECT_EQ(s[S::LastLine], 15);
    EXPECT_EQ(s[S::Tempo], 100);
    EXPECT_EQ(s[S::PartLevel(2)], 110);
    EXPECT_EQ(s[S::BeatAccent(1)], 100);
    EXPECT_EQ(s[S::BeatAccent(4)], 116);
    EXPECT_EQ(s[S::ChannelPan(5)], 64);
    // The range reaches past both ends of the page-setup block, so a reset that stops one element
    // early or late shows up. Two elements in it have a start value other than 0.
    for (int i = 1180; i <= 1220; ++i) {
        const float expected = i == S::HeaderY ? 195.0f : i == S::HideInstrumentNames ? 1.0f : 0.0f;
        EXPECT_EQ(s[i], expected) << i;
    }
    EXPECT_TRUE(m.WorkTitle.isEmpty());
    EXPECT_EQ(m.ScoreGrid.lastLine(), 32);
    EXPECT_EQ(m.ScoreGrid.allocatedLines(), 0u);
    EXPECT_EQ(m.LineSettings[7].HideLine, 0);
    EXPECT_EQ(m.SettingsMarkers[3].OwnSettings(), 0);
    EXPECT_TRUE(m.lineText(3).isEmpty());
    EXPECT_EQ(m.KeyOffsets[3], 0);

    SettingsRecord& r0 = m.SettingsMarkers[0];
    EXPECT_EQ(r0.OwnSettings(), 1);
    EXPECT_EQ(r0.Tempo(), 100);
    EXPECT_EQ(r0.BeatAccents(0), 120);
    EXPECT_EQ(r0.PartLevels(16), 110);
    EXPECT_EQ(m.FontTable[3].name, QStringLiteral("Lxfont1"));
    EXPECT_EQ(m.FontTable[2].name, QStringLiteral("Arial"));
    EXPECT_EQ(m.LineSettings[0].BandHeight, 1440);
}

// The records start as zero bytes, not written; every one a score wrote,
// whichever field, is cleared by the next new score (record 0 then takes the
// new score's settings again), and none other changes.
TEST(Newclear, ClearsEverySettingsRecordAScoreWrote) {
    // Only resetModel runs here, not startFresh, because the loop below must see the records
    // before a new score has written to them.
    resetModel();
    Model& m = model();
    for (int n = 0; n <= kMarkerLast; ++n) ASSERT_TRUE(m.SettingsMarkers[n].isZero()) << n;
    Newclear();
    // A copy and not a reference, since the writes below and the second Newclear change record 0
    // in place.
    const SettingsRecord newScore0 = m.SettingsMarkers[0];
    const struct {
        int record;
        size_t field;
    } written[] = {{0, 0}, {0, 131}, {1, 1}, {2500, 66}, {kMarkerLast - 1, 131}, {kMarkerLast, 5}};
    // Written through the raw field array rather than the named accessors, so the clearing must
    // notice a write to whichever field it was. The chosen records include the first, the last and
    // the one before the last.
    for (const auto& w : written) m.SettingsMarkers[w.record].f[w.field] = 7;

    Newclear();

    EXPECT_EQ(m.SettingsMarkers[0].f, newScore0.f);
    for (int n = 1; n <= kMarkerLast; ++n) EXPECT_TRUE(m.SettingsMarkers[n].isZero()) << n;
}

TEST(Defaults, StartValues) {
    startFresh();
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    EXPECT_EQ(s[S::Tempo], 100);
    EXPECT_EQ(s[S::BeatsPerBar], 4);
    EXPECT_EQ(s[S::VoiceCount], 1);
    EXPECT_EQ(s[S::ScoreKey], 2);
    EXPECT_FLOAT_EQ(s[S::GateFactor], 0.875f);
    EXPECT_EQ(s[S::JukeboxStopOnExit], 1);
    EXPECT_EQ(m.RecentScores[6], QStringLiteral("空白"));
    EXPECT_EQ(m.SeZi.Value, 0xC0C0C0);
    EXPECT_EQ(m.LineButtonY[3], 6900);
    EXPECT_FALSE(m.BackgroundPicture.has_value());
    RepeatEntry& e = model().repeatEntry(8, 32, 2, 16);
    EXPECT_EQ(e.v[1], 2);
    EXPECT_EQ(e.v[3], 15);
    EXPECT_EQ(model().repeatEntry(9, 0, 0, 1).v[1], 0);
}

TEST(Defaults, PresetRestoresOptionsButNotTheScore) {
    startFresh();
    SettingsArray& s = model().Settings;
    // Two options and two score values are moved off their defaults. The preset must bring back
    // the options (1 and 0.375) and leave tempo 300 and three voices alone, so it cannot be
    // replaced by a full reset.
    s[S::BarsPerLine] = -1;
    s[S::StaccatoFactor] = 0.9f;
    s[S::Tempo] = 300;
    s[S::VoiceCount] = 3;
    model().BackgroundPicture = QStringLiteral("/tmp/x.bmp");
    预定1();
    EXPECT_EQ(s[S::BarsPerLine], 1);
    EXPECT_FLOAT_EQ(s[S::StaccatoFactor], 0.375f);
    EXPECT_EQ(s[S::Tempo], 300);
    EXPECT_EQ(s[S::VoiceCount], 3);
    EXPECT_FALSE(model().BackgroundPicture.has_value());
}

TEST(LineMaps, NoHiddenLinesMapOneToOne) {
    startFresh();
    BuildLineMaps();
    const Model& m = model();
    for (int l = 0; l <= 23; ++l) {
        EXPECT_EQ(m.DisplayLineMap[l], l);
        EXPECT_EQ(m.LineDisplayMap[l], l);
    }
    // Index -1, the row before the first one, is a valid index of the map and gives -1.
    EXPECT_EQ(m.DisplayLineMap[-1], -1);
}

TEST(LineMaps, AHiddenLineDoesNotCloseItsSystem) {
    startFresh();
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.LineSettings[1].HideLine = 1;
    // A leftover mark that the rebuild has to clear; without it the check for 0 below would pass
    // even if nothing were written.
    m.LineSettings[3].SystemEndMark = 7;
    BuildLineMaps();
    EXPECT_EQ(m.DisplayLineMap[0], 0);
    EXPECT_EQ(m.DisplayLineMap[1], 2);
    EXPECT_EQ(m.DisplayLineMap[2], 3);
    EXPECT_EQ(m.LineDisplayMap[1], 0);  // a hidden line maps to the row of the last shown line
    for (int l : {0, 2, 3}) EXPECT_EQ(m.LineSettings[l].SystemRowCount, 3) << l;
    EXPECT_EQ(m.LineSettings[0].SystemRowIndex, 0);
    EXPECT_EQ(m.LineSettings[2].SystemRowIndex, 1);
    EXPECT_EQ(m.LineSettings[3].SystemRowIndex, 2);
    EXPECT_EQ(m.LineSettings[3].SystemEndMark, 0);
    // Showing every line in order puts the hidden one back.
    m.Settings[S::ConsecutiveLines] = 1;
    BuildLineMaps();
    EXPECT_EQ(m.DisplayLineMap[1], 1);
}

TEST(SettingsMarkers, NumberedThroughTheLastLineOfEachSystem) {
    startFresh();
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    m.Settings[S::VoiceCount] = 2;
    auto bar = [&](int c, int l, int code) {
        g(c, Row::BarRow, l).Code = static_cast<int16_t>(code);
        g(c, Row::FillCounter, l).Code += 1;
    };
    bar(10, 0, CellCode::BarLine);  // only on the first part: gets no number of its own
    bar(20, 0, CellCode::BarLine);
    bar(20, 1, CellCode::BarLine);
    bar(5, 3, 242);
    bar(9, 3, 251);
    m.SettingsMarkers[2].OwnSettings() = 1;
    // A wrong link that the numbering must replace. Record 3 has no settings of its own, so it is
    // linked to record 2, the nearest one before it that has; record 1 has none before it but the
    // start and gets 0.
    m.SettingsMarkers[3].LinkedRecord() = 99;
    // The second pass runs over the numbers, links and start marker that the first one left, and
    // must give the same result.
    for (int pass = 0; pass < 2; ++pass) {
        // The numbering counts on from the stored count, so the caller has to set it to 0 to
        // number from the start.
        m.Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        EXPECT_EQ(m.Settings[S::MarkerCount], 3);
        EXPECT_EQ(g.code(m.FirstColumn, Row::BarRow, 0), CellCode::ScoreStartMarker);
        // The start marker is counted once, however often the markers are numbered.
        EXPECT_EQ(g.code(m.FirstColumn, Row::FillCounter, 0), 1);
        EXPECT_EQ(g.get(10, Row::BarRow, 0).Duration, 0);
        EXPECT_EQ(g.get(20, Row::BarRow, 0).Duration, 1);
        EXPECT_EQ(g.get(20, Row::BarRow, 1).Duration, 1);
        EXPECT_EQ(g.get(5, Row::BarRow, 3).Duration, 2);
        EXPECT_EQ(g.get(5, Row::BarRow, 2).Duration, 2);
        EXPECT_EQ(g.get(9, Row::BarRow, 3).Duration, 3);
        EXPECT_EQ(m.SettingsMarkers[1].LinkedRecord(), 0);
        EXPECT_EQ(m.SettingsMarkers[3].LinkedRecord(), 2);
    }
}


namespace {

// What the numbering leaves for its readers: the count, the number of every
// bar-row cell, the start marker with its fill counter, and the records' links.
struct MarkerNumbers {
    float count = 0;
    std::vector<float> numbers;
    int16_t startCode = 0, startFill = 0;
    std::vector<int32_t> links;
    // Compares member by member, so a field added to the snapshot takes part in the comparisons
    // without further work.
    bool operator==(const MarkerNumbers&) const = default;
};

// Takes the numbers from the whole width of the grid for the lines from 0 on, not just from the
// bars, so a stale number left in a cell without a bar counts as a difference. Twelve links are
// enough for the nine markers of twoPartsWithBars() and a few more.
MarkerNumbers markerNumbers() {
    Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    MarkerNumbers n;
    n.count = m.Settings[S::MarkerCount];
    for (int l = 0; l <= g.lastLine(); ++l)
        for (int c = g.firstColumn(); c <= g.lastColumn(); ++c) n.numbers.push_back(g.get(c, Row::BarRow, l).Duration);
    n.startCode = g.code(m.FirstColumn, Row::BarRow, 0);
    n.startFill = g.code(m.FirstColumn, Row::FillCounter, 0);
    for (int k = 1; k <= 12; ++k) n.links.push_back(m.SettingsMarkers[k].LinkedRecord());
    return n;
}

// The numbers a numbering from scratch gives now.
MarkerNumbers freshMarkerNumbers() {
    // This renumbers the model itself, so a caller that wants to see the state before must take
    // its own snapshot first.
    model().Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    return markerNumbers();
}

// Two parts, lines 0..5: bar lines in the second part's lines, record 2 with settings of its own.
void twoPartsWithBars() {
    startFresh();
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    m.Settings[S::VoiceCount] = 2;
    m.Settings[S::LastLine] = 5;
    for (int l : {1, 3, 5})
        for (int c : {12, 24, 36}) {
            g(c, Row::BarRow, l).Code = CellCode::BarLine;
            g(c, Row::FillCounter, l).Code += 1;
        }
    m.SettingsMarkers[2].OwnSettings() = 1;
}

}  // namespace

TEST(SettingsMarkers, NumberedAgainOnlyAfterWhatTheyAreMadeFromChanges) {
    // Some cases change what the numbers are made from, such as bars, counters, part count or
    // bounds. Others overwrite what the numbering itself wrote, such as a link, the count or a
    // number. Either kind must lead to a new numbering.
    const struct {
        const char* change;
        std::function<void(Model&)> apply;
    } cases[] = {
        {"a bar line added", [](Model& m) {
             m.ScoreGrid(6, Row::BarRow, 3).Code = 242;
             m.ScoreGrid(6, Row::FillCounter, 3).Code += 1;
         }},
        {"a bar line taken away", [](Model& m) { m.ScoreGrid(24, Row::BarRow, 1).Code = 0; }},
        {"its column counted empty", [](Model& m) { m.ScoreGrid(12, Row::FillCounter, 1).Code = 0; }},
        {"the part count", [](Model& m) { m.Settings[S::VoiceCount] = 3; }},
        {"the last line", [](Model& m) { m.Settings[S::LastLine] = 2; }},
        {"the column bound", [](Model& m) { m.ColumnLimit = 30; }},
        {"a record's own settings", [](Model& m) { m.SettingsMarkers[4].OwnSettings() = 1; }},
        {"a record's link overwritten", [](Model& m) { m.SettingsMarkers[3].LinkedRecord() = 9; }},
        {"the marker count overwritten", [](Model& m) { m.Settings[S::MarkerCount] = 0; }},
        {"a marker number overwritten", [](Model& m) { m.ScoreGrid(36, Row::BarRow, 0).Duration = 40; }},
        {"the start marker emptied", [](Model& m) { ClearCell(m.FirstColumn, Row::BarRow, 0); }},
        {"a line's storage dropped", [](Model& m) { m.ScoreGrid.clearLine(3); }},
        {"the grid made anew", [](Model&) { Newclear(); }},
        {"a grid moved in", [](Model& m) {
             // A whole new grid with the same bounds but a single bar, so a check of the bounds
             // alone would not notice the exchange.
             ScoreGridArray other;
             other.create(m.ScoreGrid.firstColumn(), m.ScoreGrid.lastColumn(), m.ScoreGrid.firstLine(),
                          m.ScoreGrid.lastLine());
             other(12, Row::BarRow, 5).Code = CellCode::BarLine;
             other(12, Row::FillCounter, 5).Code = 1;
             m.ScoreGrid = std::move(other);
         }},
    };
    for (const auto& c : cases) {
        twoPartsWithBars();
        Model& m = model();
        NumberSettingsMarkersWhenChanged();
        // Nothing changed: the numbers stay and no numbering runs.
        const int64_t runs = m.MarkerNumbering.numberings;
        NumberSettingsMarkersWhenChanged();
        EXPECT_EQ(m.MarkerNumbering.numberings, runs) << c.change;

        c.apply(m);
        // The order of the next snapshots matters: the stale one before the call, the one after
        // it, and the fresh one last, because freshMarkerNumbers() overwrites the numbers.
        const MarkerNumbers stale = markerNumbers();
        NumberSettingsMarkersWhenChanged();
        const MarkerNumbers after = markerNumbers();
        const MarkerNumbers fresh = freshMarkerNumbers();
        EXPECT_EQ(after, fresh) << c.change;
        // Guards the table itself: if the change did not affect the numbers, a call that did
        // nothing would pass the check above.
        EXPECT_NE(stale, fresh) << c.change << ": the case leaves the numbers right as they were";
    }
}

TEST(SettingsMarkers, NumbersThatContinueAnEarlierCountAreMadeAfresh) {
    twoPartsWithBars();
    Model& m = model();
    NumberSettingsMarkersWhenChanged();
    const MarkerNumbers own = markerNumbers();
    // A caller that numbers without starting the count at 0.
    NumberSettingsMarkers();
    EXPECT_NE(markerNumbers(), own);
    NumberSettingsMarkersWhenChanged();
    EXPECT_EQ(markerNumbers(), own);
    EXPECT_EQ(m.Settings[S::MarkerCount], 9);
}
