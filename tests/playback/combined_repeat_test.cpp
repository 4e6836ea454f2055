// The combined repeat sign ":|:" (code 249) in a score with change points: the
// sign's repeat numbers, its settings-marker number and its bar check each
// keep their own field, so the player, the export and the drawing read the
// right one, also after a pause recompiles the score.
#include <gtest/gtest.h>

#include "player_test_support.h"
#include "smf_test_support.h"

#include <algorithm>

using namespace lumi;
using lumi::test::PlayerRig;
using lumi::test::Score;

namespace {

constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8;

// Do | Re |: Mi :|: Fa |   in bars of one beat, with change points at the bar line (program 10,
// tempo 100) and at the repeat start (program 20, tempo 50); the ":|:" and the
// last bar line have no settings of their own.
void build(Score& sc) {
    model().Settings[S::LastLine] = 0;
    model().Settings[S::PartProgram(0)] = 0;
    sc.settings(1, 4, 100);
    sc.sign(2, CellCode::BarLine);
    sc.note(3, Do);
    sc.sign(4, CellCode::BarLine);
    sc.note(5, Re);
    sc.sign(6, 241);
    sc.note(7, Mi);
    sc.sign(8, 249);
    sc.note(9, Fa);
    sc.sign(10, CellCode::BarLine);
    SettingsRecord r = model().SettingsMarkers[0];
    r.PartPrograms(0) = 10;
    model().SettingsMarkers[1] = r;
    r.PartPrograms(0) = 20;
    r.Tempo() = 50;
    model().SettingsMarkers[2] = r;
    model().SettingsMarkers[3].OwnSettings() = 0;
    model().SettingsMarkers[4].OwnSettings() = 0;
}

// The program changes of channel 0 between two clock times.
std::vector<int> programsBetween(const PlayerRig& rig, int64_t from, int64_t to) {
    std::vector<int> r;
    for (const auto& m : rig.out->messages())
        if (msgStatus(m.msg) == 0xC0 && m.ms >= from && m.ms < to) r.push_back(int(msgData1(m.msg)));
    return r;
}

// What a listener checks: the walk, the instrument after ":|:" and the tempo.
void expectPlayedRight(const PlayerRig& rig, const char* what) {
    const auto notes = rig.noteOns();
    ASSERT_EQ(rig.keys(), (std::vector<int>{60, 62, 64, 64, 65})) << what;
    // From the first Mi on, only the repeat start's program 20 is sent.
    const auto programs = programsBetween(rig, notes[2].ms, notes[4].ms + 1);
    EXPECT_FALSE(programs.empty()) << what;
    for (int p : programs) EXPECT_EQ(p, 20) << what << ": the music must not switch to the first change point";
    // Tempo 50 holds through the sign: a quarter lasts 1200 ms.
    EXPECT_EQ(notes[3].ms - notes[2].ms, 1200) << what;
    EXPECT_EQ(notes[4].ms - notes[3].ms, 1200) << what;
    EXPECT_TRUE(rig.out->sounding().empty()) << what;
}

void expectSignFields(Score& sc) {
    const ScoreCell& sign = sc.cell(8, Row::BarRow);
    EXPECT_EQ(sign.Duration, 3) << "the settings-marker number";
    EXPECT_EQ(sign.Velocity, 0) << "the bar check: the bar is full";
    EXPECT_EQ(sign.RepeatEndNumber, 1);
    EXPECT_EQ(sign.MatchedStart, 1);
    EXPECT_EQ(sign.Aux, 2) << "its own repeat-start number";
}

TEST(CombinedRepeat, CompiledFieldsStayApart) {
    PlayerRig rig;
    Score sc;
    build(sc);
    sc.play();
    ASSERT_EQ(sc.cell(4, Row::BarRow).Duration, 1);
    ASSERT_EQ(sc.cell(6, Row::BarRow).Duration, 2);
    expectSignFields(sc);
    // A compile without renumbering (as resume does) reads the same numbers.
    CompilePlayback();
    expectSignFields(sc);
    EXPECT_FLOAT_EQ(sc.cell(9, Row::Melody).Duration, 1200) << "Fa compiled at tempo 50";
    sc.exportScore();
    expectSignFields(sc);
}

TEST(CombinedRepeat, PlaysTheRepeatWithTheSettingsInForce) {
    PlayerRig rig;
    Score sc;
    build(sc);
    sc.play();
    PlayCommand();
    expectPlayedRight(rig, "played through");
}

TEST(CombinedRepeat, PauseAndResumeKeepTheSettingsInForce) {
    PlayerRig rig;
    Score sc;
    build(sc);
    sc.play();
    bool paused = false;
    rig.onTurn = [&](int64_t) {
        if (!paused && rig.noteOns().size() == 2) {
            paused = true;
            PauseCommand();
        }
    };
    PlayCommand();
    ASSERT_TRUE(paused);
    rig.onTurn = nullptr;
    rig.clock->advance(3000);
    PauseCommand();  // resume: compiles again, the markers keep their numbers
    expectPlayedRight(rig, "after pause and resume");
    EXPECT_EQ(sc.cell(8, Row::BarRow).Duration, 3);
}

TEST(CombinedRepeat, ExportKeepsTheSettingsInForce) {
    Score sc;
    build(sc);
    const std::vector<test::Chunk> cs = test::chunks(test::exportFile());
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(test::keys(test::notes(cs[2].body)), (std::vector<int>{60, 62, 64, 64, 65}));
    // After the first Mi only program 20 and tempo 50 (1 200 000 µs) appear.
    bool afterMi = false;
    int programs = 0;
    for (const test::Event& e : test::events(cs[2].body)) {
        const auto st = static_cast<uint8_t>(e.bytes[0]);
        if (st == 0x90 && static_cast<uint8_t>(e.bytes[1]) == 64) afterMi = true;
        if (!afterMi) continue;
        if (st == 0xC0) {
            ++programs;
            EXPECT_EQ(test::show(e.bytes), "C0 14");
        }
        if (st == 0xFF && static_cast<uint8_t>(e.bytes[1]) == 0x51) EXPECT_EQ(test::show(e.bytes), "FF 51 03 12 4F 80");
    }
    EXPECT_GE(programs, 1) << "the repeat start's change point sounds again on the second pass";
}

}  // namespace
