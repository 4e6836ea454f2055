/*
 * Checks how single score cells are drawn: a test stores a cell in the grid, turns its place into
 * a CellPoint, calls one drawing function and compares the log of a RecordingSurface with the
 * expected text. startDrawing comes first, since it supplies the window whose log is read, and the
 * model is set up after it. Expected positions come from the grid arithmetic or from text measured
 * on a separate surface. Printing is tested by pointing the shared drawing state at a second
 * surface for a while. One key test compares pixels instead of log lines, and some bar number
 * tests run a full repaint, because the numbering depends on the cells around a bar.
 */
#include <gtest/gtest.h>

#include "drawing/repaint.h"
#include "drawing_test_support.h"
#include "model/geometry.h"
#include "model/linemaps.h"

#include <QRegularExpression>

using namespace lumi;

namespace {

// Returns the stored cell itself, so a test can go on to set a field that has no parameter here,
// as in put(...).Velocity = 5.
ScoreCell& put(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {}, uint8_t aux = 0) {
    return putCell(col, row, line, code, degree, text, aux);
}

CellPoint pointOf(int col, int row, int line, int displayRow) {
    return CellPoint::of(col, row, line, displayRow);
}

// Keeps the log's order, so the tests can index the result by the order of drawing.
QStringList startingWith(const QStringList& log, const QString& prefix) {
    QStringList out;
    for (const QString& l : log)
        if (l.startsWith(prefix)) out << l;
    return out;
}

// Prints the drawing saw as text, without the header lines a repaint adds.
QStringList prints(const QStringList& log) { return startingWith(log, QStringLiteral("print ")); }

// The closing blank ends the second number, so y 200 does not match a log entry with y 2000.
// Numbers take QString::arg's default form, which the log text has to share.
QString at(double x, double y) { return QStringLiteral(" at %1 %2 ").arg(x).arg(y); }

// A surface measuring like the window does, for expected text positions.
std::pair<double, double> sizeOfOne(const QString& font, double size, bool bold = false, bool italic = false) {
    // Measuring on a scratch surface leaves the font and the log of the window under test as they
    // were.
    RecordingSurface s(10, 10);
    s.setFont(font, size, bold, italic);
    return {s.textWidth(QStringLiteral("1")), s.textHeight(QStringLiteral("1"))};
}

// Sends drawing to a printer surface for as long as the object lives. Tests create it after
// startDrawing and after filling the grid, and they keep the window at hand to see that it stays
// untouched.
struct PrinterRun {
    RecordingSurface printer{800, 600, true};
    PrinterRun() {
        drawing().OutputDevice = &printer;
        model().PrintMode = 1;
    }
    // The destructor's body runs before the printer member is destroyed, so the shared state lets
    // go of the pointer while it is still valid. This also happens when a failed ASSERT leaves the
    // test early.
    ~PrinterRun() {
        model().PrintMode = 0;
        drawing().OutputDevice = nullptr;
    }
};

// --- key cells ---------------------------------------------------------------

TEST(KeyCell, EveryKeyCodeHasOneTextAndFlatKeysTakeTheSign) {
    struct Case {
        int code;
        const char* text;
        bool flat;
    } cases[] = {{0, "1= B", true},  {1, "1=B", false}, {2, "1=C", false},  {3, "1= D", true},
                 {4, "1=D", false},  {5, "1= E", true}, {6, "1=E", false},  {7, "1=F", false},
                 {8, "1= G", true},  {9, "1=G", false}, {10, "1= A", true}, {11, "1=A", false}};
    for (const Case& c : cases) {
        RecordingSurface& win = startDrawing();
        put(20, 5, 3, 19, static_cast<uint8_t>(c.code));
        const CellPoint p = pointOf(20, 5, 3, 3);
        drawKeyCell(p);
        const QStringList log = prints(win.log());
        // A flat key prints "1=", the flat and the letter, each placed by its ink.
        ASSERT_EQ(log.size(), c.flat ? 3 : 1) << c.code;
        // Settings 1202 and 1201 move the text.
        const double dx = model().Settings[S::HeaderX], dy = model().Settings[S::HeaderY];
        // Columns are 180 twips wide and start at 600, so column 20 gives 20 * 180 + 600 = 4200
        // before the setting's offset.
        const double x = 20 * 180 + 600 + dx;
        const QString text = QLatin1String(c.text);
        EXPECT_EQ(log[0], QStringLiteral("print \"%1\"").arg(c.flat ? text.left(2) : text) + at(x, p.y - 180 + dy) +
                              QStringLiteral("font %1 12").arg(model().TextFontName))
            << c.code;
        // The flat is the character "5" of the symbol font at size 20, printed apart from the
        // text. That is why log[0] holds just "1=" for a flat key and log[2] just the letter.
        if (c.flat) {
            EXPECT_TRUE(log[1].startsWith(QStringLiteral("print \"5\" at ")) && log[1].endsWith("font Lxfont1 20"));
            EXPECT_TRUE(log[2].startsWith(QStringLiteral("print \"%1\" at ").arg(text.right(1))));
        }
    }
    RecordingSurface& win = startDrawing();
    // The table ends at code 11, so 12 is the first code past it and has to print nothing.
    put(20, 5, 3, 19, 12);
    drawKeyCell(pointOf(20, 5, 3, 3));
    EXPECT_TRUE(prints(win.log()).isEmpty());
}

TEST(KeyCell, ShownAtTheTopOnChangesAndInsideALine) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = 4;
    for (int l = 0; l < 4; ++l) put(2, 5, l, 19, 2);
    put(2, 5, 5, 19, 9);   // differs from line 0: shown wherever it is
    put(11, 5, 6, 19, 2);  // inside a line: always shown
    // Clears the log before each call, so the count is that of a single cell. These keys have no
    // flat, which makes a shown key exactly one print.
    auto shown = [&](int col, int line, int row) {
        win.clearLog();
        drawKeyCell(pointOf(col, 5, line, row));
        return prints(win.log()).size();
    };
    EXPECT_EQ(shown(2, 0, 0), 1u);
    EXPECT_EQ(shown(2, 1, 1), 0u);
    EXPECT_EQ(shown(2, 3, 3), 0u);
    EXPECT_EQ(shown(2, 5, 5), 1u);
    EXPECT_EQ(shown(11, 6, 6), 1u);
    // Scrolled: the line of display row 0 is not special on another row.
    EXPECT_EQ(shown(2, 0, 4), 0u);

