/*
 * Turns mouse, pointer and keyboard events into toolbar button presses, score edits, short preview
 * sounds and moves of the entry cursor. A left click goes through press, move and release: the
 * press arms the preview, moves pick a degree and replay its sound, and the release stores the
 * point and runs Edittt. Keyed notes end in the same Edittt call, with a click point made up from
 * the cursor position. The handlers share their state through the Settings slots, inputState() and
 * editClick(), so the order in which they set flags matters. Note-off messages are kept in
 * SessionVariants[29] until a later event sends them.
 */
#include "input.h"

#include "clickedit_internal.h"

#include "editing/clickedit.h"
#include "editing/edithost.h"
#include "editing/toolcommands.h"
#include "model/geometry.h"
#include "model/grid.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/midiout.h"
#include "restructure/undo.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// The pointer is never null: it starts with a plain InputWindow and setInputWindow replaces a null
// argument with another, so callers can dereference it unchecked.
std::shared_ptr<InputWindow>& windowStore() {
    static std::shared_ptr<InputWindow> w = std::make_shared<InputWindow>();
    return w;
}
InputState& stateStore() {
    static InputState s;
    return s;
}

int whole(int i) { return model().Settings.whole(i); }
void set(int i, double v) { model().Settings[i] = static_cast<float>(v); }
// At least 1, because part numbers are computed as line modulo this count.
int voices() { return std::max(1, whole(S::VoiceCount)); }

// The score line of a display row; nullopt outside the maps.
std::optional<int> lineOf(int displayRow) {
    const Model& m = model();
    if (!m.DisplayLineMap.inRange(displayRow)) return std::nullopt;
    return m.DisplayLineMap[displayRow];
}

bool anyMarkIn(std::initializer_list<int> states, std::initializer_list<int> values) {
    for (int s : states)
        for (int v : values)
            if (whole(s) == v) return true;
    return false;
}
// The marks that block the drag pick, and that make a right click go back to a33, while one of
// them is at state 1 or 2.
constexpr std::initializer_list<int> kMarks = {S::TupletMarkState, S::SlurMarkState, S::SystemBracketState,
                                               S::SpanMarkState, S::TieMarkState};

// Note-on or note-off; keys and velocities outside 0..127 would spill into
// the neighbouring byte of the message.
uint32_t noteMessage(int status, int key, int velocity) {
    return shortMessage(static_cast<unsigned>(status), static_cast<unsigned>(std::clamp(key, 0, 127)),
                        static_cast<unsigned>(std::clamp(velocity, 0, 127)));
}

// The packed note-off for the last melodic preview. Zero means that there is nothing to silence,
// and the sender below then stays quiet.
uint32_t mousePreviewOff() { return model().SessionVariants[29].toUInt(); }
void sendMousePreviewOff() {
    if (const uint32_t msg = mousePreviewOff()) midiOut().shortMsg(msg);
}

bool pressed(const QString& key) { return toolWindow().isPressed(key); }
QString key(const char* k) { return QString::fromLatin1(k); }

// The score grows by 16 lines when the cursor's line lies past the last one;
// the display maps bound how far it can grow.
void growTo(int line) {
    Model& m = model();
    if (line <= whole(S::LastLine)) return;
    if (whole(S::LastLine) + 16 > kLastLineMax) return;
    set(S::LastLine, whole(S::LastLine) + 16);
    m.ScrollBarMax += 16;
    // The grid gets its lines before the scroll bar announces the new range, so that a scroll to
    // the new end finds them there.
    ensureGridLines(m.ScrollBarMax + 16);
    services().scrollBarChanged(m.ScrollBarValue, m.ScrollBarMax);
}

void scrollTo(int row) {
    set(S::FirstVisibleRow, row);
    toolWindow().setScrollBarValue(row);
}


// The choices are not in order of pitch: 1, 2 and 5 go up by one, two and three octaves, while 3,
// 4 and 6 go down by the same amounts. Any other choice, 0 included, leaves the pitch alone.
int octaveOffset(int choice) {
    switch (choice) {
        case 1: return 12;
        case 2: return 24;
        case 5: return 36;
        case 3: return -12;
        case 4: return -24;
        case 6: return -36;
    }
    return 0;
}

// True while a shortcut key runs: a shortcut whose button the toolbar lock
// has disabled does nothing, as a click on that button would.
bool fromShortcut = false;
// Restores the earlier value rather than false, so a nested scope does not end the outer one, and
// the flag is put back on every way out of the handler.
struct ShortcutScope {
    bool kept = fromShortcut;
    ShortcutScope() { fromShortcut = true; }
    ~ShortcutScope() { fromShortcut = kept; }
};
bool lockedKey(const char* k) { return fromShortcut && !toolWindow().isButtonEnabled(key(k)); }

