// The playback and export compilers: one pass over the whole score that turns
// the written notes into MIDI values kept in the note cells.
//
// The playback compiler writes milliseconds for the live player; the export
// compiler writes lengths relative to the written note (1000 = the note's own
// value, sounding lengths in eighths) for the MIDI file writer.  Both fill
// RepeatTable and the sign numbers of the bar row the same way.
//
// The compilers read the settings-marker numbers that NumberSettingsMarkers
// leaves in the bar row; a caller that has not repainted since the last edit
// numbers the markers first.
#pragma once

#include <cstdint>
#include <vector>

namespace lumi {

// Compiles every line of every part for live playback.
void CompilePlayback();
// One line of one part (part counted from 1; line mod parts = part - 1).
void CompilePlaybackLine(int part, int line);

// Compiles every line of every part in the MIDI file writer's units.
void CompileExport();
void CompileExportLine(int part, int line);
// A tied note's own length after the last export compile, in thousandths of
// its written value (its bar time; the tie's start note sounds the whole
// tie); -1 for a note in no tie.
float ExportTiedOwnDuration(int column, int row, int line);

// The duration factor of the start note's mark over this note's: how many of
// this note's written values make one of the start note's.
float DurationRatio(int column, int row, int line, int startColumn, int startRow, int startLine);

// Line-head accidentals (rows 0..39), in-bar accidentals (rows -3..34, or one row).
void ClearRowFlags();
void ClearRowMarks();
void ClearRowMark(int row);
void ClearExportRowFlags();
void ClearExportRowMarks();
void ClearExportRowMark(int row);

// A repeat or volta sign that the last compile could not number because its
// part already held the most signs of that kind the table keeps.
struct CompileWarning {
    int kind = 0;  // 1 repeat start, 2 repeat end, 9 volta start, 10 volta end
    int part = 0;
    int column = 0;
    int row = 0;
    int line = 0;
};
const std::vector<CompileWarning>& CompileWarnings();

// The most signs of one counted kind a part keeps in RepeatTable.
constexpr int kMaxSignsPerKind = 66;

}  // namespace lumi
