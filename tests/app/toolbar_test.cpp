#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/packedtoolbar.h"
#include "editing/toolcommands.h"
#include "platform/midiout.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace lumi;

namespace {

class ToolbarTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        window.reset();
        setServices(nullptr);
    }
    QAction* button(const char* key) const { return window->toolButton(QString::fromLatin1(key)); }
    int tool() const { return model().Settings.whole(S::CurrentTool); }

    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
};

TEST_F(ToolbarTest, PressingButtonsChangesTheToolAndTheirPressedStates) {
    ASSERT_EQ(tool(), 1);
    button("a13")->trigger();
    EXPECT_EQ(tool(), 52);
    EXPECT_EQ(model().CursorGlyph, 114);
    EXPECT_TRUE(button("a13")->isChecked());
    EXPECT_FALSE(button("a33")->isChecked());

    button("a31")->trigger();
    EXPECT_EQ(tool(), 1);
    EXPECT_EQ(shellState().CurrentDegree, 1);
    EXPECT_TRUE(button("a31")->isChecked());
    EXPECT_FALSE(button("a13")->isChecked());
    // Clicking the pressed tool again keeps it pressed.
    button("a31")->trigger();
    EXPECT_TRUE(button("a31")->isChecked());

    // A command button does not stay pressed and leaves the tool.
    button("a48")->trigger();
    EXPECT_FALSE(button("a48")->isChecked());
    EXPECT_TRUE(button("a31")->isChecked());
    EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), 3);

    // Palette strips: a symbol of the open page, then another page.
    button("a105")->trigger();
    EXPECT_EQ(tool(), 1005);
    button("a98")->trigger();
    EXPECT_TRUE(button("a98")->isChecked());
    EXPECT_FALSE(button("a100")->isChecked());
    EXPECT_TRUE(window->toolbar(8)->isVisibleTo(window.get()));
    EXPECT_FALSE(window->toolbar(3)->isVisibleTo(window.get()));

    // The one-shot edit returns to the remembered palette tool.
    button("a49")->trigger();
    EXPECT_EQ(model().Settings.whole(S::ToolMode), 9);
    services().DoNothing();
    EXPECT_EQ(tool(), 1005);
    EXPECT_TRUE(button("a105")->isChecked());
}

TEST_F(ToolbarTest, KeyboardEntryLocksTheToolbarsAndTheMenuShowsTheEntryCursor) {
    button("a20")->trigger();
    EXPECT_TRUE(button("a20")->isChecked());
    EXPECT_TRUE(button("a20")->isEnabled());
    EXPECT_FALSE(button("a33")->isEnabled());
    EXPECT_FALSE(window->menuItem(QStringLiteral("m1"))->isEnabled());
    EXPECT_TRUE(window->cursorToolbar()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->entryMarker()->isVisibleTo(window.get()));
    button("a20")->trigger();
    EXPECT_FALSE(button("a20")->isChecked());
    EXPECT_TRUE(button("a33")->isEnabled());
    EXPECT_TRUE(window->menuItem(QStringLiteral("m1"))->isEnabled());
    EXPECT_FALSE(window->entryMarker()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->toolbar(3)->isVisibleTo(window.get())) << "the page closed by the lock is open again";

    window->menuItem(QStringLiteral("jpzysr"))->trigger();
    EXPECT_TRUE(shellState().InputModeOn);
    EXPECT_EQ(shellState().InputCursorColumn, model().FirstNoteColumn);
    EXPECT_TRUE(window->entryMarker()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->slider()->isEnabled());
}

// The command rows, the palette strips and the entry cursor's toolbar pack
// their buttons edge to edge, 23 pixels each from the bar's own edge, every
// button of theirs in view.
TEST_F(ToolbarTest, ButtonsSitEdgeToEdge) {
    window->show();
    QCoreApplication::processEvents();
    auto check = [](QToolBar* bar, bool vertical, int shown) {
        ASSERT_NE(bar, nullptr);
        const std::string name = bar->objectName().toStdString();
        ASSERT_TRUE(bar->isVisible()) << name;
        int n = 0;
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            if (!w || !w->isVisible()) continue;
            const QPoint at = vertical ? QPoint(0, 23 * n) : QPoint(23 * n, 0);
            EXPECT_EQ(w->geometry(), QRect(at, QSize(23, 23))) << name << " " << n;
            ++n;
        }
        EXPECT_EQ(n, shown) << name;
    };
    check(window->toolbar(0), false, 29);
    check(window->toolbar(2), false, 33);
    check(window->toolbar(3), true, 20);
    button("a20")->trigger();  // keyboard entry shows the cursor toolbar
    QCoreApplication::processEvents();
    check(window->cursorToolbar(), false, 10);
    button("a20")->trigger();
    // A palette page hidden at the start, opened: its strip's buttons, with
    // their pictures, are there as on the first page's.
    button("a98")->trigger();
    QCoreApplication::processEvents();
    check(window->toolbar(8), true, 20);
    for (QAction* a : window->toolbar(8)->actions()) {
        auto* b = qobject_cast<QToolButton*>(window->toolbar(8)->widgetForAction(a));
        ASSERT_NE(b, nullptr) << a->objectName().toStdString();
        EXPECT_EQ(b->defaultAction(), a);
        EXPECT_FALSE(b->icon().isNull()) << a->objectName().toStdString();
    }
}

// The extension buttons of toolbars made with the icons shared show the
// pictures the style makes, at every size and in either direction; the bars
// of a direction share one icon, made once.
TEST(ToolBarExtensionIcons, AreTheStylesOwnMadeOnceForEveryBar) {
    // The icons as each bar's extension button has them when the bar is made
    // (a change of direction makes them anew).
    struct Icons {
        QIcon across, down, secondDown;
    };
    auto make = [](Qt::LayoutDirection direction) {
        QGuiApplication::setLayoutDirection(direction);
        auto icon = [](Qt::Orientation o) {
            QToolBar bar;
            bar.setOrientation(o);
            auto* button = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            return button ? button->icon() : QIcon();
        };
        Icons made{icon(Qt::Horizontal), icon(Qt::Vertical), icon(Qt::Vertical)};
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        return made;
    };
    auto same = [](const QIcon& a, const QIcon& b) {
        if (a.isNull() || a.availableSizes() != b.availableSizes()) return false;
        for (const QSize& size : a.availableSizes())
            if (a.pixmap(size).toImage() != b.pixmap(size).toImage()) return false;
        return true;
    };
    const QString styleName = QApplication::style()->name();
    const Icons plainLeft = make(Qt::LeftToRight), plainRight = make(Qt::RightToLeft);
    // The right-to-left arrow is another picture, which a shared icon must not stand in for.
    ASSERT_FALSE(same(plainLeft.across, plainRight.across));

    shareToolBarExtensionIcons();
    QStyle* const shared = QApplication::style();
    shareToolBarExtensionIcons();
    EXPECT_EQ(QApplication::style(), shared);
    const Icons left = make(Qt::LeftToRight), right = make(Qt::RightToLeft);
    EXPECT_TRUE(same(left.across, plainLeft.across));
    EXPECT_TRUE(same(left.down, plainLeft.down));
    EXPECT_TRUE(same(right.across, plainRight.across));
    EXPECT_TRUE(same(right.down, plainRight.down));
    EXPECT_EQ(left.down.cacheKey(), left.secondDown.cacheKey());
    EXPECT_EQ(left.across.cacheKey(), make(Qt::LeftToRight).across.cacheKey());
    // The style the application had, for the other tests.
    QApplication::setStyle(QStyleFactory::create(styleName));
}

}  // namespace
