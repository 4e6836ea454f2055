/*
 * Takes the started main window through opening the jukebox, picking a song, closing and
 * reopening, and checks at each step which window shows and whether the MIDI output is open. The
 * song folder is current only while the window starts, and a fake player on a manual clock stands
 * in for real playback.
 */
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "instruments/jukebox_window.h"
#include "platform/midifileplayer.h"
#include "platform/midiout.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

using namespace lumi;

namespace {


}  // namespace

using JukeboxWiringTest = AppTest;

// The menu item opens the jukebox in the main window's place and closing it
// brings everything back; the songs are those of the folder current at start.
TEST_F(JukeboxWiringTest, TheMenuItemOpensTheJukeboxInTheMainWindowsPlace) {
    QTemporaryDir xdg, songs;
    for (const char* n : {"one.mid", "two.MID"}) {
        QFile f(songs.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
    }
    const QString here = QDir::currentPath();
    QDir::setCurrent(songs.path());
    jukeboxPlace() = {};
    ManualClock clock;
    // The maker holds the local clock by reference, so it is cleared at the end of the test,
    // before the clock goes out of scope.
    setMidiFilePlayerMaker([&clock] { return std::make_unique<FakeMidiFilePlayer>(clock); });
    auto window = startedMainWindow(xdg);
    // Moved back before the jukebox opens, so the song list cannot come from the folder current at
    // that moment.
    QDir::setCurrent(here);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(midiOut().isOpen());

    window->menuItem(QStringLiteral("m31"))->trigger();
    Form2* box = window->jukeboxWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(midiOut().isOpen()) << "the songs have the sound device to themselves";
    EXPECT_EQ(box->songButton(0)->text(), QStringLiteral("one"));
    EXPECT_EQ(box->songButton(1)->text(), QStringLiteral("two"));

    box->songButton(1)->click();
    EXPECT_EQ(box->control().fileName(), songs.filePath(QStringLiteral("two.MID")));

    box->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(midiOut().isOpen());
    // The form is still read after its close: closing hides it and keeps the object, as the
    // reopening below relies on.
    EXPECT_EQ(box->control().mode(), kMciModeNotReady);

    // Reopening finds the same folder and the same window.
    window->menuItem(QStringLiteral("m31"))->trigger();
    EXPECT_EQ(window->jukeboxWindow(), box);
    EXPECT_EQ(box->songButton(0)->text(), QStringLiteral("one"));
    box->close();
    setMidiFilePlayerMaker(nullptr);
}
