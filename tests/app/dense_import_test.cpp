// A dense imported piece reads on the window and on paper: three voices of
// sixteenth runs full of flats (a made-up fugue-like piece in C minor),
// imported through the main window's menu and through `lumitool import`,
// show no two glyphs whose ink runs together.
#include "app_test_support.h"

#include "drawing/drawing_test_support.h"
#include "midiin/import_test_support.h"
#include "midiin/optionsdialog.h"
#include "model/scorefile.h"
#include "layout/pagesetup.h"
#include "layout/printing.h"
#include "platform/dialogs.h"
#include "platform/surface.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <climits>

using namespace lumi;

namespace {

// Three entries of one subject in sixteenths, each bar moved to another
// degree and every fifth note raised a semitone, so that many notes fall
// off the scale of the key and carry a flat.  480 ticks a quarter, 4/4,
// three flats.
QByteArray fugueFile() {
    const int subject[] = {0, -1, 0, -5, -4, -5, -7, -5, 0, -1, 0, 2, -5, -4, -5, -7};
    const int moves[] = {0, 5, -2, 3, 7, 1, -4, 6};
    auto voice = [&](int firstBar, int base, int bars, int seed) {
        std::vector<test::Sound> notes;
        int t = firstBar * 1920;
        for (int b = 0; b < bars; ++b)
            for (int i = 0; i < 16; ++i, t += 120)
                notes.push_back({t, base + subject[i] + moves[(b + seed) % 8] + ((i + b + seed) % 5 == 0 ? 1 : 0), 120});
        return notes;
    };
    const QByteArray conductor = test::metaMetre(4, 2) + test::metaTempo(72) + test::metaKey(-3, 1) + test::hex("00FF2F00");
    return test::header(1, 4, 480) + test::track(conductor) + test::track(test::soundEvents(voice(0, 72, 12, 0), 0)) +
           test::track(test::soundEvents(voice(2, 67, 10, 3), 1)) + test::track(test::soundEvents(voice(4, 55, 8, 6), 2));
}

// What the ink of a picture shows a reader: inside the systems (the height
// of their bar lines), the pieces of glyph height, and those of them wider
// than any one digit or flat: two glyphs whose ink runs together.  `px` is
// the picture's pixels per screen pixel.
struct Reading {
    int glyphs = 0;
    std::vector<QRect> runTogether;
    std::vector<int> systemEnds;  // per system, top to bottom: the right edge of its last bar line
};

Reading readInk(const QImage& img, double px) {
    const std::vector<QRect> pieces = inkPieces(img);
    std::vector<std::pair<int, int>> systems;
    for (const QRect& p : pieces)
        if (p.height() >= 40 * px && p.width() <= 3 * px) systems.emplace_back(p.top(), p.bottom());
    auto inSystem = [&](const QRect& r) {
        for (const auto& [top, bottom] : systems)
            if (r.center().y() > top && r.center().y() < bottom) return true;
        return false;
    };
    Reading out;
    std::sort(systems.begin(), systems.end());
    int lastTop = INT_MIN;
    for (const auto& [top, bottom] : systems) {
        if (top > lastTop + 20 * px) out.systemEnds.push_back(0);
        lastTop = top;
        for (const QRect& p : pieces)
            if (p.top() == top && p.bottom() == bottom && p.height() >= 40 * px && p.width() <= 3 * px)
                out.systemEnds.back() = std::max(out.systemEnds.back(), p.right());
    }
    for (const QRect& p : pieces) {
        if (!inSystem(p)) continue;
        const bool glyphHigh = p.height() >= 8 * px && p.height() <= 24 * px;
        // A bar line with a glyph run into it is tall and wider than a line.
        const bool barWithGlyph = p.height() > 24 * px && p.width() > 3 * px;
        if (glyphHigh) ++out.glyphs;
        if ((glyphHigh && p.width() > 12 * px) || barWithGlyph) out.runTogether.push_back(p);
    }
    return out;
}

std::string describe(const std::vector<QRect>& rects) {
    std::string s;
    for (const QRect& r : rects)
        s += " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
             std::to_string(r.height()) + ")";
    return s;
}

int flatsIn(int line) {
    int n = 0;
    for (int c = 0; c <= model().ColumnLimit; ++c) n += model().ScoreGrid.get(c, Row::Melody, line).Accidental == 2;
    return n;
}

}  // namespace

using DenseImportTest = AppTest;

