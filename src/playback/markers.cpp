/*
 * Makes a settings record current by copying its fields from the model's SettingsMarkers into the
 * Settings array. ApplySettingsMarker finds the record through a cell of the score grid, while
 * ApplyInitialSettings takes record 0 directly. Both leave Settings untouched when the record's
 * OwnSettings is not 1, and in mode 0 both ask for program changes last, after the copy is
 * complete.
 */
#include "markers.h"

#include "model/model.h"

namespace lumi {

int16_t ApplySettingsMarker(int column, int row, int line, int mode) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ScoreGridArray& g = m.ScoreGrid;
    // The start marker is record 0.  Written only when it is not, so that a
    // repaint that changes nothing leaves the grid unwritten.
    if (column == m.FirstColumn && row == Row::BarRow && line == 0 && g.get(column, row, line).Duration != 0)
        g(column, row, line).Duration = 0;
    // The cell's Duration carries the record number. It is checked before the lookup, so a number
    // outside 0..kMarkerLast throws while Settings is still unchanged.
    const int n = toInt32(g.get(column, row, line).Duration);
    if (n < 0 || n > kMarkerLast) throw VbError(VbErr::Subscript, "settings marker number");
    SettingsRecord& r = m.SettingsMarkers[n];
    if (r.OwnSettings() != 1) return 0;
    s[S::BeatsPerBar] = static_cast<float>(r.BeatsPerBar());
    s[S::BeatUnit] = static_cast<float>(r.BeatUnit());
    s[S::Tempo] = static_cast<float>(r.Tempo());
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    const int voices = std::max(1, s.whole(S::VoiceCount));
    const int last = mode == 3 ? line % voices : 20;
    for (int i = 0; i <= last; ++i) {
        s[S::PartProgram(i)] = static_cast<float>(r.PartPrograms(i));
        s[S::BeatAccent(i)] = static_cast<float>(r.BeatAccents(i));
        s[S::DrumFlag(i)] = static_cast<float>(r.DrumFlags(i));
        s[S::PartWait(i)] = static_cast<float>(r.PartWaits(i));
        s[S::PartLevel(i)] = static_cast<float>(r.PartLevels(i));
    }
    // The program table's entry 20 lies on the octave register: the record's own
    // register field has the last word.
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    if (mode == 0) services().SendProgramChanges(line % voices);
    return 1;
}

void ApplyInitialSettings(int mode) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    SettingsRecord& r = m.SettingsMarkers[0];
    if (r.OwnSettings() != 1) return;
    s[S::BeatsPerBar] = static_cast<float>(r.BeatsPerBar());
    s[S::BeatUnit] = static_cast<float>(r.BeatUnit());
    s[S::Tempo] = static_cast<float>(r.Tempo());
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    for (int i = 0; i <= 20; ++i) {
        s[S::BeatAccent(i)] = static_cast<float>(r.BeatAccents(i));
        // Other modes keep the current programs. In mode 0 entry 20 overwrites the octave
        // register, which is why that is written again after the loop.
        if (mode == 0) s[S::PartProgram(i)] = static_cast<float>(r.PartPrograms(i));
        s[S::DrumFlag(i)] = static_cast<float>(r.DrumFlags(i));
        s[S::PartWait(i)] = static_cast<float>(r.PartWaits(i));
        s[S::PartLevel(i)] = static_cast<float>(r.PartLevels(i));
    }
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    if (mode == 0) services().SendProgramChanges(1);
}

}  // namespace lumi
