// Symbol codes of ScoreCell::Code, and the fixed rows of a score line.
#pragma once

#include <cstdint>

namespace lumi {

namespace CellCode {
constexpr int16_t Empty = 0;
// Notes: -1 outside a joined (beamed) group; 1 first, 3 inner, 2 last of a group.
constexpr int16_t Note = -1;
constexpr int16_t GroupFirst = 1;
constexpr int16_t GroupLast = 2;
constexpr int16_t GroupInner = 3;
// The second group kind, which arrives only from files.
constexpr int16_t Group2First = -5;
constexpr int16_t Group2Inner = -3;
constexpr int16_t Group2Last = -2;
constexpr int16_t BarLine = 4;
constexpr int16_t DotCell = 7;
constexpr int16_t Sharp = 8;
constexpr int16_t Flat = 9;
constexpr int16_t DoubleFlat = 10;
constexpr int16_t Natural = 12;
constexpr int16_t DoubleSharp = 13;
constexpr int16_t KeyOffsetMarkA = 14;
constexpr int16_t KeyOffsetMarkB = 15;
constexpr int16_t TupletStart = 16;
constexpr int16_t TupletEnd = 17;
constexpr int16_t KeyCell = 19;
constexpr int16_t GlyphNote = 20;
constexpr int16_t SlurStart = 30;
constexpr int16_t SlurEnd = 31;
constexpr int16_t TieStart = 32;
constexpr int16_t TieEnd = 33;
constexpr int16_t VoltaStart = 34;
constexpr int16_t VoltaEnd = 35;
constexpr int16_t OctaveUp3 = 58;
constexpr int16_t OctaveUp2 = 59;
constexpr int16_t OctaveUp1 = 60;
constexpr int16_t OctaveDown1 = 61;
constexpr int16_t OctaveDown2 = 62;
constexpr int16_t OctaveDown3 = 63;
constexpr int16_t DurationLine1 = 64;
constexpr int16_t DurationLine2 = 65;
constexpr int16_t DurationLine3 = 66;
constexpr int16_t Dash1 = 67;
constexpr int16_t Dash2 = 68;
constexpr int16_t Dash3 = 69;
constexpr int16_t TextCell = 90;
constexpr int16_t GraceAfter = 92;
constexpr int16_t GraceBefore = 93;
constexpr int16_t MeasureRepeat = 96;
constexpr int16_t PitchOffsetMark = 123;
constexpr int16_t OctaveLower = 127;
constexpr int16_t OctaveRaise = 129;
constexpr int16_t Fermata = 141;
constexpr int16_t RepeatStart = 241;
constexpr int16_t BarRowLast = 251;
constexpr int16_t SystemStartBar = 252;
constexpr int16_t ScoreStartMarker = 253;
constexpr int16_t PaletteFirst = 1001;
constexpr int16_t PaletteLast = 1240;
}  // namespace CellCode

namespace Row {
constexpr int Lowest = -4;     // neither drawn nor stored
constexpr int FirstStored = -3;
constexpr int Melody = 23;     // note bands: 23, 17, 11, 5, -1
constexpr int DurationMarks = 24;
constexpr int KeyCell = 5;
constexpr int Volta = 16;
constexpr int MovedFromBarRow = 34;
constexpr int BarRow = 35;
constexpr int FillCounter = 36;
constexpr int Selection = 37;
constexpr int Highest = 37;
constexpr int Count = Highest - Lowest + 1;
}  // namespace Row

// Codes that may stand on the bar row: bar lines, bar-row signs and the start marker.
constexpr bool IsSpecialCode(int code) {
    return code == CellCode::BarLine || (code >= 241 && code <= 251) || code == CellCode::ScoreStartMarker;
}

// Settings markers: the bar-row codes numbered before every repaint.
constexpr bool isMarkerCode(int code) { return code == CellCode::BarLine || (code >= 241 && code <= 251); }

}  // namespace lumi
