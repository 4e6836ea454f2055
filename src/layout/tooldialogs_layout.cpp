#include "tooldialogs_layout.h"

#include "small_dialogs.h"

#include "model/model.h"

namespace lumi {

void LayoutToolDialogs::showTextEntry(int leftTwips, int topTwips) { form10Window(parent_).runAt(leftTwips, topTwips); }

int LayoutToolDialogs::chooseKey() { return runKeyChooser(parent_); }

void LayoutToolDialogs::showLineSettings(int visibleRow) {
    LineSettingsDialog d(visibleRow, parent_);
    d.exec();
    // The main window shows the line's new height and visibility.
    services().placeRowControls();
    services().Drawwn(0);
}

}  // namespace lumi
