/*
 * Drives the keyboard window, the beat velocity window, the help opener and the converter settings
 * window through their widgets and click handlers. A test acts on a control, then reads the
 * captions, the settings through S(), the messages recorded in out, the boxes shown and the help
 * contexts asked for. Settings that a window reads when it is built are stored before it is built.
 * The recorders are cleared before a step whose output is compared whole.
 */
#include "instruments_test_support.h"

#include "instruments/converter_window.h"
#include "instruments/keyboard_window.h"
#include "editing/edithost.h"
#include "platform/help.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace instrtest;

namespace {

// Replaces the main window's timer, the key mapping and the help with recorders, so that a test
// can see what the keyboard window asks of the rest of the program.
class WindowTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        KeyboardWindowHooks h;
        h.setMainTimer = [this](bool on) { mainTimer = on; };
        // Only the letter keys get a code, their Qt key value; the others give 0.
        h.keyCode = [](const QKeyEvent& e) { return e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z ? e.key() : 0; };
        setKeyboardWindowHooks(h);
        helpLog = std::make_shared<RecordingHelp>();
        setHelp(helpLog);
    }
    // The windows go first, while the hooks and the help they may call are still in place. The
    // timer hook captures this fixture, so it must be taken out before the fixture ends. Deleting
    // a null pointer does nothing, so a test without a window passes through as well.
    void TearDown() override {
        delete keyboardWindow();
        delete converterSettingsWindow();
        setKeyboardWindowHooks({});
        setHelp(nullptr);
        KeyboardTest::TearDown();
    }
    // sendEvent delivers at once, so the result can be checked on the next line. As Qt has it, the
    // button that is let go is no longer among the pressed buttons of a release event.
    static void mouse(QWidget* w, QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Sent straight to the widget, so neither focus nor an active window is needed.
    static void key(QWidget* w, QEvent::Type type, int k) {
        QKeyEvent e(type, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Starts true; a test sets it to false before closing the window, so that true afterwards can
    // only come from the hook.
    bool mainTimer = true;
    std::shared_ptr<RecordingHelp> helpLog;
};

TEST_F(WindowTest, KeyboardWindowShowsItsControlsAndPlays) {
    FormDZQ* w = loadKeyboardWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("超級電子琴"));
    EXPECT_EQ(w->button(QStringLiteral("Command7"))->text(), QStringLiteral("伴奏關閉"));
    EXPECT_FALSE(w->button(QStringLiteral("Command2"))->isVisibleTo(w));
    EXPECT_EQ(w->captionLabel(11)->text(), QStringLiteral("速度選擇"));
    EXPECT_EQ(w->valueLabel(Slider::Tempo)->text(), QStringLiteral("72"));
    EXPECT_EQ(w->valueLabel(Slider::Pan)->text(), QStringLiteral("64"));
    EXPECT_EQ(w->menuItem(QStringLiteral("zdycp2"))->text(), QStringLiteral("自定存盤  3"));
    EXPECT_EQ(w->menuItem(QStringLiteral("YZSBZLD"))->text(), QStringLiteral(" 演奏隨伴奏力度"));
    EXPECT_TRUE(w->menuItem(QStringLiteral("YZSBZLD"))->isChecked());
    EXPECT_TRUE(w->menuItem(QStringLiteral("FS0"))->isChecked());
    EXPECT_FALSE(w->menuItem(QStringLiteral("ZHWXP"))->isVisible());
    EXPECT_EQ(w->menuItem(QStringLiteral("kbdzq_0"))->text(), QStringLiteral("空白"));
    EXPECT_TRUE(w->timer()->isActive());
    // A beat at tempo 72 lasts 60000 / 72 = 833.3 ms, kept as 833.
    EXPECT_EQ(w->timer()->interval(), 833);

    // The mouse on key 10: note-on on the press, drawn down; note-off on the release.
    w->show();
    KeyboardKeys* keys = w->keys();
    // Black keys lie in front of the white ones, so the point is moved down from the centre, and
    // keyAt confirms that it hits key 10 before the mouse is used there.
    const QPoint middle = keys->keyRect(10).center() + QPoint(0, 30);
    ASSERT_EQ(keys->keyAt(middle), 10);
    const QRgb upColour = keys->grab().toImage().pixel(middle);
    // Drops what loading the window sent, so that the next comparison sees the key press alone.
    out->clear();
    mouse(keys, QEvent::MouseButtonPress, middle);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127)}));
    EXPECT_TRUE(keys->isDown(10));
    EXPECT_NE(keys->grab().toImage().pixel(middle), upColour) << "a pressed key is drawn pressed";
    mouse(keys, QEvent::MouseButtonRelease, middle);
    EXPECT_EQ(sent().back(), off(60, 127));
    EXPECT_FALSE(keys->isDown(10));
    // A black key lies in front of the white keys.
    EXPECT_EQ(keys->keyAt(keys->keyRect(37).center()), 37);

    // Computer keys: one note while held, the key drawn flat.
    out->clear();
    key(w, QEvent::KeyPress, Qt::Key_Z);
    // The second press without a release stands for a held key repeating: it must add no message,
    // so the list below holds two and not three.
    key(w, QEvent::KeyPress, Qt::Key_Z);
    EXPECT_TRUE(keys->isFlat(10));
    key(w, QEvent::KeyRelease, Qt::Key_Z);
    // A computer key ends its note with a note-on of velocity 0, which MIDI takes as a note-off,
    // while the mouse release above sends a real note-off.
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127), on(60, 0)}));
    EXPECT_FALSE(keys->isFlat(10));

    // Sliders run the engine; the accompaniment button changes its caption.
    w->slider(Slider::Tempo)->setValue(120);
    // 60000 / 120 = 500 ms: the running timer follows the slider at once.
    EXPECT_EQ(w->timer()->interval(), 500);
    EXPECT_EQ(w->valueLabel(Slider::Tempo)->text(), QStringLiteral("120"));
    w->button(QStringLiteral("Command7"))->click();
    EXPECT_EQ(w->button(QStringLiteral("Command7"))->text(), QStringLiteral("伴奏開啟"));
    // A click on the first slider's caption switches it to the drum note; a
    // double click there is a click and a double click, switching it twice.
    QLabel* caption = w->captionLabel(0);
    const QPoint c = caption->rect().center();
    // The order in which Qt reports a double click: the first click arrives as a full press and
    // release, and the second press comes as the double click event.
    auto dbl = [&](QLabel* l) {
        mouse(l, QEvent::MouseButtonPress, c);
        mouse(l, QEvent::MouseButtonRelease, c);
        mouse(l, QEvent::MouseButtonDblClick, c);
        mouse(l, QEvent::MouseButtonRelease, c);
    };
    mouse(caption, QEvent::MouseButtonPress, c);
    mouse(caption, QEvent::MouseButtonRelease, c);
    EXPECT_EQ(S(K::DrumSliderMode), 1);
    EXPECT_EQ(caption->text(), QStringLiteral("伴奏音色"));
    dbl(caption);
    EXPECT_EQ(S(K::DrumSliderMode), 1);
    // The same events on caption 4 take the mode from 1 to 0, and the text of the first caption
    // follows.
    dbl(w->captionLabel(4));
    EXPECT_EQ(S(K::DrumSliderMode), 0);
    EXPECT_EQ(caption->text(), QStringLiteral("音色选择"));
    // The help command asks for context 1996.
    w->menuItem(QStringLiteral("BZXX"))->trigger();
    EXPECT_EQ(helpLog->shown, (std::vector<int>{1996}));

    // A replay locks everything but the replay and exit buttons.
    w->setControlsEnabled(false);
    EXPECT_FALSE(keys->isEnabled());
    EXPECT_FALSE(w->slider(Slider::Volume)->isEnabled());
    EXPECT_FALSE(w->menuItem(QStringLiteral("A1"))->isEnabled());
    EXPECT_TRUE(w->button(QStringLiteral("Command6"))->isEnabled());
    EXPECT_TRUE(w->button(QStringLiteral("Command9"))->isEnabled());
    w->setControlsEnabled(true);

    // Closing: settings written, pan 64 on every channel, the output reopened,
    // the main window's timer back.
    mainTimer = false;
    out->clear();
    w->button(QStringLiteral("Command9"))->click();
    EXPECT_TRUE(mainTimer);
    EXPECT_TRUE(QFile::exists(dzqIniPath()));
    // One pan message for each of the 16 channels and nothing else.
    EXPECT_EQ(sent().size(), 16u);
    EXPECT_EQ(out->events().back().kind, RecordingOut::Kind::Open);
    // The closed window is deleted through a deferred delete event, which normally waits for the
    // event loop. No loop runs here, so it is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(keyboardWindow(), nullptr);
    // The tempo of the run was kept.
    resetKeyboardWindowState();
    // A value other than 120, so that the 120 below can only have been read from the file.
    S(K::KeyboardTempo) = 72;
    ASSERT_TRUE(loadinidzq());
    EXPECT_EQ(S(K::KeyboardTempo), 120);
}

