#include "midiinwiring.h"

#include "mainwindow.h"
#include "midiin/converter.h"
#include "midiin/devicechooser_qt.h"
#include "midiin/midiinput.h"
#include "midiin/receiver.h"

#include <QAction>
#include <QPointer>

namespace lumi {

namespace {
QPointer<MidiReceiverWindow>& receiverStore() {
    static QPointer<MidiReceiverWindow> w;
    return w;
}
}  // namespace

void wireMidiInput(Form1* w) {
    setMidiInChooserHost(std::make_shared<QtMidiInChooserHost>(w));
    if (QAction* a = w->menuItem(QStringLiteral("xzmdsrsb")))
        QObject::connect(a, &QAction::triggered, w, [] { ChooseMidiInDevice(); });
}

void unwireMidiInput() {
    unloadMidiReceiverWindow();
    setMidiInChooserHost(nullptr);
}

void loadMidiReceiverWindow(Form1* w) {
    unloadMidiReceiverWindow();
    // The keyboard window's load resets the converter as well; the MIDI
    // keyboard needs it even without that window.
    转换乐谱初始化();
    receiverStore() = new MidiReceiverWindow(w);
}

void unloadMidiReceiverWindow() {
    delete receiverStore().data();
    receiverStore() = nullptr;
}

bool midiReceiverWindowLoaded() { return !receiverStore().isNull(); }

}  // namespace lumi
