/*
 * Plays the compiled score in one long loop, PlayScore, which visits the parts in turn. For each
 * part PlayTrackStep first ends and starts what is due; then, if the part's queue has room, the
 * part advances one column, FollowRedirects may move it, and LoadChord appends what it finds
 * there. The parts share one PlayerState and some run flags in Settings. A queue holds the
 * sounding step at position -1 and the coming ones from 0 on, so starting a step means sending
 * position 0 and shifting. Times are PlayClock readings, from which clockUntilDue works out how
 * long the loop may rest.
 */
#include "player.h"

#include "channels.h"
#include "markers.h"
#include "midiport.h"
#include "model/geometry.h"
#include "model/model.h"
#include "platform/clock.h"
#include "platform/midiout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumi {

namespace {

// Stands in while no view is set, so callers of playerView() need no null test.
PlayerView g_nullView;
PlayerView* g_view = nullptr;

PlayerState& st() { return playerState(); }
SettingsArray& settings() { return model().Settings; }

// The number of parts the player walks: the score's, bounded by the channel tables.
int partCount() { return std::clamp(settings().whole(S::VoiceCount), 1, kPlayerParts); }

// A cell of the grid, or an empty one outside it: targets and lines come
// from the score and may point anywhere.
const ScoreCell& cellAt(int column, int row, int line) {
    static const ScoreCell empty;
    const ScoreGridArray& g = model().ScoreGrid;
    return g.contains(column, row, line) ? g.get(column, row, line) : empty;
}
// Outside the grid this gives nullptr rather than the shared empty cell of cellAt, which must stay
// empty for its other readers.
ScoreCell* writableCell(int column, int row, int line) {
    ScoreGridArray& g = model().ScoreGrid;
    return g.contains(column, row, line) ? &g(column, row, line) : nullptr;
}

// The RepeatTable entry of a part, or nullptr for numbers beyond the table.
RepeatEntry* entry(int kind, int number, int part) {
    if (kind < 0 || kind > 12 || number < 0 || number > 66 || part < 0 || part > 16) return nullptr;
    return &model().repeatEntry(kind, number, 1, part);
}
// v[0] is the entry's flag; v[1] and v[3] are the column and line that the jumps below use as a
// target. A number beyond the table reads as 0, the same as a flag not yet set, so a caller that
// must tell the two apart has to test entry() itself.
int16_t flag(int kind, int number, int part) {
    const RepeatEntry* e = entry(kind, number, part);
    return e ? e->v[0] : int16_t{0};
}
void setFlag(int kind, int number, int part, int16_t v) {
    if (RepeatEntry* e = entry(kind, number, part)) e->v[0] = v;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

void send(int32_t msg) { midiOut().shortMsg(static_cast<uint32_t>(msg)); }

// A note-on or note-off of a key on a channel; keys and velocities outside
// 0..127 come only from damaged cells and are held to the MIDI range.
int32_t noteMessage(int key, int velocity, int channel) {
    // The status byte is lowest, then key, then velocity: key 60, velocity 100 on channel 0 gives
    // 0x643C90. A note-off is built as a note-on with velocity 0, which MIDI treats as a release.
    return std::clamp(key, 0, 127) * 256 + std::clamp(velocity, 0, 127) * 65536 + 0x90 + (channel & 15);
}

// Ends the sounding notes of a part (position -1); marker slots and rests carry
// no note.  Each note-off goes out once: the note-on is struck off as it is sent.
void endSoundingNotes(int part) {
    PartQueue& q = st().Queue[static_cast<size_t>(part)];
    const size_t p = PartQueue::at(-1);
    const int n = std::clamp<int>(q.ChordSize[p], 0, kChordSlots);
    for (int s = 1; s <= n; ++s) {
        int32_t& on = q.NoteOn[static_cast<size_t>(s)][p];
        // A note-on with a velocity of at least 1 is 65536 or more. Rests (0), the settings-marker
        // value 1 and note-ons of velocity 0 lie below that and need no release.
        if (on < 65536) continue;
        send(q.NoteOff[static_cast<size_t>(s)][p]);
        on = 0;
    }
}

bool isNoteCode(int16_t code) {
    switch (code) {
        case 20: case -1: case 1: case 2: case 3: case -5: case -2: case -3: case -6: return true;
        default: return false;
    }
}

void moveTo(int part, int column, int line) {
    PlayerState& ps = st();
    ps.PartColumn[static_cast<size_t>(part)] = column;
    ps.LineBlockBase[static_cast<size_t>(part)] = line - part + 1;
    ps.PartLine[static_cast<size_t>(part)] = line;
}

// A line outside the map yields a row far above the screen, so the test for the four visible rows
// fails without reading past the map.
int lineDisplayRow(int line) {
    const Model& m = model();
    return line >= -1 && line <= 1999 ? m.LineDisplayMap[line] : -1000000;
}
int displayRowLine(int row) {
    const Model& m = model();
    return row >= -1 && row <= 1999 ? m.DisplayLineMap[row] : -1000000;
}
bool lineHidden(int line) {
    const Model& m = model();
    // The range test comes first because LineSettings may be indexed only from -1 to
    // kLineRecordLast; lines beyond that count as hidden.
    return line < -1 || line > kLineRecordLast || m.LineSettings[line].HideLine != 0;
}

// The play cursor of the step now sounding for part q, and the page switch
// when its line has left the systems shown.
void followStep(int col, int line) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    PlayerView& view = playerView();
    const int parts = std::max(1, s.whole(S::VoiceCount));
    const double top = s[S::FirstVisibleRow];
    const int row = rounded(lineDisplayRow(line) - top);
    const bool barEmpty = cellAt(col, Row::BarRow, line).Code == 0;
    // Column 0 marks a queue position without a step, as shiftQueue leaves it. Bar columns move no
    // cursor either.
    const bool drawable = col != 0 && !lineHidden(line) && barEmpty;
    if (row >= 0 && row <= 3) {
        if (drawable) {
            view.setAutoRedraw(false);
            view.setPlayCursorEnd(row, ColumnToX(col, line));
        }
        return;
    }
    if (s[S::PageSwitchOff] != 0) return;
    const double topWhole = std::trunc(top / parts) * parts;
    const double A = lineDisplayRow(line) - topWhole;
    const double B = line - std::trunc(displayRowLine(s.whole(S::FirstVisibleRow)) / static_cast<double>(parts)) * parts;
    // The last test keeps the page while the line is still in the topmost system. With 5 parts,
    // row 4 has no cursor line of its own, but A = 4 gives floor(4 / 5) * 5 = 0, so nothing
    // scrolls.
    if (!(A < 0 || B >= parts) || !barEmpty || std::floor(A / parts) * parts == 0) return;
    if (parts == 3) view.decrementOldLine();
    const int target = static_cast<int>(std::floor(B / parts)) * parts + displayRowLine(s.whole(S::FirstVisibleRow));
    view.setScrollValue(lineDisplayRow(target));
    view.LineCls();
    // If the first visible row is still behind the bar after its value was set, the scroll handler
    // is run directly.
    if (view.scrollValue() > s[S::FirstVisibleRow]) view.scrollChanged();
    if (drawable) {
        view.setAutoRedraw(false);
        view.setPlayCursorEnd(0, ColumnToX(col, line));
    }
}

// Shifts the queue one position down in two calls: notes and lengths first, columns and lines
// second. Between them PlayTrackStep still finds the place of the step it has just started at
// position 0 and hands it to followStep.
void shiftQueue(PartQueue& q, bool positions) {
    for (int i = 0; i <= 4; ++i) {
        const size_t from = PartQueue::at(i), to = PartQueue::at(i - 1);
        if (positions) {
            q.StepColumn[to] = q.StepColumn[from];
            q.StepLine[to] = q.StepLine[from];
            continue;
        }
        // Slots above the chord size keep stale values, so readers must stay within ChordSize.
        const int n = std::clamp<int>(q.ChordSize[from], 0, kChordSlots);
        for (int s = 1; s <= n; ++s) {
            q.NoteOn[static_cast<size_t>(s)][to] = q.NoteOn[static_cast<size_t>(s)][from];
            q.NoteOff[static_cast<size_t>(s)][to] = q.NoteOff[static_cast<size_t>(s)][from];
        }
        q.ChordSize[to] = q.ChordSize[from];
        q.StepDuration[to] = q.StepDuration[from];
        q.StepSoundLength[to] = q.StepSoundLength[from];
    }
    const size_t last = PartQueue::at(4);
    if (positions) {
        q.StepColumn[last] = 0;
        q.StepLine[last] = 0;
        return;
    }
    q.ChordSize[last] = 0;
    q.StepDuration[last] = 0;
    q.StepSoundLength[last] = 0;
    for (size_t s = 0; s <= kChordSlots; ++s) q.NoteOn[s][last] = q.NoteOff[s][last] = 0;
}

// Closing the output stops the sounding notes, and opening it again leaves it ready for use. No
// programs are sent here, so PlayScore sends them when it resumes.
void silence() {
    CloseMidiOut();
    OpenMidiOut();
}

// How long the player may rest before its next pass: clock milliseconds until
// the next note-off, step or end is due, or 0 when a pass has work now (a
// queue to fill, a step due).
double clockUntilDue() {
    PlayerState& ps = st();
    // Until the start times are set there is nothing to measure from, and the passes must go on
    // filling the queues.
    if (settings()[PS::StartTimesSet] == 0) return 0;
    const double now = PlayClock();
    const size_t sounding = PartQueue::at(-1);
    double next = std::numeric_limits<double>::infinity();
    bool freePart = false, dueStep = false;
    for (int q = 1; q <= partCount(); ++q) {
        const size_t i = static_cast<size_t>(q);
        if (ps.QueueFill[i] <= 3 && ps.PartFinished[i] != 1) return 0;
        const PartQueue& queue = ps.Queue[i];
        const double soundEnd = ps.PartStartTime[i] + queue.StepSoundLength[sounding];
        const double stepEnd = ps.PartStartTime[i] + queue.StepDuration[sounding];
        if (soundEnd <= now)
            freePart = true;
        else
            next = std::min(next, soundEnd);
        if (stepEnd > now)
            next = std::min(next, stepEnd);
        else if (ps.QueueFill[i] != 0)
            dueStep = true;
    }
    // A due step waits only while every part still sounds its own.
    if (dueStep && freePart) return 0;
    // With nothing pending, next is still infinite; realRest cuts that down to its longest rest.
    return next - now;
}

// The longest rest between two passes, in real milliseconds, and how many
// passes with work may run before the window gets its turn anyway.
constexpr double kLongestRest = 50;
constexpr int kBusyPassesPerTurn = 64;

double realRest(double clockMs) {
    if (!(clockMs > 0)) return 0;
    const int speed = model().PlaySpeed;
    // The inverse of PlayClock's speed / 4: at speed 8, 60 clock milliseconds pass in 60 * 4 / 8 =
    // 30 real ones. At speed 0 the clock stands still and no due time can be worked out, so the
    // longest rest is used.
    const double real = speed > 0 ? clockMs * 4.0 / speed : kLongestRest;
    return std::min(real, kLongestRest);
}

}  // namespace

