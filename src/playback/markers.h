// Settings markers in playback: making a settings record current.
#pragma once

#include <cstdint>

namespace lumi {

// Copies the record named by the bar-row cell into Settings.  Mode 0 also sends
// the program changes, 1 copies only, 3 copies the part tables up to the line's part.
// Returns 1 when the record had settings of its own.
int16_t ApplySettingsMarker(int column, int row, int line, int mode);
// Record 0; mode 0 includes the programs and sends them.
void ApplyInitialSettings(int mode);
// Kept for the callers that pair it with ApplySettingsMarker; it does nothing.
inline void SettingsNoOp(int, int, int) {}

}  // namespace lumi
