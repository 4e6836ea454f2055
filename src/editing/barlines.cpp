#include "barlines.h"

#include "model/model.h"
#include "restructure/undo.h"

#include <algorithm>

namespace lumi {

namespace {

bool lineHoldsSymbol(int line) {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    if (!g.lineAllocated(line)) return false;
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
        for (int r = Row::FirstStored; r <= Row::BarRow; ++r)
            if (g.code(c, r, line) != 0) return true;
    return false;
}

// The step of a command that may find nothing to change opens with its first
// record: an empty step would stop undo there.
struct LazyStep {
    bool on;
    bool opened = false;
    void join(int column, int row, int line) {
        if (!on) return;
        if (!opened) DoCtrlz();
        opened = true;
        joinCell(column, row, line);
    }
};

void barLines(bool record) {
    LazyStep step{record};
    Model& m = model();
    SettingsArray& s = m.Settings;
    const int perLine = s.whole(S::BarsPerLine);
    if (perLine == -1) return;
    // Three, four or six bars a line; four bars start with a short first bar.
    const int spacing = perLine == 0 ? 18 : perLine == 1 ? 14 : 9;
    const int offset = perLine == 1 ? 2 : 0;
    m.BarSpacingColumns = spacing;
    const int voices = std::max(1, s.whole(S::VoiceCount));
    const int systems = static_cast<int>(vbFix(s[S::LastLine] / voices));
    for (int sys = 0; sys <= systems; ++sys) {
        for (int line = sys * voices; line < (sys + 1) * voices; ++line) {
            if (line > m.ScoreGrid.lastLine()) return;
            // The first line that already holds a symbol ends the work on its system.
            if (lineHoldsSymbol(line)) break;
            for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
                if ((c - m.FirstColumn + offset) % spacing != 0) continue;
                step.join(c, Row::BarRow, line);
                step.join(c, Row::FillCounter, line);
                m.ScoreGrid(c, Row::BarRow, line).Code = CellCode::BarLine;
                m.ScoreGrid(c, Row::FillCounter, line).Code = 1;
            }
        }
    }
}

}  // namespace

void jxjxsub() { barLines(false); }

void jxjx_Click() {
    jxjxsub();
    services().Drawwn(0);
}

void jxjxMenu_Click() {
    barLines(true);
    services().Drawwn(0);
}

void kusjcu_Click() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    if (s[S::ClearSelectionPending] != 1) return;
    ScoreGridArray& g = m.ScoreGrid;
    LazyStep step{true};
    const bool onePart = s.whole(S::ClipKind) == 2;
    const int voices = std::max(1, s.whole(S::VoiceCount));
    const int systems = static_cast<int>(vbFix(s[S::LastLine] / voices));
    const int lastColumn = std::min(m.ColumnLimit - 1, g.lastColumn());
    for (int sys = 0; sys <= systems; ++sys) {
        for (int j = sys * voices; j < (sys + 1) * voices; ++j) {
            if (j > g.lastLine()) break;
            if (!g.lineAllocated(j)) continue;  // an empty line has no marks
            for (int c = std::max(m.FirstColumn, g.firstColumn()); c <= lastColumn; ++c) {
                if (g.code(c, Row::Selection, j) != 1) continue;
                // Copying one part leaves the bar-row signs to the whole system.
                if (onePart && g.code(c, Row::BarRow, j) != 0) continue;
                for (int k = Row::FirstStored; k <= Row::FillCounter; ++k) {
                    const ScoreCell& cell = g.get(c, k, j);
                    if (cell.Code == 0 && cell.Aux == 0 && cell.Degree == 0 && cell.Text.isEmpty()) continue;
                    step.join(c, k, j);
                    ClearCell(c, k, j);
                }
            }
        }
    }
    services().Drawwn(0);
}

}  // namespace lumi
