/*
 * Wraps the MIDI output and keeps the model's MidiOutOpen flag in step with it; a failed open
 * leaves the flag unchanged.
 */
#include "midiport.h"

#include "model/model.h"
#include "platform/midiout.h"

namespace lumi {

int32_t OpenMidiOut() {
    const int32_t result = midiOut().open();
    if (result == kMidiOutOk) model().MidiOutOpen = 1;
    return result;
}

void CloseMidiOut() {
    midiOut().close();
    model().MidiOutOpen = 0;
}

void ResetMidiOut() {
    CloseMidiOut();
    OpenMidiOut();
    services().SendProgramChanges(1);
}

}  // namespace lumi
