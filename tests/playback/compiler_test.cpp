// The playback compiler: keys, milliseconds, velocities and the bar-row signs.
#include <gtest/gtest.h>

#include "playback_test_support.h"

using namespace lumi;
using lumi::test::Score;

namespace {

// Each degree is one bit of the cell's Degree byte, do to ti in bits 0 to 6 and the rest in bit 7,
// so the values are not consecutive.
constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8, Sol = 16, La = 32, Ti = 64, Rest = 128;

// ---------------------------------------------------------------- pitch

TEST(PlaybackPitch, DegreeRegisterKeyAndOctaveMarks) {
    // The key is 60 for do, plus the degree's semitones, 12 for each register and each octave dot,
    // and the key code less 2. Key code 11 gives 60 + 9 = 69, code 0 gives 58. A drum part leaves
    // the key code out. The sum is limited to 0..127 at the end: 60 + 36 + 36 = 132 becomes 127,
    // and 60 - 36 - 36 = -12 becomes 0.
    struct Case {
        const char* what;
        int reg, keyCode, drum;  // keyCode < 0: no key cell
        uint8_t degree;
        int16_t octave;
        int key;
    } cases[] = {
        {"do at register 0", 0, -1, 0, Do, 0, 60},
        {"one dot above", 0, -1, 0, Do, CellCode::OctaveUp1, 72},
        {"three dots below", 0, -1, 0, Do, CellCode::OctaveDown3, 24},
        {"ti at register 1", 1, -1, 0, Ti, 0, 83},
        {"key of A", 0, 11, 0, Do, 0, 69},
        {"key of A in a drum part", 0, 11, 1, Do, 0, 60},
        {"key of bB", 0, 0, 0, Do, 0, 58},
        {"rest has a key", 0, -1, 0, Rest, 0, 59},
        {"above 127 is 127", 3, -1, 0, Do, CellCode::OctaveUp3, 127},
        {"below 0 is 0", -3, -1, 0, Do, CellCode::OctaveDown3, 0},
    };
    for (const Case& k : cases) {
        Score sc;
        model().Settings[S::OctaveRegister] = static_cast<float>(k.reg);
        model().Settings[S::DrumFlag(0)] = static_cast<float>(k.drum);
        sc.settings(4, 4, 100);
        // The key cell stands in column 2, ahead of the first note in column 3, so it is in force
        // when that note is compiled.
        if (k.keyCode >= 0) sc.put(2, Row::KeyCell, 0, CellCode::KeyCell, 0, static_cast<uint8_t>(k.keyCode));
        sc.note(3, k.degree, 0, 0, Row::Melody, k.octave);
        sc.play();
        EXPECT_EQ(sc.cell(3, 23).Key, k.key) << k.what;
    }
}

// Key code 2 is the one that leaves do at 60; the codes 0 to 13 move it from 58 to 71. The seven
// notes follow each other in columns 3 to 9 of a single score for each key.
TEST(PlaybackPitch, EveryKeyAndEveryDegree) {
    const int semis[] = {0, 2, 4, 5, 7, 9, 11};
    const uint8_t degrees[] = {Do, Re, Mi, Fa, Sol, La, Ti};
    for (int keyCode = 0; keyCode <= 13; ++keyCode) {
        Score sc;
        sc.put(2, Row::KeyCell, 0, CellCode::KeyCell, 0, static_cast<uint8_t>(keyCode));
        for (int d = 0; d < 7; ++d) sc.note(3 + d, degrees[d]);
        sc.play();
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(sc.cell(3 + d, 23).Key, 60 + keyCode - 2 + semis[d]) << "key " << keyCode << " degree " << d;
    }
}

// A single sharp or flat acts on notes of the same key until the bar line, so in the first case re
// stays 62 between two raised do. The double ones act on whatever note follows in the row: after
// the double sharp, re goes from 62 to 64 as well.
TEST(PlaybackPitch, AccidentalsAndTheirMemos) {
    struct Case {
        const char* what;
        // Per column from 3: 'n' a note of the degree below, '#' 'b' 'x' 'B' '=' accidentals, '|' a bar line.
        const char* cells;
        // Taken in order, one for each 'n' in cells, so degrees and keys need as many entries as
        // the string has notes; the other characters use up a column but no entry.
        std::vector<uint8_t> degrees;  // one per 'n'
        std::vector<int> keys;
    } cases[] = {
        {"sharp holds for the same key until the bar line", "#nnn|n", {Do, Re, Do, Do}, {61, 62, 61, 60}},
        {"double sharp raises every later note of the row", "xnn", {Do, Re}, {62, 64}},
        {"flat, then natural before the same key", "bn=n", {Mi, Mi}, {63, 64}},
        {"double flat", "Bnn|n", {Re, Fa, Re}, {60, 63, 62}},
        {"a new accidental replaces the last one", "#nbn", {Do, Do}, {61, 59}},
    };
    for (const Case& k : cases) {
        Score sc;
        size_t n = 0;
        // Remembers where the notes landed, since accidentals and bar lines take columns too and
        // the note's index alone does not give its column.
        std::vector<int> noteColumns;
        for (int i = 0; k.cells[i]; ++i) {
            const int c = 3 + i;
            switch (k.cells[i]) {
                case 'n': sc.note(c, k.degrees[n++]); noteColumns.push_back(c); break;
                case '#': sc.put(c, 23, 0, CellCode::Sharp); break;
                case 'b': sc.put(c, 23, 0, CellCode::Flat); break;
                case 'x': sc.put(c, 23, 0, CellCode::DoubleSharp); break;
                case 'B': sc.put(c, 23, 0, CellCode::DoubleFlat); break;
                case '=': sc.put(c, 23, 0, CellCode::Natural); break;
                case '|': sc.sign(c, CellCode::BarLine); break;
            }
        }
        sc.play();
        for (size_t i = 0; i < noteColumns.size(); ++i)
            EXPECT_EQ(sc.cell(noteColumns[i], 23).Key, k.keys[i]) << k.what << ", note " << i;
    }
}

// Covers accidentals with a different reach: one in the line head outlasts the bar line, one in
// the bar belongs to its own row, and one in the note's own Accidental byte changes that note.
TEST(PlaybackPitch, LineHeadAccidentalsChordBandsAndTheAccidentalByte) {
    Score sc;
    // A sharp in the line head: every do of rows 23 +- 7k, across bar lines.
    sc.put(2, 23, 0, CellCode::Sharp);
    sc.note(3, Do);
    sc.sign(4, CellCode::BarLine);
    sc.note(5, Re);
    // Band 17 note with its own sharp; the band-23 note of the same column stays.
    sc.put(6, 17, 0, CellCode::Sharp);
    sc.note(7, Mi, 0, 0, 17);
    sc.note(7, Mi);
    // An Accidental byte 2 lowers the note and ends the in-bar sharp of its row.
    sc.put(8, 11, 0, CellCode::Sharp);
    sc.note(9, Do, 0, 0, 11).Accidental = 2;
    // Were the sharp from column 8 still in force, this do would come out at 61.
    sc.note(10, Do, 0, 0, 11);
    sc.play();
    EXPECT_EQ(sc.cell(3, 23).Key, 61);
    EXPECT_EQ(sc.cell(5, 23).Key, 63);
    EXPECT_EQ(sc.cell(7, 17).Key, 65);
    EXPECT_EQ(sc.cell(7, 23).Key, 65);  // the head sharp of row 23 raises mi too
    EXPECT_EQ(sc.cell(9, 11).Key, 60);  // 61 lowered by one
    EXPECT_EQ(sc.cell(10, 11).Key, 60);
}

// Rows of a column are visited from low to high numbers, so a shift found in row 22 comes too late
// for the note in row 17. It also ends with its column: the do in column 4 is back at 60.
TEST(PlaybackPitch, OctaveShiftsAndRegisterCodes) {
    Score sc;
    // 135 in row 22 after band 17 was visited: only the band-23 note goes up.
    sc.note(3, Do, 0, 0, 17);
    sc.put(3, 22, 0, 135);
    sc.note(3, Do);
    sc.note(4, Do);
    // Five 127s from register 0: -1, -2, -3, -4, -4; then 129 gives -2.
    int c = 5;
    // Each register down takes off 12, from 60 to 48, 36, 24 and 12; the fifth lowering changes
    // nothing because the register stops at -4.
    const int expected[] = {48, 36, 24, 12, 12};
    for (int i = 0; i < 5; ++i, c += 2) {
        sc.put(c, 20, 0, CellCode::OctaveLower);
        sc.note(c + 1, Do);
    }
    // Here c is 15, behind all five lowering codes. The register rises from -4 to -2, which gives
    // 60 - 24 = 36 for the note in column 16.
    sc.put(c, 20, 0, CellCode::OctaveRaise);
    sc.note(c + 1, Do);
    sc.play();
    EXPECT_EQ(sc.cell(3, 17).Key, 60);
    EXPECT_EQ(sc.cell(3, 23).Key, 72);
    EXPECT_EQ(sc.cell(4, 23).Key, 60);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sc.cell(6 + 2 * i, 23).Key, expected[i]) << i;
    EXPECT_EQ(sc.cell(c + 1, 23).Key, 36);
}

