/*
 * Starts, stops, pauses, resumes and jumps back in score playback by changing flags in the shared
 * Settings and updating the PlayerView. Play and resume compile the score and then stay inside
 * PlayScore until it returns, so other transport commands can arrive nested within them.
 * PlayStarted chooses between start and stop, PauseState between pause and resume, and PlayState 1
 * lets endOfScore bring the toolbar back to idle. Resume has to save the taken jumps before it
 * compiles and put them back before the player runs.
 */
#include "transport.h"

#include "compiler.h"
#include "midiport.h"
#include "model/model.h"
#include "player.h"

#include <array>
#include <vector>

namespace lumi {

namespace {

constexpr int kPlayKey = 3, kFollowKey = 4, kPauseKey = 5, kJumpBackKey = 6, kDurationCheckKey = 20;

QString statusText(const char* what) { return QStringLiteral("系统信息：") + QString::fromUtf8(what); }

// truebuttons: the toolbars work again; the play state is idle.
void unlock() {
    playerView().unlockButtons();
    model().Settings[S::PlayState] = 0;
}

void idleButtons(PlayerView& v) {
    v.setPlayButton(false, QStringLiteral("演奏乐曲"));
    v.setTimerEnabled(true);
    v.setButtonEnabled(kFollowKey, true);
    v.setButtonEnabled(kPauseKey, false);
    v.setButtonEnabled(kJumpBackKey, false);
}

void endOfScore(bool fromPause) {
    SettingsArray& s = model().Settings;
    // A stop or pause goes through unlock, which leaves PlayState at 0, so the play or resume call
    // it interrupted does not reset the toolbar a second time here.
    if (s[S::PlayState] != 1) return;
    PlayerView& v = playerView();
    // The run is over: nothing keeps the menus locked any longer.
    s[TS::MenusStayLocked] = 0;
    unlock();
    idleButtons(v);
    if (fromPause) v.setPauseTooltip(QStringLiteral("暂停演奏"));
    s[S::PlayState] = 0;
}

// The jumps the paused run has taken (the table's Done flags and the walk's
// counts).  Resume compiles the score afresh, which clears them; without them
// the player would take a repeat again that it had already loaded ahead.
struct TakenJumps {
    std::vector<int16_t> done;
    std::array<float, 4> counts{};
};
TakenJumps takenJumps() {
    const Model& m = model();
    TakenJumps t;
    t.done.reserve(m.RepeatTable.size());
    for (const RepeatEntry& e : m.RepeatTable) t.done.push_back(e.v[0]);
    int i = 0;
    // The counts are stored by position, so this list and the one in restoreTakenJumps must name
    // the same settings in the same order.
    for (int k : {S::StartJumpCount, S::DsJumpCount, S::DcJumpCount, S::SegnoState}) t.counts[i++] = m.Settings[k];
    return t;
}
void restoreTakenJumps(const TakenJumps& t) {
    Model& m = model();
    // Both bounds are checked because the fresh compile may give a table of another length; a flag
    // saved as 0 leaves the compiled entry as it is.
    for (size_t i = 0; i < t.done.size() && i < m.RepeatTable.size(); ++i)
        if (t.done[i] != 0) m.RepeatTable[i].v[0] = t.done[i];
    int i = 0;
    for (int k : {S::StartJumpCount, S::DsJumpCount, S::DcJumpCount, S::SegnoState}) m.Settings[k] = t.counts[i++];
}

void runPlayer() {
    SettingsArray& s = model().Settings;
    // An exception from PlayScore skips the reset below; StopPlaybackAfterFailure then clears the
    // flag.
    s[S::PlayerRunning] = 1;
    PlayScore();
    s[S::PlayerRunning] = 0;
}

}  // namespace

void PlayCommand() {
    SettingsArray& s = model().Settings;
    PlayerView& v = playerView();
    s[TS::OneShotCommand] = 1;
    v.LineCls();
    s[S::PlaySnapshotCount] = 0;
    // The same key stops a started run, paused or not: this branch returns before anything is
    // compiled.
    if (s[S::PlayStarted] == 1) {
        s[S::PlayStarted] = 0;
        s[S::PauseState] = 1;
        v.showPlayCursors(false);
        s[TS::MenusStayLocked] = 0;
        unlock();
        s[S::FirstVisibleRow] = 0;
        v.setScrollValue(0);
        idleButtons(v);
        v.setPauseTooltip(QStringLiteral("暂停演奏"));
        return;
    }
    // Read once for the whole start: switching follow during the run does not change whether the
    // score is redrawn at the end.
    const bool follow = s[S::FollowOff] == 0;
    if (follow) s[S::FirstVisibleRow] = 0;
    services().Drawwn(0);
    s[S::PauseState] = 0;
    s[S::PlayStepCounter] = 0;
    s[S::SnapshotSlot] = 0;
    v.showPlayCursors(follow);
    CompilePlayback();
    // Set only after the compile has returned, so a compile that throws does not leave the
    // transport marked as started.
    s[S::PlayStarted] = 1;
    if (!follow) v.setAutoRedraw(false);
    s[S::PlayState] = 2;
    // Locking comes first; the play and pause keys are then enabled again, as they must work
    // during the run.
    v.lockButtons();
    v.setStatus(statusText("正在演奏"));
    v.setButtonEnabled(kPlayKey, true);
    v.setButtonEnabled(kPauseKey, true);
    v.setPlayButton(true, QStringLiteral("停止演奏"));
    v.setTimerEnabled(false);
    v.setButtonEnabled(kFollowKey, false);
    if (follow) v.setButtonEnabled(kJumpBackKey, false);
    runPlayer();
    if (follow) services().Drawwn(0);
    endOfScore(false);
}

void StopPlaybackAfterFailure() {
    SettingsArray& s = model().Settings;
    const bool running = s[S::PlayerRunning] == 1 || s[S::PlayState] == 2 || s[S::PlayStarted] == 1;
    if (!running) return;
    s[S::PlayerRunning] = 0;
    if (s[S::PlayStarted] == 1) PlayCommand();  // its stop branch
    // The stop branch has just set PlayState to 0, and endOfScore acts only on 1, so without this
    // line the buttons would not go idle.
    s[S::PlayState] = 1;
    endOfScore(false);
    playerView().setTimerEnabled(true);
    // Notes the cut-short run left sounding stop.
    CloseMidiOut();
    OpenMidiOut();
}

void FollowCommand() {
    SettingsArray& s = model().Settings;
    PlayerView& v = playerView();
    s[TS::OneShotCommand] = 1;
    s[S::FollowOff] = 1 - s[S::FollowOff];
    if (s[S::FollowOff] == 1) {
        if (s[S::PlayStarted] == 1) {
            v.setButtonEnabled(kPauseKey, true);
            v.setButtonEnabled(kJumpBackKey, true);
        }
        v.setFollowPressed(true);
    } else {
        v.setButtonEnabled(kPauseKey, false);
        v.setButtonEnabled(kJumpBackKey, false);
        v.setFollowPressed(false);
    }
}

void PauseCommand() {
    SettingsArray& s = model().Settings;
    PlayerView& v = playerView();
    s[TS::OneShotCommand] = 1;
    CloseMidiOut();
    OpenMidiOut();
    if (s[S::PlayStarted] == 1) {
        // Pausing sets PauseState to 1 but resuming needs 5, so a second press while it is still 1
        // takes neither branch and only reopens the MIDI port.
        if (s[S::PauseState] == 5) {
            s[S::PauseState] = 2;
            s[S::PlayState] = 2;
            v.lockButtons();
            v.setStatus(statusText("正在演奏"));
            v.setButtonEnabled(kPlayKey, true);
            v.setButtonEnabled(kPauseKey, true);
            v.setButtonEnabled(kJumpBackKey, false);
            const TakenJumps taken = takenJumps();
            CompilePlayback();
            restoreTakenJumps(taken);
            v.setPauseTooltip(QStringLiteral("暂停演奏"));
            v.setTimerEnabled(false);
            runPlayer();
        } else if (s[S::PauseState] == 0 && s[S::PlayState] == 2) {
            s[S::PauseState] = 1;
            s[TS::MenusStayLocked] = 1;
            unlock();
            v.setButtonEnabled(kJumpBackKey, true);
            v.setButtonEnabled(kDurationCheckKey, false);
            v.setStatus(statusText("演奏暂停"));
            v.setTimerEnabled(true);
            v.setPauseTooltip(QStringLiteral("继续演奏"));
        }
    }
    endOfScore(true);
}

void JumpBackCommand() {
    SettingsArray& s = model().Settings;
    s[TS::OneShotCommand] = 1;
    if (s[S::PlayStarted] != 1 || s[S::PauseState] != 5) return;
    s[S::RestoreRequest] = 1;
    playerView().LineCls();
    RestorePlayState();
    // The slot alternates between 0 and 1, so repeated jumps use the two snapshots in turn; with a
    // single snapshot it stays where it is.
    if (s[S::PlaySnapshotCount] != 1) s[S::SnapshotSlot] = 1 - s[S::SnapshotSlot];
}

bool TransportKey(const QString& key) {
    if (key == QLatin1String("a3")) PlayCommand();
    else if (key == QLatin1String("a4")) FollowCommand();
    else if (key == QLatin1String("a5")) PauseCommand();
    else if (key == QLatin1String("a6")) JumpBackCommand();
    else return false;
    return true;
}

bool TransportCommand(int keyNumber) {
    switch (keyNumber) {
        case 3: {
            // Read before the call, because the stop branch clears PlayStarted.
            const bool stopping = model().Settings[S::PlayStarted] == 1;
            PlayCommand();
            return !stopping;
        }
        case 4: FollowCommand(); return true;
        case 5: PauseCommand(); return true;
        case 6: JumpBackCommand(); return true;
        default: return true;
    }
}

}  // namespace lumi
