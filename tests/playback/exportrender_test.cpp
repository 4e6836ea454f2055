// The export renderer: the events of one column, the channel map, and the
// walk through repeats and jumps.
#include <gtest/gtest.h>

#include "smf_test_support.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Scores are built in the shared model, turned into MIDI, and the bytes or keys are compared with
// lists worked out by hand. Some tests set by hand the values a compile would leave in the cells,
// then reset the writer, build the header and render, so only the renderer is exercised. The walk
// tests write degrees and signs instead, export a complete file and read the played keys back from
// its chunks. A new Score starts each case because settings and cells live in the one model.
// Degrees are single bits, so Mi is 4, not 3.
constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8, So = 16;

// The renderer alone over hand-filled cells (no compile, no marker numbering):
// part t's events after its prologue.
QByteArray renderOnly(int t = 1) {
    // These are the steps of an export without CompileExport, which would come between header and
    // tracks and replace the hand-set keys.
    ResetMidiWriter();
    BuildMidiHeader();
    RenderMidiTracks();
    // The prologue is a program change (00 C0 pp) and a pan (00 B0 0A vv), seven bytes, and the
    // eighth is the delta time before the first note. The expected strings therefore start with a
    // status byte and end with the delta of whatever comes next.
    return TrackEventBytes(t).mid(8);
}

ScoreCell& compiled(Score& sc, int c, int row, int16_t mark, int key, float duration, int sound, int velocity) {
    ScoreCell& n = sc.note(c, Do, mark, 0, row);
    n.Key = static_cast<uint8_t>(key);
    n.Duration = duration;
    n.SoundLength = static_cast<int16_t>(sound);
    n.Velocity = static_cast<uint8_t>(velocity);
    return n;
}

TEST(ExportRender, OneNoteOnAndOffWithItsTimes) {
    const struct {
        const char* what;
        int16_t mark;
        // 1000 stands for a quarter of 96 ticks before the mark is applied, so a shortening line
        // makes 48 ticks of it and a dash 192.
        float duration;
        // The sounding length counts eighths of the note's span: 7 of 8 on a quarter gives 96 * 7
        // / 8 = 84 ticks (54 hex) before the note-off and leaves 12 (0C) after it.
        int sound, velocity;
        // Delta times use seven bits per byte, the high bit meaning that more follows: 192 ticks
        // are 81 40 (1 * 128 + 64) and 200 are 81 48.
        const char* want;
    } cases[] = {
        {"quarter, sounding whole", 0, 1000, 8, 100, "903C64 60 803C00 00"},
        {"quarter, seven eighths", 0, 1000, 7, 100, "903C64 54 803C00 0C"},
        {"one shortening line", CellCode::DurationLine1, 1000, 8, 100, "903C64 30 803C00 00"},
        {"half (one dash)", CellCode::Dash1, 1000, 8, 100, "903C64 8140 803C00 00"},
        {"200 ticks take two bytes", 0, 1000.0f * 200 / 96, 8, 100, "903C64 8148 803C00 00"},
        {"triplet eighth", CellCode::DurationLine1, 1000.0f * (2.0f / 3.0f), 7, 90, "903C5A 1C 803C00 04"},
        {"rest: velocity 0", 0, 1000, 8, 0, "903C00 60 803C00 00"},
        {"no duration: no sound and no time", 0, 0, 8, 100, ""},
    };
    for (const auto& c : cases) {
        Score sc;
        // The triplet eighth combines both reductions: 96 * 2/3 is 64 ticks, its shortening line
        // halves that to 32, and 7/8 of it sounds, giving 28 (1C) and 4.
        compiled(sc, 3, Row::Melody, c.mark, 60, c.duration, c.sound, c.velocity);
        EXPECT_EQ(show(renderOnly()), show(hex(c.want))) << c.what;
    }
}

TEST(ExportRender, ChordNotesStartAndStopTogether) {
    Score sc;
    // Rows are read top down: the band of row 11 first, its duration mark decides the time.
    compiled(sc, 3, 11, CellCode::DurationLine1, 67, 1000, 6, 100);
    // This note has no shortening line and a full sounding length, yet it follows row 11: 48 ticks
    // for the chord, of which 6/8 sound, giving 36 (24 hex) and a remainder of 12 (0C).
    compiled(sc, 3, 17, 0, 64, 1000, 8, 100);
    compiled(sc, 3, Row::Melody, 0, 60, 1000, 8, 100);
    EXPECT_EQ(show(renderOnly()), show(hex("904364 00 904064 00 903C64 24 804300 00 804000 00 803C00 0C")));
}

