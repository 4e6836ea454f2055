// The transport keys of the main window run the live player on the real clock.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "model/linemaps.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/midiout.h"

#include <QAction>
#include <QFrame>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {

// The started main window with a recording output; the tests play through its toolbar.
struct StartedWindow {
    // Declared before the window, so the folder is removed only after the window is gone, as
    // members are destroyed in reverse order.
    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
    // Not owned. It stays null until the start routine calls makeMidiOut, so each test asserts it
    // before use.
    RecordingOut* out = nullptr;
    StartedWindow() {
        // Both variables must point into the temporary folder before any code below asks for a
        // config or data path; otherwise a test could touch the user's own files.
        qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
        resetModel();
        resetShellState();
        setServices(nullptr);
        setPrompts(std::make_shared<ScriptedPrompts>());
        InitMessageTable();
        InitGlobals();
        InitTips();
        Newclear();
        window = std::make_unique<Form1>();
        // The services take a raw pointer to the window, so they can only be installed once it
        // exists.
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        o.makeMidiOut = [this] {
            auto r = std::make_unique<RecordingOut>();
            // The raw pointer is taken before ownership passes to the caller, so the test can
            // still read what was recorded.
            out = r.get();
            return r;
        };
        o.printerUsable = [] { return true; };
        StartRoutine start(*window, o);
        EXPECT_EQ(start.run(), StartResult::Running);
    }
    ~StartedWindow() {
        // The window goes while its services are still installed; only then are they dropped.
        window.reset();
        setServices(nullptr);
    }
    int noteOns() const {
        int n = 0;
        // The mask removes the channel, so 0x93 counts as 0x90. A note-on whose second data byte
        // is zero means note-off in MIDI and is left out.
        for (const auto& msg : out->messages())
            if ((msgStatus(msg.msg) & 0xF0) == 0x90 && msgData2(msg.msg) > 0) ++n;
        return n;
    }
};

// Puts a note in the melody row and raises the column's fill counter with it. A second call on the
// same cell would count that note twice.
void putNote(int c, int line) {
    Model& m = model();
    ScoreCell& n = m.ScoreGrid(c, Row::Melody, line);
    n.Code = CellCode::Note;
    n.Degree = 1;
    m.ScoreGrid(c, Row::FillCounter, line).Code += 1;
}

// The window's rest between two passes of the player waits for events: a stop
// that arrives while a long note sounds ends the playing at once.
TEST(PlaybackWiring, AStopArrivesWhileThePlayerRests) {
    StartedWindow w;
    ASSERT_NE(w.out, nullptr);
    Model& m = model();
    m.Settings[S::LastLine] = 0;
    m.Settings[S::Tempo] = 6;  // a quarter lasts ten seconds
    fillSettingsRecord0FromSettings(true);
    putNote(4, 0);
    putNote(5, 0);
    w.out->clear();
    bool stopped = false;
    QTimer stopper;
    stopper.setSingleShot(true);
    // The single-shot timer rearms itself every 20 ms until the first note-on is recorded, so the
    // stop cannot arrive before the music sounds. The stop is the same action that started the
    // playing.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (w.noteOns() == 0) {
            stopper.start(20);  // not sounding yet: look again
            return;
        }
        stopped = true;
        w.window->toolButton(QStringLiteral("a3"))->trigger();
    });
    stopper.start(50);
    w.window->toolButton(QStringLiteral("a3"))->trigger();
    // The trigger returns only when playing is over, so this holds only if the player let the
    // timer fire in between.
    EXPECT_TRUE(stopped);
    // The second note was due ten seconds after the first, so a count of one shows that the stop
    // cut the wait short.
    EXPECT_EQ(w.noteOns(), 1);
    EXPECT_TRUE(w.out->sounding().empty());
    EXPECT_EQ(m.Settings[S::PlayStarted], 0);
}

