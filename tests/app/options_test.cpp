#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/menucommands.h"
#include "app/options.h"
#include "app/desktopservices.h"
#include "platform/qtprompts.h"
#include "drawing/atlas.h"
#include "model/inifile.h"
#include "platform/dialogs.h"
#include "platform/midiout.h"
#include "platform/net.h"
#include "platform/help.h"
#include <QtTest/QTest>
#include "editing/input.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QMouseEvent>
#include "platform/itemlist.h"
#include "texts/weblinks.h"

using namespace lumi;

namespace {


// Members are destroyed in reverse order, so the window goes before the temporary folder it was
// started with.
class OptionsTest : public AppTest {
protected:
    // The base class sets up first, since the window is started on top of it. A failed assertion
    // here keeps the test body from running.
    void SetUp() override {
        AppTest::SetUp();
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
    }
    void click(const char* item) {
        QAction* a = window->menuItem(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        // Items the layout disables still have their handlers; the tests reach them.
        const bool enabled = a->isEnabled();
        a->setEnabled(true);
        a->trigger();
        a->setEnabled(enabled || a->isEnabled() != enabled ? a->isEnabled() : enabled);
    }
    bool marked(const char* item) { return window->menuItem(QString::fromLatin1(item))->isChecked(); }
    // A reference into the live settings: writing through it presets a value behind the window's
    // back, and the marks do not follow until an item is clicked.
    float& value(int i) { return model().Settings[i]; }
    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
};

}  // namespace

// Every on/off item: the value flips between 0 and 1 and the mark follows its
// rule; a value of 2 from an edited settings file becomes 1.
TEST_F(OptionsTest, EveryOnOffItemFlipsItsValueAndMarksByItsRule) {
    // Says for which values an item carries its mark. Several items are marked when their setting
    // is off, so the mark can't be read as "on".
    enum Rule { NotOne, NotZero, Zero, One };
    struct Case {
        const char* item;
        int setting;
        Rule marked;
    };
    const Case cases[] = {
        {"aqbh", 1129, NotOne},     {"bbsm", 351, NotOne},      {"GZFY", 1003, NotOne},
        {"Xsys", 1182, NotZero},    {"clgc", 1119, NotOne},     {"xsztxjbh", 1231, Zero},
        {"yxhdqy", 1233, Zero},     {"zdpdxjsz", 1600, Zero},   {"zdjclxlx", 1601, Zero},
        {"ymqh", 1108, NotOne},     {"CCYF", 1005, One},        {"KCXT", 354, One},
        {"CCBZ", 1006, One},        {"LXTS", 922, One},         {"ZDDD", 1007, One},
        {"mhyp", 1131, NotZero},    {"XSFM", 1023, Zero},
    };
    auto expected = [](Rule r, float v) {
        switch (r) {
        case NotOne: return v != 1;
        case NotZero: return v != 0;
        case Zero: return v == 0;
        case One: return v == 1;
        }
        return false;
    };
    // Each item starts from 0, 1 and 2. For "aqbh" (NotOne), 0 becomes 1 and the mark goes, 1
    // becomes 0 and the mark comes, and 2 becomes 1 with no mark.
    for (const Case& c : cases) {
        for (float start : {0.0f, 1.0f, 2.0f}) {
            value(c.setting) = start;
            click(c.item);
            const float after = start == 2 ? 1 : 1 - start;
            EXPECT_EQ(value(c.setting), after) << c.item << " from " << start;
            EXPECT_EQ(marked(c.item), expected(c.marked, after)) << c.item << " from " << start;
        }
    }
    // The protect mode flips its value but never its mark.
    const bool protectMark = marked("scxz");
    // The mark is compared with what it was before the click, whichever that is, because only its
    // staying the same is the rule here.
    value(929) = 0;
    click("scxz");
    EXPECT_EQ(value(929), 1);
    EXPECT_EQ(marked("scxz"), protectMark);
}

TEST_F(OptionsTest, SwitchesChangeWhatTheyControl) {
    // Twice from the default: the guide dashes show again and "扩充线条" is usable.
    // A hidden action reads as disabled whatever it was told, so show it to see.
    window->menuItem(QStringLiteral("KCXT"))->setVisible(true);
    // The first click takes the value from 0 to 1 and makes "KCXT" unusable; the second brings
    // both back.
    value(1005) = 0;
    click("CCYF");
    EXPECT_FALSE(window->menuItem(QStringLiteral("KCXT"))->isEnabled());
    click("CCYF");
    EXPECT_EQ(value(1005), 0);
    EXPECT_FALSE(marked("CCYF"));
    EXPECT_TRUE(window->menuItem(QStringLiteral("KCXT"))->isEnabled());

    value(1006) = 0;
    click("CCBZ");
    // isVisibleTo asks whether the ruler would show if the window did, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(window->rulerPicture()->isVisibleTo(window.get()));
    click("CCBZ");
    EXPECT_FALSE(window->rulerPicture()->isVisibleTo(window.get()));

    value(354) = 0;
    // Cleared first, so that the 1 found after the click must come from the click.
    value(25) = 0;
    click("KCXT");
    EXPECT_EQ(value(25), 1) << "the cursor patch is stale after the extension lines change";
}

TEST_F(OptionsTest, EveryChoiceGroupStoresItsValueAndMarksOneItem) {
    struct Group {
        int setting;
        std::vector<std::pair<const char*, float>> items;
    };
    const Group groups[] = {
        {1130, {{"ashyygd", 0}, {"gjsbsjd", 1}}},
        {1136, {{"bzdtj", -1}, {"ssyf", 0}, {"sbyf", 1}, {"yhwxj", 2}}},
        {1174, {{"zjqd", 0}, {"zddj", 1}}},
        {928, {{"ZDTJ", 0}, {"SDTJ", 1}}},
        {1020, {{"BZS", 0}, {"LJSE", 1}}},
        {1030, {{"ZRLX", 0}, {"SPLX", 1}}},
        {1019, {{"CLYC", 0}, {"CLDC", 1}}},
        {1021, {{"YHSD", 0}, {"YHNC", 1}}},
        {1138, {{"fsezys", 0}, {"fsezyw", 1}}},
        {1028, {{"PTJS", 500}, {"KSJS", 200}, {"TZJS", 0}}},
    };
    // Every item is clicked in turn and the whole group is looked over after each, so a mark left
    // behind on an earlier choice is caught.
    for (const Group& g : groups) {
        for (const auto& [item, v] : g.items) {
            click(item);
            EXPECT_EQ(value(g.setting), v) << item;
            // `other == item` compares pointers, not text. That works because both come from the
            // same entries of g.items.
            for (const auto& [other, ov] : g.items) EXPECT_EQ(marked(other), other == item) << item << " / " << other;
        }
        // The marked item clicked again stores its value again; the marks stay.
        click(g.items.back().first);
        EXPECT_EQ(value(g.setting), g.items.back().second);
        // An item that merely toggled would have lost its mark on this second click.
        EXPECT_TRUE(marked(g.items.back().first));
    }
    click("KSJS");
    EXPECT_EQ(window->windowTitle(), model().MessageTable[20]);
}

TEST_F(OptionsTest, InsertDeleteCountsAndRestoringTheDefaults) {
    // The number in the item's name is one less than the count it stores: "crsc1_9" gives 10 and
    // "crsc1_0" gives 1.
    window->menuItem(QStringLiteral("crsc1_9"))->trigger();
    EXPECT_EQ(value(930), 10);
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(window->menuItem(QStringLiteral("crsc1_%1").arg(i))->isChecked(), i == 9);
    click("yihh");
    // This choice shares setting 930 with the ten counts, so it has to take the mark away from
    // "crsc1_9".
    EXPECT_EQ(value(930), 55);
    EXPECT_TRUE(marked("yihh"));
    EXPECT_FALSE(marked("crsc1_9"));

    // After start the defaults mark the horizontal lines and many passes, not the layout's marks.
    EXPECT_TRUE(marked("SPLX"));
    EXPECT_TRUE(marked("CLDC"));

    // Restoring: the safety switch is not a restored one; the line passes are.
    click("aqbh");
    // If the mark were still there, the same check after the restore would prove nothing about the
    // safety switch.
    ASSERT_FALSE(marked("aqbh"));
    // Moves setting 1019 to 0, away from its default, so the 1 found below must come from the
    // restore.
    click("CLYC");
    click("HFZD");
    EXPECT_FALSE(marked("aqbh"));
    EXPECT_TRUE(marked("CLDC"));
    EXPECT_EQ(value(1019), 1);
    EXPECT_TRUE(marked("crsc1_0")) << "the count is restored to 1";
}

// Bar spacing: each choice is the only one marked and the automatic bar lines follow it.
TEST_F(OptionsTest, BarSpacingDecidesTheAutomaticBarLines) {
    auto barLinesOfLine0 = [] {
        std::vector<int> cols;
        const Model& m = model();
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
            if (m.ScoreGrid.code(c, Row::BarRow, 0) == CellCode::BarLine) cols.push_back(c);
        return cols;
    };
    EXPECT_TRUE(marked("sbyf"));
    EXPECT_FALSE(marked("bzdtj"));

    click("bzdtj");
    // A new score is laid out after each choice, since the check is on the bar lines that a new
    // score gets.
    window->menuItem(QStringLiteral("opennew"))->trigger();
    EXPECT_TRUE(barLinesOfLine0().empty()) << "no bar lines are drawn into empty systems";
    EXPECT_TRUE(marked("bzdtj"));
    EXPECT_FALSE(marked("sbyf"));

    click("ssyf");
    window->menuItem(QStringLiteral("opennew"))->trigger();
    EXPECT_EQ(barLinesOfLine0().size(), 3u) << "three bars a line";

    // Four quarter notes typed in the jianpu input mode fill the first bar.
    const Model& m = model();
    inputWindow().setCursor(m.FirstNoteColumn, 0);
    // The cursor is set once; each call must write one note and move on by itself, or fewer than
    // four notes are found.
    for (int i = 0; i < 4; ++i) 简谱专用输入法();
    std::vector<int> notes;
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
        if (m.ScoreGrid.code(c, Row::Melody, 0) != 0) notes.push_back(c);
    ASSERT_EQ(notes.size(), 4u);
    const int firstBar = barLinesOfLine0().front();
    // The columns were gathered in rising order, so if the last note lies before the bar line, all
    // four do.
    EXPECT_LT(notes.back(), firstBar) << "no bar line splits the four quarters";
}

// ---------------------------------------------------------------------------
// Menu commands

TEST_F(OptionsTest, BackgroundPictureAndColoursChangeOnlyWhenChosen) {
    auto d = std::make_shared<ScriptedDialogs>();
    setDialogs(d);
    QTemporaryDir dir;
    const QString pic = dir.filePath(QStringLiteral("bg.png"));
    // A real picture is written, as the handler has to load it and not just note its name.
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    ASSERT_TRUE(img.save(pic));

    // The answer is queued before the click because the handler asks for the file while it runs.
    d->scriptOpen(pic);
    click("m32");
    EXPECT_FALSE(drawing().backgroundPicture.isNull());
    EXPECT_EQ(model().BackgroundPicture.value_or(QString()), pic);

    // A file that is no picture: told, the old picture kept.
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nothing");
    f.close();
    d->scriptOpen(junk);
    boxes->setAcceptOkBoxes(true);
    click("m32");
    EXPECT_EQ(model().BackgroundPicture.value_or(QString()), pic);
    EXPECT_FALSE(drawing().backgroundPicture.isNull());
    EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("junk.jpg")));

    // Cancel asks before taking the picture away; No keeps it, Yes removes it.
    d->scriptCancel(DialogKind::OpenFile);
    boxes->script(PromptAnswer::No);
    click("m32");
    EXPECT_FALSE(drawing().backgroundPicture.isNull());
    // A scripted answer serves one dialog, so the cancel is queued again for the second round.
    d->scriptCancel(DialogKind::OpenFile);
    boxes->script(PromptAnswer::Yes);
    click("m32");
    EXPECT_TRUE(drawing().backgroundPicture.isNull());
    EXPECT_EQ(model().BackgroundPicture.value_or(QString()), QString());

    // Kept to show that a cancelled colour dialog leaves the old colour standing.
    const int32_t colour = model().BackgroundColour;
    d->scriptCancel(DialogKind::Colour);
    click("YSSZ2");
    EXPECT_EQ(model().BackgroundColour, colour);
    d->scriptColour(0x00FF00);
    click("YSSZ2");
    EXPECT_EQ(model().BackgroundColour, 0x00FF00);
    // Another value than the background just got, so the two colours can't be mistaken for each
    // other.
    d->scriptColour(0x0000FF);
    click("KCXTYS");
    EXPECT_EQ(model().SeZi.Value, 0x0000FF);
    EXPECT_EQ(d->unexpected(), 0);
    setDialogs(nullptr);
}