PlayerView& playerView() { return g_view ? *g_view : g_nullView; }
void setPlayerView(PlayerView* view) { g_view = view; }

PlayerState& playerState() {
    static PlayerState state;
    return state;
}

double PlayClock() {
    PlayerState& ps = st();
    const double t = static_cast<double>(systemClock().ms());
    const int speed = model().PlaySpeed;
    // On a speed change the clock is rebased to go on from the last reading PlayTrackStep stored;
    // otherwise the new factor would apply to all the time since the old base and the clock would
    // jump. From speed 4 to 8 at reading 1000, it reads 1000 now and 1020 ten real milliseconds
    // later. The first call has no earlier speed and so keeps the base.
    if (speed != ps.ClockSpeed && ps.ClockSpeed != 0) {
        ps.ClockBaseTime = t;
        ps.ClockBaseValue = ps.LastClock;
    }
    ps.ClockSpeed = speed;
    return ps.ClockBaseValue + (speed / 4.0) * (t - ps.ClockBaseTime);
}

void ResetPlayState() {
    PlayerState& ps = st();
    // The clock keeps its base: only differences of its readings matter.
    const int32_t speed = ps.ClockSpeed, last = ps.LastClock;
    const double base = ps.ClockBaseTime, value = ps.ClockBaseValue;
    // Both snapshots are wiped with the rest, so a fresh start has no earlier position to jump
    // back to.
    ps = PlayerState{};
    ps.ClockSpeed = speed;
    ps.LastClock = last;
    ps.ClockBaseTime = base;
    ps.ClockBaseValue = value;
    for (int q = 0; q <= 20; ++q) ps.PartColumn[static_cast<size_t>(q)] = model().FirstColumn - 1;
}

