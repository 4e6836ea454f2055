// The export renderer: walks every part column by column as a player would,
// following repeats, jumps, D.S., D.C. and FINE, and appends each visited
// column's events to the part's track of the MIDI file writer.
//
// Time is not simulated: every column with sounding notes writes its own
// delta times, so each track keeps its own timeline (format 1 needs no
// alignment between tracks).
#pragma once

#include <cstdint>

namespace lumi {

// The walk over all parts, after the export compile has filled the note
// cells and RepeatTable.
void RenderMidiTracks();
// The events of part t's current column, appended to track t.
void RenderMidiEvent(int t);

// Recomputes the part-to-channel map (percussion parts on channel 9) and the
// programs of the channels; returns the program of the given channel.
float ExportChannelProgram(int channel);
// The channel of part p (1..16) in the last map computed.
int ExportChannel(int part);

// The walk's position of part t, for the tests and the tools.
int ExportColumn(int t);
int ExportLine(int t);
bool ExportPartDone(int t);

// Clears the map, the walk state and the column tables (ResetMidiWriter calls it).
void ResetExportRenderer();

}  // namespace lumi
