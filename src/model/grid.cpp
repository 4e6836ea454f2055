#include "grid.h"

#include "model.h"

#include <algorithm>

namespace lumi {

const ScoreCell& ScoreGridArray::emptyCell() {
    static const ScoreCell none{};
    return none;
}

void ScoreGridArray::create(int firstColumn, int lastColumn, int firstLine, int lastLine) {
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

void ScoreGridArray::allocate(LineBlock& block) const {
    block.cells.reset(new ScoreCell[static_cast<size_t>(width()) * Row::Count]);
    block.rows.reset(new uint64_t[static_cast<size_t>(width())]());
}

bool ScoreGridArray::lineAllocated(int line) const {
    if (line < l0_ || line > l1_) return false;
    return static_cast<bool>(lines_[static_cast<size_t>(line - l0_)].cells);
}

size_t ScoreGridArray::allocatedLines() const {
    size_t n = 0;
    for (const auto& b : lines_) n += b.cells ? 1 : 0;
    return n;
}

void ScoreGridArray::clearLine(int line) {
    if (line < l0_ || line > l1_) return;
    lines_[static_cast<size_t>(line - l0_)] = LineBlock{};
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
