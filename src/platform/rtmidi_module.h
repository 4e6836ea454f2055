// The ALSA sequencer through RtMidi, built as a module of its own
// (lumiscore-rtmidi.so, next to the editor) that the program loads when live
// entry or an ALSA port is first asked for.  RtMidi and the sound libraries
// it brings (ALSA's, JACK's) would otherwise be loaded and relocated at every
// start, though most sessions never touch the sequencer.
//
// The module hands out objects behind interfaces whose every function is
// virtual, so it needs nothing of the program but Qt's core library.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

#include "midiout.h"

namespace lumi {

// One sequencer input: the device side of the real MidiIn.  Messages go to
// the sink on the sequencer's thread, between a successful open and close.
using MidiInSink = void (*)(void* context, const unsigned char* bytes, size_t n);
class MidiInDevice {
public:
    virtual ~MidiInDevice() = default;
    virtual QStringList deviceNames() = 0;
    virtual int open(int index, MidiInSink sink, void* context) = 0;  // a MidiInResult
    virtual void close() = 0;
};

// What the module's one entry point gives.
struct RtMidiModule {
    int version;  // kRtMidiModuleVersion of the module's build
    MidiPort* (*newPort)();
    MidiInDevice* (*newInput)();
};
constexpr int kRtMidiModuleVersion = 1;
#define LUMI_RTMIDI_MODULE_ENTRY "lumi_rtmidi_module"

// Loads the module once (any thread); nullptr when it is missing or of
// another build, and whyRtMidiFailed says why.  Looked for next to the
// program, then where the build put it.
const RtMidiModule* rtMidiModule();
QString whyRtMidiFailed();

}  // namespace lumi
