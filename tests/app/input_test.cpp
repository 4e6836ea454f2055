/*
 * Drives a started editor window with synthetic mouse and key input and checks what reaches the
 * score grid, the input cursor, the toolbar buttons and the drawn page. The fixture starts a new
 * window for each of its tests, against temporary folders and with a recording MIDI output. Simple
 * cases send events straight to the page or the window handle; the sprite and chord cases go
 * through QTest, which needs the window shown and active first. The key code table is checked at
 * the end without a window.
 */
#include "app_test_support.h"

#include "app/input.h"
#include "app/mainwindow.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "layout/layout_windows.h"
#include "model/geometry.h"
#include "platform/midiout.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>
#include <QtTest/QTest>

using namespace lumi;

namespace {

// The member order matters: xdg_ is declared before window_, so the folder outlives the window if
// the fixture is destroyed with one still open. page_ is a child of window_, found by name, and
// dangles once window_ is reset.
class InputWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Both variables must be set before the window is built and the start routine runs, so
        // that folders looked up from them fall inside xdg_.
        qputenv("XDG_CONFIG_HOME", (xdg_.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (xdg_.path() + QStringLiteral("/data")).toLocal8Bit());
        window_ = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window_.get()));
        StartOptions o;
        o.makeMidiOut = [] { return std::make_unique<RecordingOut>(); };
        o.printerUsable = [] { return true; };
        StartRoutine start(*window_, o);
        // A fatal failure here makes googletest skip the test body but still run TearDown, which
        // may use window_ because it is already set.
        ASSERT_EQ(start.run(), StartResult::Running);
        page_ = window_->findChild<QWidget*>(QStringLiteral("Page"));
        ASSERT_NE(page_, nullptr);
    }
    // The preview goes first, since the chord test leaves it open. The setters at the end clear
    // process-wide state, so that nothing of this window carries over into the next test.
    void TearDown() override {
        unloadPrintShow();
        window_->close();
        window_.reset();
        setServices(nullptr);
        setInputWindow(nullptr);
        setToolWindow(nullptr);
    }
    // b is the button that changed and held the buttons down afterwards: a left release passes
    // LeftButton with NoButton, a plain move NoButton twice. Delivery is synchronous, so the model
    // can be checked right after the call.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, at, page_->mapToGlobal(at), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(page_, &e);
    }
    // The pixel point of a cell of line 0.
    QPointF cell(int column, int row) { return {ColumnToX(column, 0) / 15.0, LayerToY(row, 0) / 15.0}; }
    // Sent directly to the window handle, the event skips the shortcut matching that Qt does for
    // window system input. Tests that depend on menu shortcuts use QTest instead.
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(type, k, mods);
        QCoreApplication::sendEvent(window_->windowHandle(), &e);
    }

    QTemporaryDir xdg_;
    std::unique_ptr<Form1> window_;
    QWidget* page_ = nullptr;
};

