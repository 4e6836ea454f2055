// The print run: pages counted and laid out, through the printer path into
// PDF files and page pictures, and the print, preview and EPS verbs.
#include "layout_test_support.h"

#include "layout/printing.h"
#include "model/linemaps.h"
#include "model/model.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <functional>

#include <sys/stat.h>

#include "platform/files.h"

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
    fillScore(16);
    model().Settings[S::LinesPerPage] = 0;  // a new score's state
    EXPECT_EQ(linesPerPage(), 8);
    EXPECT_EQ(pageCount(), 2);
}

namespace {
// The bar lines a score writes by itself into its empty lines: four bars a line.
void barLinesOnEveryLine() {
    Model& m = model();
    const int last = m.Settings.whole(S::LastLine);
    ensureGridLines(last + 16);
    for (int l = 0; l <= last; ++l)
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
            if ((c - m.FirstColumn + 2) % 14 == 0) {
                m.ScoreGrid(c, Row::BarRow, l).Code = CellCode::BarLine;
                m.ScoreGrid(c, Row::FillCounter, l).Code = 1;
            }
}
void writeCell(int column, int row, int line, int16_t code, uint8_t degree = 0) {
    ScoreCell& cell = model().ScoreGrid(column, row, line);
    cell.Code = code;
    cell.Degree = degree;
    model().ScoreGrid(column, Row::FillCounter, line).Code += 1;
}
}  // namespace

TEST_F(LayoutTest, PagesEndAtTheLastPageWithMusicOrText) {
    struct Case {
        const char* what;
        int voices, lastLine;
        std::function<void()> write;
        int pagesAt8, pagesAt12, pagesAt16;
    } cases[] = {
        {"nothing but bar lines", 1, 31, [] {}, 1, 1, 1},
        {"a note on line 9", 1, 31, [] { writeCell(5, Row::Melody, 9, CellCode::Note, 4); }, 2, 1, 1},
        {"a rest on line 20", 1, 47, [] { writeCell(7, Row::Melody, 20, CellCode::Note, 128); }, 3, 2, 2},
        {"a lyric on line 17", 1, 31, [] { model().lineText(17) = QStringLiteral("歌詞"); }, 3, 2, 2},
        {"only blanks in a line text", 1, 31, [] { model().lineText(17) = QStringLiteral(" \r\n "); }, 1, 1, 1},
        {"a text cell on line 12", 1, 31, [] {
             writeCell(9, 12, 12, CellCode::TextCell);
             model().ScoreGrid(9, 12, 12).Text = QStringLiteral("rit.");
         }, 2, 2, 1},
        {"a repeat sign on line 8", 1, 31, [] { writeCell(17, Row::BarRow, 8, CellCode::RepeatStart); }, 2, 1, 1},
        {"a key change on line 16", 1, 31, [] { writeCell(model().FirstColumn, Row::KeyCell, 16, CellCode::KeyCell, 9); }, 3, 2, 2},
        // A system prints whole: the note in the first part of the third
        // system of four parts brings that system's four lines.
        {"a note in part 1 of system 3", 4, 31, [] { writeCell(5, Row::Melody, 8, CellCode::Note, 2); }, 2, 1, 1},
        {"a note in part 4 of system 3", 4, 31, [] { writeCell(5, Row::Melody, 11, CellCode::Note, 2); }, 2, 1, 1},
        {"a note in the last line", 1, 31, [] { writeCell(5, Row::Melody, 31, CellCode::Note, 2); }, 4, 3, 2},
    };
    for (const Case& c : cases) {
        Newclear();
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = static_cast<float>(c.voices);
        s[S::LastLine] = static_cast<float>(c.lastLine);
        barLinesOnEveryLine();
        c.write();
        const int expected[] = {c.pagesAt8, c.pagesAt12, c.pagesAt16};
        const int lines[] = {8, 12, 16};
        for (int k = 0; k < 3; ++k) {
            s[S::LinesPerPage] = static_cast<float>(lines[k]);
            EXPECT_EQ(pageCount(), expected[k]) << c.what << " at " << lines[k] << " lines a page";
        }
    }
    // Lyrics switched off print nothing of the line text.
    Newclear();
    model().Settings[S::LastLine] = 31;
    model().lineText(17) = QStringLiteral("歌詞");
    model().Settings[S::LyricsOff] = 1;
    EXPECT_EQ(pageCount(), 1);
}