TEST_F(WindowTest, HiddenWindowForLiveEntryAndTheRefusedClose) {
    S(K::InstantConvert) = 1;
    loadKeyboardWindowHidden();
    FormDZQ* w = keyboardWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->timer()->isActive()) << "the metronome beats while hidden";
    // A running replay makes the window refuse to close; once it is cleared, the same call
    // succeeds.
    S(K::KeyboardReplaying) = 1;
    EXPECT_FALSE(unloadKeyboardWindow());
    EXPECT_EQ(S(K::InstantConvert), 0) << "live entry ends even when the close is refused";
    EXPECT_NE(keyboardWindow(), nullptr);
    S(K::KeyboardReplaying) = 0;
    EXPECT_TRUE(unloadKeyboardWindow());
}

TEST_F(WindowTest, BeatVelocityWindow) {
    // Set before the window is built, which takes its metre from here: with 2 beats slider 1 can
    // be used and slider 2 cannot.
    S(K::VelocityEditMetre) = 2;
    Form7 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("伴奏節拍設置"));
    EXPECT_EQ(w.panel()->text(), QStringLiteral("2/4 拍 子"));
    EXPECT_TRUE(w.slider(1)->isEnabled());
    EXPECT_FALSE(w.slider(2)->isEnabled());
    EXPECT_EQ(w.valueLabel(1)->text(), QStringLiteral("107"));
    w.slider(1)->setValue(27);
    // The slider runs against the velocity: position 27 stores 127 - 27 = 100.
    EXPECT_EQ(S(K::BeatVelocity(2, 1)), 100);
    EXPECT_EQ(w.valueLabel(1)->text(), QStringLiteral("100"));
}

