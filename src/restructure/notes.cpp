#include "notes.h"

#include "undo.h"

#include "model/messages.h"

namespace lumi {

namespace {

constexpr int kBands[] = {-1, 5, 11, 17, 23};

std::shared_ptr<GroupingStatus>& statusStore() {
    static std::shared_ptr<GroupingStatus> s = std::make_shared<GroupingStatus>();
    return s;
}

bool isBarRowSignCode(int code) { return code == CellCode::BarLine || (code >= 241 && code <= 252); }

bool columnHoldsBarSign(int column, int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    for (int r = Row::FirstStored; r <= Row::BarRow; ++r)
        if (isBarRowSignCode(g.code(column, r, line))) return true;
    return false;
}

int fillCount(int column, int line) { return model().ScoreGrid.code(column, Row::FillCounter, line); }

// A row-23 code that holds a note or rest for the beat count.
bool countsInBeat(int code) { return isBeamCountedNote(code) || code == CellCode::GlyphNote; }

// A note's value in 64ths of a whole note, from its duration mark.
int noteValue64(int durationMark) {
    switch (durationMark) {
    case CellCode::DurationLine1: return 8;
    case CellCode::DurationLine2: return 4;
    case CellCode::DurationLine3: return 2;
    case CellCode::Dash1: return 32;
    case CellCode::Dash2: return 48;
    case CellCode::Dash3: return 64;
    default: return 16;
    }
}

}  // namespace

bool isBeamCountedNote(int code) {
    switch (code) {
    case -6: case -5: case -3: case -2: case -1: case 1: case 2: case 3: return true;
    default: return false;
    }
}

void AutoLianXian() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    const int line = s.whole(S::AutoBeamLine);
    if (line != s.whole(S::AutoBeamEndLine)) return;
    // The range comes from clicks inside the grid; a range from elsewhere is cut to it.
    const int first = std::max(s.whole(S::AutoBeamStartColumn), m.ScoreGrid.firstColumn());
    const int last = std::min(s.whole(S::AutoBeamEndColumn), m.ScoreGrid.lastColumn());
    if (line < m.ScoreGrid.firstLine() || line > m.ScoreGrid.lastLine()) return;
    int n = 0;
    for (int c = first; c <= last; ++c)
        if (isBeamCountedNote(m.ScoreGrid.code(c, Row::Melody, line))) ++n;
    if (n < 2) return;
    int k = 0;
    for (int c = first; c <= last; ++c) {
        if (!isBeamCountedNote(m.ScoreGrid.code(c, Row::Melody, line))) continue;
        ++k;
        const int mark = m.ScoreGrid.code(c, Row::DurationMarks, line);
        // A quarter or longer ends the group where it stands.
        if (mark > CellCode::DurationLine3 || mark == 0) return;
        joinCell(c, Row::Melody, line);
        m.ScoreGrid(c, Row::Melody, line).Code =
            k == 1 ? CellCode::GroupFirst : k == n ? CellCode::GroupLast : CellCode::GroupInner;
    }
}

bool 多音符整理(int32_t& column, int32_t& row, int32_t& line, RepeatedNote repeated) {
    ScoreGridArray& g = model().ScoreGrid;
    const int N = row;
    if (!g.contains(column, -2, line) || !g.contains(column, 24, line)) return false;
    if (N != -1 && N != 5 && N != 11 && N != 17 && N != 23) return false;
    auto degree = [&](int r) -> uint8_t { return g.get(column, r, line).Degree; };
    auto code = [&](int r) -> int16_t { return g.get(column, r, line).Code; };
    auto flat = [&](int r) -> uint8_t { return g.get(column, r, line).Accidental; };

    bool dropped = false;
    for (int b : kBands) {
        if (b == N) continue;
        // A flat makes another pitch: a flattened 3 beside a 3 is no repeat.
        if (degree(N) != 0 && degree(b) == degree(N) && code(b - 1) == code(N - 1) && flat(b) == flat(N)) {
            if (repeated == RepeatedNote::UndoEntry) {
                // The note is there already: the entry takes itself back without
                // becoming a step that redo would offer.
                DropCurrentStep();
                return true;
            }
            // The writer opened no undo step of its own, so undoing would take
            // back the user's last edit: only the note just written goes, and
            // the rest of the chord is still arranged.
            g(column, N, line) = ScoreCell{};
            g(column, N - 1, line).Code = 0;
            g(column, N + 1, line).Code = 0;
            dropped = true;
            break;
        }
    }
    // Every band and mark the arrangement may rewrite is recorded first, so
    // that undoing the entry gives back the chord as it stood.
    for (int b : kBands)
        for (int r : {b - 1, b, b + 1}) joinCell(column, r, line);
    const int16_t duration = code(N + 1);
    if (!dropped)
        for (int b : kBands)
            if (g.get(column, b, line).Aux != 0) g(column, b + 1, line).Code = duration;

    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i + 1 < 5; ++i) {
            const int U = kBands[i], L = kBands[i + 1];
            const int mU = code(U - 1), mL = code(L - 1);
            const uint8_t dU = degree(U), dL = degree(L);
            // Of one degree and octave, the flattened note is the lower.
            const bool lowerIsHigher = (dU != 0 && mL != 0 && mL <= 60 && mU == 0) || (mL != 0 && mL < mU) ||
                                       (mL == 0 && mU > 60 && dL != 0) || (dU != 0 && dU < dL && mU == mL) ||
                                       (dU != 0 && dU == dL && mU == mL && flat(U) > flat(L));
            // An empty band below a low note is a gap, not a higher note: it stays empty.
            if (!lowerIsHigher) continue;
            ScoreCell& u = g(column, U, line);
            ScoreCell& l = g(column, L, line);
            // The flat is part of the pitch: it goes with the note, or the
            // chord would play another note than the one written.
            std::swap(u.Degree, l.Degree);
            std::swap(u.Aux, l.Aux);
            std::swap(u.Accidental, l.Accidental);
            std::swap(g(column, U - 1, line).Code, g(column, L - 1, line).Code);
        }
    }
    return dropped;
}

