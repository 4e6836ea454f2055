// Putting the model into a known state: a new score, the factory option
// values, and the re-layout of wide old scores into 57 columns.
#pragma once

namespace lumi {

// A new empty score of one part and 16 lines; option switches are untouched.
void Newclear();
// The factory values of the option switches and playback tables (Chinese name: "preset 1").
void 预定1();
// Re-lays a score laid out with wider lines (77 or 81 columns) into 57 columns.
void RelayoutTo57Columns();
// Empties both undo rings and disables the undo and redo buttons.
void ClearUNDO();
// The default font table.
void SetDefaultFonts();

// Grows the grid so that it holds at least the given line, keeping its contents.
void ensureGridLines(int lastLine);

}  // namespace lumi