TEST_F(OptionsTest, TempoStepsAndTheToolsMenuCaptions) {
    struct Case {
        const char* item;
        float from, to;
    };
    // The limit is tested before the step of 20, not after it: 30 and 580 stay put, while 31 still
    // drops to 11 and 579 still rises to 599.
    const Case cases[] = {{"YZSDJRS", 30, 30}, {"YZSDJRS", 31, 11}, {"WYZSUWES", 580, 580}, {"WYZSUWES", 579, 599}};
    for (const Case& c : cases) {
        value(299) = c.from;
        click(c.item);
        EXPECT_EQ(value(299), c.to) << c.item << " " << c.from;
        EXPECT_EQ(window->statusPanel(2)->text(), QStringLiteral("调试速度: %1").arg(c.to)) << c.item;
    }
    // Emitting the signal by hand runs what opening the menu would run, without a popup that waits
    // for the user.
    window->menuItem(QStringLiteral("M4"))->menu()->aboutToShow();
    EXPECT_EQ(window->menuItem(QStringLiteral("JWGYF"))->text(), QStringLiteral("15 加五个音符"));
    EXPECT_EQ(window->menuItem(QStringLiteral("JIANWGYF"))->text(), QStringLiteral("15 减五个音符"));
}

TEST_F(OptionsTest, WebPageItemsOpenTheirAddressesAndEmptyOnesSaySo) {
    auto browser = std::make_shared<RecordingShell>();
    setShell(browser);
    click("fwzyy");
    EXPECT_TRUE(browser->opened.isEmpty()) << "the shipped addresses are empty";
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("weblinks.ini")));
    ItemWriter w;
    // The first field is a web address, the fifth a file address, and the others are empty.
    w.str(QStringLiteral("https://example.org/")).str(QString()).str(QString()).str(QString());
    w.str(QStringLiteral("file:///etc/passwd")).str(QString()).endLine();
    ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QStringLiteral("weblinks.ini"), w.bytes()));
    // The addresses are held in memory, so a changed file counts only after it is loaded again.
    LoadWebLinks();
    click("fwzyy");
    click("cxzlt");  // not a web address: nothing is run, and that is said
    EXPECT_EQ(browser->opened, QStringList{QStringLiteral("https://example.org/")});
    // One box came from the empty address at the start and one from the refused address; the page
    // that opened added none.
    EXPECT_EQ(boxes->shown().size(), 2u);
    QFile::remove(ProgramFolder() + QStringLiteral("weblinks.ini"));
    // Loading again after the file is removed keeps these addresses from reaching later tests.
    LoadWebLinks();
    setShell(nullptr);
}