TEST(ExportRender, PercussionPartsStrikeTheirDrumKey) {
    Score sc;
    SettingsArray& s = model().Settings;
    s[S::DrumFlag(0)] = 1;
    // For a percussion part the program is also the drum key: 38 is 26 hex, so both notes strike
    // 26 although their cells hold keys 60 and 72.
    s[S::PartProgram(0)] = 38;
    sc.settings(4, 4, 120);
    compiled(sc, 3, Row::Melody, 0, 60, 1000, 8, 100);
    compiled(sc, 4, Row::Melody, 0, 72, 1000, 8, 100);
    // The steps are written out instead of calling renderOnly because the prologue, cut off there,
    // is part of what is checked.
    ResetMidiWriter();
    BuildMidiHeader();
    RenderMidiTracks();
    // Channel 9 takes the percussion part's program, as the live output gives it,
    // not that of part 10's table entry.
    EXPECT_EQ(show(TrackEventBytes(1)), show(hex("00C926 00B90A40 00 992664 60 892600 00 992664 60 892600 00")));
}

TEST(ExportRender, StyleOnePartsSoundEachNoteForItsWholeSpanThenEndIt) {
    Score sc;
    // This setting selects playing style 1 for part 1. Without it a sounding length of 4 would end
    // the first quarter after 48 ticks instead of 96.
    model().Settings[S::PartWait(0)] = 1;
    sc.settings(4, 4, 120);
    compiled(sc, 3, Row::Melody, 0, 60, 1000, 4, 100);
    compiled(sc, 4, Row::Melody, CellCode::DurationLine1, 62, 1000, 4, 100);
    compiled(sc, 5, Row::Melody, 0, 64, 1000, 4, 100);
    // Row 17 is read before the melody row, so key 67 (43 hex) comes ahead of 64 (40 hex) in both
    // the note-ons and the note-offs.
    compiled(sc, 5, 17, 0, 67, 1000, 4, 100);
    // The sounding length is ignored: each note-off ends the note's whole span,
    // a chord's notes together; the closing note-off of key 0 follows the last line.
    EXPECT_EQ(show(renderOnly()),
              show(hex("903C64 60 803C00 00 903E64 30 803E00 00 904364 00 904064 60 804300 00 804000 00 800000 00")));
}

TEST(ExportRender, MarkersWithSettingsOfTheirOwnWriteProgramAndTempo) {
    for (int own : {0, 1}) {
        Score sc;
        sc.settings(4, 4, 120);
        SettingsRecord& r = model().SettingsMarkers[1];
        // Record 1 starts as a copy of record 0, so tempo and program are the only values in which
        // the two differ, apart from the flag under test.
        r = model().SettingsMarkers[0];
        r.OwnSettings() = own;
        r.Tempo() = 60;
        r.PartPrograms(0) = 5;
        // The Duration of a bar-row sign holds the number of its settings record. It is set by
        // hand here since no marker numbering runs.
        sc.sign(4, CellCode::BarLine).Duration = 1;
        compiled(sc, 3, Row::Melody, 0, 60, 1000, 8, 100);
        const QByteArray note = hex("903C64 60 803C00 00");
        // The sign stands in column 4, so its events follow the note of column 3. Tempo 60 is
        // written as microseconds per quarter: 60,000,000 / 60 = 1,000,000, or 0F4240 hex.
        EXPECT_EQ(show(renderOnly()), show(own ? note + hex("C005 00 FF5103 0F4240 00") : note)) << own;
        EXPECT_FLOAT_EQ(model().Settings[S::Tempo], own ? 60 : 120) << "the walk leaves the marker applied";
    }
}

