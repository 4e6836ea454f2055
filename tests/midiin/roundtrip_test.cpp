// Scores exported by the project's own writer come back from an import with
// the same notes: key, onset and length (the export sounds every note with
// the same articulation, so equal sounding lengths mean equal written ones).
#include "import_test_support.h"

#include "model/model.h"

#include <functional>

using namespace lumi;
using namespace lumi::test;

namespace {

struct Piece {
    const char* name;
    int parts, beats, unit, keyCode;
    // The key the import gives: the one the file declares, but a score in C
    // declares none (no sharps or flats), so its notes choose among the keys
    // they fit, the one with the fewest sharps or flats first.
    int importedKey;
    std::vector<const char*> lines;  // line l of the score
};

const Piece kPieces[] = {
    {"scale in C", 1, 4, 4, 2, 2, {"1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 |"}},
    {"eighths and sixteenths", 1, 4, 4, 2, 2, {"1_ 2_ 3_ 4_ 5__ 6__ 5__ 4__ 3 | 1 1__ 2__ 3_ 5h |"}},
    {"dotted notes", 1, 4, 4, 2, 2, {"1. 2_ 3. 4_ | 5h. 6 | 1_. 2__ 3 5h |"}},
    {"rests", 1, 4, 4, 2, 2, {"1 0 3 0_ 4_ | 0h 5 0 | 0_ 6_ 0 0h |"}},
    {"ties across bar lines", 1, 4, 4, 2, 2, {"1 2 3 5~ | 5 6h 1'~ | 1'h 7~ 7 |"}},
    {"chords", 1, 4, 4, 2, 2, {"1+3+5 2 3+5 4 | 5+7+2' 0 1h+3h+5h |"}},
    {"two-four", 1, 2, 4, 2, 2, {"1 2 | 3_ 4_ 5 | 6h | 5 3 |"}},
    {"three-four", 1, 3, 4, 2, 2, {"1 2 3 | 5h. | 4_ 3_ 2 1 | 1h 0 |"}},
    {"six-eight", 1, 6, 8, 2, 2, {"1_ 2_ 3_ 4_ 5_ 6_ | 5. 3. | 1_ 1_ 1_ 2. |"}},
    {"nine-eight", 1, 9, 8, 2, 2, {"1_ 2_ 3_ 4_ 5_ 6_ 5. | 3. 1_ 1_ 1_ 2. | 1H~ 1. |"}},
    {"twelve-eight", 1, 12, 8, 2, 2, {"1_ 2_ 3_ 4_ 5_ 6_ 5. 3. | 1_ 1_ 1_ 2. 3H |"}},
    {"two-four with dotted quarters", 1, 2, 4, 2, 2, {"1. 2_ | 3. 4_ | 5h |"}},
    {"low and high octaves in G", 1, 4, 4, 9, 9, {"5, 6, 7, 1 | 2 3 4 5 | 1'' 7' 6, 5,, |"}},
    {"two parts", 2, 4, 4, 2, 2, {"1 2 3 4 | 5h 5h |", "3, 4, 5, 6, | 7,h 1h |"}},
    {"three parts in F", 3, 3, 4, 7, 7, {"5 6 7 | 1'h. |", "3 4 5 | 5h. |", "1, 1, 1, | 1,h. |"}},
    {"a pickup bar", 1, 4, 4, 2, 2, {"5, | 1 1 2 2 | 3 3 5h | 1h. 5, |"}},
};

class RoundTrip : public ImportTest, public ::testing::WithParamInterface<Piece> {};

}  // namespace