GroupingStatus& groupingStatus() { return *statusStore(); }
void setGroupingStatus(std::shared_ptr<GroupingStatus> s) {
    statusStore() = s ? std::move(s) : std::make_shared<GroupingStatus>();
}

int32_t FindGroupStart(int32_t& column, int32_t&, int32_t& line) {
    const Model& m = model();
    const int x = column;
    if (line < m.ScoreGrid.firstLine() || line > m.ScoreGrid.lastLine()) return x;
    for (int i = x; i >= x - 35; --i) {
        if (i > m.ColumnLimit) return x;
        if (i < m.FirstColumn) return m.FirstNoteColumn;
        if (i != m.FirstColumn && fillCount(i, line) == 0) continue;
        if (i == m.FirstColumn) return i;
        if (columnHoldsBarSign(i, line)) return i;
    }
    return x;
}

int32_t FindGroupEnd(int32_t& column, int32_t&, int32_t& line) {
    const Model& m = model();
    const int x = column;
    if (line < m.ScoreGrid.firstLine() || line > m.ScoreGrid.lastLine()) return x;
    for (int i = x; i <= x + 35; ++i) {
        if (i > m.ColumnLimit) return m.ColumnLimit;
        if (i < m.FirstColumn) return x;
        if (i != m.ColumnLimit && fillCount(i, line) == 0) continue;
        if (i == m.ColumnLimit) return i;
        if (columnHoldsBarSign(i, line)) return i;
    }
    return x;
}

void AutoGroupNotes(int32_t& column, int32_t& row, int32_t& line) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const ScoreGridArray& g = m.ScoreGrid;
    if (line < g.firstLine() || line > g.lastLine()) return;
    const int start = std::max(FindGroupStart(column, row, line), g.firstColumn());
    const int end = std::min(FindGroupEnd(column, row, line), g.lastColumn());
    // Sums are kept in 64ths of a whole note times the beat unit, so that a
    // beat is 64 and every comparison is exact whatever the unit.
    const int unit = std::max(1, s.whole(S::BeatUnit));
    const int64_t beat = 64;
    int64_t inBeat = 0, inBar = 0;
    bool carry = false;
    for (int i = start; i <= end; ++i) {
        if (fillCount(i, line) == 0 || !countsInBeat(g.code(i, Row::Melody, line))) continue;
        if (inBeat == 0) {
            s[S::AutoBeamStartColumn] = static_cast<float>(i);
            s[S::AutoBeamStartRow] = Row::Melody;
            s[S::AutoBeamLine] = static_cast<float>(line);
        }
        int64_t v = noteValue64(g.code(i, Row::DurationMarks, line)) * unit;
        if (g.contains(i + 1, Row::Melody, line) && g.code(i + 1, Row::Melody, line) == CellCode::DotCell) v = v * 3 / 2;
        inBeat += v;
        inBar += v;
        if (inBeat == beat) {
            s[S::AutoBeamEndColumn] = static_cast<float>(i);
            s[S::AutoBeamEndRow] = Row::Melody;
            s[S::AutoBeamEndLine] = static_cast<float>(line);
            if (!carry) AutoLianXian();
        }
        // A beat that begins inside a note belongs partly to the note before
        // and is never grouped.
        if (inBeat >= beat) {
            inBeat -= beat;
            carry = inBeat != 0;
        }
    }
    if (s.whole(S::BarDurationCheck) != 0) return;
    const int64_t bar = static_cast<int64_t>(s.whole(S::BeatsPerBar)) * beat;
    if (bar > inBar) {
        groupingStatus().showStatus(m.MessageTable[Msg::BarTooShort]);
    } else if (bar == inBar) {
        groupingStatus().showStatus(m.MessageTable[Msg::BarComplete]);
    } else {
        groupingStatus().beep();
        groupingStatus().showStatus(m.MessageTable[Msg::BarTooLong]);
    }
}

}  // namespace lumi
