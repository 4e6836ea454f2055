// The main window's mouse and key events, handed to the input handlers of
// the editing (editing/input.h): the score page's button, move and wheel
// events, the key events of the whole window (its key preview), the entry
// cursor's toolbar Toolbar2, and the pointer sprite drawn over the page.
#pragma once

class QKeyEvent;
class QWidget;

namespace lumi {

class Form1;

// Wires the page widget and the window; the page gets the object name "Page".
void installPageInput(Form1& window, QWidget* page);
// The Windows virtual-key code of a Qt key event (0 for keys without one).
int windowsKeyCode(const QKeyEvent& e);

}  // namespace lumi
