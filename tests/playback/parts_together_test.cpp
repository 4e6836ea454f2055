// Several parts played together, live and in the exported file: an empty bar
// of one part takes its time while another part sounds in it, and the
// percussion channel gets the same program on both roads.
#include <gtest/gtest.h>

#include "player_test_support.h"
#include "smf_test_support.h"

using namespace lumi;
using lumi::test::PlayerRig;
using lumi::test::Score;

namespace {

constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8, Sol = 16, La = 32;

// Two parts in 1/4 at tempo 100 (a bar is a quarter, 600 ms):
//   part 1:  Do | Re | Mi | (empty) | Fa
//   part 2:  Sol | -- | La | (empty) | Do
// Part 2's second bar holds only its bar lines; the fourth bar is empty in both.
void build(Score& sc) {
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 2;
    s[S::LastLine] = 1;
    sc.settings(1, 4, 100);
    for (int l : {0, 1})
        for (int c : {4, 6, 8, 9}) sc.sign(c, CellCode::BarLine, l);
    sc.note(3, Do, 0, 0);
    sc.note(5, Re, 0, 0);
    sc.note(7, Mi, 0, 0);
    sc.note(10, Fa, 0, 0);
    sc.note(3, Sol, 0, 1);
    sc.note(7, La, 0, 1);
    sc.note(10, Do, 0, 1);
}

TEST(PartsTogether, AnEmptyBarLastsItsBarWhileAnotherPartSounds) {
    PlayerRig rig;
    Score sc;
    build(sc);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(6, Row::BarRow, 1).EmptyBarLength, 600);
    EXPECT_FLOAT_EQ(sc.cell(6, Row::BarRow, 0).EmptyBarLength, 0) << "a bar with notes takes the notes' time";
    EXPECT_FLOAT_EQ(sc.cell(9, Row::BarRow, 0).EmptyBarLength, 0) << "a bar empty in every part takes no time";
    PlayCommand();
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 7u);
    std::map<int, int64_t> at;  // channel * 1000 + key -> onset from the first note
    for (const auto& n : notes) at[n.channel * 1000 + n.key] = n.ms - notes[0].ms;
    EXPECT_EQ(at[60], 0);
    EXPECT_EQ(at[62], 600);
    EXPECT_EQ(at[64], 1200);
    EXPECT_EQ(at[1000 + 69], 1200) << "part 2's La sounds with part 1's Mi";
    EXPECT_EQ(at[65], 1800);
    EXPECT_EQ(at[1000 + 60], 1800);
}

// Part 1 begins with a pickup of one beat in 4/4; part 2's first bar is empty:
// it waits as long as the pickup, not a whole bar.
TEST(PartsTogether, AnEmptyFirstBarLastsAsLongAsTheOtherPartsPickup) {
    PlayerRig rig;
    Score sc;
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 2;
    s[S::LastLine] = 1;
    sc.settings(4, 4, 100);
    for (int l : {0, 1}) sc.sign(4, CellCode::BarLine, l);
    sc.note(3, Do, 0, 0);
    sc.note(5, Re, CellCode::Dash3, 0);
    sc.note(5, La, CellCode::Dash3, 1);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(4, Row::BarRow, 1).EmptyBarLength, 600);
    PlayCommand();
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].ms - notes[0].ms, 600);
    EXPECT_EQ(notes[2].ms, notes[1].ms) << "part 2 comes in with part 1's first full bar";

    sc.exportScore();
    EXPECT_FLOAT_EQ(sc.cell(4, Row::BarRow, 1).EmptyBarLength, 1) << "one quarter in the export's units";
}

TEST(PartsTogether, TheExportKeepsThePartsTogether) {
    Score sc;
    build(sc);
    const std::vector<test::Chunk> cs = test::chunks(test::exportFile());
    ASSERT_EQ(cs.size(), 4u);
    auto starts = [&](int t) {
        std::vector<std::pair<int, uint32_t>> out;
        uint32_t now = 0;
        for (const test::Event& e : test::events(cs[static_cast<size_t>(t + 1)].body)) {
            now += e.delta;
            if ((static_cast<uint8_t>(e.bytes[0]) & 0xF0) == 0x90) out.emplace_back(static_cast<uint8_t>(e.bytes[1]), now);
        }
        return out;
    };
    EXPECT_EQ(starts(1), (std::vector<std::pair<int, uint32_t>>{{60, 0}, {62, 96}, {64, 192}, {65, 288}}));
    EXPECT_EQ(starts(2), (std::vector<std::pair<int, uint32_t>>{{67, 0}, {69, 192}, {60, 288}}));
}

