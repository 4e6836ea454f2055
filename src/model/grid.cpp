#include "grid.h"

#include "model.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace lumi {

const ScoreCell& ScoreGridArray::emptyCell() {
    static const ScoreCell none{};
    return none;
}

namespace {

// The first lines of a grid take blocks of the ordinary heap, as a new or
// short score always did; a grid that holds more lines than this takes its
// further blocks out of large chunks, which the kernel may back with huge
// pages: a long score then costs a few faults per chunk instead of one per
// 4 KB, and its storage goes back in a few calls when the grid goes.
constexpr size_t kHeapLines = 128;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kChunkBytes = size_t{32} << 20;
constexpr size_t kReleasePrefetchAhead = 4;

// Zeroed storage is taken for empty cells, never constructed cell by cell:
// every field of a cell is a number whose default is 0, and its text is one
// owning pointer, no text when null.  That is all the storage needs; the
// language promises it of no class holding a unique_ptr (with libstdc++ under
// clang it is not even standard-layout), so the grid's tests compare a cell of
// zero bytes with an empty one, field by field and as a whole.
static_assert(sizeof(CellText) == sizeof(void*));

// Chunks a grid gave back, emptied again, for the next long score: opening
// one after another, or reverting, then takes memory the process already has
// instead of faulting 150 MB in afresh, which on a virtual machine costs far
// more than emptying it (the heap the grid once used kept its freed blocks
// the same way).  Each goes to the kernel as reclaimable (MADV_FREE): under
// memory pressure it takes the pages, and what it gives back then reads as
// zeros too.
constexpr size_t kSpareChunks = 6;
struct SpareChunks {
    std::mutex lock;
    std::vector<void*> chunks;
};
SpareChunks& spares() {
    static SpareChunks* const s = new SpareChunks;  // never destroyed: grids let go at exit use it
    return *s;
}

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

void* takeChunk() {
    {
        SpareChunks& s = spares();
        const std::lock_guard hold(s.lock);
        if (!s.chunks.empty()) {
            void* c = s.chunks.back();
            s.chunks.pop_back();
            return c;
        }
    }
    return mapChunk(kChunkBytes);
}

// The chunk must hold only zero bytes.
void giveBackChunk(void* chunk) {
    SpareChunks& s = spares();
    {
        const std::lock_guard hold(s.lock);
        if (s.chunks.size() < kSpareChunks) {
#ifdef MADV_FREE
            ::madvise(chunk, kChunkBytes, MADV_FREE);
#endif
            s.chunks.push_back(chunk);
            return;
        }
    }
    ::munmap(chunk, kChunkBytes);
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
        freeBlocks_ = std::exchange(o.freeBlocks_, {});
        allocated_ = std::exchange(o.allocated_, 0);
    }
    revision_ = std::max(revision_, o.revision_) + 1;
    o.revision_ = revision_;
    return *this;
}

size_t ScoreGridArray::blockBytes() const {
    const size_t w = static_cast<size_t>(std::max(0, width()));
    // Whole cache lines, so that the blocks cut from a chunk share none.
    return (w * Row::Count * sizeof(ScoreCell) + w * sizeof(uint64_t) + 63) & ~size_t{63};
}

void ScoreGridArray::emptyBlock(const LineBlock& block, bool zero) const {
    const size_t w = static_cast<size_t>(std::max(0, width()));
    for (size_t c = 0; c < w; ++c) {
        ScoreCell* const cells = block.cells + c * Row::Count;
        // The rows of a column lie far apart from the next column's: ask for
        // those a few columns ahead now.
        if (c + kReleasePrefetchAhead < w)
            for (uint64_t rows = block.rows[c + kReleasePrefetchAhead]; rows != 0; rows &= rows - 1)
                __builtin_prefetch(&cells[kReleasePrefetchAhead * Row::Count + std::countr_zero(rows)], 1);
        // Only a row handed out writable can hold a text.
        for (uint64_t rows = block.rows[c]; rows != 0; rows &= rows - 1) {
            ScoreCell& cell = cells[std::countr_zero(rows)];
            cell.Text.clear();
            if (zero && !block.results) std::memset(static_cast<void*>(&cell), 0, sizeof cell);
        }
    }
    if (!zero) return;
    // Only the rows handed out writable can hold anything, unless a pass
    // wrote its results into the block: that may have been any row.
    if (block.results)
        std::memset(static_cast<void*>(block.cells), 0, blockBytes());
    else
        std::memset(block.rows, 0, static_cast<size_t>(std::max(0, width())) * sizeof(uint64_t));
#ifndef NDEBUG
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.cells);
    assert(std::all_of(bytes, bytes + blockBytes(), [](unsigned char b) { return b == 0; }) &&
           "a score cell kept bytes the block's emptying did not reach");
