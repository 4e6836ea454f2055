// The live player driven by a manual clock: what reaches the MIDI output and when.
#include <gtest/gtest.h>

#include "player_test_support.h"
#include "model/geometry.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace lumi;
using lumi::test::PlayerRig;
using lumi::test::Score;

namespace {

// Each degree is one bit, so a digit becomes a degree by shifting: '5' gives 1 << 4 = 16, which is
// Sol.
constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8, Sol = 16, La = 32, Ti = 64;

// One part, one line, tempo 100 (a quarter note lasts 600 clock milliseconds).
Score& oneLine(Score& sc) {
    // LastLine is an index, so 0 means one line. It has to be set before settings(), which copies
    // the live settings into record 0, and a test that changes a setting afterwards has to fill
    // that record again.
    model().Settings[S::LastLine] = 0;
    sc.settings(4, 4, 100);
    sc.sign(2, CellCode::BarLine);
    return sc;
}

// Times between neighbouring notes: n notes give n - 1 gaps, a chord gives zeros, and an empty or
// single-note list gives an empty result.
std::vector<int64_t> gaps(const std::vector<PlayerRig::Note>& notes) {
    std::vector<int64_t> r;
    for (size_t i = 1; i < notes.size(); ++i) r.push_back(notes[i].ms - notes[i - 1].ms);
    return r;
}

TEST(Player, NotesChordsAndTheEndOfTheScore) {
    PlayerRig rig;
    Score sc;
    oneLine(sc);
    model().Settings[S::PartProgram(0)] = 40;
    // oneLine() has already filled record 0, and each compile applies that record, so the new
    // program has to be copied into it before play().
    fillSettingsRecord0FromSettings(true);
    sc.note(3, Do);
    sc.note(4, Mi, 0, 0, 17);  // a chord: band 17 above the note row
    sc.note(4, Sol, 0, 0, 11);
    sc.note(4, Do);
    sc.note(5, Re);
    // play() numbers the markers and compiles but sounds nothing. PlayCommand() then runs the
    // music, with the rig's yield() moving the clock on by 1 ms a turn, and returns once the score
    // has ended.
    sc.play();
    const int64_t started = rig.clock->ms();
    PlayCommand();

    // The chord was written Mi, Sol, Do but is heard as 67, 64, 60: Sol in row 11 comes before Mi
    // in row 17, and Do in the note row comes last.
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(rig.keys(), (std::vector<int>{60, 67, 64, 60, 62})) << "rows top first within the chord";
    // Each step lasts its compiled duration, the bar line before the first
    // note none; the music starts within the turn or two that loads it.
    const auto quarter = static_cast<int64_t>(sc.cell(3, 23).Duration);
    ASSERT_EQ(quarter, 600);
    // Five notes give four gaps: 600 to the chord, two zeros inside it, then the chord's own
    // duration up to Re.
    EXPECT_EQ(gaps(notes), (std::vector<int64_t>{quarter, 0, 0, static_cast<int64_t>(sc.cell(4, 23).Duration)}));
    EXPECT_LE(notes[0].ms - started, 2);
    for (const auto& n : notes) EXPECT_EQ(n.channel, 0);

    // The program goes out before the first note.
    const auto msgs = rig.out->messages();
    const auto firstProgram = std::find_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == shortMessage(0xC0, 40); });
    ASSERT_NE(firstProgram, msgs.end());
    EXPECT_LE(firstProgram->ms, notes[0].ms);
    EXPECT_EQ(std::count_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == 1; }), 0)
        << "a marker slot is never sent";

    // Each note ends after its sounding length.
    const int sound = sc.cell(3, 23).SoundLength;
    // A note ends with a note-on of velocity 0, which noteOns() filters out, so the raw messages
    // are searched. The first match belongs to the Do of column 3, whose start is notes[0].
    const auto off = std::find_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == shortMessage(0x90, 60, 0); });
    ASSERT_NE(off, msgs.end());
    EXPECT_EQ(off->ms - notes[0].ms, sound);
    EXPECT_EQ(std::count_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == shortMessage(0x90, 60, 0); }), 2)
        << "one note-off for each of the two notes of key 60";

    // The end: every note sounded out, the output reopened, cursors hidden, idle again.
    EXPECT_TRUE(rig.out->sounding().empty());
    // The clock has to have moved on by at least the last note's sounding length, otherwise the
    // player ended while Re was still due to sound.
    EXPECT_GE(rig.clock->ms() - notes.back().ms, sc.cell(5, 23).SoundLength);
    EXPECT_EQ(rig.out->events().back().kind, RecordingOut::Kind::Open);
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
    EXPECT_EQ(model().Settings[S::PlayState], 0);
    EXPECT_EQ(model().Settings[S::PlayerRunning], 0);
    ASSERT_FALSE(rig.cursorShows.empty());
    EXPECT_FALSE(rig.cursorShows.back());
}

