// The conversion of the read event rings into a score: the options window,
// the metre, the normalisation of every track, the choice of voices, the
// score's settings, and the placement.
#include "midiimport.h"

#include "keycell.h"
#include "editing/barlines.h"
#include "editing/clickedit.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/prompts.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

std::shared_ptr<MidiImportWindows>& windowsSlot() {
    static std::shared_ptr<MidiImportWindows> w;
    return w;
}

// The quarter notes of a bar for a metre, as the layout can lay it out
// (two, three or four); 0 when the metre has no such bar.
int quartersOfMetre(int top, int bottom) {
    if (top <= 0 || bottom <= 0) return 0;
    if ((top * 4) % bottom != 0) return 0;
    const int q = top * 4 / bottom;
    // 12/8 makes bars of six quarters.
    return (q >= 2 && q <= 4) || (q == 6 && bottom == 8) ? q : 0;
}

// The key code of a key signature's sharps (above 0) or flats.
int keyCodeOfSharpsFlats(int sf) { return (((7 * sf) % 12 + 12) % 12 + 2) % 12; }

// The fewest sharps or flats that write a key code.
int signatureSize(int keyCode) {
    int best = 8;
    for (int sf = -7; sf <= 7; ++sf)
        if (keyCodeOfSharpsFlats(sf) == keyCode) best = std::min(best, std::abs(sf));
    return best;
}

// A tick of the file on the sixteenth grid of the normalised tracks (as
// the tracks' own events are snapped), after the chosen start offset.
int64_t scoreTick(int64_t fileTick) {
    const MidiImportState& s = midiImport();
    const double grid = s.TicksPerQuarter / 4.0;
    const int64_t snapped = grid > 0 ? static_cast<int64_t>(std::llround(std::floor(fileTick / grid + 0.5) * grid)) : fileTick;
    return snapped + static_cast<int64_t>(s.options.ImportStartBeat) * s.TicksPerQuarter;
}

// Meta events of all tracks by tick; of those at one tick, the last read last.
std::vector<MidiImportState::MetaAt> inTickOrder(std::vector<MidiImportState::MetaAt> v) {
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    return v;
}

// The first note-on of the tracks, in the file's ticks; -1 without one.
int64_t firstNoteTick(const std::vector<int>& tracks) {
    const MidiImportState& s = midiImport();
    int64_t first = -1;
    for (int t : tracks) {
        EventNode* head = s.TrackHeads[static_cast<size_t>(t)];
        int64_t tick = head->时间;
        for (EventNode* n = head->下节点; n != head; n = n->下节点) {
            if (n->类别 == 1) {
                if (first < 0 || tick < first) first = tick;
                break;
            }
            tick += n->时间;
        }
    }
    return first;
}