TEST_P(RoundTrip, TheExportOfTheImportPlaysTheSameNotes) {
    const Piece& p = GetParam();
    newScore(p.parts, p.beats, p.unit, p.keyCode);
    for (size_t l = 0; l < p.lines.size(); ++l) writeLine(static_cast<int>(l), p.lines[l]);
    const QByteArray original = exportScore();
    const auto before = heardNotes(original);
    ASSERT_EQ(before.size(), p.lines.size());

    const QByteArray again = importThenExport(original);
    EXPECT_EQ(heardNotes(again), before);
    EXPECT_EQ(model().Settings.whole(S::VoiceCount), p.parts);
    EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), p.beats);
    EXPECT_EQ(model().Settings.whole(S::BeatUnit), p.unit);
    EXPECT_EQ(model().ScoreGrid.get(2, Row::KeyCell, 0).Degree, p.importedKey);
    EXPECT_EQ(boxes->shown().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pieces, RoundTrip, ::testing::ValuesIn(kPieces),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The same tune written by hand: format 1 at 480 ticks, notes played for
// their full length, then as format 0 in one track.  Both give the score
// the project's writer plays back on the same onsets.
TEST_F(ImportTest, HandMadeFormatZeroAndOneImportAlike) {
    const std::vector<Sound> tune = {{0, 60, 480},    {480, 62, 240},  {720, 64, 240},  {960, 65, 960},
                                     {1920, 67, 480}, {2400, 69, 1440}, {3840, 72, 960}, {4800, 71, 960}};
    const QByteArray conductor = metaMetre(4, 2) + metaTempo(90) + hex("00FF2F00");
    const QByteArray format1 = header(1, 2, 480) + track(conductor) + track(soundEvents(tune, 0, 24));
    // Format 0: the meta events stand before the notes in the one track.
    QByteArray single = metaMetre(4, 2) + metaTempo(90) + soundEvents(tune, 0, 24);
    const QByteArray format0 = header(0, 1, 480) + track(single);

    const auto one = heardNotes(importThenExport(format1));
    EXPECT_EQ(model().Settings.whole(S::Tempo), 90);
    EXPECT_EQ(model().Settings.whole(S::PartProgram(0)), 24);
    const auto zero = heardNotes(importThenExport(format0));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(zero, one);
    std::vector<std::pair<int, int>> onsets;
    for (const Heard& h : one[0]) onsets.emplace_back(h.onset, h.key);
    std::vector<std::pair<int, int>> expected;
    for (const Sound& s : tune) expected.emplace_back(s.onset / 5, s.key);
    EXPECT_EQ(onsets, expected);
}

// Real files are rarely on the grid: every note a tick late (as many
// converters write them) or a few ticks early or late imports like the
// exact file, with no stray rests or chord notes at the bar lines.
TEST_F(ImportTest, NotesOffTheGridAreQuantised) {
    const std::vector<Sound> exact = {{0, 60, 480},    {480, 62, 480},  {960, 64, 240},  {1200, 65, 240},
                                      {1440, 67, 480}, {1920, 69, 960}, {2880, 67, 960}, {3840, 72, 1920}};
    const auto reference = heardNotes(importThenExport(header(1, 1, 480) + track(metaMetre(4, 2) + soundEvents(exact))));
    const int shifts[][2] = {{1, 1}, {1, 0}, {-3, -5}, {7, -9}, {-11, 4}, {30, -25}, {-45, -60}};
    for (const auto& [on, off] : shifts) {
        std::vector<Sound> loose = exact;
        for (size_t i = 0; i < loose.size(); ++i) {
            const int sign = i % 2 ? -1 : 1;
            loose[i].onset = std::max(0, loose[i].onset + (i == 0 ? std::max(on, 0) : sign * on));
            loose[i].length += off - (loose[i].onset - exact[i].onset);
        }
        const auto heard = heardNotes(importThenExport(header(1, 1, 480) + track(metaMetre(4, 2) + soundEvents(loose))));
        EXPECT_EQ(heard, reference) << "shift " << on << ", " << off;
    }
}

// The first note stays, whatever stands before it in its track.
TEST_F(ImportTest, TheFirstNoteOfATrackIsNeverLost) {
    const std::vector<Sound> tune = {{0, 64, 480}, {480, 65, 480}, {960, 67, 960}};
    const QByteArray openings[] = {
        hex(""),
        hex("00FF030474756E65"),                        // a track name
        hex("00FF030474756E65" "00C001"),               // a name and a program change
        hex("00B00740" "00FF030474756E65" "00C001"),    // a controller, a name, a program
    };
    for (const QByteArray& opening : openings) {
        const auto heard = heardNotes(importThenExport(header(1, 1, 96) + track(opening + soundEvents(tune))));
        ASSERT_EQ(heard.size(), 1u) << opening.toHex().toStdString();
        ASSERT_EQ(heard[0].size(), 3u) << opening.toHex().toStdString();
        EXPECT_EQ(heard[0][0].key, 64);
        EXPECT_EQ(heard[0][0].onset, 0);
    }
}

// A track whose first note comes after a rest keeps the rest, so the parts
// stay together.
TEST_F(ImportTest, ALateEntryKeepsItsRest) {
    const QByteArray melody = soundEvents({{0, 72, 480}, {480, 74, 480}, {960, 76, 960}, {1920, 72, 1920}});
    const QByteArray bass = soundEvents({{960, 48, 960}, {1920, 43, 1920}});
    const auto heard = heardNotes(importThenExport(header(1, 2, 480) + track(melody) + track(bass)));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].front().onset, 192);
    EXPECT_EQ(heard[1].front().key, 48);
}

