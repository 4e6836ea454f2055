// The outputs by name, apart from the rest of midiout.cpp: a program that
// only uses the output slot (midiOut()) then links neither the synthesizer
// nor the sequencer.
#include "midiout.h"

namespace lumi {

bool defaultMidiOutIsFluidSynth() { return qEnvironmentVariableIsEmpty("LUMISCORE_MIDI_OUT"); }

std::unique_ptr<MidiOut> makeDefaultMidiOut() {
    if (!defaultMidiOutIsFluidSynth()) return std::make_unique<AlsaSeqOut>();
    return std::make_unique<FluidSynthOut>();
}

std::unique_ptr<MidiOut> makeMidiOutByName(const QString& name) {
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("fluidsynth"), Qt::CaseInsensitive) == 0) return std::make_unique<FluidSynthOut>();
    if (n.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return std::make_unique<NullOut>();
    if (n.compare(QLatin1String("alsa"), Qt::CaseInsensitive) == 0) return std::make_unique<AlsaSeqOut>();
    if (n.startsWith(QLatin1String("alsa:"), Qt::CaseInsensitive)) return std::make_unique<AlsaSeqOut>(n.mid(5));
    return nullptr;
}

}  // namespace lumi
