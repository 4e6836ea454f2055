// The Standard MIDI File writer: format 1, 96 ticks per quarter note, a first
// track with the work's texts, metre, key and tempo, then one track per part.
//
// The whole file is assembled in memory (header, export compile, the parts'
// tracks) before anything touches the disk, and then written in one piece.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumi {

constexpr int kMidiDivision = 96;      // ticks per quarter note
constexpr int kMidiTrackLists = 17;    // list 0 unused, one per part 1..16
// The size each part's list starts with; a longer part grows its list.
constexpr int kTrackListEntries = 60001;
// A track list never grows past this many entries: a score whose navigation
// would render more stops the export with an error instead of exhausting memory.
constexpr int kTrackListLimit = 16 * 1024 * 1024;
// Nor does an export render more than this many entries over all its tracks
// (a note takes about seven: some half a million notes, three times a full
// score of the longest kind played once), or a track that plays longer than a
// day.  A walk that gets there is caught in its navigation; the bound keeps
// the track lists, and the time to fill them, small on any score.
constexpr size_t kExportEntryLimit = 4'000'000;
constexpr double kExportPlayingTimeLimit = 24.0 * 3600 * 1e6;  // microseconds

// Appended after the user's copyright text in the copyright notice.
inline const char* const kMidiCreditText = "__Develop By Lumiscore50J(tm)";

// Runs the whole export into the file at path: reset, header, export compile,
// rendering, closing the tracks, writing.  A failure to write is shown with
// the system's description of the error and leaves any old file as it was.
// True when the file was written.
bool WriteMidiFile(const QString& path);

// The same export without the disk: the bytes the file would hold.
QByteArray BuildMidiFileBytes();

// Clears the track lists and the renderer's tables.
void ResetMidiWriter();
// Applies settings record 0, then fills the file header, the first track and
// every part track's prologue.
void BuildMidiHeader();

// Bytes of the text in the legacy code page (two per Chinese character).
int TextByteLength(const QString& text);

// The variable-length quantity of a delta time or a length: seven bits a
// byte, most significant group first, the top bit set in all but the last.
QByteArray VariableLength(uint32_t value);

// Microseconds per quarter note of a tempo in quarter notes per minute,
// bounded to the three bytes of the set-tempo event.
uint32_t TempoMicroseconds(double tempo);

// The part tracks' lists, as the renderer appends to them.  An entry emits
// one to four bytes, least significant first, as many as its value needs; a
// packed note entry (status + 256 x key) always emits two.
void AppendTrackEntry(int track, int32_t value);
void AppendNoteEntry(int track, int32_t packed);
// A delta time in ticks, taken to the nearest whole number (negative: 0).
void AppendDelta(int track, double ticks);
// Lengthens the track's last delta time (the wait before its next event) by ticks.
void ExtendLastDelta(int track, double ticks);
// Events that fall the given number of ticks before the end of what the
// track holds: the delta time they fall into is split around them.  Each
// event is a list of entries (status and data, or a meta event's bytes).
void InsertTrackEvents(int track, double ticksBeforeEnd, const std::vector<std::vector<int32_t>>& events);
// Index of the last used entry of a track's list (12 after the prologue).
int TrackEnd(int track);
// The bytes of the track's entries from the first delta on (entry 5), without
// the end of track that closing adds.
QByteArray TrackEventBytes(int track);

}  // namespace lumi
