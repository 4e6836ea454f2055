#include "app_test_support.h"

#include "app/mainwindow.h"
#include "drawing/atlas.h"
#include "model/inifile.h"
#include "platform/midiout.h"
#include "platform/surface.h"
#include "platform/dialogs.h"
#include "playback/exportcommand.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>

using namespace lumi;

namespace {



}  // namespace

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, StartsDrawsScrollsAndCloses) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);

    EXPECT_TRUE(window->toolButton(QStringLiteral("a33"))->isChecked()) << "the note 3 is the starting tool";
    EXPECT_FALSE(window->toolButton(QStringLiteral("a121"))->icon().isNull());
    EXPECT_FALSE(window->toolButton(QStringLiteral("a101"))->icon().isNull());
    EXPECT_TRUE(window->toolbar(3)->isVisibleTo(window.get()));
    EXPECT_FALSE(window->toolbar(5)->isVisibleTo(window.get()));
    EXPECT_TRUE(window->menuItem(QStringLiteral("DSBYY"))->isChecked());
    EXPECT_FALSE(window->menuItem(QStringLiteral("undofh"))->isEnabled());
    EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("系統信息：歡迎使用。"));
    EXPECT_EQ(window->statusPanel(6)->text(), QStringLiteral("共16行"));
    EXPECT_EQ(window->scrollBar()->maximum(), 16);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumiscore"));
    // The repaint drew the empty score's bar lines on the page.
    ASSERT_NE(window->page(), nullptr);
    EXPECT_GT(darkPixels(window->page()->finish()), 100);
    window->page()->resume();
    // The atlas the page copies its glyphs from is drawn at the page's pixel ratio.
    ASSERT_TRUE(drawing().pic5);
    EXPECT_EQ(drawing().pic5->devicePixelRatio(), window->page()->devicePixelRatio());
    EXPECT_EQ(window->page()->devicePixelRatio(), window->devicePixelRatioF());

    window->scrollBar()->setValue(13);
    EXPECT_EQ(model().Settings.whole(S::FirstVisibleRow), 13);
    EXPECT_EQ(window->scrollBar()->maximum(), 32);
    EXPECT_EQ(window->statusPanel(6)->text(), QStringLiteral("共32行"));
    EXPECT_EQ(window->statusPanel(5)->text(), QStringLiteral("第14行"));

    EXPECT_TRUE(window->close());
    resetModel();
    Loadini();
    EXPECT_EQ(model().Settings.whole(S::RunningFlag), 0);
    setServices(nullptr);
}

// The menu's MIDI conversion runs the export: its texts window, the file
// dialog, and a Standard MIDI File on disk.
TEST_F(MainWindowTest, TheConvertMenuItemExportsAMidiFile) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);

    // Accept the texts window as it stands; name the file in the save dialog.
    struct AcceptTexts : ExportWindows {
        bool exportTexts() override { return true; }
    };
    setExportWindows(std::make_shared<AcceptTexts>());
    auto files = std::make_shared<ScriptedDialogs>();
    const QString out = xdg.path() + QStringLiteral("/song.mid");
    files->scriptSave(out);
    setDialogs(files);
    window->menuItem(QStringLiteral("zhmidi"))->trigger();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(4) == "MThd");
    setDialogs(std::make_shared<ScriptedDialogs>());
}
