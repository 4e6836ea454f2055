// The normalisation, placement and conversion steps on small event rings.
#include "import_test_support.h"
#include "midiin/converter.h"

#include "editing/filecommands.h"
#include "model/model.h"
#include "model/scorefile.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// One track's ring made directly: (class, pitch, length) per node.
void ring(int ticks, int barBeats, const std::vector<std::array<int, 3>>& nodes) {
    resetMidiImportState();
    MidiImportState& s = midiImport();
    s.TicksPerQuarter = ticks;
    s.ImportBarBeats = barBeats;
    CreateTrackLists(1);
    s.CurrentEventNode = s.TrackHeads[1];
    for (const auto& [cls, pitch, len] : nodes) {
        if (cls == 1)
            AppendNoteOn(9, pitch, 64);
        else
            AppendEvent(cls == 8 ? 8 : 10, pitch, 0);
        s.CurrentEventNode->时间 = len;
    }
}

std::vector<std::array<int, 3>> lengths() {
    std::vector<std::array<int, 3>> out;
    for (EventNode* n : ringEvents(midiImport().TrackHeads[1])) out.push_back({n->类别, n->延长, n->时间});
    return out;
}

}  // namespace

using Normalise = ImportTest;

// A note takes the silence after it when the two make a note value: a
// quarter and an eighth's silence are a dotted quarter; a sum that is no
// note value stays a note and a rest.
TEST_F(Normalise, NoteOffsJoinTheirNotesWhenTheSumIsANoteValue) {
    ring(480, 4, {{1, 60, 480}, {8, 60, 0}, {1, 62, 420}, {8, 62, 60}, {1, 64, 480}, {8, 64, 240}, {1, 65, 480},
                  {8, 65, 100}});
    MergeNoteOffs(1);
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{
                             {1, 0, 480}, {1, 0, 480}, {1, 0, 720}, {1, 0, 480}, {8, 0, 100}}));
    EXPECT_EQ(ringEvents(midiImport().TrackHeads[1])[0]->标志, 2);
}

TEST_F(Normalise, CloseOnsetsBecomeOneChord) {
    ring(480, 4, {{1, 60, 10}, {1, 64, 10}, {1, 67, 480}, {8, 60, 0}, {8, 64, 0}, {8, 67, 0}});
    GatherChordOnsets(1);
    std::vector<int> got;
    for (EventNode* n : ringEvents(midiImport().TrackHeads[1])) got.push_back(n->时间);
    EXPECT_EQ(got, (std::vector<int>{0, 20, 480, 0, 0, 0}));
    NormaliseTrack(1);
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{{1, 0, 0}, {1, 0, 0}, {1, 0, 480}}));
}

TEST_F(Normalise, LongNotesAreCutIntoTiedPiecesAtTheBarLines) {
    // A whole note in 3/4, and a note of three bars and a half in 2/4.
    ring(96, 3, {{1, 60, 384}, {8, 60, 0}});
    NormaliseTrack(1);
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{{1, 1, 288}, {1, 2, 96}}));
    ring(96, 2, {{1, 60, 96}, {8, 60, 0}, {1, 62, 672}, {8, 62, 0}});
    NormaliseTrack(1);
    // The pieces in the middle both continue and start a tie.
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{{1, 0, 96}, {1, 1, 96}, {1, 3, 192}, {1, 3, 192}, {1, 2, 192}}));
}

TEST_F(Normalise, ANoteCrossingTheBarLineByLessThanA32ndIsNotTied) {
    ring(480, 4, {{8, 0, 1440}, {1, 60, 530}, {8, 60, 0}, {1, 62, 480}});
    SplitAtBarLines(1);
    for (const auto& n : lengths()) EXPECT_EQ(n[1], 0);
}

TEST_F(Normalise, RestsOfSeveralBeatsBecomeQuarterRests) {
    ring(96, 4, {{1, 60, 96}, {8, 0, 240}, {1, 60, 48}});
    SplitLongRests(1);
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{{1, 0, 96}, {8, 0, 48}, {8, 0, 96}, {8, 0, 96}, {1, 0, 48}}));
}

