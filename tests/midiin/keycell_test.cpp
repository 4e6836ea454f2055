/*
 * Checks the table that maps MIDI keys to scale degrees for a key code, and the key cell written
 * at the start of a score line. Tests set ScoreKey in the shared settings and then call
 * mouseupwxp, which rebuilds the table that degreeOfKey reads; degreeTableFor gives the table for
 * a code directly. Dopuhao likewise takes the key from ScoreKey, so the setting has to come first.
 */
#include <gtest/gtest.h>

#include "midiin/keycell.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"

namespace {

using namespace lumi;

class KeyCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
    }
    float& S(int i) { return model().Settings[i]; }
};

TEST_F(KeyCellTest, DegreeTableFollowsTheKeyOverSevenOctaves) {
    struct Case {
        int keyCode;
        int key;
        int degree;
    };
    // Degree 1 lies at 60 + (key code - 2), and the table runs from three octaves below it to the
    // end of the third octave above: 24 to 107 for code 2. Keys outside the scale or the range
    // give 0.
    const Case cases[] = {
        {2, 60, 1},  {2, 61, 0},  {2, 62, 2},  {2, 64, 4},  {2, 65, 8},   {2, 67, 16}, {2, 69, 32},
        {2, 71, 64}, {2, 72, 1},  {2, 24, 1},  {2, 107, 64}, {2, 108, 0}, {2, 23, 0},  {2, 128, 0},
        {9, 67, 1},  {9, 66, 64}, {9, 65, 0},  {9, 72, 8},  {0, 58, 1},   {0, 63, 8},  {0, 64, 0},
        {11, 69, 1}, {11, 73, 4}, {11, 72, 0}, {13, 71, 1}, {13, 118, 64}, {0, 22, 1},
    };
    for (const Case& c : cases) {
        S(S::ScoreKey) = static_cast<float>(c.keyCode);
        mouseupwxp();
        EXPECT_EQ(degreeOfKey(c.key), c.degree) << "key code " << c.keyCode << ", key " << c.key;
    }
    // Exactly seven notes an octave, seven octaves.
    S(S::ScoreKey) = 5;
    mouseupwxp();
    int filled = 0;
    for (int k = 0; k <= 128; ++k) filled += degreeOfKey(k) != 0;
    EXPECT_EQ(filled, 49);
    EXPECT_EQ(degreeOfKey(-1), 0);
    EXPECT_EQ(degreeOfKey(129), 0);
}

TEST_F(KeyCellTest, AnUnusualKeyCodeKeepsOnlyTheOctavesOnTheKeyboard) {
    auto filled = [](const DegreeTableArray& t) {
        int n = 0;
        for (uint8_t d : t) n += d != 0;
        return n;
    };
    // Degree 1 at key 0 (key code -58): octaves up to 36 keep 4 octaves.
    EXPECT_EQ(filled(degreeTableFor(-58)), 28);
    EXPECT_EQ(degreeTableFor(-58)[0], 1);
    // Key code 90: degree 1 at 148, so only the octaves from 112 on remain.
    EXPECT_EQ(filled(degreeTableFor(90)), 9);
    // From 112 the scale gives seven notes up to 123, then 124 and 126, nine in all. Key 128 would
    // be the third degree but lies past the last MIDI key, 127.
    EXPECT_EQ(degreeTableFor(90)[126], 2);
    EXPECT_EQ(degreeTableFor(90)[128], 0);
}

TEST_F(KeyCellTest, DopuhaoWritesTheKeyCellAndCountsItOnce) {
    Model& m = model();
    S(S::ScoreKey) = 9;
    Dopuhao(0, 0, 3);
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn, Row::KeyCell, 3), CellCode::KeyCell);
    EXPECT_EQ(m.ScoreGrid.get(m.FirstColumn, Row::KeyCell, 3).Degree, 9);
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn, Row::FillCounter, 3), 1);
    // Writing the key again changes the key, not the count.
    S(S::ScoreKey) = 0;
    // Other values for the first two arguments do not move the cell: it stays in the first column
    // of the line given third. Key code 0 is a real key and not an empty cell.
    Dopuhao(7, 7, 3);
    EXPECT_EQ(m.ScoreGrid.get(m.FirstColumn, Row::KeyCell, 3).Degree, 0);
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn, Row::FillCounter, 3), 1);
    // Other lines are untouched.
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn, Row::KeyCell, 2), 0);
}

}  // namespace
