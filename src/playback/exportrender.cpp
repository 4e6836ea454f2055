#include "exportrender.h"

#include "compiler.h"
#include "markers.h"
#include "smfwriter.h"

#include "model/model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace lumi {

namespace {

// Settings[670]: the live player's start-times flag, cleared before the walk.
constexpr int kStartTimesFlag = 670;
// A walk that takes more cycles than this is caught in the score's
// navigation; the export stops instead of rendering for ever.
constexpr long long kWalkCycleLimit = 50'000'000;

struct Note {
    int32_t on = 0;
    int velocity = 0;
    int32_t off = 0;
};

struct RenderState {
    std::array<int, 21> channel{};
    std::array<float, 17> channelProgram{};
    std::array<int, 21> column{}, lineBase{}, line{}, done{};
    std::array<float, 21> stepValue{}, stepSounding{}, stepNoteValue{};
    std::array<int, 21> chordCount{};
    // The time of the empty bar the part has just walked through (the bar sign
    // it reached column by column), written before the next events, also when
    // the sign sends the part elsewhere.
    std::array<float, 21> pendingRest{};
    // How far the part's track runs ahead of the part's place in the score, in
    // ticks: a tie's start note holds the time of the whole tie, so the bar
    // lines it crosses lie that much before the track's end.
    std::array<double, 21> ahead{};
    // The sounding cells of the current column; a column holds at most one per row.
    std::vector<Note> notes;
    // The cells whose pass counts the walk changes (volta starts, measure repeats).
    std::set<std::tuple<int, int, int>> touched;
    // Whether the score has a jump mark: only a jump mark reads the count of
    // jumps back to the start.
    bool jumpMarks = false;
};

RenderState& state() {
    static RenderState r;
    return r;
}

int partCount() { return std::clamp(model().Settings.whole(S::VoiceCount), 1, 16); }

int partIndex(int t) {
    if (t < 0 || t > 20) throw VbError(VbErr::Subscript, "part index");
    return t;
}

const ScoreCell& at(int c, int r, int l) {
    static const ScoreCell none;
    const ScoreGridArray& g = model().ScoreGrid;
    return g.contains(c, r, l) ? g.get(c, r, l) : none;
}

// Entry (a, b) of part t's slice of RepeatTable; none for a number the table has no room for.
RepeatEntry* entry(int a, int b, int t) {
    if (b < 0 || b > 66) return nullptr;
    return &model().repeatEntry(a, b, 1, t);
}

int dataByte(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 127) return 127;
    return static_cast<int>(roundHalfEven(v));
}

bool isSounding(int code) {
    switch (code) {
        case 20: case -1: case 1: case 2: case 3: case -2: case -3: case -5: case -6: return true;
        default: return false;
    }
}

// The duration mark's factor of the note's written value against a quarter.
float markFactor(int code) {
    switch (code) {
        case CellCode::DurationLine1: return 0.5f;
        case CellCode::DurationLine2: return 0.25f;
        case CellCode::DurationLine3: return 0.125f;
        case CellCode::Dash1: return 2.0f;
        case CellCode::Dash2: return 3.0f;
        case CellCode::Dash3: return 4.0f;
        default: return 1.0f;
    }
}

void moveTo(int t, int column, int line) {
    RenderState& s = state();
    s.column[t] = column;
    s.lineBase[t] = line - t + 1;
    s.line[t] = s.lineBase[t] + t - 1;
}

void jumpTo(int t, const RepeatEntry* target) {
    if (target) moveTo(t, target->v[1], target->v[3]);
}

// A repeat end (or the end half of 249): taken once, back to its repeat start.
void repeatEnd(int t, int ownNumber, int startNumber) {
    Model& m = model();
    RepeatEntry* own = entry(2, ownNumber, t);
    if (!own || own->v[0] != 0) return;
    own->v[0] = 1;
    jumpTo(t, entry(1, startNumber, t));
    if (state().column[t] == m.FirstColumn && state().line[t] == 0) m.Settings[S::StartJumpCount] += 1;
}