TEST_F(InputWindowTest, AClickOnThePageWithTheNoteToolEntersANote) {
    // A precondition: the note tool is already down after the start, and the test never presses
    // it.
    ASSERT_TRUE(window_->toolButton(QStringLiteral("a33"))->isChecked());
    const QPointF at = cell(10, 23);
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(model().ScoreGrid.code(10, 23, 0), 0) << "the edit waits for the release";
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(model().ScoreGrid.code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(model().ScoreGrid.get(10, 23, 0).Degree, 4);
    // Press, release, double click, release: the second click erases what the first entered.
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    // Qt delivers the second press of a double click as MouseButtonDblClick, so the page has to
    // treat that as a press for this release to complete an edit.
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(model().ScoreGrid.code(10, 23, 0), 0);
}

TEST_F(InputWindowTest, KeysReachTheShortcutsAndTheJianpuMode) {
    key(QEvent::KeyPress, Qt::Key_X);
    // Still up after the press: in normal mode the shortcut acts on the release.
    EXPECT_FALSE(window_->toolButton(QStringLiteral("a21"))->isChecked());
    key(QEvent::KeyRelease, Qt::Key_X);
    EXPECT_TRUE(window_->toolButton(QStringLiteral("a21"))->isChecked());
    key(QEvent::KeyPress, Qt::Key_C);
    key(QEvent::KeyRelease, Qt::Key_C);
    EXPECT_FALSE(window_->toolButton(QStringLiteral("a21"))->isChecked());

    jpzysr_Click();
    ASSERT_TRUE(shellState().InputModeOn);
    const int first = model().FirstNoteColumn;
    // No release follows: in this mode the press alone enters the note. It lands in the first note
    // column, and the cursor moves on by 4 columns, while the back button below moves it by one,
    // leaving first + 3.
    key(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(model().ScoreGrid.get(first, 23, 0).Degree, 1);
    EXPECT_EQ(shellState().InputCursorColumn, first + 4);

    // The cursor toolbar's buttons move the same cursor.
    QAction* back = window_->cursorToolbar()->findChild<QAction*>(QString::fromUtf8("回头"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), QString::fromUtf8("光標前移"));
    back->trigger();
    EXPECT_EQ(shellState().InputCursorColumn, first + 3);
}

// The tool's sprite follows the pointer over the page and goes with it when
// the pointer leaves the page for the toolbars or the status bar.
TEST_F(InputWindowTest, TheSpriteIsErasedWhenThePointerLeavesThePage) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QWindow* w = window_->windowHandle();
    auto at = [&](QPointF p) { return page_->mapTo(window_.get(), p.toPoint()); };
    // Taken before the pointer moves, so it holds no sprite. The later checks compare the whole
    // page with it pixel by pixel.
    const QImage clean = page_->grab().toImage();
    const struct {
        const char* edge;
        QPointF inside;  // the last point on the page
        QWidget* over;   // where the pointer goes then
    } leaves[] = {
        {"the header", QPointF(ColumnToX(30, 0) / 15.0, window_->toolbar(2)->geometry().bottom() + 6.0),
         window_->toolbar(2)},
        {"the status bar", QPointF(ColumnToX(40, 0) / 15.0, LayerToY(33, 3) / 15.0),
         window_->findChild<QWidget*>(QStringLiteral("StatusBar1"))},
    };
    for (const auto& l : leaves) {
        ASSERT_NE(l.over, nullptr) << l.edge;
        for (int dx = 0; dx < 4; ++dx) QTest::mouseMove(w, at(l.inside + QPointF(dx, 0)));
        EXPECT_NE(page_->grab().toImage(), clean) << "the sprite shows over " << l.edge;
        QTest::mouseMove(w, l.over->mapTo(window_.get(), l.over->rect().center()));
        // The pointer must still be over this same window; otherwise the sprite could vanish
        // because the window was left, not the page.
        ASSERT_EQ(QApplication::widgetAt(l.over->mapToGlobal(l.over->rect().center()))->window(), window_.get());
        EXPECT_EQ(page_->grab().toImage(), clean) << "left on " << l.edge;
    }
}

// The normal mode acts on a key's release, when the user may have let go
// of the modifier already: the letter of a chord never runs alone.  The keys
// go in through the window system's path, where the menu shortcuts take
// their presses first.
TEST_F(InputWindowTest, AChordsLetterDoesNotRunWhenItsModifierIsLetGoFirst) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QWindow* w = window_->windowHandle();
    // The order is the point: the modifier goes up first, so the letter's release carries
    // NoModifier and looks just like that of a bare letter.
    auto chord = [&](Qt::Key modifierKey, Qt::KeyboardModifier modifier, Qt::Key letter) {
        QTest::keyPress(w, modifierKey, modifier);
        QTest::keyPress(w, letter, modifier);
        QTest::keyRelease(w, modifierKey, Qt::NoModifier);
        QTest::keyRelease(w, letter, Qt::NoModifier);
    };
    auto pressed = [&](const char* k) { return window_->toolButton(QString::fromLatin1(k))->isChecked(); };
    const struct {
        Qt::Key modifierKey;
        Qt::KeyboardModifier modifier;
        Qt::Key letter;
        const char* bareButton;  // what the letter alone presses
    } chords[] = {
        {Qt::Key_Control, Qt::ControlModifier, Qt::Key_Z, "a22"},  // undo (nothing to undo yet)
        {Qt::Key_Alt, Qt::AltModifier, Qt::Key_X, "a21"},
        {Qt::Key_Shift, Qt::ShiftModifier, Qt::Key_M, "a23"},
        {Qt::Key_Control, Qt::ControlModifier, Qt::Key_W, "a7"},
    };
    for (const auto& c : chords) {
        ASSERT_FALSE(pressed(c.bareButton)) << c.bareButton;
        chord(c.modifierKey, c.modifier, c.letter);
        EXPECT_FALSE(pressed(c.bareButton)) << c.bareButton;
        // The letter alone still runs.
        QTest::keyClick(w, c.letter);
        EXPECT_TRUE(pressed(c.bareButton)) << c.bareButton;
        // Puts the button up again for the next round: E undoes W's a7, while C undoes a21, a22
        // and a23.
        QTest::keyClick(w, c.letter == Qt::Key_W ? Qt::Key_E : Qt::Key_C);
        ASSERT_FALSE(pressed(c.bareButton)) << c.bareButton;
    }

    // Ctrl+Q opens the preview through its menu shortcut, and presses no octave button.
    chord(Qt::Key_Control, Qt::ControlModifier, Qt::Key_Q);
    // Existence is asked first, so printShow() is not called when no preview was opened.
    EXPECT_TRUE(printShowExists() && printShow().isVisible());
    EXPECT_FALSE(pressed("a8"));
}

// The keypad modifier alone separates keys that share a Qt code: 5 gives 53 on the main row and
// 101 on the keypad, slash 191 and 111. A shifted symbol maps back to its physical key, so
// Key_Exclam gives 49, the code of 1.
TEST(WindowsKeyCodes, QtKeysMapToTheCodesTheTablesUse) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_Q, Qt::NoModifier, 81},       {Qt::Key_5, Qt::NoModifier, 53},
        {Qt::Key_5, Qt::KeypadModifier, 101},  {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Slash, Qt::KeypadModifier, 111}, {Qt::Key_Slash, Qt::NoModifier, 191},
        {Qt::Key_Plus, Qt::KeypadModifier, 107}, {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Semicolon, Qt::NoModifier, 186}, {Qt::Key_Apostrophe, Qt::NoModifier, 222},
        {Qt::Key_Comma, Qt::NoModifier, 188},   {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_QuoteLeft, Qt::NoModifier, 192}, {Qt::Key_BracketLeft, Qt::NoModifier, 219},
        {Qt::Key_Left, Qt::NoModifier, 37},     {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_Insert, Qt::NoModifier, 45},   {Qt::Key_Exclam, Qt::ShiftModifier, 49},
    };
    for (const auto& c : cases) {
        // An event built this way has no native key code, so the result must come from the Qt key
        // and its modifiers.
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(windowsKeyCode(e), c.code) << c.key;
    }
}

}  // namespace