TEST_F(Normalise, BarEndsAndBeamGroups) {
    ring(96, 2, {{1, 60, 48}, {1, 62, 24}, {1, 64, 24}, {1, 65, 96}, {1, 67, 48}, {1, 69, 48}});
    MarkBarEnds(1);
    MarkBeamGroups(1);
    std::vector<int> bars, beams;
    for (EventNode* n : ringEvents(midiImport().TrackHeads[1])) {
        bars.push_back(n->后小节线);
        beams.push_back(n->组合);
    }
    EXPECT_EQ(bars, (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(beams, (std::vector<int>{1, 3, 2, 0, 1, 2}));
}

TEST_F(Normalise, TheFirstEventsBeforeTheFirstNoteKeepItsPlace) {
    // A name at tick 0, then the first note a beat later: a rest, then the note.
    ring(96, 4, {{0, 0, 96}, {1, 60, 96}, {8, 60, 0}});
    NormaliseTrack(1);
    EXPECT_EQ(lengths(), (std::vector<std::array<int, 3>>{{8, 0, 96}, {1, 0, 96}}));
}

TEST_F(Normalise, ADeletedLoneNodeStaysAndSaysSo) {
    EventNode& lone = *midiImport().node();
    lone.删除本节点();
    EXPECT_EQ(lone.下节点, &lone);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].text, QStringLiteral("只剩这一个节点了，只能留下了"));
}

using Placement = ImportTest;

TEST_F(Placement, SixteenQuartersInFourFour) {
    QByteArray ev;
    std::vector<Sound> quarters;
    for (int i = 0; i < 16; ++i) quarters.push_back({i * 96, 60, 96});
    ImportMidiFile(file(header(1, 1, 96) + track(metaMetre(4, 2) + soundEvents(quarters))));
    std::vector<int> columns0, columns1;
    for (int c = 0; c < 60; ++c) {
        if (model().ScoreGrid.get(c, Row::Melody, 0).Code != 0) columns0.push_back(c);
        if (model().ScoreGrid.get(c, Row::Melody, 1).Code != 0) columns1.push_back(c);
    }
    EXPECT_EQ(columns0, (std::vector<int>{5, 9, 13, 17, 22, 26, 30, 34, 39, 43, 47, 51}));
    EXPECT_EQ(columns1, (std::vector<int>{5, 9, 13, 17}));
    for (int c : {21, 38, 55}) EXPECT_EQ(model().ScoreGrid.get(c, Row::BarRow, 0).Code, CellCode::BarLine) << c;
}

TEST_F(Placement, DegreesOctavesAndFlatsInC) {
    midiImport().ImportKey = 2;
    midiImport().TicksPerQuarter = 96;
    BuildScaleTable();
    struct Case {
        int note, degree, accidental, octave;
    };
    for (const Case& c : {Case{61, 2, 2, 0}, Case{72, 1, 0, 60}, Case{59, 64, 0, 61}, Case{47, 64, 0, 62},
                          Case{0, 128, 0, 0}, Case{127, 128, 2, 0}}) {
        EXPECT_EQ(DegreeOf(c.note), c.degree) << c.note;
        EXPECT_EQ(AccidentalOf(c.note), c.accidental) << c.note;
        EXPECT_EQ(PitchToRowCode(c.note), c.octave) << c.note;
    }
    // Lengths to marks, divisors and dots (D = 96).
    struct Len {
        int ticks, mark, divisor, dots;
    };
    for (const Len& l : {Len{24, 65, 48, 0}, Len{36, 65, 48, 1}, Len{48, 64, 24, 0}, Len{72, 64, 24, 1},
                         Len{96, 0, 12, 0}, Len{144, 0, 12, 1}, Len{192, 67, 6, 0}, Len{288, 68, 4, 0},
                         Len{384, 69, 3, 0}}) {
        EXPECT_EQ(DurationMarkOf(l.ticks), l.mark) << l.ticks;
        EXPECT_EQ(DurationDivisorOf(l.ticks), l.divisor) << l.ticks;
        EXPECT_EQ(DotCountOf(l.ticks), l.dots) << l.ticks;
    }
}

