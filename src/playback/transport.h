// The transport keys of the top toolbar: play or stop (a3), the follow switch
// (a4), pause or resume (a5) and jump back (a6).  They act through the
// PlayerView of player.h.  Stop and pause pressed while the player runs are
// nested calls inside the running play or resume; they only set flags, and
// the player ends at its next pass.
#pragma once

#include <QString>

namespace lumi {

// Settings the transport keeps besides the player's.
namespace TS {
constexpr int OneShotCommand = 1032;  // 1 while a command (not a tool) runs
constexpr int MenusStayLocked = 1029;
}  // namespace TS

void PlayCommand();        // a3
void FollowCommand();      // a4
void PauseCommand();       // a5
void JumpBackCommand();    // a6

// Runs the transport command of a toolbar key; false for any other key.
bool TransportKey(const QString& key);
// The same by key number (3..6), answering as the dispatcher's transport
// handler does: false when the command leaves the dispatcher without its
// epilogue (the stop), true otherwise.
bool TransportCommand(int keyNumber);

// After a command failed while the player ran or was paused: the player and
// the transport back to idle, as after the stop key; nothing when idle.
void StopPlaybackAfterFailure();

}  // namespace lumi
