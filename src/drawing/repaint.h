// The repaint of the score: the four visible display rows with everything
// that belongs to them, on the main window's picture and, while printing,
// on the printer in the same twip coordinates.
//
// The steps that draw each kind of cell live in their own files; they share
// the state below and report a failing statement through repaintFailure().
#pragma once

#include "atlas.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace lumi {

// Where a cell is drawn: its grid position, its display row (absolute, counted
// like FirstVisibleRow) and its cell point in twips.
struct CellPoint {
    int column = 0;
    int row = 0;
    int line = 0;
    int displayRow = 0;
    double x = 0;
    double y = 0;
    int part() const;
    // Read-only: a repaint that changes nothing leaves the grid unwritten.
    const ScoreCell& cell() const;
    // The cell point the repaint works out for a cell shown in a display row.
    static CellPoint of(int column, int row, int line, int displayRow);
};

// A span mark in progress along a row (ties, slurs and the like).
struct SpanRecord {
    double column = 0;
    int row = 0;
    int line = 0;
    int open = 0;
};

// The span kinds with one start and one end record each (ties have a pair per row).
enum class SpanKind { Tuplet = 0, Slur, Volta, WedgeOpening, WedgeClosing, Count };

struct SpanPair {
    SpanRecord start, end;
};

// The grace notes of the grace cell drawn last.
struct GraceEntry {
    uint8_t Degree = 0;
    uint8_t DurationMark = 0;
    int16_t OctaveMark = 0;
};
struct GraceGroupT {
    int16_t Direction = 0;  // 1 after the main note, 2 before it
    int16_t LastIndex = 0;
    std::array<GraceEntry, 5> Entries{};
};

struct RepaintState {
    // Scratch pieces of a multi-line text (line texts and text cells).
    std::array<QString, 11> TextLinePieces;
    // The bar-row sign drawing's y positions: column 0..86, display-row offset 0..6.
    std::array<std::array<int32_t, 7>, 87> FanfuTopY{};
    std::array<std::array<int32_t, 7>, 87> FanfuBottomY{};
    // Staff-group counters carried from sign to sign while the parts of a system are joined.
    std::array<int32_t, 4> StaffGroupCounters{};
    std::array<SpanPair, static_cast<size_t>(SpanKind::Count)> SpanTable{};
    SpanPair& span(SpanKind k) { return SpanTable[static_cast<size_t>(k)]; }
    GraceGroupT GraceGroup;
    // Start and end records of ties, one pair per row -4..37.
    std::array<std::array<SpanRecord, 2>, 42> TieTable{};
    SpanRecord& tieRecord(int row, int which) { return TieTable[static_cast<size_t>(row + 4)][static_cast<size_t>(which)]; }
    // The line the drawing's part tables were taken for last (bar-row sign drawing).
    int32_t SysInfoValue = 0;
    int32_t LineOverrideOff = 0;
    // Tests look at the spans a repaint drew: every Drawwcircle call, when on.
    struct CircleCall {
        double startColumn;
        int startRow;
        double endColumn;
        int endRow;
        int displayRow;
        int kind;
    };
    bool recordCircles = false;
    std::vector<CircleCall> circleCalls;
    // The display row whose cells are being drawn, -1 between rows: tests
    // tell the ink of each line on a page apart by it.
    int drawingRow = -1;
    // Repaints since start (for tests and the benchmark).
    int64_t repaints = 0;
};

RepaintState& repaintState();

// The main window's repaint: 0 for everything, or a column c for c - 1 .. c + 1.
void Drawwn(int redrawColumn);

// A statement of the repaint failed: draw on with the fallback font.
void repaintFailure();
// Runs one step of the repaint; a failure switches to the fallback font and goes on.
void repaintStep(const std::function<void()>& step);

// The surfaces a step draws on: the window always, the printer while printing.
Surface& windowSurface();
Surface* printerSurface();  // null unless PrintMode is 1