void dispatch(const char* k, int toolbar) {
    if (lockedKey(k)) return;
    DoToolButton(key(k), toolbar);
}
// Leaves a button that is already down alone, since pressing it again is how dispatchPressed
// releases it.
void dispatchUnpressed(const char* k, int toolbar) {
    if (!pressed(key(k))) dispatch(k, toolbar);
}

// The drag pick: with the left button held over the note row, the distance
// from it chooses degree and octave.
void dragPick(int L) {
    // Row 23 is the note row. Rows 22 and 24 pass this test but fall in neither branch below, so
    // they pick nothing and give the hand some play.
    if (whole(I::LeftHeld) != 1 || L == 23 || whole(S::CurrentTool) != 1 || whole(S::SlideSelectOff) != 0 ||
        whole(S::ToolMode) == 9 || anyMarkIn(kMarks, {1, 2}))
        return;
    const int choice = whole(T::OctaveChoice);
    std::optional<int> d;
    if (L < 22) {
        // Clamped at -3 so that the octave index stays within 0..3. Row 21 gives d = 1 and o = 0,
        // row 15 gives d = 0 and o = 0, and row 14 starts the next octave with d = 1 and o = 1,
        // which presses a7.
        L = std::max(L, -3);
        d = (22 - L) % 7;
        const int o = (21 - L) / 7;
        if (o == 1 && choice != 1) dispatch("a7", 0);
        else if (o == 2 && choice != 2) dispatch("a8", 0);
        else if (o == 3 && choice != 5) dispatch("a55", 0);
        else if (o == 0 && choice != 0) {
            set(T::OctaveChoice, 0);
            // Choice 0 has no button of its own to press, so the setting is cleared directly and
            // all six octave buttons are shown as released.
            for (const char* k : {"a7", "a8", "a9", "a10", "a55", "a56"}) toolWindow().setPressed(key(k), false);
        }
    } else if (L > 24) {
        // Below the note row the degrees run the other way: row 25 gives d = 0, row 26 gives d = 6
        // and row 31 gives d = 1, all with o = 0 and a9. Row 32 starts o = 1 and a10. The clamp at
        // 44 keeps o at 2 or less.
        L = std::min(L, 44);
        d = (46 - L) % 7;
        const int o = (L - 25) / 7;
        if (o == 1 && choice != 4) dispatch("a10", 0);
        else if (o == 2 && choice != 6) dispatch("a56", 0);
        else if (o == 0 && choice != 3) dispatch("a9", 0);
    }
    if (d) {
        set(I::DragPicked, 1);
        DoToolButton(toolKey(30 + *d), 1);
        Doupdown();
    }
}

// Every move while the left button's press is armed silences the last preview and plays a new one
// by running the press handler again. PreviewSoundOn is raised just for that call, so a real press
// prepares the note without sounding it.
void previewRetrigger(int button, int shift, double x, double y) {
    if (whole(I::DragPreviewArmed) == 1) {
        sendMousePreviewOff();
        InputState& is = inputState();
        is.PreviewSoundOn = 1;
        Form_MouseDown(button, shift, x, y);
        is.PreviewSoundOn = 0;
    } else {
        set(I::DragPicked, 0);
    }
}

void releaseClick(double x, double y) {
    EditClick& c = editClick();
    c.ClickX = static_cast<int32_t>(roundHalfEven(x));
    c.ClickY = static_cast<int32_t>(roundHalfEven(y));
}

void clearPendingSelection() {
    if (whole(S::ClearSelectionPending) == 1) {
        set(S::ClearSelectionPending, 0);
        services().Drawwn(0);
        Drawclear();
    }
}

// The order matters: the button chooses the degree, the entry places the note and reads the
// duration choice to advance the cursor, and only then are octave and duration released, so they
// apply to one note. A locked button stops the whole entry, cursor movement included.
void noteEntry(const char* noteKey) {
    if (lockedKey(noteKey)) return;
    dispatch(noteKey, 1);
    简谱专用输入法();
    还原高低钮();
    还原时间钮();
}

// The octave and duration keys of the number pad walk through seven choices;
// the middle one is no button at all.
struct ButtonCycle {
    const char* keys[7];
    int toolbar;
    void (*release)();
};
const ButtonCycle kOctaveCycle = {{"a55", "a8", "a7", nullptr, "a9", "a10", "a56"}, 0, 还原高低钮};
const ButtonCycle kDurationCycle = {{"a23", "a22", "a21", nullptr, "a82", "a67", "a68"}, 2, 还原时间钮};

