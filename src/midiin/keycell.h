// The key of a conversion, as both note sources into the score use it: the
// live converter and the MIDI import.  The degree table maps a MIDI key to
// the scale-degree bit of the major scale of Settings[1117] `ScoreKey`, and
// the key cell at the head of a line shows that key.
#pragma once

#include <array>
#include <cstdint>

namespace lumi {

// Index = MIDI key 0..128; 1, 2, 4, 8, 16, 32, 64 for degrees 1..7, 0 for a
// key outside the scale.  Entry 128 is never set, so that key + 1 (the
// flattened degree above a key outside the scale) is always inside.
using DegreeTableArray = std::array<uint8_t, 129>;

// The process-wide table the converter reads; zero until the first rebuild.
DegreeTableArray& DegreeTable();

// The degree table of a key code (bB 0, B 1, C 2, ... A 11; key code − 2 is
// the tonic's semitone offset from C): the major scale over seven octaves
// around middle C, degree 1 at key 60 + key code − 2.  Entries that would fall
// outside 0..127 for an unusual key code are left out.
DegreeTableArray degreeTableFor(int keyCode);

// mouseupwxp: rebuilds DegreeTable() for Settings[1117].
void mouseupwxp();

// The degree bit of a key in DegreeTable(); 0 outside 0..128.
uint8_t degreeOfKey(int key);

// Dopuhao ("write the clef mark"): the clef and key cell at the head of score
// line `linee0` (column FirstColumn, row 5) takes code 19 and the key code of
// Settings[1117]; an empty cell also raises the column's fill counter.  `xx`
// and `y` are not used; they keep the call shape the import relies on.
void Dopuhao(int xx, int y, int linee0);

}  // namespace lumi