TEST(Player, PercussionPartsSoundTheirDrumKeyOnChannelTen) {
    PlayerRig rig;
    Score sc;
    oneLine(sc);
    // DrumFlag counts parts from 0. For a percussion part the program number serves as the key, so
    // Do and Sol below both come out as key 38, on channel 9 counted from 0.
    model().Settings[S::DrumFlag(0)] = 1;
    model().Settings[S::PartProgram(0)] = 38;
    fillSettingsRecord0FromSettings(true);
    sc.note(3, Do);
    sc.note(4, Sol);
    sc.play();
    PlayCommand();
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& n : notes) {
        EXPECT_EQ(n.channel, 9);
        EXPECT_EQ(n.key, 38);
    }
}

TEST(Player, TwoPartsStepOnTheirOwnDurationsAndChannels) {
    PlayerRig rig;
    Score sc;
    model().Settings[S::VoiceCount] = 2;
    model().Settings[S::LastLine] = 1;
    sc.settings(4, 4, 100);
    sc.sign(2, CellCode::BarLine, 0);
    sc.sign(2, CellCode::BarLine, 1);
    // The half note lasts 1200 ms. Column 4 holds a note of part 2 alone, so part 2 moves on at
    // 600 while part 1 is still in its first note, and both meet in column 5 at 1200.
    sc.note(3, Do, CellCode::Dash1, 0);  // a half note
    sc.note(3, Mi, 0, 1);
    sc.note(4, Fa, 0, 1);
    sc.note(5, Re, 0, 0);
    sc.note(5, Sol, 0, 1);
    sc.play();
    PlayCommand();
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 5u);
    const int64_t t0 = notes[0].ms;
    std::vector<std::tuple<int64_t, int, int>> got;
    for (const auto& n : notes) got.emplace_back(n.ms - t0, n.channel, n.key);
    // Notes of different parts can fall on the same millisecond. Sorting by time, channel and key
    // makes the comparison independent of the order in which they were sent.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::tuple<int64_t, int, int>>{
                       {0, 0, 60}, {0, 1, 64}, {600, 1, 65}, {1200, 0, 62}, {1200, 1, 67}}));
}

TEST(Player, PlaySpeedScalesTheClock) {
    for (int speed : {2, 4, 8}) {
        PlayerRig rig;
        Score sc;
        oneLine(sc);
        for (int c = 3; c <= 6; ++c) sc.note(c, Do);
        sc.play();
        // Speed 4 is the normal pace and a quarter lasts 600 * 4 / speed: 1200 ms at 2, 600 ms at
        // 4 and 300 ms at 8.
        model().PlaySpeed = speed;
        PlayCommand();
        // The speed lives in the shared model, so it is put back to 4 before anything else plays.
        model().PlaySpeed = 4;
        const auto g = gaps(rig.noteOns());
        ASSERT_EQ(g.size(), 3u) << speed;
        // The clock moves in whole milliseconds, hence the tolerance of 1.
        for (int64_t d : g) EXPECT_NEAR(static_cast<double>(d), 600.0 * 4 / speed, 1.0) << "speed " << speed;
    }
}

TEST(Player, ASpeedChangeContinuesTheClockWithoutAJump) {
    PlayerRig rig;
    Score sc;
    oneLine(sc);
    for (int c = 3; c <= 6; ++c) sc.note(c, Do);
    sc.play();
    int64_t changeAt = 0;
    rig.onTurn = [&](int64_t now) {
        // The hook runs on every turn. The changeAt test makes the change happen once, on the
        // first turn that finds the second note delivered; the clock starts at 1000, so 0 can
        // stand for "not yet".
        if (changeAt == 0 && rig.noteOns().size() == 2) {
            changeAt = now;
            model().PlaySpeed = 8;
        }
    };
    PlayCommand();
    model().PlaySpeed = 4;
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 4u);
    // Note 3 is due 600 clock ms after note 2: the part played at speed 4 so far,
    // the rest at speed 8.
    const double played = static_cast<double>(changeAt - notes[1].ms);
    // If the change comes 1 ms after note 2, the gap is 1 + 599 / 2 = 300.5 ms. Restarting the
    // time at the change, or rescaling the part already played, would shift note 3.
    EXPECT_NEAR(static_cast<double>(notes[2].ms - notes[1].ms), played + (600 - played) / 2, 2.0);
    EXPECT_NEAR(static_cast<double>(notes[3].ms - notes[2].ms), 300, 1.0);
}

