/*
 * Ties the MIDI input to a load and unload pair, which the hidden window runs from its constructor
 * and destructor. Loading settles on a device and opens it before starting it; unloading stops
 * before it closes. A shared flag records which of the two ran last.
 */
#include "receiver.h"

#include "midiin/midiinput.h"
#include "model/messages.h"
#include "model/model.h"
#include "platform/midiin.h"
#include "platform/prompts.h"

namespace lumi {

namespace {
bool& loadedFlag() {
    static bool on = false;
    return on;
}
}  // namespace

bool MIDIInOpenEX(int device) {
    MidiIn& in = midiIn();
    // The old input is given up first, so a failed open does not fall back to it.
    if (in.isOpen()) in.close();
    if (in.open(device) == kMidiInOk) return true;
    prompts().ok(model().MessageTable[Msg::NoInputDevice]);
    return false;
}

void receiverLoad() {
    loadedFlag() = true;
    connectMidiInWake();
    setMidiInReceiving(true);
    LoadMidiIni();
    MidiInDeviceState& d = midiInDevice();
    // ALSA numbers its ports anew at every boot: the stored name finds the device.
    const int found = d.MidiInDeviceName.isEmpty()
                          ? -1
                          : findMidiInDevice(midiIn().deviceNames(), d.MidiInDeviceName, d.MidiInDeviceIndex);
    if (found >= 0) {
        // A stored index of 1 becomes 3 when the name is found at 3, and stays 3 even if opening
        // fails.
        d.MidiInDeviceIndex = found;
        MIDIInOpenEX(found);
    } else {
        // Nothing stored, or the stored device is gone: the user chooses.
        d.MidiInNotChosen = kNoMidiInDevice;
        d.MidiInDeviceIndex = kNoMidiInDevice;
        MidiInCommand(QStringLiteral("open"));
    }
    // Asks the input itself, since either branch can end without an open device.
    if (midiIn().isOpen()) midiIn().start();
}

void receiverUnload() {
    // Makes a repeated unload harmless, such as an explicit one followed by the window's
    // destructor.
    if (!loadedFlag()) return;
    loadedFlag() = false;
    MidiIn& in = midiIn();
    if (in.isStarted()) in.stop();
    if (in.isOpen()) in.close();
    if (midiInDevice().MidiInHandle) MidiInCommand(QStringLiteral("close"));
    setMidiInReceiving(false);
}

bool receiverLoaded() { return loadedFlag(); }

MidiReceiverWindow::MidiReceiverWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NEWmidiin"));
    setWindowTitle(QStringLiteral("NEWmidiin"));
    hide();
    receiverLoad();
}

MidiReceiverWindow::~MidiReceiverWindow() { receiverUnload(); }

}  // namespace lumi