// The position runs from 1 to 7 and wraps: up from 7 gives 1 and presses a55, down from 1 gives 7
// and presses a56. The old button is released first so that two are never down together, and
// position 4 leaves none down.
void stepCycle(const ButtonCycle& cycle, int& i, bool up) {
    cycle.release();
    if (up ? ++i >= 8 : --i <= 0) i = up ? 1 : 7;
    if (i == 4)
        cycle.release();
    else if (i >= 1 && i <= 7)
        dispatch(cycle.keys[i - 1], cycle.toolbar);
}

// Pressing a button that is down releases it. The press goes through dispatch, so during a
// shortcut a locked button stays as it is.
void dispatchPressed(std::initializer_list<const char*> keys, int toolbar) {
    for (const char* k : keys)
        if (pressed(key(k))) dispatch(k, toolbar);
}

// These keys mean the same with and without the jianpu entry; false: the key
// is not one of them.
bool sharedShortcut(int keyCode) {
    // The cases are Windows virtual key codes. The row from Q to Y handles octaves, with E
    // releasing them, and the row from Z to M handles durations, with C releasing them.
    switch (keyCode) {
        case 81: dispatchUnpressed("a8", 0); break;
        case 87: dispatchUnpressed("a7", 0); break;
        case 69: 还原高低钮(); break;
        case 82: dispatchUnpressed("a9", 0); break;
        case 84: dispatchUnpressed("a10", 0); break;
        case 89: dispatchUnpressed("a56", 0); break;
        case 85: dispatchUnpressed("a6", 0); break;
        case 90: dispatchUnpressed("a22", 2); break;
        case 88: dispatchUnpressed("a21", 2); break;
        case 67: 还原时间钮(); break;
        case 86: dispatchUnpressed("a82", 2); break;
        case 66: dispatchUnpressed("a67", 2); break;
        case 78: dispatchUnpressed("a68", 2); break;
        case 77: dispatchUnpressed("a23", 2); break;
        case 76: dispatch("a39", 1); break;
        case 186: dispatch("a11", 1); break;
        case 222: dispatch("a12", 1); break;
        case 188: dispatch("a27", 1); break;
        case 190: dispatch("a51", 2); break;
        case 191: dispatch("a19", 0); break;
        case 73: dispatch("a26", 1); break;
        case 79: dispatch("a49", 2); break;
        case 80: dispatch("a50", 2); break;
        default: return false;
    }
    // A key listed above counts as handled even if its button was locked or already down, so the
    // caller does not look for another meaning.
    return true;
}

}  // namespace

InputState& inputState() { return stateStore(); }
void resetInputState() { stateStore() = InputState{}; }
InputWindow& inputWindow() { return *windowStore(); }
void setInputWindow(std::shared_ptr<InputWindow> w) {
    windowStore() = w ? std::move(w) : std::make_shared<InputWindow>();
}

// ---------------------------------------------------------------------------
// Entry cursor

void 光标控制(const QString& word) {
    Model& m = model();
    InputWindow& w = inputWindow();
    InputState& is = inputState();
    int c = w.cursorColumn(), r = w.cursorLine();
    // Remembers the furthest column the cursor has been seen in, which is where 大向后 jumps. It is
    // taken before the move, so a step forward counts from the next command on.
    is.InputCursorMax = std::max(is.InputCursorMax, c);

    if (word == QStringLiteral("回头")) {
        // The column may go one below FirstNoteColumn but no further. That one step is the signal
        // for 修正光标 to continue at the end of the part's previous line.
        if (c >= m.FirstNoteColumn) --c;
        w.setCursor(c, r);
        修正光标();
    } else if (word == QStringLiteral("向后")) {
        w.setCursor(c + 1, r);
        修正光标();
    } else if (word == QStringLiteral("大回头")) {
        w.setCursor(m.FirstNoteColumn, r);
    } else if (word == QStringLiteral("大向后")) {
        w.setCursor(is.InputCursorMax, r);
    } else if (word == QStringLiteral("上一行")) {
        if (r > 0) w.setCursor(c, r - 1);
    } else if (word == QStringLiteral("下一行")) {
        // The display maps end at row 1999.
        if (lineOf(r + 1)) w.setCursor(c, r + 1);
    } else if (word == QStringLiteral("打开节拍器")) {
        set(S::AccompOff, 0);
    } else if (word == QStringLiteral("停止节拍器")) {
        set(S::AccompOff, 1);
    } else if (word == QStringLiteral("输入音符间距方式")) {
        set(S::CompactSpacing, std::abs(model().Settings[S::CompactSpacing] - 1));
    }

    // Read again because 修正光标 may have changed the row. The score then grows to hold the cursor's
    // line, and the view scrolls if the row is not among the four from FirstVisibleRow to
    // FirstVisibleRow + 3.
    r = w.cursorLine();
    if (const auto line = lineOf(r)) growTo(*line);
    const int first = whole(S::FirstVisibleRow);
    if (r < first || r > first + 3) scrollTo(r);
}

