// The print run: pages counted and laid out, through the printer path into
// PDF files and page pictures, and the print, preview and EPS verbs.
#include "layout_test_support.h"

#include "layout/printing.h"
#include "model/model.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>

using namespace lumi;

TEST(PageCount, FollowsTheLastLineAndLinesPerPage) {
    struct Case {
        int lastLine, perPage, lastPage;
    } cases[] = {
        {15, 8, 1}, {15, 12, 1}, {15, 16, 0}, {0, 8, 0}, {7, 8, 0}, {8, 8, 1},
        {16, 8, 2}, {23, 12, 1}, {24, 12, 2}, {31, 16, 1}, {1991, 16, 124},
        {15, 0, 1},  // a stored 0 counts as 8
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastPageIndex(c.lastLine, c.perPage), c.lastPage) << c.lastLine << " at " << c.perPage;
}

TEST_F(LayoutTest, LinesPerPageZeroCountsAsEightInThePageCount) {
    model().Settings[S::LinesPerPage] = 0;  // a new score's state
    model().Settings[S::LastLine] = 15;
    EXPECT_EQ(linesPerPage(), 8);
    EXPECT_EQ(pageCount(), 2);
}

TEST_F(LayoutTest, PrintVerbWritesOnePdfPagePerPrintedPage) {
    const QString score = writeScore(16);
    struct Case {
        QStringList options;
        int pages;
    } cases[] = {
        {{}, 2},
        {{"--lines", "12"}, 2},
        {{"--lines", "16"}, 1},
        {{"--paper", "16k", "--lines", "12"}, 2},
    };
    for (const Case& c : cases) {
        const QString pdf = path(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        const ToolRun r = tool(QStringList{"print", score, pdf} + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(pdfPages(pdf), c.pages) << c.options.join(' ').toStdString();
    }
}

TEST_F(LayoutTest, PrintedPdfHoldsTextAndEmbeddedFontsAtPaperSize) {
    const QString score = writeScore(12);
    const QString pdf = path(QStringLiteral("song.pdf"));
    ASSERT_EQ(tool({"print", score, pdf, "--paper", "16k", "--start-page", "7"}).exitCode, 0);
    // Text, not a picture of the page: the lyric, the composer and the page numbers read back.
    const ToolRun text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("歌詞第1行")));
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("作曲：張三")));
    const QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].trimmed().endsWith(QStringLiteral("7")));
    EXPECT_TRUE(pages[1].trimmed().endsWith(QStringLiteral("8")));
    // Every font embedded, the music font among them: its glyphs are text of
    // that font, not each one's outline drawn again, which made files and
    // print runs several times larger.
    const ToolRun fonts = run(QStringLiteral("pdffonts"), {pdf});
    const QList<QByteArray> rows = fonts.out.split('\n').mid(2);
    int embedded = 0;
    bool music = false;
    for (const QByteArray& row : rows) {
        if (row.trimmed().isEmpty()) continue;
        EXPECT_TRUE(row.contains(" yes ")) << row.toStdString();
        music = music || row.contains("Lxfont1");
        ++embedded;
    }
    EXPECT_GE(embedded, 2);
    EXPECT_TRUE(music) << fonts.out.toStdString();
    const ToolRun info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.out.contains("553 x 765 pts")) << info.out.toStdString();  // 195 x 270 mm
}

TEST_F(LayoutTest, PrintVerbRefusesWhatThePageSetupRefuses) {
    const QString score = writeScore(4);
    const ToolRun r = tool({"print", score, path(QStringLiteral("x.pdf")), "--paper", "16k", "--lines", "16"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("16K"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
    EXPECT_NE(tool({"print", score, path(QStringLiteral("x.pdf")), "--lines", "10"}).exitCode, 0);
}

TEST_F(LayoutTest, PreviewVerbWritesThePagePictureAtPaperSize) {
    const QString score = writeScore(16);
    const QString png = path(QStringLiteral("p1.png"));
    ASSERT_EQ(tool({"preview", score, "1", png}).exitCode, 0);
    const QImage page(png);
    EXPECT_EQ(page.size(), QSize(11910 / 15, 16845 / 15));
    // The second page shows notes: dark ink in the upper half, none at the very edges.
    int ink = 0;
    for (int y = 0; y < page.height() / 2; ++y)
        for (int x = 0; x < page.width(); ++x) ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 500);
    EXPECT_NE(tool({"preview", score, "2", png}).exitCode, 0);  // pages 0 and 1 only
}

TEST_F(LayoutTest, EachPageShowsItsOwnLines) {
    fillScore(16);
    model().lineText(8) = QStringLiteral("XXXXXXXXXXXXXXXX");
    auto inkOf = [](const QImage& img) {
        qint64 n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    const QImage first = renderPagePicture(0, 1);
    const QImage second = renderPagePicture(1, 2);
    EXPECT_GT(inkOf(first), 1000);
    EXPECT_GT(inkOf(second), 1000);
    EXPECT_NE(first, second);
    // The page draw leaves the window's view as it was.
    EXPECT_EQ(model().Settings[S::FirstVisibleRow], 0);
    EXPECT_EQ(model().PrintMode, 0);
}

TEST_F(LayoutTest, EpsOfOnePageHasVectorOutlines) {
    fillScore(8);
    const QString eps = path(QStringLiteral("page.eps"));
    const PrintReport r = writeEps(eps, 0, 0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile f(eps);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(200);
    EXPECT_TRUE(head.startsWith("%!PS-Adobe")) << head.toStdString();
    EXPECT_TRUE(head.contains("EPSF"));
    EXPECT_FALSE(writeEps(path(QStringLiteral("no/such/folder/x.eps")), 0, 0).ok);
}

TEST_F(LayoutTest, PageNumbersFollowTheirSwitch) {
    fillScore(9);
    model().Settings[S::PageNumbersOff] = 1;
    const QString pdf = path(QStringLiteral("nonumbers.pdf"));
    ASSERT_TRUE(printToPdf(pdf, 0).ok);
    const ToolRun text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    const QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].trimmed().endsWith(QStringLiteral("歌詞第9行"))) << pages[1].toStdString();
}

namespace {
// A printer that gives up when the second page starts.
class FailingPrinter : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    bool newPage() override { return false; }
};
}  // namespace

TEST_F(LayoutTest, APrinterFailingMidJobIsReported) {
    fillScore(20);
    FailingPrinter printer(path(QStringLiteral("failing.pdf")));
    const PrintReport r = printPages(printer, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pages, 1);
    EXPECT_TRUE(r.error.contains(QStringLiteral("第2頁"))) << r.error.toStdString();
}