    // The head of line 0 stands one column right; the first system's indent is ignored.
    m.FirstRowIndent = 20;
    win.clearLog();
    drawKeyCell(pointOf(2, 5, 0, 0));
    // Column 2 is drawn as column 3 here: 3 * 180 + 600 = 1140, with nothing added for the indent
    // of 20.
    EXPECT_TRUE(prints(win.log()).value(0).contains(QStringLiteral(" at %1 ").arg(3 * 180 + 600)));
    win.clearLog();
    m.Settings[S::HeaderX] = 30;
    m.Settings[S::HeaderY] = 90;
    const CellPoint p = pointOf(2, 5, 5, 5);
    drawKeyCell(p);
    EXPECT_TRUE(prints(win.log()).value(0).contains(at(2 * 180 + 600 + 30, p.y - 180 + 90)));

    win.clearLog();
    m.Settings[S::HideKey] = 1;
    drawKeyCell(pointOf(2, 5, 0, 0));
    EXPECT_TRUE(prints(win.log()).isEmpty());
}

TEST(KeyCell, PrintingGoesToThePrinterOnly) {
    RecordingSurface& win = startDrawing();
    // Key 0 is a flat key, so all three of its prints must reach the printer.
    put(2, 5, 0, 19, 0);
    PrinterRun run;
    drawKeyCell(pointOf(2, 5, 0, 0));
    EXPECT_TRUE(prints(win.log()).isEmpty());
    EXPECT_EQ(prints(run.printer.log()).size(), 3);
}

