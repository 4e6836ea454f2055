#include "keys.h"

#include "model.h"

#include <array>

namespace lumi {

namespace {

struct KeySpelling {
    const char* name;  // the key text is "1=" followed by the name
    uint8_t code;
    int8_t sharpsFlats;
};

// In code order, the usual spelling of a code before its alternative, so a
// code's first match is its own text.  Each count -7..7 occurs exactly once.
constexpr std::array<KeySpelling, 15> kKeys{{
    {"bB", 0, -2},
    {"B", 1, 5},
    {"bC", 1, -7},
    {"C", 2, 0},
    {"bD", 3, -5},
    {"#C", 3, 7},
    {"D", 4, 2},
    {"bE", 5, -3},
    {"E", 6, 4},
    {"F", 7, -1},
    {"bG", 8, -6},
    {"#F", 8, 6},
    {"G", 9, 1},
    {"bA", 10, -4},
    {"A", 11, 3},
}};

QString keyText(const KeySpelling& k) { return QStringLiteral("1=") + QLatin1String(k.name); }

}  // namespace

int32_t KeyNameToOffset(const QString& name) {
    for (const auto& k : kKeys)
        // The code is the offset plus 2, which is what puts bB, B and bC below C.
        if (name == QLatin1String(k.name)) return k.code - 2;
    return 0;
}

QString KeyCodeToText(int code) {
    for (const auto& k : kKeys)
        if (k.code == code) return keyText(k);
    return {};
}

int16_t KeyTextToSharpsFlats(const QString& text) {
    for (const auto& k : kKeys)
        if (text == keyText(k)) return k.sharpsFlats;
    return 0;
}

uint8_t SharpsFlatsToKeyText(int32_t count, int line) {
    // Column 2 itself rather than FirstColumn: every layout, the importers'
    // included, starts its music at column 2, so the two agree.
    auto& grid = model().ScoreGrid;
    ScoreCell& key = grid(2, Row::KeyCell, line);
    for (const auto& k : kKeys)
        if (k.sharpsFlats == count) key.Degree = k.code;
    key.Code = CellCode::KeyCell;
    // Counted even when the cell was already a key cell.
    grid(2, Row::FillCounter, line).Code += 1;
    return key.Degree;
}

}  // namespace lumi
