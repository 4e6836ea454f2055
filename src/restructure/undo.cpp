/*
 * Keeps undo and redo as two rings of steps, where a step holds the former contents of cells and
 * replaying it puts them back. An edit opens a step with DoCtrlz and then records cells before
 * changing them. UndoButton replays the step at UndoIndex while filling a redo step; RedoButton
 * replays that one and moves UndoIndex forward again. The ring positions and replay flags live in
 * Settings: undo stops at the slot UndoOldest, redo at UndoMark.
 */
#include "undo.h"

#include <algorithm>

namespace lumi {

namespace {

std::shared_ptr<UndoControls>& controlsStore() {
    static std::shared_ptr<UndoControls> c = std::make_shared<UndoControls>();
    return c;
}

// A ring position stored in Settings, brought back into the ring should a
// loaded settings file or a stray write have left it outside.
int ringSlot(int value) {
    const int n = UndoSlots::Count;
    // The second modulo brings negatives into range: -1 becomes n - 1, where % alone would leave
    // -1.
    return ((value % n) + n) % n;
}
int settingSlot(int index) { return ringSlot(model().Settings.whole(index)); }

Ctrlz& stepIn(std::vector<Ctrlz>& ring, int slot) {
    // Resizing moves the steps, so a reference taken from a ring of the wrong size would not
    // survive this call.
    if (ring.size() != static_cast<size_t>(UndoSlots::Count)) ring.resize(UndoSlots::Count);
    return ring[static_cast<size_t>(ringSlot(slot))];
}

void setUndoEnabled(bool on) {
    model().undoButtonsEnabled = on;
    undoControls().undoChanged(on);
}
void setRedoEnabled(bool on) {
    model().redoButtonEnabled = on;
    undoControls().redoChanged(on);
}

// What the last DoCtrlz changed, so that DropCurrentStep can give it back.
struct OpenedStep {
    bool valid = false;
    int slot = 0;
    Ctrlz overwritten;
    float oldest = 0, mark = 0, index = 0, lastAction = 0;
    bool undoOn = false, redoOn = false;
};
OpenedStep& lastOpened() {
    static OpenedStep o;
    return o;
}

}  // namespace

void UndoControls::setScrollBarValue(int value) {
    Model& m = model();
    m.ScrollBarValue = value;
    m.Settings[S::FirstVisibleRow] = static_cast<float>(value);
}

UndoControls& undoControls() { return *controlsStore(); }
void setUndoControls(std::shared_ptr<UndoControls> c) {
    // A null argument brings back a default object, so undoControls() can dereference the store
    // unchecked.
    controlsStore() = c ? std::move(c) : std::make_shared<UndoControls>();
}

Ctrlz& undoStep(int slot) { return stepIn(model().UndoRing, slot); }
Ctrlz& redoStep(int slot) { return stepIn(model().RedoRing, slot); }
Ctrlz& currentUndoStep() { return undoStep(settingSlot(S::UndoIndex)); }

// Must run before the cell is written, since it records what the grid holds at the moment of the
// call.
void joinCell(int column, int row, int line) {
    currentUndoStep().JoinWhole(column, row, line, model().ScoreGrid(column, row, line));
}

void Ctrlz::JoinWhole(int x, int y, int Line, const ScoreCell& c) {
    Join(x, y, Line, c.Aux, c.Degree, c.Code, c.Text);
    cells.back().HasWhole = true;
    cells.back().Whole = c;
}

void Ctrlz::Join(int x, int y, int Line, uint8_t yingl, uint8_t 简谱音符, int16_t 主符号, const QString& 文本串) {
    SettingsArray& s = model().Settings;
    // A fresh edit ends a chain of undos and redos, so the next undo sets UndoMark anew. Cells
    // recorded for redo during a replay must not end it.
    if (s[UndoSlots::Replaying] == 0) s[UndoSlots::LastAction] = 0;
    UndoRecord r;
    r.Column = static_cast<uint8_t>(x);
    r.Row = static_cast<int16_t>(y);
    r.Line = static_cast<int16_t>(Line);
    r.TopRow = toInt16(s[S::FirstVisibleRow]);
    r.Degree = 简谱音符;
    r.Code = 主符号;
    r.Aux = yingl;
    r.Text = 文本串;
    cells.push_back(std::move(r));
    Count += 1;
}

void Ctrlz::Back() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    // Count and the records can only disagree when a caller wrote Count by
    // hand; the records that exist are what can be replayed.
    const int n = std::min<int>(Count, static_cast<int>(cells.size()));
    if (n <= 0) return;
    if (Ctrlbz == 1) {
        const int last = s.whole(UndoSlots::LastAction);
        // The first undo of a chain marks the newest step before UndoButton moves the index back;
        // later undos and redos leave the mark, or redo would stop too early.
        if (last != 1 && last != 2) s[S::UndoMark] = s[S::UndoIndex];
        s[UndoSlots::LastAction] = 1;
    } else if (Ctrlbz == 2) {
        s[UndoSlots::LastAction] = 2;
    } else {
        s[UndoSlots::LastAction] = 0;
    }
    s[UndoSlots::Replaying] = 1;
    // Newest record first, so a cell recorded twice ends with its earliest contents. If it went A,
    // B, C, the records are A, B; undo writes B, then A, and records C, B for redo, which replayed
    // backwards gives B, then C.
    for (int i = n - 1; i >= 0; --i) {
        const UndoRecord& r = cells[static_cast<size_t>(i)];
        if (!m.ScoreGrid.contains(r.Column, r.Row, r.Line)) continue;  // the grid was made smaller since
        ScoreCell& cell = m.ScoreGrid(r.Column, r.Row, r.Line);
        if (Ctrlbz == 1) redoStep(settingSlot(S::RedoIndex)).JoinWhole(r.Column, r.Row, r.Line, cell);
        if (r.HasWhole) {
            cell = r.Whole;
        } else {
            cell.Degree = r.Degree;
            cell.Aux = r.Aux;
            cell.Code = r.Code;
            cell.Text = r.Text;
        }
    }
    // The length the edit gave the score goes with its cells, unless the
    // score has changed length since (the scroll bar grows it at its end).
    if (HasLength && Ctrlz::Length{s[S::LastLine], m.ScrollBarMax} == LengthFound) {
        if (Ctrlbz == 1) {
            Ctrlz& redo = redoStep(settingSlot(S::RedoIndex));
            redo.HasLength = true;
            redo.LengthFound = LengthGiven;
            redo.LengthGiven = LengthFound;
        }
        s[S::LastLine] = LengthGiven.lastLine;
        m.ScrollBarMax = LengthGiven.scrollMax;
        // The view stays off the last page, where showing it would grow the score again.
        const int value = std::clamp(m.ScrollBarValue, 0, std::max(0, m.ScrollBarMax - 4));
        if (s.whole(S::FirstVisibleRow) != value) undoControls().setScrollBarValue(value);
        services().scrollBarChanged(value, m.ScrollBarMax);
    }
    const UndoRecord& last = cells[static_cast<size_t>(n - 1)];
    const int below = last.Line - s.whole(S::FirstVisibleRow);
    // The view stays when the last recorded line is 1 to 3 below the first visible one; otherwise
    // it returns to where it stood when that cell was recorded.
    if (below >= 4 || below <= 0) {
        s[S::FirstVisibleRow] = last.TopRow;
        undoControls().setScrollBarValue(last.TopRow);
    }
    services().Drawwn(0);
    Ctrlbz = 0;
    s[UndoSlots::Replaying] = 0;
}