void 修正光标() {
    Model& m = model();
    InputWindow& w = inputWindow();
    int c = w.cursorColumn(), r = w.cursorLine();
    const int v = voices();
    const auto here = lineOf(r);
    if (!here) return;
    if (c < m.FirstNoteColumn) {
        const int part = vbMod(*here, v);
        for (int i = 1; i <= v; ++i) {
            const auto above = lineOf(r - i);
            // At the top of the maps, or at a row without a line, the search ends and the cursor
            // stays where it is, one column before the first note.
            if (!above || *above < 0) break;
            if (vbMod(*above, v) == part) {
                r -= i;
                c = m.ColumnLimit;
                break;
            }
        }
    }
    if (c > m.ColumnLimit) {
        c = m.FirstNoteColumn;
        const auto now = lineOf(r);
        for (int i = 1; i <= v && now; ++i) {
            const auto below = lineOf(r + i);
            if (!below) break;
            if (vbMod(*below, v) == vbMod(*now, v)) {
                r += i;
                break;
            }
        }
    }
    w.setCursor(c, r);
}

void Toolbar2_ButtonClick(const QString& key) { 光标控制(key); }

// ---------------------------------------------------------------------------
// Mouse

std::optional<int> previewKey(int degreeBit, int octaveChoice, int part) {
    // Semitones count from 1, so 0 or less means no pitched degree and no preview.
    const int s = std::max(0, clickedit::degreeSemitone(static_cast<uint8_t>(degreeBit)));
    if (s == 0) return std::nullopt;
    const Model& m = model();
    // The base is 59 because s starts at 1: with register, key offset and shift at 0, s = 1 gives
    // key 60, and octave choice 1 makes it 72. Drum parts skip the key offset, since transposing
    // would select another instrument. The sum may leave 0..127; noteMessage clamps it.
    int k = 59 + 12 * whole(S::OctaveRegister) + s + octaveOffset(octaveChoice);
    if (whole(S::DrumFlag(std::clamp(part, 0, 20))) != 1) k += m.KeyOffsets[0];
    return k + 12 * whole(S::OctaveShift);
}

void Form_MouseDown(int button, int, double x, double y) {
    Model& m = model();
    // Recorded before the playback test, as is the release in Form_MouseUp, so the held state
    // stays right when playback starts or stops between the two.
    if (button == 1) set(I::LeftHeld, 1);
    if (whole(S::PlayState) != 0) return;
    if (button == 2 || button == 4) {
        set(I::OtherButtonPress, 1);
        return;
    }
    set(I::OtherButtonPress, 0);
    set(I::DragPreviewArmed, 1);
    set(I::PressRegistered, 1);

    // Finds the display row by truncating. With a LinePitch of 1680 the last term is zero, so a y
    // that lies 3180 past the three offsets gives 3360 / 1680 = 2 rows below the first visible
    // one.
    const int D = static_cast<int>(vbFix((y - m.TopOffset - m.HitOffset - m.MouseDownOffset + 180 +
                                          (m.LinePitch - 1680) / 2.0) / m.LinePitch)) +
                  whole(S::FirstVisibleRow);
    const auto line = lineOf(D);
    if (!line) return;
    const int column = XToColumn(x, *line);
    // Adding half a step before truncating rounds to the nearest 60: 570 past the offsets gives
    // 600 / 60 = 10. A point outside 4..120 or outside the music columns gets no preview.
    const double P = vbFix((y - m.TopOffset - m.HitOffset + 30) / 60.0);
    if (column < m.FirstColumn || column > m.ColumnLimit || P < 4 || P > 120) return;
    const int part = vbMod(*line, voices());

    const auto k = previewKey(editHost().currentDegree(), whole(T::OctaveChoice), part);
    if (!k) return;
    // These modes give the click another meaning than placing a note, so no note is previewed.
    for (int s : {S::BlockSelectState, S::AutoBeamRangeState, S::PasteState, S::TextLineInsertMode, S::MoveModeE,
                  S::TextLineDeleteMode, S::MoveModeD, S::SlurMarkState, S::SystemBracketState, S::SpanMarkState,
                  S::TupletMarkState, S::TieMarkState})
        if (whole(s) != 0) return;
    if (whole(S::CurrentTool) != 1) return;

    int ch = editHost().SendProgramChanges(part);
    // A note-on with velocity 0 acts as a note-off in MIDI, so switching the sound off needs no
    // separate path.
    const int velocity = whole(S::SoundFollowOff) == 0 ? 119 : 0;
    const bool sounding = inputState().PreviewSoundOn == 1;
    MidiOut& out = midiOut();
    if (whole(S::DrumFlag(std::clamp(part, 0, 20))) == 1) {
        // Channel 9, counted from 0, is the General MIDI percussion channel. The previous drum is
        // ended by a note-on with velocity 0 and its key is kept in LastPercussionKey, so
        // SessionVariants[29] is not touched here.
        ch = 9;
        if (sounding) out.shortMsg(noteMessage(144 + ch, whole(I::LastPercussionKey), 0));
        // Key 60 stands for the part's own program number: program 38 gives drum key 38, and a
        // degree two semitones higher gives 40.
        const int k2 = *k + whole(S::PartProgram(std::clamp(part, 0, 20))) - 60;
        set(I::LastPercussionKey, k2);
        if (sounding) out.shortMsg(noteMessage(144 + ch, k2, velocity));
        set(S::PreviewDone, 0);
        return;
    }
    if (whole(S::PreviewDone) == 0) {
        if (sounding) sendMousePreviewOff();
        set(S::PreviewDone, 1);
    }
    // Stored only after the earlier note-off had its chance to be sent, because this overwrites
    // it. The next move or the left release sends it.
    m.SessionVariants[29] = noteMessage(128 + ch, *k, 119);
    if (sounding) out.shortMsg(noteMessage(144 + ch, *k, velocity));
}