using Conversion = ImportTest;

TEST_F(Conversion, NoTimeSignatureIsFourFourAndNoTempoIs120) {
    const QByteArray f = header(1, 1, 96) + track(soundEvents({{0, 60, 96}, {96, 62, 384}}));
    ASSERT_TRUE(ImportMidiFile(file(f)).placed);
    EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), 4);
    EXPECT_EQ(model().Settings.whole(S::BeatUnit), 4);
    EXPECT_EQ(midiImport().ImportBarBeats, 4);
    EXPECT_EQ(model().Settings.whole(S::Tempo), 120);
    EXPECT_EQ(model().SettingsMarkers[0].Tempo(), 120);
}

TEST_F(Conversion, VoicesAreTheFirstSixteenMelodicTracks) {
    QByteArray f = header(1, 21, 96) + track(metaTempo(100) + hex("00FF2F00"));
    // Track 2 mixes channels 1 and 10: dropped whole.
    f += track(hex("00903C40" "00993C40" "60803C00" "00FF2F00"));
    for (int t = 3; t <= 21; ++t) f += track(soundEvents({{0, 40 + t, 96}}, t % 9, t));
    ASSERT_TRUE(ImportMidiFile(file(f)).placed);
    EXPECT_EQ(model().Settings.whole(S::VoiceCount), 16);
    EXPECT_EQ(midiImport().VoiceSourceTracks.front(), 3);
    EXPECT_EQ(midiImport().VoiceSourceTracks.back(), 18);
    EXPECT_EQ(model().Settings.whole(S::PartProgram(0)), 3);
    EXPECT_EQ(model().Settings.whole(S::PartProgram(15)), 18);
    EXPECT_EQ(model().SettingsMarkers[0].PartPrograms(15), 18);
    // The file's tempo also sets the live converter's time scale.
    EXPECT_FLOAT_EQ(converterState().ConverterTimeScale, 0.6f);
    for (int l = 0; l < 16; ++l) EXPECT_EQ(model().ScoreGrid.get(2, Row::KeyCell, l).Code, CellCode::KeyCell);
}

TEST_F(Conversion, TheKeyIsGuessedFromTheFirstVoice) {
    // C D E G A only: C, F and G fit alike; C, without sharps or flats, wins.
    const QByteArray f = header(1, 1, 96) +
                         track(soundEvents({{0, 60, 96}, {96, 62, 96}, {192, 64, 96}, {288, 67, 96}, {384, 69, 96}}));
    ImportMidiFile(file(f));
    EXPECT_EQ(midiImport().ImportKey, 2);
    EXPECT_EQ(model().KeyOffsets[0], 0);
}

