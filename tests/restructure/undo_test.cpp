#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "restructure/undo.h"

using namespace lumi;

namespace {

struct CountingServices : ModelServices {
    int repaints = 0;
    void Drawwn(int) override { ++repaints; }
};

// Records each value and passes it on to the base class, so the call keeps its normal effect as
// well.
struct ScrollRecorder : UndoControls {
    std::vector<int> scrolled;
    void setScrollBarValue(int value) override {
        scrolled.push_back(value);
        UndoControls::setScrollBarValue(value);
    }
};

class Undo : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        services_ = std::make_shared<CountingServices>();
        setServices(services_);
        controls_ = std::make_shared<ScrollRecorder>();
        setUndoControls(controls_);
    }
    void TearDown() override {
        setServices(nullptr);
        setUndoControls(nullptr);
    }
    // One edit: open a step, record the cell, write the value.
    void edit(int column, int row, int line, int16_t value) {
        // The order matters: the cell must be saved before the value is written, or the step would
        // hold the new contents and undo would change nothing.
        DoCtrlz();
        joinCell(column, row, line);
        model().ScoreGrid(column, row, line).Code = value;
    }
    int16_t code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    bool undoOn() { return model().undoButtonsEnabled; }
    bool redoOn() { return model().redoButtonEnabled; }

    std::shared_ptr<CountingServices> services_;
    std::shared_ptr<ScrollRecorder> controls_;
};

// An undo or redo with no step must not even repaint. Clearing forgets the steps but leaves the
// score alone, so the 5 stays.
TEST_F(Undo, NothingToReplayBeforeAnyEditOrAfterClearing) {
    UndoButton();
    RedoButton();
    EXPECT_FALSE(undoOn());
    EXPECT_FALSE(redoOn());
    EXPECT_EQ(services_->repaints, 0);
    edit(10, 23, 0, 5);
    ClearUNDO();
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 5);
    EXPECT_FALSE(undoOn());
}

// The edits write 1 to 31 into columns 4 to 34. The ring gives back 30 steps, so the loop ends
// with the first edit, in column 4, still in place, and one more undo leaves it there.
TEST_F(Undo, ThirtyOfThirtyOneEditsCanBeUndone) {
    for (int i = 1; i <= 31; ++i) edit(3 + i, 23, 0, static_cast<int16_t>(i));
    int undone = 0;
    while (undoOn()) {
        UndoButton();
        ++undone;
    }
    EXPECT_EQ(undone, 30);
    EXPECT_EQ(code(4, 23, 0), 1);  // the first edit was pushed out
    for (int i = 2; i <= 31; ++i) EXPECT_EQ(code(3 + i, 23, 0), 0) << i;
    UndoButton();
    EXPECT_EQ(code(4, 23, 0), 1);
}

TEST_F(Undo, OneEditOneUndo) {
    edit(10, 23, 0, 5);
    EXPECT_TRUE(undoOn());
    EXPECT_FALSE(redoOn());
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0);
    EXPECT_FALSE(undoOn());
    EXPECT_TRUE(redoOn());
}

// The step saves the cell at 7 and again at 8. Undo must end at 7, the contents before the step,
// and redo at 9, the last value written, not at the 8 in between.
TEST_F(Undo, ACellRecordedTwiceGetsItsFirstContentsBack) {
    model().ScoreGrid(10, 23, 0).Code = 7;
    model().ScoreGrid(10, 23, 0).Text = QStringLiteral("a");
    DoCtrlz();
    joinCell(10, 23, 0);
    model().ScoreGrid(10, 23, 0).Code = 8;
    joinCell(10, 23, 0);
    model().ScoreGrid(10, 23, 0).Code = 9;
    model().ScoreGrid(10, 23, 0).Accidental = 3;
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 7);
    EXPECT_EQ(model().ScoreGrid.get(10, 23, 0).Text, QStringLiteral("a"));
    EXPECT_EQ(model().ScoreGrid.get(10, 23, 0).Accidental, 0);  // every field of the cell comes back
    RedoButton();
    EXPECT_EQ(code(10, 23, 0), 9);
}