// ------------------------------------------------------- duration and position

TEST(PlaybackDuration, MarksDotsTupletsAndArticulations) {
    // At tempo 100 a quarter lasts 600 ms and sounds for 7/8 of it, 525 ms; staccato sounds for
    // 3/8, 225 ms. Dots lengthen the duration first and the sound follows: 900 x 7/8 = 787.5, and
    // halves round to the even neighbour, 788. The fermata stretches both, the full-length mark
    // only the sound.
    struct Case {
        const char* what;
        int16_t mark;
        int16_t before;  // a one-note code in the row above the note's column before
        uint8_t dotByte;
        int dotCells;
        float duration;
        int sound;
    } cases[] = {
        {"plain quarter", 0, 0, 0, 0, 600, 525},
        {"eighth", CellCode::DurationLine1, 0, 0, 0, 300, 262},  // 262.5 halves to even
        {"whole", CellCode::Dash3, 0, 0, 0, 2400, 2100},
        {"dot byte", 0, 0, 1, 0, 900, 788},
        {"double dot byte", 0, 0, 2, 0, 1050, 919},
        {"one dot cell", 0, 0, 0, 1, 900, 788},
        {"two dot cells", 0, 0, 0, 2, 1050, 919},
        {"fermata", 0, CellCode::Fermata, 0, 0, 900, 788},  // 525 x 1.5 = 787.5
        {"staccato", 0, 103, 0, 0, 600, 225},
        {"full length", 0, 105, 0, 0, 600, 600},
    };
    for (const Case& k : cases) {
        Score sc;
        sc.settings(4, 4, 100);
        if (k.before) sc.put(3, 20, 0, k.before);
        sc.note(4, Do, k.mark).Dot = k.dotByte;
        // Dot cells follow the note in columns 5 and 6 and lengthen it backwards, one by a half
        // and two by three quarters. The next note waits in column 8 so that both fit before it.
        for (int d = 0; d < k.dotCells; ++d) sc.put(5 + d, 23, 0, CellCode::DotCell);
        sc.note(8, Re);
        sc.play();
        EXPECT_FLOAT_EQ(sc.cell(4, 23).Duration, k.duration) << k.what;
        EXPECT_EQ(sc.cell(4, 23).SoundLength, k.sound) << k.what;
        // Dots and one-note codes must be used up by the note they belong to; carried on, they
        // would change this one too.
        EXPECT_FLOAT_EQ(sc.cell(8, 23).Duration, 600) << k.what << ": the next note is plain again";
        if (k.dotCells) EXPECT_EQ(sc.cell(5, 23).Duration, 0) << "a dot cell ends with no duration";
    }
}