void LoadChord(int part) {
    if (part < 1 || part > kPlayerParts) return;
    Model& m = model();
    SettingsArray& s = m.Settings;
    PlayerState& ps = st();
    const size_t pi = static_cast<size_t>(part);
    PartQueue& queue = ps.Queue[pi];
    const int fill = ps.QueueFill[pi];
    // The fill count is also the next free position, and loading stops at position 3.
    if (fill < 0 || fill > 3) return;
    const size_t q = PartQueue::at(fill);
    const int col = ps.PartColumn[pi];
    const int line = ps.PartLine[pi];
    const float rest = ps.PendingRest[pi];
    // The rest is cleared even when the column turns out to be empty, so it cannot reach a later
    // step.
    ps.PendingRest[pi] = 0;
    queue.ChordSize[q] = 0;
    // An empty column leaves QueueFill alone. The part takes no queue position for it and walks on
    // in the next pass.
    if (cellAt(col, Row::FillCounter, line).Code == 0) return;
    const bool barColumn = cellAt(col, Row::BarRow, line).Code != 0;
    for (int row = -3; row <= Row::BarRow; ++row) {
        const ScoreCell& c = cellAt(col, row, line);
        // Of a bar column only the notes and the bar-row cell itself: the other
        // signs there (a jump mark keeps its pass counts in Key and Velocity)
        // would sound as notes.
        if (c.Code == 0 || !(isNoteCode(c.Code) || (barColumn && row == Row::BarRow))) continue;
        // Chords beyond the slots of a step lose their lowest notes.
        if (queue.ChordSize[q] >= kChordSlots) break;
        const int n = ++queue.ChordSize[q];
        const size_t sn = static_cast<size_t>(n);
        // The first cell found sets the duration and sounding length for the whole chord.
        if (n == 1) {
            queue.StepDuration[q] = c.Duration;
            queue.StepSoundLength[q] = c.SoundLength;
        }
        const int channel = ps.PartChannel[pi];
        // Channel 9, counted from 0, is the General MIDI percussion channel, where the key selects
        // the instrument. The part's program therefore serves as the key there.
        const int key = channel == 9 ? s.whole(S::PartProgram(part - 1)) : c.Key;
        // The bar-row cell only marks the bar: its Key and Velocity hold the
        // compiler's bar checks, not a note.
        const bool sounds = row != Row::BarRow;
        queue.NoteOn[sn][q] = sounds ? noteMessage(key, c.Velocity, channel) : 0;
        queue.NoteOff[sn][q] = sounds ? noteMessage(key, 0, channel) : 0;
        queue.StepColumn[q] = col;
        queue.StepLine[q] = line;
        if (barColumn && row == Row::BarRow) {
            // A bar sign takes no time, unless the part has just walked through a
            // bar left empty while another part sounds: then it keeps the part in
            // step with the others.
            queue.StepDuration[q] = rest;
            queue.StepSoundLength[q] = 0;
            // In the bar-row cell Duration is a settings record number, not a time. A record
            // without settings of its own borrows the program and drum flag of its linked record.
            const int mk = std::clamp(rounded(c.Duration), 0, kMarkerLast);
            SettingsRecord* r = &m.SettingsMarkers[mk];
            const bool own = r->OwnSettings() == 1;
            if (!own) r = &m.SettingsMarkers[std::clamp(r->LinkedRecord(), 0, kMarkerLast)];
            s[S::PartProgram(part - 1)] = static_cast<float>(r->PartPrograms(part - 1));
            s[S::DrumFlag(part - 1)] = static_cast<float>(r->DrumFlags(part - 1));
            // Program, drum flag and channel mapping change already at load time, since the notes
            // loaded after this bar store their channel in the queued messages. The rest of the
            // record waits until the step is started.
            MapChannels(part - 1);
            // The value 1 is a signal, not a MIDI message: PlayTrackStep answers it by applying
            // the settings marker, and endSoundingNotes skips it because it is below 65536.
            if (own) queue.NoteOn[sn][q] = queue.NoteOff[sn][q] = 1;
        }
    }
    if (queue.ChordSize[q] > 0) ps.QueueFill[pi] += 1;
}

