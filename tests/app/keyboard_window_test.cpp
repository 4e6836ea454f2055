// The electronic keyboard on the started main window: the menu item opens
// the real window, and the live-entry tool plays the computer keyboard
// through its key engine into the score.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "instruments/keyboard.h"
#include "instruments/keyboard_window.h"
#include "instruments/converter_window.h"
#include "editing/clickmodes.h"
#include <QLabel>
#include "midiin/converter.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/midiout.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using namespace lumi;

namespace {

// Fixture that builds the window step by step, so the tests can hold the clock, the help log and
// the recorded MIDI messages. Each test calls start() first; window and output are null until
// then.
class KeyboardWiringTest : public AppTest {
protected:
    void start() {
        // Both folders point into the temporary directory before the window is built, so settings
        // kept there stay out of the user's own folders.
        qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
        // Converter and keyboard state live outside the window and could otherwise carry over from
        // an earlier test.
        resetConverterState();
        resetKeyboardState();
        clock = std::make_shared<ManualClock>(1000);
        setSystemClock(clock);
        helpLog = std::make_shared<RecordingHelp>();
        setHelp(helpLog);
        window = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        // The maker gives the output away; the raw pointer kept here lets notes() read its
        // messages and is valid only while that output exists.
        o.makeMidiOut = [this] {
            auto out = std::make_unique<RecordingOut>(*clock);
            output = out.get();
            return out;
        };
        o.printerUsable = [] { return true; };
        StartRoutine routine(*window, o);
        ASSERT_EQ(routine.run(), StartResult::Running);
    }
    void TearDown() override {
        // The window goes first, while the output and clock are still installed. The output was
        // built on *clock, so it is dropped before the clock is.
        window.reset();
        setServices(nullptr);
        setMidiOut(nullptr);
        setSystemClock(nullptr);
        setHelp(nullptr);
    }
    // Finds the timer by its 56 ms interval, taking the first child timer with that value, and
    // gives null if there is none.
    QTimer* mainTimer() const {
        for (QTimer* t : window->findChildren<QTimer*>())
            if (t->interval() == 56) return t;
        return nullptr;
    }
    // Keeps note-on and note-off messages in the order sent. The mask drops the channel from the
    // status byte: 0x91 & 0xF0 is 0x90 and stays, while a controller message 0xB1 gives 0xB0 and
    // is left out.
    std::vector<uint32_t> notes() const {
        std::vector<uint32_t> v;
        for (const auto& m : output->messages())
            if ((m.msg & 0xF0) == 0x90 || (m.msg & 0xF0) == 0x80) v.push_back(m.msg);
        return v;
    }

    QTemporaryDir xdg;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingHelp> helpLog;
    std::unique_ptr<Form1> window;
    RecordingOut* output = nullptr;
};

TEST_F(KeyboardWiringTest, TheMenuItemOpensThePlayableKeyboardWindow) {
    start();
    // The start routine ran the keyboard defaults through the window's services.
    EXPECT_EQ(model().Settings[K::BeatVelocity(4, 3)], 97);
    ASSERT_NE(mainTimer(), nullptr);
    ASSERT_TRUE(mainTimer()->isActive());
    bool seen = false;
    // Queued before the menu item is triggered, because trigger() does not return while the modal
    // keyboard is open. The event loop running meanwhile calls this, and the click on Command9 at
    // its end lets trigger() return.
    QTimer::singleShot(0, [&] {
        FormDZQ* k = keyboardWindow();
        ASSERT_NE(k, nullptr);
        seen = true;
        EXPECT_TRUE(k->isVisible());
        EXPECT_TRUE(k->isModal());
        EXPECT_FALSE(mainTimer()->isActive()) << "the main window's timer rests while the keyboard plays";
        output->clear();
        const QPoint at = k->keys()->keyRect(10).center() + QPoint(0, 30);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), k->keys()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(k->keys(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), k->keys()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(k->keys(), &release);
        // The computer keyboard through the editor's key codes: "Z" is middle C in layout 1.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(k, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(k, &up);
        // The mouse release sends a note-off, 0x81, while the key release sends 0x91 with velocity
        // 0, which MIDI also takes as a note-off. The 1 in the low digit is the second channel.
        EXPECT_EQ(notes(), (std::vector<uint32_t>{shortMessage(0x91, 60, 127), shortMessage(0x81, 60, 127),
                                                  shortMessage(0x91, 60, 127), shortMessage(0x91, 60, 0)}));
        k->menuItem(QStringLiteral("BZXX"))->trigger();
        k->button(QStringLiteral("Command9"))->click();
    });
    window->menuItem(QStringLiteral("xingshang"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(helpLog->shown, (std::vector<int>{1996}));
    EXPECT_TRUE(mainTimer()->isActive());
    // The closed window is deleted through a posted event, which is delivered by hand here so that
    // keyboardWindow() can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(keyboardWindow(), nullptr);
    EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("dzqj.ini"))));
}

