// The main window's side of live entry from a MIDI keyboard: the hidden
// receiver window that the live-entry tool loads and unloads, the device
// chooser dialog, and the settings menu's "選擇MIDI輸入設備".
#pragma once

namespace lumi {

class Form1;

void wireMidiInput(Form1* w);
void unwireMidiInput();
// Resets the live converter and loads the receiver hidden; unloading closes
// every input.
void loadMidiReceiverWindow(Form1* w);
void unloadMidiReceiverWindow();
bool midiReceiverWindowLoaded();

}  // namespace lumi
