// Editing on the started main window: the hosts the window installs answer
// for real, the menus lock in every phase that locks them, and clicks and
// keys on the page take the paths a user's do.
#include "app_test_support.h"
#include "midiin/midiinput.h"

#include "app/mainwindow.h"
#include "app/playerwiring.h"
#include "app/voicesettings_dialog.h"
#include "drawing/drawing.h"
#include "editing/clickmodes.h"
#include "editing/edithost.h"
#include "editing/input.h"
#include "editing/tooldialogs_qt.h"
#include "editing/toolcommands.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "platform/midiout.h"
#include "platform/qtdialogs.h"
#include "platform/qtprompts.h"
#include "playback/exportcommand.h"
#include "playback/player.h"
#include "restructure/clipboard.h"
#include "restructure/notes.h"
#include "restructure/partcount.h"
#include "restructure/undo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <typeinfo>

using namespace lumi;

namespace {

const char* const kMenus[] = {"m1", "m3", "M4", "XXSZ", "xtxx", "nxzh", "AXBZ"};

class EditingWiring : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        boxes->setAcceptOkBoxes(true);
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
        // Live entry from a MIDI keyboard asks for a device; here it is
        // answered without the modal chooser.
        setMidiInChooserHost(std::make_shared<MidiInChooserHost>());
    }
    void TearDown() override {
        window.reset();
        setServices(nullptr);
        setMidiInChooserHost(nullptr);
    }
    QAction* button(const char* key) const { return window->toolButton(QString::fromLatin1(key)); }
    QAction* menu(const char* name) const { return window->menuItem(QString::fromLatin1(name)); }
    QString status() const { return window->statusPanel(1)->text(); }
    ScoreCell& at(int c, int r, int l) { return model().ScoreGrid(c, r, l); }
    QWidget* page() const { return window->findChild<QWidget*>(QStringLiteral("Page")); }

    // A left click as the window system delivers it, at a pixel of the page.
    void clickAt(QPointF px, bool twice = false) {
        auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent e(type, px, page()->mapToGlobal(px), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(page(), &e);
        };
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        if (twice) {
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::NoButton);
        }
    }
    // The centre of a cell of a line shown on the window.
    QPointF cellAt(int line, int column, int row) {
        BuildLineMaps();
        return {ColumnToX(column, line) / 15.0, LayerToY(row, model().LineDisplayMap[line]) / 15.0};
    }
    void clickCell(int line, int column, int row, bool twice = false) { clickAt(cellAt(line, column, row), twice); }
    void key(Qt::Key k) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier), up(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &down);
        QCoreApplication::sendEvent(window->windowHandle(), &up);
    }
    // The enabled state of the seven main menus, and whether their items' shortcuts answer.
    std::vector<bool> menusEnabled() const {
        std::vector<bool> v;
        for (const char* n : kMenus) v.push_back(menu(n)->isEnabled());
        return v;
    }
    bool newScoreShortcutAnswers() const { return !menu("opennew")->shortcut().isEmpty(); }

    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
};

const std::vector<bool> kAllOpen(7, true);
const std::vector<bool> kAllLocked(7, false);
const std::vector<bool> kOnlyToolsOpen = {false, false, true, false, false, false, false};

TEST_F(EditingWiring, EachMainMenuIsTheMenuNotOneOfItsItems) {
    for (const char* n : kMenus) {
        ASSERT_NE(menu(n), nullptr) << n;
        EXPECT_NE(menu(n)->menu(), nullptr) << n << " is registered as an item";
    }
}

TEST_F(EditingWiring, LiveEntryModesLockAllSevenMenusAndTheirShortcuts) {
    for (const char* k : {"a20", "a84", "a59", "a85"}) {
        ASSERT_TRUE(button(k)->isEnabled()) << k;
        button(k)->trigger();
        EXPECT_EQ(menusEnabled(), kAllLocked) << k;
        EXPECT_FALSE(newScoreShortcutAnswers()) << k;
        button(k)->trigger();
        EXPECT_EQ(menusEnabled(), kAllOpen) << k;
        EXPECT_TRUE(newScoreShortcutAnswers()) << k;
    }
}