void navigate(int t) {
    Model& m = model();
    RenderState& s = state();
    SettingsArray& set = m.Settings;
    const int c = s.column[t], l = s.line[t];
    ScoreGridArray& g = m.ScoreGrid;

    if (at(c, Row::Volta, l).Code == CellCode::VoltaStart) {
        ScoreCell& jm = g(c, Row::Volta, l);
        s.touched.emplace(c, Row::Volta, l);
        const float starts = set[S::StartJumpCount], ds = set[S::DsJumpCount], dc = set[S::DcJumpCount];
        if (starts != static_cast<float>(jm.Velocity)) {
            jm.Velocity = static_cast<uint8_t>(std::clamp(static_cast<int>(starts), 0, 255));
            if (jm.Key > 1) jm.Key -= 1;
        }
        if (ds != static_cast<float>(jm.SoundLength)) {
            jm.SoundLength = static_cast<int16_t>(std::clamp(static_cast<int>(ds), -32768, 32767));
            jm.Key = 1;
        }
        if (dc != jm.Duration) {
            jm.Duration = dc;
            jm.Key = 1;
        }
        if (jm.Key < 255) jm.Key += 1;
        const int pass = jm.Key - 1;
        const QString text = jm.Text;
        bool fires = false;
        for (int i : {0, 2, 4, 6}) {
            if (i >= text.size()) continue;
            // A character that is not a digit counts as 0.
            const int v = text[i].isDigit() ? text[i].digitValue() : 0;
            if (v == pass) fires = true;
        }
        if (fires) jumpTo(t, entry(10, at(c, Row::BarRow, l).Degree, t));
        return;
    }

    const ScoreCell& measure = at(c, Row::Melody, l);
    if (measure.Code == CellCode::MeasureRepeat) {
        ScoreCell& mr = g(c, Row::Melody, l);
        s.touched.emplace(c, Row::Melody, l);
        if (mr.Aux == 1) {
            mr.Aux = 0;
            moveTo(t, mr.Velocity, mr.SoundLength);
        } else {
            mr.Aux = 1;
        }
    }

    const ScoreCell& bar = at(s.column[t], Row::BarRow, s.line[t]);
    switch (bar.Code) {
        case 242: repeatEnd(t, bar.Aux, bar.Degree); break;
        case 249: repeatEnd(t, bar.RepeatEndNumber, bar.MatchedStart); break;
        case 243: {
            RepeatEntry* once = entry(3, 0, t);
            if (once->v[0] == 0) {
                once->v[0] = 1;
                jumpTo(t, entry(2, 0, t));
            }
            break;
        }
        case 244:
            if (entry(5, 0, t)->v[0] == 1 || entry(6, 0, t)->v[0] == 1) s.done[t] = 1;
            break;
        case 245: {
            entry(2, 0, t)->v[0] = 0;
            entry(3, 0, t)->v[0] = 0;
            RepeatEntry* taken = entry(5, 0, t);
            if (taken->v[0] == 0) {
                taken->v[0] = 1;
                jumpTo(t, entry(7, 0, t));
                set[S::DsJumpCount] += 1;
            }
            break;
        }
        case 246: {
            entry(2, 0, t)->v[0] = 0;
            entry(3, 0, t)->v[0] = 0;
            RepeatEntry* taken = entry(6, 0, t);
            if (taken->v[0] == 0) {
                taken->v[0] = 1;
                s.column[t] = m.FirstColumn;
                s.lineBase[t] = 0;
                s.line[t] = t - 1;
                set[S::DcJumpCount] += 1;
            }
            break;
        }
        default: break;
    }
}