TEST(PlaybackDuration, SlurStaccatoInsideASlurAndFermataTime) {
    Score sc;
    sc.settings(4, 4, 60);
    // With a bar line before any note the pickup bar is empty, so the bar that follows is counted
    // from beat 0.
    sc.sign(3, CellCode::BarLine);
    sc.note(4, Do).Text = QStringLiteral("圆滑头");
    sc.put(5, 20, 0, 103);
    sc.note(6, Re);
    sc.note(7, Mi).Text = QStringLiteral("圆滑尾");
    sc.note(8, Fa);
    // Has to be set before the compile, which stretches the fermata note from 1000 ms to 2000 ms
    // with it.
    model().Settings[S::FermataAdjust] = 2;
    sc.put(9, 20, 0, CellCode::Fermata);
    sc.note(10, Sol);
    sc.note(11, La);
    sc.sign(12, CellCode::BarLine);
    sc.play();
    EXPECT_EQ(sc.cell(4, 23).SoundLength, 1000);
    EXPECT_EQ(sc.cell(6, 23).SoundLength, 375);  // staccato wins over the slur
    EXPECT_EQ(sc.cell(7, 23).SoundLength, 1000);
    EXPECT_EQ(sc.cell(8, 23).SoundLength, 875);
    EXPECT_FLOAT_EQ(sc.cell(10, 23).Duration, 2000);
    // The fermata note takes one beat only: six quarters, the bar is two beats too long.
    EXPECT_EQ(sc.cell(11, 23).Velocity, 100);
    EXPECT_EQ(sc.cell(12, 35).Velocity, 1);
}