TEST(Player, SettingsMarkerChangesTheProgramWhenItsBarSounds) {
    PlayerRig rig;
    Score sc;
    oneLine(sc);
    model().Settings[S::PartProgram(0)] = 0;
    fillSettingsRecord0FromSettings(true);
    sc.note(3, Do);
    sc.sign(4, CellCode::BarLine);
    sc.note(5, Do);
    // A copy of record 0, taken after the fill above, so the marker differs from the score's
    // settings in the program of part 0 and in nothing else.
    SettingsRecord r = model().SettingsMarkers[0];
    r.PartPrograms(0) = 73;
    model().SettingsMarkers[1] = r;  // the bar line after the score's first
    sc.play();
    // The compiled cell of the bar line in column 4 carries the marker's number, 1, which ties it
    // to SettingsMarkers[1]. If the numbering were off, the program check below would test the
    // wrong record.
    ASSERT_EQ(sc.cell(4, 35).Duration, 1);
    PlayCommand();
    const auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 2u);
    const auto msgs = rig.out->messages();
    const auto change = std::find_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == shortMessage(0xC0, 73); });
    ASSERT_NE(change, msgs.end());
    // Later than the first note but no later than the second: the change belongs to the bar that
    // begins at column 4, not to the start of the score.
    EXPECT_GT(change->ms, notes[0].ms);
    EXPECT_LE(change->ms, notes[1].ms);
    EXPECT_EQ(std::count_if(msgs.begin(), msgs.end(), [](const auto& m) { return m.msg == 1; }), 0);
}

// ------------------------------------------------------------- navigation

TEST(PlayerNavigation, RepeatsVoltasSignsAndEndings) {
    struct Case {
        const char* what;
        // Column from 3: a digit 1..7 a note of that degree, '|' bar line, '[' repeat
        // start, ']' repeat end, 'S' segno, 'F' FINE, 's' D.S., 'c' D.C., 'r' the
        // repeat-previous-bar sign on the note row, 'j' a volta start with the text
        // below, 'J' its end (with the note that follows in the same column).
        const char* cells;
        // Read for a 'j' alone; it becomes the text of the volta start and lists the passes that
        // play the bracket.
        const char* voltaText;
        std::vector<int> degrees;  // the degrees heard, in order
    } cases[] = {
        {"repeat start and end", "1[23]4", "", {1, 2, 3, 2, 3, 4}},
        {"repeat end without a start goes back to the start", "12]3", "", {1, 2, 1, 2, 3}},
        {"D.S. to the segno, FINE on the second time", "1S2F3s4", "", {1, 2, 3, 2}},
        {"D.C. without FINE plays to the end again", "12c3", "", {1, 2, 1, 2, 3}},
        {"first and second ending", "1[2j3]J4", "1", {1, 2, 3, 2, 4}},
        {"pass list 0 jumps on the first arrival only", "1j2J3", "0", {1, 3}},
        {"repeat-previous-bar sign plays the bar before again", "12|3|r4", "", {1, 2, 3, 3, 4}},
    };
    for (const Case& k : cases) {
        PlayerRig rig;
        Score sc;
        oneLine(sc);
        int c = 3;
        // 'j' and 'J' step the column back, so the next character shares their column. "1[2j3]J4"
        // puts 1 in column 3, '[' in 4, 2 in 5, the volta start and 3 in 6, ']' in 7, and the
        // volta end and 4 in 8. The second pass therefore leaves column 6 for column 8 and is
        // heard as 2, 4.
        for (const char* p = k.cells; *p; ++p, ++c) {
            switch (*p) {
                case '|': sc.sign(c, CellCode::BarLine); break;
                case '[': sc.sign(c, 241); break;
                case ']': sc.sign(c, 242); break;
                case 'S': sc.sign(c, 247); break;
                case 'F': sc.sign(c, 244); break;
                case 's': sc.sign(c, 245); break;
                case 'c': sc.sign(c, 246); break;
                case 'r': sc.put(c, Row::Melody, 0, CellCode::MeasureRepeat); break;
                case 'j': sc.put(c, Row::Volta, 0, CellCode::VoltaStart).Text = QString::fromLatin1(k.voltaText); --c; break;
                case 'J': sc.put(c, Row::Volta, 0, CellCode::VoltaEnd); --c; break;
                default: sc.note(c, static_cast<uint8_t>(1u << (*p - '1')));
            }
        }
        sc.play();
        PlayCommand();
        std::vector<int> heard;
        // Semitones above key 60 for the seven degrees, searched backwards: key 67 is 7 above,
        // found at index 4, so degree 5. A key outside the table becomes 8, which matches no
        // expected list.
        const int semis[] = {0, 2, 4, 5, 7, 9, 11};
        for (int key : rig.keys()) {
            int d = 0;
            while (d < 7 && semis[d] != key - 60) ++d;
            heard.push_back(d + 1);
        }
        EXPECT_EQ(heard, k.degrees) << k.what;
        EXPECT_TRUE(rig.out->sounding().empty()) << k.what;
    }
}

