// Standard MIDI File import: the event rings of the tracks, the values the
// reader takes from the file, the options the user picks, and the working
// values of the conversion into the score.
//
// Everything runs on the user-interface thread, one import at a time; the
// state lives from the reset at the start of a reading to the next one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace lumi {

// One MIDI event, linked into a circular doubly linked ring per track
// (Chinese name: "circular linked-list node").
class 循环链表节点 {
public:
    循环链表节点() : 上节点(this), 下节点(this) {}

    uint8_t 类别 = 0;    // note class: 1 note-on, 8 note-off or rest, 0 other
    uint8_t 指令 = 0;    // event kind 8..15
    uint8_t 音高 = 0;    // first data byte (note number)
    uint8_t 延长 = 0;    // tie: 1 start, 2 end, 3 middle piece
    uint8_t 力度 = 0;    // second data byte + 100
    int32_t 时间 = 0;    // ticks from this event to the next one of the track
    uint8_t 标志 = 0;    // 0 head, 1 event, 2 event that took over a note-off
    uint8_t 组合 = 0;    // beam group: 1 start, 3 inside, 2 end
    uint8_t 后小节线 = 0;  // 1 when a bar ends after this node
    循环链表节点* 上节点;
    循环链表节点* 下节点;

    // Links a fresh node between this one and its successor ("insert as next node").
    循环链表节点* 插入为下一节点();
    // Unlinks this node; a node alone in its ring stays, with a message ("delete this node").
    void 删除本节点();
    // Clears both links ("clear").
    void 消除();
};
using EventNode = 循环链表节点;

// What the reader takes from the file.
struct MidiImportInfo {
    uint8_t KeyCode = 2;
    uint8_t KeyPresent = 0;
    std::array<uint8_t, 101> Tempos{};
    std::array<uint8_t, 101> TrackProgram{};
    uint8_t MetreTop = 0;
    uint8_t MetreBottom = 0;
    std::array<uint8_t, 101> DrumTrack{};
};

// The choices of the options window; 0 keeps the file's own value.
struct MidiImportOptions {
    int16_t ImportKeyChoice = 0;
    uint8_t KeyChosen = 0;
    uint8_t ImportTempoChoice = 0;
    uint8_t ImportMetreTop = 0;
    uint8_t ImportMetreBottom = 0;
    uint8_t ImportStartBeat = 0;
};

constexpr int kMidiTrackMax = 100;  // the per-track tables hold tracks 0..100
constexpr int kMidiVoiceMax = 16;

struct MidiImportState {
    // Nodes are owned here and only unlinked by the passes, so a ring's
    // memory is the file's events plus the pieces the passes cut.
    std::deque<EventNode> pool;
    EventNode* node();

    std::vector<EventNode*> TrackHeads;  // 1..n (index 0 empty); voices 0..15 after the voice choice
    EventNode* CurrentEventNode = nullptr;

    int32_t TicksPerQuarter = 0;
    MidiImportInfo ImportInfo;
    int32_t TempoCount = -1;
    int32_t TrackHasDrums = 0;
    int32_t ImportKey = 2;
    // The file's time signature as written, for the options window's label
    // and the score's metre; MetreTop/MetreBottom above hold what the bar
    // length is made of.
    int32_t FileMetreTop = 0, FileMetreBottom = 0;
    bool TempoPresent = false;
    bool MetrePresent = false;
    // Every tempo (a: quarter notes a minute), time signature (a/b) and key
    // signature (a: sharps, or flats below 0) of the file with the tick it
    // stands at, in the order read (track by track).
    struct MetaAt {
        int64_t tick;
        int a, b;
    };
    std::vector<MetaAt> TempoEvents, MetreEvents, KeyEvents;
    // The tick of the time and key signatures the score opens with.
    int64_t OpeningMetreTick = 0, OpeningKeyTick = -1;
    // The bars of the score as the conversion lays them out, in the ticks
    // of the normalised tracks: the first tick and the length of each, its
    // metre, tempo and key.  Empty until the conversion makes them.
    struct BarAt {
        int64_t start;
        int32_t length;
        int top, bottom, tempo, key;
    };
    std::vector<BarAt> Bars;
    // The length of the bar the normalisation works on; 0: ImportBarBeats quarter notes.
    int32_t BarTicksNow = 0;
    // The number of that bar (its metre gives the beat); -1: none, the opening metre.
    int64_t BarNow = -1;