// A pickup bar with the start beat that fills it: the bar lines of the
// score fall where the tune's bars end, and every note moves by the rest.
TEST_F(ImportTest, APickupBarWithAStartBeatKeepsItsBarLines) {
    newScore(1, 4, 4);
    writeLine(0, "5, | 1 1 2 2 | 3 3 5h |");
    const QByteArray original = exportScore();
    struct StartBeat : MidiImportWindows {
        void showOptions() override { MidiOptionsForm().pickStartBeat(QStringLiteral("3")); }
    };
    setMidiImportWindows(std::make_shared<StartBeat>());
    const auto again = heardNotes(importThenExport(original));
    std::vector<Heard> moved = heardNotes(original).at(0);
    for (Heard& h : moved) h.onset += 288, h.end += 288;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], moved);
    // Three quarter rests, the pickup note, then the first bar line (4/4 starts at column 5).
    // The tune fits C as well as G and F, and C has no sharps or flats: its low G is a low 5.
    const ScoreGridArray& g = model().ScoreGrid;
    for (int c : {5, 9, 13}) EXPECT_EQ(g.get(c, Row::Melody, 0).Degree, 128) << c;
    EXPECT_EQ(g.get(2, Row::KeyCell, 0).Degree, 2);
    EXPECT_EQ(g.get(17, Row::Melody, 0).Degree, 16);
    EXPECT_EQ(g.get(17, Row::Melody - 1, 0).Code, CellCode::OctaveDown1);
    EXPECT_EQ(g.get(21, Row::BarRow, 0).Code, CellCode::BarLine);
    EXPECT_EQ(g.get(38, Row::BarRow, 0).Code, CellCode::BarLine);
}

// ---- Played, not written -------------------------------------------------------

namespace {

// A tune at 480 ticks a quarter as written (every note sounding its whole
// value), with a chord bar, ending on a held note.
const std::vector<Sound> kWritten = {
    {0, 60, 480},    {480, 62, 240},  {720, 64, 240},  {960, 65, 480},  {1440, 67, 480},
    {1920, 69, 960}, {2880, 67, 480}, {3360, 65, 240}, {3600, 64, 240}, {3840, 60, 480},
    {3840, 64, 480}, {3840, 67, 480}, {4320, 62, 480}, {4320, 65, 480}, {4320, 69, 480},
    {4800, 64, 480}, {4800, 67, 480}, {4800, 71, 480}, {5280, 72, 480}, {5760, 72, 1920}};

// How a player sounds note i of the tune: its onset and its length in ticks.
struct Performance {
    const char* name;
    std::function<Sound(const Sound&, int)> play;
    bool lengthsKept;  // false: only the onsets and keys are the written ones
};

bool isLast(const Sound& s) { return s.onset == kWritten.back().onset; }

const Performance kPerformances[] = {
    {"legato by 60 ticks", [](const Sound& s, int) { return Sound{s.onset, s.key, s.length + (isLast(s) ? 0 : 60)}; }, true},
    {"legato by 199 ticks", [](const Sound& s, int) { return Sound{s.onset, s.key, s.length + (isLast(s) ? 0 : 199)}; }, true},
    {"legato by 60 to 199 ticks, every note its own",
     [](const Sound& s, int i) { return Sound{s.onset, s.key, s.length + (isLast(s) ? 0 : 60 + (i * 47) % 140)}; }, true},
    // Onsets up to 25 ticks early or late, lengths from a fifth short to well over.
    {"humanised",
     [](const Sound& s, int i) {
         const int shift = s.onset == 0 ? 0 : (i * 37) % 51 - 25;
         const int change = isLast(s) ? -shift : (i * 53) % 150 - s.length / 5;
         return Sound{s.onset + shift, s.key, s.length + change};
     },
     true},
    {"humanised legato and detached notes in turn",
     [](const Sound& s, int i) {
         const int shift = s.onset == 0 ? 0 : (i * 29) % 31 - 15;
         const int change = isLast(s) ? -shift : i % 2 ? 80 + (i * 31) % 110 : -s.length / 6;
         return Sound{s.onset + shift, s.key, s.length + change};
     },
     true},
    // Staccato: half of each value sounds.  A short note and a rest are what
    // such a file says; the notes keep their places and keys.
    {"staccato", [](const Sound& s, int) { return Sound{s.onset, s.key, isLast(s) ? s.length : s.length / 2}; }, false},
};

class Played : public ImportTest, public ::testing::WithParamInterface<Performance> {};

std::vector<std::pair<int, int>> onsetsAndKeys(const std::vector<Heard>& notes) {
    std::vector<std::pair<int, int>> out;
    for (const Heard& h : notes) out.emplace_back(h.onset, h.key);
    return out;
}

}  // namespace