// "1=bE" must not read as E major: on the window and on paper the flat stands
// in the blank between "=" and the letter, apart from both, on the letter's line.
TEST(KeyCell, TheFlatStandsInTheBlankOnTheLettersLine) {
    for (bool printing : {false, true}) {
        // These are the five flat keys of the table in the first key test.
        for (int key : {0, 3, 5, 8, 10}) {
            RecordingSurface& win = startDrawing();
            put(20, 5, 3, 19, static_cast<uint8_t>(key));
            // Made just for the printed half of the loop. It has to outlive the reference taken to
            // its printer below, and its end at the close of each round switches printing off
            // before the next startDrawing.
            std::unique_ptr<PrinterRun> run;
            if (printing) run = std::make_unique<PrinterRun>();
            ImageSurface& out = printing ? static_cast<ImageSurface&>(run->printer) : win;
            // Taken before the drawing so that what was already on the page can be subtracted,
            // leaving the ink of the key alone.
            const QImage before = shown(out);
            const CellPoint p = pointOf(20, 5, 3, 3);
            drawKeyCell(p);
            const QImage ink = inkAdded(before, shown(out));
            const QRect all = inkBox(ink);
            ASSERT_FALSE(all.isEmpty());
            // "1", "=", the flat and the letter, each with white between.
            const auto runs = inkColumns(ink, all);
            // In order the runs are "1", "=", the flat and the letter. A flat touching a neighbour
            // would merge two runs and give fewer than four.
            ASSERT_EQ(runs.size(), 4u) << "key " << key << (printing ? " printed" : "");
            // Cutting to the run's columns and measuring again gives the sign's own top and
            // bottom; the box of all the ink would give the tallest sign's.
            const QRect flat = inkBox(ink, QRect(QPoint(runs[2].first, all.top()), QPoint(runs[2].second, all.bottom())));
            const QRect letter = inkBox(ink, QRect(QPoint(runs[3].first, all.top()), QPoint(runs[3].second, all.bottom())));
            // On the text's line: the flat ends where the letter ends, not a text height above.
            EXPECT_LE(std::abs(flat.bottom() - letter.bottom()), 1) << key;
            // y grows downwards, so this asks for the flat to reach into the lower half of the
            // letter.
            EXPECT_GT(flat.bottom(), letter.center().y()) << key;
        }
    }
}

// --- text cells -----------------------------------------------------------------

TEST(TextCell, DrawsItsLinesCentredOnTheAnchorInItsFont) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::HideControlMarks] = 0;
    // The cell holds the text, then the font name, bold and italic, each closed by "~". The line
    // break just before the first "~" leaves an empty third line, which is still printed. The last
    // argument, 12, is the font size.
    put(10, 20, 0, 90, 0, QStringLiteral("Allegro\r\nma non\r\n~Arial~False~True~"), 12);
    const CellPoint p = pointOf(10, 20, 0, 0);
    drawTextCell(p);
    const auto [w, h] = sizeOfOne(QStringLiteral("Arial"), 12, false, true);
    const QStringList log = prints(win.log());
    ASSERT_EQ(log.size(), 3);
    const QStringList lines{"Allegro", "ma non", ""};
    // The first line starts half a "1" left of and above the point, and each next line stands one
    // text height lower: the third is at p.y - h / 2 + 2 * h.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(log[k], QStringLiteral("print \"%1\"").arg(lines[k]) + at(p.x - w / 2, p.y - h / 2 + k * h) + "font Arial 12 italic");
    EXPECT_EQ(startingWith(win.log(), QStringLiteral("circle ")), QStringList{QStringLiteral("circle %1 %2 60 0 0 1").arg(p.x).arg(p.y)});
    EXPECT_EQ(repaintState().TextLinePieces[1], QStringLiteral("ma non"));
    // The window is left at 9 points, plain.
    EXPECT_EQ(win.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(win.FontSize, 9);
    EXPECT_FALSE(win.FontBold);
    EXPECT_FALSE(win.FontItalic);
}

