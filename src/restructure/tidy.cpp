#include "tidy.h"

#include "clipboard.h"
#include "shifts.h"

#include "model/model.h"
#include "model/newscore.h"

#include <algorithm>
#include <vector>

namespace lumi {

namespace {

Model& mdl() { return model(); }
int setting(int i) { return model().Settings.whole(i); }
void setSetting(int i, double v) { model().Settings[i] = static_cast<float>(v); }
int parts() { return shift::parts(); }

// Every pass walks at most this many columns: a walk that keeps stepping back
// (a shift that cannot be carried out as asked) must still end.
constexpr long kWalkLimit = 4'000'000;

// The music columns of one part's lines taken as one run: position 0 is
// column FirstNoteColumn of the part's first line, and each later line of the
// part adds ColumnLimit - FirstNoteColumn positions.
struct PartRun {
    int part = 0;
    int64_t width() const { return std::max(1, mdl().ColumnLimit - mdl().FirstNoteColumn); }
    int64_t at(int column, int line) const {
        return static_cast<int64_t>((line - part) / parts()) * width() + (column - mdl().FirstNoteColumn);
    }
    // The place of a position; a position before the run gives a negative line.
    shift::Place place(int64_t pos) const {
        const int64_t w = width();
        const int64_t system = pos >= 0 ? pos / w : -((-pos + w - 1) / w);
        return {mdl().FirstNoteColumn + static_cast<int>(pos - system * w), static_cast<int>(system * parts() + part)};
    }
};

bool barColumn(int column, int line) { return shift::isBarColumn(column, line); }

int16_t fillCount(int column, int line) {
    const ScoreGridArray& g = mdl().ScoreGrid;
    return g.contains(column, Row::FillCounter, line) ? g.code(column, Row::FillCounter, line) : 0;
}

// A column of every line of the line's system is empty.
bool systemColumnEmpty(int column, int line) {
    const int P = parts();
    const int first = line - shift::partOf(line);
    for (int l = first; l < first + P; ++l)
        if (shift::columnFilled(column, l)) return false;
    return true;
}

// How many of the `wanted` positions directly before `pos` are empty: in
// every part of their system (whole) or in the part only.
int emptyRunBefore(const PartRun& run, int64_t pos, int wanted, bool wholeSystem) {
    int n = 0;
    for (int64_t q = pos - 1; n < wanted; --q, ++n) {
        const shift::Place at = run.place(q);
        if (at.line < 0) break;
        if (wholeSystem ? !systemColumnEmpty(at.column, at.line) : shift::columnFilled(at.column, at.line)) break;
    }
    return n;
}

// Runs an all-parts shift with its parameters handed over in Settings; the
// amount setting, which holds the clipboard length between copy and paste,
// is given back afterwards.
bool allPartsShift(int column, int line, int count, bool insert) {
    SettingsArray& s = mdl().Settings;
    setSetting(S::EditColumn, column);
    setSetting(S::BlockStartColumn, column);
    setSetting(S::EditRow, Row::BarRow);
    setSetting(S::EditLine, line);
    setSetting(S::InsertDeleteCount, count);
    const float saved = s[S::ShiftAmount];
    setSetting(S::ShiftAmount, (insert ? count : -count) * parts());
    bool done = true;
    if (insert)
        done = EditCopy().Yidongn();
    else
        EditCopy().Yidongna();
    s[S::ShiftAmount] = saved;
    return done;
}

// The signs' walk of both bar passes.  `handle` gets the sign's place, the
// distance to its predecessor (or -1 when it is not measured) and returns
// the sign's place after it was handled.
template <typename Handle>
void walkSigns(Handle&& handle) {
    Model& m = mdl();
    const int V = parts();
    shift::Place previous{m.FirstNoteColumn - 1, 0};
    long steps = 0;
    for (int p = 0; p < V; ++p) {
        const int lastLine = setting(S::LastLine) + p;
        int c = p;
        int d = m.FirstNoteColumn;
        while (c <= lastLine && steps++ < kWalkLimit) {
            const int bound = m.ColumnLimit - 1;
            if (d > bound) {
                c += V;
                d = m.FirstNoteColumn;
                continue;
            }
            if (!barColumn(d, c)) {
                ++d;
                continue;
            }
            int distance = -1;
            if (previous.line == c)
                distance = d - previous.column;
            else if (previous.line + V == c)
                distance = (m.ColumnLimit - previous.column) + (d - m.FirstNoteColumn);
            const shift::Place now = handle(shift::Place{d, c}, distance);
            previous = now;
            c = now.line;
            d = now.column + 1;
        }
    }
}

// Note cells: bands and marks of rows -3..34 whose code is a note's.
bool isNoteCode(int code) {
    switch (code) {
    case -6: case -5: case -3: case -2: case -1: case 1: case 2: case 3: case 20: return true;
    default: return false;
    }
}

// Columns a note asks to the next note, by its duration mark.  A
// thirty-second asks for half a column; it gets one, so that no two notes
// share a column.
int neededColumns(int mark) {
    switch (mark) {
    case CellCode::DurationLine1: return 2;
    case CellCode::DurationLine2: return 1;
    case CellCode::DurationLine3: return 1;
    case CellCode::Dash1: return 8;
    case CellCode::Dash2: return 12;
    case CellCode::Dash3: return 16;
    default: return 4;
    }
}

struct RefNote {
    int row = Row::Melody;
    int mark = CellCode::DurationLine1;
    int column = 0;
    int line = 0;
};

std::vector<RefNote> noteCells(int column, int line) {
    std::vector<RefNote> notes;
    const ScoreGridArray& g = mdl().ScoreGrid;
    if (!g.contains(column, 35, line)) return notes;
    for (int r = Row::FirstStored; r <= 34; ++r)
        if (isNoteCode(g.code(column, r, line))) notes.push_back({r, g.code(column, r + 1, line), column, line});
    return notes;
}

// The part's closing bar column after `pos` in the run, or -1.
int64_t closingBar(const PartRun& run, int64_t pos) {
    const int last = setting(S::LastLine);
    for (int64_t q = pos;; ++q) {
        const shift::Place at = run.place(q);
        if (at.line > last || at.line > mdl().ScoreGrid.lastLine()) return -1;
        if (barColumn(at.column, at.line)) return q;
    }
}

// A one-part shift of the spacing pass: within the bar only, so bar-row signs
// keep their bars.
void onePartShift(int column, int line, int row, int count, bool insert) {
    SettingsArray& s = mdl().Settings;
    setSetting(S::EditColumn, column);
    setSetting(S::BlockStartColumn, column);
    setSetting(S::EditRow, row);
    setSetting(S::EditLine, line);
    setSetting(S::InsertDeleteCount, count);
    const float saved = s[S::ShiftAmount];
    const float scope = s[S::ShiftVariant];
    setSetting(S::ShiftAmount, (insert ? count : -count) * parts());
    setSetting(S::ShiftVariant, 0);
    if (insert)
        EditCopy().Yidongc();
    else
        EditCopy().Yidongd();
    s[S::ShiftAmount] = saved;
    s[S::ShiftVariant] = scope;
}

}  // namespace

void zlyp_Click() { ZiDongZenLi(); }

void ZiDongZenLi() {
    整理小节线0();
    整理距离();
    组合音符();
    整理小节线1();
    消除多余行();
    pasteView().clearWindow();
    services().Drawwn(0);
}

void 整理小节线0() {
    Model& m = mdl();
    SettingsArray& s = m.Settings;
    // Roughly three times the lines, in whole 16-line blocks; the display maps
    // end the growth at the last whole block they reach.
    const int capped = (kLastLineMax + 1) / 16 * 16 - 1;
    const int old = setting(S::LastLine);
    const int extended = static_cast<int>(vbFix(vbFix(s[S::LastLine]) * 3.0 / 16.0)) * 16 - 1;
    const int last = std::max(old, std::min(extended, capped));
    s[S::LastLine] = static_cast<float>(last);
    m.ScrollBarMax = last + 1;
    services().scrollBarChanged(std::min(m.ScrollBarValue, m.ScrollBarMax), m.ScrollBarMax);
    ensureGridLines(m.ScrollBarMax + 16);

    const int W = m.BarSpacingColumns;
    walkSigns([&](shift::Place sign, int distance) -> shift::Place {
        if (distance < 0 || distance >= 2 * W) return sign;
        const int count = 2 * W - distance;
        if (!allPartsShift(sign.column, sign.line, count, true)) return sign;
        int column = sign.column + count;
        int line = sign.line;
        if (column >= m.ColumnLimit) {
            column = column - m.ColumnLimit + m.FirstNoteColumn;
            line += parts();
        }
        return {column, line};
    });
    setSetting(S::InsertDeleteCount, 1);
}

void 整理小节线1() {
    Model& m = mdl();
    const int W = m.BarSpacingColumns;
    walkSigns([&](shift::Place sign, int distance) -> shift::Place {
        if (distance < 0 || distance <= W) return sign;
        // Only empty columns go: a bar whose notes need more than W columns
        // is narrowed down to its content.
        const PartRun run{shift::partOf(sign.line)};
        const int64_t pos = run.at(sign.column, sign.line);
        const int count = emptyRunBefore(run, pos, distance - W, true);
        if (count <= 0) return sign;
        const shift::Place start = run.place(pos - count);
        if (start.line < 0) return sign;
        allPartsShift(start.column, start.line, count, false);
        return start;
    });
    setSetting(S::InsertDeleteCount, 1);
}

void 消除多余行() {
    Model& m = mdl();
    SettingsArray& s = m.Settings;
    const ScoreGridArray& g = m.ScoreGrid;
    const int last = setting(S::LastLine);
    auto blockEmpty = [&](int first) {
        for (int l = first; l < first + 16; ++l) {
            if (l > g.lastLine() || !g.lineAllocated(l)) continue;
            for (int c = m.FirstNoteColumn; c <= std::min(m.ColumnLimit, g.lastColumn()); ++c)
                if (g.code(c, Row::FillCounter, l) != 0 && g.code(c, Row::BarRow, l) == 0) return false;
        }
        return true;
    };
    int lastBlock = 0;
    for (int b = 0; b * 16 <= last; ++b) lastBlock = b;
    int empty = 0;
    for (int b = lastBlock; b >= 1 && blockEmpty(b * 16); --b) ++empty;
    const int a = last - 16 * empty;
    const int newLast = (static_cast<int>(vbFix(a / 16.0)) + 1) * 16 - 1;
    s[S::LastLine] = static_cast<float>(newLast);
    m.ScrollBarMax = newLast + 1;
    services().scrollBarChanged(std::min(m.ScrollBarValue, m.ScrollBarMax), m.ScrollBarMax);
    ensureGridLines(m.ScrollBarMax + 16);
    // The grid ends 16 lines after the score: what lay beyond goes with the dropped blocks.
    for (int l = m.ScrollBarMax + 17; l <= m.ScoreGrid.lastLine(); ++l)
        if (m.ScoreGrid.lineAllocated(l)) m.ScoreGrid.clearLine(l);
}

void 整理距离() {
    Model& m = mdl();
    const int V = parts();
    long steps = 0;
    for (int p = 0; p < V; ++p) {
        const PartRun run{p};
        std::vector<RefNote> reference{{Row::Melody, CellCode::DurationLine1, m.FirstColumn, p}};
        bool takeNextAsIs = false;
        const int lastLine = setting(S::LastLine) + p;
        int g = p;
        int col = m.FirstNoteColumn;
        while (g <= lastLine && steps++ < kWalkLimit) {
            if (col > m.ColumnLimit - 1) {
                g += V;
                col = m.FirstNoteColumn;
                continue;
            }
            if (fillCount(col, g) == 0) {
                ++col;
                continue;
            }
            const std::vector<RefNote> notes = noteCells(col, g);
            const bool bar = barColumn(col, g);
            // Where the walk goes on and what the next reference is.
            shift::Place moved{col, g};
            bool shifted = false;
            if (!notes.empty() && !bar && !takeNextAsIs) {
                const int k = notes.front().row;
                const int64_t pos = run.at(col, g);
                for (const RefNote& r : reference) {
                    const int n = neededColumns(r.mark);
                    int d = 0;
                    if (r.line == g)
                        d = col - r.column;
                    else if (r.line + V == g)
                        d = (m.ColumnLimit - r.column) + (col - m.FirstNoteColumn);
                    else
                        continue;
                    if (d == n) continue;
                    int count = 0;
                    if (d < n) {
                        // The rest of the bar moves right: only as far as the
                        // empty columns before its closing bar allow.
                        const int64_t closing = closingBar(run, pos);
                        if (closing >= 0) count = emptyRunBefore(run, closing, n - d, false);
                        if (count > 0) onePartShift(col, g, k, count, true);
                        moved = run.place(pos + count);
                    } else {
                        // The gap closes up as far as it is empty.
                        count = emptyRunBefore(run, pos, d - n, false);
                        if (count > 0) {
                            const shift::Place start = run.place(pos - count);
                            onePartShift(start.column, start.line, k, count, false);
                        }
                        moved = run.place(pos - count);
                    }
                    shifted = count > 0;
                    break;
                }
            }
            if (bar) {
                if (!notes.empty()) {
                    takeNextAsIs = true;
                } else {
                    takeNextAsIs = false;
                    reference = {{Row::Melody, CellCode::DurationLine1, col, g}};
                }
            } else if (!notes.empty()) {
                takeNextAsIs = false;
                if (shifted) {
                    const RefNote& top = notes.front();
                    reference = {{top.row, top.mark, moved.column, moved.line}};
                } else {
                    reference = notes;
                }
            }
            g = moved.line;
            col = moved.column + 1;
        }
    }
}

void 组合音符() {
    Model& m = mdl();
    ScoreGridArray& g = m.ScoreGrid;
    const int V = parts();
    const int beatUnit = std::max(1, setting(S::BeatUnit));
    struct Cell {
        int column, row, line;
    };
    // The open group: its columns with the note cells recorded from each.
    std::vector<std::vector<Cell>> open;
    int sum32 = 0;  // the group's length in thirty-seconds of a whole note
    auto drop = [&] {
        open.clear();
        sum32 = 0;
    };
    auto unit = [](int mark) {
        switch (mark) {
        case CellCode::DurationLine1: return 8;
        case CellCode::DurationLine2: return 16;
        case CellCode::DurationLine3: return 32;
        case CellCode::Dash1: return 2;
        case CellCode::Dash2: return 1;
        case CellCode::Dash3: return 1;
        default: return 4;
        }
    };
    // 4/v of a note, the number of its values in a whole note, as a fraction over 3.
    auto longerThanBeat = [&](int mark) {
        switch (mark) {
        case CellCode::Dash1: return 2 < beatUnit;
        case CellCode::Dash2: return 4 < 3 * beatUnit;  // 4/3
        case CellCode::Dash3: return 1 < beatUnit;
        case CellCode::DurationLine1: return 8 < beatUnit;
        case CellCode::DurationLine2: return 16 < beatUnit;
        case CellCode::DurationLine3: return 32 < beatUnit;
        default: return 4 < beatUnit;
        }
    };
    for (int p = 0; p < V; ++p) {
        drop();
        const int lastLine = setting(S::LastLine) + p;
        for (int line = p; line <= lastLine; line += V) {
            if (!g.contains(m.FirstNoteColumn, 35, line)) continue;
            for (int col = m.FirstNoteColumn; col <= m.ColumnLimit - 1; ++col) {
                if (fillCount(col, line) == 0) continue;
                if (barColumn(col, line)) {
                    drop();
                    continue;
                }
                // A group begins with a note: a column of marks alone (an
                // augmentation dot after a closed group) would leave the
                // group without its opening code.
                const std::vector<RefNote> notes = noteCells(col, line);
                if (notes.empty() && open.empty()) continue;
                open.emplace_back();
                if (notes.empty()) continue;
                // The notes of one column are one chord of one duration: the
                // column counts once, by its topmost note.
                for (const RefNote& n : notes) open.back().push_back({col, n.row, line});
                const int mark = notes.front().mark;
                if (longerThanBeat(mark)) {
                    drop();
                    continue;
                }
                sum32 += 32 / unit(mark);
                if (sum32 * beatUnit == 32) {
                    for (const auto& column : open)
                        for (const Cell& c : column) g(c.column, c.row, c.line).Code = CellCode::GroupInner;
                    for (const Cell& c : open.front()) g(c.column, c.row, c.line).Code = CellCode::GroupFirst;
                    for (const Cell& c : open.back()) g(c.column, c.row, c.line).Code = CellCode::GroupLast;
                    drop();
                } else if (sum32 * beatUnit > 32) {
                    drop();
                }
            }
        }
    }
}

}  // namespace lumi
