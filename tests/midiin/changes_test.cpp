// Time signatures, key signatures and tempos of a MIDI file that change in
// the middle of the piece: each takes effect at its bar, as the score's own
// metre or tempo change or as a new line in the new key, and the export of
// the score plays and declares them where the file did.
#include "import_test_support.h"

#include "model/model.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// Quarter notes at 480 a quarter, one after the other from tick 0.
std::vector<Sound> quarters(const std::vector<int>& keys) {
    std::vector<Sound> out;
    for (size_t i = 0; i < keys.size(); ++i) out.push_back({static_cast<int>(i) * 480, keys[i], 480});
    return out;
}

// What a file plays: onset and key of each note (the export sounds a note
// a little shorter than its value).
std::vector<std::pair<int, int>> played(const QByteArray& f) {
    std::vector<std::pair<int, int>> out;
    for (const auto& t : heardNotes(f))
        for (const Heard& h : t) out.emplace_back(h.onset, h.key);
    return out;
}

// The notes between the bar lines of voice 0 (one part), system by system.
std::vector<int> notesPerBar() {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    std::vector<int> bars;
    int n = 0;
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l)
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
            const int bar = g.code(c, Row::BarRow, l);
            const int cell = g.code(c, Row::Melody, l);
            if (bar == CellCode::BarLine || bar == CellCode::BarRowLast) {
                bars.push_back(n);
                n = 0;
            } else if (cell != 0 && cell != CellCode::Natural && g.get(c, Row::Melody, l).Degree != 128) {
                ++n;
            }
        }
    return bars;
}

// The first line of each system whose key cell names a key, with the key code.
std::vector<std::pair<int, int>> keyCells() {
    const Model& m = model();
    std::vector<std::pair<int, int>> out;
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l) {
        const ScoreCell& k = m.ScoreGrid.get(m.FirstColumn, Row::KeyCell, l);
        if (k.Code == CellCode::KeyCell) out.emplace_back(l, k.Degree);
    }
    return out;
}

}  // namespace

// 2/4 for a bar, 4/4 for two, 3/4 for two: every bar begins on the file's
// downbeat, the changes are settings records of the bar lines where they
// begin, shown on the page, and the export declares them where they stand.
TEST_F(ImportTest, EachTimeSignatureTakesEffectAtItsBar) {
    const std::vector<int> keys = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 62};
    const QByteArray conductor = metaMetreAt(0, 2, 2) + metaTempo(100) + metaMetreAt(960, 4, 2) + metaMetreAt(3840, 3, 2) + hex("00FF2F00");
    const QByteArray f = header(1, 2, 480) + track(conductor) + track(soundEvents(quarters(keys)));
    const QByteArray out = importThenExport(f);

    EXPECT_EQ(notesPerBar(), (std::vector<int>{2, 4, 4, 3, 3}));
    Model& m = model();
    EXPECT_EQ(m.SettingsMarkers[0].BeatsPerBar(), 2);
    for (int k : {1, 3}) {
        SCOPED_TRACE(k);
        SettingsRecord& r = m.SettingsMarkers[k];
        EXPECT_EQ(r.OwnSettings(), 1);
        EXPECT_EQ(r.BeatsPerBar(), k == 1 ? 4 : 3);
        EXPECT_EQ(r.BeatUnit(), 4);
        EXPECT_EQ(r.Tempo(), 100);
    }
    for (int k : {2, 4, 5}) EXPECT_EQ(m.SettingsMarkers[k].OwnSettings(), 0) << k;
    EXPECT_EQ(m.Settings.whole(S::MetreChangeSwitch), 1) << "the page shows metre changes";

    EXPECT_EQ(played(out), played(f));
    const auto metres = metaEvents(out, 0x58);
    ASSERT_EQ(metres.size(), 3u);
    EXPECT_EQ(metres[0], std::make_pair(0, hex("02021808")));
    EXPECT_EQ(metres[1], std::make_pair(192, hex("04021808")));
    EXPECT_EQ(metres[2], std::make_pair(960, hex("03021808")));
}

