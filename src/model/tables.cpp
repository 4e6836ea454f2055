/*
 * Fills two of the model's lookup tables, both indexed directly by key: one from a rule corrected
 * by exceptions, the other from a sparse list of pairs.
 */
#include "tables.h"

#include "model.h"

namespace lumi {

namespace {

struct KeyRange {
    // Both ends are included, so {38, 38, 0} covers key 38 alone.
    int first, last;
    int16_t toolbar;
};

// The buttons the toolbars hold out of the order of the rule.
constexpr KeyRange kToolbarExceptions[] = {
    {11, 13, 1},
    {21, 23, 2},
    {38, 38, 0},
    {43, 44, 0},
    {55, 56, 0},
    {73, 77, 0},
    {78, 79, 1},
    {80, 82, 2},
    {83, 83, 1},
    {84, 84, 0},
    {85, 87, 1},
    {96, 100, 2},
};

struct GlyphEntry {
    int key;
    int32_t glyph;
};

constexpr GlyphEntry kSymbolGlyphs[] = {
    {73, 93},  {74, 93},  {75, 78},  {76, 120}, {77, 120}, {101, 59}, {102, 58}, {103, 57}, {104, 60},
    {105, 61}, {106, 65}, {107, 62}, {108, 63}, {109, 64}, {110, 66}, {111, 75}, {112, 89}, {113, 77},
    {114, 76}, {115, 80}, {116, 83}, {117, 84}, {118, 85}, {119, 86}, {120, 110},
};

}  // namespace

void FillToolbarKeyTable() {
    auto& t = model().ToolbarKeyTable;
    t.fill(0);
    for (int n = kToolbarKeyFirst; n <= kToolbarKeyLast; ++n) t[n] = ToolbarKeyRule(n);
    // Must follow the rule's pass, which would overwrite these values: keys 80 to 82 end as 2
    // whatever the rule gave.
    for (const auto& r : kToolbarExceptions)
        for (int n = r.first; n <= r.last; ++n) t[n] = r.toolbar;
}

void FillSymbolTables() {
    auto& t = model().SymbolTables;
    // Keys absent from the list, such as 100, stay 0.
    t.fill(0);
    for (const auto& e : kSymbolGlyphs) t[e.key] = e.glyph;
}

}  // namespace lumi