void PlayTrackStep() {
    PlayerState& ps = st();
    SettingsArray& s = settings();
    const int parts = partCount();
    const int p = ps.CurrentPart;
    if (p < 1 || p > kPlayerParts) return;
    const size_t sounding = PartQueue::at(-1);
    // A step is due when the clock has reached its time.
    const double now = PlayClock();
    ps.LastClock = rounded(now);
    // Sounding length and step duration count from the same start time. A step started at 1000
    // with duration 500 and sounding length 450 is released from 1450 on, and the next one is due
    // at 1500.
    auto soundEnd = [&](int q) {
        return ps.PartStartTime[static_cast<size_t>(q)] + ps.Queue[static_cast<size_t>(q)].StepSoundLength[sounding];
    };
    auto stepEnd = [&](int q) {
        return ps.PartStartTime[static_cast<size_t>(q)] + ps.Queue[static_cast<size_t>(q)].StepDuration[sounding];
    };
    // While the current part still sounds, nothing is done on its turn, not even for other parts
    // that are due.
    if (soundEnd(p) > now) return;
    endSoundingNotes(p);

    bool all = true;
    for (int q = 1; q <= parts; ++q) {
        const bool finished = ps.QueueFill[static_cast<size_t>(q)] == 0 && ps.PartFinished[static_cast<size_t>(q)] == 1;
        if (finished && soundEnd(q) <= now) endSoundingNotes(q);
        all = all && finished;
    }
    if (all) {
        bool done = true;
        for (int q = 1; q <= parts; ++q) {
            // A part whose PartWait is 1 holds the end back until its last step has run its full
            // duration; the others need only have stopped sounding.
            const double end = s.whole(S::PartWait(q - 1)) == 1 ? stepEnd(q) : soundEnd(q);
            done = done && end <= now;
        }
        if (done) {
            s[S::PlayStarted] = 0;
            SendProgramChanges(1);
            ps.EndReached = 1;
        }
    }

    if (ps.QueueFill[static_cast<size_t>(p)] == 0 || stepEnd(p) > now) return;
    // No step starts while an unfinished part has an empty queue, so a part still walking through
    // empty columns is not left behind.
    for (int q = 1; q <= parts; ++q)
        if (ps.QueueFill[static_cast<size_t>(q)] == 0 && ps.PartFinished[static_cast<size_t>(q)] != 1) return;
    if (s[PS::StartTimesSet] == 0) {
        s[PS::StartTimesSet] = 1;
        // At a fresh start the sounding position is empty with duration 0, so giving the parts one
        // common start time makes their first steps due together.
        for (int q = 1; q <= parts; ++q) ps.PartStartTime[static_cast<size_t>(q)] = now;
    }
    int k = 0;
    for (int q = 1; q <= parts; ++q) {
        if (ps.QueueFill[static_cast<size_t>(q)] != 0 && stepEnd(q) <= now) {
            ps.DueParts[static_cast<size_t>(++k)] = static_cast<int16_t>(q);
            // The old notes of all due parts end before the first new note is sent. Otherwise the
            // release of one part could cut off a note that another part had just started on the
            // same key and channel.
            endSoundingNotes(q);
        }
    }
    for (int i = 1; i <= k; ++i) {
        const int q = ps.DueParts[static_cast<size_t>(i)];
        PartQueue& queue = ps.Queue[static_cast<size_t>(q)];
        const size_t head = PartQueue::at(0);
        const int n = std::clamp<int>(queue.ChordSize[head], 0, kChordSlots);
        for (int sl = 1; sl <= n; ++sl) {
            const int32_t on = queue.NoteOn[static_cast<size_t>(sl)][head];
            if (on == 1) {
                if (ApplySettingsMarker(queue.StepColumn[head], Row::BarRow, queue.StepLine[head], 0) == 1) {
                    ps.TempoInForce = s[S::Tempo];
                    services().Printye();
                }
            } else if (on != 0)
                send(on);
        }
        // Advances by the length of the step that just ended instead of taking the current time,
        // so lateness does not add up: a step due at 1500 but started at 1507 still counts from
        // 1500. This has to happen before the shift overwrites the sounding position.
        ps.PartStartTime[static_cast<size_t>(q)] += queue.StepDuration[sounding];
        shiftQueue(queue, false);
        if (s[S::FollowOff] == 0) followStep(queue.StepColumn[head], queue.StepLine[head]);
        shiftQueue(queue, true);
        // Part 1 alone drives the step count, so parts that start together count as one step.
        if (q == 1) {
            s[S::PlayStepCounter] += 1;
            const int steps = s.whole(S::PlayStepCounter);
            const int interval = std::max(1, s.whole(S::SnapshotInterval));
            // With interval 8, steps 1, 9 and 17 ask for a snapshot and use slots 0, 1 and 0, so
            // the previous one survives. A remainder by 1 is never 1, hence the separate test for
            // interval 1.
            if (steps % interval == 1 || interval == 1) {
                const int slot = (steps / interval) % 2;
                s[S::SnapshotSlot] = static_cast<float>(slot);
                s[PS::SnapshotRequest] = 1;
                s[S::PlaySnapshotCount] += 1;
                ps.Snapshot[static_cast<size_t>(slot)].SnapshotClock = ps.LastClock;
            }
        }
        ps.QueueFill[static_cast<size_t>(q)] -= 1;
    }
}