// A tune in G, then in F from bar 5: the F begins a new line with its key
// cell and spells the B flat as 4; a signature after the last note changes
// nothing.  The export plays the notes of the file.
TEST_F(ImportTest, AKeySignatureTakesEffectFromItsBarOnANewLine) {
    const std::vector<int> inG = {67, 71, 74, 66, 67, 69, 71, 72, 74, 72, 71, 69, 67, 66, 67, 67};
    const std::vector<int> inF = {65, 69, 72, 70, 69, 67, 65, 64, 65, 67, 69, 70, 72, 70, 69, 65};
    std::vector<int> keys = inG;
    keys.insert(keys.end(), inF.begin(), inF.end());
    const QByteArray conductor =
        metaMetre(4, 2) + metaKey(1) + metaKeyAt(16 * 480, -1) + metaKeyAt(16 * 480, -1) + hex("00FF2F00");
    const QByteArray f = header(1, 2, 480) + track(conductor) + track(soundEvents(quarters(keys)));
    const QByteArray out = importThenExport(f);
    EXPECT_EQ(played(out), played(f));

    const auto cells = keyCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], std::make_pair(0, 9));
    EXPECT_EQ(cells[1].second, 7);
    // The line in F begins with bar 5: its first note is F, degree 1, and its B flat is a plain 4.
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    std::vector<std::pair<int, int>> spelled;  // degree, flat of the line's first four notes
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit && spelled.size() < 4; ++c) {
        const ScoreCell& n = g.get(c, Row::Melody, cells[1].first);
        if (n.Code != 0 && n.Degree != 128) spelled.emplace_back(n.Degree, n.Accidental);
    }
    EXPECT_EQ(spelled, (std::vector<std::pair<int, int>>{{1, 0}, {4, 0}, {16, 0}, {8, 0}}));
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l)
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
            EXPECT_EQ(g.get(c, Row::Melody, l).Accidental, 0) << "line " << l << " column " << c;
}

// A tune in G that ends with a signature of F is in G throughout.
TEST_F(ImportTest, ASignatureAfterTheLastNoteChangesNoKey) {
    const std::vector<int> inG = {67, 71, 74, 66, 67, 69, 71, 72, 74, 72, 71, 69, 67, 66, 67, 67};
    const QByteArray conductor = metaMetre(4, 2) + metaKey(1) + metaKeyAt(16 * 480, -1) + hex("00FF2F00");
    const QByteArray f = header(1, 2, 480) + track(conductor) + track(soundEvents(quarters(inG)));
    EXPECT_EQ(played(importThenExport(f)), played(f));
    EXPECT_EQ(keyCells(), (std::vector<std::pair<int, int>>{{0, 9}}));
}

// Without sharps or flats in the file's signature (A minor), C wins over
// the other keys the notes fit as well: the G sharps are flattened 6s.
TEST_F(ImportTest, ATuneInAMinorIsInC) {
    const std::vector<int> keys = {69, 71, 72, 74, 76, 74, 72, 71, 69, 68, 69, 71, 68, 64, 69, 69};
    for (const QByteArray& signature : {metaKey(0, 1), QByteArray()}) {
        const QByteArray f = header(1, 1, 480) + track(metaMetre(4, 2) + signature + soundEvents(quarters(keys)));
        EXPECT_EQ(played(importThenExport(f)), played(f));
        EXPECT_EQ(model().ScoreGrid.get(2, Row::KeyCell, 0).Degree, 2);
        // The tenth note, the first G sharp.
        const Model& m = model();
        std::vector<std::pair<int, int>> notes;  // degree, flat
        for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l)
            for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
                const ScoreCell& n = m.ScoreGrid.get(c, Row::Melody, l);
                if (n.Code != 0 && n.Code != CellCode::Natural && n.Degree != 128) notes.emplace_back(n.Degree, n.Accidental);
            }
        ASSERT_EQ(notes.size(), keys.size());
        EXPECT_EQ(notes[9], std::make_pair(32, 2));
        EXPECT_EQ(notes[0], std::make_pair(32, 0));
    }
}