// At tempo 120 a quarter lasts 500 ms. Triplet eighths take 2/3 of 250 ms, quintuplet sixteenths
// 4/5 of 125 ms. Each group has to come to one whole beat, as a remainder left by rounding would
// mark the bar as wrong.
TEST(PlaybackDuration, TupletsAddUpExactly) {
    Score sc;
    sc.settings(4, 4, 120);
    // Three quarters and a triplet of eighths make a full bar of 4/4.
    sc.note(3, Do);
    sc.note(4, Re);
    sc.note(5, Mi);
    sc.put(6, 20, 0, CellCode::TupletStart, 3);
    sc.note(7, Do, CellCode::DurationLine1);
    sc.note(8, Re, CellCode::DurationLine1);
    sc.note(9, Mi, CellCode::DurationLine1);
    sc.put(10, 20, 0, CellCode::TupletEnd);
    sc.sign(11, CellCode::BarLine);
    // A quintuplet of sixteenths is one beat, a tuplet with number 9 plays plainly.
    sc.note(12, Do).Text = QStringLiteral("357头");
    // The second way to write a tuplet: head and tail are marked in the texts of the first and
    // last note, and the head's Aux holds the number. No cells of their own are needed, unlike the
    // triplet above.
    sc.cell(12, 23).Aux = 5;
    sc.put(12, 24, 0, CellCode::DurationLine2);
    for (int c = 13; c <= 16; ++c) sc.note(c, Re, CellCode::DurationLine2);
    sc.cell(16, 23).Text = QStringLiteral("357尾");
    sc.put(17, 20, 0, CellCode::TupletStart, 9);
    sc.note(18, Do);
    sc.note(19, Do);
    sc.put(20, 20, 0, CellCode::TupletEnd);
    sc.note(21, Do);
    sc.sign(22, CellCode::BarLine);
    sc.play();
    EXPECT_NEAR(sc.cell(7, 23).Duration, 166.6667f, 1e-3);
    EXPECT_EQ(sc.cell(11, 35).Velocity, 0);
    EXPECT_FLOAT_EQ(sc.cell(13, 23).Duration, 100);
    EXPECT_FLOAT_EQ(sc.cell(18, 23).Duration, 500);
    EXPECT_GT(sc.cell(18, 23).SoundLength, 0);
    // One beat of quintuplet and three plain quarters fill the bar; had the number 9 shortened its
    // two notes, the bar would be too short.
    EXPECT_EQ(sc.cell(22, 35).Velocity, 0);
    EXPECT_EQ(sc.cell(18, 23).Velocity, 100);  // beat 1 after the quintuplet
}

// All notes of a column take the same beat, whatever their lengths. The position then moves on by
// the quarter in row 23, not by the half note: the next do gets 100, the accent of the second
// beat, where a half would have led to the third beat and 110.
TEST(PlaybackDuration, ChordsStartTogether) {
    Score sc;
    sc.settings(4, 4, 100);
    sc.note(3, Do, CellCode::Dash1, 0, 5);  // half note low in the chord
    sc.note(3, Mi, 0, 0, 11);
    sc.note(3, Sol);                         // band 23: a quarter, visited last
    sc.note(4, Do);
    sc.play();
    for (int r : {5, 11, 23}) EXPECT_EQ(sc.cell(3, r).Velocity, 120) << r;
    EXPECT_EQ(sc.cell(4, 23).Velocity, 100);
}

TEST(PlaybackDuration, TiesSumIntoTheStartNoteAcrossLines) {
    Score sc;
    sc.settings(4, 4, 60);
    sc.note(54, Do).Text = QStringLiteral("延音头");
    // Carries no text of its own; lying between the head and the tail is what makes it part of the
    // tie.
    sc.note(55, Do, CellCode::Dash1);
    sc.note(3, Do, 0, 1).Text = QStringLiteral("延音尾");
    sc.note(4, Re, 0, 1);
    sc.play();
    const ScoreCell& start = sc.cell(54, 23, 0);
    // At tempo 60 the quarter, the half and the quarter add up to 1000 + 2000 + 1000 ms. The
    // sounding lengths are summed from each note's own 7/8.
    EXPECT_FLOAT_EQ(start.Duration, 4000);
    EXPECT_EQ(start.SoundLength, 875 + 1750 + 875);
    EXPECT_EQ(start.Velocity, 120);
    // The continued notes are emptied because the first one already holds their time; otherwise
    // they would be struck again.
    for (auto [c, l] : {std::pair{55, 0}, std::pair{3, 1}}) {
        EXPECT_EQ(sc.cell(c, 23, l).Duration, 0);
        EXPECT_EQ(sc.cell(c, 23, l).SoundLength, 0);
        EXPECT_EQ(sc.cell(c, 23, l).Velocity, 0);
    }
    // The position runs on over the tied notes: 1 + 2 + 1 beats, then re on beat 0.
    EXPECT_EQ(sc.cell(4, 23, 1).Velocity, 120);
}