TEST(ExportChannels, PercussionOnChannelNineAndTheSixteenPartShift) {
    const struct {
        const char* what;
        int parts;
        std::vector<int> drums;  // parts numbered from 1
        // Entry p - 1 is the channel of part p, counted from 0. With drum part 3 of 16, parts 4 to
        // 10 move down to channels 2 to 8; with drum part 13, parts 10 to 12 move up to 10 to 12.
        // With only 12 parts nothing moves, so parts 3 and 10 share channel 9.
        std::vector<int> channels;
    } cases[] = {
        {"no drum part", 16, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"drum part 3 of 16", 16, {3}, {0, 1, 9, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
        {"drum part 13 of 16", 16, {13}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 13, 14, 15}},
        {"drum part 10 of 16", 16, {10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"fewer than 16 parts move nothing", 12, {3}, {0, 1, 9, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"the last of two drum parts decides", 16, {2, 5}, {0, 9, 1, 2, 9, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        Score sc;
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = static_cast<float>(c.parts);
        // Each part gets a program of its own, 20 to 35, so a returned program tells which part it
        // came from.
        for (int p = 0; p < 16; ++p) s[S::PartProgram(p)] = static_cast<float>(p + 20);
        for (int d : c.drums) s[S::DrumFlag(d - 1)] = 1;
        // The returned program is dropped; the call comes first for its effect on the channel map
        // that the loop below reads.
        ExportChannelProgram(0);
        std::vector<int> got;
        for (int p = 1; p <= 16; ++p) got.push_back(ExportChannel(p));
        EXPECT_EQ(got, c.channels) << c.what;
    }

    Score sc;
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 16;
    for (int p = 0; p < 16; ++p) s[S::PartProgram(p)] = static_cast<float>(p + 20);
    // Flags count from 0, so this marks part 3, whose program is 22. Part 4, with program 23, then
    // takes channel 2, while part 16 stays on channel 15 with 35.
    s[S::DrumFlag(2)] = 1;
    EXPECT_FLOAT_EQ(ExportChannelProgram(9), 22) << "channel 9 keeps the percussion part's program";
    EXPECT_FLOAT_EQ(ExportChannelProgram(2), 23) << "part 4 moved down onto channel 2";
    EXPECT_FLOAT_EQ(ExportChannelProgram(15), 35);
}

// The keys of part t's notes in the order the exported track plays them.
std::vector<int> played(int t = 1) {
    // Chunk 0 is the file header and chunk 1 the track with the score's texts and tempo, so part t
    // is found in chunk t + 1.
    const std::vector<Chunk> cs = chunks(exportFile());
    // A missing track gives an empty list, so the caller's comparison fails instead of reading
    // past the end of the chunks.
    if (static_cast<int>(cs.size()) < t + 2) return {};
    return keys(notes(cs[static_cast<size_t>(t + 1)].body));
}

TEST(ExportWalk, EveryPartFollowsItsOwnLinesSystemBySystem) {
    Score sc;
    // With two parts the lines alternate: 0 and 2 belong to part 1, 1 and 3 to part 2.
    model().Settings[S::VoiceCount] = 2;
    sc.settings(4, 4, 120);
    sc.note(3, Do, 0, 0);
    sc.note(56, Re, 0, 0);
    sc.note(3, Mi, 0, 1);
    sc.note(5, Fa, 0, 2);  // part 1, second system
    sc.note(9, So, 0, 3);  // part 2, second system
    EXPECT_EQ(played(1), (std::vector<int>{60, 62, 65}));
    EXPECT_EQ(played(2), (std::vector<int>{64, 67}));
    EXPECT_TRUE(ExportPartDone(1));
    EXPECT_TRUE(ExportPartDone(2));
}

TEST(ExportWalk, RepeatsJumpsAndEnds) {
    struct Cell {
        int column;
        // As the cases show, 241 and 242 open and close a repeat, 243 returns to the start, 244 is
        // FINE, 245 D.S., 246 D.C. and 247 the segno.
        int16_t code;  // a sign on the bar row, or 0 for a note
        uint8_t degree;
    };
    const struct {
        const char* what;
        std::vector<Cell> cells;
        std::vector<int> keys;
    } cases[] = {
        {"repeat end without a start: from the part's start, once",
         {{3, 0, Do}, {4, 0, Re}, {5, 242, 0}, {6, 0, Mi}}, {60, 62, 60, 62, 64}},
        {"repeat start and end", {{3, 0, Do}, {4, 241, 0}, {5, 0, Re}, {6, 242, 0}, {7, 0, Mi}}, {60, 62, 62, 64}},
        {"two repeats in a row",
         {{3, 241, 0}, {4, 0, Do}, {5, 242, 0}, {6, 241, 0}, {7, 0, Re}, {8, 242, 0}}, {60, 60, 62, 62}},
        {"D.C. then FINE: the FINE passed the first time ends the part",
         {{3, 0, Do}, {4, 244, 0}, {5, 0, Re}, {6, 246, 0}, {7, 0, Mi}}, {60, 62, 60}},
        {"D.S. to the segno, then FINE",
         {{3, 0, Do}, {4, 247, 0}, {5, 0, Re}, {6, 244, 0}, {7, 0, Mi}, {8, 245, 0}, {9, 0, Fa}},
         {60, 62, 64, 62}},
        {"return to the start, once", {{3, 0, Do}, {4, 243, 0}, {5, 0, Re}}, {60, 60, 62}},
    };
    for (const auto& c : cases) {
        Score sc;
        sc.settings(4, 4, 120);
        for (const Cell& x : c.cells) {
            if (x.code) sc.sign(x.column, x.code);
            else sc.note(x.column, x.degree);
        }
        // In the D.S. case the walk plays Do, Re, passes FINE, plays Mi, goes back to the segno,
        // plays Re and stops at FINE, so the Fa in column 9 never sounds.
        EXPECT_EQ(played(), c.keys) << c.what;
    }
}

TEST(ExportWalk, RepeatPreviousBarPlaysTheBarAgainOnce) {
    Score sc;
    sc.settings(4, 4, 120);
    sc.note(3, Do);
    sc.note(4, Re);
    sc.sign(5, CellCode::BarLine);
    sc.put(6, Row::Melody, 0, CellCode::MeasureRepeat);
    sc.sign(7, CellCode::BarLine);
    sc.note(8, Mi);
    EXPECT_EQ(played(), (std::vector<int>{60, 62, 60, 62, 64}));
    // The sign's own cell carries the state of its jump, so a walk that left it spent would change
    // what the next pass plays.
    EXPECT_EQ(sc.cell(6, Row::Melody).Aux, 1) << "armed again for the next pass";
}

TEST(ExportWalk, FiniteScoresWithManySignsOfEachKindExportEveryNote) {
    // A score as its columns from column 3 on: a note (its degree), a bar-row
    // sign (its code), a repeat-previous-bar sign, a jump mark with its pass
    // list, or the jump mark's partner.
    struct Col {
        enum Kind { Note, Sign, Measure, Jump, Partner } kind;
        // The meaning depends on the kind: a degree bit for Note, a sign code for Sign, the pass
        // number for Jump. Measure and Partner leave it at 0.
        int value = 0;
    };
    auto n = [](int degree) { return Col{Col::Note, degree}; };
    auto sign = [](int code) { return Col{Col::Sign, code}; };
    const Col bar = sign(CellCode::BarLine), measure{Col::Measure}, partner{Col::Partner};
    // Since before is taken by value, it serves as the result: the opening columns, then the block
    // the given number of times, then the closing ones.
    auto repeated = [](int times, std::vector<Col> block, std::vector<Col> before = {}, std::vector<Col> after = {}) {
        for (int i = 0; i < times; ++i) before.insert(before.end(), block.begin(), block.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const struct {
        const char* what;
        std::vector<Col> columns;
        std::vector<int> keys;  // empty: only the count below is known by heart
        // After a D.C. the bar-repeat signs work again but the repeats do not. In the last case
        // each of four blocks gives 2 * 2 notes at first, then comes one Re, then each block gives
        // 2 until FINE: 16 + 1 + 8 = 25.
        size_t count;
    } cases[] = {
        // Each sign plays the bar before it, which holds the sign before it:
        // the n-th from the end jumps n times, the note bar plays 1 + 9 times.
        {"nine repeat-previous-bar signs in a row", repeated(9, {measure, bar}, {n(Do), bar}), {}, 10},
        // Every sign jumps once in each pass: the first, the repeat, after the D.C.
        {"nine repeated bars in a repeat, then a D.C.",
         repeated(9, {n(Do), bar, measure, bar}, {sign(241)}, {sign(242), sign(246)}), {}, 3 * 18},
        {"twelve repeats in a row", repeated(12, {sign(241), n(Do), sign(242)}), {}, 24},
        {"a D.S. back over a repeat-previous-bar sign",
         {n(Do), bar, sign(247), n(Re), bar, measure, bar, sign(245)}, {60, 62, 62, 62, 62}, 5},
        // A jump mark skips its bar on the second pass of each repeat.
        {"six repeats with a jump mark each",
         repeated(6, {sign(241), n(Do), Col{Col::Jump, 1}, n(Re), partner, n(Mi), sign(242)}), {}, 30},
        {"D.C. and FINE after repeats and repeated bars",
         repeated(4, {sign(241), n(Do), bar, measure, bar, sign(242)}, {}, {sign(244), n(Re), sign(246)}), {}, 4 * 2 * 2 + 1 + 4 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Score sc;
        sc.settings(4, 4, 120);
        int column = 3;
        for (const Col& x : c.columns) {
            // The longer layouts use dozens of columns on one line; this stops the test before a
            // cell beyond the grid's limit is written.
            ASSERT_LT(column, model().ColumnLimit);
            switch (x.kind) {
                case Col::Note: sc.note(column, static_cast<uint8_t>(x.value)); break;
                case Col::Sign: sc.sign(column, static_cast<int16_t>(x.value)); break;
                case Col::Measure: sc.put(column, Row::Melody, 0, CellCode::MeasureRepeat); break;
                case Col::Jump: sc.put(column, Row::Volta, 0, CellCode::VoltaStart).Text = QString::number(x.value); break;
                case Col::Partner: sc.put(column, Row::Volta, 0, CellCode::VoltaEnd); break;
            }
            ++column;
        }
        std::vector<int> keys;
        // These walks are long but finite, so they must not be taken for an endless circle, which
        // ends in an exception. After a throw the list stays empty and the count below fails too.
        EXPECT_NO_THROW(keys = played());
        EXPECT_EQ(keys.size(), c.count);
        if (!c.keys.empty()) EXPECT_EQ(keys, c.keys);
    }
}

TEST(ExportWalk, JumpMarkFiresOnThePassesOfItsList) {
    const struct {
        // Passes count from 0: list 0 skips the Re on the only pass, while 1 waits for a second
        // pass that never comes. A list that is no number acts like 0.
        const char* list;
        std::vector<int> keys;
    } cases[] = {{"0", {60, 64}}, {"1", {60, 62, 64}}, {"x", {60, 64}}};
    for (const auto& c : cases) {
        Score sc;
        sc.settings(4, 4, 120);
        sc.note(3, Do);
        sc.put(4, Row::Volta, 0, CellCode::VoltaStart).Text = QString::fromLatin1(c.list);
        sc.note(5, Re);
        sc.put(6, Row::Volta, 0, CellCode::VoltaEnd);
        sc.note(7, Mi);
        EXPECT_EQ(played(), c.keys) << "pass list " << c.list;
    }
}

TEST(ExportWalk, ClosingNoteOffOnlyWhenTheWaitingPartRunsOut) {
    for (bool fine : {false, true}) {
        Score sc;
        model().Settings[S::PartWait(0)] = 1;
        sc.settings(4, 4, 120);
        sc.note(3, Do);
        if (fine) {
            // The first time FINE is passed, the D.C. then returns to the start, and the second
            // arrival at FINE ends the part.
            sc.sign(4, 244);
            sc.sign(5, 246);
        }
        const std::vector<Chunk> cs = chunks(exportFile());
        ASSERT_EQ(cs.size(), 3u);
        const std::vector<Event> ev = events(cs[2].body);
        // The subtraction below is unsigned, so a shorter list would wrap round to a huge index.
        ASSERT_GE(ev.size(), 2u);
        // The end-of-track event is last, so a closing note-off of key 0 is the one before it.
        const bool closed = show(ev[ev.size() - 2].bytes) == "80 00 00";
        EXPECT_EQ(closed, !fine) << (fine ? "ends at FINE" : "runs out of lines");
        // Every note-on of the part has its note-off in the file, also at FINE.
        int on = 0, off = 0;
        for (const Event& e : ev) {
            // Only status and key are compared, 3C being key 60, so the closing note-off of key 0
            // is not counted.
            on += show(e.bytes.left(2)) == "90 3C";
            off += show(e.bytes.left(2)) == "80 3C";
        }
        EXPECT_GE(on, 1);
        EXPECT_EQ(on, off) << (fine ? "ends at FINE" : "runs out of lines");
    }
}

}  // namespace
