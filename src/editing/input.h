// Mouse and keyboard input of the score page, without the window: the
// entry cursor of the keyboard entry modes, the button handlers and drag
// gestures of the mouse, the pointer tracking with its sprite bookkeeping,
// the key events with the shortcut table, and the jianpu input mode.  What
// they touch of the main window goes through inputWindow(); the default
// keeps the states so that everything runs, and is tested, without one.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace lumi {

// Settings indices of the input handlers that the model's index table does not name.
namespace I {
constexpr int SpriteMoves = 28;         // pointer moves counted up to 2; the sprite shows from the second
constexpr int SpriteHalfWidth = 40;
constexpr int SpriteHalfHeight = 41;
constexpr int PatchSaved = 26;          // a background patch under the sprite was saved once
constexpr int DragPreviewArmed = 50;
constexpr int PressRegistered = 55;
constexpr int OtherButtonPress = 1001;  // the last press was a right or middle press
constexpr int LeftHeld = 1008;
constexpr int LastPercussionKey = 1033;
constexpr int ChordAwayFromRow = 1134;
constexpr int DragPicked = 1225;
constexpr int PointerY = 935;
constexpr int PointerX = 936;
}  // namespace I

// The entry cursor and the private counters of the main window's input.
struct InputState {
    // The largest column the cursor control has seen; never lowered.
    int32_t InputCursorMax = 0;
    // Advanced by the middle and right releases; never reset while the window lives.
    int32_t MiddleCycle = 0;
    int32_t RightCycle = 0;
    // The numeric-pad octave and duration cycles of the jianpu input mode.
    int32_t OctaveCycle = 0;
    int32_t DurationCycle = 0;
    // 1 only while a pointer move re-enters the press handler: the press then sounds.
    int32_t PreviewSoundOn = 0;
};
InputState& inputState();
void resetInputState();

// What the input handlers touch of the main window.
class InputWindow {
public:
    virtual ~InputWindow() = default;
    // InputCursorColumn and InputCursorLine (a display row).
    virtual int cursorColumn() const { return column_; }
    virtual int cursorLine() const { return line_; }
    virtual void setCursor(int column, int line) {
        column_ = column;
        line_ = line;
    }
    // FORMDZQ's key handlers, the electronic keyboard of computer-keyboard entry.
    virtual void keyboardKeyDown(int keyCode, int shift) {}
    virtual void keyboardKeyUp(int keyCode, int shift) {}
    // The window's MousePointer back to the arrow.
    virtual void setArrowPointer() {}
    // SetCursorPos of the pointer to a point of the window, pixels.
    virtual void warpPointer(int xPixels, int yPixels) { warpedTo = QRect(xPixels, yPixels, 0, 0); }
    // Glyph g's place in the glyph picture, pixels.
    virtual QRect glyphRect(int glyph) const { return QRect(0, 0, 16, 16); }
    // The sprite of one pointer move: the window shows the glyph centred on
    // the pixel point, or nothing when glyph is negative (the saved patch is
    // stale and the sprite skips one move).
    virtual void showSprite(int glyph, int xPixels, int yPixels) {}

    std::optional<QRect> warpedTo;

private:
    int column_ = 0, line_ = 0;
};
InputWindow& inputWindow();
void setInputWindow(std::shared_ptr<InputWindow> w);

// ---------------------------------------------------------------------------
// Entry cursor

// 光标控制 ("cursor control"): moves the cursor by a key word of the cursor
// toolbar ("回头" back, "向后" forward, "大回头" to the start, "大向后" to the
// farthest column, "上一行" row up, "下一行" row down), switches the
// metronome or the spacing, then grows the score and scrolls to the cursor row.
void 光标控制(const QString& key);
// 修正光标 ("cursor correction"): a column past either end of a system goes
// on in the previous or next system of the same part.
void 修正光标();
void Toolbar2_ButtonClick(const QString& key);

// ---------------------------------------------------------------------------
// Mouse (Button: 1 left, 2 right, 4 middle; X and Y in twips)

void Form_MouseDown(int button, int shift, double x, double y);
void Form_MouseUp(int button, int shift, double x, double y);
void Form_DblClick();
// Also runs the drag pick and the preview retrigger, and keeps the sprite.
void Form_MouseMove(int button, int shift, double x, double y);
// Puts back the patch under the sprite: the next move draws nothing.
void Fanfuback();

// The key of the mouse preview for a degree bit and octave choice in a part, or nullopt for none.
std::optional<int> previewKey(int degreeBit, int octaveChoice, int part);

// ---------------------------------------------------------------------------
// Keyboard (Windows virtual-key codes; shift: 1 Shift, 2 Ctrl, 4 Alt)

void Form_KeyDown(int keyCode, int shift);
void Form_KeyUp(int keyCode, int shift);
// 快捷键 ("shortcut keys"): the single-key commands of the normal mode.
void 快捷键(int keyCode);
// 上下左右键动光标 ("arrow keys move the cursor").
void 上下左右键动光标(int keyCode);

// ---------------------------------------------------------------------------
// Jianpu input mode

// 简谱专用键 ("jianpu-only keys"): the key table of the mode, on key press.
void 简谱专用键(int keyCode);
// 简谱专用输入法 ("jianpu-only input method"): enters one note at the cursor
// with the current tool and moves the cursor on by its length.
void 简谱专用输入法(int keyCode = 0, int shift = 0);
// 还原时间钮 / 还原高低钮 ("restore the duration / octave buttons"): release them.
void 还原时间钮();
void 还原高低钮();
// Columns the cursor advances after a note of duration choice d (Settings[1112]).
int entryAdvance(int durationChoice, bool compact);

}  // namespace lumi
