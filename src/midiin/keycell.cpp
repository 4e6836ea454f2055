/*
 * Maps MIDI keys to scale degrees through one shared table and writes the key cell of a line.
 * mouseupwxp must run after ScoreKey changes, because degreeOfKey only reads the stored table,
 * which is all zero until the first rebuild.
 */
#include "keycell.h"

#include "model/model.h"

#include <algorithm>

namespace lumi {

DegreeTableArray& DegreeTable() {
    static DegreeTableArray t{};
    return t;
}

DegreeTableArray degreeTableFor(int keyCode) {
    static constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};
    DegreeTableArray t{};
    const int base = keyCode - 2;
    for (int o = -3; o <= 3; ++o) {
        for (int d = 0; d < 7; ++d) {
            // With key code 2 the base is 0: key 60 gets 1, 62 gets 2 and 71 gets 64, while 61 is
            // outside the scale and stays 0.
            const int key = base + 12 * o + 60 + kScale[d];
            if (key >= 0 && key <= 127) t[static_cast<size_t>(key)] = static_cast<uint8_t>(1 << d);
        }
    }
    return t;
}

void mouseupwxp() { DegreeTable() = degreeTableFor(model().Settings.whole(S::ScoreKey)); }

uint8_t degreeOfKey(int key) {
    // 128 is let through because the converter looks up key + 1 for flats, so the table needs 129
    // entries.
    if (key < 0 || key > 128) return 0;
    return DegreeTable()[static_cast<size_t>(key)];
}

void Dopuhao(int, int, int linee0) {
    Model& m = model();
    ScoreCell& cell = m.ScoreGrid(m.FirstColumn, Row::KeyCell, linee0);
    // Only a cell that was empty raises the counter; rewriting the key leaves it unchanged.
    if (cell.Code == CellCode::Empty) m.ScoreGrid(m.FirstColumn, Row::FillCounter, linee0).Code += 1;
    cell.Code = CellCode::KeyCell;
    // A key code is one byte; a stray setting outside it keeps the nearest end.
    cell.Degree = static_cast<uint8_t>(std::clamp(m.Settings.whole(S::ScoreKey), 0, 255));
}

}  // namespace lumi