// A key signature without sharps or flats is what a file carries when no
// one chose a key: a tune in G with one says G as it does without one, and
// its F sharp is a 7, not a flat 5.  The options window tells no key.
TEST_F(Conversion, AKeySignatureOfCIsNoKey) {
    struct Look : MidiImportWindows {
        QString key;
        void showOptions() override {
            MidiOptionsForm form;
            form.load();
            key = form.keyLabel();
        }
    };
    const QByteArray tune = soundEvents({{0, 67, 96}, {96, 71, 96}, {192, 74, 96}, {288, 66, 96}, {384, 67, 192}});
    const std::pair<QByteArray, QString> signatures[] = {
        {hex(""), QStringLiteral("没定")},
        {metaKey(0), QStringLiteral("没定")},
        {metaKey(0, 1), QStringLiteral("没定")},           // A minor
        {metaKey(1) + metaKey(0), QStringLiteral("1=G")},  // a later default C keeps the G
    };
    for (const auto& [signature, label] : signatures) {
        SCOPED_TRACE(signature.toHex().toStdString());
        auto look = std::make_shared<Look>();
        setMidiImportWindows(look);
        ASSERT_TRUE(ImportMidiFile(file(header(1, 1, 96) + track(metaMetre(4, 2) + signature + tune))).placed);
        const ScoreGridArray& g = model().ScoreGrid;
        EXPECT_EQ(g.get(2, Row::KeyCell, 0).Degree, 9);
        EXPECT_EQ(model().KeyOffsets[0], 7);
        EXPECT_EQ(look->key, label);
        // The fourth note, F sharp: degree 7 with no accidental.
        int seen = 0;
        for (int c = 3; c < 40; ++c) {
            const ScoreCell& n = g.get(c, Row::Melody, 0);
            if (n.Code == 0 || n.Degree == 128 || ++seen != 4) continue;
            EXPECT_EQ(n.Degree, 64) << c;
            EXPECT_EQ(n.Accidental, 0) << c;
        }
        EXPECT_EQ(seen, 5);
    }
}

// The options window's choices: a key and a metre override the file's, a
// start beat moves every track, a tempo becomes the score's.
TEST_F(Conversion, ChosenOptionsOverrideTheFile) {
    struct Picks : MidiImportWindows {
        void showOptions() override {
            MidiOptionsForm form;
            form.load();
            EXPECT_EQ(form.keyLabel(), QStringLiteral("1=D"));
            EXPECT_EQ(form.metreLabel(), QStringLiteral("3/4"));
            EXPECT_EQ(form.tempoLabel(), QStringLiteral("80"));
            EXPECT_EQ(form.startBeatItems(), (QStringList{"1", "2", "3"}));
            form.pickKey(QStringLiteral("bB"));
            form.pickMetre(QStringLiteral("3/4"));
            form.pickMetre(QStringLiteral("2/4"));
            EXPECT_EQ(form.startBeatItems(), (QStringList{"1", "2"}));
            form.pickStartBeat(QStringLiteral("1"));
            form.pickTempo(QStringLiteral("130"));
        }
    };
    setMidiImportWindows(std::make_shared<Picks>());
    const QByteArray f = header(1, 1, 96) + track(metaMetre(3, 2) + metaTempo(80) + metaKey(2) +
                                                  soundEvents({{0, 62, 96}, {96, 64, 96}, {192, 66, 96}}));
    ASSERT_TRUE(ImportMidiFile(file(f)).placed);
    EXPECT_EQ(midiImport().ImportKey, 0);
    EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), 2);
    EXPECT_EQ(midiImport().ImportBarBeats, 2);
    EXPECT_EQ(model().Settings.whole(S::Tempo), 130);
    // One quarter's rest first: the first note is in column 3 + 4.
    EXPECT_EQ(model().ScoreGrid.get(3, Row::Melody, 0).Degree, 128);
    EXPECT_EQ(model().ScoreGrid.get(7, Row::Melody, 0).Code != 0, true);
    // Picking "#F" and "bG" give the same key; an unpicked window keeps every option 0.
    MidiOptionsForm form;
    form.pickKey(QStringLiteral("#F"));
    EXPECT_EQ(midiImport().options.ImportKeyChoice, 8);
    form.pickKey(QStringLiteral("bG"));
    EXPECT_EQ(midiImport().options.ImportKeyChoice, 8);
    form.pickKey(QStringLiteral("B"));
    EXPECT_EQ(midiImport().options.ImportKeyChoice, 1);
}