// The bars of the normalised tracks: the opening metre from the start, each
// later time signature from its tick on (the bar it interrupts ends there,
// so every bar begins on the file's downbeat); the tempo in force at the
// first note, then each later tempo from the bar it falls in.
void BuildBarMap(int64_t end, int64_t firstNote) {
    MidiImportState& s = midiImport();
    s.Bars.clear();
    const int32_t d = s.TicksPerQuarter;
    if (d <= 0 || s.ImportBarBeats <= 0) return;
    struct Metre {
        int64_t tick;
        int top, bottom;
        int64_t length;  // of a whole bar, in ticks
    };
    std::vector<Metre> changes;
    if (s.options.ImportMetreTop == 0 && s.MetrePresent) {
        for (const auto& e : inTickOrder(s.MetreEvents)) {
            if (e.tick <= s.OpeningMetreTick) continue;
            const int q = quartersOfMetre(e.a, e.b);
            const int plain = e.a >= 2 && e.a <= 4 ? e.a : 4;
            // Nine eighths make bars of four and a half quarters, as at the start.
            const Metre m = e.a == 9 && e.b == 8 && d % 4 == 0 ? Metre{scoreTick(e.tick), 9, 8, int64_t{d} / 2 * 9}
                            : q != 0 ? Metre{scoreTick(e.tick), e.a, e.b, int64_t{q} * d}
                                     : Metre{scoreTick(e.tick), plain, 4, int64_t{plain} * d};
            // Of several at one tick the last read is in force.
            if (!changes.empty() && changes.back().tick == m.tick) changes.back() = m;
            else changes.push_back(m);
        }
    }
    const SettingsArray& set = model().Settings;
    const int64_t opening = s.ImportBarEighths > 0 ? int64_t{d} / 2 * s.ImportBarEighths : int64_t{s.ImportBarBeats} * d;
    Metre now{0, set.whole(S::BeatsPerBar), set.whole(S::BeatUnit), opening};
    size_t next = 0;
    for (int64_t pos = 0; pos < end;) {
        while (next < changes.size() && changes[next].tick <= pos) now = changes[next++];
        int64_t length = now.length;
        if (next < changes.size() && pos + length > changes[next].tick) length = changes[next].tick - pos;
        s.Bars.push_back({pos, static_cast<int32_t>(length), now.top, now.bottom, 0, 0});
        pos += length;
    }
    // Tempo: a chosen one for the whole piece, else the file's.
    int tempo = 120;
    std::vector<MidiImportState::MetaAt> later;
    if (s.options.ImportTempoChoice != 0) {
        tempo = s.options.ImportTempoChoice;
    } else {
        for (const auto& e : inTickOrder(s.TempoEvents)) {
            if (e.tick <= std::max<int64_t>(firstNote, 0)) tempo = e.a;
            else later.push_back(e);
        }
    }
    // Each bar takes the last tempo that falls in it, or keeps the one before.
    std::vector<int> fallsIn(s.Bars.size(), 0);
    for (const auto& e : later) {
        const int64_t at = scoreTick(e.tick);
        auto it = std::upper_bound(s.Bars.begin(), s.Bars.end(), at, [](int64_t t, const auto& b) { return t < b.start; });
        if (it != s.Bars.begin()) fallsIn[static_cast<size_t>(it - s.Bars.begin()) - 1] = e.a;
    }
    for (size_t k = 0; k < s.Bars.size(); ++k) {
        if (fallsIn[k] != 0) tempo = fallsIn[k];
        s.Bars[k].tempo = tempo;
    }
}

// The key of each bar: the opening key, then each later key signature of
// the file from the first bar line at or after it.
void SetBarKeys(int openingKey) {
    MidiImportState& s = midiImport();
    for (auto& b : s.Bars) b.key = openingKey;
    if (s.options.KeyChosen != 0 || s.KeyEvents.empty()) return;
    const int64_t opening = s.OpeningKeyTick;
    std::vector<int> from(s.Bars.size(), -1);
    for (const auto& e : inTickOrder(s.KeyEvents)) {
        if (e.tick <= opening) continue;
        const int64_t at = scoreTick(e.tick);
        auto it = std::lower_bound(s.Bars.begin(), s.Bars.end(), at, [](const auto& b, int64_t t) { return b.start < t; });
        if (it != s.Bars.end()) from[static_cast<size_t>(it - s.Bars.begin())] = keyCodeOfSharpsFlats(e.a);
    }
    int key = openingKey;
    for (size_t k = 0; k < s.Bars.size(); ++k) {
        if (from[k] >= 0) key = from[k];
        s.Bars[k].key = key;
    }
}

void setMetre(int top, int bottom, int barBeats) {
    Model& m = model();
    m.Settings[S::BeatsPerBar] = static_cast<float>(top);
    m.Settings[S::BeatUnit] = static_cast<float>(bottom);
    m.SettingsMarkers[0].BeatsPerBar() = top;
    m.SettingsMarkers[0].BeatUnit() = bottom;
    midiImport().ImportBarBeats = barBeats;
    midiImport().ImportBarEighths = 0;
}

}  // namespace

