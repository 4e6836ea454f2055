#include "shifts.h"

#include "clipboard.h"
#include "undo.h"

#include "model/model.h"
#include "model/newscore.h"

#include <algorithm>
#include <optional>

namespace lumi {

namespace shift {

namespace {

int setting(int i) { return model().Settings.whole(i); }

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

}  // namespace

int parts() { return std::clamp(setting(S::VoiceCount), 1, 16); }

int wrapColumn() {
    const Model& m = model();
    return setting(S::BlockStartColumn) >= m.FirstNoteColumn ? m.FirstNoteColumn : m.FirstColumn;
}

int systemWidth() { return std::max(1, model().ColumnLimit - wrapColumn()); }

int partOf(int line) {
    const int p = parts();
    return static_cast<int>(floorMod(line, p));
}

int64_t runPosition(int column, int line) {
    const int64_t system = floorDiv(line, parts());
    return system * systemWidth() + (column - wrapColumn());
}

Place placeAt(int64_t position, int part) {
    const int64_t w = systemWidth();
    const int64_t system = floorDiv(position, w);
    return {wrapColumn() + static_cast<int>(floorMod(position, w)), static_cast<int>(system * parts() + part)};
}

bool columnFilled(int column, int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    if (!g.contains(column, Row::FillCounter, line) || !g.lineAllocated(line)) return false;
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r)
        if (g.code(column, r, line) != 0) return true;
    return false;
}

bool isBarColumn(int column, int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    return g.contains(column, Row::BarRow, line) && g.code(column, Row::BarRow, line) != 0;
}

void moveColumn(int c, int l, int x, int l2) {
    ScoreGridArray& g = model().ScoreGrid;
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
        if (g.code(c, r, l) == 0) continue;
        joinCell(x, r, l2);
        ScoreCell& src = g(c, r, l);
        carryCell(src, g(x, r, l2));
        joinCell(c, r, l);
        ClearCell(c, r, l);
    }
}

void removeColumn(int c, int l) {
    const ScoreGridArray& g = model().ScoreGrid;
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
        if (g.code(c, r, l) == 0) continue;
        joinCell(c, r, l);
        ClearCell(c, r, l);
    }
}

bool growScoreTo(int line) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    if (s.whole(S::LastLine) < line) {
        int maximum = std::max(m.ScrollBarMax, s.whole(S::LastLine) + 1);
        while (maximum - 1 < line) {
            if (maximum + 16 - 1 > kLastLineMax) return false;
            maximum += 16;
        }
        // The edit's undo step takes the growth back with the cells.
        Ctrlz& step = currentUndoStep();
        if (!step.HasLength) {
            step.HasLength = true;
            step.LengthGiven = {s[S::LastLine], m.ScrollBarMax};
        }
        m.ScrollBarMax = maximum;
        s[S::LastLine] = static_cast<float>(maximum - 1);
        step.LengthFound = {s[S::LastLine], m.ScrollBarMax};
        services().scrollBarChanged(m.ScrollBarValue, m.ScrollBarMax);
    }
    ensureGridLines(s.whole(S::LastLine) + 16);
    return true;
}

}  // namespace shift

using namespace shift;

namespace {

void setSetting(int i, double v) { model().Settings[i] = static_cast<float>(v); }

// The n-th position after (forward) or before `from` in the part's run that
// is not a bar column; the place reached and how many positions it took.
struct Step {
    Place place;
    int amount = 0;
};
Step stepOver(int64_t from, int part, int n, bool forward) {
    int64_t p = from;
    int amount = 0;
    for (int counted = 0; counted < n;) {
        p += forward ? 1 : -1;
        ++amount;
        const Place at = placeAt(p, part);
        if (at.line < 0 || !isBarColumn(at.column, at.line)) ++counted;
        // A run of more bar columns than a system holds cannot occur; stop rather than loop.
        if (amount > n + 4 * systemWidth()) break;
    }
    return {placeAt(p, part), amount};
}

// The count of the one-part shifts: Settings[930], without the line head when
// it asks for a whole line from a note column.
int onePartCount() {
    const Model& m = model();
    int n = setting(S::InsertDeleteCount);
    if (n == m.ColumnLimit - m.FirstColumn && setting(S::BlockStartColumn) >= m.FirstNoteColumn)
        n -= m.FirstNoteColumn - m.FirstColumn;
    return n;
}

// Read in one place so that the three one-part shifts start from the same
// edit point and count; nothing else is read when there is nothing to shift.
struct OnePartShift {
    int n, P, W, C, line0, part;
};
std::optional<OnePartShift> onePartShift() {
    const int n = onePartCount();
    if (n <= 0) return std::nullopt;
    const int P = parts();
    const int W = wrapColumn();
    const int C = setting(S::EditColumn);
    const int line0 = setting(S::EditLine);
    return OnePartShift{n, P, W, C, line0, partOf(line0)};
}

bool lineInGrid(int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    return line >= g.firstLine() && line <= g.lastLine();
}

}  // namespace