void Form_MouseUp(int button, int shift, double x, double y) {
    InputState& is = inputState();
    if (button == 1) set(I::LeftHeld, 0);
    if (whole(S::PlayState) != 0) return;
    if (button == 1) {
        set(I::DragPreviewArmed, 0);
        sendMousePreviewOff();
        // A release whose press was not registered, such as one made during playback that has
        // since ended, must not edit the score.
        if (whole(I::PressRegistered) == 0) return;
        set(I::PressRegistered, 0);
    }
    if (button == 4) {
        // The value doubles through single bits: from 0 it gives 2, 4, 8, 16, 32, 64, then 128
        // wraps to 1. Each middle click thus moves on to the next of seven note keys.
        if (is.MiddleCycle == 0) is.MiddleCycle = 1;
        is.MiddleCycle *= 2;
        if (is.MiddleCycle >= 128) is.MiddleCycle = 1;
        const QString k = noteKeyOf(is.MiddleCycle);
        if (!pressed(k)) {
            DoToolButton(k, 1);
            Form_MouseMove(button, shift, x, y);
        }
        return;
    }
    if (button == 2) {
        // Right clicks cycle through 4, 8, 16 and 32, then back to 4. The first three press a82,
        // a21 and a22 unless already down; the fourth presses a22 again only if it is down, which
        // releases it.
        if (is.RightCycle == 0) is.RightCycle = 2;
        is.RightCycle *= 2;
        if (is.RightCycle >= 64) is.RightCycle = 4;
        QString chosen;
        switch (is.RightCycle) {
            case 4: if (!pressed(key("a82"))) chosen = key("a82"); break;
            case 8: if (!pressed(key("a21"))) chosen = key("a21"); break;
            case 16: if (!pressed(key("a22"))) chosen = key("a22"); break;
            case 32: if (pressed(key("a22"))) chosen = key("a22"); break;
        }
        if (whole(S::CurrentTool) != 1 || anyMarkIn(kMarks, {1, 2})) dispatch("a33", 1);
        if (!chosen.isEmpty()) {
            DoToolButton(chosen, 2);
            Doupdown();
            // Repeats the move at the same point so that the pointer picture and an armed preview
            // follow the new button without waiting for the mouse.
            Form_MouseMove(button, shift, x, y);
        }
        // With the left button still held, a right click only changes the duration for the drag in
        // progress; it neither marks the score modified nor drops the pending selection.
        if (whole(I::LeftHeld) == 1) {
            Form_MouseMove(button, shift, x, y);
            return;
        }
        releaseClick(x, y);
        set(S::Modified, 1);
        clearPendingSelection();
        return;
    }
    releaseClick(x, y);
    // A double click that follows may take back only the step this click opens.
    forgetOpenedStep();
    if (editClick().EditGate == 0) {
        int32_t flag = whole(S::ChordStacking) != 0 ? 1 : 0;
        Edittt(flag);
    }
}