// Both ways of dotting meet in one tie. Each quarter becomes 1500 ms at tempo 60, so the head
// holds 3000 ms, and the bar check must count the same time.
TEST(PlaybackDuration, DotsInsideTiesKeepTheirTime) {
    Score sc;
    sc.settings(4, 4, 60);
    // A dotted quarter (Dot byte) tied to a quarter with a dot cell, then a bar line.
    ScoreCell& a = sc.note(3, Do);
    a.Dot = 1;
    a.Text = QStringLiteral("延音头");
    sc.note(4, Do).Text = QStringLiteral("延音尾");
    sc.put(5, 23, 0, CellCode::DotCell);
    sc.note(6, Re);
    sc.sign(7, CellCode::BarLine);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(3, 23).Duration, 3000);
    EXPECT_EQ(sc.cell(7, 35).Velocity, 0);  // 1.5 + 1.5 + 1 beats
}

TEST(PlaybackDuration, AnOpenTieDoesNotReachTheNextPart) {
    Score sc;
    model().Settings[S::VoiceCount] = 2;
    sc.note(3, Do, 0, 0).Text = QStringLiteral("延音头");
    sc.note(3, Do, 0, 1);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(3, 23, 1).Duration, 600);
    EXPECT_GT(sc.cell(3, 23, 1).Velocity, 0);
}

// At tempo 1 a quarter lasts 60000 ms, so the two whole notes make 480000 ms. Duration holds that,
// while 7/8 of it, 420000, is cut to 32767, the largest SoundLength a 16-bit value can hold.
TEST(PlaybackDuration, LengthsBeyondSixteenBitsAreLimited) {
    Score sc;
    sc.settings(4, 4, 1);
    sc.note(3, Do, CellCode::Dash3).Text = QStringLiteral("延音头");
    sc.note(4, Do, CellCode::Dash3).Text = QStringLiteral("延音尾");
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(3, 23).Duration, 480000);
    EXPECT_EQ(sc.cell(3, 23).SoundLength, 32767);
}

// ------------------------------------------------------------ velocity

TEST(PlaybackVelocity, BeatAccentsTimesPartLevel) {
    // The velocity is the beat's accent times level / 120, so level 60 halves it: 110 becomes 55.
    // The beat is counted in the metre's unit and wraps at the bar's length. In 6/8 the notes
    // start at 0, 2, 3, 5 and 6, and 6 is again 0, which gives 120, 100, 70, 50 and 120.
    struct Case {
        const char* what;
        int beats, unit;
        std::initializer_list<int> accents;
        int level;
        std::vector<int16_t> marks;
        std::vector<int> velocities;
    } cases[] = {
        {"4/4 at level 120", 4, 4, {120, 100, 110, 90}, 120, {0, 0, 0, 0, 0}, {120, 100, 110, 90, 120}},
        {"4/4 at level 60", 4, 4, {120, 100, 110, 90}, 60, {0, 0, 0, 0}, {60, 50, 55, 45}},
        {"3/4", 3, 4, {120, 80, 90}, 120, {0, 0, 0, 0}, {120, 80, 90, 120}},
        {"6/8: a quarter takes two beats", 6, 8, {120, 60, 100, 70, 110, 50}, 120,
         {0, CellCode::DurationLine1, 0, CellCode::DurationLine1, 0}, {120, 100, 70, 50, 120}},
    };
    for (const Case& k : cases) {
        Score sc;
        sc.settings(k.beats, k.unit, 100, k.accents, k.level);
        for (size_t i = 0; i < k.marks.size(); ++i) sc.note(3 + static_cast<int>(i), Do, k.marks[i]);
        sc.play();
        for (size_t i = 0; i < k.velocities.size(); ++i)
            EXPECT_EQ(sc.cell(3 + static_cast<int>(i), 23).Velocity, k.velocities[i]) << k.what << ", note " << i;
    }
}