// Through the menu and the options window of the started editor: every
// shown row reads, and the bars that hold many flats stand fewer to a line.
TEST_F(DenseImportTest, AFugueImportedThroughTheWindowReadsOnTheWindow) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    const QString path = xdg.path() + QStringLiteral("/fugue.mid");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fugueFile());
    f.close();
    auto files = std::make_shared<ScriptedDialogs>();
    files->scriptOpen(path);
    setDialogs(files);
    QTimer::singleShot(0, [] {
        if (auto* d = dynamic_cast<MidiOptionsDialog*>(QApplication::activeModalWidget()))
            d->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    window->menuItem(QStringLiteral("调入MIDI"))->trigger();
    const Model& m = model();
    ASSERT_EQ(m.Settings.whole(S::VoiceCount), 3);
    EXPECT_EQ(m.ScoreGrid.get(2, Row::KeyCell, 0).Degree, 5);  // 1=bE

    // Every flat has a column of its own before its note, and no line holds
    // more than the three bars of a plain line.
    int flats = 0, bars = 0, lines = 0;
    for (int l = 0; l <= m.Settings.whole(S::LastLine); ++l) {
        int barsHere = 0;
        for (int c = m.FirstNoteColumn; c <= m.ColumnLimit; ++c) {
            barsHere += m.ScoreGrid.get(c, Row::BarRow, l).Code == CellCode::BarLine;
            if (m.ScoreGrid.get(c, Row::Melody, l).Accidental != 2) continue;
            ++flats;
            EXPECT_EQ(m.ScoreGrid.get(c - 1, Row::Melody, l).Code, 0) << "line " << l << ", column " << c;
            EXPECT_EQ(m.ScoreGrid.get(c - 1, Row::BarRow, l).Code, 0) << "line " << l << ", column " << c;
        }
        EXPECT_LE(barsHere, 3) << l;
        if (barsHere > 0 && l % 3 == 0) {
            ++lines;
            bars += barsHere;
        }
    }
    EXPECT_GT(flats, 60);
    EXPECT_LT(bars, 3 * lines);  // some lines hold fewer bars

    // The window's rows, scrolled through the score, with the guide lines off.
    model().Settings[S::HideGuideDashes] = 1;
    model().Settings[S::HideControlMarks] = 1;
    int glyphs = 0, notes = 0;
    for (int first = 0; first < 12; first += 4) {
        model().Settings[S::FirstVisibleRow] = first;
        window->page()->resume();
        Drawwn(0);
        const QImage shown = window->page()->finish().copy();
        const Reading r = readInk(shown, shown.devicePixelRatio());
        EXPECT_TRUE(r.runTogether.empty()) << "rows from " << first << ":" << describe(r.runTogether);
        glyphs += r.glyphs;
    }
    for (int l = 0; l < 12; ++l) {
        notes += flatsIn(l);
        for (int c = 0; c <= m.ColumnLimit; ++c) notes += m.ScoreGrid.get(c, Row::Melody, l).Code != 0;
    }
    // Every digit and flat of those lines was seen as a glyph of its own.
    EXPECT_GE(glyphs, notes);
    window->page()->resume();
    setDialogs(std::make_shared<ScriptedDialogs>());
    window.reset();
    setServices(nullptr);
}

// `lumitool import`, then every page that `lumitool print` prints, drawn
// through the printer path.
TEST_F(DenseImportTest, AFugueImportedByTheToolReadsOnEveryPrintedPage) {
    QTemporaryDir dir;
    const QString mid = dir.path() + QStringLiteral("/fugue.mid");
    const QString score = dir.path() + QStringLiteral("/fugue.mjp");
    QFile f(mid);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fugueFile());
    f.close();
    QString said;
    auto tool = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LUMI_TOOL), args);
        p.waitForFinished(120000);
        said = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    ASSERT_EQ(tool({QStringLiteral("import"), mid, score}), 0);
    ASSERT_EQ(tool({QStringLiteral("print"), score, dir.path() + QStringLiteral("/fugue.pdf")}), 0);
    // The printer path draws with the program's music fonts, as the tool does.
    Fonts::registerMusicFonts();
    setServices(std::make_shared<LayoutServices>());
    BuildGlyphAtlas();
    ASSERT_EQ(LoadMus(score), LoadResult::Loaded);
    const QRegularExpressionMatch printed = QRegularExpression(QStringLiteral("pages (\\d+)")).match(said);
    ASSERT_TRUE(printed.hasMatch()) << said.toStdString();
    const int pages = printed.captured(1).toInt();
    int pagesWithGlyphs = 0;
    for (int page = 0; page < pages; ++page) {
        // The page as the printer path draws it, finer than the preview's
        // picture so that clear paper of a fraction of a millimetre shows.
        const QImage picture = renderPagePicture(page, page + 1, 3.0);
        const Reading r = readInk(picture, 3.0);
        EXPECT_TRUE(r.runTogether.empty()) << "page " << page << ":" << describe(r.runTogether);
        pagesWithGlyphs += r.glyphs > 100;
    }
    EXPECT_GE(pagesWithGlyphs, 2);
    setServices(nullptr);
}

