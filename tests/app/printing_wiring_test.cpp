// The page layout in the started editor: the tabs and the print menu items
// run the page setup, the preview and the print run, with the services the
// app installs.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "editing/edithost.h"
#include "layout/layout_windows.h"
#include "layout/small_dialogs.h"
#include "layout/tooldialogs_layout.h"
#include "platform/dialogs.h"
#include "platform/midiout.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {


// Answers the next modal window with the given design name.
void answerModal(const QString& name, std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [name, answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            answerModal(name, answer);
            return;
        }
        EXPECT_EQ(w->objectName(), name);
        answer(w);
    });
}

int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

class PrintingWiringTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        files = std::make_shared<ScriptedDialogs>();
        setDialogs(files);
        ASSERT_TRUE(dir.isValid());
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
        window->show();
    }
    void TearDown() override {
        unloadPrintShow();
        setPrintersInstalledForTesting(std::nullopt);
        window.reset();
        setServices(nullptr);
    }
    QTabBar* tabs() const { return window->findChild<QTabBar*>(QStringLiteral("TabStrip1")); }
    QTemporaryDir xdg, dir;
    std::shared_ptr<ScriptedDialogs> files;
    std::unique_ptr<Form1> window;
};

}  // namespace

TEST_F(PrintingWiringTest, TheAppInstallsTheLayoutsWindowsAndServices) {
    EXPECT_NE(dynamic_cast<LayoutToolDialogs*>(&toolDialogs()), nullptr);
    // The new-score reset at start reached the page setup through the app's services.
    EXPECT_TRUE(seZiWindowExists());
    answerModal(QStringLiteral("Form8"), [](QWidget* w) {
        auto* d = static_cast<KeyChooserDialog*>(w);
        d->keyButton(1)->click();  // 1=G
        d->okButton()->click();
    });
    EXPECT_EQ(toolDialogs().chooseKey(), 9);
}

TEST_F(PrintingWiringTest, PreviewMenuShowsThePageAndTurnsPages) {
    model().Settings[S::LastLine] = 15;
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    ASSERT_TRUE(printShowExists());
    PrintShowWindow& p = printShow();
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(p.pageImage().size() / p.pageImage().devicePixelRatio(), QSize(794, 1123));
    p.Command9_Click();  // page 0: nothing
    EXPECT_EQ(model().Settings[PS::PreviewPage], 0);
    p.Command8_Click();
    p.Command8_Click();  // two pages of eight lines: stays on page 1
    EXPECT_EQ(model().Settings[PS::PreviewPage], 1);
    p.button(1)->click();  // back
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PrintingWiringTest, SavePictureAsksForTheNameAndBeforeReplacing) {
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    PrintShowWindow& p = printShow();
    const QString bmp = dir.filePath(QStringLiteral("作曲图片0.bmp"));
    files->scriptSave(bmp);
    p.Command2_Click();
    ASSERT_EQ(files->shown().size(), 1u);
    EXPECT_TRUE(files->shown().back().initialName.endsWith(QStringLiteral("作曲图片0.bmp")));
    EXPECT_EQ(QImage(bmp).size(), QSize(794, 1123));
    // An existing file is replaced only when the user says so.
    QFile::resize(bmp, 10);
    files->scriptSave(bmp);
    boxes->script(PromptAnswer::No);
    p.Command2_Click();
    EXPECT_EQ(QFileInfo(bmp).size(), 10);
    // A failed write says so.
    files->scriptSave(dir.filePath(QStringLiteral("missing/folder/x.bmp")));
    p.Command2_Click();
    EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("無法寫入")));
    EXPECT_EQ(boxes->unexpected(), 0);
}

TEST_F(PrintingWiringTest, UniversalPrintPrintsOnlyWhenTheDialogIsAccepted) {
    setPrintersInstalledForTesting(true);
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    files->scriptCancel(DialogKind::Print);
    printShow().Command4_Click();
    const QString pdf = dir.filePath(QStringLiteral("picture.pdf"));
    files->scriptPrintToPdf(pdf);
    printShow().Command4_Click();
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(files->unexpected(), 0);
}

