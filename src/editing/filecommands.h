// The file menu's commands: new score, open, the recent scores, save as,
// save and exit.  The main window's menu and toolbar handlers call these;
// every box and dialog goes through prompts() and dialogs().
#pragma once

#include "model/scorefile.h"

#include <QString>
#include <functional>

namespace lumi {

// 0 when the score is not marked modified; otherwise the answer to the save
// question: 6 Yes, 7 No, 2 Cancel.
int YesNoCancel();

// New empty score with bar lines.
void Opennew_Click();
// Open a score chosen in the open dialog.
void M12_Click();
// Open the score of recent-score menu item index (0..4).
void KSLQM_Click(int index);
// Save under a name chosen in the save dialog.  True when the score was written.
bool CXWJ_Click();
// Save under the current name, or as a new one when the score has none.  True when written.
bool M14_Click();
// Leave the program: marks the exit and asks the main window to close.
void M16_Click();

// The box an open shows when the file was not read whole; empty for a loaded one.
QString openProblemMessage(LoadResult result, const QString& path);

// How M16_Click closes the main window; by default nothing (no window).
void setMainWindowCloser(std::function<void()> close);

}  // namespace lumi
