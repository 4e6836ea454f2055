// The values of the per-part playback settings window and its change points.
#include <gtest/gtest.h>

#include "player_test_support.h"
#include "playback/gm_names.h"
#include "playback/voicesettings.h"

using namespace lumi;
using lumi::test::PlayerRig;

namespace {

SettingsArray& S_() { return model().Settings; }

// Sets up a fresh model, settings window and recorded output. The window is a member and exists
// before the constructor body runs, so load() has to come after the settings and record 0 are
// filled. The output is cleared last, so a test sees only the messages it causes itself.
struct Window {
    PlayerRig rig;
    VoiceSettings w;
    explicit Window(int parts = 4, int markers = 6) {
        startFresh();
        S_()[S::VoiceCount] = static_cast<float>(parts);
        S_()[S::MarkerCount] = static_cast<float>(markers);
        S_()[S::BeatsPerBar] = 4;
        fillSettingsRecord0FromSettings(true);
        w.load();
        rig.out->clear();
    }
};

// Rows and accents are enabled by index below the part count and the beats per bar. Texts follow
// values written straight into Settings, with no load() in between. Program 200 lies beyond the
// 128 names and gives an empty text.
TEST(VoiceSettings, RowsAccentsAndListsFollowTheSettings) {
    Window win(4);
    VoiceSettings& w = win.w;
    for (int p = 0; p < 16; ++p) EXPECT_EQ(w.row(p).enabled, p < 4) << p;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(w.accentEnabled(k), k < 4) << k;
    w.setBeatsPerBar(6);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(w.accentEnabled(k), k < 6) << k;

    S_()[S::PartProgram(1)] = 90;
    EXPECT_EQ(w.row(1).nameText, QStringLiteral("合成音色 3"));
    S_()[S::PartProgram(1)] = 200;  // from a damaged file
    EXPECT_TRUE(w.row(1).nameText.isEmpty());
    EXPECT_EQ(w.row(0).kindText, QStringLiteral("普通樂器"));
    EXPECT_EQ(w.row(0).modeText, QStringLiteral("演奏方式 0"));
}

// An instrument preview is a program change followed by key 60 at velocity 110. A drum preview
// goes to 0x99, the General MIDI percussion channel, where the key picks the sound. The key is
// also what is stored as the program: index + 35, so the list runs from 35 to 81.
TEST(VoiceSettings, InstrumentAndDrumChoicesSoundAPreview) {
    Window win;
    VoiceSettings& w = win.w;
    w.selectPart(2);
    w.chooseInstrument(40);
    EXPECT_EQ(S_()[S::PartProgram(2)], 40);
    const auto msgs = win.rig.out->messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].msg, shortMessage(0xC1, 40));
    EXPECT_EQ(msgs[1].msg, shortMessage(0x91, 60, 110));
    EXPECT_EQ(win.rig.out->events().front().kind, RecordingOut::Kind::Close) << "the output is reopened first";

    win.rig.out->clear();
    w.toggleKind(2);
    ASSERT_EQ(w.activeList(), VoiceList::Drums);
    for (auto [index, key] : {std::pair{0, 35}, std::pair{46, 81}}) {
        w.chooseDrum(index);
        EXPECT_EQ(S_()[S::PartProgram(2)], key);
        EXPECT_EQ(win.rig.out->messages().back().msg, shortMessage(0x99, static_cast<unsigned>(key), 110));
    }
}

// Switching a part to percussion also resets its style and program, which is why a style and a
// second drum with key 50 are set first. Switching back clears the flag and returns the program to
// 0.
TEST(VoiceSettings, PercussionToggleRules) {
    Window win(16);
    VoiceSettings& w = win.w;
    S_()[S::PartWait(2)] = 1;
    S_()[S::DrumFlag(5)] = 1;
    S_()[S::PartProgram(5)] = 50;
    w.toggleKind(2);
    EXPECT_EQ(S_()[S::DrumFlag(2)], 1);
    EXPECT_EQ(S_()[S::PartWait(2)], 0);
    EXPECT_EQ(S_()[S::PartProgram(2)], 35);
    EXPECT_EQ(S_()[S::PartProgram(5)], 35) << "every percussion part returns to the first drum";
    w.toggleMode(2);
    EXPECT_EQ(S_()[S::PartWait(2)], 0) << "a percussion part keeps style 0";

    // With sixteen parts the tenth stays percussion.
    S_()[S::DrumFlag(9)] = 1;
    w.toggleKind(9);
    EXPECT_EQ(S_()[S::DrumFlag(9)], 1);
    w.toggleKind(2);
    EXPECT_EQ(S_()[S::DrumFlag(2)], 0);
    EXPECT_EQ(S_()[S::PartProgram(2)], 0);
}

