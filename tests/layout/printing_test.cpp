// The print run: pages counted and laid out, through the printer path into
// PDF files and page pictures, and the print, preview and EPS verbs.
#include "layout_test_support.h"

#include "drawing/drawing.h"
#include "layout/printing.h"
#include "model/linemaps.h"
#include "model/model.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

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

namespace {

// A Standard MIDI File of `parts` tracks after a conductor track, each playing
// chords of four notes through `bars` bars of 4/4 at 480 ticks a quarter: from
// two octaves below middle C to more than two above, so that the lowest note
// carries octave dots below and the highest dots above.  Every other bar's
// third chord is held over the bar line (ties), the others last a quarter.
QByteArray chordPiece(int parts, int bars) {
    auto be = [](uint32_t v, int n) {
        QByteArray b;
        for (int i = n - 1; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return b;
    };
    auto chunk = [&](const char* kind, const QByteArray& body) { return QByteArray(kind) + be(body.size(), 4) + body; };
    const QByteArray end = QByteArray::fromHex("00FF2F00");
    QByteArray file = chunk("MThd", be(1, 2) + be(parts + 1, 2) + be(480, 2));
    file += chunk("MTrk", QByteArray::fromHex("00FF580404021808") + QByteArray::fromHex("00FF510307A120") + end);
    const int chords[4][4] = {{36, 50, 74, 96}, {40, 55, 79, 91}, {38, 53, 77, 93}, {43, 59, 83, 98}};
    for (int p = 0; p < parts; ++p) {
        QByteArray t = QByteArray::fromHex("00") + QByteArray(1, static_cast<char>(0xC0 | p)) + QByteArray(1, 0);
        for (int q = 0; q < 4 * bars;) {
            const int* chord = chords[(q + p) % 4];
            const bool held = q % 8 == 2 && q + 3 <= 4 * bars;
            for (int i = 0; i < 4; ++i) t += QByteArray(1, 0) + QByteArray(1, static_cast<char>(0x90 | p)) +
                                             QByteArray(1, static_cast<char>(chord[i])) + QByteArray(1, 90);
            // 480 or 1440 ticks later, as the variable-length 83 60 or 8B 20.
            for (int i = 0; i < 4; ++i)
                t += (i == 0 ? QByteArray::fromHex(held ? "8B20" : "8360") : QByteArray(1, 0)) +
                     QByteArray(1, static_cast<char>(0x80 | p)) + QByteArray(1, static_cast<char>(chord[i])) + QByteArray(1, 0);
            q += held ? 3 : 1;
        }
        file += chunk("MTrk", t + end);
    }
    return file;
}

// A page picture drawn as the printer path draws, that notes which display
// row drew what: the ink of the glyphs, texts and level lines of each row
// (the upright lines of bar lines and brackets join the parts of a system
// and belong to no one line), and every row that drew anything at all.
class RowInkPage : public ImageSurface {
public:
    explicit RowInkPage(const Paper& paper) : ImageSurface(paper.widthTwips / 15, paper.heightTwips / 15, 2.0) {}
    bool isPrinter() const override { return true; }
    struct Span {
        double top = 1e9, bottom = -1e9;
    };
    std::map<int, Span> ink;
    std::set<int> rows;

    void print(const QString& text) override {
        const QRectF r = inkBounds(text).translated(CurrentX, CurrentY);
        // The head of a score (its tempo) is printed again, on the same spot,
        // with each row of the first four: it is the first row's.
        const bool again = !printed.insert({text, qRound(CurrentX), qRound(CurrentY)}).second;
        if (!r.isEmpty() && !again) note(r.top(), r.bottom(), true);
        ImageSurface::print(text);
    }
    void line(double x1, double y1, double x2, double y2) override {
        note(std::min(y1, y2), std::max(y1, y2), std::abs(y2 - y1) < 1);
        ImageSurface::line(x1, y1, x2, y2);
    }
    void box(double x1, double y1, double x2, double y2, bool filled) override {
        note(std::min(y1, y2), std::max(y1, y2), false);
        ImageSurface::box(x1, y1, x2, y2, filled);
    }
    // The arcs of ties and slurs: the part of the ellipse between the two angles.
    void circle(double cx, double cy, double radius, double start, double end, double aspect) override {
        const double ry = aspect <= 1 ? radius * aspect : radius;
        if (end <= start) end += 2 * M_PI;
        double top = 1e9, bottom = -1e9;
        for (int k = 0; k <= 64; ++k) {
            const double y = cy - ry * std::sin(start + (end - start) * k / 64);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        note(top, bottom, start != 0 || end != 2 * M_PI);
        ImageSurface::circle(cx, cy, radius, start, end, aspect);
    }

private:
    std::set<std::tuple<QString, int, int>> printed;
    void note(double top, double bottom, bool counts) {
        const int row = repaintState().drawingRow;
        if (row < 0) return;
        rows.insert(row);
        if (!counts) return;
        Span& s = ink[row];
        s.top = std::min(s.top, top);
        s.bottom = std::max(s.bottom, bottom);
    }
};

// The paper and lines-per-page choices, as the print verb's options and as
// the page setup's clicks.
struct PaperChoice {
    QStringList options;
    int paper, linesOption, lines;
};
const PaperChoice kPaperChoices[] = {
    {{"--paper", "a4", "--lines", "8"}, 0, 0, 8},    {{"--paper", "a4", "--lines", "12"}, 0, 1, 12},
    {{"--paper", "a4", "--lines", "16"}, 0, 2, 16},  {{"--paper", "16k", "--lines", "8"}, 1, 0, 8},
    {{"--paper", "16k", "--lines", "12"}, 1, 1, 12},
};

// Draws every page of the current score on row-noting pictures.
std::vector<std::unique_ptr<RowInkPage>> drawEveryPage() {
    std::vector<std::unique_ptr<RowInkPage>> pages;
    const int count = pageCount();
    for (int p = 0; p < count; ++p) {
        pages.push_back(std::make_unique<RowInkPage>(currentPaper()));
        drawPage(*pages.back(), p, p + 1);
        pages.back()->finish();
    }
    return pages;
}

}  // namespace

// Imported pieces of one to five parts whose every beat is a chord of four
// bands with octave dots above and below, through `lumitool import` and
// `lumitool print` at every paper and lines-per-page choice: the tool prints
// the pages the print run lays out, every page holds whole systems, and no
// line's ink reaches into the ink of the line above it.
TEST_F(LayoutTest, ImportedChordsPrintWholeSystemsClearOfTheLineAbove) {
    for (int parts = 1; parts <= 5; ++parts) {
        const QString name = QStringLiteral("chords%1").arg(parts);
        const QString mid = path(name + QStringLiteral(".mid")), score = path(name + QStringLiteral(".mjp"));
        QFile f(mid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(chordPiece(parts, 18));
        f.close();
        const ToolRun imported = tool({"import", mid, score});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        for (const PaperChoice& choice : kPaperChoices) {
            const std::string what = std::to_string(parts) + " parts, " + choice.options.join(' ').toStdString();
            const QString pdf = path(name + QStringLiteral(".pdf"));
            const ToolRun printed = tool(QStringList{"print", score, pdf} + choice.options);
            ASSERT_EQ(printed.exitCode, 0) << what << printed.err.toStdString();
            const int pdfCount = pdfPages(pdf);
            // The pages keep margins a printer can print, however far their lines grew.
            const QString stem = path(name + QStringLiteral("-page"));
            ASSERT_EQ(run(QStringLiteral("pdftoppm"), {"-r", "72", "-gray", pdf, stem}).exitCode, 0);
            const QStringList pictures =
                QDir(dir.path()).entryList({name + QStringLiteral("-page-*.pgm")}, QDir::Files, QDir::Name);
            EXPECT_EQ(pictures.size(), pdfCount) << what;
            for (const QString& picture : pictures) {
                const Margins margin = inkMargins(path(picture));
                EXPECT_GE(std::min({margin.left, margin.right, margin.top, margin.bottom}), 18) << what << " " << picture.toStdString();
                QFile::remove(path(picture));
            }

            Newclear();
            ASSERT_EQ(LoadMus(score), LoadResult::Loaded);
            seZiWindow().Option1_Click(choice.paper);
            seZiWindow().Option2_Click(choice.linesOption);
            const Model& m = model();
            ASSERT_EQ(m.Settings.whole(S::VoiceCount), parts);
            ASSERT_GT(drawing().GlyphMetrics.DigitHalfHeight, 0);
            EXPECT_EQ(pageCount(), pdfCount) << what;
            EXPECT_TRUE(printed.out.contains(QByteArray("pages ") + QByteArray::number(pdfCount))) << what;

            const auto pages = drawEveryPage();
            int next = 0;  // the first row the next page must show
            for (size_t p = 0; p < pages.size(); ++p) {
                const RowInkPage& page = *pages[p];
                ASSERT_FALSE(page.rows.empty()) << what << ", page " << p;
                const int first = *page.rows.begin(), last = *page.rows.rbegin();
                EXPECT_EQ(first, next) << what << ", page " << p;
                EXPECT_EQ(static_cast<int>(page.rows.size()), last - first + 1) << what << ", page " << p;
                EXPECT_LE(last - first + 1, choice.lines) << what << ", page " << p;
                // Whole systems: the page starts with a first part and ends with a last one.
                EXPECT_EQ(m.DisplayLineMap[first] % parts, 0) << what << ", page " << p;
                EXPECT_EQ(m.DisplayLineMap[last] % parts, parts - 1) << what << ", page " << p;
                for (int r = first + 1; r <= last; ++r) {
                    const auto above = page.ink.find(r - 1), here = page.ink.find(r);
                    ASSERT_TRUE(above != page.ink.end() && here != page.ink.end()) << what << ", row " << r;
                    // At least a pixel of the preview's picture of clear paper between them.
                    EXPECT_GT(here->second.top, above->second.bottom + 15)
                        << what << ", page " << p << ": row " << r << " ink from " << here->second.top
                        << ", the row above down to " << above->second.bottom;
                }
                // The lowest ink stays clear of the page number.
                EXPECT_LT(page.ink.at(last).bottom, currentPaper().heightTwips - 900) << what << ", page " << p;
                next = last + 1;
            }
            // The pages end with the last system, which holds the end of the piece.
            EXPECT_EQ(m.DisplayLineMap[next - 1], lastPrintedLine()) << what;
        }
    }
}

// A song of three parts written on its first three systems in a score grown
// to 32 lines, whose empty lines hold only the bar lines the score writes by
// itself: the last page draws nothing past the third system, at every
// lines-per-page choice.
TEST_F(LayoutTest, TheLastPageDrawsNothingAfterTheLastSystemWithMusic) {
    model().Settings[S::VoiceCount] = 3;
    fillScore(9);
    model().Settings[S::LastLine] = 31;
    barLinesOnEveryLine();
    for (const PaperChoice& choice : kPaperChoices) {
        seZiWindow().Option1_Click(choice.paper);
        seZiWindow().Option2_Click(choice.linesOption);
        const auto pages = drawEveryPage();
        ASSERT_FALSE(pages.empty());
        ASSERT_FALSE(pages.back()->rows.empty());
        EXPECT_EQ(*pages.back()->rows.rbegin(), 8) << choice.options.join(' ').toStdString();
        // Eight lines a page hold two systems of three: the third system is on a page of its own.
        EXPECT_EQ(static_cast<int>(pages.size()), choice.lines == 8 ? 2 : 1) << choice.options.join(' ').toStdString();
    }
}

// A hand-written score of single notes, with the most octave dots and
// duration lines such notes carry, lays its pages out as the same score
// without them: nothing on it is tall, so no line grows and every page holds
// its lines-per-page lines.
TEST_F(LayoutTest, SingleNotesWithOctaveDotsKeepTheStockPages) {
    auto rowsByPage = [] {
        std::vector<std::vector<int>> out;
        for (const auto& page : drawEveryPage()) {
            std::vector<int> rows(page->rows.begin(), page->rows.end());
            out.push_back(rows);
        }
        return out;
    };
    auto uprightLines = [] {
        // The bar lines and brackets of every page: they stand where their rows stand.
        QStringList lines;
        for (int p = 0; p < pageCount(); ++p) {
            RecordingSurface page(11910 / 15, 16845 / 15, true);
            drawPage(page, p, p + 1);
            for (const QString& entry : page.log()) {
                const QStringList f = entry.split(QLatin1Char(' '));
                if (f.size() > 4 && f[0] == QLatin1String("line") && f[1] == f[3]) lines << entry;
            }
        }
        return lines;
    };
    for (const PaperChoice& choice : kPaperChoices) {
        resetModel();
        InitGlobals();
        Newclear();
        fillScore(24);
        seZiWindow().Option1_Click(choice.paper);
        seZiWindow().Option2_Click(choice.linesOption);
        const auto plain = rowsByPage();
        const auto plainLines = uprightLines();
        Model& m = model();
        for (int l = 0; l < 24; ++l)
            for (int c = m.FirstNoteColumn; c < m.ColumnLimit - 1; c += 2) {
                // Three dots above every other note, three below and three duration lines under the rest.
                const bool up = (c / 2 + l) % 2 == 0;
                writeCell(c, Row::Melody - 1, l, up ? CellCode::OctaveUp3 : CellCode::OctaveDown3);
                if (!up) writeCell(c, Row::DurationMarks, l, CellCode::DurationLine3);
            }
        const std::string what = choice.options.join(' ').toStdString();
        const auto dotted = rowsByPage();
        EXPECT_EQ(dotted, plain) << what;
        ASSERT_FALSE(dotted.empty());
        EXPECT_EQ(static_cast<int>(dotted.front().size()), choice.lines) << what;
        EXPECT_EQ(uprightLines(), plainLines) << what;
        EXPECT_FALSE(plainLines.isEmpty());
    }
}

// A hand-written song with lyrics under every line and, on its fourth line,
// chords of four bands with octave dots: on every paper the chords stand
// clear of the lyrics above them, and every other line of the page clear of
// the line above.
TEST_F(LayoutTest, AChordUnderLyricsStandsClearOfThem) {
    fillScore(8);
    Model& m = model();
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit - 1; c += 2)
        for (int band : {17, 11, 5}) writeCell(c, band, 3, CellCode::Note, static_cast<uint8_t>(1u << (band % 7)));
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit - 1; c += 4) writeCell(c, 4, 3, CellCode::OctaveUp2);
    for (const PaperChoice& choice : kPaperChoices) {
        seZiWindow().Option1_Click(choice.paper);
        seZiWindow().Option2_Click(choice.linesOption);
        const auto pages = drawEveryPage();
        ASSERT_EQ(pages.size(), 1u);
        const RowInkPage& page = *pages.front();
        for (int r = 1; r < 8; ++r)
            EXPECT_GT(page.ink.at(r).top, page.ink.at(r - 1).bottom + 15)
                << choice.options.join(' ').toStdString() << ": row " << r << " ink from " << page.ink.at(r).top
                << ", the row above down to " << page.ink.at(r - 1).bottom;
    }
}
