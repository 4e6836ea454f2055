// The MIDI receiver NEWmidiin: a window that is never shown, loaded while
// notes are entered live from a MIDI keyboard.  Its load opens the stored
// input device (or lets the user choose one when none is stored, or the
// stored one is gone) and starts receiving; while it is loaded every note goes
// to the live converter and every message is echoed to the MIDI output.
#pragma once

#include <QWidget>

namespace lumi {

// Form_Load: reads "MidiPort.ini" and opens the input.
void receiverLoad();
// Form_Unload: stops and closes every input; waiting messages are dropped.
void receiverUnload();
bool receiverLoaded();
// MIDIInOpenEX: (re)opens the input on a device; a failure shows the
// no-device box once and leaves the input closed.  True when open.
bool MIDIInOpenEX(int device);

// The window object: loads on construction, unloads on destruction.
class MidiReceiverWindow : public QWidget {
public:
    explicit MidiReceiverWindow(QWidget* parent = nullptr);
    ~MidiReceiverWindow() override;
};

}  // namespace lumi