TEST_F(WindowTest, HelpPageOpensAtItsSectionOrSaysItIsMissing) {
    std::vector<QUrl> opened;
    // Stands in for the desktop's browser: it notes the address and reports success, so nothing is
    // really opened.
    DesktopHelp h([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    ASSERT_FALSE(helpPagePath().isEmpty()) << "the page ships with the program";
    EXPECT_TRUE(h.showContext(1996));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("context-1996"));
    // The right fragment is not enough: the page itself must hold an element with that id, or the
    // browser would open it at the top.
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("id=\"context-1996\""));
    EXPECT_TRUE(boxes->shown().empty());

    h.setPagePath(inFolder(QStringLiteral("nothing.html")));
    EXPECT_FALSE(h.showContext(1996));
    // Still one address: with the page missing the opener is not called, and a box tells the user
    // instead.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(boxes->shown()[0].text.contains(QStringLiteral("Lumiscore.html")));
    // A desktop without a browser is said too.
    DesktopHelp none([](const QUrl&) { return false; });
    EXPECT_FALSE(none.showContents());
    EXPECT_EQ(boxes->shown().size(), 2u);
}

TEST_F(WindowTest, ConverterSettingsPanelsCycleAndTheStartResets) {
    auto* w = new Form4;
    w->load();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("簡譜轉換設置"));
    QLabel* count = w->panel(QStringLiteral("SSPanel5"));
    QLabel* voice = w->panel(QStringLiteral("SSPanel2"));
    QLabel* spacing = w->panel(QStringLiteral("SSPanel8"));
    EXPECT_EQ(count->text(), QStringLiteral("声部数目 1"));
    EXPECT_EQ(voice->text(), QStringLiteral("第几声部 1"));
    EXPECT_EQ(spacing->text(), QStringLiteral("转换空隔 2"));
    EXPECT_EQ(w->panel(QStringLiteral("SSPanel7"))->text(), QStringLiteral("指定連接點"));
    // The panels are labels, not buttons, so a click is a press and a release sent to the middle
    // of the label.
    auto clickPanel = [](QLabel* l) {
        mouse(l, QEvent::MouseButtonPress, l->rect().center());
        mouse(l, QEvent::MouseButtonRelease, l->rect().center());
    };
    QStringList counts;
    // Five clicks go once round the counts 1, 2, 4, 8, 16 and end at 1 again.
    for (int i = 0; i < 5; ++i) {
        clickPanel(count);
        counts << count->text();
    }
    EXPECT_EQ(counts, (QStringList{QStringLiteral("声部数目 2"), QStringLiteral("声部数目 4"), QStringLiteral("声部数目 8"),
                                   QStringLiteral("声部数目 16"), QStringLiteral("声部数目 1")}));
    clickPanel(count);
    clickPanel(count);  // 4 voices
    QStringList voices;
    // The voice wraps at the chosen count: with 4 voices the fourth click leads from 4 back to 1.
    for (int i = 0; i < 4; ++i) {
        clickPanel(voice);
        voices << voice->text();
    }
    EXPECT_EQ(voices, (QStringList{QStringLiteral("第几声部 2"), QStringLiteral("第几声部 3"), QStringLiteral("第几声部 4"),
                                   QStringLiteral("第几声部 1")}));
    // Moves the voice to 2 first, otherwise its return to 1 with the new count could not be seen.
    clickPanel(voice);
    clickPanel(count);  // 8 voices: the voice starts again at 1
    EXPECT_EQ(voice->text(), QStringLiteral("第几声部 1"));
    // Seven clicks take the gap from 2 round to 1, and one more brings it back to 2.
    for (int i = 0; i < 7; ++i) clickPanel(spacing);
    EXPECT_EQ(spacing->text(), QStringLiteral("转换空隔 1"));
    clickPanel(spacing);
    EXPECT_EQ(spacing->text(), QStringLiteral("转换空隔 2"));

    // Five quick clicks on the background open the greeting, once.
    for (int i = 0; i < 5; ++i) {
        Form4_BackgroundClick();
        // The clicks are 100 ms apart on the test's own clock, so the test does not depend on real
        // time.
        clock->advance(100);
    }
    EXPECT_EQ(boxes->shown().size(), 1u);
    clock->advance(500);
    Form4_BackgroundClick();
    EXPECT_EQ(boxes->shown().size(), 1u);

    // The key dialog writes the conversion's key.
    struct Key : ToolDialogs {
        int chooseKey() override { return 9; }
    };
    setToolDialogs(std::make_shared<Key>());
    w->qca12_Click();
    // KeyTarget 1 marks the chosen key as the conversion's, and the 9 from the dialog lands in its
    // ScoreKey.
    EXPECT_EQ(S(C::KeyTarget), 1);
    EXPECT_EQ(S(C::ScoreKey), 9);
    setToolDialogs(nullptr);

    // Start with the voice count of the score: no question, the converter
    // reset, the window closed and the keyboard window shown again.
    while (S(C::VoiceCount) != S(S::VoiceCount)) clickPanel(count);
    FormDZQ* k = loadKeyboardWindow();
    // Hidden first, so that its being visible later is the work of the start button.
    k->hide();
    S(K::Tempo) = 90;
    w->show();
    w->Command1_Click();
    EXPECT_EQ(S(K::KeyboardTempo), 90);
    EXPECT_EQ(S(C::PickJoinPoint), 0);
    EXPECT_TRUE(k->isVisible());
    // Still only the greeting from above: with equal voice counts the start asks nothing.
    EXPECT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->unexpected(), 0);
}

}  // namespace
