// Two fixed lookup tables of the palette: the toolbar of each toolbar key
// "a1".."a340", and the glyph of each palette symbol.
#pragma once

#include <cstdint>

namespace lumi {

constexpr int kToolbarKeyFirst = 1;
constexpr int kToolbarKeyLast = 340;

// The toolbar a key "a<n>" would be on if every toolbar held its keys in
// order: 24 keys on each of the first three, 20 on each one after, counted
// from key 101 (so keys 73..81 still fall on toolbar 2).  Valid for 1..340.
constexpr int16_t ToolbarKeyRule(int n) {
    if (n <= 24) return 0;
    if (n <= 48) return 1;
    if (n <= 72) return 2;
    // Truncating division: (n - 101) / 20 is -1 for 73..81.
    return static_cast<int16_t>(3 + (n - 101) / 20);
}

// ToolbarKeyTable: the index, in the main window's toolbars, of the toolbar
// holding each key's button; keys without a button keep the rule value.
void FillToolbarKeyTable();

// SymbolTables: the glyph of each palette symbol by palette key (code - 900);
// 0 for the symbols drawn otherwise.
void FillSymbolTables();

}  // namespace lumi
