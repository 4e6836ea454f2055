// The playback-settings window shows what its values say and keeps its lists across loads.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "app/voicesettings_dialog.h"
#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "platform/midiout.h"

using namespace lumi;

// The second Form_Load must refill the lists, not append to them: appending would give 256 and 94
// rows.
TEST(VoiceSettingsDialog, LoadingTwiceKeepsTheListsAndAClickStoresTheProgram) {
    resetModel();
    InitMessageTable();
    InitGlobals();
    // The output is shared by the whole process, so the recording one is swapped for a NullOut at
    // the end.
    setMidiOut(std::make_unique<RecordingOut>());
    model().Settings[S::VoiceCount] = 2;
    fillSettingsRecord0FromSettings(true);
    OpenDlg dialog;
    dialog.Form_Load();
    dialog.Form_Load();
    auto* list1 = dialog.findChild<QListWidget*>(QStringLiteral("List1"));
    auto* list2 = dialog.findChild<QListWidget*>(QStringLiteral("List2"));
    ASSERT_TRUE(list1 && list2);
    EXPECT_EQ(list1->count(), 128);
    EXPECT_EQ(list2->count(), 47);
    EXPECT_TRUE(list1->isEnabled());
    EXPECT_FALSE(list2->isEnabled());
    // Selecting a row acts like a click. Rows count from 0 as MIDI programs do, so row 40 is
    // stored unchanged as program 40 of part 0.
    list1->setCurrentRow(40);
    EXPECT_EQ(model().Settings[S::PartProgram(0)], 40);
    bool shownName = false;
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("返回主系統")) shownName = true;
    EXPECT_TRUE(shownName);
    setMidiOut(std::make_unique<NullOut>());
}