// Everything the walk's next steps depend on: where each part stands, the
// repeat table, the jump counters and the pass counts kept in cells.  The
// walk is determined by it, so the same value twice means the walk runs in a
// circle and never ends.  The count of jumps back to the start grows on every
// round of some circles; it counts only where a jump mark compares it with
// the copy in its byte, so it is left out when no jump mark can see it: with
// none in the score, or once it is past what a byte holds (every jump mark
// then finds it changed, whatever its value).
uint64_t walkFingerprint(int parts) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    Model& m = model();
    RenderState& s = state();
    for (int t = 1; t <= parts; ++t) {
        mix(static_cast<uint32_t>(s.column[t]));
        mix(static_cast<uint32_t>(s.lineBase[t]));
        mix(static_cast<uint32_t>(s.done[t]));
        for (int a = 0; a <= 12; ++a)
            for (int b = 0; b <= 66; ++b) {
                const RepeatEntry& e = m.repeatEntry(a, b, 1, t);
                mix((static_cast<uint64_t>(static_cast<uint16_t>(e.v[0])) << 48) |
                    (static_cast<uint64_t>(static_cast<uint16_t>(e.v[1])) << 32) |
                    (static_cast<uint64_t>(static_cast<uint16_t>(e.v[2])) << 16) | static_cast<uint16_t>(e.v[3]));
            }
    }
    const SettingsArray& set = m.Settings;
    const float starts = set[S::StartJumpCount];
    const bool startsSeen = s.jumpMarks && starts <= 255;
    for (int i : {S::StartJumpCount, S::DsJumpCount, S::DcJumpCount}) {
        uint32_t bits;
        const float v = i == S::StartJumpCount && !startsSeen ? -1.0f : set[i];
        std::memcpy(&bits, &v, sizeof bits);
        mix(bits);
    }
    for (const auto& [c, r, l] : s.touched) {
        const ScoreCell& x = at(c, r, l);
        uint32_t dur;
        std::memcpy(&dur, &x.Duration, sizeof dur);
        mix((static_cast<uint64_t>(x.Key) << 40) | (static_cast<uint64_t>(x.Velocity) << 32) |
            (static_cast<uint64_t>(static_cast<uint16_t>(x.SoundLength)) << 16) | x.Aux);
        mix(dur);
    }
    return h;
}

bool hasJumpMarks(int parts) {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    const int last = std::min(m.Settings.whole(S::LastLine), g.lastLine());
    for (int t = 1; t <= parts; ++t)
        for (int l = std::max(t - 1, g.firstLine()); l <= last; l += parts) {
            if (!g.lineAllocated(l)) continue;
            for (int c = m.FirstColumn; c <= m.ColumnLimit - 1; ++c)
                if (at(c, Row::Volta, l).Code == CellCode::VoltaStart) return true;
        }
    return false;
}

// The note-off of key 0 on the part's channel that ends a part whose notes never stop.
void closingNoteOff(int t) {
    AppendTrackEntry(t, 128 + state().channel[t]);
    AppendTrackEntry(t, 0);
    AppendTrackEntry(t, 0);
    AppendDelta(t, 0);
}

// The metre the file has declared so far: the opening one (the first
// track's time signature), then each change the walk wrote.
struct DeclaredMetre {
    float beats = 0, unit = 0;
};
DeclaredMetre& declaredMetre() {
    static DeclaredMetre d;
    return d;
}

// The program change and the tempo of a marker with settings of its own, at
// the bar line itself: a tied note sounding across it does not delay them.
void markerEvents(int t, int c, int l) {
    const Model& m = model();
    const ScoreCell& bar = at(c, Row::BarRow, l);
    // A marker numbered beyond the last settings record has no settings to apply.
    const double number = std::isnan(bar.Duration) ? -1.0 : roundHalfEven(bar.Duration);
    if (number < 0 || number > kMarkerLast) return;
    if (ApplySettingsMarker(c, Row::BarRow, l, 0) != 1) return;
    ExportChannelProgram(0);
    RenderState& s = state();
    std::vector<int32_t> program{192 + s.channel[t], dataByte(s.channelProgram[static_cast<size_t>(s.channel[t])])};
    std::vector<int32_t> tempo{255, 81, 3};
    const uint32_t us = TempoMicroseconds(m.Settings[S::Tempo]);
    for (int shift : {16, 8, 0}) tempo.push_back(static_cast<int32_t>((us >> shift) & 0xFF));
    std::vector<std::vector<int32_t>> events{program, tempo};
    // A metre change is a time signature of the file there, as the first
    // track's opening one is written.
    const float beats = m.Settings[S::BeatsPerBar], unit = m.Settings[S::BeatUnit];
    DeclaredMetre& declared = declaredMetre();
    if (beats != declared.beats || unit != declared.unit) {
        declared = {beats, unit};
        int halvings = 0;
        for (double u = unit; u >= 2 && halvings < 7; u /= 2) ++halvings;
        const double clocks = kMidiDivision / std::max<double>(unit, 1.0);
        events.push_back({255, 88, 4, std::clamp(static_cast<int32_t>(std::lround(beats)), 0, 255), halvings,
                          std::clamp(static_cast<int32_t>(std::lround(clocks)), 0, 255), 8});
    }
    InsertTrackEvents(t, std::max(0.0, s.ahead[t]), events);
}

}  // namespace

