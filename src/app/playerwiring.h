// The main window's side of the live player and of the per-part playback
// settings window: the player's view of the window (play cursors, transport
// buttons, status, timer, the turn of the message loop) and the one settings
// window of the process.
#pragma once

namespace lumi {

class Form1;
class OpenDlg;

// Makes the window the player's view; nullptr takes it out again.
void installPlayerView(Form1* window);

// The playback-settings window, created hidden on first use.
OpenDlg& voiceSettingsWindow(Form1* window);
// Hides the main window, stops its timer and shows the settings window at change point 0.
void showVoiceSettings(Form1* window);

}  // namespace lumi
