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
    for (int t : tracks) {
        SnapTrackToGrid(t);
        EndOverlappedNotes(t);
        LeadingTimeAsRest(t);
        LimitTrackLength(t, static_cast<int64_t>(systems) * barsPerSystem);
    }
    InsertStartOffset(tracks);
    PadTrackEnds(tracks);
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
        if (bestScore < 0 || score < bestScore) {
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
    // The picked tempo, else the file's first; a file without one plays at
    // the Standard MIDI File default of 120.
    int tempo = 120;
    if (s.options.ImportTempoChoice != 0)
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
    BuildScaleTable();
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
}

}  // namespace lumi