void Form_DblClick() {
    Model& m = model();
    // Ignored during playback, after a press of another button, and while the left button is down.
    if (whole(S::PlayState) != 0 || whole(I::OtherButtonPress) == 1 || whole(I::LeftHeld) == 1) return;
    set(S::CursorPatchInvalid, 1);
    const int s61 = whole(S::FirstVisibleRow);
    const EditClick& click = editClick();
    const auto line = lineOf(RowAtY(s61, click.ClickY).value_or(0));
    const auto layer = LayerAtY(s61, click.ClickY);
    if (!line || !layer) return;
    const int column = XToColumn(click.ClickX, *line);
    const double P = vbFix((click.ClickY - m.TopOffset - m.HitOffset + 30) / 60.0);
    const int row = static_cast<int>(roundHalfEven(*layer));
    if (row < -3 || row > 34) return;
    editClick().EditGate = 0;
    if (P < 19 || P > 107 || column < m.FirstColumn || column > m.ColumnLimit ||
        !m.ScoreGrid.contains(column, Row::FillCounter, *line)) {
        services().Drawwn(0);
        return;
    }
    ScoreGridArray& g = m.ScoreGrid;
    // Read before anything is taken back, so this is the cell as the first click of the pair left
    // it.
    const int16_t clicked = g.code(column, row, *line);
    // The deletion records into the step the first click of the pair opened.
    // That click may have opened none, or withdrawn its own (a chord note
    // that was there already): then there is nothing of its to take back, and
    // a deletion recorded into the earlier, unrelated step would go with it,
    // so a deletion gets a step of its own.
    const bool firstClickStepStands = openedStepStands();
    const bool takeBackFirstClick = whole(I::ChordAwayFromRow) == 1 && firstClickStepStands;
    if (!firstClickStepStands) {
        set(I::ChordAwayFromRow, 0);
        const bool deletes = clicked != 0 || (isBandRow(row) && (g.code(column, row - 1, *line) != 0 ||
                                                                 g.code(column, row + 1, *line) != 0));
        if (deletes) DoCtrlz();
    }
    // A note's octave dot or duration line is part of the note's cell in the
    // count: taking it away must not make the column count as empty, which
    // would hide the note from the page and from playback.
    const bool markOfNote = (clicked >= CellCode::OctaveUp3 && clicked <= CellCode::Dash3) &&
                            ((isBandRow(row + 1) && isNoteCode(g.code(column, row + 1, *line))) ||
                             (isBandRow(row - 1) && isNoteCode(g.code(column, row - 1, *line))));
    if (clicked != 0) {
        if (clicked == CellCode::KeyCell) m.KeyOffsets[0] = 0;
        // The counter is joined to the undo step before it changes, and it never drops below zero.
        // The cells to be cleared are joined further down in the same way.
        joinCell(column, Row::FillCounter, *line);
        if (!markOfNote && g.code(column, Row::FillCounter, *line) > 0) g(column, Row::FillCounter, *line).Code -= 1;
    }
    joinCell(column, row, *line);
    // In a band row the cells directly above and below go together with the clicked one, here and
    // in the clearing below.
    if (isBandRow(row)) {
        joinCell(column, row - 1, *line);
        joinCell(column, row + 1, *line);
    }
    // The undo has to come before ClearCell, so that the cells end up empty whatever it puts back.
    if (takeBackFirstClick) {
        UndoButton();
        set(I::ChordAwayFromRow, 0);
    }
    ClearCell(column, row, *line);
    if (isBandRow(row)) {
        ClearCell(column, row - 1, *line);
        ClearCell(column, row + 1, *line);
    }
    editClick().EditGate = 0;
    editHost().clearWindow();
    services().Drawwn(0);
    set(S::Modified, 1);
    clearPendingSelection();
}

// ---------------------------------------------------------------------------
// Pointer tracking