TEST(PlayerNavigation, AJumpMarkOutweighsTheBarSignOfItsColumn) {
    PlayerRig rig;
    Score sc;
    oneLine(sc);
    sc.note(3, Do);
    // The volta start and the repeat end share column 4. Hearing each note once, in order, shows
    // that the repeat end did not send the part back to Do.
    sc.put(4, Row::Volta, 0, CellCode::VoltaStart).Text = QStringLiteral("1");
    sc.sign(4, 242);  // would send the part back to the start
    sc.note(5, Re);
    sc.note(6, Mi);
    sc.play();
    PlayCommand();
    EXPECT_EQ(rig.keys(), (std::vector<int>{60, 62, 64}));
}

// ------------------------------------------------------------- transport

struct Melody {
    // The rig is declared before the score and so is built first: its clock, output and services
    // are in place when Score starts a fresh model. Destruction runs the other way round.
    PlayerRig rig;
    Score sc;
    std::vector<int> keys;
    explicit Melody(int notes) {
        oneLine(sc);
        // After seven notes the degrees start again an octave higher, so twelve notes all have
        // different keys and a replayed stretch can be recognised by its keys.
        const uint8_t degrees[] = {Do, Re, Mi, Fa, Sol, La, Ti};
        for (int i = 0; i < notes; ++i)
            sc.note(3 + i, degrees[i % 7], 0, 0, Row::Melody, i >= 7 ? CellCode::OctaveUp1 : 0);
        sc.play();
        // The expected keys are read from the compiled cells, so this has to follow play().
        for (int i = 0; i < notes; ++i) keys.push_back(sc.cell(3 + i, 23).Key);
    }
};

TEST(Transport, StopDuringPlaySilencesAndReturnsToIdle) {
    Melody r(6);
    r.rig.scroll = 7;
    r.rig.onTurn = [&](int64_t) {
        // A second PlayCommand() from inside the running one is the stop. The PlayStarted test
        // keeps later turns from calling it again, which from idle would start the music anew.
        if (r.rig.noteOns().size() == 2 && model().Settings[S::PlayStarted] == 1) PlayCommand();
    };
    PlayCommand();
    EXPECT_EQ(r.rig.noteOns().size(), 2u);
    EXPECT_TRUE(r.rig.out->sounding().empty());
    EXPECT_EQ(model().Settings[S::PauseState], 5);
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
    EXPECT_EQ(model().Settings[S::FirstVisibleRow], 0);
    EXPECT_EQ(r.rig.scroll, 0);
    EXPECT_FALSE(r.rig.cursorShows.back());
}

