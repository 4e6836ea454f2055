#include "smfwriter.h"

#include "compiler.h"
#include "exportrender.h"
#include "markers.h"

#include "model/keys.h"
#include "model/model.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/prompts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace lumi {

namespace {

// One entry of a track list: a value that emits as many bytes as it needs,
// or a note (status and key) that always emits both.
struct Entry {
    int32_t value = 0;
    bool packed = false;
};

struct WriterState {
    std::array<std::vector<Entry>, kMidiTrackLists> tracks;
    QByteArray header;  // the file header chunk and the whole first track
    int parts = 1;
    // Where each delta time of a track begins in its list, and its value.
    std::array<std::vector<std::pair<size_t, uint32_t>>, kMidiTrackLists> deltas;
    // What the export has rendered so far: entries of all tracks together,
    // and each track's playing time.
    size_t entries = 0;
    std::array<double, kMidiTrackLists> microseconds{};
};

WriterState& writer() {
    static WriterState w;
    return w;
}

int partCount() { return std::clamp(model().Settings.whole(S::VoiceCount), 1, 16); }

// A stored value as a whole number (halves to even) kept inside lo..hi; a
// value that is not a number gives fallback.
int boundedWhole(double v, int lo, int hi, int fallback) {
    if (std::isnan(v)) return fallback;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(roundHalfEven(v));
}

void appendEntryBytes(QByteArray& out, const Entry& e) {
    if (e.packed) {
        out.append(static_cast<char>(e.value & 0xFF));
        out.append(static_cast<char>((e.value >> 8) & 0xFF));
        return;
    }
    if (e.value < 0) return;
    uint32_t v = static_cast<uint32_t>(e.value);
    do {
        out.append(static_cast<char>(v & 0xFF));
        v >>= 8;
    } while (v);
}

std::vector<Entry>& trackList(int track) {
    if (track < 1 || track >= kMidiTrackLists) throw VbError(VbErr::Subscript, "track index");
    return writer().tracks[static_cast<size_t>(track)];
}

void append(int track, Entry e) {
    std::vector<Entry>& list = trackList(track);
    // The prologue takes entries 0..12; a list that has none yet starts at entry 1.
    if (list.empty()) list.push_back({});
    if (static_cast<int>(list.size()) >= kTrackListLimit)
        throw VbError(VbErr::Overflow, "Overflow");
    if (++writer().entries > kExportEntryLimit) throw VbError(VbErr::Overflow, "Overflow");
    // No list grows past what the export may render in all.
    if (list.size() == list.capacity()) list.reserve(std::min(2 * list.capacity(), kExportEntryLimit + 2));
    list.push_back(e);
}

// A track's playing time grows by a delta time, at the tempo the walk has set.
void addPlayingTime(int track, uint32_t ticks) {
    double& us = writer().microseconds[static_cast<size_t>(track)];
    us += static_cast<double>(ticks) * TempoMicroseconds(model().Settings[S::Tempo]) / kMidiDivision;
    if (us > kExportPlayingTimeLimit) throw VbError(VbErr::Overflow, "Overflow");
}

void putBigEndian(QByteArray& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putText(QByteArray& out, int delta, int type, const QByteArray& text) {
    out.append(static_cast<char>(delta));
    out.append(static_cast<char>(0xFF));
    out.append(static_cast<char>(type));
    out.append(VariableLength(static_cast<uint32_t>(text.size())));
    out.append(text);
}

// Sharps (positive) or flats (negative) of the key cell of the first line.  A
// score without a key cell there plays in C, so it gets no sharps or flats.
int keySignature() {
    const ScoreGridArray& g = model().ScoreGrid;
    constexpr int kKeyColumn = 2;
    if (!g.contains(kKeyColumn, Row::KeyCell, 0)) return 0;
    const ScoreCell& key = g.get(kKeyColumn, Row::KeyCell, 0);
    if (key.Code != CellCode::KeyCell) return 0;
    return KeyTextToSharpsFlats(KeyCodeToText(key.Degree));
}

QByteArray firstTrackEvents() {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    CodePage& cp = CodePage::standard();
    QByteArray ev;
    putText(ev, 0, 0x03, cp.encode(m.WorkTitle));
    putText(ev, 0, 0x02, cp.encode(m.CopyrightText + QLatin1String(kMidiCreditText)));
    putText(ev, 0, 0x01, cp.encode(m.AdditionalInfo));

    const double unit = s[S::BeatUnit];
    int halvings = 0;
    for (double u = unit; u >= 2 && halvings < 7; u /= 2) ++halvings;
    // A beat unit below 1 is no note value; its clocks are those of a whole note.
    const int clocks = boundedWhole(kMidiDivision / std::max(unit, 1.0), 0, 255, 96);
    ev.append("\x00\xFF\x58\x04", 4);
    ev.append(static_cast<char>(boundedWhole(s[S::BeatsPerBar], 0, 255, 4)));
    ev.append(static_cast<char>(halvings));
    ev.append(static_cast<char>(clocks));
    ev.append(static_cast<char>(8));

    ev.append("\x00\xFF\x59\x02", 4);
    ev.append(static_cast<char>((keySignature() + 256) & 0xFF));
    ev.append(static_cast<char>(0));

    ev.append("\x00\xFF\x51\x03", 4);
    putBigEndian(ev, TempoMicroseconds(s[S::Tempo]), 3);

    // The first track ends one whole note (384 ticks) after its start.
    ev.append("\x83\x00\xFF\x2F\x00", 5);
    return ev;
}

// Closes a part track: end of track, then the length of everything from the
// first delta (entry 5) through the end of track into entries 1..4.
void closeTrack(int t) {
    std::vector<Entry>& list = trackList(t);
    QByteArray all;
    for (const Entry& e : list) appendEntryBytes(all, e);
    const qint64 count = all.size();
    for (int v : {255, 47, 0}) append(t, {v, false});
    const qint64 length = count - 8 + 3;
    if (length > 0xFFFFFFFFLL) throw VbError(VbErr::Overflow, "Overflow");
    for (int i = 0; i < 4; ++i)
        list[static_cast<size_t>(1 + i)].value = static_cast<int32_t>((length >> (8 * (3 - i))) & 0xFF);
}

}  // namespace

int TextByteLength(const QString& text) { return static_cast<int>(CodePage::standard().encode(text).size()); }

QByteArray VariableLength(uint32_t value) {
    value &= 0x0FFFFFFF;
    QByteArray groups;
    groups.prepend(static_cast<char>(value & 0x7F));
    for (value >>= 7; value; value >>= 7) groups.prepend(static_cast<char>(0x80 | (value & 0x7F)));
    return groups;
}

uint32_t TempoMicroseconds(double tempo) {
    // No tempo at all is the file format's own default, a quarter note per half second.
    if (!(tempo > 0)) return 500000;
    const double us = roundHalfEven(60000000.0 / tempo);
    return static_cast<uint32_t>(std::clamp(us, 1.0, static_cast<double>(0xFFFFFF)));
}

void AppendTrackEntry(int track, int32_t value) { append(track, {value, false}); }

void AppendNoteEntry(int track, int32_t packed) { append(track, {packed, true}); }

namespace {
uint32_t deltaTicks(double ticks) {
    return ticks > 0 ? static_cast<uint32_t>(std::min(roundHalfEven(ticks), static_cast<double>(0x0FFFFFFF))) : 0u;
}
}  // namespace

void AppendDelta(int track, double ticks) {
    const uint32_t v = deltaTicks(ticks);
    const std::vector<Entry>& list = trackList(track);
    // An empty list gets its unused entry 0 with the first append.
    writer().deltas[static_cast<size_t>(track)].push_back({list.empty() ? 1 : list.size(), v});
    addPlayingTime(track, v);
    for (char b : VariableLength(v)) AppendTrackEntry(track, static_cast<uint8_t>(b));
}

void ExtendLastDelta(int track, double ticks) {
    std::vector<Entry>& list = trackList(track);
    auto& deltas = writer().deltas[static_cast<size_t>(track)];
    if (deltas.empty()) return;
    auto& [at, value] = deltas.back();
    // Only a delta that still ends the list can be lengthened.
    if (at == 0 || list.size() - std::min(at, list.size()) != static_cast<size_t>(VariableLength(value).size())) return;
    const uint32_t v = std::min<uint32_t>(value + deltaTicks(ticks), 0x0FFFFFFF);
    addPlayingTime(track, v - value);
    list.resize(at);
    value = v;
    for (char b : VariableLength(v)) AppendTrackEntry(track, static_cast<uint8_t>(b));
}

void InsertTrackEvents(int track, double ticksBeforeEnd, const std::vector<std::vector<int32_t>>& events) {
    std::vector<Entry>& list = trackList(track);
    if (events.empty()) return;
    auto& deltas = writer().deltas[static_cast<size_t>(track)];
    uint32_t back = deltaTicks(ticksBeforeEnd);
    // The delta time the events fall into, counted from the end of the track.
    size_t j = deltas.size();
    while (back > 0 && j > 0) {
        const uint32_t v = deltas[j - 1].second;
        if (back <= v) break;
        back -= v;
        --j;
    }
    if (back == 0 || j == 0) {
        // At the end (or, past the track's start, at its start: there is nothing before).
        if (back == 0 || deltas.empty()) {
            for (const auto& e : events) {
                for (int32_t v : e) AppendTrackEntry(track, v);
                AppendDelta(track, 0);
            }
            return;
        }
        j = 1;
        back = deltas[0].second;
    }
    // Delta j - 1 splits into the time before the events and the time after them.
    // Plain names: a lambda below takes them, which clang does not allow of a structured binding.
    const size_t at = deltas[j - 1].first;
    const uint32_t value = deltas[j - 1].second;
    const uint32_t before = value - back, after = back;
    const size_t oldLength = static_cast<size_t>(VariableLength(value).size());
    std::vector<Entry> inserted;
    std::vector<std::pair<size_t, uint32_t>> newDeltas;
    auto delta = [&](uint32_t v) {
        newDeltas.push_back({at + inserted.size(), v});
        for (char b : VariableLength(v)) inserted.push_back({static_cast<uint8_t>(b), false});
    };
    delta(before);
    for (size_t k = 0; k < events.size(); ++k) {
        for (int32_t v : events[k]) inserted.push_back({v, false});
        delta(k + 1 < events.size() ? 0 : after);
    }
    const size_t grown = inserted.size() - oldLength;
    if ((writer().entries += grown) > kExportEntryLimit || list.size() + grown >= static_cast<size_t>(kTrackListLimit))
        throw VbError(VbErr::Overflow, "Overflow");
    const size_t from = at;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(from + oldLength));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(from), inserted.begin(), inserted.end());
    for (size_t k = j; k < deltas.size(); ++k) deltas[k].first += grown;
    deltas.erase(deltas.begin() + static_cast<std::ptrdiff_t>(j - 1));
    deltas.insert(deltas.begin() + static_cast<std::ptrdiff_t>(j - 1), newDeltas.begin(), newDeltas.end());
}