TEST_F(LayoutTest, PrintAndPreviewVerbsStopAtTheLastPageWithMusic) {
    // A song written on lines 0 to 9 of a score grown to 32 lines.
    fillScore(10);
    model().Settings[S::LastLine] = 31;
    barLinesOnEveryLine();
    const QString song = path(QStringLiteral("song.mjp"));
    ASSERT_TRUE(SaveMus(song));
    Newclear();
    barLinesOnEveryLine();
    const QString empty = path(QStringLiteral("empty.mjp"));
    ASSERT_TRUE(SaveMus(empty));
    struct Case {
        QString score;
        QStringList options;
        int pages;
    } cases[] = {
        {song, {}, 2}, {song, {"--lines", "12"}, 1}, {song, {"--paper", "16k"}, 2}, {empty, {}, 1}, {empty, {"--lines", "16"}, 1},
    };
    for (const Case& c : cases) {
        const QString pdf = path(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        const ToolRun r = tool(QStringList{"print", c.score, pdf} + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QByteArray("pages ") + QByteArray::number(c.pages))) << r.out.toStdString();
        EXPECT_EQ(pdfPages(pdf), c.pages) << c.options.join(' ').toStdString();
        // The last page shows music, not only its number.
        const ToolRun text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        const QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        if (c.score == song) {
            ASSERT_EQ(pages.size(), c.pages);
            EXPECT_TRUE(pages.back().contains(QStringLiteral("歌詞第10行"))) << pages.back().toStdString();
        }
    }
    const QString png = path(QStringLiteral("page.png"));
    EXPECT_EQ(tool({"preview", song, "1", png}).exitCode, 0);
    const ToolRun beyond = tool({"preview", song, "2", png});
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_TRUE(beyond.err.contains("2 pages")) << beyond.err.toStdString();
    EXPECT_EQ(tool({"preview", empty, "0", png}).exitCode, 0);
    EXPECT_EQ(tool({"preview", empty, "1", png}).exitCode, 2);
}

namespace {
// The margins of a page's ink, in pixels at 72 dots an inch, from a
// grey-scale picture pdftoppm made.
struct Margins {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Margins inkMargins(const QString& pgm) {
    QFile f(pgm);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    // "P5\n<w> <h>\n255\n" then the pixels.
    const QList<QByteArray> head = all.left(64).simplified().split(' ');
    if (head.size() < 4 || head[0] != "P5") return {};
    const int w = head[1].toInt(), h = head[2].toInt();
    const char* px = all.constData() + all.size() - static_cast<qsizetype>(w) * h;
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (static_cast<unsigned char>(px[y * w + x]) < 160) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, w - 1 - x1, y0, h - 1 - y1};
}
}  // namespace

TEST_F(LayoutTest, EveryPaperKeepsMarginsAPrinterCanPrint) {
    fillScore(24);
    model().WorkTitle = QStringLiteral("山歌");
    const QString score = path(QStringLiteral("full.mjp"));
    ASSERT_TRUE(SaveMus(score));
    const int quarterInch = 18;  // at 72 dots an inch
    int a4Top = -1;
    for (const QStringList& options : {QStringList{"--paper", "a4"}, QStringList{"--paper", "a4", "--lines", "12"},
                                       QStringList{"--paper", "a4", "--lines", "16"}, QStringList{"--paper", "16k"},
                                       QStringList{"--paper", "16k", "--lines", "12"}}) {
        const QString name = options.join(QString()).remove(QLatin1Char('-'));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        ASSERT_EQ(tool(QStringList{"print", score, pdf} + options).exitCode, 0);
        ASSERT_EQ(run(QStringLiteral("pdftoppm"), {"-r", "72", "-gray", pdf, path(name)}).exitCode, 0);
        const QStringList pages = QDir(dir.path()).entryList({name + QStringLiteral("-*.pgm")}, QDir::Files, QDir::Name);
        ASSERT_GE(pages.size(), 2) << name.toStdString();
        for (const QString& page : pages) {
            const Margins m = inkMargins(path(page));
            const std::string where = page.toStdString();
            EXPECT_GE(m.left, quarterInch) << where;
            EXPECT_GE(m.right, quarterInch) << where;
            EXPECT_GE(m.top, quarterInch) << where;
            EXPECT_GE(m.bottom, quarterInch) << where;
        }
        // Every paper's first page keeps the title where A4 has it.
        const int top = inkMargins(path(pages.front())).top;
        if (a4Top < 0) a4Top = top;
        EXPECT_NEAR(top, a4Top, 1) << name.toStdString();
    }
}

