#include "notes.h"

#include "undo.h"

namespace lumi {

namespace {

constexpr int kBands[] = {-1, 5, 11, 17, 23};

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

void 多音符整理(int32_t& column, int32_t& row, int32_t& line) {
    ScoreGridArray& g = model().ScoreGrid;
    const int N = row;
    if (!g.contains(column, -2, line) || !g.contains(column, 24, line)) return;
    if (N != -1 && N != 5 && N != 11 && N != 17 && N != 23) return;
    auto degree = [&](int r) -> uint8_t { return g.get(column, r, line).Degree; };
    auto code = [&](int r) -> int16_t { return g.get(column, r, line).Code; };

    for (int b : kBands) {
        if (b == N) continue;
        if (degree(N) != 0 && degree(b) == degree(N) && code(b - 1) == code(N - 1)) {
            UndoButton();
            return;
        }
    }
    const int16_t duration = code(N + 1);
    for (int b : kBands)
        if (g.get(column, b, line).Aux != 0) g(column, b + 1, line).Code = duration;

    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i + 1 < 5; ++i) {
            const int U = kBands[i], L = kBands[i + 1];
            const int mU = code(U - 1), mL = code(L - 1);
            const uint8_t dU = degree(U), dL = degree(L);
            const bool lowerIsHigher = (dU != 0 && mL != 0 && mL <= 60 && mU == 0) || (mL != 0 && mL < mU) ||
                                       (mL == 0 && mU > 60 && dL != 0) || (dU != 0 && dU < dL && mU == mL);
            // An empty band below a low note is a gap, not a higher note: it stays empty.
            if (!lowerIsHigher) continue;
            ScoreCell& u = g(column, U, line);
            ScoreCell& l = g(column, L, line);
            std::swap(u.Degree, l.Degree);
            std::swap(u.Aux, l.Aux);
            std::swap(g(column, U - 1, line).Code, g(column, L - 1, line).Code);
        }
    }
}

void AutoGroupNotes(int32_t&, int32_t&, int32_t&) {}

}  // namespace lumi
