// The score grid: ScoreGrid(column, row, line) of ScoreCell.
//
// A score line is the line of one part in one system; line l belongs to
// part l mod VoiceCount.  Lines are allocated on first write, so the many
// empty lines a large line bound implies cost only a pointer each.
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

    // Writable cell; allocates its line.  Outside the grid: the subscript error.
    ScoreCell& operator()(int column, int row, int line) {
        if (!contains(column, row, line)) outside(column, row, line);
        return writableCell(column, row, line);
    }
    // Read-only view; an unallocated line reads as empty cells.
    const ScoreCell& get(int column, int row, int line) const {
        if (!contains(column, row, line)) outside(column, row, line);
        const ScoreCell* col = columnIfStored(column, line);
        return col ? col[row - Row::Lowest] : emptyCell();
    }
    int16_t code(int column, int row, int line) const { return get(column, row, line).Code; }
    // The same view that also reads a cell outside the grid as empty, with one bounds check.
    const ScoreCell& getOrEmpty(int column, int row, int line) const {
        if (!contains(column, row, line)) return emptyCell();
        const ScoreCell* col = columnIfStored(column, line);
        return col ? col[row - Row::Lowest] : emptyCell();
    }
    // The writable cell, or nullptr outside the grid.
    ScoreCell* find(int column, int row, int line) {
        return contains(column, row, line) ? &writableCell(column, row, line) : nullptr;
    }

    // The cells of one column of a line, rows Lowest..Highest side by side, so
    // that a pass over a column checks its bounds once: nullptr when the column
    // lies outside the grid or its line is not allocated.
    const ScoreCell* column(int column, int line) const {
        if (column < c0_ || column > c1_ || line < l0_ || line > l1_) return nullptr;
        return columnIfStored(column, line);
    }
    // The rows of a column that were ever handed out writable since its line
    // was allocated, one bit a row (bit 0 = row Lowest).  A row whose bit is
    // clear holds no code, so a pass looking for codes reads only the rows
    // named here instead of the whole column.
    uint64_t rowsWritten(int column, int line) const {
        if (column < c0_ || column > c1_ || line < l0_ || line > l1_) return 0;
        const LineBlock& block = lines_[static_cast<size_t>(line - l0_)];
        return block.cells ? block.rows[static_cast<size_t>(column - c0_)] : 0;
    }
    // rowsWritten of every column of a line, the first column's first, for a
    // pass over the whole line; nullptr when the line lies outside the grid or
    // is not allocated.
    const uint64_t* lineRowsWritten(int line) const {
        if (line < l0_ || line > l1_) return nullptr;
        const LineBlock& block = lines_[static_cast<size_t>(line - l0_)];
        return block.cells ? block.rows : nullptr;
    }
    // The writable cells of a column of an allocated line for a pass that
    // writes its results (keys, lengths, velocities, sign numbers) but never a
    // Code nor a Text: it leaves rowsWritten as it is.  nullptr outside the
    // grid or when the line is not allocated.
    ScoreCell* columnForResults(int column, int line) {
        if (column < c0_ || column > c1_ || line < l0_ || line > l1_) return nullptr;
        LineBlock& block = lines_[static_cast<size_t>(line - l0_)];
        if (!block.cells) return nullptr;
        ++revision_;
        block.results = true;
        return &block.cells[static_cast<size_t>(column - c0_) * Row::Count];
    }

    bool lineAllocated(int line) const;
    size_t allocatedLines() const;
    // Drops the storage of a line (all its cells become empty).
    void clearLine(int line);

    // Rises whenever a cell may have been written: every writable access,
    // re-creation and clearing counts.  Data derived from the cells (the
    // settings-marker numbers) is current while the revision it was made at is.
    uint64_t revision() const { return revision_; }

    static const ScoreCell& emptyCell();

private:
    // A line's cells, column by column, rows Lowest..Highest, and per column
    // its rowsWritten.  Storage that comes zeroed holds empty cells: an empty
    // cell is all zero bytes, so a block is never constructed cell by cell,
    // and only the rows handed out writable (the only ones that can hold a
    // text) are visited when it goes.
    struct LineBlock {
        ScoreCell* cells = nullptr;
        uint64_t* rows = nullptr;
        bool pooled = false;  // inside one of chunks_, else its own heap block
        bool results = false;  // handed out by columnForResults: any row may hold bytes
    };
    // Large zeroed mappings the blocks of a long score are cut from.
    struct Chunk {
        void* base = nullptr;
        size_t bytes = 0;
    };
    [[noreturn]] void outside(int column, int row, int line) const;
    void allocate(LineBlock& block);
    // Frees the texts of a block; with zero, also leaves it all zero bytes again.
    void emptyBlock(const LineBlock& block, bool zero) const;
    void release() noexcept;
    size_t blockBytes() const;
    // Inside the grid (the caller has checked).
    ScoreCell& writableCell(int column, int row, int line) {
        ++revision_;
        LineBlock& block = lines_[static_cast<size_t>(line - l0_)];
        if (!block.cells) allocate(block);
        const size_t c = static_cast<size_t>(column - c0_);
        block.rows[c] |= uint64_t{1} << (row - Row::Lowest);
        return block.cells[c * Row::Count + static_cast<size_t>(row - Row::Lowest)];
    }
    const ScoreCell* columnIfStored(int column, int line) const {
        const LineBlock& block = lines_[static_cast<size_t>(line - l0_)];
        return block.cells ? &block.cells[static_cast<size_t>(column - c0_) * Row::Count] : nullptr;
    }
    int width() const { return c1_ - c0_ + 1; }
    int c0_ = 0, c1_ = -1, l0_ = 0, l1_ = -1;
    std::vector<LineBlock> lines_;
    std::vector<Chunk> chunks_;
    size_t chunkUsed_ = 0;                // bytes handed out of the last chunk
    std::vector<LineBlock> freeBlocks_;   // cleared pooled blocks, zeroed again
    size_t allocated_ = 0;                // lines holding storage
    uint64_t revision_ = 0;
};

// Empties a cell's symbol: Aux, Degree, Code and Text.  Accidental and Dot stay;
// the fill counter of the column is the caller's to adjust.
void ClearCell(int column, int row, int line);
// Clears the block-selection marks (row 37) of the lines 0..LastLine.
void clearSelectionMarks();

}  // namespace lumi