    MidiImportOptions options;
    // Tracks (counted from 1 in file order) the user named as the voices, in
    // their order; empty: the first melodic tracks of the file.
    std::vector<int> VoiceTracks;
    // The track each voice came from, after the voice choice.
    std::vector<int> VoiceSourceTracks;

    int32_t ImportBarBeats = 0;
    // A bar of this many eighths where it holds no whole number of quarters
    // (9/8: four and a half); 0: ImportBarBeats quarters.
    int32_t ImportBarEighths = 0;
    int32_t LastVoiceIndex = -1;
    std::array<int32_t, 101> VoiceTimePos{};
    std::array<int32_t, 128> ScaleTable{};
    int32_t PlaceColumn = 0, PlaceLine = 0, PlaceBand = 0, LastNoteColumn = 0, LastNoteLine = 0;
    // Set when the placement reached the last line the score can hold.
    bool Truncated = false;
};

MidiImportState& midiImport();
// Drops every ring and value (tests and the import reset).
void resetMidiImportState();

// Makes TrackHeads(1..n) fresh heads; the previous rings are dropped.
void CreateTrackLists(int n);
// Appends an event after CurrentEventNode, which moves to it.
void AppendEvent(int kind, int data1, int data2);
void AppendNoteOn(int kind, int data1, int data2);
// LastLine = lastLine, the scroll bar and the grid to lastLine + 16.
void SetLineCount(int lastLine);

// The events of a ring after its head, in order.
std::vector<EventNode*> ringEvents(EventNode* head);

// ---- Reader --------------------------------------------------------------

// Why a reading stopped early, or None.
enum class MidiReadDefect {
    None,
    NoFile,
    NoHeader,
    HeaderLength,
    Format,
    TrackCount,
    Division,
    TooManyTracks,
    TrackNotFound,
    Truncated,
};

struct MidiReadResult {
    QString report;       // the file name in capitals, then what went wrong
    int trackCount = 0;   // the tracks handed to the conversion (0: refused)
    MidiReadDefect defect = MidiReadDefect::None;
    bool refused() const { return trackCount == 0; }
};

// The first defect of the header (the first 14 bytes), or None.
MidiReadDefect MidiHeaderDefect(const QByteArray& bytes);
QString MidiDefectText(MidiReadDefect d);
// Reads the bytes of a file into the rings and import values (after the
// import reset); does not convert.
MidiReadResult ReadMidiBytes(const QByteArray& bytes, const QString& name);
// A variable-length quantity of at most four bytes at pos; pos moves past
// it.  False when it runs past the end or is longer than four bytes.
bool ReadVarLen(const QByteArray& bytes, qsizetype& pos, qsizetype end, uint32_t& value);

// ---- Options window ------------------------------------------------------

// The window-free content of the options window 选择midi特性.
class MidiOptionsForm {
public:
    static const QStringList& tempoItems();
    static const QStringList& metreItems();
    static const QStringList& keyItems();

    void load();
    QString tempoLabel() const { return tempoLabel_; }
    QString metreLabel() const { return metreLabel_; }
    QString keyLabel() const { return keyLabel_; }
    const QStringList& startBeatItems() const { return startItems_; }
    // Picking an item (the list boxes' click handlers).
    void pickKey(const QString& name);
    void pickMetre(const QString& item);
    void pickTempo(const QString& item);
    void pickStartBeat(const QString& item);
    // Refills the start-beat list with 1..n.
    void 改变起始(int n);

private:
    QString tempoLabel_, metreLabel_, keyLabel_;
    QStringList startItems_;
};