TEST_F(Conversion, AFileWithoutMetreShowsNoStartBeats) {
    struct Look : MidiImportWindows {
        QString metre, key;
        QStringList starts;
        void showOptions() override {
            MidiOptionsForm form;
            form.load();
            metre = form.metreLabel();
            key = form.keyLabel();
            starts = form.startBeatItems();
        }
    };
    auto look = std::make_shared<Look>();
    setMidiImportWindows(look);
    ImportMidiFile(file(header(1, 1, 96) + track(soundEvents({{0, 60, 96}}))));
    EXPECT_EQ(look->metre, QStringLiteral("0/0"));
    EXPECT_EQ(look->key, QStringLiteral("没定"));
    EXPECT_TRUE(look->starts.isEmpty());
}

// A refused header leaves the score as it was; a file without voices
// leaves a new unnamed score; both tell the user.
TEST_F(Conversion, FailedImportsNeverLeaveAScoreNamedAfterTheFile) {
    model().ScoreFileName = QStringLiteral("/scores/mine.mjp");
    model().ScoreGrid(10, Row::Melody, 0).Code = CellCode::Note;
    for (const QByteArray& refused : {header(1, 1, 0) + track(hex("00903C40")), header(1, 1, 0xE728), QByteArray("junk")}) {
        const MidiImportOutcome out = ImportMidiFile(file(refused));
        EXPECT_FALSE(out.placed);
        EXPECT_FALSE(out.message.isEmpty());
        EXPECT_EQ(model().ScoreFileName, QStringLiteral("/scores/mine.mjp"));
        EXPECT_EQ(model().ScoreGrid.get(10, Row::Melody, 0).Code, CellCode::Note);
    }
    EXPECT_EQ(boxes->shown().size(), 3u);

    const QByteArray drumsOnly = header(1, 1, 96) + track(hex("00993C40" "60893C00"));
    const MidiImportOutcome out = ImportMidiFile(file(drumsOnly, QStringLiteral("drums.mid")));
    EXPECT_FALSE(out.placed);
    EXPECT_EQ(boxes->shown().back().text, QStringLiteral("不支持的格式"));
    EXPECT_EQ(boxes->shown().back().title, QStringLiteral("出錯了"));
    EXPECT_TRUE(model().ScoreFileName.isEmpty());
    EXPECT_EQ(model().ScoreGrid.get(10, Row::Melody, 0).Code, 0);
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
}

// A piece longer than the score's lines is cut at the last line, and the
// user is told.
TEST_F(Conversion, APieceLongerThanTheScoreIsCutWithANotice) {
    // One note of 300000 quarters: a bar's piece per bar up to the limit.
    const QByteArray f = header(1, 1, 4) + track(hex("00903C40") + varLen(1200000) + hex("803C00"));
    const MidiImportOutcome out = ImportMidiFile(file(f));
    EXPECT_TRUE(out.placed);
    EXPECT_TRUE(midiImport().Truncated);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_LE(model().Settings.whole(S::LastLine), kLastLineMax);
    EXPECT_LT(midiImport().pool.size(), 20000u);
    // A track that never becomes a part costs nothing, however long it says it is.
    const QByteArray longConductor = header(1, 2, 96) + track(varLen(0x0FFFFFFF) + hex("FF2F00")) +
                                     track(soundEvents({{0, 60, 96}, {96, 62, 96}}));
    const MidiImportOutcome small = ImportMidiFile(file(longConductor));
    EXPECT_TRUE(small.placed);
    EXPECT_FALSE(midiImport().Truncated);
    EXPECT_LT(midiImport().pool.size(), 100u);
}

