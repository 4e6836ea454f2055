// Conversions between a score's key code, its key text ("1=D": do sounds
// as D), the note name of the key and the sharps/flats count of a Standard
// MIDI File key signature.
//
// The key code is the semitone distance of do above C plus 2, modulo 12
// (0 = "1=bB", 2 = "1=C").  Texts and names compare exactly: case and the
// signs "#" and "b" matter.
#pragma once

#include <QString>
#include <cstdint>

namespace lumi {

// Semitones of a key's note name from C; the names below C ("bB", "B",
// "bC") are negative.  Any other text gives 0.
int32_t KeyNameToOffset(const QString& name);

// The key text of a key code; for the codes with two spellings, the first
// ("1=B", "1=bD", "1=bG").  A code outside 0..11 gives an empty text.
QString KeyCodeToText(int code);

// The sharps (positive) or flats (negative) of one of the fifteen key texts;
// any other text gives 0.
int16_t KeyTextToSharpsFlats(const QString& text);

// Makes ScoreGrid(2, 5, line) the key cell of the line with the key code of
// a sharps/flats count, counts it in the column's fill counter and returns
// the key code the cell holds.  A count outside -7..7 keeps the old code.
uint8_t SharpsFlatsToKeyText(int32_t count, int line);

}  // namespace lumi
