// The score grid: ScoreGrid(column, row, line) of ScoreCell.
//
// A score line is the line of one part in one system; line l belongs to
// part l mod VoiceCount.  Lines, and the rows of a line, are allocated on
// first write, so the many empty lines a large line bound implies cost only a
// pointer each, and a line only the rows it uses.
#pragma once

#include "cellcodes.h"
#include "platform/vbnum.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lumi {

// The text of a cell.  Almost every cell has none, so an empty text costs one
// null pointer instead of a whole string object: the largest score stays
// within a few hundred megabytes.
class CellText {
public:
    CellText() = default;
    CellText(const QString& s) { assign(s); }  // NOLINT: converts like the string it stands for
    CellText(const CellText& o) : p_(o.p_ ? new QString(*o.p_) : nullptr) {}
    CellText(CellText&&) noexcept = default;
    CellText& operator=(const CellText& o) {
        if (this != &o) p_.reset(o.p_ ? new QString(*o.p_) : nullptr);
        return *this;
    }
    CellText& operator=(CellText&&) noexcept = default;
    CellText& operator=(const QString& s) {
        assign(s);
        return *this;
    }
    CellText& operator+=(const QString& s) {
        assign(str() + s);
        return *this;
    }
    operator const QString&() const { return str(); }  // NOLINT
    const QString& str() const {
        static const QString none;
        return p_ ? *p_ : none;
    }
    bool isEmpty() const { return !p_; }
    void clear() { p_.reset(); }
    bool operator==(const CellText& o) const { return str() == o.str(); }
    bool operator==(const QString& o) const { return str() == o; }

private:
    void assign(const QString& s) {
        if (s.isEmpty())
            p_.reset();
        else if (p_)
            *p_ = s;
        else
            p_.reset(new QString(s));
    }
    std::unique_ptr<QString> p_;
};

struct ScoreCell {
    // Per code: a note's pitch number, a tuplet's note count, a text cell's font size.
    uint8_t Aux = 0;
    // A note's scale degree as one bit (1..64 = degrees 1..7, 128 = rest); the key code in a key cell.
    uint8_t Degree = 0;
    int16_t Code = 0;
    // Filled by the playback compilers.
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    int16_t SoundLength = 0;
    float Duration = 0.0f;  // on the bar row: the number of the cell's settings marker
    uint8_t Accidental = 0;
    uint8_t Extra = 0;
    uint8_t Dot = 0;
    // Bar row, filled by the compilers: a combined repeat sign's (249) own
    // repeat-end number and the repeat start it goes back to.  They have fields
    // of their own because Velocity is the bar check the drawing shows and
    // Duration the settings-marker number the player and the export apply.
    uint8_t RepeatEndNumber = 0;
    int16_t ImportValue = 0;
    uint8_t MatchedStart = 0;
    // Bar row, filled by the compilers: the time an empty bar takes while another
    // part sounds in it (clock milliseconds, or quarter notes after an export
    // compile); 0 when the bar takes no time.
    float EmptyBarLength = 0.0f;
    CellText Text;

    bool empty() const { return Code == 0; }
    bool operator==(const ScoreCell&) const = default;
};

class ScoreGridArray {
public:
    ScoreGridArray() = default;
    ~ScoreGridArray() { release(); }
    ScoreGridArray(const ScoreGridArray&) = delete;
    ScoreGridArray& operator=(const ScoreGridArray&) = delete;
    ScoreGridArray(ScoreGridArray&& o) noexcept { *this = std::move(o); }
    // A grid moved in counts as written: its revision passes both grids'
    // revisions.  The grid moved from is left without cells.
    ScoreGridArray& operator=(ScoreGridArray&& o) noexcept;

    // Re-creates the grid empty with the given bounds (rows are always -4..37).
    void create(int firstColumn, int lastColumn, int firstLine, int lastLine);
    // Raises the line bound, keeping every existing line.
    void growLines(int lastLine);

    int firstColumn() const { return c0_; }
    int lastColumn() const { return c1_; }
    int firstLine() const { return l0_; }
    int lastLine() const { return l1_; }

    bool contains(int column, int row, int line) const {
        return column >= c0_ && column <= c1_ && row >= Row::Lowest && row <= Row::Highest && line >= l0_ &&
               line <= l1_;
    }

    // Writable cell; allocates its line and row.  Outside the grid: the subscript error.
    ScoreCell& operator()(int column, int row, int line) {
        if (!contains(column, row, line)) outside(column, row, line);
        return writableCell(column, row, line);
    }
    // Read-only view; a row or line never written reads as empty cells.
    const ScoreCell& get(int column, int row, int line) const {
        if (!contains(column, row, line)) outside(column, row, line);
        return storedOrEmpty(column, row, line);
    }
    int16_t code(int column, int row, int line) const { return get(column, row, line).Code; }
    // The same view that also reads a cell outside the grid as empty, with one bounds check.
    const ScoreCell& getOrEmpty(int column, int row, int line) const {
        if (!contains(column, row, line)) return emptyCell();
        return storedOrEmpty(column, row, line);
    }
    // The writable cell, or nullptr outside the grid.
    ScoreCell* find(int column, int row, int line) {
        return contains(column, row, line) ? &writableCell(column, row, line) : nullptr;
    }