TEST_F(EditingWiring, PlayingLocksAllSevenMenusAndPausingOpensOnlyTheTools) {
    Model& m = model();
    m.Settings[S::Tempo] = 60;
    fillSettingsRecord0FromSettings(true);
    for (int c = 4; c <= 20; c += 2) {
        at(c, Row::Melody, 0).Code = CellCode::Note;
        at(c, Row::Melody, 0).Degree = 1;
        at(c, Row::FillCounter, 0).Code += 1;
    }
    std::vector<bool> whilePlaying;
    bool shortcutWhilePlaying = true;
    // The player lets window messages run on every pass: the first pass looks, then pauses.
    at(4, Row::Selection, 0).Code = 1;
    QTimer::singleShot(0, window.get(), [&] {
        whilePlaying = menusEnabled();
        shortcutWhilePlaying = newScoreShortcutAnswers();
        // The block-delete and paste keys do nothing while their buttons are locked.
        model().Settings[S::ClearSelectionPending] = 1;
        key(Qt::Key_Slash);
        key(Qt::Key_P);
        button("a5")->trigger();
    });
    button("a3")->trigger();
    EXPECT_EQ(whilePlaying, kAllLocked);
    EXPECT_FALSE(shortcutWhilePlaying);
    EXPECT_EQ(at(4, Row::Melody, 0).Code, CellCode::Note);
    EXPECT_EQ(m.Settings.whole(S::PasteState), 0);
    ASSERT_EQ(m.Settings.whole(S::PlayStarted), 1) << "paused, not ended";
    EXPECT_EQ(menusEnabled(), kOnlyToolsOpen);
    EXPECT_FALSE(newScoreShortcutAnswers());
    button("a3")->trigger();  // the play button stops a paused playback
    EXPECT_EQ(menusEnabled(), kAllOpen);
    EXPECT_TRUE(newScoreShortcutAnswers());
}

