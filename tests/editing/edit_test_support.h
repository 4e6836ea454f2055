// A fresh score after the program's start, with stand-ins for the main
// window, the tool windows, the message boxes, the MIDI output and the clock.
#pragma once

#include <gtest/gtest.h>

#include "editing/clickedit.h"
#include "editing/edithost.h"
#include "model/defaults.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/midiout.h"
#include "platform/prompts.h"
#include "restructure/undo.h"

#include <functional>
#include <vector>

namespace edittest {

using namespace lumi;

// Each Drawwn call appends its argument, so a test can check both how many repaints were asked for
// and which column each was given.
struct CountingServices : ModelServices {
    std::vector<int> repaints;
    int restores = 0;
    void Drawwn(int column) override { repaints.push_back(column); }
    void DoNothing() override { ++restores; }
};

// Keeps what the edit code asks of the window and draws nothing. The cursor fields start at -1, so
// a test can tell that no cursor was set from a cursor at column 0.
struct RecordingHost : EditHost {
    struct Stamp {
        int glyph, x, y;
        bool restoreSprite;
    };
    std::vector<Stamp> stamps;
    std::vector<std::pair<int, QString>> released;
    int cursorColumn = -1, cursorRow = -1, clears = 0, spriteRestores = 0;
    void setInputCursor(int column, int displayRow) override {
        cursorColumn = column;
        cursorRow = displayRow;
    }
    void clearWindow() override { ++clears; }
    void stampGlyph(int glyph, int x, int y, bool restoreSprite) override { stamps.push_back({glyph, x, y, restoreSprite}); }
    void releaseToolButton(int toolbar, const QString& key) override { released.emplace_back(toolbar, key); }
    void Fanfuback() override { ++spriteRestores; }
};

// The text window answers with what the test put in `answer` (OK pressed),
// or unloads when `close` is set; the grace-note window only counts.
struct ScriptedDialogs : ToolDialogs {
    // Runs inside showTextEntry, so the form is filled in before the edit code gets control back.
    // When close is set too, the form is unloaded and this is not called.
    std::function<void(TextEntryForm&)> answer;
    bool close = false;
    int textShown = 0, graceShown = 0;
    QString textOffered;
    void showTextEntry(int, int) override {
        ++textShown;
        // Copied before the answer runs, because the answer may change the text of the form.
        textOffered = form10().Text1;
        if (close) form10().unload();
        else if (answer) answer(form10());
    }
    void showGraceNotes() override { ++graceShown; }
};

class EditTest : public ::testing::Test {
protected:
    // Some tests call this again halfway to start from a fresh score, so it rebuilds the model and
    // replaces each double instead of reusing the ones already there.
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        model().Settings[S::CurrentTool] = 1;
        services_ = std::make_shared<CountingServices>();
        setServices(services_);
        host_ = std::make_shared<RecordingHost>();
        setEditHost(host_);
        dialogs_ = std::make_shared<ScriptedDialogs>();
        setToolDialogs(dialogs_);
        prompts_ = std::make_shared<ScriptedPrompts>();
        prompts_->setAcceptOkBoxes(true);
        setPrompts(prompts_);
        clock_ = std::make_shared<ManualClock>(1000);
        setSystemClock(clock_);
        auto out = std::make_unique<RecordingOut>(*clock_);
        out->open();
        // The plain pointer is taken before the move, since out is null afterwards. From then on
        // the output belongs to whoever setMidiOut hands it to, and out_ only looks at it.
        out_ = out.get();
        setMidiOut(std::move(out));
        form10().unload();
        设置跳转().Form_Activate();
    }
    void TearDown() override {
        // The output was built on the manual clock, so it is taken out before the clock.
        setMidiOut(nullptr);
        setSystemClock(nullptr);
        setEditHost(nullptr);
        setToolDialogs(nullptr);
        setServices(nullptr);
    }

    Model& m() { return model(); }
    // Returns a reference, so tests can assign through it. In S(S::ToolMode) the name before :: is
    // looked up among namespaces and types only, so this function does not hide it.
    float& S(int i) { return model().Settings[i]; }
    ScoreCell& at(int c, int r, int l) { return model().ScoreGrid(c, r, l); }
    int16_t code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    void tool(int t, int mode = 0) {
        S(S::CurrentTool) = static_cast<float>(t);
        S(S::ToolMode) = static_cast<float>(mode);
    }
    // Writes straight into the grid and records no undo step. With r = 23 the octave mark goes to
    // row 22, the note to row 23 and the duration mark to row 24. The zero defaults wipe whatever
    // stood in the two mark rows.
    void note(int c, int r, int l, uint8_t degree = 4, int16_t octave = 0, int16_t duration = 0) {
        at(c, r, l).Code = CellCode::Note;
        at(c, r, l).Degree = degree;
        at(c, r, l).Aux = 60;
        at(c, r - 1, l).Code = octave;
        at(c, r + 1, l).Code = duration;
    }
    // A click on the centre of the cell of a line shown in the first four display rows.
    void click(int column, int row, int line, int flag = 0) {
        // The display row is read from LineDisplayMap just below, so the maps must first be
        // rebuilt for the settings the test has changed.
        BuildLineMaps();
        const int shown = model().LineDisplayMap[line];
        EditClick& c = editClick();
        c.ClickX = ColumnToX(column, line);
        c.ClickY = static_cast<int>(LayerToY(row, shown));
        // Checks that the position reads back as the intended cell before the edit runs, so a
        // geometry error shows here and not as a puzzling edit. The row is expected within -3 to
        // 34, and -99 stands for no row, which can never match. A failed ASSERT leaves only this
        // helper; the test itself goes on.
        ASSERT_EQ(XToColumn(c.ClickX, line), column);
        ASSERT_EQ(static_cast<int>(roundHalfEven(LayerAtY(model().Settings.whole(S::FirstVisibleRow), c.ClickY).value_or(-99))),
                  std::clamp(row, -3, 34));
        int32_t f = flag;
        Edittt(f);
    }
    int undoSlot() { return model().Settings.whole(S::UndoIndex); }
    std::vector<QString> shownTexts() {
        std::vector<QString> t;
        for (const auto& s : prompts_->shown()) t.push_back(s.text);
        return t;
    }
    std::vector<uint32_t> sent() {
        std::vector<uint32_t> v;
        for (const auto& msg : out_->messages()) v.push_back(msg.msg);
        return v;
    }

    std::shared_ptr<CountingServices> services_;
    std::shared_ptr<RecordingHost> host_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<ScriptedPrompts> prompts_;
    std::shared_ptr<ManualClock> clock_;
    RecordingOut* out_ = nullptr;
};

}  // namespace edittest
