// An imported piece is written the way a reader of numbered notation reads
// it: a natural after a flat of the bar, rests counted beat by beat, the
// underlines of a beat joined and never those of two beats, every note with
// the columns its signs need and evenly spaced inside its beat, the bars of a
// line spread over its whole width, and the final bar line at the end.  The
// notes the score plays stay those of the file.
#include "import_test_support.h"

#include "model/model.h"

#include <map>

using namespace lumi;
using namespace lumi::test;

namespace {

constexpr int Q = 480, E = 240, X = 120;  // quarter, eighth, sixteenth

// A score line as a reader sees it, one token a cell: "|" a bar line, "||"
// the final one, "n" a natural before the next digit, "b" a flat, then the
// digit, "'" or "," per octave dot, "_" per underline, "." a dot, "-" a half
// and so on as the duration marks go, "~" a tie into the next; "[" opens an underline group and "]"
// closes it; the notes of a chord are joined by "+".
std::string readLine(int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    std::string out;
    auto word = [&](const std::string& w) {
        if (!out.empty()) out += ' ';
        out += w;
    };
    std::string pending;
    for (int c = model().FirstNoteColumn; c < model().ColumnLimit; ++c) {
        const int bar = g.get(c, Row::BarRow, line).Code;
        if (bar == CellCode::BarLine) word("|");
        if (bar == CellCode::BarRowLast) word("||");
        std::string chord;
        bool opens = false, closes = false;
        for (int r = Row::Melody; r >= 5; r -= 6) {
            const ScoreCell& n = g.get(c, r, line);
            if (n.Code == CellCode::Natural) pending = "n";
            if (n.Code != CellCode::Note && (n.Code < 1 || n.Code > 3)) continue;
            opens |= n.Code == 1;
            closes |= n.Code == 2;
            std::string t = pending + (n.Accidental == 2 ? "b" : "");
            pending.clear();
            int digit = 0;
            while (digit < 7 && n.Degree != (1 << digit)) ++digit;
            t += n.Degree == 128 ? '0' : static_cast<char>('1' + digit);
            switch (g.get(c, r - 1, line).Code) {
                case 60: t += "'"; break;
                case 59: t += "''"; break;
                case 61: t += ","; break;
                case 62: t += ",,"; break;
                default: break;
            }
            switch (g.get(c, r + 1, line).Code) {
                case 64: t += "_"; break;
                case 65: t += "__"; break;
                case 66: t += "___"; break;
                case 67: t += " -"; break;
                case 68: t += " - -"; break;
                case 69: t += " - - -"; break;
                default: break;
            }
            if (n.Dot == 1) t += ".";
            if (n.Text == QStringLiteral("延音头")) t += "~";
            chord += (chord.empty() ? "" : "+") + t;
        }
        if (chord.empty()) continue;
        word((opens ? "[" : "") + chord + (closes ? "]" : ""));
    }
    return out;
}

// The whole part as one text: its lines of every system one after the other.
std::string readPart(int voice) {
    const int voices = model().Settings.whole(S::VoiceCount);
    std::string out;
    for (int l = voice; l <= model().Settings.whole(S::LastLine); l += voices) {
        const std::string line = readLine(l);
        if (line.empty()) continue;
        out += (out.empty() ? "" : " ") + line;
    }
    return out;
}

std::vector<std::pair<int, int>> onsetsAndKeys(const QByteArray& midi) {
    std::vector<std::pair<int, int>> out;
    for (const auto& track : heardNotes(midi))
        for (const Heard& h : track) out.emplace_back(h.onset, h.key);
    std::sort(out.begin(), out.end());
    return out;
}

// The options window picks the key of C.
struct InC : MidiImportWindows {
    void showOptions() override { MidiOptionsForm().pickKey(QStringLiteral("C")); }
};

class ReadableImport : public ImportTest {
protected:
    // Imports one part of sounds in the metre, the key picked as C; returns
    // the notes the export of the score plays, by onset and key.
    std::vector<std::pair<int, int>> importPart(const std::vector<Sound>& sounds, int nn, int ddPower) {
        setMidiImportWindows(std::make_shared<InC>());
        const QByteArray file = header(1, 1, Q) + track(metaMetre(nn, ddPower) + soundEvents(sounds));
        source = onsetsAndKeys(file);
        return onsetsAndKeys(importThenExport(file));
    }
    std::vector<std::pair<int, int>> source;
};

struct Case {
    const char* name;
    int nn, ddPower;
    std::vector<Sound> sounds;
    const char* written;
};

// Quarter notes at the given keys, one after the other from tick 0.
std::vector<Sound> quarters(std::initializer_list<int> keys, int from = 0) {
    std::vector<Sound> out;
    for (int k : keys) out.push_back({from, k, Q}), from += Q;
    return out;
}
std::vector<Sound> eighths(int count, int from = 0) {
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    std::vector<Sound> out;
    for (int i = 0; i < count; ++i) out.push_back({from + i * E, scale[i % 8], E});
    return out;
}
std::vector<Sound> operator+(std::vector<Sound> a, const std::vector<Sound>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Case kCases[] = {
    // A flat 5 (F sharp in C), then the plain 5 of its bar needs a natural;
    // a 5 of another octave, and the bar after, do not; a flat again wants no natural.
    {"natural after a flat", 4, 2, quarters({67, 66, 67, 66, 66, 79, 67, 67}),
     "5 b5 n5 b5 | b5 5' n5 5 ||"},
    {"natural for a chord note", 4, 2, quarters({64, 70, 71, 72}) + std::vector<Sound>{{0, 60, Q}},
     "1+3 b7 n7 1' ||"},
    // Rests beat by beat after an off-beat note.
    {"rest of two and a half beats", 4, 2, {{0, 60, Q}, {Q, 62, E}, {4 * Q, 64, 4 * Q}},
     "1 [2_ 0_] 0 0 | 3 - - - ||"},
    {"rest from the last sixteenth of a beat", 4, 2, {{0, 60, 3 * X}, {4 * Q, 64, 4 * Q}},
     "[1_. 0__] 0 0 0 | 3 - - - ||"},
    {"rest in 6/8", 6, 3, {{0, 60, E}, {6 * E, 62, 6 * E}},
     "1_ 0 0 0_ | 2 - - ||"},
    // Underlines join inside a beat: a dotted-quarter beat in 6/8 and 12/8.
    {"eighths in 6/8", 6, 3, eighths(12), "[1_ 2_ 3_] [4_ 5_ 6_] | [7_ 1'_ 1_] [2_ 3_ 4_] ||"},
    {"eighths and a whole bar in 9/8", 9, 3, eighths(9) + std::vector<Sound>{{9 * E, 60, 9 * E}},
     "[1_ 2_ 3_] [4_ 5_ 6_] [7_ 1'_ 1_] | 1 - -~ 1. ||"},
    {"eighths in 12/8", 12, 3, eighths(12),
     "[1_ 2_ 3_] [4_ 5_ 6_] [7_ 1'_ 1_] [2_ 3_ 4_] ||"},
    // A quarter across the beat ends the groups on both sides.
    {"syncopation", 4, 2, {{0, 60, E}, {E, 62, Q}, {3 * E, 64, E}, {2 * Q, 65, 2 * Q}}, "1_ 2 3_ 4 - ||"},
    {"sixteenths by the beat", 2, 2,
     {{0, 60, X}, {X, 62, X}, {2 * X, 64, X}, {3 * X, 65, X}, {Q, 67, X}, {Q + X, 69, X}, {Q + 2 * X, 71, E}},
     "[1__ 2__ 3__ 4__] [5__ 6__ 7_] ||"},
    // The piece ends with the final bar line, inside a bar or after a full one.
    {"end inside a bar", 4, 2, quarters({60, 62, 64, 65, 67, 69}), "1 2 3 4 | 5 6 ||"},
    {"end after a full bar", 3, 2, quarters({60, 62, 64, 65, 67, 69}), "1 2 3 | 4 5 6 ||"},
    // A dotted quarter in 2/4 stays dotted and the eighth after it in place.
    {"dotted quarter in 2/4", 2, 2, {{0, 60, 3 * E}, {3 * E, 62, E}, {2 * Q, 64, 2 * Q}}, "1. 2_ | 3 - ||"},
};

class ReadableCases : public ReadableImport, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(ReadableCases, ReadsAsWrittenAndPlaysTheFilesNotes) {
    const Case& c = GetParam();
    const auto played = importPart(c.sounds, c.nn, c.ddPower);
    EXPECT_EQ(readPart(0), c.written);
    EXPECT_EQ(played, source);
}

INSTANTIATE_TEST_SUITE_P(Pieces, ReadableCases, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

namespace {

// Runs of sixteenths in 2/2, a flat or a natural in most beats, a dotted
// eighth and two quarters closing each bar: dense enough that a line holds
// two bars and a third no longer fits.
std::vector<Sound> densePiece(int bars) {
    const int run[] = {67, 68, 67, 66, 67, 69, 71, 72, 74, 75, 74, 73, 74, 72, 71, 70};
    std::vector<Sound> out;
    int t = 0;
    for (int b = 0; b < bars; ++b) {
        for (int k : run) out.push_back({t, k - (b % 3) * 2, X}), t += X;
        out.push_back({t, 60 + b % 4, 3 * E}), t += 3 * E;
        out.push_back({t, 62, E}), t += E;
        out.push_back({t, 63, Q}), t += Q;
        out.push_back({t, 61, Q}), t += Q;
    }
    return out;
}

bool isNoteCode(int code) { return code == CellCode::Note || (code >= 1 && code <= 3); }

}  // namespace

// The columns of a dense piece: no two digits stand in neighbouring columns,
// every flat or natural stands in a column of its own with nothing else
// before its digit, the sixteenths of a beat stand at equal distances, and
// every line but the last reaches the last column.
TEST_F(ReadableImport, DenseBarsGiveEveryNoteItsColumnsAndFillTheLine) {
    const auto played = importPart(densePiece(9), 2, 1);
    EXPECT_EQ(played, source);
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    const int lastColumn = m.ColumnLimit - 2;  // the last of 2/2's 51 positions from column 5
    std::vector<int> lineEnds;
    int signs = 0, naturals = 0, beats = 0;
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l) {
        int end = -1;
        std::vector<int> groupColumns;
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
            if (IsSpecialCode(g.get(c, Row::BarRow, l).Code)) end = c;
            const ScoreCell& n = g.get(c, Row::Melody, l);
            naturals += n.Code == CellCode::Natural;
            if (!isNoteCode(n.Code)) continue;
            // A digit fills nearly its whole column: two side by side run together.
            EXPECT_FALSE(isNoteCode(g.get(c + 1, Row::Melody, l).Code)) << "line " << l << " column " << c;
            const bool sign = n.Accidental == 2 || g.get(c - 1, Row::Melody, l).Code == CellCode::Natural;
            if (sign) {
                ++signs;
                // The column before holds the sign alone.
                EXPECT_FALSE(isNoteCode(g.get(c - 1, Row::Melody, l).Code)) << "line " << l << " column " << c;
                EXPECT_EQ(g.get(c - 1, Row::BarRow, l).Code, 0) << "line " << l << " column " << c;
            }
            if (n.Code == 1) groupColumns = {c};
            else if (n.Code == 3 || n.Code == 2) groupColumns.push_back(c);
            if (n.Code == 2 && groupColumns.size() == 4) {
                ++beats;
                const int step = groupColumns[1] - groupColumns[0];
                for (size_t i = 2; i < groupColumns.size(); ++i)
                    EXPECT_EQ(groupColumns[i] - groupColumns[i - 1], step) << "line " << l << " at " << c;
                // Two beats' lines never touch: the column before a group holds no note.
                EXPECT_FALSE(isNoteCode(g.get(groupColumns[0] - 1, Row::Melody, l).Code)) << "line " << l;
            }
        }
        if (end >= 0) lineEnds.push_back(end);
    }
    EXPECT_GT(signs, 40);
    EXPECT_GT(naturals, 10);
    EXPECT_GE(beats, 9 * 4 - 4);
    ASSERT_GT(lineEnds.size(), 2u);
    for (size_t i = 0; i + 1 < lineEnds.size(); ++i) EXPECT_EQ(lineEnds[i], lastColumn) << "line " << i;
}

// A jig of full lines: a dotted eighth, a sixteenth and an eighth, then
// three eighths, bar after bar in 6/8.  The sixteenth and the eighth after it
// must not stand in neighbouring columns, where their digits run together.
TEST_F(ReadableImport, ASixteenthAndTheNoteAfterItStandApartOnAFullLine) {
    std::vector<Sound> jig;
    int t = 0;
    for (int b = 0; b < 12; ++b)
        for (const auto& [key, len] : std::initializer_list<std::pair<int, int>>{
                 {60 + b % 5, 3 * X}, {62, X}, {64, E}, {65, E}, {64, E}, {62, E}})
            jig.push_back({t, key, len}), t += len;
    const auto played = importPart(jig, 6, 3);
    EXPECT_EQ(played, source);
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    int notes = 0;
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l)
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
            if (!isNoteCode(g.get(c, Row::Melody, l).Code)) continue;
            ++notes;
            EXPECT_FALSE(isNoteCode(g.get(c + 1, Row::Melody, l).Code)) << "line " << l << " column " << c;
        }
    EXPECT_EQ(notes, 12 * 6);
}

