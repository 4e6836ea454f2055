// Entry on the started main window where a user still met faults, through
// delivered events: jianpu keys at the end of a line, clicks under the entry
// cursor's marker, the lyrics boxes beside the status bar, and a paste that
// cannot grow the score.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "editing/clickmodes.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "model/geometry.h"
#include "model/newscore.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <utility>
#include <vector>

using namespace lumi;

namespace {

class EntryEdgesTest : public ShownWindowTest {
protected:
    // The window's 56 ms timer, which places the entry cursor's marker.
    void tick() {
        QTimer* timer = window_->findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
    // A mouse event to whatever widget is under the point (page pixels), as
    // the window system delivers it.
    void mouseAt(QEvent::Type type, QPointF onPage, Qt::MouseButtons held) {
        const QPointF global = page_->mapToGlobal(onPage);
        QWidget* under = QApplication::widgetAt(global.toPoint());
        ASSERT_NE(under, nullptr);
        QMouseEvent e(type, under->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(under, &e);
    }
    // Move, press, release; with `twice` the timer ticks, as it does between
    // the two clicks of a user's double click, and the double click follows.
    void click(QPointF onPage, bool twice = false) {
        mouseAt(QEvent::MouseMove, onPage, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, onPage, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, onPage, Qt::NoButton);
        if (!twice) return;
        tick();
        mouseAt(QEvent::MouseButtonDblClick, onPage, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, onPage, Qt::NoButton);
    }
    static QPointF cellPoint(int column, int row, int displayRow) {
        return {ColumnToX(column, model().DisplayLineMap[displayRow]) / 15.0, LayerToY(row, displayRow) / 15.0};
    }

    static int code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    static void put(int c, int r, int l, int16_t code, uint8_t degree = 0) {
        ScoreGridArray& g = model().ScoreGrid;
        ScoreCell& x = g(c, r, l);
        if ((x.Code == 0) != (code == 0)) g(c, Row::FillCounter, l).Code += code == 0 ? -1 : 1;
        x.Code = code;
        x.Degree = degree;
    }
    // (column, degree bit) of every note in the note row of a line.
    static std::vector<std::pair<int, int>> notes(int line) {
        std::vector<std::pair<int, int>> out;
        const Model& m = model();
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c)
            if (code(c, Row::Melody, line) != 0) out.emplace_back(c, m.ScoreGrid.get(c, Row::Melody, line).Degree);
        return out;
    }
    static std::vector<ScoreCell> cells(int first, int last) {
        std::vector<ScoreCell> out;
        const Model& m = model();
        for (int l = first; l <= last; ++l)
            for (int c = m.FirstColumn; c < m.ColumnLimit; ++c)
                for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) out.push_back(m.ScoreGrid.get(c, r, l));
        return out;
    }

};

const Qt::Key kDigits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7};
int degreeBit(int digit) { return 1 << (digit - 1); }

// A note typed where the cursor's line has no column left goes to the first
// note column of the part's next line, and the cursor goes on from there.
TEST_F(EntryEdgesTest, JianpuNotesTypedAtALinesEndGoToTheNextLine) {
    Model& m = model();
    const int first = m.FirstNoteColumn;
    // Six bars of 2/4, two quarters each, close line 0 on its last column;
    // the other lines keep the new score's bar lines.
    for (int c : {14, 28, 42}) put(c, Row::BarRow, 0, 0);
    for (int c : {11, 20, 29, 38, 47}) put(c, Row::BarRow, 0, CellCode::BarLine);
    ASSERT_EQ(code(m.ColumnLimit - 1, Row::BarRow, 0), CellCode::BarLine);
    choose("jpzysr");
    ASSERT_TRUE(shellState().InputModeOn);
    for (int i = 0; i < 12; ++i) key(kDigits[i % 6]);
    ASSERT_EQ(notes(0).size(), 12u);
    ASSERT_EQ(notes(0).back().first, 52);
    ASSERT_EQ(shellState().InputCursorColumn, m.ColumnLimit - 1) << "the cursor stands on the closing bar line";

    key(Qt::Key_1);
    key(Qt::Key_2);
    EXPECT_EQ(notes(0).size(), 12u);
    EXPECT_EQ(notes(1), (std::vector<std::pair<int, int>>{{first, degreeBit(1)}, {first + 4, degreeBit(2)}}));
    EXPECT_EQ(shellState().InputCursorLine, 1);
    EXPECT_EQ(shellState().InputCursorColumn, first + 8);
}

TEST_F(EntryEdgesTest, AJianpuNoteAfterTheLastColumnOfANewScoreGoesToTheNextLine) {
    Model& m = model();
    const int first = m.FirstNoteColumn;
    choose("jpzysr");
    // An eighth first: the quarters after it end the line with the cursor
    // one column past the last.
    key(Qt::Key_X);
    key(Qt::Key_1);
    for (int i = 0; i < 13; ++i) key(kDigits[i % 7]);
    ASSERT_EQ(notes(0).size(), 14u);
    ASSERT_EQ(notes(0).back().first, m.ColumnLimit - 4);
    ASSERT_EQ(shellState().InputCursorColumn, m.ColumnLimit);

    key(Qt::Key_5);
    EXPECT_EQ(notes(0).size(), 14u);
    EXPECT_EQ(notes(1), (std::vector<std::pair<int, int>>{{first, degreeBit(5)}}));
    EXPECT_EQ(shellState().InputCursorLine, 1);
    EXPECT_EQ(shellState().InputCursorColumn, first + 4);

    // On the last line of the score the next line is made first.
    for (int i = 0; i < 14; ++i) key(Qt::Key_Down);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    ASSERT_EQ(shellState().InputCursorLine, 15);
    ASSERT_EQ(shellState().InputCursorColumn, first + 2);
    ASSERT_EQ(m.Settings.whole(S::LastLine), 15);
    for (int i = 0; i < 13; ++i) key(Qt::Key_3);
    ASSERT_EQ(shellState().InputCursorColumn, m.ColumnLimit);
    key(Qt::Key_3);
    EXPECT_EQ(notes(15).size(), 13u);
    EXPECT_EQ(notes(16), (std::vector<std::pair<int, int>>{{first, degreeBit(3)}}));
    EXPECT_EQ(m.Settings.whole(S::LastLine), 31);
}