MidiImportWindows& midiImportWindows() {
    static MidiImportWindows none;
    return windowsSlot() ? *windowsSlot() : none;
}

void setMidiImportWindows(std::shared_ptr<MidiImportWindows> w) { windowsSlot() = std::move(w); }

void ResetMidiImport() {
    Model& m = model();
    Newclear();
    resetMidiImportState();
    m.ScoreGrid.create(m.FirstColumn - 2, m.ColumnLimit + 2, -15, 17 + 16);
    SetLineCount(17);
    m.Settings[S::KeyboardTranspose] = static_cast<float>(m.KeyOffsets[0]);
    Dopuhao(0, 0, 0);
    m.Settings[S::LastClefKey] = 0;
    m.Settings[S::Modified] = 1;
    if (m.Settings.whole(S::ClearSelectionPending) == 1) {
        m.Settings[S::ClearSelectionPending] = 0;
        services().Drawwn(0);
        Drawclear();
    }
}

void ApplyFileMetre() {
    const MidiImportState& s = midiImport();
    // No time signature: the Standard MIDI File default of 4/4.
    if (!s.MetrePresent || s.ImportInfo.MetreTop == 0) {
        setMetre(4, 4, 4);
        return;
    }
    const int q = s.ImportInfo.MetreTop;
    // 9/8: bars of nine eighths, which the layout sets like bars of four.
    if (s.FileMetreTop == 9 && s.FileMetreBottom == 8 && s.TicksPerQuarter % 4 == 0) {
        setMetre(9, 8, 4);
        midiImport().ImportBarEighths = 9;
        return;
    }
    if (quartersOfMetre(s.FileMetreTop, s.FileMetreBottom) == q)
        setMetre(s.FileMetreTop, s.FileMetreBottom, q);
    else
        setMetre(q, 4, q);
}

void ApplyChosenMetre() {
    const MidiImportOptions& o = midiImport().options;
    const int q = quartersOfMetre(o.ImportMetreTop, o.ImportMetreBottom);
    if (q != 0)
        setMetre(o.ImportMetreTop, o.ImportMetreBottom, q);
    else if (o.ImportMetreTop >= 2 && o.ImportMetreTop <= 4)
        setMetre(o.ImportMetreTop, 4, o.ImportMetreTop);
}

void AnalyseMidiTracks(int trackCount) {
    MidiImportState& s = midiImport();
    midiImportWindows().showOptions();
    ApplyFileMetre();
    if (s.options.ImportMetreTop != 0) ApplyChosenMetre();
    // Only the tracks that become voices are worked on; the others are
    // dropped unread, so a track the score never shows costs nothing.  Every
    // voice goes through the same steps, the first track too, so a format-0
    // file reads like the same music written as format 1.
    const std::vector<int> tracks = VoiceCandidates(trackCount);
    // No voice runs longer than the score's lines can hold for this many
    // parts: a stray huge delta time cannot make millions of tied pieces.
    const int systems = (kLastLineMax + 1) / std::max<int>(1, static_cast<int>(tracks.size())) + 1;
    const int barsPerSystem = s.ImportBarBeats == 2 ? 6 : s.ImportBarBeats == 3 ? 4 : 3;
    const int64_t first = firstNoteTick(tracks);
    for (int t : tracks) {
        SnapTrackToGrid(t);
        EndOverlappedNotes(t);
        LeadingTimeAsRest(t);
        LimitTrackLength(t, static_cast<int64_t>(systems) * barsPerSystem);
    }
    InsertStartOffset(tracks);
    PadTrackEnds(tracks);
    int64_t end = 0;
    if (!tracks.empty())
        for (EventNode* n : ringEvents(s.TrackHeads[static_cast<size_t>(tracks.front())])) end += n->时间;
    BuildBarMap(end, first);
    for (int t : tracks) NormaliseTrack(t);
}

