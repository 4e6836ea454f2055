// A chord with an altered note plays the notes that were played, whichever
// order its notes came in: through the MIDI import and through the live
// converter, the export of the score sounds the same keys.
#include "import_test_support.h"

#include "editing/input.h"
#include "midiin/converter.h"
#include "midiin/keycell.h"
#include "platform/clock.h"
#include "restructure/notes.h"
#include "restructure/undo.h"

#include <set>

using namespace lumi;
using namespace lumi::test;

namespace {

struct Chord {
    const char* name;
    int keyCode, sharpsFlats;
    std::vector<int> keys;  // low to high
};

// One altered note in each: in D, F and B flat are outside the scale.
const Chord kChords[] = {
    {"D: A over F", 4, 2, {65, 69}},
    {"D: D over B flat", 4, 2, {58, 62}},
    {"D: B flat over D", 4, 2, {62, 70}},
    {"C: E flat over C", 2, 0, {60, 63}},
    {"C: G over E flat over C", 2, 0, {60, 63, 67}},
    {"D: A over F over D", 4, 2, {62, 65, 69}},
    {"F: B over G over D", 7, -1, {62, 67, 71}},
    {"C: C sharp under E and A", 2, 0, {61, 64, 69}},
};

void PrintTo(const Chord& c, std::ostream* o) { *o << c.name; }

std::set<int> keysAt(const std::vector<Heard>& notes, int onset) {
    std::set<int> k;
    for (const Heard& h : notes)
        if (h.onset == onset) k.insert(h.key);
    return k;
}

// A track of the chord as quarter notes in 4/4 at 480 a quarter: low to high
// in the first bar, high to low in the second.
QByteArray chordTrack(const std::vector<int>& keys) {
    QByteArray b;
    auto on = [&](int delta, int key) { b += varLen(static_cast<uint32_t>(delta)) + hex("90") + QByteArray(1, char(key)) + hex("50"); };
    auto off = [&](int delta, int key) { b += varLen(static_cast<uint32_t>(delta)) + hex("80") + QByteArray(1, char(key)) + hex("00"); };
    for (int k : keys) on(0, k);
    for (size_t i = 0; i < keys.size(); ++i) off(i == 0 ? 1920 : 0, keys[i]);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) on(0, *it);
    for (size_t i = 0; i < keys.size(); ++i) off(i == 0 ? 1920 : 0, keys[i]);
    return b + hex("00FF2F00");
}

class ChordPitches : public ImportTest, public ::testing::WithParamInterface<Chord> {};

}  // namespace

TEST_P(ChordPitches, TheImportPlaysTheChordAsTheFileDoes) {
    const Chord& c = GetParam();
    const QByteArray conductor = metaMetre(4, 2) + metaKey(c.sharpsFlats) + metaTempo(120) + hex("00FF2F00");
    // The key is named, so that C, which the file cannot name, is not guessed away.
    midiImport().options.KeyChosen = 1;
    midiImport().options.ImportKeyChoice = static_cast<int16_t>(c.keyCode);
    const MidiImportOutcome out = ImportMidiFile(file(header(1, 2, 480) + track(conductor) + track(chordTrack(c.keys))));
    ASSERT_TRUE(out.placed);
    const auto heard = heardNotes(exportScore());
    ASSERT_EQ(heard.size(), 1u);
    const std::set<int> played(c.keys.begin(), c.keys.end());
    EXPECT_EQ(keysAt(heard[0], 0), played) << "low to high";
    EXPECT_EQ(keysAt(heard[0], 4 * 96), played) << "high to low";
}

TEST_P(ChordPitches, TheLiveConverterWritesTheChordAsPlayed) {
    const Chord& c = GetParam();
    for (bool upwards : {true, false}) {
        SCOPED_TRACE(upwards ? "low to high" : "high to low");
        startFresh();
        resetConverterState();
        resetInputState();
        setInputWindow(nullptr);
        auto clock = std::make_shared<ManualClock>(1000);
        setSystemClock(clock);
        model().Settings[S::Tempo] = 60;
        model().Settings[S::ScoreKey] = static_cast<float>(c.keyCode);
        Dopuhao(0, 0, 0);
        model().KeyOffsets[0] = c.keyCode - 2;
        转换乐谱初始化();
        std::vector<int> order = c.keys;
        if (!upwards) std::reverse(order.begin(), order.end());
        int64_t ms = 1000;
        for (int k : order) {
            clock->set(ms += 10);
            转换乐谱(0, k, 100, 1);
        }
        clock->set(ms + 700);
        for (int k : order) 转换乐谱(0, k, 0, -1);
        const auto heard = heardNotes(exportScore());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(keysAt(heard[0], 0), std::set<int>(c.keys.begin(), c.keys.end()));
        setSystemClock(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Chords, ChordPitches, ::testing::ValuesIn(kChords), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// A repeat of a pitch the chord holds (same degree, octave and flat) is a
// duplicate; a flattened degree beside the plain one is not.  A writer that
// opened no undo step loses only the band it wrote: the user's last edit stays.
TEST_F(ImportTest, ARepeatedChordNoteIsDroppedAloneAndAFlatMakesANewNote) {
    ScoreGridArray& g = model().ScoreGrid;
    const int c = 10;
    auto put = [&](int band, uint8_t degree, uint8_t flat, int16_t mark) {
        ScoreCell& n = g(c, band, 0);
        n.Code = CellCode::Note;
        n.Degree = degree;
        n.Accidental = flat;
        g(c, band + 1, 0).Code = mark;
    };
    // The user's last edit, a note elsewhere, is an undo step of its own.
    DoCtrlz();
    joinCell(20, Row::Melody, 0);
    g(20, Row::Melody, 0).Code = CellCode::Note;
    g(20, Row::Melody, 0).Degree = 16;
    put(23, 4, 0, 64);  // 3
    put(17, 4, 2, 64);  // flat 3: another note
    int32_t col = c, band = 17, line = 0;
    EXPECT_FALSE(多音符整理(col, band, line, RepeatedNote::DropNote));
    // Sorted: the 3 stays above the flattened 3, each with its own flat.
    EXPECT_EQ(g.get(c, 17, 0).Accidental, 0);
    EXPECT_EQ(g.get(c, 23, 0).Accidental, 2);
    put(11, 4, 0, 64);  // 3 again
    band = 11;
    EXPECT_TRUE(多音符整理(col, band, line, RepeatedNote::DropNote));
    EXPECT_EQ(g.get(c, 11, 0).Code, 0);
    EXPECT_EQ(g.get(c, 11, 0).Degree, 0);
    EXPECT_EQ(g.get(c, 12, 0).Code, 0);
    EXPECT_EQ(g.get(c, 17, 0).Degree, 4);
    EXPECT_EQ(g.get(c, 23, 0).Degree, 4);
    EXPECT_EQ(g.get(20, Row::Melody, 0).Degree, 16) << "the user's edit stays";
}