TEST_F(Undo, UndoUndoRedoRedoReturnsToTheEditedScore) {
    edit(10, 23, 0, 5);
    edit(11, 23, 0, 6);
    UndoButton();
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0);
    RedoButton();
    EXPECT_EQ(code(10, 23, 0), 5);
    EXPECT_EQ(code(11, 23, 0), 0);
    RedoButton();
    EXPECT_EQ(code(11, 23, 0), 6);
    EXPECT_FALSE(redoOn());
    // With nothing left to redo, the button must not cause a repaint.
    const int repaints = services_->repaints;
    RedoButton();
    EXPECT_EQ(services_->repaints, repaints);
    // The redone edits can be undone again.
    UndoButton();
    EXPECT_EQ(code(11, 23, 0), 0);
}

// The edit of column 11 is undone and waiting for redo when column 12 is edited. From then on only
// the new edit can be redone; the 6 must never come back.
TEST_F(Undo, ANewEditEndsEveryPendingRedo) {
    edit(10, 23, 0, 5);
    edit(11, 23, 0, 6);
    UndoButton();
    edit(12, 23, 0, 7);
    EXPECT_FALSE(redoOn());
    RedoButton();
    EXPECT_EQ(code(11, 23, 0), 0);
    UndoButton();
    EXPECT_EQ(code(12, 23, 0), 0);
    RedoButton();
    EXPECT_EQ(code(12, 23, 0), 7);
    EXPECT_EQ(code(11, 23, 0), 0);
}

TEST_F(Undo, TheViewReturnsToTheSavedTopRowOnlyWhenTheLineIsOutOfSight) {
    const struct {
        int line;
        bool scrolls;
    } cases[] = {{9, false}, {11, false}, {12, true}, {8, true}, {6, true}};
    for (const auto& c : cases) {
        SetUp();
        model().Settings[S::FirstVisibleRow] = 2;
        edit(10, 23, c.line, 5);  // saved with top row 2
        model().Settings[S::FirstVisibleRow] = 8;
        UndoButton();
        EXPECT_EQ(controls_->scrolled, c.scrolls ? std::vector<int>{2} : std::vector<int>{}) << c.line;
        EXPECT_EQ(model().Settings[S::FirstVisibleRow], c.scrolls ? 2 : 8) << c.line;
        EXPECT_EQ(services_->repaints, 1);
    }
}

// Both positions are plain settings and may hold any number. Opening a step has to bring them into
// range before they are used as ring positions.
TEST_F(Undo, RingPositionsOutsideTheRingAreBroughtBack) {
    model().Settings[S::UndoIndex] = 45;
    model().Settings[S::UndoOldest] = -3;
    edit(10, 23, 0, 5);
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0);
}

}  // namespace

namespace {

// A dropped step leaves the rings as if it had never been opened, also when
// the ring was full and its opening took the slot of the oldest step.
TEST_F(Undo, ADroppedStepGivesBackTheOldestStepAndRedo) {
    // Writes 100 to 134 into columns 3 to 37. The ring keeps the last 30, so column 8 (105) is the
    // oldest that can be undone and column 7 (104) stays.
    for (int i = 0; i < 35; ++i) edit(3 + i, 23, 0, static_cast<int16_t>(100 + i));
    UndoButton();  // the last edit can be redone
    ASSERT_TRUE(redoOn());
    edit(40, 23, 1, 7);
    // Takes back the cell written in the step as well as the step itself, and the redo that
    // opening it had ended is there again.
    DropCurrentStep();
    EXPECT_EQ(code(40, 23, 1), 0);
    EXPECT_TRUE(redoOn());
    RedoButton();
    EXPECT_EQ(code(37, 23, 0), 134);
    int undone = 0;
    while (undoOn()) {
        UndoButton();
        ++undone;
    }
    EXPECT_EQ(undone, 30);
    EXPECT_EQ(code(7, 23, 0), 104) << "the five oldest edits are beyond the ring";
    EXPECT_EQ(code(8, 23, 0), 0);
    // A drop after another step was opened, or after an undo, does nothing.
    edit(5, 23, 2, 9);
    UndoButton();
    DropCurrentStep();
    RedoButton();
    EXPECT_EQ(code(5, 23, 2), 9);
}

}  // namespace