// In 1/4:   part 1:  Do |: Re | Mi :| Fa
//           part 2:  Sol |: La | (empty) :| Do
// The empty bar that ends at the repeat sign takes its time also on the pass
// that jumps back, and jumping back to the repeat start replays no bar before it.
void buildRepeat(Score& sc) {
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 2;
    s[S::LastLine] = 1;
    sc.settings(1, 4, 100);
    for (int l : {0, 1}) {
        sc.sign(4, 241, l);
        sc.sign(6, CellCode::BarLine, l);
        sc.sign(8, 242, l);
    }
    sc.note(3, Do, 0, 0);
    sc.note(5, Re, 0, 0);
    sc.note(7, Mi, 0, 0);
    sc.note(9, Fa, 0, 0);
    sc.note(3, Sol, 0, 1);
    sc.note(5, La, 0, 1);
    sc.note(9, Do, 0, 1);
}

TEST(PartsTogether, AnEmptyBarBeforeARepeatSignTakesItsTimeOnEveryPass) {
    PlayerRig rig;
    Score sc;
    buildRepeat(sc);
    sc.play();
    PlayCommand();
    std::vector<std::pair<int, int64_t>> part2;
    const auto notes = rig.noteOns();
    ASSERT_FALSE(notes.empty());
    for (const auto& n : notes)
        if (n.channel == 1) part2.emplace_back(n.key, n.ms - notes[0].ms);
    EXPECT_EQ(part2, (std::vector<std::pair<int, int64_t>>{{67, 0}, {69, 600}, {69, 1800}, {60, 3000}}));

    Score again;
    buildRepeat(again);
    const std::vector<test::Chunk> cs = test::chunks(test::exportFile());
    ASSERT_EQ(cs.size(), 4u);
    std::vector<std::pair<int, uint32_t>> exported;
    uint32_t now = 0;
    for (const test::Event& e : test::events(cs[3].body)) {
        now += e.delta;
        if ((static_cast<uint8_t>(e.bytes[0]) & 0xF0) == 0x90) exported.emplace_back(static_cast<uint8_t>(e.bytes[1]), now);
    }
    EXPECT_EQ(exported, (std::vector<std::pair<int, uint32_t>>{{67, 0}, {69, 96}, {69, 288}, {60, 480}}));
}

TEST(PartsTogether, ThePercussionChannelHasTheSameProgramLiveAndInTheFile) {
    // Three parts, the second a percussion part; part 10's table entry, which no
    // part of this score uses, holds another program.
    auto build3 = [](Score& sc) {
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = 3;
        s[S::LastLine] = 2;
        s[S::DrumFlag(1)] = 1;
        s[S::PartProgram(1)] = 38;
        s[S::PartProgram(9)] = 5;
        sc.settings(4, 4, 100);
        for (int l : {0, 1, 2}) sc.note(3, Do, 0, l);
    };
    int live = -1;
    {
        PlayerRig rig;
        Score sc;
        build3(sc);
        sc.play();
        PlayCommand();
        const auto notes = rig.noteOns();
        ASSERT_FALSE(notes.empty());
        for (const auto& m : rig.out->messages())
            if (msgStatus(m.msg) == 0xC9 && m.ms <= notes[0].ms) live = int(msgData1(m.msg));
    }
    Score sc;
    build3(sc);
    const std::vector<test::Chunk> cs = test::chunks(test::exportFile());
    ASSERT_EQ(cs.size(), 5u);
    int file = -1;
    for (const test::Event& e : test::events(cs[3].body))
        if (static_cast<uint8_t>(e.bytes[0]) == 0xC9) file = static_cast<uint8_t>(e.bytes[1]);
    EXPECT_EQ(live, 38);
    EXPECT_EQ(file, live);
}

}  // namespace
