// Note-entry helpers shared by the click edit, the live converter and the
// MIDI import: beaming of a marked range, the arrangement of a column's
// chord and the grouping of notes after entry.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace lumi {

// A row-23 code that counts as a note for beaming.
bool isBeamCountedNote(int code);

// Beams the notes of row 23 between Settings[1013] and Settings[1016] on the
// line Settings[1015] (= Settings[1018]): first 1, inner 3, last 2.  Records
// every rewritten cell into the current undo step; no repaint.  (Chinese
// name: "automatic joining line".)
void AutoLianXian();

// What becomes of a note that repeats another band's pitch: a note entry
// takes itself back (its undo step is withdrawn); a writer that opened no
// undo step of its own (the live converter, the MIDI import) loses only the
// band it just wrote.
enum class RepeatedNote { UndoEntry, DropNote };

// Tidies the chord of one column after a note was written into band `row`:
// a note repeated in another band (same degree, octave mark and flat) is
// handled as `repeated` says, every note takes the new note's duration mark,
// and the bands are sorted highest on top; a note's octave mark, degree,
// pitch byte and flat move together.  True when the repeated note was
// taken back or dropped.  (Chinese name: "arrange several notes".)
bool 多音符整理(int32_t& column, int32_t& row, int32_t& line, RepeatedNote repeated = RepeatedNote::UndoEntry);

// The ends of the bar around `column` on `line`: the nearest bar-row sign
// (or the line's first column) at most 35 columns to the left, and the
// nearest bar-row sign (or ColumnLimit) at most 35 columns to the right; the
// column itself when none lies that near.  `row` is not used.
int32_t FindGroupStart(int32_t& column, int32_t& row, int32_t& line);
int32_t FindGroupEnd(int32_t& column, int32_t& row, int32_t& line);

// Groups the notes of band 23 in the bar around the column after an entry:
// each beat that its notes fill exactly, starting on a note, is beamed with
// AutoLianXian (recorded in the current undo step).  While Settings[1600] is 0
// the status bar then tells whether the bar falls short of the metre, fills
// it or exceeds it.  `row` is not read; no repaint.
void AutoGroupNotes(int32_t& column, int32_t& row, int32_t& line);

// The main window's side of the grouping: the first panel of its status bar
// and the system beep.  The default keeps the last text for whoever asks.
class GroupingStatus {
public:
    virtual ~GroupingStatus() = default;
    virtual void showStatus(const QString& text) { last_ = text; }
    virtual void beep() {}
    const QString& lastStatus() const { return last_; }

private:
    QString last_;
};
GroupingStatus& groupingStatus();
void setGroupingStatus(std::shared_ptr<GroupingStatus> s);

}  // namespace lumi