TEST(Transport, PauseAndResumeShiftEveryPartByThePause) {
    // An undisturbed run gives the reference times. They are copied out before the second Melody
    // is built, because its rig replaces the global clock, output and view, and its score resets
    // the model.
    Melody plain(5);
    PlayCommand();
    const auto expected = plain.rig.noteOns();
    ASSERT_EQ(expected.size(), 5u);

    Melody r(5);
    bool paused = false;
    r.rig.onTurn = [&](int64_t now) {
        // Half-way through the second note.
        if (!paused && r.rig.noteOns().size() == 2 && now == r.rig.noteOns()[1].ms + 300) {
            paused = true;
            // Called from inside a turn, the pause makes the outer PlayCommand() return with
            // PlayStarted still 1. That value tells a pause from a stop, since both leave
            // PauseState at 5.
            PauseCommand();
        }
    };
    PlayCommand();
    ASSERT_TRUE(paused);
    EXPECT_EQ(model().Settings[S::PauseState], 5);
    EXPECT_EQ(model().Settings[S::PlayStarted], 1);
    EXPECT_TRUE(r.rig.out->sounding().empty()) << "the pause silences the sounding note";
    r.rig.onTurn = nullptr;
    r.rig.clock->advance(5000);
    PauseCommand();  // resume
    const auto notes = r.rig.noteOns();
    ASSERT_EQ(notes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The first two notes sounded before the pause. The third, due 1200 ms after the first,
        // comes at 6200, because the 300 ms left of the second note are still played after
        // resuming.
        const int64_t shift = i < 2 ? 0 : 5000;
        EXPECT_EQ(notes[i].ms - notes[0].ms, expected[i].ms - expected[0].ms + shift) << i;
        EXPECT_EQ(notes[i].key, expected[i].key);
    }
    EXPECT_EQ(model().Settings[S::PlayState], 0);
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
}

TEST(Transport, JumpBackRestoresTheLatestSnapshot) {
    Melody r(12);
    // Set after the constructor, whose Score starts a fresh model, and before PlayCommand(), which
    // takes the snapshots.
    model().Settings[S::SnapshotInterval] = 5;
    bool paused = false;
    r.rig.onTurn = [&](int64_t now) {
        // The ninth note is step 10. Pausing there keeps the next snapshot, due after step 11,
        // from being taken, so the one of step 6 is the latest.
        if (!paused && r.rig.noteOns().size() == 9 && now == r.rig.noteOns()[8].ms + 100) {
            paused = true;
            PauseCommand();
        }
    };
    PlayCommand();
    ASSERT_TRUE(paused);
    // Snapshots after steps 1 and 6 (the bar line is step 1, then notes).
    EXPECT_EQ(model().Settings[S::PlaySnapshotCount], 2);
    r.rig.onTurn = nullptr;
    JumpBackCommand();
    // The jump back just leaves a request; the resume below carries it out and clears it.
    EXPECT_EQ(model().Settings[S::RestoreRequest], 1);
    r.rig.clock->advance(2000);
    const int64_t resumeAt = r.rig.clock->ms();
    PauseCommand();
    const auto notes = r.rig.noteOns();
    // Step 6 is the fifth note: the snapshot was taken while it sounded, so the
    // sixth note comes next.
    ASSERT_EQ(notes.size(), 9u + 7u);
    std::vector<int> after;
    for (size_t i = 9; i < notes.size(); ++i) after.push_back(notes[i].key);
    // Nine notes were heard before the pause. The restore goes back to the fifth of twelve, so the
    // seven keys from index 5 on follow.
    EXPECT_EQ(after, std::vector<int>(r.keys.begin() + 5, r.keys.end()));
    // The snapshot dates from the start of the fifth note, so its full 600 ms pass before the
    // sixth, and the 2000 ms spent paused do not count.
    EXPECT_NEAR(static_cast<double>(notes[9].ms - resumeAt), 600, 3);
    EXPECT_EQ(model().Settings[S::RestoreRequest], 0);
}

TEST(Transport, JumpBackOutsideAPauseAndPauseWhenIdleChangeNothing) {
    PlayerRig rig;
    Score sc;
    startFresh();
    JumpBackCommand();
    EXPECT_EQ(model().Settings[S::RestoreRequest], 0);
    PauseCommand();
    EXPECT_EQ(model().Settings[S::PauseState], 0);
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
}

TEST(Transport, FollowOffMovesNoCursor) {
    for (int follow : {0, 1}) {
        Melody r(3);
        model().Settings[S::FollowOff] = static_cast<float>(follow);
        PlayCommand();
        EXPECT_EQ(r.rig.noteOns().size(), 3u);
        EXPECT_EQ(r.rig.cursorMoves.empty(), follow == 1) << follow;
        if (follow == 0) {
            ASSERT_FALSE(r.rig.cursorMoves.empty());
            // Three notes fill columns 3 to 5, so the last cursor move of item 0 ends at column 5.
            EXPECT_EQ(r.rig.cursorMoves.back(), (std::pair<int, int>{0, ColumnToX(5, 0)}));
        }
    }
}

// ------------------------------------------------------------- channels

