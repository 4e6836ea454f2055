// The maps between score lines and display rows, and the numbering of the
// settings markers: derived data the repaint brings up to date.
#pragma once

namespace lumi {

// Rebuilds DisplayLineMap, LineDisplayMap and the system fields of LineSettings.
void BuildLineMaps();
// Numbers the settings markers of the grid and links their records; the caller
// sets MarkerCount to 0 first.
void NumberSettingsMarkers();
// The same with MarkerCount set to 0, run only when something the numbers are
// made from may have changed since the last numbering: a cell written (any
// writable access to the grid counts), the grid re-created, the part count,
// the last line, the column bounds, MarkerCount itself, or the own-settings
// flag or the link of a numbered record.  The repaint runs it first.
void NumberSettingsMarkersWhenChanged();
// Numbers that were current at grid revision `before` stay current after
// writes that cannot change them (cells left of the first column, which the
// numbering never reads).
void KeepMarkerNumbersAcrossWrites(unsigned long long before);
// Settings record 0 from the current Settings tables (staff groups optional:
// the oldest files carry none).
void fillSettingsRecord0FromSettings(bool withStaffGroups);

}  // namespace lumi