void FollowRedirects(int part) {
    if (part < 1 || part > kPlayerParts) return;
    Model& m = model();
    SettingsArray& s = m.Settings;
    PlayerState& ps = st();
    const size_t pi = static_cast<size_t>(part);
    const int col = ps.PartColumn[pi];
    const int line = ps.PartLine[pi];

    // On a jump mark the cell itself keeps the pass count: Key is the count plus one, while
    // Velocity, SoundLength and Duration remember the jump counters last seen.
    if (cellAt(col, 16, line).Code == 34) {
        ScoreCell* J = writableCell(col, 16, line);
        const ScoreCell& B = cellAt(col, Row::BarRow, line);
        const float starts = s[S::StartJumpCount], ds = s[S::DsJumpCount], dc = s[S::DcJumpCount];
        if (starts != J->Velocity) {
            J->Velocity = static_cast<uint8_t>(std::clamp(rounded(starts), 0, 255));
            // A new jump to the start lowers the count by one, which the increment below makes
            // good, so this visit does not count as a further pass.
            if (J->Key > 1) J->Key -= 1;
        }
        if (ds != J->SoundLength) {
            J->SoundLength = static_cast<int16_t>(rounded(ds));
            // Any change in these two counters starts the passes afresh: Key becomes 1, the
            // increment makes it 2, and the mark is on pass 1.
            J->Key = 1;
        }
        if (dc != J->Duration) {
            J->Duration = dc;
            J->Key = 1;
        }
        if (J->Key < 255) J->Key += 1;
        const QString text = J->Text;
        bool fires = false;
        // Digits are read at every second character. The text "1,3" fires on pass 1, when Key is
        // 2, and on pass 3, when Key is 4.
        for (int pos : {1, 3, 5, 7}) {
            if (pos > text.size()) break;
            const QChar ch = text.at(pos - 1);
            const int value = ch.isDigit() ? ch.digitValue() : 0;
            if (value == J->Key - 1) fires = true;
        }
        if (fires && flag(9, B.Aux, part) == 0) {
            // A target the compiler never filled would send the part to another
            // part's line; the mark is then passed.
            if (const RepeatEntry* t = entry(10, B.Degree, part); t && t->v[1] != 0) moveTo(part, t->v[1], t->v[3]);
        }
        // A column with a jump mark ends here whether or not the part moved; its melody cell and
        // bar sign are not looked at.
        return;
    }

    if (ScoreCell* N = writableCell(col, Row::Melody, line); N && N->Code == 96) {
        // Aux alternates between visits: at 0 the part walks on and sets it, at 1 the part jumps
        // and clears it. The cell's Velocity and SoundLength hold the target column and line.
        if (N->Aux == 1) {
            N->Aux = 0;
            moveTo(part, N->Velocity, N->SoundLength);
        } else {
            N->Aux = 1;
        }
    }

    // Position is read again because the part may just have moved; the bar sign that counts is the
    // one at its new place.
    const ScoreCell& B = cellAt(ps.PartColumn[pi], Row::BarRow, ps.PartLine[pi]);
    auto repeatEnd = [&](int a, int b) {
        // The null test is needed because a number beyond the table always reads as flag 0 and
        // cannot store a 1, so its jump would be taken on every visit.
        if (entry(2, a, part) == nullptr || flag(2, a, part) != 0) return;
        setFlag(2, a, part, 1);
        if (const RepeatEntry* t = entry(1, b, part)) moveTo(part, t->v[1], t->v[3]);
        if (ps.PartColumn[pi] == m.FirstColumn && ps.PartLine[pi] == 0) s[S::StartJumpCount] += 1;
    };
    switch (B.Code) {
        case 242: repeatEnd(B.Aux, B.Degree); break;
        case 249: repeatEnd(B.RepeatEndNumber, B.MatchedStart); break;
        case 243:
            if (flag(3, 0, part) == 0) {
                setFlag(3, 0, part, 1);
                // Kind 2, number 0 and a part of 1..16 lie within the table, so the pointer cannot
                // be null.
                const RepeatEntry* t = entry(2, 0, part);
                moveTo(part, t->v[1], t->v[3]);
            }
            break;
        case 244:
            // Ends the part only after a jump of case 245 or 246 has been taken, as those set
            // flags 5 and 6; on the first time through the sign is passed.
            if (flag(5, 0, part) == 1 || flag(6, 0, part) == 1) ps.PartFinished[pi] = 1;
            break;
        case 245:
            // Clearing these two flags lets the repeat end numbered 0 and the jump of case 243
            // work again after this sign. Flag 5 stays set, so the jump itself happens once.
            setFlag(2, 0, part, 0);
            setFlag(3, 0, part, 0);
            if (flag(5, 0, part) == 0) {
                setFlag(5, 0, part, 1);
                const RepeatEntry* t = entry(7, 0, part);
                moveTo(part, t->v[1], t->v[3]);
                s[S::DsJumpCount] += 1;
            }
            break;
        case 246:
            setFlag(2, 0, part, 0);
            setFlag(3, 0, part, 0);
            if (flag(6, 0, part) == 0) {
                setFlag(6, 0, part, 1);
                moveTo(part, m.FirstColumn, part - 1);
                s[S::DcJumpCount] += 1;
            }
            break;
        default: break;
    }
}