// The mark in column 3 raises the next note's 120 by 1.5 to 180, which is limited to 127. The
// factor has to be back at 1 afterwards, or the following notes would be raised as well.
TEST(PlaybackVelocity, AccentMarkActsOnOneNoteAndRestsAreSilent) {
    Score sc;
    sc.settings(4, 4, 100);
    model().Settings[S::AccentAdjust] = 1.5f;
    sc.put(3, 20, 0, 100);
    sc.note(4, Do);
    sc.note(5, Do);
    sc.note(6, Rest);
    sc.play();
    EXPECT_EQ(sc.cell(4, 23).Velocity, 127);
    EXPECT_EQ(sc.cell(5, 23).Velocity, 100);
    EXPECT_EQ(sc.cell(6, 23).Velocity, 0);
    EXPECT_EQ(model().Settings[S::VelocityFactor], 1);
}

// -------------------------------------------------------------- pickups

TEST(PlaybackPickup, FirstBarIsPlacedAtTheEndOfABar) {
    // A first bar with too few notes is moved to the end of a full one: one quarter in 4/4 starts
    // at 4 - 1 = 3 and takes the fourth accent, 90. A full first bar and an empty one both start
    // at 0.
    struct Case {
        int beats;
        int pickupNotes;
        float start;
        int firstVelocity;
    } cases[] = {{4, 1, 3, 90}, {3, 1, 2, 110}, {4, 4, 0, 120}, {4, 0, 0, 0}};
    for (const Case& k : cases) {
        Score sc;
        sc.settings(k.beats, 4, 100);
        int c = 3;
        for (int i = 0; i < k.pickupNotes; ++i) sc.note(c++, Do);
        const int bar = c++;
        sc.sign(bar, CellCode::BarLine);
        sc.note(c, Re);
        sc.play();
        EXPECT_FLOAT_EQ(model().Settings[S::PickupStart], k.start) << k.beats << "/" << k.pickupNotes;
        if (k.pickupNotes) EXPECT_EQ(sc.cell(3, 23).Velocity, k.firstVelocity);
        EXPECT_EQ(sc.cell(bar, 35).Velocity, k.pickupNotes ? 0 : 1) << "an empty pickup bar is short";
        // Wherever the pickup was placed, the note after its bar line falls on the first beat.
        EXPECT_EQ(sc.cell(c, 23).Velocity, 120);
        EXPECT_EQ(model().Settings[S::PickupState], 0);
    }
}

// The code in the pickup bar lowers the register while that bar is compiled. Starting over with
// the lowered register would give 48 and 36 for the first two notes instead of 60 and 48.
TEST(PlaybackPickup, RestartCompilesWithTheStartingRegister) {
    Score sc;
    sc.note(3, Do);
    sc.put(4, 20, 0, CellCode::OctaveLower);
    sc.note(5, Do);
    sc.sign(6, CellCode::BarLine);
    sc.note(7, Do);
    sc.play();
    EXPECT_EQ(sc.cell(3, 23).Key, 60);
    EXPECT_EQ(sc.cell(5, 23).Key, 48);
    EXPECT_EQ(sc.cell(7, 23).Key, 48);
}

// ------------------------------------------------------ bar-row signs

TEST(PlaybackBars, BarCheckFlags) {
    Score sc;
    sc.settings(4, 4, 100);
    for (int c = 3; c <= 6; ++c) sc.note(c, Do);
    sc.sign(7, CellCode::BarLine);   // full
    for (int c = 8; c <= 12; ++c) sc.note(c, Do);
    sc.sign(13, CellCode::BarLine);  // one too many
    sc.sign(14, CellCode::BarLine);  // empty
    sc.sign(15, 243);                // a mid-bar sign over nothing is not flagged
    sc.play();
    EXPECT_EQ(sc.cell(7, 35).Velocity, 0);
    EXPECT_EQ(sc.cell(13, 35).Velocity, 1);
    EXPECT_EQ(sc.cell(14, 35).Velocity, 1);
    EXPECT_EQ(sc.cell(15, 35).Velocity, 0);
}