TEST_F(LayoutTest, ANewScoreAfterSixteenKPrintsA4LikeAFreshStart) {
    fillScore(8);
    const QImage fresh = renderPagePicture(0, 1);
    const int top = model().TopOffset, left = model().LeftMargin;
    seZiWindow().Option1_Click(1);
    seZiWindow().Option2_Click(1);
    Newclear();
    EXPECT_EQ(model().PrintAdjust, (std::array<int32_t, 3>{0, 0, 105}));
    EXPECT_EQ(model().Settings[S::PaperSize], 0);
    EXPECT_EQ(model().TopOffset, top);
    EXPECT_EQ(model().LeftMargin, left);
    fillScore(8);
    EXPECT_EQ(renderPagePicture(0, 1), fresh);
}

TEST_F(LayoutTest, EpsOfAPagePastTheMusicIsTheLastPageWithMusic) {
    fillScore(10);
    model().Settings[S::LastLine] = 31;
    const QString past = path(QStringLiteral("past.eps")), last = path(QStringLiteral("last.eps"));
    ASSERT_TRUE(writeEps(past, 3, 0).ok);
    ASSERT_TRUE(writeEps(last, 1, 0).ok);
    auto body = [](const QString& f) {
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Past the header, which names the file and the time.
        QByteArray b = file.readAll();
        return b.mid(b.indexOf("%%EndComments"));
    };
    EXPECT_EQ(body(past), body(last));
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

TEST_F(LayoutTest, APrintRunNumbersTheMarkersOnceAndLeavesThemRight) {
    fillScore(40);
    Model& m = model();
    const int64_t before = m.MarkerNumbering.numberings;
    ASSERT_TRUE(printToPdf(path(QStringLiteral("five.pdf")), 0).ok);
    // Each page's lines get their start bars when first drawn; that writes
    // cells, but none a settings marker is made from.
    EXPECT_LE(m.MarkerNumbering.numberings - before, 1);
    std::vector<float> printed;
    for (int l = 0; l < 40; ++l)
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) printed.push_back(m.ScoreGrid.get(c, Row::BarRow, l).Duration);
    m.Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    size_t k = 0;
    for (int l = 0; l < 40; ++l)
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c, ++k)
            EXPECT_EQ(m.ScoreGrid.get(c, Row::BarRow, l).Duration, printed[k]) << "line " << l << " column " << c;
}

// The tool's print and picture targets are written as the editor's are: a
// pipe is refused at once with its cause, a file through a temporary one.
TEST_F(LayoutTest, PrintAndRenderTargetsAreRegularFilesOnly) {
    const QString song = writeScore(4);
    const QString fifo = path(QStringLiteral("pipe.pdf"));
    const QString fifoPng = path(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoPng).constData(), 0600), 0);
    const QList<QStringList> refused = {{"print", song, fifo}, {"render", song, fifo}, {"render", song, fifoPng},
                                        {"preview", song, "0", fifoPng}};
    for (const QStringList& args : refused) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.exitCode, 3) << args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("它不是普通文件"))) << r.err.toStdString();
    }
    // A file already there is replaced whole.
    const QString pdf = path(QStringLiteral("out.pdf"));
    const QString png = path(QStringLiteral("out.png"));
    ASSERT_TRUE(lumi::writeFileAtomic(pdf, QByteArray(100000, 'x')));
    ASSERT_TRUE(lumi::writeFileAtomic(png, QByteArray(100000, 'x')));
    EXPECT_EQ(tool({"print", song, pdf}).exitCode, 0);
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(tool({"render", song, png}).exitCode, 0);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(tool({"render", song, pdf}).exitCode, 0);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.??????")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}