// Opens an empty step in the next slot. Setting UndoMark to the new index blocks redo without
// touching the redo ring, so DropCurrentStep can make those steps reachable again.
void DoCtrlz() {
    SettingsArray& s = model().Settings;
    OpenedStep& o = lastOpened();
    o.valid = true;
    o.index = s[S::UndoIndex];
    o.oldest = s[S::UndoOldest];
    o.mark = s[S::UndoMark];
    o.lastAction = s[UndoSlots::LastAction];
    o.undoOn = model().undoButtonsEnabled;
    o.redoOn = model().redoButtonEnabled;
    setUndoEnabled(true);
    setRedoEnabled(false);
    int slot = settingSlot(S::UndoIndex) + 1;
    if (slot > UndoSlots::Last) slot = 0;
    s[S::UndoIndex] = static_cast<float>(slot);
    o.slot = slot;
    // The slot may hold an undone step that redo would return to, so its contents are kept.
    o.overwritten = std::move(undoStep(slot));
    undoStep(slot) = Ctrlz{};
    int oldest = settingSlot(S::UndoOldest);
    // When the ring is full the new step lands on the oldest slot, which moves on by one: slot 5
    // meeting oldest 5 makes oldest 6, and undo no longer reaches step 6.
    if (slot == oldest) oldest += 1;
    if (oldest > UndoSlots::Last) oldest = 0;
    s[S::UndoOldest] = static_cast<float>(oldest);
    s[S::UndoMark] = s[S::UndoIndex];
}