// The marker over the entry column lets every click through to the page.
TEST_F(EntryEdgesTest, ClicksUnderTheEntryCursorsMarkerReachThePage) {
    choose("jpzysr");
    tick();
    QLabel* marker = window_->entryMarker();
    ASSERT_TRUE(marker->isVisible());
    const int column = model().FirstNoteColumn;
    const QPointF noteRow = cellPoint(column, Row::Melody, 0);
    const QPoint onMarker = page_->mapTo(marker->parentWidget(), noteRow.toPoint());
    ASSERT_TRUE(marker->geometry().contains(onMarker)) << "the marker covers the note row at its column";
    EXPECT_EQ(QApplication::widgetAt(page_->mapToGlobal(noteRow.toPoint())), page_);

    click(noteRow);
    EXPECT_EQ(code(column, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(model().ScoreGrid.get(column, Row::Melody, 0).Degree, degreeBit(3));

    // With chords stacked, a double click just above a note with a tool of
    // another degree: the first click stacks a chord note in the band above
    // and moves the cursor, and so the marker, over the point; the double
    // click must still reach the page and take that chord note back.
    choose("zddj");
    ASSERT_EQ(model().Settings.whole(S::ChordStacking), 1);
    const int other = 36;
    press("a35");
    click(cellPoint(other, Row::Melody, 0));
    press("a33");
    const std::vector<ScoreCell> before = cells(0, 1);
    const QPointF aboveNote = cellPoint(other, Row::Melody - 2, 0);
    click(aboveNote, true);
    ASSERT_EQ(shellState().InputCursorColumn, other);
    EXPECT_TRUE(marker->geometry().contains(page_->mapTo(marker->parentWidget(), aboveNote.toPoint())));
    EXPECT_TRUE(cells(0, 1) == before) << "a stray chord note is left";
    EXPECT_EQ(model().ScoreGrid.get(other, Row::Melody, 0).Degree, degreeBit(5));
}

// The lyrics boxes stay on the page above the status bar, whatever rows are shown.
TEST_F(EntryEdgesTest, TheLyricsBoxesStayAboveTheStatusBar) {
    QWidget* status = window_->findChild<QWidget*>(QStringLiteral("StatusBar1"));
    ASSERT_NE(status, nullptr);
    press("a59");
    ASSERT_EQ(model().Settings.whole(S::TextBoxesFixed), 1);
    for (int extra : {0, 300}) {
        SCOPED_TRACE(extra);
        for (int l = 0; l < 4; ++l) model().LineSettings[l].ExtraSpacing = extra;
        ResetLineHeights();
        services().Drawwn(0);
        for (int k = 0; k < 4; ++k) {
            auto* box = window_->findChild<QPlainTextEdit*>(QStringLiteral("Text1_%1").arg(k));
            ASSERT_NE(box, nullptr) << k;
            if (!box->isVisible()) continue;
            EXPECT_LE(box->geometry().bottom(), status->geometry().top() - 1) << k;
            EXPECT_GT(box->height(), 0) << k;
        }
        // The bottom box is there to type in.
        auto* last = window_->findChild<QPlainTextEdit*>(QStringLiteral("Text1_3"));
        EXPECT_TRUE(last->isVisible());
    }
    press("a59");
    EXPECT_EQ(model().Settings.whole(S::TextBoxesFixed), 0);
}

// An all-parts paste that would push the score past its last possible line
// says so, changes nothing and leaves no undo step.
TEST_F(EntryEdgesTest, APasteThatCannotGrowTheScoreSaysSoInTheStatusBar) {
    Model& m = model();
    m.ScrollBarMax = kLastLineMax + 1;
    m.Settings[S::LastLine] = kLastLineMax;
    ensureGridLines(kLastLineMax + 16);
    put(m.ColumnLimit - 1, Row::Melody, kLastLineMax, CellCode::Note, 1);
    for (int c : {10, 12}) put(c, Row::Melody, 0, CellCode::Note, 2);
    press("a25");
    click(cellPoint(10, Row::Melody, 0));
    click(cellPoint(12, Row::Melody, 0));
    const std::vector<ScoreCell> before = cells(0, 0);
    const std::vector<ScoreCell> end = cells(kLastLineMax, kLastLineMax);
    const bool undoBefore = m.undoButtonsEnabled;
    press("a49");
    click(cellPoint(20, Row::Melody, 0));
    EXPECT_EQ(panel(1), pasteRefusedMessage());
    EXPECT_EQ(pasteRefusedMessage(), QStringLiteral("系統信息：已到最多行數，沒有粘貼。"));
    EXPECT_TRUE(cells(0, 0) == before);
    EXPECT_TRUE(cells(kLastLineMax, kLastLineMax) == end);
    EXPECT_EQ(m.Settings.whole(S::LastLine), kLastLineMax);
    EXPECT_EQ(m.undoButtonsEnabled, undoBefore) << "a refused paste leaves no step";

    // With room the same paste goes in.
    put(m.ColumnLimit - 1, Row::Melody, kLastLineMax, 0);
    press("a49");
    click(cellPoint(20, Row::Melody, 0));
    EXPECT_EQ(code(20, Row::Melody, 0), CellCode::Note);
}

}  // namespace