TEST_F(EditingWiring, TheNoteButtonsDrawTheDigitTheyEnter) {
    const struct {
        const char* key;
        int digit;
        int degree;
    } cases[] = {{"a37", 0, 128}, {"a31", 1, 1}, {"a32", 2, 2}, {"a33", 3, 4},
                 {"a34", 4, 8},   {"a35", 5, 16}, {"a36", 6, 32}, {"a30", 7, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(noteButtonDigit(QString::fromLatin1(c.key).mid(1).toInt()), c.digit) << c.key;
        button(c.key)->trigger();
        EXPECT_EQ(shellState().CurrentDegree, c.degree) << c.key;
    }
}

TEST_F(EditingWiring, AClickOutsideTheFourBandsEditsNothing) {
    const Model& m = model();
    // The page below the fourth band, still above the last layer the hit test takes.
    const int s61 = m.Settings.whole(S::FirstVisibleRow);
    double y = m.TopOffset + m.HitOffset + 120 * 60 - 40;
    while (RowAtY(s61, y)) y += 15;
    ASSERT_LT(vbFix((y - m.TopOffset - m.HitOffset + 30) / 60.0), 121);
    const int slot = m.Settings.whole(S::UndoIndex);
    clickAt(QPointF(ColumnToX(10, 0) / 15.0, y / 15.0));
    EXPECT_EQ(m.Settings.whole(S::UndoIndex), slot);
    for (int l = 0; l <= 4; ++l) EXPECT_EQ(model().ScoreGrid.code(10, Row::Melody, l), 0) << l;
}

TEST_F(EditingWiring, ABlockCopySetsThePasteButtonsAndARefusedPasteSaysWhy) {
    clickCell(0, 4, 23);
    clickCell(0, 6, 23);
    button("a25")->trigger();  // copy all parts
    clickCell(0, 4, 23);
    clickCell(0, 6, 23);
    EXPECT_TRUE(button("a49")->isEnabled());
    EXPECT_FALSE(button("a50")->isEnabled());
    button("a26")->trigger();  // copy one part
    clickCell(0, 4, 23);
    clickCell(0, 6, 23);
    EXPECT_FALSE(button("a49")->isEnabled());
    EXPECT_TRUE(button("a50")->isEnabled());

    button("a25")->trigger();
    clickCell(0, 4, 23);
    clickCell(0, 6, 23);
    model().Settings[S::VoiceCount] = 2;
    button("a49")->trigger();
    clickCell(2, 10, 23);
    EXPECT_EQ(at(10, Row::Melody, 2).Code, 0);
    EXPECT_TRUE(status().contains(QStringLiteral("声部数"))) << status().toStdString();
}

TEST_F(EditingWiring, EnteringNotesTellsTheBarsFillOnTheStatusBar) {
    clickCell(0, 4, 23);
    EXPECT_EQ(status(), model().MessageTable[Msg::BarTooShort]);
    for (int c : {6, 8, 10}) clickCell(0, c, 23);
    EXPECT_EQ(status(), model().MessageTable[Msg::BarComplete]);
    clickCell(0, 12, 23);
    EXPECT_EQ(status(), model().MessageTable[Msg::BarTooLong]);
}

TEST_F(EditingWiring, ShortcutKeysOfLockedButtonsDoNothing) {
    clickCell(0, 4, 23);
    at(4, Row::Selection, 0).Code = 1;
    model().Settings[S::ClearSelectionPending] = 1;
    button("a85")->trigger();  // the line-drawing mode locks the toolbars, keys still arrive
    key(Qt::Key_Slash);        // block delete
    key(Qt::Key_O);            // paste into all parts
    EXPECT_EQ(at(4, Row::Melody, 0).Code, CellCode::Note);
    EXPECT_EQ(model().Settings.whole(S::PasteState), 0);
    button("a85")->trigger();
    key(Qt::Key_Slash);
    EXPECT_EQ(at(4, Row::Melody, 0).Code, 0) << "unlocked, the same key deletes the block";
}

TEST_F(EditingWiring, DoubleClickOnAnOctaveDotKeepsTheNoteCounted) {
    button("a7")->trigger();  // one octave up, and it stays chosen
    clickCell(0, 4, 23);
    ASSERT_NE(at(4, 22, 0).Code, 0);
    const int16_t filled = at(4, Row::FillCounter, 0).Code;
    // The first click of the pair rewrites the note, the double click takes its dot away.
    clickCell(0, 4, 22, true);
    EXPECT_EQ(at(4, 22, 0).Code, 0);
    EXPECT_EQ(at(4, Row::Melody, 0).Code, CellCode::Note);
    EXPECT_EQ(at(4, Row::FillCounter, 0).Code, filled);
    // The same for a duration line.
    button("a7")->trigger();
    button("a21")->trigger();
    clickCell(0, 6, 23);
    ASSERT_EQ(at(6, Row::DurationMarks, 0).Code, CellCode::DurationLine1);
    clickCell(0, 6, 24, true);
    EXPECT_EQ(at(6, Row::DurationMarks, 0).Code, 0);
    EXPECT_EQ(at(6, Row::Melody, 0).Code, CellCode::Note);
    EXPECT_EQ(at(6, Row::FillCounter, 0).Code, filled);
}

TEST_F(EditingWiring, TheMetreKeysReachThePlaybackSettingsWindow) {
    showVoiceSettings(window.get());
    OpenDlg& d = voiceSettingsWindow(window.get());
    auto* beats = d.findChild<QSlider*>(QStringLiteral("VScroll6"));
    auto* unit = d.findChild<QSlider*>(QStringLiteral("VScroll2"));
    ASSERT_TRUE(beats && unit);
    DoToolButton(QStringLiteral("a48"), 1);
    EXPECT_EQ(beats->value(), 3);
    EXPECT_EQ(unit->value(), 4);
    EXPECT_EQ(model().Settings.whole(S::BeatsPerBar), 3);
    DoToolButton(QStringLiteral("a72"), 2);
    EXPECT_EQ(beats->value(), 4);
    EXPECT_EQ(model().SettingsMarkers[0].BeatsPerBar(), 4);
    d.close();
}

// Each host or service the editing, playback and restructuring code calls is
// the window's own once the window has loaded, and it acts on the window.
TEST_F(EditingWiring, EveryInstalledSeamAnswersOnTheWindow) {
    // The click edit's host.
    editHost().releaseToolButton(1, QStringLiteral("a33"));
    EXPECT_FALSE(button("a33")->isChecked());
    editHost().setInputCursor(9, 2);
    EXPECT_EQ(shellState().InputCursorColumn, 9);
    EXPECT_EQ(shellState().InputCursorLine, 2);
    // The tool commands' window.
    toolWindow().setStatusText(1, QStringLiteral("x1"));
    EXPECT_EQ(status(), QStringLiteral("x1"));
    toolWindow().setButtonEnabled(QStringLiteral("a13"), false);
    EXPECT_FALSE(button("a13")->isEnabled());
    // The click modes' host.
    clickModeHost().enableToolButton(2, QStringLiteral("a50"), false);
    EXPECT_FALSE(button("a50")->isEnabled());
    clickModeHost().showStatus(QStringLiteral("x2"));
    EXPECT_EQ(status(), QStringLiteral("x2"));
    // The grouping status.
    groupingStatus().showStatus(QStringLiteral("x3"));
    EXPECT_EQ(status(), QStringLiteral("x3"));
    // The undo controls.
    undoControls().undoChanged(true);
    EXPECT_TRUE(button("a53")->isEnabled());
    EXPECT_TRUE(menu("undofh")->isEnabled());
    // The player's view.
    playerView().setStatus(QStringLiteral("x4"));
    EXPECT_EQ(status(), QStringLiteral("x4"));
    // The pointer input's window: the sprite is cut from the glyph atlas.
    EXPECT_EQ(inputWindow().glyphRect(37), drawing().GlyphAtlas[37]);
    // The tool windows, the paste's Cls and the export windows are the desktop ones.
    EXPECT_NE(dynamic_cast<QtToolDialogs*>(&toolDialogs()), nullptr);
    toolDialogs().showJumpPicker();
    bool pickerShown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) pickerShown = true;
    EXPECT_TRUE(pickerShown);
    // The paste's Cls clears the page: the entered note's ink is gone until the repaint.
    clickCell(0, 10, 23);
    const QPoint ink = cellAt(0, 10, 23).toPoint();
    auto inkAround = [&] {
        const QImage img = window->page()->finish().copy();
        window->page()->resume();
        const QRgb paper = img.pixel(ink + QPoint(0, 40));
        int n = 0;
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -6; dy <= 6; ++dy)
                if (img.pixel(ink + QPoint(dx, dy)) != paper) ++n;
        return n;
    };
    ASSERT_GT(inkAround(), 0);
    pasteView().clearWindow();
    EXPECT_EQ(inkAround(), 0);
    // The export texts window is the desktop's dialog: closed, it answers no export.
    bool exportShown = false;
    QTimer::singleShot(0, [&exportShown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            exportShown = true;
            w->close();
        }
    });
    EXPECT_FALSE(exportWindows().exportTexts());
    EXPECT_TRUE(exportShown);
    // The part count's host opens the playback-settings window over the hidden main window.
    partCountHost().openPlaybackSettings();
    EXPECT_TRUE(voiceSettingsWindow(window.get()).isVisible());
    voiceSettingsWindow(window.get()).close();
}

// The boxes and file dialogs main() installs answer through the desktop's widgets.
TEST_F(EditingWiring, TheDesktopPromptsAndDialogsAnswer) {
    QtPrompts qt;
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(qt.ask(QStringLiteral("?"), QString(), PromptButtons::YesNoCancel, PromptIcon::None, 0), PromptAnswer::No);

    QtDialogs files(window.get());
    const QString chosen = xdg.filePath(QStringLiteral("a.mjp"));
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dlg->selectFile(chosen);
            QMetaObject::invokeMethod(dlg, "accept");
        }
    });
    const auto r = files.saveFile(QStringLiteral("save"), QStringLiteral("music Files (*.mjp)|*.mjp"), QString());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, chosen);
}

}  // namespace