void DropCurrentStep() {
    SettingsArray& s = model().Settings;
    OpenedStep& o = lastOpened();
    if (!o.valid || settingSlot(S::UndoIndex) != o.slot) return;
    o.valid = false;
    Ctrlz& step = undoStep(o.slot);
    // With 0 the replay restores the cells but records nothing for redo. It also resets
    // LastAction, which is why the saved value is put back only afterwards.
    step.Ctrlbz = 0;
    step.Back();
    s[UndoSlots::LastAction] = o.lastAction;
    step = std::move(o.overwritten);
    s[S::UndoIndex] = o.index;
    s[S::UndoOldest] = o.oldest;
    s[S::UndoMark] = o.mark;
    setUndoEnabled(o.undoOn);
    setRedoEnabled(o.redoOn);
}

bool openedStepStands() {
    const OpenedStep& o = lastOpened();
    return o.valid && settingSlot(S::UndoIndex) == o.slot;
}

void forgetOpenedStep() { lastOpened().valid = false; }

void UndoButton() {
    // An undo followed by a redo can bring UndoIndex back to the opened slot, so comparing slots
    // would not show that the step is no longer fresh.
    lastOpened().valid = false;
    SettingsArray& s = model().Settings;
    const int slot = settingSlot(S::UndoIndex);
    Ctrlz& step = undoStep(slot);
    if (slot == settingSlot(S::UndoOldest) || step.Count == 0) return;
    setRedoEnabled(true);
    int redo = settingSlot(S::RedoIndex) + 1;
    if (redo > UndoSlots::Last) redo = 0;
    s[S::RedoIndex] = static_cast<float>(redo);
    // Back appends to the redo step at RedoIndex, so that slot must be chosen and emptied first.
    // The undo step itself keeps its records, ready to be undone again after a redo.
    redoStep(redo) = Ctrlz{};
    step.Ctrlbz = 1;
    step.Back();
    int back = slot - 1;
    if (back < 0) back = UndoSlots::Last;
    s[S::UndoIndex] = static_cast<float>(back);
    if (back == settingSlot(S::UndoOldest) || undoStep(back).Count == 0) setUndoEnabled(false);
}

void RedoButton() {
    lastOpened().valid = false;
    SettingsArray& s = model().Settings;
    const int redo = settingSlot(S::RedoIndex);
    Ctrlz& step = redoStep(redo);
    // With UndoMark at 3, two undos take the index from 3 to 1; two redos bring it back to 3,
    // where redo ends.
    if (settingSlot(S::UndoIndex) == settingSlot(S::UndoMark) || step.Count == 0) return;
    setUndoEnabled(true);
    step.Ctrlbz = 2;
    step.Back();
    // Emptied only after the replay has read it; its Count of 0 then stops redo from using the
    // slot again.
    redoStep(redo) = Ctrlz{};
    int nextRedo = redo - 1;
    int nextUndo = settingSlot(S::UndoIndex) + 1;
    if (nextUndo > UndoSlots::Last) nextUndo = 0;
    if (nextRedo < 0) nextRedo = UndoSlots::Last;
    s[S::RedoIndex] = static_cast<float>(nextRedo);
    s[S::UndoIndex] = static_cast<float>(nextUndo);
    if (nextUndo == settingSlot(S::UndoMark) || redoStep(nextRedo).Count == 0) setRedoEnabled(false);
}

void undofh_Click() { UndoButton(); }
void redofh_Click() { RedoButton(); }

}  // namespace lumi