void PlayScore() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    PlayerState& ps = st();
    PlayerView& view = playerView();
    if (s.whole(S::PauseState) != 2) {
        ResetPlayState();
        s[PS::StartTimesSet] = 0;
        ApplyInitialSettings(0);
        ps.TempoInForce = s[S::Tempo];
    } else {
        SendProgramChanges(1);
        const double c = PlayClock();
        // Shifts the start times by the length of the pause so that each step keeps its remaining
        // time. Paused at 5000 and resumed at 8000, a step begun at 4800 now counts from 7800. The
        // notes cut off by the pause are not struck again.
        for (int q = 1; q <= partCount(); ++q) ps.PartStartTime[static_cast<size_t>(q)] += c - ps.PauseClock;
        if (s[S::RestoreRequest] == 1) {
            s[S::RestoreRequest] = 0;
            // Switches to the other slot, which holds the older snapshot, unless just one has been
            // taken. RestorePlayState then replaces the start times shifted above.
            if (s[S::PlaySnapshotCount] != 1) s[S::SnapshotSlot] = std::fabs(s[S::SnapshotSlot] - 1);
            RestorePlayState();
        }
        s[S::PauseState] = 0;
    }
    double rest = 0;
    int busyPasses = 0;
    for (;;) {
        if (s[PS::SnapshotRequest] == 1) {
            s[PS::SnapshotRequest] = 0;
            // Saved here, between passes, rather than where it was requested: at that point some
            // of the due parts had not yet been shifted.
            SavePlayState();
        }
        // The loop rests until its next due step; passes with work follow each
        // other at once, giving the window a turn every so often.
        if (rest > 0 || ++busyPasses >= kBusyPassesPerTurn) {
            view.idle(rest);
            busyPasses = 0;
        }
        // Read after the idle turn, so a pause requested during that turn is stamped with a
        // current time.
        ps.PauseClock = PlayClock();
        s[PS::PauseClock] = static_cast<float>(ps.PauseClock);
        if (s[S::PauseState] == 1) {
            s[S::PauseState] = 5;
            silence();
            return;
        }
        for (int part = 1; part <= partCount(); ++part) {
            const size_t pi = static_cast<size_t>(part);
            ps.CurrentPart = static_cast<int16_t>(part);
            PlayTrackStep();
            if (ps.EndReached == 1) {
                silence();
                view.showPlayCursors(false);
                s[S::PlayState] = 1;
                return;
            }
            if (ps.QueueFill[pi] > 3 || ps.PartFinished[pi] == 1) continue;
            ps.PartColumn[pi] += 1;
            if (ps.PartColumn[pi] > m.ColumnLimit - 1) {
                ps.PartColumn[pi] = m.FirstColumn;
                ps.LineBlockBase[pi] += partCount();
                ps.PartWrapLine[pi] = ps.LineBlockBase[pi] + part - 1;
                if (ps.PartWrapLine[pi] > s[S::LastLine]) ps.PartFinished[pi] = 1;
            }
            ps.PartLine[pi] = ps.LineBlockBase[pi] + part - 1;
            // Taken before the redirects, so the time of the empty bar is kept even if the sign
            // there sends the part away. LoadChord comes last and reads the column where the part
            // ended up.
            ps.PendingRest[pi] = cellAt(ps.PartColumn[pi], Row::BarRow, ps.PartLine[pi]).EmptyBarLength;
            FollowRedirects(part);
            LoadChord(part);
        }
        rest = realRest(clockUntilDue());
    }
}