TEST(TextCell, TruthWordsInAnyCaseAndFailingFieldsFallBack) {
    struct Case {
        const char* text;
        const char* font;  // expected font tag of the print
    } cases[] = {
        {"a~Arial~True~False~", "Arial 10 bold"},
        {"a~Arial~false~false~", "Arial 10"},        // written by the reader of old files
        {"a~Arial~TRUE~true~", "Arial 10 bold italic"},
        {"a~NoSuchFace~True~False~", "Arial 10 bold"},  // not installed: the fallback, styles kept
        {"a~Liberation Serif~maybe~True~", "Arial 10 italic"},  // no truth word: skipped, and the fallback
        {"a~Arial~True~", "Arial 10 bold"},            // no italic field
        {"a", "Arial 10"},                             // no fields at all: still shown
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startDrawing();
        // The fallback face differs from the face and size left on the window in the next line, so
        // a print in DejaVu Sans or at 5 points would show that the cell's font was not applied.
        model().FallbackFontName = QStringLiteral("Arial");
        win.setFont(QStringLiteral("DejaVu Sans"), 5);
        put(10, 20, 0, 90, 0, QString::fromUtf8(c.text), 10);
        drawTextCell(pointOf(10, 20, 0, 0));
        const QStringList log = prints(win.log());
        ASSERT_EQ(log.size(), 1) << c.text;
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("print \"a\" at "))) << log[0].toStdString();
        // Matching the end of the entry also catches a style too many: "Arial 10" fails if " bold"
        // follows it.
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("font ") + QLatin1String(c.font))) << c.text << " " << log[0].toStdString();
    }
}

TEST(TextCell, EmptyTextDrawsNothingAndPrintingSkipsTheWindow) {
    RecordingSurface& win = startDrawing();
    model().Settings[S::HideControlMarks] = 0;
    put(10, 20, 0, 90, 0, {}, 12);
    drawTextCell(pointOf(10, 20, 0, 0));
    // The whole log is empty, not just the prints: an empty cell gets no control mark either,
    // although the marks are switched on.
    EXPECT_TRUE(win.log().isEmpty());

    put(10, 20, 0, 90, 0, QStringLiteral("慢板~細明體~True~True~"), 14);
    {
        // The block ends the printer run before the last part of the test, which draws on the
        // window again.
        PrinterRun run;
        drawTextCell(pointOf(10, 20, 0, 0));
        EXPECT_TRUE(win.log().isEmpty());
        const QStringList log = prints(run.printer.log());
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("font 細明體 14 bold italic")));
        EXPECT_TRUE(startingWith(run.printer.log(), QStringLiteral("circle")).isEmpty());
        EXPECT_FALSE(run.printer.FontBold);
    }
    // Hiding the marks takes away the circle but leaves the text, which is the one print counted
    // below.
    model().Settings[S::HideControlMarks] = 1;
    drawTextCell(pointOf(10, 20, 0, 0));
    EXPECT_TRUE(startingWith(win.log(), QStringLiteral("circle")).isEmpty());
    EXPECT_EQ(prints(win.log()).size(), 1);
}

TEST(TextCell, MoreThanElevenLinesAreAllDrawn) {
    RecordingSurface& win = startDrawing();
    QStringList lines;
    for (int i = 1; i <= 13; ++i) lines << QStringLiteral("L%1").arg(i);
    // The fields follow L13 without a line break, so there is no empty fourteenth line. Index 10
    // below is the eleventh piece.
    put(10, 20, 0, 90, 0, lines.join(QStringLiteral("\r\n")) + QStringLiteral("~Arial~False~False~"), 10);
    drawTextCell(pointOf(10, 20, 0, 0));
    EXPECT_EQ(prints(win.log()).size(), 13);
    EXPECT_EQ(repaintState().TextLinePieces[10], QStringLiteral("L11"));
}

// --- palette symbols ----------------------------------------------------------------

TEST(PaletteSymbol, FirstFontFromTheTableSecondFontByCode) {
    RecordingSurface& win = startDrawing();
    struct Case {
        int code;
        QString expected;
    };
    const QRect g59 = drawing().GlyphAtlas[59];
    // The first case copies a rectangle of the glyph picture. The other two write a character
    // whose number is the code less 987: 1021 gives 34 and 1240 gives 253.
    const Case cases[] = {
        {1001, QStringLiteral("blit %1 %2 %3 %4").arg(g59.x()).arg(g59.y()).arg(g59.width()).arg(g59.height())},
        {1021, QStringLiteral("textout 34 ")},
        {1240, QStringLiteral("textout 253 ")},
    };
    for (const Case& c : cases) {
        win.clearLog();
        put(10, 14, 0, c.code);
        const CellPoint p = pointOf(10, 14, 0, 0);
        // Both steps are run in the order prepare, then draw, and the single log entry below shows
        // that they do not each draw the symbol.
        preparePaletteSymbol(p);
        drawPaletteSymbol(p);
        ASSERT_EQ(win.log().size(), 1) << c.code;
        EXPECT_TRUE(win.log()[0].startsWith(c.expected)) << win.log()[0].toStdString();
    }
}

