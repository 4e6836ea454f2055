// The choice of the MIDI input device, kept in "MidiPort.ini" in the program
// folder; the device chooser frmDevCap; the callback input; and the UI
// thread's side of the hand-over queue, which passes notes to the live
// converter and echoes every message to the MIDI output (MIDI thru).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace lumi {

constexpr int32_t kNoMidiInDevice = 256;

struct MidiInDeviceState {
    // Device number as the system counts them (0-based); 256 = none chosen.
    int32_t MidiInDeviceIndex = 0;
    // The name stored in "MidiPort.ini".
    QString MidiInDeviceName;
    // 256: the next open must first show the chooser.  Never cleared.
    int32_t MidiInNotChosen = 0;
    // The entry the chooser preselects; 255 = the last one.
    int32_t PreviousMidiInDevice = 0;
    // The callback input is open (MidiInHandle ≠ 0).
    bool MidiInHandle = false;
};
MidiInDeviceState& midiInDevice();
// A fresh start's values (tests).
void resetMidiInDevice();

// "MidiPort.ini": the device number and the device's name in one line.  A
// missing or short file keeps what was read before it.
QString midiIniPath();
void LoadMidiIni();
// Writes the device number and the list's entry at that position (empty
// when there is none).  The file is replaced whole, so a failed write leaves
// the old choice.
void SaveMidiIni(const QStringList& entries);

// The device chooser's logic, without its window: the notice, the device
// list, the preselection, the selection and OK.
class DeviceChooser {
public:
    // Loading: the notice box, then the devices of midiIn() and the preselection.
    void load();
    const QStringList& entries() const { return entries_; }
    // The selected entry, or -1.
    int selected() const { return selected_; }
    // The user (or the preselection) selects an entry: it becomes the device.
    void select(int index);
    // OK: stores the choice; the window then closes.
    void ok();

private:
    QStringList entries_;
    int selected_ = -1;
};

// Shows the chooser modal.  The default runs the chooser without a window
// and takes its preselection; the application shows the dialog frmDevCap.
class MidiInChooserHost {
public:
    virtual ~MidiInChooserHost() = default;
    virtual void showChooser();
};
MidiInChooserHost& midiInChooserHost();
void setMidiInChooserHost(std::shared_ptr<MidiInChooserHost> h);

// The main menu's "選擇MIDI輸入設備": the chooser, whose choice takes effect
// when live entry from a MIDI keyboard starts again.
void ChooseMidiInDevice();
// "open": the chooser when no device is chosen, then OpenMidiIn; any other
// text stops and closes the callback input.
void MidiInCommand(const QString& command);
// Opens and starts device MidiInDeviceIndex; a failure is silent.
void OpenMidiIn();
void CloseMidiIn();

// The UI thread's side of the hand-over: from now on a message arriving in
// midiIn()'s queue makes the UI thread drain it.  Call on the UI thread.
void connectMidiInWake();
// Whether drained messages are passed on (while the receiver is loaded).
void setMidiInReceiving(bool on);
bool midiInReceiving();
// Takes every waiting message in order: a note-on with a velocity goes to the
// converter as a press, a note-off or a note-on with velocity 0 as a release
// (any channel), and every message is echoed to the MIDI output.
void drainMidiIn();
void handleMidiInMessage(uint32_t msg);

}  // namespace lumi
