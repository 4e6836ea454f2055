/*
 * Runs the whole repaint, Drawwn, over small scores and checks what it leaves in the score grid,
 * in the window's log and in its pixels. A test fills cells, calls Drawwn with 0 for a full
 * repaint or with a column for a partial one, and then searches the log. The repaint also writes
 * to the model, such as start bars, fill counters and marker numbers, so some tests repeat it and
 * compare the state before and after. Chinese text is looked up in the form the log gives it, a \x
 * with the hex code.
 */
#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "model/geometry.h"

using namespace lumi;

namespace {

void put(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {}) {
    putCell(col, row, line, code, degree, text);
}

int countStartingWith(const QStringList& log, const QString& prefix) {
    int n = 0;
    for (const QString& l : log) n += l.startsWith(prefix);
    return n;
}

// The text is taken as it is, so callers write the \x form themselves. The closing quote keeps L1
// from finding L11.
QStringList printsOf(const QStringList& log, const QString& text) {
    QStringList out;
    for (const QString& l : log)
        if (l.startsWith(QStringLiteral("print \"%1\"").arg(text))) out << l;
    return out;
}

TEST(Repaint, StartCellIsCountedOnceHoweverOftenTheRowIsDrawn) {
    startDrawing();
    Model& m = model();
    for (int i = 0; i < 40; ++i) Drawwn(0);
    for (int l = 0; l <= 3; ++l) {
        EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn - 1, Row::BarRow, l), CellCode::SystemStartBar);
        // The counter must stay at 1 after forty repaints; one that counted the start cell again
        // at every repaint would reach 40.
        EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn - 1, Row::FillCounter, l), 1);
    }
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn - 1, Row::BarRow, 4), 0);  // not shown, not touched
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn, Row::FillCounter, 0), 1);  // the start marker, once
}

// Two parts of most kinds of cell: notes with their dots, lines and
// accidentals, a tuplet, a slur, a tie, a volta, a grace note, a text, a key
// and palette symbols, and bar-row signs that are settings markers.
void manyKindsOfCell() {
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.Settings[S::LastLine] = 7;
    m.Settings[S::HideControlMarks] = 0;
    m.BarNumbersShown = 1;
    for (int l = 0; l <= 7; ++l) {
        for (int c = 4; c <= 40; c += 2) {
            // The even columns run through three kinds: 6 opens a group, 10 is a plain note inside
            // it and 8 closes one. The degree is a single bit, for column 8 the bit of value 2.
            put(c, Row::Melody, l, c % 6 == 0 ? CellCode::GroupFirst : c % 6 == 2 ? CellCode::GroupLast : CellCode::Note,
                static_cast<uint8_t>(1u << (c % 7)));
            put(c, Row::Melody - 1, l, c % 4 == 0 ? CellCode::OctaveUp1 : CellCode::OctaveDown1);
            put(c, Row::DurationMarks, l, CellCode::DurationLine1);
        }
        put(5, Row::Melody, l, CellCode::DotCell);
        put(8, Row::Melody + 1, l, CellCode::Sharp);
        put(10, 11, l, CellCode::TupletStart);
        // The tuplet needs these notes between its two marks: the repaint takes out a tuplet
        // without any, and that would be a write to the grid.
        put(10, 17, l, CellCode::Note, 4);
        put(12, 17, l, CellCode::Note, 8);
        put(14, 17, l, CellCode::Note, 16);
        put(14, 11, l, CellCode::TupletEnd);
        put(16, 20, l, CellCode::SlurStart);
        put(20, 20, l, CellCode::SlurEnd);
        put(22, 20, l, CellCode::TieStart);
        put(24, 20, l, CellCode::TieEnd);
        put(26, 29, l, CellCode::VoltaStart);
        put(30, 29, l, CellCode::VoltaEnd);
        put(31, 20, l, CellCode::GraceBefore);
        putCell(32, 28, l, CellCode::TextCell, 0, QStringLiteral("漸強~細明體~False~False~"), 10);
        put(33, 30, l, CellCode::Fermata);
        put(34, 30, l, 1001);
        put(35, 20, l, 71, 20);
        put(m.FirstColumn, Row::KeyCell, l, CellCode::KeyCell, 3);
        put(18, Row::BarRow, l, CellCode::BarLine);
        put(28, Row::BarRow, l, CellCode::RepeatStart);
        put(38, Row::BarRow, l, 242);
        put(44, Row::BarRow, l, 249);
    }
}