float ExportChannelProgram(int channel) {
    RenderState& s = state();
    const SettingsArray& set = model().Settings;
    const bool sixteen = set.whole(S::VoiceCount) == 16;
    int lastDrum = 0;
    for (int k = 0; k <= 15; ++k) {
        s.channel[k + 1] = k;
        if (set.whole(S::DrumFlag(k)) == 1) {
            s.channel[k + 1] = 9;
            lastDrum = k + 1;
        }
        s.channelProgram[static_cast<size_t>(s.channel[k + 1])] = set[S::PartProgram(k)];
        if (lastDrum == 0 || !sixteen) continue;
        // Sixteen parts leave no free channel: the parts between the drum part
        // and part 10 shift by one to give channel 9 up to it.
        const int d = lastDrum;
        for (int i = 0; i <= 15; ++i) {
            const int p = i + 1;
            if (p <= 10 && p > d && d < 10) {
                s.channel[p] = i - 1;
                s.channelProgram[static_cast<size_t>(i - 1)] = set[S::PartProgram(i)];
            } else if (p >= 10 && p < d && d > 10) {
                s.channel[p] = i + 1;
                s.channelProgram[static_cast<size_t>(i + 1)] = set[S::PartProgram(i)];
            }
        }
    }
    // As on the live output: a later part mapped to channel 9 (part 10, when it
    // is no percussion part) must not take the percussion channel's program.
    if (lastDrum != 0) s.channelProgram[9] = set[S::PartProgram(lastDrum - 1)];
    if (channel < 0 || channel > 16) return 0;
    return s.channelProgram[static_cast<size_t>(channel)];
}

int ExportChannel(int part) { return state().channel[static_cast<size_t>(partIndex(part))]; }
int ExportColumn(int t) { return state().column[static_cast<size_t>(partIndex(t))]; }
int ExportLine(int t) { return state().line[static_cast<size_t>(partIndex(t))]; }
bool ExportPartDone(int t) { return state().done[static_cast<size_t>(partIndex(t))] != 0; }

void ResetExportRenderer() {
    RenderState& s = state();
    SettingsRecord& opening = model().SettingsMarkers[0];
    declaredMetre() = {static_cast<float>(opening.BeatsPerBar()), static_cast<float>(opening.BeatUnit())};
    s.channel.fill(0);
    s.channelProgram.fill(0);
    s.column.fill(0);
    s.lineBase.fill(0);
    s.line.fill(0);
    s.done.fill(0);
    s.stepValue.fill(0);
    s.stepSounding.fill(0);
    s.stepNoteValue.fill(0);
    s.chordCount.fill(0);
    s.pendingRest.fill(0);
    s.ahead.fill(0);
    s.notes.clear();
}