// --- cell steps -----------------------------------------------------------
// Notes (codes -1, 1, 2, 3): the digit choice runs for every cell before the dispatch.
void chooseNoteDigit(const CellPoint& p);
void drawNoteCell(const CellPoint& p);
// Octave dots (58..63), duration lines and dashes (64..69).
void drawOctaveOrDurationMark(const CellPoint& p);
// How far the ink of a line's notes reaches above and below its note row, in
// twips, as the printer path draws them: the digits of every band with their
// octave dots and the duration lines of the melody band.  A line without notes
// reaches as far as one digit would.  `measure` only answers font questions,
// so one surface gives the same answer wherever the page is printed.
struct NoteInk {
    double above = 0, below = 0;
};
NoteInk LineNoteInk(Surface& measure, int line);
// The most a line of single notes reaches above its note row: a note of the
// melody band with three octave dots.
double SingleNoteInkAbove(Surface& measure);
// Dot cells, accidentals, key-offset marks (7..15), octave-shift marks, palette marks, fermata (127..141).
void drawAccidentalOrMark(const CellPoint& p);
// Symbol marks 91, 96, 100, 103, 105, 123.
void drawSymbolMark(const CellPoint& p);
// The key and clef cell (19).
void drawKeyCell(const CellPoint& p);
// The right edge of the ink of a key code's text drawn from `left` (twips), so
// the marks after it keep clear; the surface's font and position are left as they were.
double KeyTextInkRight(Surface& out, int keyCode, double left);
// Text cells (90).
void drawTextCell(const CellPoint& p);
// Palette symbols (1000 and above): prepared before the dispatch, drawn by it.
void preparePaletteSymbol(const CellPoint& p);
void drawPaletteSymbol(const CellPoint& p);
// Bar-row signs (4, 241..252).
void drawBarRowCell(const CellPoint& p);

// --- page steps -----------------------------------------------------------
// Instrument name of a line left of the first system (Chinese name: "print the timbre").
void 打印音色(int column, int leftMargin, int displayRow, int line);
// A metre change inside the score (Chinese name: "print the mid-score metre").
void 打印中间节拍(int column, int leftMargin, int displayRow);
void DrawCreditsLine();
void DrawScoreMarks(int displayRow, int line);
void DrawGuideLines();
void DrawBarNumber(double x, double y, int line, int displayRow, int column);

// --- note groups, spans and bar-row signs ------------------------------------
void Fanfudraw(int mode, int leftMargin, int topOffset, int column, int row, double x, int column2, double y,
               int line, int displayRow, int code, int value);
void Lianyin(int line, int column, int row, int displayRow);
void Lianyin2(int line);
// What a span figure hands back: 3 when the two columns differ (0 otherwise),
// the rise of an arc's apex above its ends in layers, and the start column as
// the figure used it (moved half a column right when it lay left of
// FirstNoteColumn, i.e. a span carried over from the row above).
struct CircleResult {
    int32_t flag = 0;
    float rise = 0;
    double startColumn = 0;
    // The top of the arc drawn, in twips, for what must stand clear above it;
    // false when the figure drew no arc.
    bool hasApex = false;
    double apexX = 0, apexY = 0;
};
CircleResult Drawwcircle(double startColumn, int startRow, double endColumn, int endRow, int displayRow, int kind);
// The group value (0 none, 1 and 2 instrument groups, 3 piano-type joined staff)
// of the line shown in a display row; rows outside the map show no line and
// give 0 (Chinese name: "compute the joined-staff attribute").
int 计算连谱属性(int displayRow);
// Span steps for the codes 16, 17, 20, 30..39 and the notes of the second group kind.
void drawSpanCell(const CellPoint& p, int code);
void tieChain(const CellPoint& p);
void drawGraceNotes(const CellPoint& p);
void DrawGraceNotes(int column, int row, int line);
void DrawHookLeft(int count, int column, int line, int depth);
void DrawHookRight(int count, int column, int line, int depth);
// Row start (at FirstColumn) and row end (at ColumnLimit - 1) of a display row.
void rowStart(int displayRow, int line);
void rowEnd(int displayRow, int line);
// Clears the staff-group counters (Chinese name: "clear the group marks").
void 清除乐组标志();

}  // namespace lumi
