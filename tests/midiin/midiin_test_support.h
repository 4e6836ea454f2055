// A fresh empty score in C at tempo 60 with a manual clock, a converter just
// reset, and helpers that play keys at given milliseconds.
#pragma once

#include <gtest/gtest.h>

#include "editing/input.h"
#include "editing/toolcommands.h"
#include "midiin/converter.h"
#include "midiin/keycell.h"
#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "restructure/undo.h"

#include <memory>
#include <vector>

namespace midiintest {

using namespace lumi;

struct RepaintLog : ModelServices {
    std::vector<int> repaints;  // the column argument of each repaint
    void Drawwn(int column) override { repaints.push_back(column); }
};

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        resetConverterState();
        resetInputState();
        setInputWindow(nullptr);
        setToolWindow(nullptr);
        services_ = std::make_shared<RepaintLog>();
        setServices(services_);
        prompts_ = std::make_shared<ScriptedPrompts>();
        setPrompts(prompts_);
        clock_ = std::make_shared<ManualClock>(1000);
        setSystemClock(clock_);
        tempo(60);
    }
    void TearDown() override {
        setServices(nullptr);
        setPrompts(nullptr);
        setSystemClock(nullptr);
    }

    float& S(int i) { return model().Settings[i]; }
    // The score's tempo and key code, then the converter's reset.
    void tempo(int t, int keyCode = 2) {
        S(S::Tempo) = static_cast<float>(t);
        model().KeyOffsets[0] = keyCode - 2;
        转换乐谱初始化();
    }
    void at(int64_t ms) { clock_->set(ms); }
    void press(int key, int64_t ms) {
        at(ms);
        转换乐谱(0, key, 100, 1);
    }
    void release(int key, int64_t ms) {
        at(ms);
        转换乐谱(0, key, 0, -1);
    }
    // One key held for `length` ms from `start`.
    void note(int key, int64_t start, int64_t length) {
        press(key, start);
        release(key, start + length);
    }
    const ScoreCell& cell(int c, int r, int l = 0) { return model().ScoreGrid.get(c, r, l); }
    int16_t code(int c, int r, int l = 0) { return model().ScoreGrid.code(c, r, l); }
    int cursorColumn() { return inputWindow().cursorColumn(); }
    int cursorRow() { return inputWindow().cursorLine(); }
    int first() { return model().FirstNoteColumn; }

    std::shared_ptr<RepaintLog> services_;
    std::shared_ptr<ScriptedPrompts> prompts_;
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace midiintest