TEST(Repaint, ARepaintThatChangesNothingWritesNoCellAndNumbersNoMarkers) {
    startDrawing();
    Model& m = model();
    manyKindsOfCell();
    // The rows of the score, shown once: the start bar of a line shown for the
    // first time is written then.
    auto showAll = [&] {
        // Two scroll positions, each with a full and a partial repaint, so both ways of drawing
        // are held to the rule that nothing is written.
        for (int top : {0, 3}) {
            m.Settings[S::FirstVisibleRow] = static_cast<float>(top);
            Drawwn(0);
            Drawwn(20);
        }
    };
    showAll();
    ASSERT_EQ(m.Settings[S::MarkerCount], 16);
    // Read after the first pass, which may still write start bars. If both counters are unchanged
    // after the second pass, no cell was written and no marker was numbered again.
    const uint64_t revision = m.ScoreGrid.revision();
    const int64_t numberings = m.MarkerNumbering.numberings;
    showAll();
    EXPECT_EQ(m.ScoreGrid.revision(), revision);
    EXPECT_EQ(m.MarkerNumbering.numberings, numberings);
}

TEST(Repaint, ATupletTheRepaintTakesOutIsSeenByTheNextNumbering) {
    startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = 1;
    put(20, Row::BarRow, 0, CellCode::BarLine);
    Drawwn(0);
    ASSERT_EQ(m.Settings[S::MarkerCount], 1);
    // A tuplet without notes in the column of a second bar line whose only other
    // count is the tuplet's: the repaint takes the tuplet out and the column is empty.
    put(10, 11, 0, CellCode::TupletStart);
    put(12, 11, 0, CellCode::TupletEnd);
    // Set directly in the cell and not through put, so the bar line adds nothing to the column's
    // counter, which can then fall to 0 with the tuplet.
    m.ScoreGrid(12, Row::BarRow, 0).Code = CellCode::BarLine;
    Drawwn(0);
    EXPECT_EQ(m.ScoreGrid.code(12, Row::FillCounter, 0), 0);
    // The second repaint has to number from the emptied column. Column 12 comes before 20, so if
    // its bar line were still counted, the one at 20 would no longer be the first.
    Drawwn(0);
    EXPECT_EQ(m.Settings[S::MarkerCount], 1);
    EXPECT_EQ(m.ScoreGrid.get(20, Row::BarRow, 0).Duration, 1);
}

TEST(Repaint, MarkerTextShowsOnlyWithHintsAndCursorGlyphSurvives) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    put(12, 20, 0, 71, 20);
    m.CursorGlyph = 77;
    m.Settings[S::HideControlMarks] = 1;
    Drawwn(0);
    EXPECT_TRUE(printsOf(win.log(), QStringLiteral("\\x56fe")).isEmpty());
    win.clearLog();
    m.Settings[S::HideControlMarks] = 0;
    Drawwn(0);
    const QStringList marker = printsOf(win.log(), QStringLiteral("\\x56fe"));
    ASSERT_EQ(marker.size(), 1);
    // The marker text stands 60 left of its column and 100 above layer 20. The height is made a
    // whole number before the 100 is taken off.
    const double x = ColumnToX(12, 0) - 60, y = toInt32(LayerToY(20, 0)) - 100;
    EXPECT_TRUE(marker[0].contains(QStringLiteral("at %1 %2 ").arg(x).arg(y))) << marker[0].toStdString();
    EXPECT_EQ(m.CursorGlyph, 77);
}

