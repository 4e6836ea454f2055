// The live player: plays the compiled score through the MIDI output on the
// user-interface thread, one long call that gives the message loop a turn on
// every pass.  Before it runs, CompilePlayback has written each note cell's
// key, velocity, duration and sounding length (clock milliseconds) and filled
// RepeatTable; the player only walks the grid column by column per part.
//
// Parts are numbered 1..16 inside the player; the per-part tables of Settings
// are 0-based, so player part q reads PartProgram(q - 1).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace lumi {

// Settings the player keeps its run state in.
namespace PS {
constexpr int StartTimesSet = 670;    // 0 at a fresh start, 1 once the parts' start times were set
constexpr int SnapshotRequest = 970;  // 1 = the next cycle takes a snapshot
constexpr int PauseClock = 979;       // the clock of the latest cycle; of the pause moment while paused
}  // namespace PS

// What the player and the transport commands touch of the main window.
// Everything defaults to nothing, so tests override only what they watch.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    // One turn of the window system's message loop.
    virtual void yield() {}
    // The player has nothing to do for realMs real milliseconds (0: it has work
    // now): a turn of the message loop that may wait that long for an event.
    // By default one plain turn.
    virtual void idle(double realMs) {
        (void)realMs;
        yield();
    }
    // The four play-cursor lines (Line1(0..3)).
    virtual void showPlayCursors(bool visible) {}
    virtual void setPlayCursorEnd(int item, int x2Twips) {}
    // Puts the cursor lines back to their places at rest (LineCls).
    virtual void LineCls() {}
    virtual void setAutoRedraw(bool on) {}
    // The scroll bar: set its value (its change handler runs as for the user).
    virtual int scrollValue() const { return 0; }
    virtual void setScrollValue(int value) {}
    // Runs the scroll handler for the bar's current value directly.
    virtual void scrollChanged() {}
    virtual void decrementOldLine() {}

    // Transport buttons and the rest of the main window.
    virtual void setPlayButton(bool stopPicture, const QString& tooltip) {}
    virtual void setPauseTooltip(const QString& tooltip) {}
    virtual void setButtonEnabled(int key, bool enabled) {}
    virtual void setFollowPressed(bool pressed) {}
    virtual void setStatus(const QString& text) {}
    virtual void setTimerEnabled(bool on) {}
    // falsebuttons and truebuttons: lock and unlock the toolbars and menus.
    virtual void lockButtons() {}
    virtual void unlockButtons() {}
};
PlayerView& playerView();
// nullptr returns to the view that does nothing; the caller keeps ownership.
void setPlayerView(PlayerView* view);

constexpr int kPlayerParts = 16;
constexpr int kChordSlots = 24;

// Queue positions -1..5 (-1 sounding, 0..3 loaded ahead, 4 feeds the shift).
struct PartQueue {
    static constexpr int kPositions = 7;
    static size_t at(int position) { return static_cast<size_t>(position + 1); }
    std::array<std::array<int32_t, kPositions>, kChordSlots + 1> NoteOn{};
    std::array<std::array<int32_t, kPositions>, kChordSlots + 1> NoteOff{};
    std::array<int16_t, kPositions> ChordSize{};
    std::array<double, kPositions> StepDuration{};
    std::array<int32_t, kPositions> StepSoundLength{};
    std::array<int32_t, kPositions> StepColumn{};
    std::array<int32_t, kPositions> StepLine{};
};

// One saved play position.
struct PlaySnapshot {
    int32_t part = 0;
    int32_t stepCount = 0;
    int32_t SnapshotClock = 0;
    struct PartRecord {
        int32_t startTime = 0, column = 0, blockBase = 0, line = 0, wrapLine = 0, channel = 0, finished = 0,
                queueFill = 0;
    };
    std::array<PartRecord, kPlayerParts + 1> parts{};
    // The whole queue of each part, chords included.
    std::array<PartQueue, kPlayerParts + 1> queues{};
};

struct PlayerState {
    int16_t CurrentPart = 0;
    std::array<int32_t, 21> PartColumn{};
    std::array<int32_t, 101> LineBlockBase{};
    std::array<int32_t, 101> PartLine{};
    std::array<int32_t, 21> PartWrapLine{};
    std::array<int16_t, 21> PartFinished{};
    std::array<int16_t, 21> PartChannel{};
    std::array<double, 21> PartStartTime{};
    std::array<int16_t, 21> QueueFill{};
    std::array<PartQueue, 21> Queue{};
    std::array<int16_t, 21> DueParts{};
    int32_t EndReached = 0;
    std::array<PlaySnapshot, 2> Snapshot{};
    int32_t ClockSpeed = 0;
    double ClockBaseTime = 0;
    double ClockBaseValue = 0;
    int32_t LastClock = 0;
    // Settings[979] at full precision: single precision loses milliseconds after a few hours.
    double PauseClock = 0;
    // The time of the empty bar a part has just walked through (the bar sign
    // it reached column by column), spent by the next step it loads, also when
    // the sign sends it elsewhere.
    std::array<float, 21> PendingRest{};
    // The tempo of the last change point the playing score sounded (point 0 at
    // the start): Settings[299] holds whatever marker the last repaint drew.
    float TempoInForce = 0;
};
PlayerState& playerState();

// The clock in clock milliseconds: PlaySpeed / 4 of them per real millisecond.
double PlayClock();
// Clears every player table; each part's first load reads FirstColumn.
void ResetPlayState();
// Plays until stop, pause or the end of the score; Settings[981] = 2 resumes.
void PlayScore();

// Appends column PartColumn(part) of line PartLine(part) to the part's queue.
void LoadChord(int part);
// Note-offs, the end test and the steps of every due part, for CurrentPart.
void PlayTrackStep();
// The part may be sent elsewhere by the cells of the column it just reached.
void FollowRedirects(int part);
// Redraws the cursors at each part's next queued step (from the repaint).
void MovePlayCursors();
// Snapshots for jump-back, in slot Settings[975].
void SavePlayState();
void RestorePlayState();

}  // namespace lumi