TEST(Channels, PercussionAndTheSixteenPartShift) {
    struct Case {
        const char* what;
        int parts;
        std::vector<int> drums;  // 1-based parts
        // With 16 parts, the parts between a drum part and part 10 shift by one to free channel 9:
        // for drum part 3, parts 4 to 10 move down to channels 2 to 8; for drum part 12, parts 10
        // and 11 move up to 10 and 11. With 12 parts nothing shifts, and part 10 shares channel 9.
        std::vector<int> channels;  // of parts 1..16
    } cases[] = {
        {"plain", 16, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"part 3 of 16", 16, {3}, {0, 1, 9, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
        {"part 12 of 16", 16, {12}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 12, 13, 14, 15}},
        {"part 10 of 16", 16, {10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"part 3 of 12 shares 9 with part 10", 12, {3}, {0, 1, 9, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& k : cases) {
        PlayerRig rig;
        startFresh();
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = static_cast<float>(k.parts);
        // Every part gets its own program, part q (counted from 1) having q + 19, so a program
        // found on a channel names the part that set it.
        for (int p = 0; p < 16; ++p) s[S::PartProgram(p)] = static_cast<float>(p + 20);
        for (int d : k.drums) s[S::DrumFlag(d - 1)] = 1;
        // The returned channel is that of the part index passed in, counted from 0: index 1 is
        // part 2.
        EXPECT_EQ(SendProgramChanges(1), k.channels[1]) << k.what;
        std::vector<int> got;
        for (int q = 1; q <= 16; ++q) got.push_back(playerState().PartChannel[static_cast<size_t>(q)]);
        EXPECT_EQ(got, k.channels) << k.what;
        // The last program on every channel in use is its owner's.
        std::map<int, int> last;
        // Later messages overwrite earlier ones, leaving the last program sent on each channel.
        for (const auto& m : rig.out->messages()) last[int(msgStatus(m.msg) & 15)] = int(msgData1(m.msg));
        for (int q = 1; q <= 16; ++q) {
            const int ch = k.channels[static_cast<size_t>(q - 1)];
            const bool drum = std::find(k.drums.begin(), k.drums.end(), q) != k.drums.end();
            // When a drum part exists, a melodic part on channel 9 is left out, because the
            // program there has to be the drum part's.
            if (ch != 9 || k.drums.empty() || drum) EXPECT_EQ(last[ch], q + 19) << k.what << " part " << q;
        }
        MapChannels(0);
        for (int q = 1; q <= 16; ++q) {
            const bool drum = std::find(k.drums.begin(), k.drums.end(), q) != k.drums.end();
            // MapChannels(0) does no shifting: with drum part 3 of 16, part 4 is back on channel 3
            // and part 10 shares channel 9 with the drums.
            EXPECT_EQ(playerState().PartChannel[static_cast<size_t>(q)], drum ? 9 : q - 1) << k.what;
        }
    }
}

// The output reads its drum sounds as soon as the program changes show that
// percussion can sound, ahead of the first note; a score without any leaves
// them unread.
TEST(Channels, ProgramChangesReadyPercussionOnlyWhenTheScoreCanSoundIt) {
    struct Case {
        const char* what;
        int parts;
        std::vector<int> drums;  // 1-based parts
        bool ready;
    } cases[] = {
        {"four melodic parts", 4, {}, false},
        {"nine melodic parts", 9, {}, false},
        {"a percussion part of four", 4, {2}, true},
        {"the tenth part sounds on the percussion channel", 10, {}, true},
    };
    for (const Case& k : cases) {
        PlayerRig rig;
        startFresh();
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = static_cast<float>(k.parts);
        for (int d : k.drums) s[S::DrumFlag(d - 1)] = 1;
        EXPECT_EQ(ScoreUsesPercussion(), k.ready) << k.what;
        SendProgramChanges(0);
        EXPECT_EQ(rig.out->percussionReadies() > 0, k.ready) << k.what;
        // Program changes go out in every case, so an unread drum set is not just the result of
        // nothing being sent.
        ASSERT_FALSE(rig.out->messages().empty()) << k.what;
    }
}

}  // namespace

namespace {

TEST(Transport, OnlyTheStopLeavesTheDispatcherWithoutItsEpilogue) {
    Melody r(2);
    r.rig.onTurn = [&](int64_t) {
        // This nested call arrives while the music plays and so is the stop, which returns false.
        // The outer call that started the music still returns true once it unwinds.
        if (model().Settings[S::PlayStarted] == 1 && r.rig.noteOns().size() == 1) EXPECT_FALSE(TransportCommand(3));
    };
    EXPECT_TRUE(TransportCommand(3));
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
    EXPECT_TRUE(TransportCommand(6));
}

}  // namespace
