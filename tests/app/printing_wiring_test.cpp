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
#include "model/cellcodes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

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

// A note on a score line, as the editor writes one.
void writeNote(int line) {
    ensureGridLines(line + 16);
    model().ScoreGrid(5, Row::Melody, line).Code = CellCode::Note;
    model().ScoreGrid(5, Row::Melody, line).Degree = 4;
    model().ScoreGrid(5, Row::FillCounter, line).Code += 1;
}

// The right edge of a picture's ink.
double inkRight(const QImage& img) {
    int right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() - 1; x > right; --x)
            if (qGray(img.pixel(x, y)) < 200) right = x;
    return right + 1.0;
}

// A click delivered to whatever widget of the window lies under the target's centre.
void clickOn(QWidget* window, QWidget* target) {
    const QPoint at = target->mapTo(window, target->rect().center());
    QWidget* under = window->childAt(at);
    ASSERT_EQ(under, target);
    const QPointF local = under->mapFrom(window, at);
    QMouseEvent press(QEvent::MouseButtonPress, local, under->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(under, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, under->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(under, &release);
}

void keyTo(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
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
    // Lines of notes over the first page, with a title.
    static void fillScoreForPrinting() {
        model().WorkTitle = QStringLiteral("山歌");
        for (int l = 0; l < 8; ++l)
            for (int c = 4; c < 50; c += 3) {
                model().ScoreGrid(c, Row::Melody, l).Code = CellCode::Note;
                model().ScoreGrid(c, Row::Melody, l).Degree = static_cast<uint8_t>(1u << ((c + l) % 7));
                model().ScoreGrid(c, Row::FillCounter, l).Code = 1;
            }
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
    writeNote(8);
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
    writeNote(16);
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
    // The narrower page fits the view as it is, with no sideways scrolling.
    EXPECT_EQ(p.shownScale(), 1.0);
    EXPECT_EQ(p.picture()->size(), QSize(11060 / 15, 15313 / 15));
    EXPECT_EQ(p.hBar()->maximum(), 0);
    EXPECT_GT(p.vBar()->maximum(), 0);
    EXPECT_EQ(model().Settings[PS::Refreshing], 0);
}

TEST_F(PrintingWiringTest, PreviewShowsTheWholePageWidthAndPaintsOnlyInsideItsView) {
    fillScoreForPrinting();
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    PrintShowWindow& p = printShow();
    ASSERT_TRUE(p.isVisible());
    QApplication::processEvents();
    for (const int width : {p.width(), 600, 460}) {
        p.resize(width, p.height());
        QApplication::processEvents();
        const std::string at = "window width " + std::to_string(width);
        const QRect view = p.view()->geometry();
        // The view lies inside the window, clear of both bars and the buttons.
        EXPECT_TRUE(p.rect().contains(view)) << at;
        EXPECT_FALSE(view.intersects(p.hBar()->geometry())) << at;
        EXPECT_FALSE(view.intersects(p.vBar()->geometry())) << at;
        EXPECT_FALSE(view.intersects(p.button(1)->geometry())) << at;
        // The page is the view's child, so nothing of it is painted outside it,
        // and its whole width is seen: nothing to scroll sideways.
        ASSERT_EQ(p.picture()->parentWidget(), p.view());
        const QRect page = p.picture()->geometry();
        EXPECT_GE(page.left(), 0) << at;
        EXPECT_LE(page.right(), view.width() - 1) << at;
        EXPECT_EQ(p.hBar()->maximum(), 0) << at;
        EXPECT_LE(p.shownScale(), 1.0);
        EXPECT_NEAR(page.width(), 794 * p.shownScale(), 1.0) << at;
        // A smaller page is the whole page made smaller, not a part of it:
        // its ink ends as far right, in proportion, as on the page picture.
        const QImage shown = p.picture()->pixmap().toImage();
        EXPECT_EQ(p.picture()->pixmap().deviceIndependentSize().toSize(), page.size()) << at;
        EXPECT_GT(darkPixels(shown), 500) << at;
        EXPECT_NEAR(inkRight(shown) / shown.width(), inkRight(p.pageImage()) / p.pageImage().width(), 0.01) << at;
        // The bar's end key brings the page's foot into the view, its home key the head.
        keyTo(p.vBar(), Qt::Key_End);
        EXPECT_EQ(p.vBar()->value(), p.vBar()->maximum()) << at;
        if (p.vBar()->maximum() > 0) EXPECT_LT(p.picture()->y(), 0) << at;
        EXPECT_LE(p.picture()->geometry().bottom(), view.height() - 1) << at;
        // Under the horizontal bar the window shows no white of the page.
        const QImage shot = p.grab().toImage();
        int white = 0;
        for (int y = p.hBar()->geometry().bottom() + 1; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) white += shot.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_EQ(white, 0) << at;
        keyTo(p.vBar(), Qt::Key_Home);
        EXPECT_GT(p.picture()->y(), 0) << at;
    }
    EXPECT_LT(p.shownScale(), 0.6);  // the narrowest window shows a smaller page
    // What is saved and printed as it is stays the page at paper size.
    EXPECT_EQ(p.pageImage().size() / p.pageImage().devicePixelRatio(), QSize(794, 1123));
}

TEST_F(PrintingWiringTest, PreviewAndPrintEndAtTheLastPageWithMusic) {
    setPrintersInstalledForTesting(false);
    auto printedPages = [&](const QString& name) {
        const QString pdf = dir.filePath(name);
        files->scriptSave(pdf);
        answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->okButton()->click(); });
        window->menuItem(QStringLiteral("精密打印"))->trigger();
        return pdfPages(pdf);
    };
    // A new score: sixteen lines of bar lines and nothing else.
    window->menuItem(QStringLiteral("opennew"))->trigger();
    ASSERT_EQ(model().Settings[S::LastLine], 15);
    ASSERT_EQ(model().ScoreGrid.code(14, Row::BarRow, 15), CellCode::BarLine);
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    PrintShowWindow& p = printShow();
    clickOn(&p, p.button(8));  // "下頁"
    EXPECT_EQ(model().Settings[PS::PreviewPage], 0);
    EXPECT_EQ(printedPages(QStringLiteral("new.pdf")), 1);
    // A note on line 9 of a score grown to 48 lines: two pages of eight.
    model().Settings[S::LastLine] = 47;
    writeNote(9);
    for (int i = 0; i < 4; ++i) clickOn(&p, p.button(8));
    EXPECT_EQ(model().Settings[PS::PreviewPage], 1);
    clickOn(&p, p.button(9));  // "上頁"
    EXPECT_EQ(model().Settings[PS::PreviewPage], 0);
    EXPECT_EQ(printedPages(QStringLiteral("song.pdf")), 2);
    EXPECT_EQ(boxes->unexpected(), 0);
    EXPECT_EQ(files->unexpected(), 0);
}

TEST_F(PrintingWiringTest, PrintAndPictureTargetsThatAreNoRegularFileAreRefusedWithTheCause) {
    model().Settings[S::LastLine] = 7;
    writeNote(2);
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    size_t seen = boxes->shown().size();
    // One box, naming the cause, for each attempt.
    const auto refused = [&](const QString& title) {
        ASSERT_EQ(boxes->shown().size(), seen + 1);
        seen = boxes->shown().size();
        EXPECT_TRUE(boxes->shown().back().title.startsWith(title)) << boxes->shown().back().title.toStdString();
        EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("它不是普通文件")))
            << boxes->shown().back().text.toStdString();
    };
    // No printer: the print run's file is asked for and refused, without a
    // question whose Yes would then hang on the pipe.
    setPrintersInstalledForTesting(false);
    files->scriptSave(fifo);
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->okButton()->click(); });
    window->menuItem(QStringLiteral("精密打印"))->trigger();
    refused(QStringLiteral("精密打印"));
    // Printing to a file chosen in the print dialog.
    setPrintersInstalledForTesting(true);
    files->scriptPrintToPdf(fifo);
    answerModal(QStringLiteral("指定页码"), [](QWidget* w) { static_cast<StartPageDialog*>(w)->okButton()->click(); });
    window->menuItem(QStringLiteral("精密打印"))->trigger();
    refused(QStringLiteral("精密打印"));
    window->menuItem(QStringLiteral("dyyp"))->trigger();
    files->scriptPrintToPdf(fifo);
    printShow().Command4_Click();
    refused(QStringLiteral("萬能打印"));
    files->scriptSave(fifo);
    printShow().Command2_Click();
    refused(QStringLiteral("輸出圖片"));
    files->scriptSave(fifo);
    window->menuItem(QStringLiteral("scEPS"))->trigger();
    refused(QStringLiteral("輸出EPS"));
    EXPECT_EQ(boxes->unexpected(), 0);
    EXPECT_EQ(files->unexpected(), 0);
    // The pipe is still a pipe, and no temporary file is left beside it.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe.pdf")});
}