namespace {

// Runs of sixteenths in 2/2 with flats and naturals in most beats, then a
// dotted eighth, a sixteenth and a quarter, over a part of quarters: with
// the room of their signs, a bar fills most of a line.  Three flats.
QByteArray denseRunsFile() {
    const int run[] = {67, 68, 67, 66, 67, 69, 71, 72};
    std::vector<test::Sound> upper, lower;
    int t = 0;
    for (int b = 0; b < 12; ++b) {
        for (int i = 0; i < 4; ++i) lower.push_back({t + i * 480, 48 + (b + i) % 5, 480});
        for (int k : run) upper.push_back({t, k + (b % 3) * 2 + (b % 2) * 7, 120}), t += 120;
        upper.push_back({t, 60 + b % 4, 360}), t += 360;
        upper.push_back({t, 61, 120}), t += 120;
        upper.push_back({t, 63, 480}), t += 480;
    }
    const QByteArray conductor = test::metaMetre(2, 1) + test::metaTempo(80) + test::metaKey(-3) + test::hex("00FF2F00");
    return test::header(1, 3, 480) + test::track(conductor) + test::track(test::soundEvents(upper)) +
           test::track(test::soundEvents(lower, 1));
}

}  // namespace

// The printed pages of a dense piece: no two glyphs run together (digits,
// flats, naturals and dots each stand clear), and every system but the last
// reaches the same right edge, however many bars it holds.
TEST_F(DenseImportTest, DenseRunsImportedByTheToolStandClearAndFillEveryLine) {
    QTemporaryDir dir;
    const QString mid = dir.path() + QStringLiteral("/runs.mid");
    const QString score = dir.path() + QStringLiteral("/runs.mjp");
    QFile f(mid);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(denseRunsFile());
    f.close();
    QString said;
    auto tool = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LUMI_TOOL), args);
        p.waitForFinished(120000);
        said = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    ASSERT_EQ(tool({QStringLiteral("import"), mid, score}), 0);
    ASSERT_EQ(tool({QStringLiteral("print"), score, dir.path() + QStringLiteral("/runs.pdf")}), 0);
    const QString printReport = said;
    // The naturals and the spacing only tell: the export plays every note of
    // the file at its onset and pitch.
    const QString exported = dir.path() + QStringLiteral("/runs-again.mid");
    ASSERT_EQ(tool({QStringLiteral("export"), score, exported}), 0);
    QFile again(exported);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    auto onsetsAndKeys = [](const QByteArray& midi) {
        std::vector<std::pair<int, int>> out;
        for (const auto& part : test::heardNotes(midi))
            for (const test::Heard& h : part) out.emplace_back(h.onset, h.key);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(onsetsAndKeys(again.readAll()), onsetsAndKeys(denseRunsFile()));
    Fonts::registerMusicFonts();
    setServices(std::make_shared<LayoutServices>());
    BuildGlyphAtlas();
    ASSERT_EQ(LoadMus(score), LoadResult::Loaded);
    const QRegularExpressionMatch printed = QRegularExpression(QStringLiteral("pages (\\d+)")).match(printReport);
    ASSERT_TRUE(printed.hasMatch()) << printReport.toStdString();
    std::vector<int> ends;
    int glyphs = 0;
    for (int page = 0; page < printed.captured(1).toInt(); ++page) {
        const QImage picture = renderPagePicture(page, page + 1, 3.0);
        const Reading r = readInk(picture, 3.0);
        EXPECT_TRUE(r.runTogether.empty()) << "page " << page << ":" << describe(r.runTogether);
        glyphs += r.glyphs;
        ends.insert(ends.end(), r.systemEnds.begin(), r.systemEnds.end());
    }
    EXPECT_GT(glyphs, 12 * 20);
    // A system a bar (two do not fit); the last one ends on the final bar
    // line, which is not a plain line.
    ASSERT_GE(ends.size(), 10u);
    for (size_t i = 1; i + 1 < ends.size(); ++i) EXPECT_NEAR(ends[i], ends[0], 2 * 3.0) << "system " << i;
    setServices(nullptr);
}
