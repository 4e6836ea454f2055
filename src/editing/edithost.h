// What the click edit needs of the main window and of the windows its tools
// open.  The dispatcher runs without any window: the defaults here keep the
// values a test reads back, and the editor installs its own (the main window
// for EditHost, the Qt dialogs of tooldialogs_qt.cpp for ToolDialogs).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace lumi {

// The main window's side of a click edit.
class EditHost {
public:
    virtual ~EditHost() = default;
    // CurrentDegree: the degree bit of the note tool (1..64 for degrees 1..7, 128 the rest).
    virtual int32_t currentDegree() const { return degree_; }
    virtual void setCurrentDegree(int32_t d) { degree_ = d; }
    // The entry cursor: a column and a display row (InputCursorColumn, InputCursorLine).
    virtual void setInputCursor(int column, int displayRow) {}
    // Cls: clears the window's drawing.
    virtual void clearWindow() {}
    // Shows the current tool's glyph at the pixel position (the centre of the
    // cell) until the next repaint.  restoreSprite: first put back the saved
    // patch under the pointer sprite, at (Settings[23] - Settings[40],
    // Settings[24] - Settings[41]), 2 x Settings[40] by 2 x Settings[41] pixels.
    virtual void stampGlyph(int glyph, int xPixels, int yPixels, bool restoreSprite) {}
    // Releases (value 0) the button with the key on Toolbar1(toolbar).
    virtual void releaseToolButton(int toolbar, const QString& key) {}
    // Fanfuback: puts back the screen patch under the pointer sprite.
    virtual void Fanfuback() {}
    // The main window's left and top edges, twips.
    virtual int windowLeft() const { return 0; }
    virtual int windowTop() const { return 0; }
    // Gives every part its channel, sends the program changes and returns the
    // channel index of the part.  The default sends them itself on midiOut().
    virtual int SendProgramChanges(int part);

private:
    int32_t degree_ = 4;
};
EditHost& editHost();
void setEditHost(std::shared_ptr<EditHost> h);

// Form10, the free-text window: its text box Text1 and the font chosen in
// its font dialog CDlg1.  The window hides on OK and keeps both; closing it
// through its title bar unloads it, which empties them.
struct TextEntryForm {
    QString Text1;
    QString FontName;
    double FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    void unload() { *this = TextEntryForm{}; }
};
TextEntryForm& form10();

// 设置跳转 ("set jump"), the jump-number picker: up to four pass numbers of a
// volta bracket, one per row of digit buttons, joined as "1.2." on OK.
class JumpPicker {
public:
    // Button i (0..35) picks the digit i mod 9 for row i \ 9 + 1.
    void Command1_Click(int index);
    // OK: joins the picks of rows 1..4 (each digit followed by ".").
    void Command2_Click();
    // Each activation starts with nothing picked.
    void Form_Activate();
    // 跳转rt ("jump return"): the joined text; readable after the window is gone.
    QString 跳转rt() const { return joined_; }
    QString pick(int row) const { return row >= 1 && row <= 4 ? picks_[row - 1] : QString(); }

private:
    QString picks_[4];
    QString joined_;
};
JumpPicker& 设置跳转();

// The windows the tools open.  The defaults open nothing: the text window
// leaves form10() as it stands, as if OK was pressed at once.
class ToolDialogs {
public:
    virtual ~ToolDialogs() = default;
    // Form10 shown modally with its top-left corner at the twips position.
    virtual void showTextEntry(int leftTwips, int topTwips) {}
    // Form9, the grace-note window ("添加倚音"), shown modally; it works on the
    // marker at column Settings[1146], line Settings[1147], row 20.
    virtual void showGraceNotes() {}
    // The jump-number picker, shown modeless.
    virtual void showJumpPicker() {}
    // Form8, the key chooser ("選擇調性"), shown modally: the key code chosen
    // when it closes (the semitones above C plus 2); it opens on 2, the key of C.
    virtual int chooseKey() { return 2; }
    // Command1_Click(Index): the line-settings dialog for the line shown in visible row Index (0..3).
    virtual void showLineSettings(int visibleRow) {}
};
ToolDialogs& toolDialogs();
void setToolDialogs(std::shared_ptr<ToolDialogs> d);

}  // namespace lumi