// The desktop's opener (xdg-open) says by its exit code whether anything
// showed the page; when nothing did, the user is told, with the help file's
// place.  A stand-in opener on the PATH plays the desktop.
TEST_F(OptionsTest, HelpAndWebPagesThatNothingShowsAreSaid) {
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("opened"));
    auto opener = [&](int exitCode) {
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n").arg(log).arg(exitCode).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    installDesktopServices();  // the editor's own help and browser
    // Must follow installDesktopServices(), which installs real message boxes; those would wait
    // for a user.
    setPrompts(boxes);
    ItemWriter w;
    w.str(QStringLiteral("https://example.org/")).endLine();
    ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QStringLiteral("weblinks.ini"), w.bytes()));
    LoadWebLinks();
    auto waitForBoxes = [&](size_t n) {
        // The opener ends some time after the click, so this waits up to 500 times 10 ms while
        // events run, and leaves early once n boxes are there.
        for (int i = 0; i < 500 && boxes->shown().size() < n; ++i) QTest::qWait(10);
        return boxes->shown().size();
    };

    // No browser: the opener fails, and the box says so and where the page is.
    opener(3);
    click("ZQXTBZ");
    ASSERT_EQ(waitForBoxes(1), 1u);
    EXPECT_TRUE(boxes->shown()[0].text.contains(helpPagePath())) << boxes->shown()[0].text.toStdString();
    EXPECT_TRUE(boxes->shown()[0].text.contains(QStringLiteral("瀏覽器")));
    click("fwzyy");
    ASSERT_EQ(waitForBoxes(2), 2u);
    EXPECT_EQ(boxes->shown()[1].text, webPageFailureText(QStringLiteral("https://example.org/")));

    // A browser that shows them: no box.
    opener(0);
    click("ZQXTBZ");
    click("fwzyy");
    QFile opened(log);
    for (int i = 0; i < 500; ++i) {
        QTest::qWait(10);
        if (opened.open(QIODevice::ReadOnly)) {
            // Four lines are awaited: two from the failed openings above and two from these.
            if (opened.readAll().count('\n') >= 4) break;
            opened.close();
        }
    }
    opened.close();
    // A box that comes wrongly would come late, so it is given a moment before the count is taken.
    QTest::qWait(50);
    EXPECT_EQ(boxes->shown().size(), 2u);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const QList<QByteArray> urls = opened.readAll().split('\n');
    // Four lines that each end in a newline split into five pieces, the last one empty, hence "at
    // least".
    ASSERT_GE(urls.size(), 4);
    // The two openers run side by side: either may write its line first.
    QStringList shown{QUrl(QString::fromUtf8(urls[2])).toString(), QUrl(QString::fromUtf8(urls[3])).toString()};
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QUrl::fromLocalFile(helpPagePath()).toString(), QStringLiteral("https://example.org/")}));

    // The environment belongs to the process, so the old PATH is put back for the tests that
    // follow.
    qputenv("PATH", path);
    QFile::remove(ProgramFolder() + QStringLiteral("weblinks.ini"));
    LoadWebLinks();
    setShell(nullptr);
    setNet(nullptr);
    setHelp(nullptr);
}