void MovePlayCursors() {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s[S::FollowOff] != 0) return;
    const PlayerState& ps = st();
    const size_t head = PartQueue::at(0);
    for (int q = 1; q <= partCount(); ++q) {
        const PartQueue& queue = ps.Queue[static_cast<size_t>(q)];
        const int d = queue.StepLine[head] - s.whole(S::FirstVisibleRow);
        // There are four cursor lines, so just the first four rows are served; column 0 means that
        // no step is queued.
        if (d >= 0 && d < 4 && queue.StepColumn[head] != 0)
            playerView().setPlayCursorEnd(d, queue.StepColumn[head] * m.ColumnWidth + m.LeftMargin);
    }
}

void SavePlayState() {
    PlayerState& ps = st();
    const SettingsArray& s = settings();
    const int slot = s.whole(S::SnapshotSlot) == 1 ? 1 : 0;
    PlaySnapshot& snap = ps.Snapshot[static_cast<size_t>(slot)];
    snap.part = ps.CurrentPart;
    snap.stepCount = s.whole(S::PlayStepCounter);
    for (int j = 1; j <= partCount(); ++j) {
        const size_t i = static_cast<size_t>(j);
        // The record stores whole milliseconds, so the start time is rounded. SnapshotClock is not
        // set here, since PlayTrackStep wrote it when it made the request.
        snap.parts[i] = {rounded(ps.PartStartTime[i]), ps.PartColumn[i], ps.LineBlockBase[i], ps.PartLine[i],
                         ps.PartWrapLine[i], ps.PartChannel[i], ps.PartFinished[i], ps.QueueFill[i]};
        snap.queues[i] = ps.Queue[i];
    }
}