void Form_MouseMove(int button, int shift, double x, double y) {
    Model& m = model();
    if (whole(S::CursorKeysOnly) == 1) return;
    const int s61 = whole(S::FirstVisibleRow);
    const int D = RowAtY(s61, y).value_or(0);
    const int line = lineOf(D).value_or(0);
    toolWindow().setKeyPreview(true);
    const int column = XToColumn(x, line);
    const double px = ColumnToX(column, line) / 15.0;
    // Snaps the sprite to steps of 60 score units, which are 4 sprite units at 15 to 1: 630 below
    // TopOffset gives 660 / 60 = 11 and so 44, where plain division would give 42.
    double py = 4 * vbFix((y - m.TopOffset + 30) / 60.0) + m.TopOffset / 15.0;
    inputWindow().setArrowPointer();

    if (const auto layer = LayerAtY(s61, y)) {
        const int L = static_cast<int>(roundHalfEven(*layer));
        if (whole(S::ToolMode) == 0) {
            if (whole(S::CurrentTool) == 327) m.CursorGlyph = L <= 23 ? 97 : 82;
            if (whole(S::CurrentTool) == 329) m.CursorGlyph = L <= 23 ? 82 : 98;
        }
        // Comes before previewRetrigger, so the sound uses the degree and octave just picked.
        dragPick(L);
    }
    previewRetrigger(button, shift, x, y);

    // While the end of such a mark is being chosen, the sprite follows the pointer sideways only
    // and keeps the height of SpanStartRow.
    if (anyMarkIn({S::TupletMarkState, S::SlurMarkState, S::SystemBracketState, S::TieMarkState}, {1}))
        py = LayerToY(whole(S::SpanStartRow), D) / 15.0;
    if (whole(S::PickJoinPoint) == 1 && x < m.FirstNoteColumn * m.ColumnWidth)
        inputWindow().warpPointer(8 * m.FirstNoteColumn, static_cast<int>(roundHalfEven(y / 15.0)));
    set(I::PointerX, x);
    set(I::PointerY, y);

    set(I::SpriteMoves, std::min(whole(I::SpriteMoves) + 1, 2));
    // The first move only records the pointer; the sprite is drawn from the second one on.
    if (whole(I::SpriteMoves) < 2) return;
    const int g = std::clamp(m.CursorGlyph, 0, 300);
    const QRect r = inputWindow().glyphRect(g);
    const int cx = static_cast<int>(roundHalfEven(px)), cy = static_cast<int>(roundHalfEven(py));
    // After a redraw has spoiled the saved patch, one move passes -1 instead of a glyph and clears
    // the flag, and the next move shows the glyph again.
    if (whole(S::CursorPatchInvalid) != 0) {
        set(S::CursorPatchInvalid, 0);
        inputWindow().showSprite(-1, cx, cy);
    } else {
        inputWindow().showSprite(g, cx, cy);
    }
    set(I::PatchSaved, 1);
    set(S::CursorPatchX, px);
    set(S::CursorPatchY, py);
    set(I::SpriteHalfWidth, r.width() / 2.0);
    set(I::SpriteHalfHeight, r.height() / 2.0);
}

void Fanfuback() {
    set(S::CursorPatchInvalid, 1);
    inputWindow().showSprite(-1, whole(S::CursorPatchX), whole(S::CursorPatchY));
}

// ---------------------------------------------------------------------------
// Keyboard

void Form_KeyDown(int keyCode, int shift) {
    // The modes are tested in order of precedence. If none of them is on, nothing happens here,
    // because ordinary shortcuts run on key release.
    if (whole(S::InstantConvert) == 1) {
        上下左右键动光标(keyCode);
        inputWindow().keyboardKeyDown(keyCode, shift);
    } else if (whole(S::CursorKeysOnly) == 1) {
        上下左右键动光标(keyCode);
    } else if (toolWindow().inputModeOn()) {
        // A letter or digit pressed with Ctrl or Alt is a chord the user meant
        // for a command (Ctrl+Z with nothing to undo, Alt+1), never a note.
        if ((shift & (2 | 4)) == 0) 简谱专用键(keyCode);
    }
}

void Form_KeyUp(int keyCode, int shift) {
    if (whole(S::InstantConvert) == 1) {
        // Backspace (8) and Insert (45) are held back from the window's key-up handling.
        if (keyCode != 8 && keyCode != 45) inputWindow().keyboardKeyUp(keyCode, shift);
        return;
    }
    if (toolWindow().inputModeOn() || shift != 0) return;
    快捷键(keyCode);
    // Replays a move one unit to the right of the last pointer position, so the glyph shows the
    // newly chosen tool while the mouse is still.
    Form_MouseMove(1, 0, model().Settings[I::PointerX] + 1, model().Settings[I::PointerY]);
}

void 快捷键(int keyCode) {
    const ShortcutScope scope;
    if (sharedShortcut(keyCode)) return;
    // Digits 1 to 7 and the letters A to J on the home row choose the same seven notes. The
    // seventh is a30, not a37, which belongs to K and the backquote key.
    switch (keyCode) {
        case 192:
        case 75: dispatch("a37", 1); break;
        case 49: case 65: dispatch("a31", 1); break;
        case 50: case 83: dispatch("a32", 1); break;
        case 51: case 68: dispatch("a33", 1); break;
        case 52: case 70: dispatch("a34", 1); break;
        case 53: case 71: dispatch("a35", 1); break;
        case 54: case 72: dispatch("a36", 1); break;
        case 55: case 74: dispatch("a30", 1); break;
        case 219: dispatch("a13", 1); break;
        default: break;
    }
}