TEST_P(Played, ImportsAsTheWrittenNotes) {
    const QByteArray metre = metaMetre(4, 2);
    const auto written = heardNotes(importThenExport(header(1, 1, 480) + track(metre + soundEvents(kWritten))));
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), kWritten.size());

    std::vector<Sound> played;
    for (size_t i = 0; i < kWritten.size(); ++i) played.push_back(GetParam().play(kWritten[i], static_cast<int>(i)));
    const auto heard = heardNotes(importThenExport(header(1, 1, 480) + track(metre + soundEvents(played))));
    ASSERT_EQ(heard.size(), 1u);
    if (GetParam().lengthsKept) {
        EXPECT_EQ(heard[0], written[0]);
    } else {
        EXPECT_EQ(onsetsAndKeys(heard[0]), onsetsAndKeys(written[0]));
        for (size_t i = 0; i < heard[0].size() && i < written[0].size(); ++i)
            EXPECT_LE(heard[0][i].end, written[0][i].end) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Performances, Played, ::testing::ValuesIn(kPerformances),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The case from a keyboard player's file: quarters each held into the next
// note.  Up to 45 ticks the grid hid it; from 60 on every note after the
// first was a sixteenth and rests.
TEST_F(ImportTest, LegatoQuartersStayQuarters) {
    for (int overlap : {45, 60, 100, 150, 199, 300}) {
        std::vector<Sound> legato;
        for (int i = 0; i < 8; ++i) legato.push_back({i * 480, 60 + 2 * i, 480 + (i == 7 ? 0 : overlap)});
        importThenExport(header(1, 1, 480) + track(metaMetre(4, 2) + soundEvents(legato)));
        const ScoreGridArray& g = model().ScoreGrid;
        // Quarters: a note every fourth column from 5 on, no duration mark, no rest.
        std::vector<int> columns, rests;
        for (int c = 3; c < 60; ++c) {
            const ScoreCell& n = g.get(c, Row::Melody, 0);
            if (n.Code == 0) continue;
            (n.Degree == 128 ? rests : columns).push_back(c);
            EXPECT_EQ(g.get(c, Row::Melody + 1, 0).Code, 0) << "overlap " << overlap << ", column " << c;
        }
        EXPECT_EQ(columns.size(), 8u) << overlap;
        EXPECT_TRUE(rests.empty()) << overlap;
    }
}

// Short notes with silence after them, as a player sounds them: whatever
// lengths the score gives them, every note keeps its onset and its key.
TEST_F(ImportTest, NotesAfterAShortNoteKeepTheirOnsets) {
    struct Case {
        const char* name;
        std::vector<Sound> tune;  // 4/4 at 480 a quarter
    };
    const Case cases[] = {
        // The note at beat 4 lasts 320 ticks; the next comes at beat 6.
        {"two-thirds of a quarter, then a quarter's rest",
         {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 320}, {2400, 67, 480}, {2880, 69, 480},
          {3360, 71, 480}, {3840, 72, 1920}}},
        {"the same on the bar's first beat",
         {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 480}, {1920, 67, 320}, {2880, 69, 480},
          {3360, 71, 480}, {3840, 72, 1920}}},
        {"five sixteenths of silence after an eighth",
         {{0, 60, 240}, {840, 62, 240}, {1440, 64, 480}, {1920, 65, 120}, {2520, 67, 240}, {2880, 69, 960},
          {3840, 72, 1920}}},
        {"staccato quarters and a held note",
         {{0, 60, 200}, {480, 62, 200}, {960, 64, 200}, {1440, 65, 200}, {1920, 67, 900}, {3360, 69, 100},
          {3840, 72, 1920}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto heard = heardNotes(importThenExport(header(1, 1, 480) + track(metaMetre(4, 2) + soundEvents(k.tune))));
        ASSERT_EQ(heard.size(), 1u);
        std::vector<std::pair<int, int>> got, want;
        for (const Heard& h : heard[0]) got.emplace_back(h.onset, h.key);
        for (const Sound& n : k.tune) want.emplace_back(n.onset * 96 / 480, n.key);
        EXPECT_EQ(got, want);
    }
}