// The save after an import never writes over the MIDI file.
TEST_F(Conversion, ASaveAfterAnImportAsksForAName) {
    const QString mid = file(header(1, 1, 96) + track(soundEvents({{0, 60, 96}})));
    const QByteArray before = [&] { QFile f(mid); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    ASSERT_TRUE(ImportMidiFile(mid).placed);
    EXPECT_EQ(model().ScoreFileName, mid);
    EXPECT_EQ(model().ImportedFromMidi, 1);
    auto files = std::make_shared<ScriptedDialogs>();
    const QString score = dir.path() + QStringLiteral("/song.mjp");
    files->scriptSave(score);
    setDialogs(files);
    EXPECT_TRUE(M14_Click());
    EXPECT_EQ(files->shown().size(), 1u);
    EXPECT_EQ(model().ScoreFileName, score);
    QFile f(mid);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Saved under its own name, a plain save asks no more.
    EXPECT_TRUE(M14_Click());
    EXPECT_EQ(files->shown().size(), 1u);
    setDialogs(std::make_shared<ScriptedDialogs>());
}

// The menu command: the save question first, the open dialog, the import.
TEST_F(Conversion, TheCommandAsksToSaveThenOpensTheFile) {
    const QString mid = file(header(1, 1, 96) + track(soundEvents({{0, 60, 96}})));
    auto files = std::make_shared<ScriptedDialogs>();
    setDialogs(files);
    model().Settings[S::Modified] = 1;
    boxes->script(PromptAnswer::Cancel);
    调入MIDI_Click();
    EXPECT_EQ(files->shown().size(), 0u);
    EXPECT_EQ(model().Settings.whole(S::Modified), 1);

    boxes->script(PromptAnswer::No);
    files->scriptCancel(DialogKind::OpenFile);
    调入MIDI_Click();
    ASSERT_EQ(files->shown().size(), 1u);
    EXPECT_EQ(files->shown()[0].title, QStringLiteral("調入舊曲"));
    EXPECT_EQ(files->shown()[0].filter, QStringLiteral("music Files (*.mid)|*.mid"));
    EXPECT_TRUE(model().ScoreFileName.isEmpty());

    boxes->script(PromptAnswer::No);
    files->scriptOpen(mid);
    调入MIDI_Click();
    EXPECT_EQ(model().ScoreFileName, mid);
    EXPECT_NE(model().ScoreGrid.get(5, Row::Melody, 0).Code, 0);
    setDialogs(std::make_shared<ScriptedDialogs>());
}

// Every cut of a file goes through the whole import in order: what was read
// is placed, or the score is new and unnamed; the user hears of it.
TEST_F(Conversion, EveryCutOfAFileImportsInOrder) {
    const QByteArray whole = header(1, 2, 96) + track(metaMetre(3, 2) + metaTempo(100) + hex("00FF2F00")) +
                             track(soundEvents({{0, 60, 96}, {96, 64, 48}, {144, 67, 48}, {192, 72, 288}}));
    for (int n = 0; n < whole.size(); ++n) {
        const MidiImportOutcome out = ImportMidiFile(file(whole.left(n)));
        if (out.placed) {
            EXPECT_FALSE(out.message.isEmpty()) << n;
            EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), 3) << n;
        } else if (n >= 14) {
            EXPECT_TRUE(model().ScoreFileName.isEmpty()) << n;
        }
    }
    EXPECT_TRUE(ImportMidiFile(file(whole)).placed);
}

// What a bar's quantisation takes off a length (D = 480, 4/4): down to the
// next note value; a 32nd becomes a sixteenth early in the bar and a chord
// member after three and a half beats.
TEST_F(Normalise, DurationExcessSnapsDownToANoteValue) {
    midiImport().TicksPerQuarter = 480;
    midiImport().ImportBarBeats = 4;
    struct Case {
        int ticks;
        int64_t run;
        int excess;
    };
    for (const Case& c : {Case{1920, 0, 0}, Case{2000, 0, 80}, Case{1500, 0, 60}, Case{1000, 0, 40}, Case{700, 0, 220},
                          Case{580, 0, 100}, Case{400, 0, 40}, Case{130, 0, 10}, Case{60, 0, -60}, Case{60, 1680, 60},
                          Case{59, 0, 59}}) {
        EXPECT_EQ(DurationExcess(c.ticks, c.run), c.excess) << c.ticks << " after " << c.run;
    }
    midiImport().ImportBarBeats = 1;
    EXPECT_EQ(DurationExcess(240, 0), 0) << "a bar of one beat has no bar-less-a-beat value";
}