void 上下左右键动光标(int keyCode) {
    switch (keyCode) {
        case 37:
        case 8: 光标控制(QStringLiteral("回头")); break;
        case 39: 光标控制(QStringLiteral("向后")); break;
        case 38: 光标控制(QStringLiteral("上一行")); break;
        case 40: 光标控制(QStringLiteral("下一行")); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Jianpu input mode

void 简谱专用键(int keyCode) {
    // Same note keys as 快捷键, with the number pad added, but each one also enters the note at the
    // cursor. Number pad * and / walk the octave cycle, + and - the duration cycle.
    const ShortcutScope scope;
    if (sharedShortcut(keyCode)) return;
    InputState& is = inputState();
    switch (keyCode) {
        case 75: case 56: case 96: noteEntry("a37"); break;
        case 65: case 49: case 97: noteEntry("a31"); break;
        case 83: case 50: case 98: noteEntry("a32"); break;
        case 68: case 51: case 99: noteEntry("a33"); break;
        case 70: case 52: case 100: noteEntry("a34"); break;
        case 71: case 53: case 101: noteEntry("a35"); break;
        case 72: case 54: case 102: noteEntry("a36"); break;
        case 74: case 55: case 103: noteEntry("a30"); break;
        case 37:
        case 8:
        case 39:
        case 38:
        case 40: 上下左右键动光标(keyCode); break;
        case 106: stepCycle(kOctaveCycle, is.OctaveCycle, true); break;
        case 111: stepCycle(kOctaveCycle, is.OctaveCycle, false); break;
        case 107: stepCycle(kDurationCycle, is.DurationCycle, true); break;
        case 109: stepCycle(kDurationCycle, is.DurationCycle, false); break;
        default: break;
    }
}

// Gives the columns to move on after a note: choice 5 takes 12 columns, or 6 in compact spacing. A
// choice outside 0..6 counts as 0.
int entryAdvance(int durationChoice, bool compact) {
    static constexpr int spaced[] = {4, 2, 1, 1, 8, 12, 16};
    static constexpr int tight[] = {1, 2, 1, 1, 4, 6, 8};
    if (durationChoice < 0 || durationChoice > 6) durationChoice = 0;
    return compact ? tight[durationChoice] : spaced[durationChoice];
}

void 简谱专用输入法(int, int) {
    Model& m = model();
    InputWindow& w = inputWindow();
    int c = w.cursorColumn(), r = w.cursorLine();
    auto line = lineOf(r);
    if (!line) return;
    // All cursor moves here go through this helper, because 修正光标 may wrap to another row and c, r
    // and line must then be read again. The line can be empty afterwards, hence the repeated
    // tests.
    auto moveTo = [&](int column) {
        w.setCursor(column, r);
        修正光标();
        c = w.cursorColumn();
        r = w.cursorLine();
        line = lineOf(r);
    };
    auto onBarSign = [&] {
        return m.ScoreGrid.contains(c, Row::BarRow, *line) && m.ScoreGrid.code(c, Row::BarRow, *line) != 0;
    };
    if (onBarSign()) moveTo(c + 1);
    // The cursor may rest past the line's last music column (after a note
    // or a bar line that ends the line); a note typed there goes to the
    // first note column of the part's next line, never off the page.
    if (line && c >= m.ColumnLimit) {
        // One past the limit is what makes 修正光标 wrap; resting on the limit itself would not.
        moveTo(m.ColumnLimit + 1);
        if (line && onBarSign()) moveTo(c + 1);
    }
    if (!line || c >= m.ColumnLimit) {
        // No line left to go to (the end of the display maps).
        w.setCursor(std::min(w.cursorColumn(), m.ColumnLimit), w.cursorLine());
        return;
    }
    growTo(*line);
    // A cursor above the shown rows (the view scrolled away) is brought back
    // too, or the entry's click would miss the page.
    const int first = whole(S::FirstVisibleRow);
    // Has to happen before the click point is computed, since Edittt works out the place from the
    // visible rows.
    if (r > first + 3 || r < first) scrollTo(r);
    EditClick& click = editClick();
    // Makes up a click on row 23, the note row, at the cursor's column, so that Edittt places the
    // note just as for a mouse click.
    click.ClickX = static_cast<int32_t>(roundHalfEven(ColumnToX(c, *line)));
    click.ClickY = static_cast<int32_t>(roundHalfEven(LayerToY(23, r)));
    if (click.EditGate == 0) {
        // Always 0 here, whereas a mouse click passes the ChordStacking setting.
        int32_t flag = 0;
        Edittt(flag);
    }
    // The duration choice is read now, before noteEntry releases the duration buttons. The new
    // column may lie past the limit, and the 修正光标 call that follows carries it to the next line.
    w.setCursor(w.cursorColumn() + entryAdvance(whole(T::DurationChoice), whole(S::CompactSpacing) != 0),
                w.cursorLine());
    修正光标();
}

void 还原时间钮() { dispatchPressed({"a21", "a22", "a23", "a82", "a67", "a68"}, 2); }

void 还原高低钮() { dispatchPressed({"a7", "a8", "a55", "a9", "a10", "a56"}, 0); }

}  // namespace lumi
