#include "app_test_support.h"

#include "app/mainwindow.h"
#include "platform/midiout.h"
#include "platform/help.h"
#include "platform/dialogs.h"
#include "model/scorefile.h"
#include "model/inifile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QTemporaryDir>

using namespace lumi;

namespace {


void collect(QMenu* menu, QStringList& dead) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        // Items the design gives no command: kept for their place in the menu.
        static const QStringList withoutCommand = {QStringLiteral("dysz"), QStringLiteral("wndy"),
                                                   QStringLiteral("zhwrtf"), QStringLiteral("zidon"),
                                                   QStringLiteral("soudo")};
        if (withoutCommand.contains(a->objectName())) continue;
        if (a->menu()) {
            collect(a->menu(), dead);
            continue;
        }
        // An action answers when something listens to its click; taking the
        // listeners away says whether there were any (the window is thrown away after).
        // The menu itself listens to every item; that one does not count.
        QObject::disconnect(a, &QAction::triggered, menu, nullptr);
        if (!QObject::disconnect(a, &QAction::triggered, nullptr, nullptr))
            dead << a->objectName() + QLatin1Char(' ') + a->text();
    }
}

}  // namespace

using MenusTest = AppTest;

// Every item of every menu has a handler: none is left that does nothing.
TEST_F(MenusTest, NoMenuItemIsDead) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    QStringList dead;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu()) collect(top->menu(), dead);
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QStringLiteral("\n")).toStdString();
}

TEST_F(MenusTest, TheHelpOverviewShowsTheHelpPage) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    auto recorder = std::make_shared<RecordingHelp>();
    setHelp(recorder);
    window->menuItem(QStringLiteral("ZQXTBZ"))->trigger();
    EXPECT_EQ(recorder->shown, std::vector<int>{RecordingHelp::kContents});
    setHelp(nullptr);
}

// Opening a file that is no score, through the menu of the started window:
// the user is told, and the score that was open stays as it was, bar lines,
// title, name and changes alike.
TEST_F(MenusTest, AFailedOpenLeavesTheOpenScoreAsItWas) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    auto files = std::make_shared<ScriptedDialogs>();
    setDialogs(files);
    model().WorkTitle = QStringLiteral("mine");
    model().ScoreFileName = inFolder(QStringLiteral("mine.mjp"));
    const QByteArray before = scoreFileBytes();
    const QString letter = inFolder(QStringLiteral("letter.mjp"));
    QFile f(letter);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"Dear friend\",\r\n");
    f.close();
    for (const QString& file : {letter, inFolder(QStringLiteral("missing.mjp"))}) {
        files->scriptOpen(file);
        const size_t shown = boxes->shown().size();
        window->menuItem(QStringLiteral("m12"))->trigger();
        ASSERT_EQ(boxes->shown().size(), shown + 1) << file.toStdString();
        EXPECT_TRUE(boxes->shown().back().text.contains(file));
        EXPECT_EQ(scoreFileBytes(), before) << file.toStdString();
        EXPECT_EQ(model().ScoreFileName, inFolder(QStringLiteral("mine.mjp")));
    }
    EXPECT_TRUE(boxes->shown()[boxes->shown().size() - 2].text.startsWith(QStringLiteral("此文件不是樂譜文件")));
    EXPECT_EQ(model().RecentMenuCaptions[0], QString::fromUtf8(kEmptySlot));
    EXPECT_EQ(files->pending(), 0);
    setDialogs(nullptr);
}