// The tempo in force at the first note is the score's (of two at tick 0 the
// second); later ones take effect at their bars as the score's tempo
// changes, so a closing slow-down plays again in the export.
TEST_F(ImportTest, TempoChangesTakeEffectAtTheirBars) {
    std::vector<int> keys;
    for (int i = 0; i < 20; ++i) keys.push_back(60 + (i % 8));
    const QByteArray conductor = metaMetre(4, 2) + metaTempo(120) + metaTempo(80) + metaTempoAt(12 * 480, 66) +
                                 metaTempoAt(4 * 480 + 240, 50) + hex("00FF2F00");
    const QByteArray f = header(1, 2, 480) + track(conductor) + track(soundEvents(quarters(keys)));
    const QByteArray out = importThenExport(f);
    EXPECT_EQ(played(out), played(f));
    Model& m = model();
    EXPECT_EQ(m.SettingsMarkers[0].Tempo(), 80);
    EXPECT_EQ(m.SettingsMarkers[3].OwnSettings(), 1);
    EXPECT_EQ(m.SettingsMarkers[3].Tempo(), 66);
    EXPECT_EQ(m.SettingsMarkers[3].BeatsPerBar(), 4);
    // The 50 stands in the middle of bar 5: it takes effect at the bar's start.
    EXPECT_EQ(m.SettingsMarkers[4].Tempo(), 50);
    EXPECT_EQ(m.Settings.whole(S::MetreChangeSwitch), 0) << "no metre change to show";
    std::vector<std::pair<int, int>> tempi;
    for (const auto& [tick, data] : metaEvents(out, 0x51)) {
        const uint32_t us = (uint32_t(uint8_t(data[0])) << 16) | (uint32_t(uint8_t(data[1])) << 8) | uint8_t(data[2]);
        tempi.emplace_back(tick, static_cast<int>(std::lround(60000000.0 / us)));
    }
    ASSERT_FALSE(tempi.empty());
    EXPECT_EQ(tempi.front(), std::make_pair(0, 80));
    EXPECT_EQ(tempi.back(), std::make_pair(16 * 96, 50));
    EXPECT_NE(std::find(tempi.begin(), tempi.end(), std::make_pair(12 * 96, 66)), tempi.end());
}

// A note tied over the bar line where the key changes is the same note on
// the new line, spelled in the new key: F sharp in G is a low 7, in F a flat 2.
TEST_F(ImportTest, ATieIntoANewKeyKeepsItsPitch) {
    std::vector<Sound> tune = quarters({67, 71, 74, 69, 67, 71, 74, 69, 67, 71, 74, 69, 67, 71, 74});
    tune.push_back({15 * 480, 66, 960});  // over the bar line into bar 5
    tune.push_back({17 * 480, 65, 480});
    tune.push_back({18 * 480, 70, 960});
    const QByteArray conductor = metaMetre(4, 2) + metaKey(1) + metaKeyAt(16 * 480, -1) + hex("00FF2F00");
    const QByteArray f = header(1, 2, 480) + track(conductor) + track(soundEvents(tune));
    EXPECT_EQ(played(importThenExport(f)), played(f));
    const auto cells = keyCells();
    ASSERT_EQ(cells.size(), 2u);
    const Model& m = model();
    int c = m.FirstNoteColumn;
    while (c < m.ColumnLimit && m.ScoreGrid.code(c, Row::Melody, cells[1].first) == 0) ++c;
    const ScoreCell& tail = m.ScoreGrid.get(c, Row::Melody, cells[1].first);
    EXPECT_EQ(tail.Degree, 2);
    EXPECT_EQ(tail.Accidental, 2);
    EXPECT_EQ(tail.Text, QStringLiteral("延音尾"));
}