TEST(PaletteSymbol, LargeSignsArePrintedOnceAsText) {
    for (int code : {1016, 1017}) {
        RecordingSurface& win = startDrawing();
        put(10, 14, 0, code);
        const CellPoint p = pointOf(10, 14, 0, 0);
        preparePaletteSymbol(p);
        drawPaletteSymbol(p);
        ASSERT_EQ(win.log().size(), 1);
        // The letter stands 835 twips above the cell's point, and being the one entry it also
        // rules out a glyph copy beside it.
        EXPECT_EQ(win.log()[0], QStringLiteral("print \"%1\"").arg(code == 1016 ? "S" : "T") + at(p.x, p.y - 835) + "font Lxfont1 30");

        win.clearLog();
        PrinterRun run;
        preparePaletteSymbol(p);
        drawPaletteSymbol(p);
        EXPECT_TRUE(win.log().isEmpty());
        EXPECT_EQ(run.printer.log().size(), 1);
    }
}

// --- bar-row cells and bar numbers ---------------------------------------------------

TEST(BarRow, VariantIsSharedAcrossTheSystem) {
    startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = 3;
    for (int l = 3; l <= 6; ++l) put(20, 35, l, 4);
    put(20, 35, 4, 242).Velocity = 5;
    drawBarRowCell(pointOf(20, 35, 4, 4));
    for (int l = 3; l <= 5; ++l) EXPECT_EQ(m.ScoreGrid.get(20, 35, l).Velocity, 5) << l;
    EXPECT_EQ(m.ScoreGrid.get(20, 35, 6).Velocity, 0);

    m.ScoreGrid(20, 35, 3).Velocity = 7;
    put(20, 35, 4, 4).Velocity = 0;
    drawBarRowCell(pointOf(20, 35, 4, 4));
    EXPECT_EQ(m.ScoreGrid.get(20, 35, 3).Velocity, 7);

    // The same system, but in column 1 with code 252: this value stays on its own line.
    put(1, 35, 4, 252).Velocity = 9;
    drawBarRowCell(pointOf(1, 35, 4, 4));
    EXPECT_EQ(m.ScoreGrid.get(1, 35, 3).Velocity, 0);
}

TEST(BarNumber, NumberWithItsBoxAndInterval) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    const auto [w, h] = sizeOfOne(m.TextFontName, 10);
    (void)h;
    struct Case {
        int number, interval, noBox;
        // Interval 0 shows the number whatever it is. With interval 3, 8 is shown and 6 is not, so
        // the rule is not plain divisibility of the number.
        bool shown;
    } cases[] = {{7, 0, 0, true}, {12, 0, 0, true}, {8, 3, 0, true}, {6, 3, 0, false}, {7, 0, 1, true}};
    for (const Case& c : cases) {
        win.clearLog();
        // The bar-row cell carries its bar number in the Duration field.
        m.ScoreGrid(20, 35, 0).Duration = static_cast<float>(c.number);
        m.BarNumberInterval = static_cast<int16_t>(c.interval);
        m.BarNumberNoBox = static_cast<int16_t>(c.noBox);
        DrawBarNumber(1000, 2000, 0, 0, 20);
        // The printed text begins with a blank, which counts for the box: " 12" has three
        // characters, so its box is three widths of "1" wide and two such widths high.
        const QString text = QStringLiteral(" %1").arg(c.number);
        if (!c.shown) {
            EXPECT_TRUE(win.log().isEmpty()) << c.number;
            continue;
        }
        QStringList expected{QStringLiteral("print \"%1\"").arg(text) + at(1000, 2000) + QStringLiteral("font %1 10").arg(m.TextFontName)};
        if (!c.noBox)
            expected << QStringLiteral("box %1 %2 %3 %4").arg(1000 + w / 2).arg(2000).arg(1000 + w / 2 + w * text.size()).arg(2000 + 2 * w);
        // Comparing the whole log also fixes the order, the number first and its box after it.
        EXPECT_EQ(win.log(), expected) << c.number;
    }
}