#endif
}

void ScoreGridArray::release() noexcept {
    for (LineBlock& b : lines_) {
        if (!b.cells) continue;
        // A pooled block goes back to zero bytes with its chunk.
        emptyBlock(b, b.pooled);
        if (!b.pooled) std::free(b.cells);
        b = LineBlock{};
    }
    for (const Chunk& ch : chunks_) giveBackChunk(ch.base);
    chunks_.clear();
    chunkUsed_ = 0;
    freeBlocks_.clear();
    allocated_ = 0;
}

void ScoreGridArray::create(int firstColumn, int lastColumn, int firstLine, int lastLine) {
    release();
    c0_ = firstColumn;
    c1_ = lastColumn;
    l0_ = firstLine;
    l1_ = lastLine;
    lines_.clear();
    lines_.resize(static_cast<size_t>(std::max(0, l1_ - l0_ + 1)));
    ++revision_;
}

void ScoreGridArray::growLines(int lastLine) {
    if (lastLine <= l1_) return;
    l1_ = lastLine;
    lines_.resize(static_cast<size_t>(l1_ - l0_ + 1));
    ++revision_;
}

void ScoreGridArray::outside(int column, int row, int line) const {
    throw VbError(VbErr::Subscript, "score cell (" + std::to_string(column) + "," + std::to_string(row) + "," +
                                        std::to_string(line) + ") outside the grid");
}

void ScoreGridArray::allocate(LineBlock& block) {
    const size_t bytes = blockBytes();
    const size_t cellBytes = static_cast<size_t>(width()) * Row::Count * sizeof(ScoreCell);
    char* at = nullptr;
    bool pooled = false;
    if (!freeBlocks_.empty()) {
        block = freeBlocks_.back();
        freeBlocks_.pop_back();
        ++allocated_;
        return;
    }
    if (allocated_ >= kHeapLines && bytes <= kChunkBytes) {
        if (chunks_.empty() || chunkUsed_ + bytes > chunks_.back().bytes) {
            if (void* chunk = takeChunk()) {
                chunks_.push_back({chunk, kChunkBytes});
                chunkUsed_ = 0;
            }
        }
        if (!chunks_.empty() && chunkUsed_ + bytes <= chunks_.back().bytes) {
            at = static_cast<char*>(chunks_.back().base) + chunkUsed_;
            chunkUsed_ += bytes;
            pooled = true;
        }
    }
    if (!at) {
        at = static_cast<char*>(std::calloc(1, bytes));
        if (!at) throw std::bad_alloc();
    }
    block.cells = reinterpret_cast<ScoreCell*>(at);
    block.rows = reinterpret_cast<uint64_t*>(at + cellBytes);
    block.pooled = pooled;
    ++allocated_;
}

bool ScoreGridArray::lineAllocated(int line) const {
    if (line < l0_ || line > l1_) return false;
    return lines_[static_cast<size_t>(line - l0_)].cells != nullptr;
}

size_t ScoreGridArray::allocatedLines() const { return allocated_; }

void ScoreGridArray::clearLine(int line) {
    if (line < l0_ || line > l1_) return;
    LineBlock& b = lines_[static_cast<size_t>(line - l0_)];
    if (b.cells) {
        emptyBlock(b, b.pooled);
        if (b.pooled) {
            // Back to empty cells for the next line that needs a block.
            b.results = false;
            freeBlocks_.push_back(b);
        } else {
            std::free(b.cells);
        }
        b = LineBlock{};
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
        for (int c = m.FirstColumn; c <= std::min(m.ColumnLimit, g.lastColumn()); ++c) g(c, Row::Selection, l).Code = 0;
    }
}

}  // namespace lumi