// Shows the options window modally; the app installs the Qt window.  The
// default closes it at once, leaving every option as it stands.
class MidiImportWindows {
public:
    virtual ~MidiImportWindows() = default;
    virtual void showOptions() {}
};
MidiImportWindows& midiImportWindows();
void setMidiImportWindows(std::shared_ptr<MidiImportWindows> w);

// ---- Conversion ----------------------------------------------------------

void ResetMidiImport();
void ConvertMidiTracks(int trackCount);
void AnalyseMidiTracks(int trackCount);
void SelectMidiVoices(int trackCount);
int TrackHasNotes(int track);
void ApplyMidiImportSettings(int lastVoiceIndex);
void ApplyFileMetre();
void ApplyChosenMetre();
void SetImportTempo(int value);
void SetVoiceDrumFlag(int voice);
void SetVoiceProgram(int program, int voice);
int GuessImportKey();

// ---- Normalisation -------------------------------------------------------

void SnapTrackToGrid(int t);
// A note that still sounds when a later note of the track has begun ends there.
void EndOverlappedNotes(int t);
void LeadingTimeAsRest(int t);
void LimitTrackLength(int t, int64_t maxBars);
// The tracks the voices will be taken from, in voice order (at most 16).
std::vector<int> VoiceCandidates(int trackCount);
void InsertStartOffset(const std::vector<int>& tracks);
void PadTrackEnds(const std::vector<int>& tracks);
void DropLeadingControls(int t);
void DropControlEvents(int t);
void MergeNoteOffs(int t);
void GatherChordOnsets(int t);
void AbsorbNoteOffs(int t);
void DropEmptyRests(int t);
void AbsorbRestsAfterShortNotes(int t);
void SplitAtBarLines(int t);
void SplitLongRests(int t);
// Cuts every rest at the beats it crosses, into plain values a reader counts.
void SplitRestsAtBeats(int t);
// The beat the import groups by: a quarter, or a dotted quarter in 6/8, 9/8 and 12/8.
int32_t ImportBeatTicks();
// The beat of bar k of the conversion's bars (past them, of the last one).
int32_t ImportBeatTicksOfBar(size_t k);
// Cuts a note the score has no value for (a whole bar of 9/8) into tied
// pieces it writes.
void TieUnwritableNotes(int t);
bool ImportCompoundMetre();
void MarkBarEnds(int t);
void MarkBeamGroups(int t);
int StandardLengthOf(int32_t t);
int32_t DurationExcess(int32_t t, int64_t run);
// Every pass of one track in order.
void NormaliseTrack(int t);

// ---- Placement -----------------------------------------------------------

void PlaceMidiVoices(int lastVoiceIndex);
void PlaceMidiNote(int voice);
void PlaceMidiRest(int voice);
void PlaceBarLine(int position, int voice);
int MidiTimeToColumn(int position);
int MidiTimeToLine(int position, int voice);
int MidiSystemWidth();
void BuildScaleTable();
int AccidentalOf(int noteNumber);
int DegreeOf(int noteNumber);
int PitchToRowCode(int noteNumber);
int DurationMarkOf(int32_t ticks);
int DurationDivisorOf(int32_t ticks);
int DotCountOf(int32_t ticks);

// The reset, the reading of the file's bytes and the conversion.
MidiReadResult ReadMidiFile(const QString& path, const QByteArray& bytes);

// ---- Command -------------------------------------------------------------

// The whole import of a file into the score: reset, reading, options
// window, conversion.  A refused or empty file leaves a new unnamed score
// and tells the user; true when notes were placed.
struct MidiImportOutcome {
    MidiReadResult read;
    bool placed = false;
    QString message;  // what the user was told; empty when all went well
};
MidiImportOutcome ImportMidiFile(const QString& path);
// The menu command 调入MIDI: save question, open dialog, import, repaint.
void 调入MIDI_Click();

}  // namespace lumi
