#include "instruments_test_support.h"

using namespace instrtest;

namespace {

using AccompanimentTest = KeyboardTest;

// The drum messages of a run of ticks, one tick every interval of the tempo
// slider: the end of the previous beat, then the beat with its velocity.
TEST_F(AccompanimentTest, BeatsFollowTheMetreAndTheTempo) {
    struct Case {
        int metre, tempo, interval;
        std::vector<int> velocities;  // of the beats of two bars
    } cases[] = {
        {1, 72, 833, {127, 127}},
        {2, 120, 500, {127, 107, 127, 107}},
        {3, 72, 833, {127, 117, 107, 127, 117, 107}},
        {4, 20, 3000, {127, 107, 117, 97, 127, 107, 117, 97}},
        {4, 500, 120, {127, 107, 117, 97, 127, 107, 117, 97}},
        {3, 100, 600, {127, 117, 107, 127, 117, 107}},
    };
    const uint32_t endOfBeat = shortMessage(0x99, 47, 0);
    for (const Case& c : cases) {
        setSlider(Slider::Metre, c.metre);
        setSlider(Slider::Tempo, c.tempo == 72 ? 73 : 72);
        setSlider(Slider::Tempo, c.tempo);
        ASSERT_EQ(view->interval, c.interval) << "tempo " << c.tempo;
        out->clear();
        const int64_t start = clock->ms();
        std::vector<RecordingOut::Message> expected;
        for (size_t i = 0; i < c.velocities.size(); ++i) {
            clock->advance(view->interval);
            FORMDZQ_Timer1();
            const int64_t t = start + static_cast<int64_t>(i + 1) * c.interval;
            expected.push_back({t, endOfBeat});
            expected.push_back({t, shortMessage(0x99, 47, static_cast<unsigned>(c.velocities[i]))});
        }
        EXPECT_EQ(out->messages(), expected) << "metre " << c.metre << " tempo " << c.tempo;
    }
}

TEST_F(AccompanimentTest, MelodyNotesTakeTheVelocityOfTheBeat) {
    setSlider(Slider::Metre, 4);
    const int expected[4] = {127, 107, 117, 97};
    for (int b = 0; b < 4; ++b) {
        FORMDZQ_Timer1();
        out->clear();
        FORMDZQ_KeyDown('Z', 0);
        EXPECT_EQ(sent().front(), on(60, expected[b])) << "beat " << b + 1;
        FORMDZQ_KeyUp('Z', 0);
    }
    // Following the beat switched off: every note takes beat 1's velocity.
    YZSBZLD_Click();
    EXPECT_FALSE(view->checked["YZSBZLD"]);
    FORMDZQ_Timer1();
    FORMDZQ_Timer1();
    out->clear();
    click(10);
    EXPECT_EQ(sent().front(), on(60, 127));
    // A change to a shorter metre restarts the bar at beat 1 on the next tick,
    // and a note before it takes beat 1 rather than an entry of no beat.
    YZSBZLD_Click();
    FORMDZQ_Timer1();
    FORMDZQ_Timer1();
    FORMDZQ_Timer1();  // beat 3 of 4
    setSlider(Slider::Metre, 2);
    out->clear();
    click(12);
    EXPECT_EQ(sent().front(), on(64, 127));
    out->clear();
    FORMDZQ_Timer1();
    EXPECT_EQ(sent().back(), shortMessage(0x99, 47, 127));
}

TEST_F(AccompanimentTest, OffOnlyEndsTheBeatAndLongNotesEndAfterThreeSeconds) {
    FORMDZQ_Command7_Click();
    EXPECT_EQ(view->accompText, QStringLiteral("伴奏開啟"));
    FORMDZQ_KeyDown('Z', 0);
    out->clear();
    clock->advance(4000);
    FORMDZQ_Timer1();
    EXPECT_EQ(sent(), (std::vector<uint32_t>{shortMessage(0x99, 47, 0)})) << "no beat, no release while off";
    EXPECT_EQ(S(K::AccompCurrentBeat), 0);
    FORMDZQ_Command7_Click();
    EXPECT_EQ(view->accompText, QStringLiteral("伴奏關閉"));
    out->clear();
    FORMDZQ_Timer1();
    // The held key's note is released by the timer once it sounded 3 s, with
    // the velocity of the beat before (the last of the bar).
    EXPECT_EQ(sent(), (std::vector<uint32_t>{shortMessage(0x99, 47, 0), shortMessage(0x99, 47, 127), off(60, 97)}));
    // Not within the three seconds.
    FORMDZQ_KeyUp('Z', 0);
    click(12);
    out->clear();
    clock->advance(2000);
    FORMDZQ_Timer1();
    EXPECT_EQ(sent().size(), 2u);
}

// The metronome of live entry beats the score's tempo, also when the
// keyboard tempo on the slider is the 72 it starts with.
TEST_F(AccompanimentTest, LiveEntryBeatsTheScoreTempoAtLoad) {
    S(K::InstantConvert) = 1;
    S(S::Tempo) = 120;
    keyboardWindowLoad();
    EXPECT_EQ(keyboardState().sliders[static_cast<size_t>(Slider::Tempo)], 72);
    EXPECT_EQ(view->interval, 500);
    // The tempo slider's handler keeps beating the score's tempo.
    setSlider(Slider::Tempo, 200);
    EXPECT_EQ(view->interval, 500);
    S(K::InstantConvert) = 0;
    setSlider(Slider::Tempo, 100);
    EXPECT_EQ(view->interval, 600);
    // A menu-opened window at the slider's 72 beats 833 ms.
    keyboardWindowLoad();
    EXPECT_EQ(view->interval, 600) << "the settings of the run: tempo 100";
    YDyd_Click();
    EXPECT_EQ(keyboardState().sliders[static_cast<size_t>(Slider::Tempo)], 72);
    EXPECT_EQ(view->interval, 833);
}

// The converter's reset at the window's load takes the score's tempo and
// key for live entry only; opened on its own the keyboard plays what its
// sliders show.
TEST_F(AccompanimentTest, TheScoresTempoAndKeyServeLiveEntryOnly) {
    S(S::Tempo) = 100;
    // The key cell of the first line: 1=G.
    model().ScoreGrid(model().FirstColumn, 5, 0).Code = 19;
    model().ScoreGrid(model().FirstColumn, 5, 0).Degree = 9;
    keyboardWindowLoad();
    EXPECT_EQ(S(K::KeyboardTempo), 72);
    EXPECT_EQ(S(K::KeyboardTranspose), 0);
    EXPECT_EQ(keyNote(10), 60);
    ASSERT_TRUE(saveinidzq());
    ASSERT_TRUE(loadinidzq());
    EXPECT_EQ(S(K::KeyboardTempo), 72);
    S(K::InstantConvert) = 1;
    keyboardWindowLoad();
    EXPECT_EQ(S(K::KeyboardTranspose), 7);
    EXPECT_EQ(keyNote(10), 67) << "do of G";
    EXPECT_EQ(view->interval, 600);
}

TEST_F(AccompanimentTest, VelocityWindowEditsTheBeatsOfOneMetre) {
    S(K::VelocityEditMetre) = 1;
    VelocityWindowState w = Form7_Load();
    EXPECT_EQ(w.panel, QStringLiteral("单 拍 子"));
    EXPECT_EQ(w.enabled, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(w.slider[0], 0);
    S(K::VelocityEditMetre) = 3;
    w = Form7_Load();
    EXPECT_EQ(w.panel, QStringLiteral("3/4 拍 子"));
    EXPECT_EQ(w.enabled, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(w.slider[1], 10);
    Form7_VScroll1_Change(1, 27);
    EXPECT_EQ(S(K::BeatVelocity(3, 1)), 100);
    Form7_VScroll1_Change(3, 0);  // a beat the metre does not have
    EXPECT_EQ(S(K::BeatVelocity(3, 3)), 0);
    setSlider(Slider::Metre, 3);
    FORMDZQ_Timer1();
    out->clear();
    FORMDZQ_Timer1();
    EXPECT_EQ(sent().back(), shortMessage(0x99, 47, 100));
}

}  // namespace