// Two parts share their columns: a note of one part that carries a flat
// gives the other part's note at the same time its room as well, and both
// end on the final bar line in the same column.
TEST_F(ReadableImport, TwoPartsShareTheRoomOfTheirSigns) {
    setMidiImportWindows(std::make_shared<InC>());
    const std::vector<Sound> upper = {{0, 72, X}, {X, 73, X}, {2 * X, 74, X}, {3 * X, 73, X}, {Q, 72, 3 * Q}};
    const std::vector<Sound> lower = {{0, 48, X}, {X, 50, X}, {2 * X, 52, X}, {3 * X, 53, X}, {Q, 55, 3 * Q}};
    const QByteArray file = header(1, 3, Q) + track(metaMetre(4, 2)) + track(soundEvents(upper)) +
                            track(soundEvents(lower, 1));
    EXPECT_EQ(onsetsAndKeys(importThenExport(file)), onsetsAndKeys(file));
    EXPECT_EQ(readPart(0), "[1'__ b2'__ n2'__ b2'__] 1' - - ||");
    EXPECT_EQ(readPart(1), "[1,__ 2,__ 3,__ 4,__] 5, - - ||");
    const ScoreGridArray& g = model().ScoreGrid;
    for (int c = model().FirstNoteColumn; c < model().ColumnLimit; ++c) {
        EXPECT_EQ(isNoteCode(g.get(c, Row::Melody, 0).Code), isNoteCode(g.get(c, Row::Melody, 1).Code)) << c;
        EXPECT_EQ(g.get(c, Row::BarRow, 0).Code, g.get(c, Row::BarRow, 1).Code) << c;
    }
}