TEST_F(OptionsTest, TheHelpMenuShowsTheAboutBoxUntilItIsClicked) {
    bool seen = false;
    // Queued before the click, because the click does not return while the box is open; the timer
    // fires inside it and presses the mouse on the box.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmAbout") && w->isVisible()) {
                seen = true;
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &press);
            }
    });
    click("bbsm2");  // returns when the box has closed
    EXPECT_TRUE(seen);
}

// Uses no fixture, as no window is needed: it looks at which classes stand behind the service
// accessors after the install.
TEST(DesktopServices, TheEditorInstallsTheRealNetworkBrowserAndBoxes) {
    installDesktopServices();
    EXPECT_NE(dynamic_cast<QtNet*>(&net()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopShell*>(&shell()), nullptr);
    EXPECT_NE(dynamic_cast<QtPrompts*>(&prompts()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopHelp*>(&help()), nullptr);
    // An empty address asks nothing of the network and opens nothing.
    bool called = false;
    // `called` turns true only if the callback runs and is given no body, so one flag checks both.
    net().fetchText(QString(), [&called](std::optional<QByteArray> body) { called = !body; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(called);
    EXPECT_FALSE(shell().openWebAddress(QString()));
    setNet(nullptr);
    setShell(nullptr);
    setHelp(nullptr);
    // Scripted prompts are put in place rather than null, so no later test meets the real message
    // boxes.
    setPrompts(std::make_shared<ScriptedPrompts>());
}
