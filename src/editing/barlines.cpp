#include "barlines.h"

#include "model/model.h"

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

}  // namespace

void jxjxsub() {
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
                m.ScoreGrid(c, Row::BarRow, line).Code = CellCode::BarLine;
                m.ScoreGrid(c, Row::FillCounter, line).Code = 1;
            }
        }
    }
}

void jxjx_Click() {
    jxjxsub();
    services().Drawwn(0);
}

}  // namespace lumi