// The page switch while playing shows the next systems without writing the score.
TEST(PlaybackWiring, PlayingTurnsPagesWithoutChangingTheScore) {
    StartedWindow w;
    ASSERT_NE(w.out, nullptr);
    Model& m = model();
    m.Settings[S::VoiceCount] = 1;
    m.Settings[S::LastLine] = 5;
    m.Settings[S::Tempo] = 1200;
    fillSettingsRecord0FromSettings(true);
    for (int l = 0; l <= 5; ++l) putNote(4, l);
    // As opened from a file: a score of six lines, six rows on the scroll bar.
    const QString path = w.xdg.filePath(QStringLiteral("six.mjp"));
    ASSERT_TRUE(SaveMus(path));
    Newclear();
    ASSERT_EQ(LoadMus(path), LoadResult::Loaded);
    ASSERT_EQ(m.ScrollBarMax, 6);
    w.window->showScrollBar();
    services().Drawwn(0);
    // Cleared after the loading and drawing, so that a nonzero value at the end can only come from
    // the playing.
    m.Settings[S::Modified] = 0;
    // Counts filled cells in the bar row over the whole grid, not just up to the score's last
    // line, so signs written on lines past the end are noticed too.
    auto barSigns = [&m] {
        int n = 0;
        for (int l = 0; l <= m.ScoreGrid.lastLine(); ++l)
            for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) n += m.ScoreGrid.code(c, Row::BarRow, l) != 0;
        return n;
    };
    const int rows = m.ScrollBarMax, signs = barSigns();
    m.PlaySpeed = 12;
    w.window->toolButton(QStringLiteral("a3"))->trigger();
    EXPECT_EQ(w.noteOns(), 6);
    EXPECT_GT(w.window->scrollBar()->value(), 0) << "the pages turned with the music";
    EXPECT_EQ(m.Settings.whole(S::LastLine), 5);
    EXPECT_EQ(m.ScrollBarMax, rows);
    EXPECT_EQ(barSigns(), signs);
    EXPECT_EQ(m.Settings[S::Modified], 0);
}

TEST(PlaybackWiring, PlayToTheEndThroughTheToolbar) {
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    resetModel();
    resetShellState();
    setServices(nullptr);
    setPrompts(std::make_shared<ScriptedPrompts>());
    InitMessageTable();
    InitGlobals();
    InitTips();
    Newclear();
    RecordingOut* out = nullptr;
    {
        // The inner scope destroys the window before the services are cleared below.
        auto window = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        o.makeMidiOut = [&out] {
            auto r = std::make_unique<RecordingOut>();
            out = r.get();
            return r;
        };
        o.printerUsable = [] { return true; };
        StartRoutine start(*window, o);
        ASSERT_EQ(start.run(), StartResult::Running);
        ASSERT_NE(out, nullptr);

        Model& m = model();
        m.Settings[S::LastLine] = 0;
        m.Settings[S::Tempo] = 600;
        fillSettingsRecord0FromSettings(true);
        for (int c : {4, 5}) {
            ScoreCell& n = m.ScoreGrid(c, Row::Melody, 0);
            n.Code = CellCode::Note;
            n.Degree = 1;
            m.ScoreGrid(c, Row::FillCounter, 0).Code += 1;
        }
        m.PlaySpeed = 12;
        // Drops whatever was sent during the start, so the count below covers the playing alone.
        out->clear();
        window->toolButton(QStringLiteral("a3"))->trigger();

        int noteOns = 0;
        for (const auto& msg : out->messages())
            if ((msgStatus(msg.msg) & 0xF0) == 0x90 && msgData2(msg.msg) > 0) ++noteOns;
        EXPECT_EQ(noteOns, 2);
        EXPECT_TRUE(out->sounding().empty());
        EXPECT_EQ(m.Settings[S::PlayStarted], 0);
        EXPECT_EQ(m.Settings[S::PlayState], 0);
        EXPECT_EQ(window->toolButton(QStringLiteral("a3"))->toolTip(), QStringLiteral("演奏乐曲"));
        EXPECT_FALSE(window->toolButton(QStringLiteral("a5"))->isEnabled());
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(window->playCursor(k)->isVisible());
        EXPECT_TRUE(window->findChild<QTimer*>()->isActive()) << "the timer runs again";
    }
    setServices(nullptr);
}

}  // namespace