TEST(VoiceSettings, StaffGroupsAndTheBarLineSwitch) {
    Window win;
    VoiceSettings& w = win.w;
    w.setGroup(1, 1, true);
    w.setGroup(1, 2, true);
    // A part holds a single group number: choosing group 2 replaces group 1, and switching group 2
    // off leaves 0.
    EXPECT_EQ(S_()[VS::StaffGroup0 + 1], 2);
    EXPECT_EQ(w.row(1).group, 2);
    w.setGroup(1, 2, false);
    EXPECT_EQ(S_()[VS::StaffGroup0 + 1], 0);
    w.setGroupBarsNotJoined(true);
    // The stored value is the opposite of the argument: true stores 0 and false stores 1. Code
    // that reads the setting has to allow for this.
    EXPECT_EQ(S_()[S::GroupBarsNotJoined], 0);
    w.setGroupBarsNotJoined(false);
    EXPECT_EQ(S_()[S::GroupBarsNotJoined], 1);
}

TEST(ChangePoints, ApplyLoadClearAndStep) {
    Window win(4, 6);
    VoiceSettings& w = win.w;
    Model& m = model();
    // Moving to a point without settings keeps showing the last ones; apply gives it its own.
    w.setTempo(80);
    w.setSlider(2);
    EXPECT_EQ(w.tempo(), 80);
    w.setGroup(0, 3, true);
    w.apply();
    EXPECT_EQ(m.SettingsMarkers[2].OwnSettings(), 1);
    EXPECT_EQ(m.SettingsMarkers[2].Tempo(), 80);
    EXPECT_EQ(m.SettingsMarkers[2].StaffGroups(0), 3);

    // Staff groups are stored but not loaded back.
    w.setGroup(0, 3, false);
    w.setSlider(0);
    w.setSlider(2);
    // The slider leaves point 2 and comes back to force a reload. The tempo returns, but the group
    // stays at the live 0 although the point still holds 3.
    EXPECT_EQ(S_()[VS::StaffGroup0], 0);
    EXPECT_EQ(w.tempo(), 80);

    // Left from 5 finds 2; right from 2 finds nothing.
    w.setSlider(5);
    // Points without settings of their own are stepped over, here 4 and 3. When none is found in
    // that direction the slider does not move.
    w.previous();
    EXPECT_EQ(w.slider(), 2);
    w.next();
    EXPECT_EQ(w.slider(), 2);

    w.clear();
    EXPECT_EQ(m.SettingsMarkers[2].OwnSettings(), 0);
    // Clearing point 2 sends the slider to 0, so the second clear() is aimed at point 0 and has to
    // be refused.
    EXPECT_EQ(w.slider(), 0);
    w.clear();
    EXPECT_EQ(m.SettingsMarkers[0].OwnSettings(), 1) << "point 0 cannot be cleared";
}