TEST_F(PrintingWiringTest, PrintCommandAsksTheStartPageThenPrintsEveryPage) {
    model().Settings[S::LastLine] = 23;  // three pages of eight
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    // With no printer installed the run goes to a PDF file.
    setPrintersInstalledForTesting(false);
    files->scriptSave(pdf);
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) {
        auto* d = static_cast<StartPageDialog*>(w);
        d->textBox()->setText(QStringLiteral("4"));
        d->okButton()->click();
    });
    window->menuItem(QStringLiteral("精密打印"))->trigger();
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_EQ(files->unexpected(), 0);
    // With a printer, the print dialog; the tab runs the same command.
    setPrintersInstalledForTesting(true);
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    files->scriptPrintToPdf(second);
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->okButton()->click(); });
    emit tabs()->tabBarClicked(0);  // "打印樂曲"
    EXPECT_EQ(pdfPages(second), 3);
    // A cancelled print dialog prints nothing and says nothing.
    files->scriptCancel(DialogKind::Print);
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->cancelButton()->click(); });
    window->menuItem(QStringLiteral("精密打印"))->trigger();
    EXPECT_EQ(boxes->unexpected(), 0);
}

TEST_F(PrintingWiringTest, PageSetupTabOpensTheWindowAnewAndEpsWritesThePage) {
    model().Settings[S::LinesPerPage] = 12;
    seZiWindow();  // exists since the start, with the settings of then
    answerModal(QStringLiteral("SeZiWindow"), [](QWidget* w) {
        auto* d = static_cast<SeZiWindowDialog*>(w);
        EXPECT_TRUE(d->linesOption(1)->isChecked());
        d->reject();
    });
    emit tabs()->tabBarClicked(1);  // "屏幕設置"
    EXPECT_FALSE(seZiWindowExists());
    const QString eps = dir.filePath(QStringLiteral("page.eps"));
    files->scriptSave(eps);
    window->menuItem(QStringLiteral("scEPS"))->trigger();
    QFile f(eps);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(20).startsWith("%!PS-Adobe"));
}

TEST_F(PrintingWiringTest, LineButtonsTextToolAndMenuItemsOpenTheRealDialogs) {
    // The line-settings button of the second shown row.
    answerModal(QStringLiteral("行设置Dialog"), [](QWidget* w) {
        static_cast<LineSettingsDialog*>(w)->spacingBar()->setValue(150);
        w->close();
    });
    window->lineButton(1)->click();
    EXPECT_EQ(model().LineSettings[1].ExtraSpacing, 150);
    EXPECT_EQ(model().LineSettings[1].BandHeight, model().LinePitch + 150);
    // The text tool's window.
    form10().unload();
    answerModal(QStringLiteral("Form10"), [](QWidget* w) {
        auto* t = static_cast<TextEntryWindow*>(w);
        t->textBox()->setPlainText(QStringLiteral("dolce"));
        t->okButton()->click();
    });
    toolDialogs().showTextEntry(3000, 3000);
    EXPECT_EQ(form10().Text1, QStringLiteral("dolce"));
    // "設置作詞作曲" from the menu.
    answerModal(QStringLiteral("Sezi2"), [](QWidget* w) {
        auto* d = static_cast<CreditsDialog*>(w);
        d->lyricistBox()->setText(QStringLiteral("作詞：王五"));
        d->okButton()->click();
    });
    window->menuItem(QStringLiteral("SZZCZQ"))->trigger();
    EXPECT_EQ(model().LyricistText, QStringLiteral("作詞：王五"));
}

TEST_F(PrintingWiringTest, PreviewTabShowsThePreviewAndAFailingPrintSaysSo) {
    emit tabs()->tabBarClicked(2);  // "排版效果"
    ASSERT_TRUE(printShowExists());
    EXPECT_TRUE(printShow().isVisible());
    printShow().close();
    QApplication::processEvents();
    setPrintersInstalledForTesting(false);
    files->scriptSave(dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->okButton()->click(); });
    window->menuItem(QStringLiteral("精密打印"))->trigger();
    ASSERT_FALSE(boxes->shown().empty());
    EXPECT_EQ(boxes->shown().back().title, QStringLiteral("精密打印"));
    EXPECT_EQ(boxes->unexpected(), 0);
}

TEST_F(PrintingWiringTest, SixteenKAndRefreshGiveAPagePictureOfThatPaper) {
    seZiWindow().Option1_Click(1);
    seZiWindow().Command1_Click();  // "刷 新": sizes the picture, repaints, runs the preview
    ASSERT_TRUE(printShowExists());
    PrintShowWindow& p = printShow();
    EXPECT_EQ(p.pageImage().size() / p.pageImage().devicePixelRatio(), QSize(11060 / 15, 15313 / 15));
    EXPECT_EQ(p.vBar()->maximum(), std::max(0, 15313 - p.height() * 15 + 1500));
    EXPECT_EQ(p.hBar()->maximum(), std::max(0, 11060 - p.width() * 15));
    EXPECT_EQ(model().Settings[PS::Refreshing], 0);
}