TEST(Repaint, PartialRepaintLeavesOtherColumnsAlone) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::HideControlMarks] = 0;
    // Drawwn(10) draws its column and one neighbour on each side, 9 to 11. Columns 5 and 12 hold
    // the same sign to show that they are left out.
    for (int col : {5, 9, 10, 11, 12}) put(col, 20, 0, 72);
    // A mark already on the window, away from the three columns.
    win.ForeColor = Qt::black;
    // In twips, 15 to a pixel, the box covers pixels 5 to 8, so pixel 6,6 is inside it and tells
    // whether the window was cleared.
    win.box(75, 75, 120, 120, true);
    Drawwn(10);
    const QStringList marker = printsOf(win.log(), QStringLiteral("\\x56fe"));
    ASSERT_EQ(marker.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(marker[i].contains(QStringLiteral("at %1 ").arg(ColumnToX(9 + i, 0) - 60)));
    // The window is cleared only by a full repaint.
    EXPECT_EQ(shown(win).pixel(6, 6) & 0xFFFFFF, 0u);
    Drawwn(0);
    EXPECT_EQ(shown(win).pixel(6, 6) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(m.ScoreGrid.code(m.FirstColumn - 1, Row::FillCounter, 0), 1);
}

TEST(Repaint, LineTextsSplitIntoTenShownPieces) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << QStringLiteral("L%1").arg(i);
    m.lineText(1) = lines.join(QStringLiteral("\r\n"));
    Drawwn(0);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(printsOf(win.log(), QStringLiteral("L%1").arg(i)).size(), 1) << i;
    EXPECT_TRUE(printsOf(win.log(), QStringLiteral("L11")).isEmpty());
    EXPECT_TRUE(printsOf(win.log(), QStringLiteral("L12")).isEmpty());
    // Each piece one verse spacing below the last.
    const double y0 = LayerToY(m.LineTextLayer, 1);
    // The third piece lies two spacings below the first, 390 in all.
    EXPECT_TRUE(printsOf(win.log(), "L3")[0].contains(QStringLiteral(" %1 font").arg(y0 + 2 * 195)));
}

TEST(Repaint, DoubleByteCharactersTakeAWholeColumnOnAnAdjustedGrid) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    // The usual width is 180. At 200 a Chinese character takes 200 and a Latin letter half of
    // that, so the three characters start at 0, 200 and 300 from the left edge of the text.
    m.ColumnWidth = 200;  // adjusted: the text is set character by character
    m.lineText(1) = QStringLiteral("歌a詞");
    Drawwn(0);
    const int left = rowControls().textLeft;
    // value(0) gives an empty string when nothing was printed, so a missing character fails the
    // check and does not read past the list.
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("\\x6b4c")).value(0).contains(QStringLiteral("at %1 ").arg(left)), true);
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("a")).value(0).contains(QStringLiteral("at %1 ").arg(left + 200)), true);
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("\\x8a5e")).value(0).contains(QStringLiteral("at %1 ").arg(left + 300)), true);
}

TEST(Repaint, PrintingPutsLineTextsOnThePrinterOnlyAndLabelsOnBoth) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    RecordingSurface printer(800, 600, true);
    drawing().OutputDevice = &printer;
    m.PrintMode = 1;
    m.PageHeight = 3000;
    m.lineText(2) = QStringLiteral("xy");
    m.VoiceLabels[0] = QStringLiteral("笛");
    Drawwn(0);
    m.PrintMode = 0;
    // Reset before the assertion below, which may end the test early while OutputDevice still
    // points at the local printer.
    drawing().OutputDevice = nullptr;
    EXPECT_TRUE(printsOf(win.log(), "x").isEmpty());
    // The match includes the closing quote, so x was printed on its own and not as part of xy.
    ASSERT_EQ(printsOf(printer.log(), "x").size(), 1);
    EXPECT_TRUE(printsOf(printer.log(), "x")[0].contains(QStringLiteral(" %1 font").arg(3000 - 600)));
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("\\x7b1b")).size(), 1);
    EXPECT_EQ(printsOf(printer.log(), QStringLiteral("\\x7b1b")).size(), 1);
}

TEST(Repaint, SelectionBoxFollowsTheRowThatShowsTheLine) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.LineSettings[1].HideLine = 1;
    m.ScoreGrid(7, Row::Selection, 2).Code = 1;
    m.Settings[S::ClearSelectionPending] = 1;
    m.Settings[S::SelectionBoxExtra] = 60;
    Drawwn(0);
    // Line 2 is shown in display row 1.
    const QString expected = QStringLiteral("box %1 %2 %3 %4").arg(7 * 180 + 600 - 60).arg(2580 + 1440).arg(7 * 180 + 600 + 120).arg(3060 + 1440);
    EXPECT_EQ(countStartingWith(win.log(), expected), 1);
}

}  // namespace