// Ends pair with starts like brackets, the last open start first. Aux is the sign's number among
// its kind. Degree means 1 for "matched" on a start, but on an end it is the number of its start,
// or 0 when none is open.
TEST(PlaybackRepeats, RepeatEndsMatchTheirStarts) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int16_t>> signs;  // column, code; notes lie between them
        std::vector<std::tuple<int, int, int>> cells;  // column, Aux, Degree
    } cases[] = {
        {"|: A :| B :|", {{3, 4}, {5, 241}, {7, 242}, {9, 242}}, {{5, 1, 1}, {7, 1, 1}, {9, 2, 0}}},
        {"|: A |: B :| C :|",
         {{3, 4}, {5, 241}, {7, 241}, {9, 242}, {11, 242}},
         {{5, 1, 1}, {7, 2, 1}, {9, 1, 2}, {11, 2, 1}}},
    };
    for (const Case& k : cases) {
        Score sc;
        for (auto [c, code] : k.signs) {
            sc.sign(c, code);
            sc.note(c + 1, Do);
        }
        // The second pass compiles over the marks the first one left in the cells; starts already
        // marked as matched must count as open again, and the numbering must begin anew.
        for (int pass = 0; pass < 2; ++pass) {
            sc.play();
            for (auto [c, aux, degree] : k.cells) {
                EXPECT_EQ(sc.cell(c, 35).Aux, aux) << k.what << " column " << c << " pass " << pass;
                EXPECT_EQ(sc.cell(c, 35).Degree, degree) << k.what << " column " << c << " pass " << pass;
            }
        }
        const RepeatEntry& start = sc.entry(1, 1);
        EXPECT_EQ(start.v[1], 5);
        EXPECT_EQ(start.v[2], 35);
        EXPECT_EQ(start.v[3], 0);
    }
}

// The sign 249 closes one repeat and opens the next, so it is numbered twice. The one in column 7
// is end 1, matched to the start in column 5, and also start 2, which the end in column 9 then
// closes.
TEST(PlaybackRepeats, RepeatEndAndStartInOneSign) {
    Score sc;
    sc.sign(3, CellCode::BarLine);
    sc.sign(5, 241);
    sc.sign(7, 249);
    sc.sign(9, 242);
    sc.sign(11, 249);  // no open start left
    for (int c : {4, 6, 8, 10}) sc.note(c, Do);
    sc.play();
    const ScoreCell& both = sc.cell(7, 35);
    EXPECT_EQ(both.MatchedStart, 1);
    EXPECT_EQ(both.RepeatEndNumber, 1);  // its number as a repeat end
    EXPECT_EQ(both.Aux, 2);              // its number as a repeat start
    EXPECT_EQ(both.Degree, 1);           // matched by the end at 9
    EXPECT_FLOAT_EQ(both.Duration, 3) << "the settings-marker number stays";
    EXPECT_EQ(both.Velocity, 1) << "the bar check: one beat in 4/4";
    EXPECT_EQ(sc.cell(9, 35).Degree, 2);
    EXPECT_EQ(sc.cell(11, 35).MatchedStart, 0) << "without a start it goes back to the part's start";
    EXPECT_EQ(sc.cell(11, 35).RepeatEndNumber, 3);
    EXPECT_EQ(sc.cell(11, 35).Velocity, 1) << "the bar check, not its repeat-end number";
    // The ends are numbered across both kinds of sign: column 7 is the first, 9 the second and 11
    // the third.
    EXPECT_EQ(sc.entry(2, 2).v[1], 9);
    EXPECT_EQ(sc.entry(2, 3).v[1], 11);
}

// Every jump sign files its column, row and line in the table under its own kind, and the drawn
// brackets and the measure repeat get their numbers in the cells. The three counters are set
// beforehand to show that the compile puts them back to 0.
TEST(PlaybackRepeats, VoltasJumpsAndTheLastBarLines) {
    Score sc;
    model().Settings[S::SegnoState] = 3;
    model().Settings[S::StartJumpCount] = 5;
    model().Settings[S::DcJumpCount] = 5;
    sc.sign(3, CellCode::BarLine);
    sc.sign(5, 247);                     // segno
    sc.put(7, Row::Volta, 0, CellCode::VoltaStart);
    sc.sign(9, 244);                     // FINE
    sc.put(11, Row::Volta, 0, CellCode::VoltaEnd);
    sc.sign(12, CellCode::BarLine);
    sc.put(14, 23, 0, CellCode::MeasureRepeat);
    sc.sign(15, CellCode::BarLine);
    sc.sign(17, 245);                    // D.S.
    sc.sign(19, 246);                    // D.C.
    for (int c : {4, 6, 8, 10, 13, 16, 18}) sc.note(c, Do);
    sc.play();
    auto at = [&](int kind, int number) {
        const RepeatEntry& e = sc.entry(kind, number);
        return std::tuple<int, int, int, int>{e.v[0], e.v[1], e.v[2], e.v[3]};
    };
    EXPECT_EQ(at(7, 0), (std::tuple{0, 5, 35, 0}));
    EXPECT_EQ(at(4, 0), (std::tuple{0, 9, 35, 0}));
    EXPECT_EQ(at(5, 0), (std::tuple{0, 17, 35, 0}));
    EXPECT_EQ(at(6, 0), (std::tuple{0, 19, 35, 0}));
    EXPECT_EQ(at(9, 1), (std::tuple{0, 7, Row::Volta, 0}));
    EXPECT_EQ(at(10, 1), (std::tuple{0, 11, Row::Volta, 0}));
    // The last bar lines are kept newest first: number 1 is the one in column 15, number 2 the one
    // in column 12.
    EXPECT_EQ(at(12, 1), (std::tuple{0, 15, 0, 0}));
    EXPECT_EQ(at(12, 2), (std::tuple{0, 12, 0, 0}));
    EXPECT_EQ(at(0, 5), (std::tuple{0, model().FirstColumn, 0, 0})) << "unwritten entries name the part's start";
    EXPECT_EQ(sc.cell(7, 35).Degree, 1);
    EXPECT_EQ(sc.cell(11, 35).Aux, 1);
    // 96 names the start of the bar before the current one: the bar line at 3.
    EXPECT_EQ(sc.cell(14, 23).Aux, 1);
    EXPECT_EQ(sc.cell(14, 23).Velocity, 3);
    EXPECT_EQ(sc.cell(14, 23).SoundLength, 0);
    EXPECT_EQ(model().Settings[S::SegnoState], 0);
    EXPECT_EQ(model().Settings[S::StartJumpCount], 0);
    EXPECT_EQ(model().Settings[S::DcJumpCount], 0);
}

