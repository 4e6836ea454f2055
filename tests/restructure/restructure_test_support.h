// A fresh empty score for the clipboard and shift tests, with a counter of
// repaints and helpers that write cells the way the editor does (the fill
// counter of the column goes up with every symbol).
#pragma once

#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "restructure/clipboard.h"
#include "restructure/undo.h"

#include <vector>

namespace restructuretest {

using namespace lumi;

struct CountingServices : ModelServices {
    int repaints = 0;
    void Drawwn(int) override { ++repaints; }
};

class ScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        BlockClipboard().erase();
        services_ = std::make_shared<CountingServices>();
        setServices(services_);
    }
    void TearDown() override { setServices(nullptr); }

    float& S(int i) { return model().Settings[i]; }
    ScoreCell& at(int c, int r, int l) { return model().ScoreGrid(c, r, l); }
    int16_t code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    void parts(int p) { S(S::VoiceCount) = static_cast<float>(p); }
    void lastLine(int l) {
        S(S::LastLine) = static_cast<float>(l);
        model().ScrollBarMax = l + 1;
        ensureGridLines(l + 16);
    }
    // A symbol in a cell, counted in the column's fill counter.
    void put(int c, int r, int l, int16_t value) {
        at(c, r, l).Code = value;
        at(c, Row::FillCounter, l).Code += 1;
    }
    // A note whose Degree names it, so that a test can follow where it went.
    void mark(int c, int l, uint8_t id) {
        put(c, Row::Melody, l, CellCode::Note);
        at(c, Row::Melody, l).Degree = id;
    }
    uint8_t markAt(int c, int l) { return model().ScoreGrid.get(c, Row::Melody, l).Degree; }
    void bar(int c, int l) { put(c, Row::BarRow, l, CellCode::BarLine); }
    // The marks of row 23 of a line over a range of columns (0 = nothing).
    std::vector<int> marks(int line, int from, int to) {
        std::vector<int> v;
        for (int c = from; c <= to; ++c) v.push_back(markAt(c, line));
        return v;
    }
    void corners(int c1, int l1, int c2, int l2) {
        S(S::BlockStartColumn) = static_cast<float>(c1);
        S(S::BlockStartLine) = static_cast<float>(l1);
        S(S::BlockEndColumn) = static_cast<float>(c2);
        S(S::BlockEndLine) = static_cast<float>(l2);
    }
    void target(int c, int l) {
        S(S::EditColumn) = static_cast<float>(c);
        S(S::EditLine) = static_cast<float>(l);
    }

    std::shared_ptr<CountingServices> services_;
};

}  // namespace restructuretest