std::vector<int> VoiceCandidates(int trackCount) {
    const MidiImportState& s = midiImport();
    std::vector<int> order, out;
    if (s.VoiceTracks.empty()) {
        for (int t = 1; t <= trackCount; ++t)
            if (s.ImportInfo.DrumTrack[static_cast<size_t>(t)] == 0) order.push_back(t);
    } else {
        for (int t : s.VoiceTracks)
            if (t >= 1 && t <= trackCount) order.push_back(t);
    }
    for (int t : order) {
        if (TrackHasNotes(t) != 1 || std::find(out.begin(), out.end(), t) != out.end()) continue;
        out.push_back(t);
        if (static_cast<int>(out.size()) == kMidiVoiceMax) break;
    }
    return out;
}

int TrackHasNotes(int track) {
    const MidiImportState& s = midiImport();
    if (track < 0 || static_cast<size_t>(track) >= s.TrackHeads.size() || !s.TrackHeads[static_cast<size_t>(track)])
        return 0;
    for (EventNode* n : ringEvents(s.TrackHeads[static_cast<size_t>(track)]))
        if (n->类别 == 1) return 1;
    return 0;
}

void SelectMidiVoices(int trackCount) {
    MidiImportState& s = midiImport();
    s.VoiceSourceTracks = VoiceCandidates(trackCount);
    // Heads move down to the voice indices.
    const std::vector<EventNode*> heads = s.TrackHeads;
    const MidiImportInfo info = s.ImportInfo;
    int kept = -1;
    for (int t : s.VoiceSourceTracks) {
        ++kept;
        s.TrackHeads[static_cast<size_t>(kept)] = heads[static_cast<size_t>(t)];
        s.ImportInfo.TrackProgram[static_cast<size_t>(kept)] = info.TrackProgram[static_cast<size_t>(t)];
        s.ImportInfo.DrumTrack[static_cast<size_t>(kept)] = info.DrumTrack[static_cast<size_t>(t)];
    }
    s.LastVoiceIndex = kept;
}

void SetImportTempo(int value) {
    Model& m = model();
    m.Settings[S::Tempo] = static_cast<float>(value);
    m.SettingsMarkers[0].Tempo() = value;
}

void SetVoiceDrumFlag(int voice) {
    Model& m = model();
    m.Settings[S::DrumFlag(voice)] = 0;
    m.SettingsMarkers[0].DrumFlags(voice) = 0;
}

void SetVoiceProgram(int program, int voice) {
    Model& m = model();
    m.Settings[S::PartProgram(voice)] = static_cast<float>(program);
    m.SettingsMarkers[0].PartPrograms(voice) = program;
}

int GuessImportKey() {
    MidiImportState& s = midiImport();
    int best = 0, bestScore = -1;
    EventNode* head = s.TrackHeads.empty() ? nullptr : s.TrackHeads[0];
    for (int k = 11; k >= 0; --k) {
        s.ImportKey = k;
        BuildScaleTable();
        int score = 0;
        if (head)
            for (EventNode* n = head->下节点; n != head && score <= 100; n = n->下节点) score += AccidentalOf(n->音高);
        // Of keys that fit the notes alike, the one with fewer sharps or
        // flats: a tune in A minor with its G sharps is in C, not in G.
        if (bestScore < 0 || score < bestScore || (score == bestScore && signatureSize(k) < signatureSize(best))) {
            bestScore = score;
            best = k;
        }
    }
    return best;
}

