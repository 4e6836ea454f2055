// The maps between score lines and display rows, and the numbering of the
// settings markers; both are derived data rebuilt before every repaint.
#pragma once

namespace lumi {

// Rebuilds DisplayLineMap, LineDisplayMap and the system fields of LineSettings.
void BuildLineMaps();
// Numbers the settings markers of the grid and links their records; the caller
// sets MarkerCount to 0 first.
void NumberSettingsMarkers();
// Settings record 0 from the current Settings tables (staff groups optional:
// the oldest files carry none).
void fillSettingsRecord0FromSettings(bool withStaffGroups);

}  // namespace lumi
