// The main window's shell without the window: the status-bar texts, the
// scroll bar that moves and grows the score, the panel that shortens it, the
// timer's pass, the option marks, the close request and the exit.  The main
// window calls these and applies what they return; tests call them with a
// stand-in view.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace lumi {

class Clock;
class MidiOut;

// What the shell procedures touch of the main window.  Everything defaults
// to nothing so a test overrides only what it looks at.
class ShellView {
public:
    virtual ~ShellView() = default;
    // The line-text boxes beside the four shown rows (Text1(0..3)).
    virtual QString rowText(int k) const { return {}; }
    virtual void setRowText(int k, const QString& text) {}
    // Mirrors model().ScrollBarValue / ScrollBarMax on the scroll bar without running its handler.
    virtual void showScrollBar() {}
    virtual void setScrollPageStep(int step) {}
    // Status-bar panels 1..6.
    virtual void setStatusPanel(int panel, const QString& text) {}
    virtual void setCaption(const QString& caption) {}
    // The entry-cursor marker "V", twips of the window's client area.
    // `onPage` is false while the cursor's line is scrolled out of the four shown rows.
    virtual void placeEntryCursor(int leftTwips, int topTwips, bool onPage) {}
};

// Held: the other editor still runs.  Taken: this one holds the folder now.
// Never: the other ended without its exit, and its backup waits for the next start.
enum class FolderTakeover { Held, Taken, Never };
// What the status bar says while this window keeps no backup.
QString noBackupNotice();

// State of the main window that outlives single events.
struct ShellState {
    // Four cursor values of the main window as its load sets them; the pointer
    // sprite's offsets that the tool commands change are toolState()'s
    // CursorHotspotX and CursorHotspotY.
    std::array<int32_t, 4> PanelValues{7, 17, 0, 0};
    // CurrentDegree: the degree bit of the note tool (1..64 for degrees 1..7, 128 the rest).
    int32_t CurrentDegree = 0;
    // The jianpu input mode and its entry cursor (column, display line).
    bool InputModeOn = false;
    int32_t InputCursorColumn = 0;
    int32_t InputCursorLine = 0;
    // Millisecond clock values of the timer.
    int64_t TimerNow = 0;
    int64_t MarqueeLastStep = 0;
    // False while another running editor holds the program folder: this one
    // then neither writes the automatic backup nor clears the running marker.
    bool ownsProgramFolder = true;
    // Set by the start while another editor holds the folder: the timer tries
    // to take it over on every pass until it is Taken or Never.
    std::function<FolderTakeover()> takeProgramFolder;
    // True while the MIDI import re-dimensions the grid: scrolling then does nothing.
    bool GridBusy = false;
};
ShellState& shellState();
void resetShellState();

// Status-bar panels 2..6 in order: tempo, metre, parts, first shown row, rows.
QStringList PrintyeTexts();
void Printye(ShellView& view);

// The scroll bar's change handler for a new value.
void VScroll1_Change(ShellView& view, int value);
// The status-bar panel click; panel is 1-based, key "TOTALPAGE" is panel 6.
void StatusBar1_PanelClick(ShellView& view, int panel);
// Why the panel refused to shorten the score (shown in status panel 1).
QString shortenRefusedMessage();

// The automatic backup "temp.mus" in the program folder, written quietly.
QString backupPath();
bool WriteBackup();

// One pass of the 56 ms timer.
struct TimerPass {
    bool entryCursorBranch = false;
    bool backupWritten = false;
    bool noteOffSent = false;
    bool folderTakenOver = false;
};
TimerPass Timer1_Timer(ShellView& view, const Clock& clock, MidiOut& out);
// The items "普通" (normal) and "停止" (stop) of the marquee menu; return the marquee interval set.
void PTJS_Click(ShellView& view);
void TZJS_Click(ShellView& view);
// Which of "普通", "快速", "停止" is checked for a marquee interval.
QString marqueeItemFor(float interval);

// The option marks of the menus from Settings.
struct OptionMarks {
    // Menu item name -> checked, for every item the rules name.
    std::map<QString, bool> checked;
    bool kcxtEnabled = true;    // "扩充线条" is usable exactly when the guide dashes show
    bool rulerVisible = false;  // the reference ruler picture
};
OptionMarks InitformMarks();

// The close request: true when the window may close.  Refuses (with the
// message) while a join point is picked, the score plays, live entry or the
// cursor-key mode is on; otherwise asks to save a modified score.
bool Form_QueryUnload();
// The exit: MIDI output closed, settings file written back.
void Form_Unload();

}  // namespace lumi