bool EditCopyObject::Yidongn() {
    Model& m = model();
    const int P = parts();
    const int n = setting(S::ShiftAmount) / P;
    if (n <= 0) return true;  // no room asked for
    const int W = wrapColumn();
    const int C = setting(S::EditColumn);
    const int line = setting(S::EditLine);
    const int base = line - partOf(line);
    if (setting(S::InsertDeleteCount) == m.ColumnLimit - m.FirstColumn) 插入一行文本(base);

    const int lastFirst = static_cast<int>(vbFix(setting(S::LastLine) / static_cast<double>(P))) * P;
    const int firstColumn = std::max(C, W);
    // Columns ColumnLimit and beyond hold no music and never move: a cell there
    // would share its destination with column W of the next system.
    const int topColumn = m.ColumnLimit - 1;
    auto walk = [&](auto&& visit) {
        for (int first = lastFirst; first >= base; first -= P)
            for (int c = topColumn; c >= (first == base ? firstColumn : W); --c)
                for (int l = first + P - 1; l >= first; --l)
                    if (lineInGrid(l) && columnFilled(c, l)) {
                        if (!visit(c, l)) return;
                    }
    };
    // What is pushed beyond the last line makes the score longer, so nothing
    // moving in behind it can land on it.  The walk meets the farthest cell first.
    int farthest = -1;
    walk([&](int c, int l) {
        farthest = std::max(farthest, placeAt(runPosition(c, l) + n, partOf(l)).line);
        return false;
    });
    if (farthest >= 0) {
        const int needed = farthest - partOf(farthest) + P - 1;
        if (!growScoreTo(needed)) return false;
    }
    walk([&](int c, int l) {
        const Place to = placeAt(runPosition(c, l) + n, partOf(l));
        moveColumn(c, l, to.column, to.line);
        return true;
    });
    return true;
}

void EditCopyObject::Yidongna() {
    Model& m = model();
    const int P = parts();
    const int d = setting(S::ShiftAmount) / P;
    if (d >= 0) return;
    const int W = wrapColumn();
    const int C = setting(S::EditColumn);
    const int line = setting(S::EditLine);
    const int base = line - partOf(line);
    const int last = base + P - 1;
    if (setting(S::InsertDeleteCount) == m.ColumnLimit - m.FirstColumn) 删除一行文本(base);
    const int64_t editPoint = runPosition(C, base);
    for (int first = base; first <= setting(S::LastLine); first += P) {
        for (int c = first == base ? std::max(C, W) : W; c <= m.ColumnLimit - 1; ++c) {
            for (int l = first; l <= first + P - 1; ++l) {
                if (!lineInGrid(l) || !columnFilled(c, l)) continue;
                const int64_t target = runPosition(c, l) + d;
                const Place to = placeAt(target, partOf(l));
                // Material whose place falls before the edit point is deleted.
                if (to.line < 0 || to.line < base || (to.line <= last && target < editPoint))
                    removeColumn(c, l);
                else
                    moveColumn(c, l, to.column, to.line);
            }
        }
    }
}

void EditCopyObject::插入一行文本(int line) {
    Model& m = model();
    if (setting(S::ToolMode) != 9 || setting(S::TextLineInsertMode) != 1) return;
    const int P = parts();
    // The texts of the last system would be pushed off the score: it grows instead.
    const int lastLine = setting(S::LastLine);
    for (int i = std::max(0, lastLine - P + 1); i <= lastLine; ++i)
        if (!m.lineText(i).isEmpty()) {
            growScoreTo(lastLine + P);
            break;
        }
    for (int i = setting(S::LastLine); i >= 0; --i) {
        if (i > line + P - 1) {
            m.lineText(i) = m.lineText(i - P);
            m.lineText(i - P).clear();
        }
    }
}

