// Which MIDI channel each part sounds on, and the program changes that put
// every part's instrument on its channel.  Percussion parts share channel
// index 9 (MIDI channel 10).
#pragma once

#include <cstdint>

namespace lumi {

class MidiOut;

// Assigns the channels of all 16 parts, moving the parts that would collide
// with a percussion part when all sixteen channels are in use, and sends every
// part's program change.  part is 0-based; returns its channel.
int16_t SendProgramChanges(int part);
// Whether percussion can sound in the score: a part marked as percussion, or
// ten parts or more, since the tenth sounds on the percussion channel.
bool ScoreUsesPercussion();
// Tells the output to read its drum sounds when the score uses percussion.
void ReadyPercussionIfUsed(MidiOut& out);
// The plain assignment (part k on channel k, percussion on 9); sends nothing.
int16_t MapChannels(int part);

}  // namespace lumi