TEST(ChangePoints, ClosingStoresPointZeroOnlyWhenNothingWasApplied) {
    {
        Window win;
        win.w.setTempo(123);
        EXPECT_TRUE(win.w.queryUnload());
        EXPECT_EQ(model().SettingsMarkers[0].Tempo(), 123);
    }
    {
        Window win;
        SettingsRecord before = model().SettingsMarkers[0];
        // The later checks compare with this tempo, so it must differ from the 77 set below or
        // they would prove nothing.
        ASSERT_NE(before.Tempo(), 77);
        win.w.setSlider(3);
        win.w.apply();
        EXPECT_EQ(model().SettingsMarkers[3].OwnSettings(), 1);
        win.w.setSlider(0);
        win.w.setTempo(77);
        win.w.queryUnload();
        // A point was applied in this visit: closing leaves point 0 as it was.
        EXPECT_EQ(model().SettingsMarkers[0].Tempo(), before.Tempo());
        EXPECT_EQ(model().SettingsMarkers[0].OwnSettings(), before.OwnSettings());
        EXPECT_EQ(model().SettingsMarkers[3].Tempo(), before.Tempo()) << "the applied point keeps what was applied";
    }
    {
        Window win(4, 0);
        win.w.setSlider(1);
        EXPECT_EQ(win.w.slider(), 0) << "no bar lines: the slider stays at 0";
        win.w.next();
        EXPECT_EQ(win.w.slider(), 0);
    }
}

TEST(ChangePoints, ClosingStoresOnlyWhatTheUserChangedWhereItWasChanged) {
    Window win(4, 6);
    VoiceSettings& w = win.w;
    Model& m = model();
    // A reference into the model, so the lines below edit the stored point itself. It starts as a
    // copy of point 0 and differs in tempo and first program, which makes values stored at the
    // wrong point visible.
    SettingsRecord& point2 = m.SettingsMarkers[2];
    point2 = m.SettingsMarkers[0];
    point2.Tempo() = 60;
    point2.PartPrograms(0) = 73;
    w.load();
    const auto start = m.SettingsMarkers[0].f;
    // In a record's raw array, index 4 is the tempo and index 91 is the level of part index 1, as
    // the comparisons further down show.
    ASSERT_NE(start[4], 60);
    // A repaint behind the window leaves the last marker's values in Settings.
    S_()[S::Tempo] = 60;
    S_()[S::PartProgram(0)] = 73;
    w.queryUnload();
    EXPECT_EQ(m.SettingsMarkers[0].f, start) << "opening and closing changes no point";

    // A level changed at point 0 and the tempo at point 2 go where they were changed.
    w.load();
    w.setLevel(1, 33);
    w.setSlider(2);
    w.setTempo(70);
    // This write bypasses setLevel(), so it is no change by the user. The 99 must reach neither
    // point 0, which keeps 33, nor point 2.
    S_()[S::PartLevel(1)] = 99;
    w.queryUnload();
    EXPECT_EQ(m.SettingsMarkers[0].PartLevels(1), 33);
    EXPECT_EQ(m.SettingsMarkers[0].Tempo(), start[4]);
    EXPECT_EQ(point2.Tempo(), 70);
    EXPECT_EQ(point2.PartLevels(1), start[91]) << "point 2's level was not touched";
    EXPECT_EQ(point2.PartPrograms(0), 73);
}

// The instrument list has one entry per program, 0 to 127. The drum list covers keys 35 to 81,
// which makes 81 - 35 + 1 = 47 entries. Part captions count from 1 while the array counts from 0,
// so entry 0 reads as part 1.
TEST(VoiceSettingsTexts, ListsAndPartSelectors) {
    const VoiceSettingsTexts t = SetVoiceSettingsTexts();
    EXPECT_EQ(t.list1.size(), 128);
    EXPECT_EQ(t.list2.size(), 47);
    EXPECT_EQ(t.list1.first(), QStringLiteral("0-大鋼琴"));
    EXPECT_EQ(t.list1.at(127), QStringLiteral("127-槍聲"));
    EXPECT_EQ(t.list1.at(88), QStringLiteral("合成音色 1(新世紀)"));
    EXPECT_EQ(t.list2.first(), QStringLiteral("35-Acoustic Bass Drum"));
    EXPECT_EQ(t.list2.last(), QStringLiteral("81-Open Triangle"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.partOptions[static_cast<size_t>(i)], QStringLiteral("聲部 %1").arg(i + 1));
    EXPECT_EQ(t.caption, QStringLiteral("設   置  與  信  息"));
    EXPECT_EQ(t.headings[3], QStringLiteral("聲    部    設     置"));
}

}  // namespace
