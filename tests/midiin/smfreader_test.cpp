#include "import_test_support.h"

#include "model/model.h"

using namespace lumi;
using namespace lumi::test;

namespace {

struct Node {
    int cls, kind, pitch, velocity, time;
    bool operator==(const Node&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Node& n) {
    return o << "{" << n.cls << "," << n.kind << "," << n.pitch << "," << n.velocity << "," << n.time << "}";
}

std::vector<Node> nodesOf(int t) {
    std::vector<Node> out;
    for (EventNode* n : ringEvents(midiImport().TrackHeads.at(static_cast<size_t>(t))))
        out.push_back({n->类别, n->指令, n->音高, n->力度, n->时间});
    return out;
}

MidiReadResult read(const QByteArray& bytes) {
    startFresh();
    resetMidiImportState();
    return ReadMidiBytes(bytes, QStringLiteral("/music/Song.mid"));
}

class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = std::make_shared<ScriptedPrompts>();
        setPrompts(boxes);
    }
    std::shared_ptr<ScriptedPrompts> boxes;
};

}  // namespace

TEST_F(Reader, ChannelEventsBecomeNodesWithTheirDeltaTimes) {
    // Note-on, running status with velocity 0, a meta event after a delta,
    // a controller, a program change, pressure, pitch bend, poly pressure.
    const QByteArray events = hex("10" "903C40" "20" "3C00" "05" "FF0103616263" "00" "B00740" "00" "C005" "00" "D030"
                                  "00" "E00040" "00" "A03C10" "00FF2F00");
    const MidiReadResult r = read(header(1, 1, 96) + track(events));
    EXPECT_EQ(r.trackCount, 1);
    EXPECT_EQ(r.defect, MidiReadDefect::None);
    EXPECT_EQ(r.report, QStringLiteral("SONG.MID\r\n"));
    // The head holds the delta before the first event; each node the delta after it.
    EXPECT_EQ(midiImport().TrackHeads[1]->时间, 0x10);
    EXPECT_EQ(midiImport().TrackHeads[1]->标志, 0);
    const std::vector<Node> expected = {
        {1, 9, 60, 164, 0x20}, {8, 9, 60, 100, 0x05}, {0, 14, 60, 100, 0}, {0, 10, 7, 164, 0}, {0, 11, 5, 164, 0},
        {0, 12, 0x30, 164, 0}, {0, 13, 0, 164, 0},    {0, 15, 60, 116, 0},  {0, 14, 60, 116, 0},
    };
    EXPECT_EQ(nodesOf(1), expected);
    EXPECT_EQ(midiImport().ImportInfo.TrackProgram[1], 5);
}

TEST_F(Reader, MetaEventsFeedTheImportValues) {
    struct Case {
        const char* meta;
        int metreTop, key, keyPresent, tempo;
    };
    const Case cases[] = {
        {"00FF580406031808", 3, 2, 0, 0},   // 6/8: bars of three quarters
        {"00FF580403031808", 3, 2, 0, 0},   // 3/8: the numerator
        {"00FF580403021808", 3, 2, 0, 0},   // 3/4
        {"00FF580405021808", 4, 2, 0, 0},   // 5/4: bars of four
        {"00FF5902FF01", 0, 7, 1, 0},       // one flat, minor: F
        {"00FF59020200", 0, 4, 1, 0},       // two sharps: D
        {"00FF59020001", 0, 2, 0, 0},       // no sharps or flats: no key
        {"00FF59020000", 0, 2, 0, 0},
        {"00FF59020100" "00FF59020000", 0, 9, 1, 0},  // G, then a default C: G
        {"00FF510307A120", 0, 2, 0, 120},   // 500000 us
        {"00FF5103000000", 0, 2, 0, 0},     // 0 us: left out
        {"00FF51030249F0", 0, 2, 0, 0},     // 150000 us = 400 per minute: left out
    };
    for (const Case& c : cases) {
        read(header(1, 1, 96) + track(hex(c.meta) + hex("00FF2F00")));
        const MidiImportState& s = midiImport();
        SCOPED_TRACE(c.meta);
        if (c.metreTop) EXPECT_EQ(s.ImportInfo.MetreTop, c.metreTop);
        EXPECT_EQ(s.ImportInfo.KeyCode, c.key);
        EXPECT_EQ(s.ImportInfo.KeyPresent, c.keyPresent);
        EXPECT_EQ(s.ImportInfo.Tempos[0], c.tempo);
        EXPECT_EQ(s.TempoPresent, c.tempo != 0);
    }
    read(header(1, 1, 96) + track(hex("00FF580406031808")));
    EXPECT_EQ(midiImport().FileMetreTop, 6);
    EXPECT_EQ(midiImport().FileMetreBottom, 8);
}