TEST(PlaybackRepeats, SignsPastTheTableAreNotNumbered) {
    Score sc;
    sc.sign(3, CellCode::BarLine);
    // 68 repeat starts over two lines of one part.
    int count = 0;
    for (int l = 0; l <= 1; ++l)
        for (int c = 4; c < 57 && count < 68; ++c, ++count) sc.sign(c, 241, l);
    sc.sign(50, 242, 1);
    sc.play();
    ASSERT_EQ(CompileWarnings().size(), 2u);
    EXPECT_EQ(CompileWarnings()[0].kind, 1);
    EXPECT_EQ(CompileWarnings()[0].column, 17);
    EXPECT_EQ(CompileWarnings()[0].line, 1);
    EXPECT_EQ(sc.cell(17, 35, 1).Aux, 0);
    EXPECT_EQ(sc.cell(18, 35, 1).Aux, 0);
    EXPECT_EQ(sc.entry(1, 66).v[1], 16);  // 53 on line 0, the 13th on line 1
    EXPECT_EQ(sc.cell(50, 35, 1).Degree, 66) << "the end matches the last start the table kept";
}

// -------------------------------------------------- settings markers and parts

TEST(PlaybackMarkers, TempoChangeAtABarLine) {
    Score sc;
    sc.settings(4, 4, 100);
    sc.note(3, Do);
    sc.sign(4, CellCode::BarLine);
    sc.note(5, Do);
    sc.sign(6, CellCode::BarLine);
    sc.note(7, Do);
    // A copy of record 0 with two values changed, so tempo and register are all that differ after
    // the second bar line. The bar line in column 4 is marker 1 and changes nothing.
    SettingsRecord r = model().SettingsMarkers[0];
    r.Tempo() = 50;
    r.OctaveRegister() = 1;
    model().SettingsMarkers[2] = r;  // the second bar line
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(5, 23).Duration, 600);
    EXPECT_FLOAT_EQ(sc.cell(7, 23).Duration, 1200);
    EXPECT_EQ(sc.cell(7, 23).Key, 72);
    // The values of the last marker passed stay in Settings after the compile.
    EXPECT_EQ(model().Settings[S::Tempo], 50);
}

TEST(PlaybackParts, EachPartCompilesItsOwnLines) {
    Score sc;
    model().Settings[S::VoiceCount] = 2;
    model().Settings[S::LastLine] = 5;
    for (int l = 0; l <= 6; ++l) sc.note(3, Do, 0, l).Key = 99;
    sc.put(3, 18, 0, CellCode::Note, 0, Do).Key = 77;  // a grace-note row is not compiled
    // An accidental has no key or length of its own, so the compile clears what an earlier one may
    // have left in the cell.
    ScoreCell& sharp = sc.put(4, 22, 0, CellCode::Sharp);
    sharp.Key = 5;
    sharp.Duration = 5;
    sc.play();
    for (int l = 0; l <= 5; ++l) EXPECT_EQ(sc.cell(3, 23, l).Key, 60) << l;
    EXPECT_EQ(sc.cell(3, 23, 6).Key, 99);
    EXPECT_EQ(sc.cell(3, 18, 0).Key, 77);
    EXPECT_EQ(sharp.Key, 0);
    EXPECT_EQ(sharp.Duration, 0);
}

}  // namespace
