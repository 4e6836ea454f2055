// The undo and redo rings: 31 slots each, of which 30 steps can be replayed.
//
// Every edit opens one step with DoCtrlz and records the old contents of the
// cells it changes with Join into the step at slot Settings[666]; the undo
// command replays that step and keeps what it overwrote as a redo step.
#pragma once

#include "model/model.h"

#include <memory>

namespace lumi {

namespace UndoSlots {
constexpr int Count = 31;
constexpr int Last = 30;
// What happened last to the rings: 1 an undo, 2 a redo, 0 a record joined.
constexpr int LastAction = 664;
// 1 while Back replays a step.
constexpr int Replaying = 665;
}  // namespace UndoSlots

// The main window's side of the rings: the undo button "a53" with the menu
// item undofh, the redo button "a54" with redofh, and the vertical scroll
// bar that an undo may move.  The default keeps the states for tests and,
// for the scroll bar, moves the view without a window.
class UndoControls {
public:
    virtual ~UndoControls() = default;
    // The commands' states are kept in the model (undoButtonsEnabled,
    // redoButtonEnabled); these show a change on the window.
    virtual void undoChanged(bool enabled) {}
    virtual void redoChanged(bool enabled) {}
    // Sets the scroll bar's value, which runs its change handler (the view
    // moves to that top row, repaints and grows the score near its end).
    virtual void setScrollBarValue(int value);
};
UndoControls& undoControls();
void setUndoControls(std::shared_ptr<UndoControls> c);

// The step of a ring slot; an index outside the ring wraps into it.
Ctrlz& undoStep(int slot);
Ctrlz& redoStep(int slot);
// The step the current edit records into (slot Settings[666]).
Ctrlz& currentUndoStep();
// Records the cell (column, row, line) as it is now, every field of it, into the current step.
void joinCell(int column, int row, int line);

// Opens the next undo step (it becomes the current one).
void DoCtrlz();
// Takes back the step the current edit opened, as if it had never been
// opened: its cells are written back, the ring ends, the slot it reused and
// the enabled states of undo and redo are as they were before its DoCtrlz.
// For an edit that refuses itself after it has started (a repeated chord
// note, a text entry cancelled); redo stays as it was.  Does nothing when
// another step was opened since.
void DropCurrentStep();
// Whether a step was opened since forgetOpenedStep and is still the current
// one: neither withdrawn by DropCurrentStep nor undone or redone since.
bool openedStepStands();
// From here on openedStepStands tells only of steps opened later (a click's
// edit calls it before it starts).
void forgetOpenedStep();
// Undoes the current step, keeping what it overwrites as a redo step.
void UndoButton();
// Redoes the newest undone step.
void RedoButton();
// The menu items "撤消輸入" and "恢復輸入".
void undofh_Click();
void redofh_Click();

}  // namespace lumi