TEST_F(Reader, TheTempoListKeepsTheFirst101) {
    QByteArray events;
    for (int i = 0; i < 102; ++i) events += metaTempo(i == 101 ? 60 : 100 + (i % 50));
    read(header(1, 1, 96) + track(events));
    const MidiImportState& s = midiImport();
    EXPECT_EQ(s.TempoCount, 100);
    EXPECT_EQ(s.ImportInfo.Tempos[0], 100);
    EXPECT_EQ(s.ImportInfo.Tempos[99], 149);
    EXPECT_EQ(s.ImportInfo.Tempos[100], 60);
    EXPECT_EQ(model().Settings.whole(S::Tempo), 60);
    EXPECT_EQ(model().Settings.whole(S::KeyboardTempo), 60);
}

TEST_F(Reader, PercussionNotesMoveFromTheFirstChannelTenStatusOn) {
    const QByteArray events = hex("00902A40" "00802A00" "00992340" "00992440" "00992A40" "00FF2F00");
    read(header(1, 1, 96) + track(events));
    std::vector<int> pitches;
    for (const Node& n : nodesOf(1)) pitches.push_back(n.pitch);
    // The end of track passes on the last note number, moved too.
    EXPECT_EQ(pitches, (std::vector<int>{42, 42, 35, 61, 67, 67}));
    EXPECT_EQ(midiImport().ImportInfo.DrumTrack[1], 1);
}

TEST_F(Reader, ChunksAreFoundNearWhereTheyAreExpected) {
    const QByteArray events = hex("00903C40" "10803C00" "00FF2F00");
    const QByteArray t = track(events);
    // Padding after a chunk, or a stated length one or two bytes too long
    // (the end of track ends the events): the next chunk is still found.
    for (int gap : {-2, -1, 1, 2}) {
        QByteArray file = header(1, 2, 96);
        if (gap > 0) file += t + QByteArray(gap, '\0');
        else file += QByteArray("MTrk") + be(static_cast<uint32_t>(events.size() - gap), 4) + events;
        file += t;
        const MidiReadResult r = read(file);
        EXPECT_EQ(r.defect, MidiReadDefect::None) << gap;
        EXPECT_EQ(nodesOf(2).size(), 3u) << gap;
    }
    const MidiReadResult far = read(header(1, 2, 96) + t + QByteArray(3, '\0') + t);
    EXPECT_EQ(far.defect, MidiReadDefect::TrackNotFound);
    EXPECT_EQ(far.trackCount, 2);
    EXPECT_EQ(nodesOf(1).size(), 3u);
    EXPECT_TRUE(nodesOf(2).empty());
}

// Headers that are refused: the conversion sees no tracks.
TEST_F(Reader, RefusedHeaders) {
    struct Case {
        QByteArray bytes;
        MidiReadDefect defect;
    };
    const Case cases[] = {
        {QByteArray("RIFF") + be(6, 4) + be(0, 2) + be(1, 2) + be(96, 2), MidiReadDefect::NoHeader},
        {hex("4D546864000000"), MidiReadDefect::NoHeader},
        {QByteArray("MThd") + be(7, 4) + be(0, 2) + be(1, 2) + be(96, 2), MidiReadDefect::HeaderLength},
        {header(3, 1, 96), MidiReadDefect::Format},
        {header(0, 2, 96) + track(hex("00903C40")) + track(hex("00903C40")), MidiReadDefect::TrackCount},
        {header(1, 1, 0), MidiReadDefect::Division},
        {header(1, 1, 0xE728), MidiReadDefect::Division},  // SMPTE: 25 frames, 40 ticks
        {header(1, 1, 0x8000), MidiReadDefect::Division},
    };
    for (const Case& c : cases) {
        const MidiReadResult r = read(c.bytes);
        EXPECT_EQ(r.defect, c.defect) << c.bytes.toHex().toStdString();
        EXPECT_TRUE(r.refused());
        EXPECT_TRUE(midiImport().TrackHeads.empty());
        EXPECT_EQ(MidiHeaderDefect(c.bytes), c.defect);
    }
}