TEST_F(KeyboardWiringTest, LiveEntryPlaysTheComputerKeyboardIntoTheScore) {
    start();
    model().Settings[S::Tempo] = 60;
    window->toolButton(QStringLiteral("a20"))->trigger();
    ASSERT_EQ(model().Settings[K::InstantConvert], 1);
    FormDZQ* k = keyboardWindow();
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->isVisible());
    // 60 beats a minute give 60000 / 60 = 1000 ms a beat.
    EXPECT_EQ(k->timer()->interval(), 1000) << "the metronome beats the score's tempo";
    output->clear();
    // Events go to the main window's handle, not straight to a widget or to the hidden keyboard
    // window, so they take Qt's window-level route.
    auto key = [&](QEvent::Type type, int code, const char* text) {
        QKeyEvent e(type, code, Qt::NoModifier, QString::fromLatin1(text));
        QCoreApplication::sendEvent(window->windowHandle(), &e);
    };
    key(QEvent::KeyPress, Qt::Key_Z, "z");
    // At 1000 ms a beat the first key is held for 0.7 of a beat; the second note, pressed at that
    // moment, is expected four columns further on.
    clock->advance(700);
    key(QEvent::KeyRelease, Qt::Key_Z, "z");
    key(QEvent::KeyPress, Qt::Key_B, "b");
    clock->advance(2000);
    key(QEvent::KeyRelease, Qt::Key_B, "b");
    EXPECT_EQ(notes(), (std::vector<uint32_t>{shortMessage(0x91, 60, 127), shortMessage(0x91, 60, 0),
                                              shortMessage(0x91, 67, 127), shortMessage(0x91, 67, 0)}));
    const int first = model().FirstNoteColumn;
    const int line = model().DisplayLineMap[0];
    EXPECT_EQ(model().ScoreGrid.get(first, 23, line).Degree, 1);
    EXPECT_EQ(model().ScoreGrid.code(first, 24, line), 0);
    EXPECT_EQ(model().ScoreGrid.get(first + 4, 23, line).Degree, 16) << "G is sol";
    EXPECT_EQ(model().ScoreGrid.code(first + 4, 24, line), 67);

    window->toolButton(QStringLiteral("a20"))->trigger();
    EXPECT_EQ(model().Settings[K::InstantConvert], 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(keyboardWindow(), nullptr);
}

// The converter settings window's join point: the main window comes back
// for the click, and the click brings the settings window back.
TEST_F(KeyboardWiringTest, TheJoinPointIsPickedInTheMainWindow) {
    start();
    window->show();
    showConverterSettings();
    Form4* f = converterSettingsWindow();
    ASSERT_NE(f, nullptr);
    // Hidden first, so that its being visible afterwards can only come from the panel's click
    // handler.
    window->hide();
    f->SSPanel7_Click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(mainTimer()->isActive());
    EXPECT_EQ(model().Settings[C::PickJoinPoint], 1);
    EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("系统信息：请选取要连接的点"));
    EXPECT_FALSE(window->close()) << "the main window stays while the point is picked";
    // The click edit's join-point branch, through the host the window installs.
    pickJoinPoint(12, 23, 0);
    EXPECT_EQ(model().Settings[S::JoinPointColumn], 12);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(mainTimer()->isActive());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("系统信息：欢迎使用。"));
    // Closing it ends the picking.
    f->close();
    EXPECT_EQ(model().Settings[C::PickJoinPoint], 0);
    boxes->setAcceptOkBoxes(true);
}

}  // namespace