int TrackEnd(int track) {
    const std::vector<Entry>& list = trackList(track);
    return list.empty() ? 0 : static_cast<int>(list.size()) - 1;
}

QByteArray TrackEventBytes(int track) {
    const std::vector<Entry>& list = trackList(track);
    QByteArray out;
    for (size_t i = 5; i < list.size(); ++i) appendEntryBytes(out, list[i]);
    return out;
}

void ResetMidiWriter() {
    WriterState& w = writer();
    for (auto& list : w.tracks) {
        list.clear();
        if (list.capacity() < static_cast<size_t>(kTrackListEntries)) list.reserve(kTrackListEntries);
    }
    w.header.clear();
    w.parts = 1;
    for (auto& d : w.deltas) d.clear();
    w.entries = 0;
    w.microseconds.fill(0);
    ResetExportRenderer();
}

void BuildMidiHeader() {
    ApplyInitialSettings(0);
    WriterState& w = writer();
    const Model& m = model();
    w.parts = partCount();

    QByteArray& h = w.header;
    h.clear();
    h.append("MThd", 4);
    putBigEndian(h, 6, 4);
    putBigEndian(h, 1, 2);
    putBigEndian(h, static_cast<uint32_t>(w.parts + 1), 2);
    putBigEndian(h, kMidiDivision, 2);
    const QByteArray first = firstTrackEvents();
    h.append("MTrk", 4);
    putBigEndian(h, static_cast<uint32_t>(first.size()), 4);
    h.append(first);

    // The program change of each prologue needs the channel map of these settings.
    ExportChannelProgram(0);
    for (int t = 1; t <= w.parts; ++t) {
        std::vector<Entry>& list = trackList(t);
        list.clear();
        const int channel = ExportChannel(t);
        const int program = boundedWhole(ExportChannelProgram(channel), 0, 127, 0);
        const int pan = boundedWhole(m.Settings[S::ChannelPan(t - 1)], 0, 127, 64);
        const int32_t prologue[13] = {1802654797, 0, 0, 0, 0, 0, 192 + channel, program, 0, 176 + channel, 10, pan, 0};
        for (int32_t v : prologue) list.push_back({v, false});
        w.deltas[static_cast<size_t>(t)].assign(1, {12, 0});
    }
}

QByteArray BuildMidiFileBytes() {
    // The track lists of a long score are large: they go back to the system
    // once the file's bytes are made, or when the export fails.
    struct FreeTracks {
        ~FreeTracks() {
            for (auto& list : writer().tracks) std::vector<Entry>().swap(list);
        }
    } freeTracks;
    ResetMidiWriter();
    BuildMidiHeader();
    CompileExport();
    RenderMidiTracks();
    WriterState& w = writer();
    for (int t = 1; t <= w.parts; ++t) closeTrack(t);

    QByteArray file = w.header;
    for (int t = 1; t <= w.parts; ++t)
        for (const Entry& e : trackList(t)) appendEntryBytes(file, e);
    return file;
}

bool WriteMidiFile(const QString& path) {
    const QByteArray bytes = BuildMidiFileBytes();
    QString error;
    if (writeFileAtomic(path, bytes, &error)) return true;
    prompts().ask(error, QString(), PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

}  // namespace lumi