// A delta time always comes first, also before a meta event: FF as the
// first byte of a delta is a long rest (here 0xFF 0x7F = 16383 ticks).
TEST_F(Reader, ADeltaBeginningWithFFIsALongRest) {
    read(header(1, 1, 96) + track(hex("00903C40" "FF7F803C00" "00FF2F00")));
    const auto n = nodesOf(1);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].time, 16383);
    EXPECT_EQ(n[1].kind, 8);
}

// Hostile files end the reading in order with what was read: no crash, no
// hang, no reading past the end, no allocation beyond the file's size.
TEST_F(Reader, HostileFilesEndInOrder) {
    const QByteArray t1 = track(metaMetre(3, 2) + hex("00C005" "00903C40" "60803C00" "00FF2F00"));
    const QByteArray t2 = track(hex("00913E40" "60" "3E00" "00FF2F00"));
    const QByteArray good = header(1, 2, 96) + t1 + t2;
    ASSERT_EQ(read(good).defect, MidiReadDefect::None);
    // Cut at every byte: chunk boundaries and inside events.
    for (int n = 0; n < good.size(); ++n) {
        const MidiReadResult r = read(good.left(n));
        if (n < 14) {
            EXPECT_TRUE(r.refused()) << n;
        } else {
            EXPECT_NE(r.defect, MidiReadDefect::None) << n;
            EXPECT_EQ(r.trackCount, 2) << n;
        }
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        int track1Events;  // -1: not counted
    };
    const Case cases[] = {
        {"garbage after the header", header(1, 2, 96) + QByteArray(40, '\x5A'), 0},
        {"chunk length beyond the file", header(1, 1, 96) + QByteArray("MTrk") + be(0x7FFFFFF0, 4) + hex("00903C40"), 1},
        {"chunk length of 2^32-1", header(1, 1, 96) + QByteArray("MTrk") + be(0xFFFFFFFF, 4) + hex("00903C40"), 1},
        {"varlen of five bytes", header(1, 1, 96) + track(hex("00903C40" "8080808000803C00")), 1},
        {"sysex longer than the chunk", header(1, 1, 96) + track(hex("00903C40" "00F0FF7F00")), 1},
        {"meta longer than the chunk", header(1, 1, 96) + track(hex("00903C40" "00FF01FF7F41")), 1},
        {"data byte of 128 and more", header(1, 1, 96) + track(hex("00903C40" "00803CC0" "00903E40")), 1},
        {"zero-length tracks", header(1, 3, 96) + track({}) + track({}) + track(hex("00903C40")), 0},
        {"data before any status", header(1, 1, 96) + track(hex("003C40" "00903C40")), -1},
        {"huge track count", header(1, 65535, 96) + t1 + t2, 5},
    };
    for (const Case& c : cases) {
        const MidiReadResult r = read(c.bytes);
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(r.refused());
        ASSERT_FALSE(midiImport().TrackHeads.empty());
        EXPECT_LE(midiImport().pool.size(), static_cast<size_t>(c.bytes.size() + kMidiTrackMax + 2));
        if (c.track1Events >= 0) EXPECT_EQ(nodesOf(1).size(), static_cast<size_t>(c.track1Events));
    }
    const MidiReadResult many = read(header(1, 65535, 96) + t1 + t2);
    EXPECT_EQ(many.trackCount, kMidiTrackMax);
    EXPECT_EQ(midiImport().TrackHeads.size(), static_cast<size_t>(kMidiTrackMax + 1));
    EXPECT_EQ(nodesOf(2).size(), 3u);
}

// Running status belongs to one track: the next track's data bytes without
// a status of their own give no notes.
TEST_F(Reader, RunningStatusDoesNotCrossTracks) {
    read(header(1, 2, 96) + track(hex("00903C40" "103E40")) + track(hex("00" "4040" "10" "4000")));
    EXPECT_EQ(nodesOf(1).size(), 2u);
    for (const Node& n : nodesOf(2)) EXPECT_EQ(n.cls, 0);
}
