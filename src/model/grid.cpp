#include "grid.h"

#include "model.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace lumi {

const ScoreCell& ScoreGridArray::emptyCell() {
    static const ScoreCell none{};
    return none;
}

namespace {

// The rows of a grid are cut from mappings of this size, at a huge-page
// boundary, which the kernel may back with huge pages: a long score then
// costs a few faults per chunk instead of one per 4 KB, and its storage goes
// back in a few calls when the grid goes.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kChunkBytes = kHugePage;
constexpr size_t kFirstChunkBytes = size_t{256} << 10;

// Zeroed storage is taken for empty cells, never constructed cell by cell:
// every field of a cell is a number whose default is 0, and its text is one
// owning pointer, no text when null.  That is all the storage needs; the
// language promises it of no class holding a unique_ptr (with libstdc++ under
// clang it is not even standard-layout), so the grid's tests compare a cell of
// zero bytes with an empty one, field by field and as a whole.
static_assert(sizeof(CellText) == sizeof(void*));

// A zeroed mapping of bytes (a multiple of kHugePage) at a huge-page
// boundary, or nullptr.
void* mapChunk(size_t bytes) {
    const size_t span = bytes + kHugePage;
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > at) ::munmap(p, aligned - at);
    if (const uintptr_t tail = at + span - (aligned + bytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* chunk = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(chunk, bytes, MADV_HUGEPAGE);
#endif
    return chunk;
}

void* mapPlain(size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

ScoreGridArray& ScoreGridArray::operator=(ScoreGridArray&& o) noexcept {
    if (this != &o) {
        release();
        c0_ = std::exchange(o.c0_, 0);
        c1_ = std::exchange(o.c1_, -1);
        l0_ = std::exchange(o.l0_, 0);
        l1_ = std::exchange(o.l1_, -1);
        lines_ = std::exchange(o.lines_, {});
        chunks_ = std::exchange(o.chunks_, {});
        chunkUsed_ = std::exchange(o.chunkUsed_, 0);
        freeRows_ = std::exchange(o.freeRows_, {});
        allocated_ = std::exchange(o.allocated_, 0);
        storedRows_ = std::exchange(o.storedRows_, 0);
    }
    revision_ = std::max(revision_, o.revision_) + 1;
    o.revision_ = revision_;
    return *this;
}

size_t ScoreGridArray::rowBytes() const {
    const size_t w = static_cast<size_t>(std::max(0, width()));
    // Whole cache lines, so that two rows share none.
    return (w * sizeof(ScoreCell) + 63) & ~size_t{63};
}

void ScoreGridArray::emptyLine(LineStore& s) {
    const size_t w = static_cast<size_t>(std::max(0, width()));
    const uint64_t* written = s.written();
    uint64_t anyWritten = 0;
    for (size_t c = 0; c < w; ++c) anyWritten |= written[c];
    for (int r = 0; r < Row::Count; ++r) {
        ScoreCell* const cells = s.rows[r];
        if (!cells) continue;
        // Only a cell handed out writable can hold a text.
        if (anyWritten & (uint64_t{1} << r))
            for (size_t c = 0; c < w; ++c)
                if (written[c] & (uint64_t{1} << r)) cells[c].Text.clear();
        // Results may have gone into any cell of a stored row.
        std::memset(static_cast<void*>(cells), 0, rowBytes());
        freeRows_.push_back(cells);
        s.rows[r] = nullptr;
        --storedRows_;
    }
}

void ScoreGridArray::release() noexcept {
    for (LineStore*& s : lines_) {
        if (!s) continue;
        const size_t w = static_cast<size_t>(std::max(0, width()));
        // The rows go with their chunks; only the texts need freeing.
        for (int r = 0; r < Row::Count; ++r) {
            ScoreCell* const cells = s->rows[r];
            if (!cells) continue;
            for (size_t c = 0; c < w; ++c)
                if (s->written()[c] & (uint64_t{1} << r)) cells[c].Text.clear();
        }
        std::free(s);
        s = nullptr;
    }
    for (const Chunk& ch : chunks_) ::munmap(ch.base, ch.bytes);
    chunks_.clear();
    chunkUsed_ = 0;
    freeRows_.clear();
    allocated_ = 0;
    storedRows_ = 0;
}

void ScoreGridArray::create(int firstColumn, int lastColumn, int firstLine, int lastLine) {
    release();
    c0_ = firstColumn;
    c1_ = lastColumn;
    l0_ = firstLine;
    l1_ = lastLine;
    lines_.clear();
    lines_.resize(static_cast<size_t>(std::max(0, l1_ - l0_ + 1)), nullptr);
    ++revision_;
}

void ScoreGridArray::growLines(int lastLine) {
    if (lastLine <= l1_) return;
    l1_ = lastLine;
    lines_.resize(static_cast<size_t>(l1_ - l0_ + 1), nullptr);
    ++revision_;
}

void ScoreGridArray::outside(int column, int row, int line) const {
    throw VbError(VbErr::Subscript, "score cell (" + std::to_string(column) + "," + std::to_string(row) + "," +
                                        std::to_string(line) + ") outside the grid");
}

ScoreGridArray::LineStore& ScoreGridArray::allocateLine(LineStore*& slot) {
    const size_t w = static_cast<size_t>(std::max(0, width()));
    void* p = std::calloc(1, sizeof(LineStore) + w * sizeof(uint64_t));
    if (!p) throw std::bad_alloc();
    slot = static_cast<LineStore*>(p);
    ++allocated_;
    return *slot;
}

ScoreCell* ScoreGridArray::allocateRow() {
    ++storedRows_;
    if (!freeRows_.empty()) {
        ScoreCell* r = freeRows_.back();
        freeRows_.pop_back();
        return r;
    }
    const size_t bytes = rowBytes();
    if (chunks_.empty() || chunkUsed_ + bytes > chunks_.back().bytes) {
        // A new or short score fits in its first, small chunk.
        const bool first = chunks_.empty();
        const size_t chunkBytes =
            first ? std::max(kFirstChunkBytes, bytes) : std::max(kChunkBytes, (bytes + kHugePage - 1) & ~(kHugePage - 1));
        void* chunk = first ? mapPlain(chunkBytes) : mapChunk(chunkBytes);
        if (!chunk) {
            --storedRows_;
            throw std::bad_alloc();
        }
        chunks_.push_back({chunk, chunkBytes});
        chunkUsed_ = 0;
    }
    auto* at = reinterpret_cast<ScoreCell*>(static_cast<char*>(chunks_.back().base) + chunkUsed_);
    chunkUsed_ += bytes;
    return at;
}

ScoreCell* ScoreGridArray::rowForResults(int row, int line) {
    if (row < Row::Lowest || row > Row::Highest || line < l0_ || line > l1_) return nullptr;
    LineStore* s = lines_[static_cast<size_t>(line - l0_)];
    if (!s) return nullptr;
    ++revision_;
    ScoreCell*& cells = s->rows[row - Row::Lowest];
    if (!cells) cells = allocateRow();
    return cells;
}

bool ScoreGridArray::lineAllocated(int line) const {
    if (line < l0_ || line > l1_) return false;
    return lines_[static_cast<size_t>(line - l0_)] != nullptr;
}

size_t ScoreGridArray::allocatedLines() const { return allocated_; }

void ScoreGridArray::clearLine(int line) {
    if (line < l0_ || line > l1_) return;
    LineStore*& s = lines_[static_cast<size_t>(line - l0_)];
    if (s) {
        emptyLine(*s);
        std::free(s);
        s = nullptr;
        --allocated_;
    }
    ++revision_;
}

void ClearCell(int column, int row, int line) {
    ScoreCell& c = model().ScoreGrid(column, row, line);
    c.Aux = 0;
    c.Degree = 0;
    c.Code = 0;
    c.Text.clear();
}

void clearSelectionMarks() {
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    const int last = std::min(m.Settings.whole(S::LastLine), g.lastLine());
    for (int l = std::max(0, g.firstLine()); l <= last; ++l) {
        if (!g.lineAllocated(l)) continue;
        // A line whose selection row was never stored holds no marks.
        const ScoreCell* const* rows = g.lineRows(l);
        if (!rows || !rows[Row::Selection - Row::Lowest]) continue;
        for (int c = m.FirstColumn; c <= std::min(m.ColumnLimit, g.lastColumn()); ++c) g(c, Row::Selection, l).Code = 0;
    }
}

}  // namespace lumi