void EditCopyObject::删除一行文本(int line) {
    Model& m = model();
    if (setting(S::ToolMode) != 9 || setting(S::TextLineDeleteMode) != 1) return;
    const int P = parts();
    for (int i = 0; i <= setting(S::LastLine); ++i) {
        if (i >= line) {
            m.lineText(i) = m.lineText(i + P);
            m.lineText(i + P).clear();
        }
    }
}

void EditCopyObject::Yidongd() {
    Model& m = model();
    const std::optional<OnePartShift> params = onePartShift();
    if (!params) return;
    const auto [n, P, W, C, line0, part] = *params;
    const int first = line0 - part;
    const int last = first + P - 1;
    const bool acrossBars = setting(S::ShiftVariant) != 0;
    for (int l = line0; l <= setting(S::LastLine) && lineInGrid(l); l += P) {
        for (int c = l == line0 ? std::max(C, W) : W; c <= m.ColumnLimit - 1; ++c) {
            if (!columnFilled(c, l)) continue;
            if (isBarColumn(c, l)) {
                if (!acrossBars) return;
                continue;
            }
            const Step to = stepOver(runPosition(c, l), part, n, false);
            setSetting(S::ShiftAmount, -to.amount * P);
            if (to.place.line >= first && (to.place.column >= C || to.place.line > last))
                moveColumn(c, l, to.place.column, to.place.line);
            else
                removeColumn(c, l);
        }
    }
}

void EditCopyObject::Yidongc() {
    Model& m = model();
    const std::optional<OnePartShift> params = onePartShift();
    if (!params) return;
    const auto [n, P, W, C, line0, part] = *params;
    int B = -1, LB = -1;
    for (int l = line0; l <= setting(S::LastLine) && lineInGrid(l) && B < 0; l += P)
        for (int c = l == line0 ? C : m.FirstNoteColumn; c <= m.ColumnLimit; ++c)
            if (isBarColumn(c, l)) {
                B = c;
                LB = l;
                break;
            }
    if (B < 0) return;
    const int64_t closing = runPosition(B, LB);
    for (int l = LB; l >= line0; l -= P) {
        for (int c = l == LB ? std::min(B, m.ColumnLimit - 1) : m.ColumnLimit - 1; c >= (l == line0 ? std::max(C, W) : W);
             --c) {
            if (!columnFilled(c, l) || isBarColumn(c, l)) continue;
            const Step to = stepOver(runPosition(c, l), part, n, true);
            setSetting(S::ShiftAmount, to.amount * P);
            // Whatever would pass the closing bar falls out of the bar.
            if (runPosition(to.place.column, to.place.line) >= closing)
                removeColumn(c, l);
            else
                moveColumn(c, l, to.place.column, to.place.line);
        }
    }
}

void EditCopyObject::YidongE() {
    Model& m = model();
    const std::optional<OnePartShift> params = onePartShift();
    if (!params) return;
    // Plain names, not a structured binding: the walks below capture them,
    // which not every compiler takes from a binding.
    const int n = params->n, P = params->P, W = params->W, C = params->C, line0 = params->line0, part = params->part;
    const int lastL = line0 + static_cast<int>(vbFix((setting(S::LastLine) - line0) / static_cast<double>(P))) * P;
    auto walk = [&](auto&& visit) {
        for (int l = lastL; l >= line0; l -= P) {
            if (!lineInGrid(l)) continue;
            for (int c = m.ColumnLimit - 1; c >= (l == line0 ? std::max(C, W) : W); --c)
                if (columnFilled(c, l) && !isBarColumn(c, l) && !visit(c, l)) return;
        }
    };
    // The part's last cell may be pushed into a system the score does not
    // have yet: the score grows to hold it first.
    int farthest = -1;
    walk([&](int c, int l) {
        farthest = stepOver(runPosition(c, l), part, n, true).place.line;
        return false;
    });
    if (farthest > setting(S::LastLine) && !growScoreTo(farthest - part + P - 1)) return;
    walk([&](int c, int l) {
        const Step to = stepOver(runPosition(c, l), part, n, true);
        setSetting(S::ShiftAmount, to.amount * P);
        moveColumn(c, l, to.place.column, to.place.line);
        return true;
    });
}

}  // namespace lumi
