/*
 * Keeps the chosen MIDI input device and carries incoming messages from the input queue to the
 * score and the output. Choosing runs through the chooser host, which by default drives a
 * DeviceChooser that sets the device index in the shared state and saves it to disk; opening later
 * reads that index. Once connectMidiInWake has run, an arriving message posts a drain to the UI
 * thread, which hands notes to the converter and echoes messages while receiving is on.
 */
#include "midiinput.h"

#include "midiin/converter.h"
#include "model/messages.h"
#include "model/model.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/midiin.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <exception>

namespace lumi {

namespace {

MidiInDeviceState& deviceStore() {
    static MidiInDeviceState s;
    return s;
}
std::shared_ptr<MidiInChooserHost>& chooserStore() {
    static std::shared_ptr<MidiInChooserHost> h = std::make_shared<MidiInChooserHost>();
    return h;
}
bool& receivingFlag() {
    static bool on = false;
    return on;
}

// The UI thread's target of the wake; lives as long as the program.
QObject* pump() {
    static QObject* p = new QObject;
    return p;
}

}  // namespace

MidiInDeviceState& midiInDevice() { return deviceStore(); }
void resetMidiInDevice() { deviceStore() = MidiInDeviceState{}; }

QString midiIniPath() { return ProgramFolder() + QStringLiteral("MidiPort.ini"); }

void LoadMidiIni() {
    QByteArray bytes;
    if (!readRegularFile(midiIniPath(), kMaxSmallFileBytes, &bytes)) return;
    MidiInDeviceState& d = deviceStore();
    ItemReader r(bytes);
    try {
        // The number is stored before the name is read, so a file that breaks off after the number
        // still sets the device.
        d.MidiInDeviceIndex = r.readInt32();
        d.MidiInDeviceName = r.readString();
    } catch (const std::exception&) {
        // A short or damaged file keeps what was read before.
    }
}

void SaveMidiIni(const QStringList& entries) {
    const MidiInDeviceState& d = deviceStore();
    const int i = d.MidiInDeviceIndex;
    ItemWriter w;
    // An index outside the list is written with an empty name: 256 with two devices gives 256 and
    // no name.
    w.integer(i).str(i >= 0 && i < entries.size() ? entries[i] : QString()).endLine();
    writeFileAtomic(midiIniPath(), w.bytes());
}

void DeviceChooser::load() {
    Model& m = model();
    prompts().ok(m.MessageTable[Msg::InputDeviceChosen]);
    entries_ = midiIn().deviceNames();
    selected_ = -1;
    if (entries_.isEmpty()) return;
    const int previous = deviceStore().PreviousMidiInDevice;
    // With three devices, 255 becomes entry 2; 256 stays out of range, so nothing is preselected
    // and the device index is left as it was.
    const int pre = previous == 255 ? static_cast<int>(entries_.size()) - 1 : previous;
    if (pre >= 0 && pre < entries_.size()) select(pre);
}

void DeviceChooser::select(int index) {
    if (index < 0 || index >= entries_.size()) return;
    selected_ = index;
    deviceStore().MidiInDeviceIndex = index;
}

void DeviceChooser::ok() { SaveMidiIni(entries_); }

void MidiInChooserHost::showChooser() {
    DeviceChooser c;
    c.load();
    c.ok();
}

MidiInChooserHost& midiInChooserHost() { return *chooserStore(); }
void setMidiInChooserHost(std::shared_ptr<MidiInChooserHost> h) {
    // A null host brings back the default, so midiInChooserHost always has an object to
    // dereference.
    chooserStore() = h ? std::move(h) : std::make_shared<MidiInChooserHost>();
}

void ChooseMidiInDevice() {
    MidiInDeviceState& d = deviceStore();
    // The old index is saved before it is overwritten, because load() takes its preselection from
    // it.
    d.PreviousMidiInDevice = d.MidiInDeviceIndex;
    d.MidiInNotChosen = kNoMidiInDevice;
    d.MidiInDeviceIndex = kNoMidiInDevice;
    midiInChooserHost().showChooser();
}

void OpenMidiIn() {
    MidiIn& in = midiIn();
    if (in.open(deviceStore().MidiInDeviceIndex) != kMidiInOk) return;
    // Set only after a successful open, so MidiInCommand does not close a device that never
    // opened.
    deviceStore().MidiInHandle = true;
    // What comes in is played through: a drum pad sends on the percussion channel.
    midiOut().readyPercussion();
    in.start();
}

void CloseMidiIn() {
    MidiIn& in = midiIn();
    in.stop();
    in.close();
    deviceStore().MidiInHandle = false;
}

void MidiInCommand(const QString& command) {
    if (command == QLatin1String("open")) {
        if (deviceStore().MidiInNotChosen == kNoMidiInDevice) midiInChooserHost().showChooser();
        OpenMidiIn();
        return;
    }
    if (deviceStore().MidiInHandle) CloseMidiIn();
}

void connectMidiInWake() {
    QObject* target = pump();
    // The queued call runs drainMidiIn in the event loop of the thread that created the target,
    // whichever thread triggers the wake.
    midiIn().queue().setWake([target] { QMetaObject::invokeMethod(target, [] { drainMidiIn(); }, Qt::QueuedConnection); });
}

void setMidiInReceiving(bool on) {
    receivingFlag() = on;
    // Notes still waiting are dropped, so they cannot sound when receiving is turned on again.
    if (!on) midiIn().queue().clear();
}
bool midiInReceiving() { return receivingFlag(); }

void handleMidiInMessage(uint32_t msg) {
    const unsigned s = msgStatus(msg);
    const unsigned kind = s >> 4;
    if (kind == 8 || kind == 9) {
        const int k = static_cast<int>(msgData1(msg)), v = static_cast<int>(msgData2(msg));
        // The channel is ignored: 0x93 with velocity 64 gives 1, and with velocity 0 gives -1,
        // like a note-off.
        const int flag = (kind == 8 || v == 0) ? -1 : 1;
        转换乐谱(static_cast<int32_t>(systemClock().ms()), k, v, flag);
    }
    midiOut().shortMsg(msg);
}

void drainMidiIn() {
    // The queue is emptied before the flag is checked, so messages that arrive while receiving is
    // off are discarded rather than kept.
    const std::vector<uint32_t> waiting = midiIn().queue().takeAll();
    if (!receivingFlag()) return;
    for (uint32_t msg : waiting) {
        // Nothing may escape into the event loop: a message the score cannot take is dropped.
        try {
            handleMidiInMessage(msg);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace lumi