// Bar numbers drawn by a full repaint: (display row, text) of each.
QStringList barNumbersOf(const RecordingSurface& win) {
    // The blank before the digits and the size of 10 points tell bar numbers from the other text a
    // full repaint prints.
    const QRegularExpression number(QStringLiteral("^print \" (\\d+)\" at .* font %1 10$").arg(model().TextFontName));
    QStringList out;
    for (const QString& l : prints(win.log())) {
        const QRegularExpressionMatch hit = number.match(l);
        if (hit.hasMatch()) out << hit.captured(1);
    }
    return out;
}

TEST(BarNumber, OnlyTheFirstShownPartOfASystemIsNumbered) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.Settings[S::HideGuideDashes] = 1;
    m.BarNumbersShown = 1;
    for (int l = 0; l <= 5; ++l) put(20, 35, l, 4);
    Drawwn(0);
    // Systems 0 and 1 are numbered 1 and 2, each on its first part only.
    EXPECT_EQ(barNumbersOf(win), (QStringList{"1", "2"}));
    const QStringList numbers = startingWith(prints(win.log()), QStringLiteral("print \" 2\""));
    ASSERT_EQ(numbers.size(), 1);
    // Over the top of the bar, which starts 240 twips above the note row.
    const int top = toInt32(LayerToY(23, 2) - 240);
    EXPECT_TRUE(numbers[0].contains(at(ColumnToX(20, 2) - 160, top - 315))) << numbers[0].toStdString();
    EXPECT_EQ(repaintState().FanfuTopY[20][2], top);

    // Scrolled into the middle of system 0: it shows none; system 1 still does.
    win.clearLog();
    m.Settings[S::FirstVisibleRow] = 1;
    Drawwn(0);
    EXPECT_EQ(barNumbersOf(win), (QStringList{"2", "3"}));

    // The pairs are the hide setting and the show field. Numbers appear only for hide 0 with show
    // 1; either switch alone is enough to remove them.
    for (auto [setting, shown] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 0}}) {
        win.clearLog();
        m.Settings[S::FirstVisibleRow] = 0;
        m.Settings[S::HideBarNumbers] = static_cast<float>(setting);
        m.BarNumbersShown = static_cast<int16_t>(shown);
        Drawwn(0);
        EXPECT_EQ(barNumbersOf(win).size(), setting == 0 && shown == 1 ? 2 : 0);
    }
}

TEST(BarNumber, ABarLineWrittenBetweenRepaintsRenumbersTheBars) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.Settings[S::HideGuideDashes] = 1;
    m.BarNumbersShown = 1;
    for (int l = 0; l <= 5; ++l) put(20, 35, l, 4);
    Drawwn(0);
    ASSERT_EQ(barNumbersOf(win), (QStringList{"1", "2"}));
    // A bar line before them in the first system: the bars after it count one more.
    put(10, 35, 0, 4);
    // Both parts of the first system get the new bar line. Column 10 becomes bar 1, column 20 bar
    // 2, and the bar of the second system moves from 2 to 3.
    put(10, 35, 1, 4);
    win.clearLog();
    Drawwn(0);
    EXPECT_EQ(barNumbersOf(win), (QStringList{"1", "2", "3"}));
    // Taken away again.
    for (int l : {0, 1}) {
        ClearCell(10, 35, l);
        // The counter of this column and line is lowered by hand together with clearing the cell,
        // so that the two stay in step before the next repaint.
        m.ScoreGrid(10, Row::FillCounter, l).Code -= 1;
    }
    win.clearLog();
    Drawwn(0);
    EXPECT_EQ(barNumbersOf(win), (QStringList{"1", "2"}));
}

// The bar-row signs themselves are tested in signs_test.cpp.

}  // namespace