void RenderMidiEvent(int t) {
    RenderState& s = state();
    partIndex(t);
    const SettingsArray& set = model().Settings;
    const int c = s.column[t], l = s.line[t];
    s.chordCount[t] = 0;
    s.notes.clear();
    if (const float rest = s.pendingRest[t]; rest > 0) {
        s.pendingRest[t] = 0;
        ExtendLastDelta(t, kMidiDivision * static_cast<double>(rest));
    }
    if (at(c, Row::FillCounter, l).Code == 0) return;
    if (at(c, Row::BarRow, l).Code != 0) {
        markerEvents(t, c, l);
        return;
    }

    const int ch = s.channel[t];
    // The column's own time in the bar: that of the note that decides the
    // track's time, or when none sounds that of a tied note held from before.
    double own = -1, heldOwn = -1;
    for (int row = -3; row <= 34; ++row) {
        const ScoreCell& cell = at(c, row, l);
        if (!isSounding(cell.Code)) continue;
        const float tied = ExportTiedOwnDuration(c, row, l);
        if (cell.Duration == 0) {
            if (heldOwn < 0 && tied >= 0) heldOwn = kMidiDivision * markFactor(at(c, row + 1, l).Code) * tied / 1000.0;
            continue;
        }
        if (s.notes.empty()) {
            if (tied >= 0) own = kMidiDivision * markFactor(at(c, row + 1, l).Code) * tied / 1000.0;
            s.stepValue[t] = cell.Duration;
            s.stepSounding[t] = static_cast<float>(cell.SoundLength) / 8.0f;
            s.stepNoteValue[t] = 4.0f / markFactor(at(c, row + 1, l).Code);
        }
        // A percussion part strikes its own drum key whatever pitch is written.
        const int key = ch == 9 ? dataByte(set[S::PartProgram(t - 1)]) : std::min<int>(cell.Key, 127);
        s.notes.push_back({144 + ch + 256 * key, std::min<int>(cell.Velocity, 127), 128 + ch + 256 * key});
    }
    s.chordCount[t] = static_cast<int>(s.notes.size());
    if (s.notes.empty()) {
        if (heldOwn > 0) s.ahead[t] -= roundHalfEven(heldOwn);
        return;
    }

    const int wait = set.whole(S::PartWait(t - 1));
    if (wait == 1) s.stepSounding[t] = 1;
    const double span = 384.0 / s.stepNoteValue[t] * s.stepValue[t] / 1000.0;
    // Only a tie's start note writes more time than its bar holds; the place in
    // the score otherwise follows the written (rounded) delta times.
    if (own >= 0) s.ahead[t] += roundHalfEven(span * s.stepSounding[t]) + roundHalfEven(span * (1.0 - s.stepSounding[t])) - roundHalfEven(own);
    const size_t last = s.notes.size() - 1;
    for (size_t k = 0; k <= last; ++k) {
        AppendNoteEntry(t, s.notes[k].on);
        AppendTrackEntry(t, s.notes[k].velocity);
        AppendDelta(t, k < last ? 0.0 : span * s.stepSounding[t]);
    }
    // Style 1 sounds each note for its whole span: its note-off ends the span,
    // so nothing of the part hangs on in the file.
    for (size_t k = 0; k <= last; ++k) {
        AppendNoteEntry(t, s.notes[k].off);
        AppendTrackEntry(t, 0);
        AppendDelta(t, k < last ? 0.0 : span * (1.0 - s.stepSounding[t]));
    }
}

void RenderMidiTracks() {
    Model& m = model();
    RenderState& s = state();
    m.Settings[kStartTimesFlag] = 0;
    s.lineBase.fill(0);
    s.line.fill(0);
    s.done.fill(0);
    s.pendingRest.fill(0);
    s.ahead.fill(0);
    ExportChannelProgram(0);
    const int parts = partCount();
    for (int t = 0; t <= parts; ++t) s.column[t] = m.FirstColumn - 1;
    s.touched.clear();
    s.jumpMarks = hasJumpMarks(parts);
    std::unordered_set<uint64_t> seen;

    for (long long cycle = 0;; ++cycle) {
        bool all = true;
        for (int t = 1; t <= parts; ++t) all = all && s.done[t] != 0;
        if (all) return;
        if (cycle >= kWalkCycleLimit) throw VbError(VbErr::Overflow, "Overflow");
        bool jumped = false;
        for (int t = 1; t <= parts; ++t) {
            if (s.done[t] == 1) continue;
            s.column[t] += 1;
            if (s.column[t] > m.ColumnLimit - 1) {
                s.column[t] = m.FirstColumn;
                s.lineBase[t] += parts;
                if (s.lineBase[t] + t - 1 > m.Settings.whole(S::LastLine)) {
                    s.done[t] = 1;
                    if (m.Settings.whole(S::PartWait(t - 1)) == 1) closingNoteOff(t);
                }
            }
            s.line[t] = s.lineBase[t] + t - 1;
            s.pendingRest[t] = at(s.column[t], Row::BarRow, s.line[t]).EmptyBarLength;
            const int column = s.column[t], line = s.line[t];
            navigate(t);
            jumped = jumped || s.column[t] != column || s.line[t] != line;
            RenderMidiEvent(t);
        }
        // Only a jump can bring the walk back to where it was.
        if (jumped && !seen.insert(walkFingerprint(parts)).second) throw VbError(VbErr::Overflow, "Overflow");
    }
}

}  // namespace lumi