void ApplyMidiImportSettings(int lastVoiceIndex) {
    MidiImportState& s = midiImport();
    Model& m = model();
    m.Settings[S::VoiceCount] = static_cast<float>(lastVoiceIndex + 1);
    services().XXSZ_Click();
    // The picked tempo, else the file's tempo in force at the first note; a
    // file without one plays at the Standard MIDI File default of 120.
    int tempo = 120;
    if (!s.Bars.empty())
        tempo = s.Bars.front().tempo;
    else if (s.options.ImportTempoChoice != 0)
        tempo = s.options.ImportTempoChoice;
    else if (s.TempoPresent && s.ImportInfo.Tempos[0] != 0)
        tempo = s.ImportInfo.Tempos[0];
    SetImportTempo(tempo);
    for (int p = 0; p <= lastVoiceIndex; ++p) {
        SetVoiceDrumFlag(p);
        SetVoiceProgram(s.ImportInfo.TrackProgram[static_cast<size_t>(p)], p);
    }
    if (lastVoiceIndex < 0) return;
    if (s.options.KeyChosen != 0)
        s.ImportKey = s.options.ImportKeyChoice;
    else if (s.ImportInfo.KeyPresent == 1)
        s.ImportKey = s.ImportInfo.KeyCode;
    else
        s.ImportKey = GuessImportKey();
    for (int j = 0; j < m.Settings.whole(S::VoiceCount); ++j) {
        ScoreCell& key = m.ScoreGrid(m.FirstColumn, Row::KeyCell, j);
        if (key.Code == 0) m.ScoreGrid(m.FirstColumn, Row::FillCounter, j).Code += 1;
        key.Code = CellCode::KeyCell;
        key.Degree = static_cast<uint8_t>(s.ImportKey);
        m.KeyOffsets[j] = s.ImportKey - 2;
    }
    SetBarKeys(s.ImportKey);
    BuildScaleTable();
}

// The metre and tempo changes of the file, written as a user's change at a
// bar line writes them: the settings record of the bar line's marker holds
// the settings in force from there on.  A metre change is then shown on the
// page where it happens.
void WriteImportChanges() {
    MidiImportState& s = midiImport();
    Model& m = model();
    if (s.Bars.size() < 2) return;
    // The markers are the bar-row signs of each system's last line, numbered
    // in reading order from 1 (record 0 is the score's start).
    const int voices = std::max(1, m.Settings.whole(S::VoiceCount));
    const ScoreGridArray& g = m.ScoreGrid;
    int markers = 0;
    const int lastLine = std::min(m.Settings.whole(S::LastLine), g.lastLine());
    for (int j = voices - 1; j <= lastLine; j += voices)
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c)
            if (g.contains(c, Row::BarRow, j) && g.code(c, Row::FillCounter, j) != 0 && isMarkerCode(g.code(c, Row::BarRow, j)))
                ++markers;
    bool metreChanged = false;
    for (size_t b = 1; b < s.Bars.size(); ++b) {
        const auto& now = s.Bars[b];
        const auto& before = s.Bars[b - 1];
        if (now.top == before.top && now.bottom == before.bottom && now.tempo == before.tempo) continue;
        // Bar b begins after the b-th bar line, whose marker is number b.
        const int k = static_cast<int>(b);
        if (k > markers || k > kMarkerLast) break;
        SettingsRecord& r = m.SettingsMarkers[k];
        r = m.SettingsMarkers[0];
        r.OwnSettings() = 1;
        r.LinkedRecord() = 0;
        r.BeatsPerBar() = now.top;
        r.BeatUnit() = now.bottom;
        r.Tempo() = now.tempo;
        if (now.top != s.Bars.front().top || now.bottom != s.Bars.front().bottom) metreChanged = true;
    }
    if (metreChanged) m.Settings[S::MetreChangeSwitch] = 1;
}

void ConvertMidiTracks(int trackCount) {
    MidiImportState& s = midiImport();
    AnalyseMidiTracks(trackCount);
    SelectMidiVoices(trackCount);
    ApplyMidiImportSettings(s.LastVoiceIndex);
    if (s.LastVoiceIndex == -1) {
        prompts().ok(QStringLiteral("不支持的格式"), QStringLiteral("出錯了"));
        Newclear();
        jxjx_Click();
        return;
    }
    PlaceMidiVoices(s.LastVoiceIndex);
    WriteImportChanges();
}

}  // namespace lumi
