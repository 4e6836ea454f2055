#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "restructure/notes.h"
#include "restructure/undo.h"

using namespace lumi;

namespace {

class Notes : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
    }
    ScoreCell& at(int c, int r, int l) { return model().ScoreGrid(c, r, l); }
    int16_t code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    void note(int c, int r, int l, uint8_t degree, int16_t octave = 0, int16_t duration = 0, uint8_t aux = 60) {
        at(c, r, l).Code = CellCode::Note;
        at(c, r, l).Degree = degree;
        at(c, r, l).Aux = aux;
        at(c, r - 1, l).Code = octave;
        at(c, r + 1, l).Code = duration;
    }
    void range(int first, int last, int line, int endLine) {
        SettingsArray& s = model().Settings;
        s[S::AutoBeamStartColumn] = static_cast<float>(first);
        s[S::AutoBeamEndColumn] = static_cast<float>(last);
        s[S::AutoBeamLine] = static_cast<float>(line);
        s[S::AutoBeamEndLine] = static_cast<float>(endLine);
    }
    std::vector<int> codes(std::initializer_list<int> columns) {
        std::vector<int> v;
        for (int c : columns) v.push_back(code(c, 23, 0));
        return v;
    }
};

TEST_F(Notes, BeamingARange) {
    const int E = CellCode::DurationLine1, Q = 0, H = CellCode::Dash1;
    const struct {
        const char* what;
        std::vector<int> durations;  // columns 3, 5, 7, 9; -9 = no note
        int endLine;
        std::vector<int> expected;
    } cases[] = {
        {"four eighths", {E, E, E, E}, 0, {1, 3, 3, 2}},
        {"one note", {E, -9, -9, -9}, 0, {-1, 0, 0, 0}},
        {"eighth quarter eighth", {E, Q, E, -9}, 0, {1, -1, -1, 0}},
        {"a half stops it", {E, E, H, E}, 0, {1, 3, -1, -1}},
        {"two lines", {E, E, E, E}, 1, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SetUp();
        const int columns[] = {3, 5, 7, 9};
        for (size_t i = 0; i < 4; ++i)
            if (c.durations[i] != -9) note(columns[i], 23, 0, 4, 0, static_cast<int16_t>(c.durations[i]));
        at(4, 23, 0).Code = CellCode::TextCell;  // not a counted note
        range(3, 9, 0, c.endLine);
        DoCtrlz();
        AutoLianXian();
        EXPECT_EQ(codes({3, 5, 7, 9}), c.expected) << c.what;
        EXPECT_EQ(code(4, 23, 0), CellCode::TextCell);
    }
}

TEST_F(Notes, BeamingCountsTheSecondGroupFamilyAndIsUndone) {
    note(3, 23, 0, 4, 0, CellCode::DurationLine1);
    note(5, 23, 0, 4, 0, CellCode::DurationLine2);
    at(3, 23, 0).Code = CellCode::Group2First;
    at(5, 23, 0).Code = CellCode::Group2Last;
    range(3, 5, 0, 0);
    DoCtrlz();
    AutoLianXian();
    EXPECT_EQ(codes({3, 5}), (std::vector<int>{1, 2}));
    UndoButton();
    EXPECT_EQ(codes({3, 5}), (std::vector<int>{-5, -2}));
}

TEST_F(Notes, ARepeatedChordNoteIsUndone) {
    DoCtrlz();
    note(10, 23, 0, 4, CellCode::OctaveUp1);
    joinCell(10, 17, 0);
    joinCell(10, 16, 0);
    note(10, 17, 0, 4, CellCode::OctaveUp1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    EXPECT_EQ(code(10, 17, 0), 0);
    EXPECT_EQ(code(10, 16, 0), 0);
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
}

TEST_F(Notes, ChordArrangement) {
    struct Band {
        uint8_t degree;
        int16_t octave;
    };
    const struct {
        const char* what;
        std::vector<Band> before;  // bands 23, 17, 11 in entry order
        std::vector<Band> after;
    } cases[] = {
        {"low to high stays", {{1, 0}, {4, 0}, {16, 0}}, {{1, 0}, {4, 0}, {16, 0}}},
        {"high to low is reversed", {{16, 0}, {4, 0}, {1, 0}}, {{1, 0}, {4, 0}, {16, 0}}},
        {"no duplicate: dot below", {{4, CellCode::OctaveDown1}, {4, 0}}, {{4, CellCode::OctaveDown1}, {4, 0}}},
        {"a rest counts higher", {{128, 0}, {1, 0}}, {{1, 0}, {128, 0}}},
        {"octave marks first", {{16, CellCode::OctaveUp1}, {64, 0}}, {{64, 0}, {16, CellCode::OctaveUp1}}},
    };
    const int bands[] = {23, 17, 11};
    for (const auto& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.before.size(); ++i) note(10, bands[i], 0, c.before[i].degree, c.before[i].octave);
        int col = 10, row = bands[c.before.size() - 1], line = 0;
        多音符整理(col, row, line);
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(at(10, bands[i], 0).Degree, c.after[i].degree) << c.what << " band " << bands[i];
            EXPECT_EQ(code(10, bands[i] - 1, 0), c.after[i].octave) << c.what << " band " << bands[i];
        }
    }
}

TEST_F(Notes, EveryChordNoteTakesTheNewDuration) {
    note(10, 23, 0, 1, 0, 0);
    note(10, 17, 0, 16, 0, CellCode::DurationLine1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    EXPECT_EQ(code(10, 24, 0), CellCode::DurationLine1);
    EXPECT_EQ(code(10, 18, 0), CellCode::DurationLine1);
    EXPECT_EQ(code(10, 12, 0), 0);  // an empty band keeps no mark
}

TEST_F(Notes, AnEmptyBandBelowALowNoteIsNoHigherNote) {
    note(10, 17, 0, 4, CellCode::OctaveDown1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    EXPECT_EQ(at(10, 17, 0).Degree, 4);
    EXPECT_EQ(at(10, 23, 0).Degree, 0);
}

}  // namespace