void RestorePlayState() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    PlayerState& ps = st();
    const int slot = s.whole(S::SnapshotSlot) == 1 ? 1 : 0;
    const PlaySnapshot& snap = ps.Snapshot[static_cast<size_t>(slot)];
    const double t = PlayClock();
    ps.CurrentPart = static_cast<int16_t>(snap.part);
    s[S::PlayStepCounter] = static_cast<float>(snap.stepCount);
    for (int j = 1; j <= partCount(); ++j) {
        const size_t i = static_cast<size_t>(j);
        const PlaySnapshot::PartRecord& r = snap.parts[i];
        // Keeps the distance between start time and clock as it was: a start at 1500 with snapshot
        // clock 1507, restored at 9000, becomes 8993, again 7 milliseconds into the step.
        ps.PartStartTime[i] = r.startTime + (t - snap.SnapshotClock);
        ps.PartColumn[i] = r.column;
        ps.LineBlockBase[i] = r.blockBase;
        ps.PartLine[i] = r.line;
        ps.PartWrapLine[i] = r.wrapLine;
        ps.PartChannel[i] = static_cast<int16_t>(r.channel);
        ps.PartFinished[i] = static_cast<int16_t>(r.finished);
        ps.QueueFill[i] = static_cast<int16_t>(r.queueFill);
        ps.Queue[i] = snap.queues[i];
    }
    const size_t sounding = PartQueue::at(-1);
    for (int j = 1; j <= partCount(); ++j) {
        const PartQueue& queue = ps.Queue[static_cast<size_t>(j)];
        // The cursors go to the restored sounding step, not to the next queued one as in
        // MovePlayCursors.
        const int d = queue.StepLine[sounding] - s.whole(S::FirstVisibleRow);
        if (d >= 0 && d < 4 && queue.StepColumn[sounding] != 0)
            playerView().setPlayCursorEnd(
                d, std::max(queue.StepColumn[sounding], m.FirstColumn) * m.ColumnWidth + m.LeftMargin);
    }
}

}  // namespace lumi
