// The windows of MIDI input, for `lumitool window`.
#include "../lumitool.h"
#include "midiin/devicechooser_qt.h"
#include "midiin/receiver.h"

LUMITOOL_WINDOW("frmDevCap") {
    auto* d = new lumi::DeviceChooserDialog;
    d->load();
    return d;
}

// Never shown in the editor: it only hosts the input while live entry runs.
LUMITOOL_WINDOW("NEWmidiin") { return new lumi::MidiReceiverWindow; }