// A piece that changes its metre from 4/4 to 6/8 and its key from F to D:
// every bar reads in its own metre and key (naturals after the flats of the
// bar, a rest of two and a half beats counted by the beat in 4/4, underlines
// in threes in 6/8), the new key begins a new line, the new metre keeps a
// column after its bar line, and the export plays every note of the file
// and declares both metres where they stand.
TEST_F(ReadableImport, MetreAndKeyChangesReadInEachBarsOwnMetreAndKey) {
    std::vector<Sound> part = {{0, 65, Q}, {Q, 68, Q}, {2 * Q, 69, Q}, {3 * Q, 72, Q},  // F: 1 b3 n3 5
                               {4 * Q, 65, Q}, {5 * Q, 67, E}};                      // 1 2_, 2½ beats' rest
    for (int i = 0; i < 6; ++i) part.push_back({8 * Q + i * E, std::array{65, 67, 69, 70, 72, 74}[i], E});
    part.insert(part.end(), {{11 * Q, 72, 3 * E}, {11 * Q + 3 * E, 69, E}, {11 * Q + 4 * E, 67, E}, {11 * Q + 5 * E, 65, E}});
    // In D from bar 5: F natural is a flat 3, the F sharp after it a plain 3.
    part.insert(part.end(), {{14 * Q, 62, E}, {14 * Q + E, 64, E}, {14 * Q + 2 * E, 66, E}, {14 * Q + 3 * E, 69, 3 * E},
                             {17 * Q, 65, E}, {17 * Q + E, 66, E}, {17 * Q + 2 * E, 62, E}, {17 * Q + 3 * E, 62, 3 * E},
                             {20 * Q, 62, 3 * Q}});
    const QByteArray conductor =
        metaMetre(4, 2) + metaKey(-1) + metaMetreAt(8 * Q, 6, 3) + metaKeyAt(6 * Q, 2) + hex("00FF2F00");
    const QByteArray file = header(1, 2, Q) + track(conductor) + track(soundEvents(part));
    const QByteArray out = importThenExport(file);
    EXPECT_EQ(onsetsAndKeys(out), onsetsAndKeys(file));
    const auto metres = metaEvents(out, 0x58);
    ASSERT_EQ(metres.size(), 2u);
    EXPECT_EQ(metres[0], std::make_pair(0, hex("04021808")));
    EXPECT_EQ(metres[1].first, 8 * 96);
    EXPECT_EQ(metres[1].second.left(2), hex("0603"));

    EXPECT_EQ(readPart(0), "1 b3 n3 5 | 1 [2_ 0_] 0 0 | [1_ 2_ 3_] [4_ 5_ 6_] | 5. [3_ 2_ 1_] | "
                           "[1_ 2_ 3_] 5. | [b3_ n3_ 1_] 1. | 1 - - ||");
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    // The lines in D begin with bar 5 and the key cell of D; the first line names F.
    EXPECT_EQ(g.get(m.FirstColumn, Row::KeyCell, 0).Degree, 7);
    int inD = -1;
    for (int l = 1; l <= m.Settings.whole(S::LastLine) && inD < 0; ++l)
        if (g.get(m.FirstColumn, Row::KeyCell, l).Code == CellCode::KeyCell) inD = l;
    ASSERT_GT(inD, 0);
    EXPECT_EQ(g.get(m.FirstColumn, Row::KeyCell, inD).Degree, 4);
    EXPECT_EQ(readLine(inD).substr(0, 13), "[1_ 2_ 3_] 5.");
    // The line before the new key ends a section: holding one bar, it is not
    // spread over the width the full last line takes.
    auto lastBarLine = [&](int l) {
        int end = -1;
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
            if (IsSpecialCode(g.get(c, Row::BarRow, l).Code)) end = c;
        return end;
    };
    EXPECT_EQ(readLine(inD - 1), "5. [3_ 2_ 1_] |");
    EXPECT_LT(lastBarLine(inD - 1) * 2, lastBarLine(inD));
    // 6/8 from the bar line before bar 3 (its settings record), and the two
    // columns after that bar line are kept clear for the new metre's sign.
    SettingsRecord& r = model().SettingsMarkers[2];
    EXPECT_EQ(r.OwnSettings(), 1);
    EXPECT_EQ(r.BeatsPerBar(), 6);
    EXPECT_EQ(r.BeatUnit(), 8);
    int lines = 0, c = m.FirstNoteColumn;
    for (; c < m.ColumnLimit && lines < 2; ++c) lines += g.get(c, Row::BarRow, 0).Code == CellCode::BarLine;
    EXPECT_EQ(g.get(c, Row::Melody, 0).Code, 0) << "column " << c;
    EXPECT_EQ(g.get(c + 1, Row::Melody, 0).Code, 0) << "column " << c + 1;
    EXPECT_TRUE(isNoteCode(g.get(c + 2, Row::Melody, 0).Code)) << "column " << c + 2;
}
