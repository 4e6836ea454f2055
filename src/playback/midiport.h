// The one MIDI output connection of the process: open, close, and reset.
#pragma once

#include <cstdint>

namespace lumi {

// Opens the default output; 0 when it opened, else the reason.
int32_t OpenMidiOut();
// Closes it; every note still sounding stops.
void CloseMidiOut();
// Close, open again, and send every part's program, so each part is current
// on the new connection.
void ResetMidiOut();

}  // namespace lumi
