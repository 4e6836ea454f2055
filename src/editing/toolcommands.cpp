/*
 * Turns toolbar clicks into the state the score page works with: the current tool, its cursor
 * glyph and hotspot, the two-click mark and block states, and the switches of the entry modes. A
 * click enters at DoToolButton, which reads the number out of the key, clears the previous tool
 * unless the key is a command, lets runCommand act, and then may store the result as the saved
 * tool that DoNothing puts back. The state is shared through model().Settings and toolState(), so
 * the order of writes within one click matters. Entry modes lock the buttons with falsebuttons and
 * release them with truebuttons, which also close and reopen the palette page.
 */
#include "toolcommands.h"

#include "editing/barlines.h"
#include "editing/edithost.h"
#include "editing/filecommands.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "model/model.h"
#include "model/scoretext.h"
#include "playback/compiler.h"
#include "restructure/partcount.h"
#include "restructure/undo.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <initializer_list>

namespace lumi {

namespace {

// Created on first use and never null afterwards, because setToolWindow swaps a null argument for
// a fresh default window; toolWindow() can therefore dereference it unchecked.
std::shared_ptr<ToolWindow>& windowStore() {
    static std::shared_ptr<ToolWindow> w = std::make_shared<ToolWindow>();
    return w;
}
// Empty until setTransportHandler fills it, so runCommand tests it before calling.
TransportHandler& transportStore() {
    static TransportHandler h;
    return h;
}
ToolState& stateStore() {
    static ToolState s;
    return s;
}

SettingsArray& st() { return model().Settings; }
int whole(int i) { return model().Settings.whole(i); }
void set(int i, double v) { model().Settings[i] = static_cast<float>(v); }
// Mode switches toggle as |value - 1|.
int toggle(int i) {
    set(i, std::abs(model().Settings[i] - 1));
    // Callers get the state after the switch, so a result of 1 means the mode has just been turned
    // on.
    return whole(i);
}
void repaint() { services().Drawwn(0); }
void press(int n, bool on) { toolWindow().setPressed(toolKey(n), on); }
void enable(int n, bool on) { toolWindow().setButtonEnabled(toolKey(n), on); }
void hotspot(int x, int y) {
    toolState().CursorHotspotX = x;
    toolState().CursorHotspotY = y;
}
// Marks the click as a one-off: the end of DoToolButton then keeps the saved tool as it was and
// lowers the flag again.
void oneShot() { set(T::CommandActive, 1); }

bool inRange(int n, int lo, int hi) { return n >= lo && n <= hi; }

// ---------------------------------------------------------------------------
// Tool choices

struct NoteKey {
    // The degree is a single bit, and hx, hy become the cursor hotspot when the key is chosen.
    int key, degree, hx, hy, glyph;
};
// noteKeyOf holds the reverse of this table, so a change to a key or a degree bit has to be made
// in both places.
constexpr NoteKey kNoteKeys[] = {
    {31, 1, 4, 6, 35},   {32, 2, 5, 17, 36},  {33, 4, 5, 17, 37},  {34, 8, 5, 17, 38},
    {35, 16, 5, 17, 39}, {36, 32, 5, 17, 40}, {30, 64, 5, 17, 41}, {37, 128, 5, 17, 34},
};

// A symbol tool: its code, glyph and sprite offset (hx < 0 keeps the offset).
struct SymbolKey {
    int key, code, glyph, hx, hy;
};
// None of these keys is a command key and their branch sets ToolMode to 0, so the chosen symbol
// becomes the saved tool under its own key.
constexpr SymbolKey kSymbolKeys[] = {
    {13, 52, 114, 1, 16},  {14, 341, 56, 5, 4},   {15, 42, 96, -1, -1},  {16, 300, 88, 2, 2},
    {17, 303, 90, 3, 3},   {18, 54, 119, -1, -1}, {29, 53, 119, -1, -1}, {38, 305, 87, 4, 1},
    {41, 209, 109, -1, -1}, {42, 210, 120, -1, -1}, {43, 329, 82, -1, -1}, {44, 327, 97, -1, -1},
    {45, 200, 51, 4, 7},   {46, 201, 53, 3, 9},
    // Bar-row signs and bar lines, the sign written into the cell, the other accidentals.
    {61, 141, 114, 1, 13}, {62, 142, 114, 8, 13}, {64, 144, 114, 7, 8},  {63, 145, 114, 7, 8},
    {65, 146, 114, 7, 8},  {66, 147, 114, 2, 12}, {78, 148, 114, 7, 8},  {79, 149, 114, 7, 8},
    {80, 150, 114, 7, 8},  {81, 151, 114, 7, 8},  {75, 152, 78, 3, 3},   {70, 202, 54, 5, 9},
    {69, 203, 55, 6, 4},   {71, 204, 52, 3, 7},
};

// The two-click marks: slur, tuplet, tie, volta bracket, hairpin.
constexpr int kMarkStates[] = {S::SlurMarkState, S::TupletMarkState, S::TieMarkState, S::SystemBracketState,
                               S::SpanMarkState};

// The two-click tools (marks, block ranges) share one tool mode and the crosshair.
void twoClickCursor() {
    set(S::ToolMode, 9);
    // With ToolMode at 9 the end of DoToolButton does not save the tool, so DoNothing can still
    // return to the one used before the two-click tool.
    model().CursorGlyph = 120;
}

// State 2 is armed with no click made yet, while DoToolButton takes 1 as a mark with its first
// half placed. Zeroing the other states keeps at most one mark armed.
void armMark(int state) {
    for (int s : kMarkStates) set(s, s == state ? 2 : 0);
    twoClickCursor();
}

// The volta bracket clears the tool before its picker opens and so arms its
// mark itself.
void armMarkTool(int state) {
    armMark(state);
    set(S::CurrentTool, 0);
}

// Octave keys and their choices; pressing the chosen one again clears it.
constexpr int kOctaveKeys[] = {7, 8, 55, 9, 10, 56};
// Zero doubles as the answer for a key outside the group, which is how runCommand tests for an
// octave key; a real choice must therefore never be 0.
int octaveValue(int n) {
    switch (n) {
        case 7: return 1;
        case 8: return 2;
        case 9: return 3;
        case 10: return 4;
        case 55: return 5;
        case 56: return 6;
    }
    return 0;
}

constexpr int kDurationKeys[] = {21, 22, 23, 82, 67, 68};
// Works like octaveValue, with 0 for a key outside the group. The choice does not follow the key
// order: key 82 gives 4, while 67 gives 5.
int durationValue(int n) {
    switch (n) {
        case 21: return 1;
        case 22: return 2;
        case 23: return 3;
        case 82: return 4;
        case 67: return 5;
        case 68: return 6;
    }
    return 0;
}

// A choice among a group of latched buttons: the same key again clears it.
void chooseInGroup(int index, int value, int key, std::initializer_list<int> keys) {
    // The choice modifies the note tool and does not replace it, hence the one-off flag. Example:
    // key 7 stores octave choice 1; key 8 then stores 2, releases 7 and presses 8; key 8 again
    // stores 0 and releases the whole group.
    oneShot();
    if (whole(index) == value) {
        set(index, 0);
        for (int k : keys) press(k, false);
    } else {
        set(index, value);
        for (int k : keys) press(k, k == key);
    }
}

// The four block-shift modes; the scope keys choose one of them.
constexpr int kShiftModes[] = {S::TextLineInsertMode, S::MoveModeE, S::TextLineDeleteMode, S::MoveModeD};
// Writes the four modes together, so choosing one cannot leave another switched on.
void chooseShift(int mode) {
    for (int s : kShiftModes) set(s, s == mode ? 1 : 0);
}

// Block tools and insert mode exclude each other.
void blockMode() {
    twoClickCursor();
    还原INS按钮();
}

// Each move mode has a key of its own and one that carries the shift across
// bar lines; only the first key's cursor has its own hotspot.
void chooseShiftKey(int n, int plainKey, int mode) {
    set(S::ShiftVariant, n == plainKey ? 0 : 1);
    // Keys 28 and 40 both end in MoveModeE, with ShiftVariant 0 and 1; keys 52 and 60 do the same
    // for MoveModeD.
    if (n == plainKey) hotspot(3, 5);
    chooseShift(mode);
    blockMode();
}

// Metre at the start of the score: Settings and settings record 0.
void setMetre(int beats, int unit, std::initializer_list<int> accents, bool windowFirst) {
    // Metre and accents go both into Settings and into record 0, and the two copies have to stay
    // equal. Only as many accents are written as are passed: going from 4/4 to 3/4 rewrites slots
    // 0 to 2 with 120, 105, 90 and does not touch slot 3.
    oneShot();
    SettingsRecord& r0 = model().SettingsMarkers[0];
    set(S::BeatsPerBar, beats);
    r0.BeatsPerBar() = beats;
    set(S::BeatUnit, unit);
    r0.BeatUnit() = unit;
    auto writeAccents = [&] {
        int k = 0;
        for (int a : accents) {
            set(S::BeatAccent(k), a);
            r0.BeatAccents(k) = a;
            ++k;
        }
    };
    // Beats and unit are already stored when the window is told. The flag decides whether
    // setPlaybackMetre runs while the accents are still the old ones (3/4) or after the new ones
    // are in place (4/4).
    if (windowFirst) {
        toolWindow().setPlaybackMetre(beats, unit);
        writeAccents();
    } else {
        writeAccents();
        toolWindow().setPlaybackMetre(beats, unit);
    }
    repaint();
}

// ---------------------------------------------------------------------------
// Palette pages: page k (key a(100 - k), flag Settings[1238 + k]).

struct Page {
    // The hidden list contains each strip of the shown list and sometimes one more, so closing a
    // page also removes a strip that opening it does not bring up, such as 5 on the first page.
    std::initializer_list<int> shown, hidden;
};
const Page kPages[5] = {
    {{3, 4}, {3, 4, 5}}, {{6}, {6, 7}}, {{8, 9}, {8, 9, 10}}, {{11, 12}, {11, 12}}, {{13}, {13, 14}},
};

// Works as a switch: a click on the open page closes it, and a click on another page closes the
// open one first. Example: key 97 gives k = 3, hides the strips of the other four pages, shows 11
// and 12, and then clears the other flags and buttons, so at most one flag is 1.
void palettePage(int n) {
    const int k = 100 - n;
    ToolWindow& w = toolWindow();
    if (toggle(S::PaletteFlag0 + k) == 1) {
        press(n, true);
        for (int o = 0; o < 5; ++o)
            if (o != k)
                for (int s : kPages[o].hidden) w.setStripVisible(s, false);
        for (int s : kPages[k].shown) w.setStripVisible(s, true);
        for (int o = 0; o < 5; ++o) {
            if (o == k) continue;
            set(S::PaletteFlag0 + o, 0);
            press(100 - o, false);
        }
    } else {
        press(n, false);
        for (int s : kPages[k].hidden) w.setStripVisible(s, false);
    }
}

// ---------------------------------------------------------------------------
// Modes

void entryCursorToStart() { editHost().setInputCursor(model().FirstNoteColumn, 0); }

// truebuttons leaves keys 3 to 6 alone, so a mode that ends with it has to set them separately, as
// here.
void transportStopped() {
    enable(3, true);
    enable(4, true);
    enable(5, false);
    enable(6, false);
}

// The computer and the MIDI keyboard entries take the place of the jianpu
// entry and lock the other buttons while they run.
void startKeyEntry(ToolWindow& w) {
    // The jianpu entry and this entry must not run together, so the former is switched off first.
    if (w.inputModeOn())
        w.setInputModeOn(false);
    else
        w.focusSlider();
    w.setSliderEnabled(false);
    entryCursorToStart();
    // This locks the mode's own key too, since it covers 7 to 87. The caller must enable that key
    // afterwards or the mode could not be left by its button.
    falsebuttons();
}

void endKeyEntry(ToolWindow& w) {
    // The slider is enabled before it is focused, because a disabled control cannot take the
    // focus.
    w.setSliderEnabled(true);
    w.focusSlider();
    truebuttons();
    transportStopped();
}

void keyboardEntry() {
    ToolWindow& w = toolWindow();
    if (toggle(T::KeyboardEntry) == 1) {
        startKeyEntry(w);
        enable(20, true);
        set(S::InstantConvert, 1);
        w.loadKeyboardWindow();
        w.setCursorToolbarVisible(true);
        set(S::HideGuideDashes, 1);
        w.setEntryMarkerVisible(true);
    } else {
        endKeyEntry(w);
        w.setCursorToolbarVisible(false);
        // InstantConvert, set on entry, is not reset here because ToolWindow::unloadKeyboardWindow
        // clears it.
        w.unloadKeyboardWindow();
        set(S::HideGuideDashes, 0);
        w.setEntryMarkerVisible(false);
    }
    // The button shows whether the entry is on.
    press(20, whole(T::KeyboardEntry) == 1);
    repaint();
}

void lineSettingsMode() {
    Model& m = model();
    ToolWindow& w = toolWindow();
    const bool on = toggle(S::ConsecutiveLines) == 1;
    press(58, on);
    w.setLineButtonsVisible(on);
    const int top = std::clamp(whole(S::FirstVisibleRow), -1, 1999);
    const int line = std::clamp(m.DisplayLineMap[top], -1, 1999);
    BuildLineMaps();
    // A line without a row may come back negative; the view then starts at row 0.
    const int row = std::max(0, m.LineDisplayMap[line]);
    set(S::FirstVisibleRow, row);
    w.setScrollBarValue(row);
    repaint();
}

// The score line shown in visible row k, or nullopt past the maps.
std::optional<int> shownLine(int k) {
    const int row = whole(S::FirstVisibleRow) + k;
    if (row < -1 || row > 1999) return std::nullopt;
    const int line = model().DisplayLineMap[row];
    // Line numbers are shifted by 10 against LineTexts, so line -10 is the first entry and line
    // -11 yields nullopt.
    if (line + 10 < 0 || line + 10 >= static_cast<int>(model().LineTexts.size())) return std::nullopt;
    return line;
}

void lyricsEntry() {
    Model& m = model();
    ToolWindow& w = toolWindow();
    ToolState& ts = toolState();
    if (toggle(S::TextBoxesFixed) == 1) {
        // Kept in toolState() because the fixed text boxes need their own column width and no
        // indent. Both values are put back when the mode ends, so changes made to them in between
        // are lost.
        ts.KeptColumnWidth = m.ColumnWidth;
        ts.KeptFirstRowIndent = m.FirstRowIndent;
        m.ColumnWidth = m.ColumnWidth2;
        m.FirstRowIndent = 0;
        repaint();
        falsebuttons();
        // falsebuttons has just locked this key, so press and enable must come after it.
        press(59, true);
        enable(59, true);
        w.setRowTextBoxesShown(true);
        // A visible row with no score line behind it gets an empty box, and the write-back skips
        // that row.
        for (int k = 0; k < 4; ++k) w.setRowText(k, shownLine(k) ? m.lineText(*shownLine(k)) : QString());
        w.setKeyPreview(false);
    } else {
        m.ColumnWidth = ts.KeptColumnWidth;
        m.FirstRowIndent = ts.KeptFirstRowIndent;
        press(59, false);
        truebuttons();
        // truebuttons does not reach keys 3 and 4, which falsebuttons locked. Keys 5 and 6 are
        // left as they are.
        enable(3, true);
        enable(4, true);
        // The texts go to the lines visible now, so FirstVisibleRow and the line map must be the
        // same as when the boxes were filled. The boxes are read before they are hidden, and
        // scoreText converts their content for the score.
        for (int k = 0; k < 4; ++k)
            if (auto l = shownLine(k)) m.lineText(*l) = scoreText(w.rowText(k));
        w.setRowTextBoxesShown(false);
        repaint();
    }
}

void midiKeyboardEntry() {
    ToolWindow& w = toolWindow();
    if (toggle(S::CursorKeysOnly) == 1) {
        startKeyEntry(w);
        // Undoes the lock startKeyEntry has just put on this key, so that a second click can end
        // the mode.
        enable(84, true);
        press(84, true);
        w.loadMidiReceiver();
        w.loadKeyboardWindow();
        w.setCursorToolbarVisible(true);
        w.setEntryMarkerVisible(true);
    } else {
        endKeyEntry(w);
        press(84, false);
        w.unloadMidiReceiver();
        w.unloadKeyboardWindow();
        w.setCursorToolbarVisible(false);
        w.setEntryMarkerVisible(false);
    }
}

void lineDrawMode() {
    ToolWindow& w = toolWindow();
    if (toggle(T::LineDrawMode) == 1) {
        falsebuttons();
        w.setLineToolbarVisible(true);
        // Follows falsebuttons because that call disables 85 along with the rest.
        enable(85, true);
    } else {
        truebuttons();
        transportStopped();
        w.setLineToolbarVisible(false);
    }
    repaint();
}

// ---------------------------------------------------------------------------
// The command of key n; false: leave the dispatcher without the epilogue.

bool runCommand(int n) {
    Model& m = model();
    for (const NoteKey& k : kNoteKeys) {
        if (k.key != n) continue;
        set(S::ToolMode, 0);
        set(S::CurrentTool, 1);
        editHost().setCurrentDegree(k.degree);
        hotspot(k.hx, k.hy);
        m.CursorGlyph = k.glyph;
        // Clicks each pressed octave key once more, which clears the octave choice. The nested
        // DoToolButton raises and lowers CommandActive itself, so the outer click still finds it
        // at 0 and saves key 37.
        if (n == 37)
            for (int o : kOctaveKeys)
                if (toolWindow().isPressed(toolKey(o))) DoToolButton(toolKey(o), 0);
        return true;
    }
    for (const SymbolKey& k : kSymbolKeys) {
        if (k.key != n) continue;
        set(S::ToolMode, 0);
        set(S::CurrentTool, k.code);
        m.CursorGlyph = k.glyph;
        if (k.hx >= 0) hotspot(k.hx, k.hy);
        if (n == 42) {
            set(S::KeyTarget, 0);
            // KeyTarget is zeroed before the dialog opens, so an old 1 cannot misdirect the
            // answer. If the dialog sets it to 1 the key becomes the score key, otherwise the
            // current degree.
            const int key = toolDialogs().chooseKey();
            if (whole(S::KeyTarget) != 1)
                editHost().setCurrentDegree(key);
            else
                set(S::ScoreKey, key);
        }
        return true;
    }
    if (octaveValue(n)) {
        chooseInGroup(T::OctaveChoice, octaveValue(n), n, {7, 8, 9, 10, 55, 56});
        return true;
    }
    if (durationValue(n)) {
        chooseInGroup(T::DurationChoice, durationValue(n), n, {21, 22, 23, 82, 67, 68});
        return true;
    }
    if (inRange(n, 96, 100)) {
        palettePage(n);
        return true;
    }
    switch (n) {
        case 1:
            oneShot();
            M14_Click();
            break;
        case 2:
            oneShot();
            M12_Click();
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            oneShot();
            // The handler's result is passed on, and false makes DoToolButton return at once.
            // Without a handler the click simply runs to the end.
            if (const TransportHandler& h = transportStore()) return h(n);
            break;
        case 11: armMarkTool(S::SlurMarkState); break;
        case 12: armMarkTool(S::TupletMarkState); break;
        case 39: armMarkTool(S::TieMarkState); break;
        case 73: armMarkTool(S::SpanMarkState); break;
        case 74:
            set(S::CurrentTool, 0);
            toolDialogs().showJumpPicker();
            armMark(S::SystemBracketState);
            break;
        // Shares the crosshair with the block tools but does not go through blockMode, so insert
        // mode stays as it was.
        case 47:
            set(S::AutoBeamRangeState, 2);
            twoClickCursor();
            break;
        case 19:
            oneShot();
            kusjcu_Click();
            repaint();
            还原INS按钮();
            break;
        // Sets no one-off flag, because DoToolButton has to reach its saving step for this key and
        // store the note tool there.
        case 20: keyboardEntry(); break;
        case 24:
            oneShot();
            set(S::DurationCheck, 1 - whole(S::DurationCheck));
            press(24, whole(S::DurationCheck) == 1);
            CompilePlayback();
            repaint();
            break;
        // Keys 25, 26, 49 and 50 are not command keys, so DoToolButton has already zeroed the
        // block, clip, paste and shift states, and each case sets only what it needs.
        case 25:
        case 26:
            set(S::BlockSelectState, 2);
            set(S::ClipKind, n == 25 ? 1 : 2);
            blockMode();
            break;
        case 49:
        case 50:
            set(S::BlockSelectState, 0);
            set(S::PasteState, n == 49 ? 1 : 2);
            blockMode();
            break;
        case 27:
            chooseShift(S::TextLineInsertMode);
            blockMode();
            break;
        case 28:
        case 40: chooseShiftKey(n, 28, S::MoveModeE); break;
        case 51:
            chooseShift(S::TextLineDeleteMode);
            blockMode();
            break;
        case 52:
        case 60: chooseShiftKey(n, 52, S::MoveModeD); break;
        case 48: setMetre(3, 4, {120, 105, 90}, true); break;
        case 72: setMetre(4, 4, {120, 100, 110, 90}, false); break;
        case 53:
            oneShot();
            UndoButton();
            break;
        case 54:
            oneShot();
            RedoButton();
            break;
        // DoToolButton has already pressed this button as if it were a tool, so the switch-off
        // direction relies on press to release it again.
        case 57: press(57, toggle(T::InsertMode) == 1); break;
        case 58: lineSettingsMode(); break;
        case 59: lyricsEntry(); break;
        case 83: press(83, toggle(S::AutoGroupOff) == 1); break;
        case 84: midiKeyboardEntry(); break;
        case 85: lineDrawMode(); break;
        case 87:
            set(S::ToolMode, 0);
            set(S::CurrentTool, 1);
            editHost().setCurrentDegree(1);
            m.CursorGlyph = 120;
            hotspot(4, 6);
            break;
        default: break;  // a76, a77, a86 and the palette symbols: step 5 chose them
    }
    return true;
}

// Keys whose button is a switch or a one-off command, not a tool: they never
// become the remembered tool, or DoNothing would press a switch or the play
// button in place of the tool (a20 remembers the note tool instead).
bool remembered(int n) { return n == 20 || !(isCommandKey(n) || n == 57 || n == 85); }

// Takes a snapshot of the current state, so it must run after the tool has been set. A second call
// replaces the first.
void storeSaved(const QString& key) {
    SavedTool& s = toolState().Saved;
    s.Key = key;
    s.Code = whole(S::CurrentTool);
    s.Glyph = model().CursorGlyph;
    s.Mode = whole(S::ToolMode);
}

}  // namespace

// ---------------------------------------------------------------------------

ToolState& toolState() { return stateStore(); }
// Assigns into the one static object, so references obtained from toolState() stay valid and see
// the defaults.
void resetToolState() { stateStore() = ToolState{}; }

// A key that was never set counts as released here, but as enabled in isButtonEnabled.
bool ToolWindow::isPressed(const QString& key) const {
    auto it = pressed.find(key);
    return it != pressed.end() && it->second;
}
void ToolWindow::setPressed(const QString& key, bool on) { pressed[key] = on; }
bool ToolWindow::isButtonEnabled(const QString& key) const {
    auto it = enabled.find(key);
    return it == enabled.end() || it->second;
}
void ToolWindow::setButtonEnabled(const QString& key, bool on) { enabled[key] = on; }
// Strips 3 and 4 are the ones the first palette page shows, so the window starts with that page's
// strips visible.
ToolWindow::ToolWindow() {
    strips[3] = strips[4] = true;
}
bool ToolWindow::isStripVisible(int toolbar) const {
    return toolbar >= 0 && toolbar < static_cast<int>(strips.size()) && strips[static_cast<size_t>(toolbar)];
}
// A strip number outside the array is ignored here and reads as hidden in isStripVisible.
void ToolWindow::setStripVisible(int toolbar, bool on) {
    if (toolbar >= 0 && toolbar < static_cast<int>(strips.size())) strips[static_cast<size_t>(toolbar)] = on;
}
QString ToolWindow::rowText(int k) const { return k >= 0 && k < 4 ? rows[static_cast<size_t>(k)] : QString(); }
void ToolWindow::setRowText(int k, const QString& text) {
    if (k >= 0 && k < 4) rows[static_cast<size_t>(k)] = text;
}
// Keeps the window's value and the model's copy equal; writing one of them directly would let them
// drift apart.
void ToolWindow::setScrollBarValue(int value) {
    scrollValue = value;
    model().ScrollBarValue = value;
}
void ToolWindow::unloadKeyboardWindow() { model().Settings[S::InstantConvert] = 0; }

ToolWindow& toolWindow() { return *windowStore(); }
// The new window brings its own button states, and nothing is copied over from the old one.
// References from toolWindow() must not be kept across this call.
void setToolWindow(std::shared_ptr<ToolWindow> w) { windowStore() = w ? std::move(w) : std::make_shared<ToolWindow>(); }
void setTransportHandler(TransportHandler h) { transportStore() = std::move(h); }

// For these keys DoToolButton skips its clearing step, so the current tool's button, the block
// modes and a half-finished mark survive the click.
bool isCommandKey(int n) {
    return inRange(n, 1, 10) || inRange(n, 19, 24) || n == 48 || inRange(n, 53, 56) || n == 58 || n == 59 ||
           n == 67 || n == 68 || n == 72 || inRange(n, 82, 84) || inRange(n, 96, 100);
}

// Choosing a tool does not release these buttons, since they show a state of their own. Keys 57
// and 85 are latched without being command keys, so clicking them still clears the previous tool.
bool isLatchedKey(int n) {
    return n == 4 || inRange(n, 7, 10) || inRange(n, 20, 23) || inRange(n, 55, 59) || n == 67 || n == 68 ||
           inRange(n, 82, 85) || inRange(n, 96, 100);
}

int toolKeyNumber(const QString& key) {
    // The leading decimal digits after the first character, blanks before them skipped.
    int n = 0;
    bool any = false;
    // The bound stops the reading after six digits at the latest, so n cannot overflow. Examples:
    // "a31" gives 31, "a 7x" gives 7, and "a" or an empty key gives 0.
    for (int i = 1; i < key.size() && n < 100000; ++i) {
        const char16_t c = key[i].unicode();
        if (c == u' ' && !any) continue;
        if (c < u'0' || c > u'9') break;
        any = true;
        n = n * 10 + (c - u'0');
    }
    return n;
}

QString toolKey(int n) { return QStringLiteral("a%1").arg(n); }

// Any value other than the seven single bits falls through to a37, including 128 and 0.
QString noteKeyOf(int degreeBit) {
    switch (degreeBit) {
        case 1: return QStringLiteral("a31");
        case 2: return QStringLiteral("a32");
        case 4: return QStringLiteral("a33");
        case 8: return QStringLiteral("a34");
        case 16: return QStringLiteral("a35");
        case 32: return QStringLiteral("a36");
        case 64: return QStringLiteral("a30");
    }
    return QStringLiteral("a37");
}

void DoToolButton(const QString& key, int toolbar) {
    Q_UNUSED(toolbar);  // every key has one button, so the key alone addresses it
    Model& m = model();
    ToolWindow& w = toolWindow();
    const int n = toolKeyNumber(key);
    if (!isCommandKey(n)) {
        for (int i = 1; i <= 340; ++i) {
            // Numbers 88 to 100 are left out. Example: choosing a31 after a33 releases a33, while
            // a latched a57 stays down.
            if (!(inRange(i, 1, 87) || inRange(i, 101, 340)) || i == n || isLatchedKey(i)) continue;
            w.setPressed(toolKey(i), false);
        }
        if (n != 85) w.setPressed(key, true);
        for (int s : {S::BlockSelectState, S::AutoBeamRangeState, S::ClipKind, S::PasteState, S::TextLineInsertMode,
                      S::MoveModeE, S::TextLineDeleteMode, S::MoveModeD})
            set(s, 0);
        // An armed mark in state 2 has placed nothing yet and is just dropped; only state 1 needs
        // the undo.
        for (int s : {S::SlurMarkState, S::SystemBracketState, S::SpanMarkState, S::TupletMarkState, S::TieMarkState}) {
            // The first half of an unfinished mark is an undo step of its own.
            if (whole(s) == 1) UndoButton();
            set(s, 0);
        }
    }
    // The tool code is the key number plus 900, so a101 gives 1001 and a76 gives 976, and the
    // glyph is looked up by key number. runCommand has no case for these keys and leaves the
    // choice untouched.
    if (inRange(n, 101, 340) || n == 76 || n == 77) {
        set(S::ToolMode, 0);
        set(S::CurrentTool, n + 900);
        m.CursorGlyph = m.SymbolTables[n];
    }
    if (!runCommand(n)) return;

    // Only a plain tool choice gets through: one-off commands have raised CommandActive and
    // two-click tools have ToolMode 9. Key 30 goes to the second branch, which derives its key
    // from the current degree; 64 gives a30.
    if (whole(T::CommandActive) == 0 && whole(S::ToolMode) == 0 && n != 30) {
        if (remembered(n)) {
            storeSaved(key);
            // The hotspot is set to suit the current degree, and the second store replaces a20
            // with the note key, so DoNothing will press a note button and not the entry switch.
            if (n == 20) {
                Doupdown();
                storeSaved(noteKeyOf(editHost().currentDegree()));
            }
        }
    } else if (n == 30 && whole(S::CurrentTool) == 1) {
        storeSaved(noteKeyOf(editHost().currentDegree()));
    }
    set(T::CommandActive, 0);
}

void Toolbar1_ButtonClick(int index, const QString& key) { DoToolButton(key, index); }

// Presses the saved button without releasing others and without running the tool's command, so no
// dialog opens and no mode toggles.
void DoNothing() {
    const SavedTool& s = toolState().Saved;
    toolWindow().setPressed(s.Key, true);
    set(S::CurrentTool, s.Code);
    model().CursorGlyph = s.Glyph;
    set(S::ToolMode, s.Mode);
}

// Degree 1 gets its own hotspot and the bits 2 to 32 share one, as in kNoteKeys; any other degree
// leaves the hotspot unchanged.
void Doupdown() {
    const int d = editHost().currentDegree();
    if (d == 1)
        hotspot(4, 6);
    else if (d == 2 || d == 4 || d == 8 || d == 16 || d == 32)
        hotspot(5, 17);
}

namespace {
const char* const kMainMenus[] = {"m1", "m3", "M4", "XXSZ", "xtxx", "nxzh", "AXBZ"};
constexpr int kLockedUndoKeys[] = {49, 50, 53, 54};
}  // namespace

void falsebuttons() {
    ToolWindow& w = toolWindow();
    for (int n = 1; n <= 4; ++n) enable(n, false);
    for (const char* menu : kMainMenus) w.setMenuEnabled(QString::fromLatin1(menu), false);
    // Must come before the loop below, which disables 49, 50, 53 and 54 along with the rest. The
    // states are kept as -1 for enabled and 0 for disabled.
    for (int i = 0; i < 4; ++i) set(T::LockedUndoStates + i, w.isButtonEnabled(toolKey(kLockedUndoKeys[i])) ? -1 : 0);
    for (int n = 7; n <= 87; ++n) enable(n, false);
    // A second lock while no page is open keeps the page the first lock closed.
    for (int k = 0; k <= 4; ++k) {
        if (whole(S::PaletteFlag0 + k) == 1) {
            // A click on an open page closes it, so this hides the strips and clears the flag.
            // Example: k = 2 is closed through a98 and remembered as 2 for truebuttons.
            DoToolButton(toolKey(100 - k), 2);
            toolState().SavedPalettePage = k;
        }
    }
}

void truebuttons() {
    ToolWindow& w = toolWindow();
    set(S::PlayState, 0);
    w.setStatusText(1, QStringLiteral("系统信息：") + QStringLiteral("欢迎使用。"));
    enable(1, true);
    enable(2, true);
    w.setMenuEnabled(QStringLiteral("M4"), true);
    // MenusStayLocked holds for one unlock only: it is cleared right after, so the next call opens
    // the menus again. M4 is enabled in either case.
    if (whole(T::MenusStayLocked) != 1) {
        for (const char* menu : kMainMenus) w.setMenuEnabled(QString::fromLatin1(menu), true);
        repaint();
    }
    set(T::MenusStayLocked, 0);
    for (int n = 7; n <= 87; ++n) enable(n, true);
    // The page reopens once: a second unlock (stop after pause) must not close it again.
    const int page = toolState().SavedPalettePage;
    toolState().SavedPalettePage = -1;
    if (page >= 0 && page <= 4) DoToolButton(toolKey(100 - page), 2);
    // Has to follow the loop that enables 7 to 87, because it puts these four keys back to what
    // falsebuttons recorded.
    for (int i = 0; i < 4; ++i) enable(kLockedUndoKeys[i], whole(T::LockedUndoStates + i) != 0);
}

// Does nothing when insert mode is off, so the block tools can call it without checking.
void 还原INS按钮() {
    if (whole(T::InsertMode) == 1) {
        set(T::InsertMode, 0);
        press(57, false);
    }
}

// Both directions clear InstantConvert and CursorKeysOnly. Unlike the two keyboard entries this
// mode does not call falsebuttons, so the tool buttons stay usable while it runs.
void jpzysr_Click() {
    ToolWindow& w = toolWindow();
    w.setInputModeOn(!w.inputModeOn());
    set(S::InstantConvert, 0);
    set(S::CursorKeysOnly, 0);
    if (w.inputModeOn()) {
        w.focusSlider();
        w.setSliderEnabled(false);
        entryCursorToStart();
        w.setCursorToolbarVisible(true);
        w.setEntryMarkerVisible(true);
    } else {
        w.setEntryMarkerVisible(false);
        w.setCursorToolbarVisible(false);
        w.setSliderEnabled(true);
        w.focusSlider();
    }
}

// Flips the same switch as key 24 but leaves that button's pressed state alone. Playback is
// compiled before the repaint.
void jccw_Click() {
    toggle(S::DurationCheck);
    CompilePlayback();
    repaint();
}

namespace {
void showSnapshotInterval() {
    toolWindow().setStatusText(1, QStringLiteral("系统信息:") + QStringLiteral("调试音符数 =") +
                                      QString::number(whole(S::SnapshotInterval)));
}
}  // namespace

void JWGYF_Click() {
    // The limit is tested before the step, so 95 goes to 100 and 100 stays; starting from a
    // multiple of five, the value never passes 100.
    if (st()[S::SnapshotInterval] < 100) set(S::SnapshotInterval, st()[S::SnapshotInterval] + 5);
    showSnapshotInterval();
}

void JIANWGYF_Click() {
    // Mirrors the upper limit: 10 goes to 5 and 5 stays.
    if (st()[S::SnapshotInterval] > 5) set(S::SnapshotInterval, st()[S::SnapshotInterval] - 5);
    showSnapshotInterval();
}

// Built from the current value at the time of the call, so a caption has to be fetched again after
// the interval changes.
QString JWGYF_Caption() { return QString::number(whole(S::SnapshotInterval)) + QStringLiteral(" 加五个音符"); }
QString JIANWGYF_Caption() { return QString::number(whole(S::SnapshotInterval)) + QStringLiteral(" 减五个音符"); }

void JXBCZ_Click() { 设置多声部(8); }

void LineCls() { 初始化线(); }

void Toolbar3_ButtonClick(const QString& key) {
    ToolWindow& w = toolWindow();
    const QString arc = QStringLiteral("弧线"), straight = QStringLiteral("直线");
    w.setLineToolPressed(arc, false);
    w.setLineToolPressed(straight, false);
    // Only the free-line tools 30..40 have a state at 1250 + tool.
    auto arm = [] {
        // CurrentTool may hold a symbol code such as 1001, so the index is checked against the
        // size of Settings before the write.
        const int i = T::FreeLineStateBase + whole(S::CurrentTool);
        if (i >= 0 && i < S::Size) set(i, 2);
    };
    if (key == arc) {
        set(S::CurrentTool, 30);
    } else if (key == straight) {
        set(S::CurrentTool, 31);
    } else {
        // Any other key arms the current tool again, with both line buttons left released.
        arm();
        return;
    }
    model().CursorGlyph = 120;
    w.setLineToolPressed(key, true);
    // Runs after CurrentTool has been set, because the slot depends on it: tool 30 arms 1280 and
    // tool 31 arms 1281.
    arm();
}

}  // namespace lumi
