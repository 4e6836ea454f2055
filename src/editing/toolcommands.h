// The tool command dispatcher behind every toolbar button, shortcut key and
// mouse gesture: DoToolButton("aN", toolbar) keeps the pressed buttons of
// the tools consistent, cancels half-finished two-click operations, makes a
// palette symbol the current tool, runs the key's own command and remembers
// the last plain tool for DoNothing.  Everything it touches of the main
// window goes through toolWindow(); the default keeps the states so that the
// commands run, and are tested, without a window.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace lumi {

// Settings indices of the tool commands that the model's index table does not name.
namespace T {
constexpr int CommandActive = 1032;    // 1 while a one-shot command runs
constexpr int OctaveChoice = 1110;     // 0 none; 1, 2, 5 up one, two, three; 3, 4, 6 down
constexpr int DurationChoice = 1112;   // 0 none; 1..6 the marks 64..69
constexpr int KeyboardEntry = 1172;    // computer-keyboard entry on
constexpr int MenusStayLocked = 1029;  // the next truebuttons keeps the main menus locked
constexpr int LockedUndoStates = 1034; // 1034..1037: enabled states of a49, a50, a53, a54
constexpr int InsertMode = 1246;
constexpr int LineDrawMode = 1248;
constexpr int FreeLineStateBase = 1250;
}  // namespace T

// The remembered input tool that DoNothing restores.
struct SavedTool {
    QString Key = QStringLiteral("a33");
    int32_t Code = 1;
    int32_t Glyph = 37;
    int32_t Mode = 0;
};

// Input state of the main window that the commands keep outside Settings.
struct ToolState {
    SavedTool Saved;
    // The pixel offsets of the pointer sprite's saved patch from the pointer.
    int32_t CursorHotspotX = 5;
    int32_t CursorHotspotY = 17;
    // The palette page open when the toolbars were locked, or -1.
    int32_t SavedPalettePage = -1;
    // Column width and first-system indent kept while lyrics entry is on.
    int32_t KeptColumnWidth = 180;
    int32_t KeptFirstRowIndent = 0;
};
ToolState& toolState();
void resetToolState();

// What the commands switch on the main window.  Buttons are addressed by key
// (each key has one button); the default keeps every state in the maps below.
class ToolWindow {
public:
    ToolWindow();
    virtual ~ToolWindow() = default;
    // InputModeOn, the jianpu input mode switch.
    virtual bool inputModeOn() const { return inputMode; }
    virtual void setInputModeOn(bool on) { inputMode = on; }
    // Toolbar1 buttons: pressed (Value 1) and enabled.
    virtual bool isPressed(const QString& key) const;
    virtual void setPressed(const QString& key, bool on);
    virtual bool isButtonEnabled(const QString& key) const;
    virtual void setButtonEnabled(const QString& key, bool on);
    // Toolbar1(3..14), the palette strips.
    virtual bool isStripVisible(int toolbar) const;
    virtual void setStripVisible(int toolbar, bool on);
    // The main menus m1, m3, M4, XXSZ, xtxx, nxzh, AXBZ.
    virtual void setMenuEnabled(const QString& name, bool on) { menus[name] = on; }
    // Toolbar2 (the entry-cursor toolbar) and Label1 (the "V" marker).
    virtual void setCursorToolbarVisible(bool on) { cursorToolbar = on; }
    virtual void setEntryMarkerVisible(bool on) { entryMarker = on; }
    // Slider1, the speed slider.
    virtual void setSliderEnabled(bool on) { sliderEnabled = on; }
    virtual void focusSlider() {}
    // Status-bar panels 1..6.
    virtual void setStatusText(int panel, const QString& text) { status[panel] = text; }
    // Command1(0..3), the line-settings buttons beside the rows.
    virtual void setLineButtonsVisible(bool on) { lineButtons = on; }
    // Text1(0..3), the line-text boxes of lyrics entry, and the key preview.
    virtual void setRowTextBoxesShown(bool on) { rowBoxes = on; }
    virtual QString rowText(int k) const;
    virtual void setRowText(int k, const QString& text);
    virtual void setKeyPreview(bool on) { keyPreview = on; }
    // VScroll1's value; setting it runs the scroll handler in the window.
    virtual void setScrollBarValue(int value);
    // Toolbar3, the line-drawing toolbar, and its buttons "弧线" and "直线".
    virtual void setLineToolbarVisible(bool on) { lineToolbar = on; }
    virtual void setLineToolPressed(const QString& key, bool on) { lineTools[key] = on; }
    // FORMDZQ, the electronic keyboard window, loaded hidden for computer-keyboard
    // entry; unloading it clears Settings[1170].
    virtual void loadKeyboardWindow() {}
    virtual void unloadKeyboardWindow();
    // NEWmidiin, the hidden MIDI receiver window.
    virtual void loadMidiReceiver() {}
    virtual void unloadMidiReceiver() {}
    // The metre scroll bars VScroll6 and VScroll2 of the playback-settings
    // window, which loads hidden when touched.
    virtual void setPlaybackMetre(int beatsPerBar, int beatUnit) {}

    std::map<QString, bool> pressed, enabled;
    std::array<bool, 15> strips{};
    std::map<QString, bool> menus, lineTools;
    std::map<int, QString> status;
    std::array<QString, 4> rows;
    bool cursorToolbar = false, entryMarker = false, sliderEnabled = true, lineButtons = false;
    bool rowBoxes = false, keyPreview = true, lineToolbar = false, inputMode = false;
    int scrollValue = 0;
};
ToolWindow& toolWindow();
void setToolWindow(std::shared_ptr<ToolWindow> w);

// The playback transport keys a3..a6 belong to the transport commands; the
// handler returns false when the command leaves the dispatcher without its
// epilogue (the stop).  Without a handler the keys only mark themselves one-shot.
using TransportHandler = std::function<bool(int keyNumber)>;
void setTransportHandler(TransportHandler h);

// Key groups of the dispatcher.
bool isCommandKey(int n);
bool isLatchedKey(int n);
// The number after the first character ("a33" -> 33); 0 for no number.
int toolKeyNumber(const QString& key);
// "a" followed by n.
QString toolKey(int n);
// The note key of a degree bit: 1..32 -> a31..a36, 64 -> a30, otherwise a37.
QString noteKeyOf(int degreeBit);

// The dispatcher.  toolbar: the Toolbar1 index of the button.
void DoToolButton(const QString& key, int toolbar);
// Toolbar1_ButtonClick: the click of a button of Toolbar1(index).
void Toolbar1_ButtonClick(int index, const QString& key);

// Restores the remembered tool; sets the note tool's sprite offset from CurrentDegree.
void DoNothing();
void Doupdown();

// Locks the toolbars and main menus for playback and live entry, and unlocks them.
void falsebuttons();
void truebuttons();
// Ends insert mode when it is on.
void 还原INS按钮();

// Commands of the tools menu: the jianpu input mode, the duration check and
// the number of notes between two saved play positions.
void jpzysr_Click();
void jccw_Click();
void JWGYF_Click();
void JIANWGYF_Click();
// The settings menu's "八聲部設置": eight parts per system.
void JXBCZ_Click();
// The tools menu as it opens: the captions of JWGYF and JIANWGYF.
QString JWGYF_Caption();
QString JIANWGYF_Caption();
// Puts the play-cursor lines back to their start places.
void LineCls();
// Empty by design; the main window's load calls the true ones.
inline void V1true() {}
inline void v1false() {}
inline void V2true() {}
inline void V2false() {}

// The click of Toolbar3, the line-drawing toolbar.
void Toolbar3_ButtonClick(const QString& key);

}  // namespace lumi