    // The rows of a line, Lowest..Highest: each the cells of columns
    // firstColumn()..lastColumn() side by side, or nullptr for a row that
    // never held a cell handed out writable (it reads as empty cells).  A pass
    // over a line thus checks its bounds once and reads along the columns.
    // nullptr when the line lies outside the grid or is not allocated.
    const ScoreCell* const* lineRows(int line) const {
        if (line < l0_ || line > l1_) return nullptr;
        const LineStore* s = lines_[static_cast<size_t>(line - l0_)];
        return s ? s->rows : nullptr;
    }
    // The rows of a column that were ever handed out writable since its line
    // was allocated, one bit a row (bit 0 = row Lowest).  A row whose bit is
    // clear holds no code, so a pass looking for codes reads only the rows
    // named here instead of the whole column.  A row named here is stored.
    uint64_t rowsWritten(int column, int line) const {
        if (column < c0_ || column > c1_ || line < l0_ || line > l1_) return 0;
        const LineStore* s = lines_[static_cast<size_t>(line - l0_)];
        return s ? s->written()[column - c0_] : 0;
    }
    // rowsWritten of every column of a line, the first column's first, for a
    // pass over the whole line; nullptr when the line lies outside the grid or
    // is not allocated.
    const uint64_t* lineRowsWritten(int line) const {
        if (line < l0_ || line > l1_) return nullptr;
        const LineStore* s = lines_[static_cast<size_t>(line - l0_)];
        return s ? s->written() : nullptr;
    }
    // The writable cells of one row of an allocated line (columns
    // firstColumn()..lastColumn()), for a pass that writes its results (keys,
    // lengths, velocities, sign numbers) but never a Code nor a Text: it
    // leaves rowsWritten as it is, and stores the row if it was not.  nullptr
    // outside the grid or when the line is not allocated.
    ScoreCell* rowForResults(int row, int line);
    // The rows of an allocated line for such a pass; a row named in
    // rowsWritten is never nullptr.  nullptr when the line is not allocated.
    ScoreCell* const* lineRowsForResults(int line) {
        if (line < l0_ || line > l1_) return nullptr;
        LineStore* s = lines_[static_cast<size_t>(line - l0_)];
        if (!s) return nullptr;
        ++revision_;
        return s->rows;
    }

    bool lineAllocated(int line) const;
    size_t allocatedLines() const;
    // The rows holding storage, over every line (for the memory a score takes).
    size_t storedRows() const { return storedRows_; }
    // Drops the storage of a line (all its cells become empty).
    void clearLine(int line);

    // Rises whenever a cell may have been written: every writable access,
    // re-creation and clearing counts.  Data derived from the cells (the
    // settings-marker numbers) is current while the revision it was made at is.
    uint64_t revision() const { return revision_; }

    static const ScoreCell& emptyCell();

private:
    // What a line holds: the row pointers and, after them in the same block,
    // the rowsWritten of every column.  A score writes few of the 42 rows of a
    // line (the notes, their octave and duration marks, the fill counters, the
    // bar row), so a row takes storage only when a cell of it is first handed
    // out writable.  Storage that comes zeroed holds empty cells: an empty
    // cell is all zero bytes, so a row is never constructed cell by cell.
    struct LineStore {
        ScoreCell* rows[Row::Count];
        uint64_t* written() { return reinterpret_cast<uint64_t*>(this + 1); }
        const uint64_t* written() const { return reinterpret_cast<const uint64_t*>(this + 1); }
    };
    // Mappings the rows are cut from.
    struct Chunk {
        void* base = nullptr;
        size_t bytes = 0;
    };
    [[noreturn]] void outside(int column, int row, int line) const;
    LineStore& allocateLine(LineStore*& slot);
    ScoreCell* allocateRow();
    // Frees the texts of a line's rows and gives the rows back, zeroed.
    void emptyLine(LineStore& s);
    void release() noexcept;
    size_t rowBytes() const;
    const ScoreCell& storedOrEmpty(int column, int row, int line) const {
        const LineStore* s = lines_[static_cast<size_t>(line - l0_)];
        if (!s) return emptyCell();
        const ScoreCell* cells = s->rows[row - Row::Lowest];
        return cells ? cells[column - c0_] : emptyCell();
    }
    // Inside the grid (the caller has checked).
    ScoreCell& writableCell(int column, int row, int line) {
        ++revision_;
        LineStore*& slot = lines_[static_cast<size_t>(line - l0_)];
        LineStore& s = slot ? *slot : allocateLine(slot);
        ScoreCell*& cells = s.rows[row - Row::Lowest];
        if (!cells) cells = allocateRow();
        const size_t c = static_cast<size_t>(column - c0_);
        s.written()[c] |= uint64_t{1} << (row - Row::Lowest);
        return cells[c];
    }
    int width() const { return c1_ - c0_ + 1; }
    int c0_ = 0, c1_ = -1, l0_ = 0, l1_ = -1;
    std::vector<LineStore*> lines_;
    std::vector<Chunk> chunks_;
    size_t chunkUsed_ = 0;               // bytes handed out of the last chunk
    std::vector<ScoreCell*> freeRows_;   // rows of cleared lines, zeroed again
    size_t allocated_ = 0;               // lines holding storage
    size_t storedRows_ = 0;              // rows handed to lines
    uint64_t revision_ = 0;
};

// Empties a cell's symbol: Aux, Degree, Code and Text.  Accidental and Dot stay;
// the fill counter of the column is the caller's to adjust.
void ClearCell(int column, int row, int line);
// Clears the block-selection marks (row 37) of the lines 0..LastLine.
void clearSelectionMarks();

}  // namespace lumi
