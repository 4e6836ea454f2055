// Edits at the edges of the score on the started main window, through
// delivered events: the last shown line, the scroll that grows the score, a
// double click after a withdrawn chord note, the conversion to more parts,
// and inserts that would make the score too long.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "editing/clickmodes.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "model/geometry.h"
#include "model/newscore.h"
#include "playback/smf_test_support.h"
#include "restructure/partcount.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using namespace lumi;

namespace {

constexpr int16_t kRepeatEnd = 242;  // the bar-row sign closing a repeat

class ScoreEdgesTest : public ShownWindowTest {
protected:
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, page_->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(page_, &e);
    }
    // A left click at twips (x, y) of the page: move, press, release; with
    // `twice` the double click and its release follow.
    void click(double x, double y, bool twice = false) {
        const QPointF at(x / 15.0, y / 15.0);
        mouse(QEvent::MouseMove, at, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        if (twice) {
            mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
    }
    void clickCell(int column, int row, int displayRow, bool twice = false) {
        click(ColumnToX(column, model().DisplayLineMap[displayRow]), LayerToY(row, displayRow), twice);
    }
    // A click on the scroll bar's trough below the slider.
    void clickTroughBelowSlider() {
        QScrollBar* bar = window_->scrollBar();
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.subControls = QStyle::SC_All;
        const QRect below = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddPage, bar);
        ASSERT_FALSE(below.isEmpty());
        const QPointF at = below.center();
        QMouseEvent down(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &down);
        QCoreApplication::sendEvent(bar, &up);
    }
    static int code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    static ScoreCell& put(int c, int r, int l, int16_t code, uint8_t degree = 0) {
        ScoreGridArray& g = model().ScoreGrid;
        ScoreCell& x = g(c, r, l);
        if (x.Code == 0) g(c, Row::FillCounter, l).Code += 1;
        x.Code = code;
        x.Degree = degree;
        return x;
    }
    // Every cell of the lines 0..last, to tell that a click changed nothing.
    static std::vector<ScoreCell> cells(int last) {
        std::vector<ScoreCell> out;
        const Model& m = model();
        for (int l = 0; l <= last; ++l)
            for (int c = m.FirstColumn; c < m.ColumnLimit; ++c)
                for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) out.push_back(m.ScoreGrid.get(c, r, l));
        return out;
    }

};

TEST_F(ScoreEdgesTest, TypedNotesReachTheLastLine) {
    ASSERT_EQ(model().Settings.whole(S::LastLine), 15);
    choose("jpzysr");
    ASSERT_TRUE(shellState().InputModeOn);
    for (int i = 0; i < 15; ++i) key(Qt::Key_Down);
    ASSERT_EQ(shellState().InputCursorLine, 15);
    const int first = model().FirstNoteColumn;
    for (int k : {Qt::Key_1, Qt::Key_2, Qt::Key_3}) key(k, Qt::KeypadModifier);
    EXPECT_EQ(model().Settings.whole(S::FirstVisibleRow) + 3, 15) << "line 15 is the bottom shown row";
    const uint8_t degrees[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(code(first + 4 * i, Row::Melody, 15), CellCode::Note) << "note " << i;
        EXPECT_EQ(model().ScoreGrid.get(first + 4 * i, Row::Melody, 15).Degree, degrees[i]) << "note " << i;
    }
}

// In the jianpu mode keys act on their press; a press with Ctrl or Alt held
// is a command chord, so it neither enters a note nor presses a duration.
TEST_F(ScoreEdgesTest, JianpuModeChordsWithCtrlOrAltEnterNothing) {
    choose("jpzysr");
    ASSERT_TRUE(shellState().InputModeOn);
    const std::vector<ScoreCell> before = cells(15);
    for (auto [k, mods] : {std::pair{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier},
                          {Qt::Key_1, Qt::AltModifier}, {Qt::Key_3, Qt::ControlModifier}}) {
        SCOPED_TRACE(k);
        key(k, mods);
        EXPECT_TRUE(cells(15) == before);
        EXPECT_FALSE(window_->toolButton(QStringLiteral("a22"))->isChecked());
    }
    // The bare key still enters its note.
    key(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(code(model().FirstNoteColumn, Row::Melody, 0), CellCode::Note);
}

// The entry cursor of a line scrolled out of view is not left on the header.
TEST_F(ScoreEdgesTest, TheEntryCursorOfALineScrolledAwayIsNotShown) {
    choose("jpzysr");
    QTimer* timer = window_->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    auto tick = [&] { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); };
    tick();
    EXPECT_TRUE(window_->entryMarker()->isVisible());
    clickTroughBelowSlider();
    ASSERT_GT(model().Settings.whole(S::FirstVisibleRow), 0);
    tick();
    EXPECT_FALSE(window_->entryMarker()->isVisible());
    window_->scrollBar()->setValue(0);
    tick();
    EXPECT_TRUE(window_->entryMarker()->isVisible());
}

TEST_F(ScoreEdgesTest, ClicksOnTheBottomRowsWholeBandEditButNotTheMarginsAround) {
    window_->scrollBar()->setValue(12);
    ASSERT_EQ(model().Settings.whole(S::FirstVisibleRow), 12);
    ASSERT_TRUE(window_->toolButton(QStringLiteral("a33"))->isChecked());
    const double noteRow = LayerToY(23, 15);
    const double x = ColumnToX(10, 15);
    // Below the note row, still inside line 15's band: the note goes into the note row.
    for (int layersBelow : {0, 3, 8}) {
        SCOPED_TRACE(layersBelow);
        click(x, noteRow + layersBelow * model().LayerSpacing);
        EXPECT_EQ(code(10, Row::Melody, 15), CellCode::Note);
        click(x, noteRow, true);  // the double click takes it away again
        ASSERT_EQ(code(10, Row::Melody, 15), 0);
    }
    // Under the fourth band and in the header above the first nothing is edited.
    const std::vector<ScoreCell> before = cells(16);
    for (double y : {noteRow + 1.5 * model().LinePitch, noteRow + 3.0 * model().LinePitch, 300.0}) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(RowAtY(12, y).has_value());
        click(x, y);
        EXPECT_TRUE(cells(16) == before);
    }
}

TEST_F(ScoreEdgesTest, TheRowsStandInPlaceAfterAScrollThatGrowsTheScore) {
    for (int i = 0; i < 10 && panel(5) != QStringLiteral("第17行"); ++i) clickTroughBelowSlider();
    EXPECT_EQ(panel(5), QStringLiteral("第17行"));
    EXPECT_EQ(panel(6), QStringLiteral("共32行"));
    EXPECT_EQ(model().Settings.whole(S::LastLine), 31);
    const QImage shown = window_->page()->finish().copy();
    // What the scroll drew is what a repaint of the same rows draws.
    window_->page()->resume();
    services().Drawwn(0);
    EXPECT_TRUE(shown == window_->page()->finish()) << "the rows were drawn with the heights of before the scroll";
    for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(LayerToY(23, 16 + k) - LayerToY(23, 16 + k - 1), 1440) << k;
}

TEST_F(ScoreEdgesTest, ADoubleClickOverAWithdrawnChordNoteLeavesTheEarlierNote) {
    choose("zddj");
    ASSERT_EQ(model().Settings.whole(S::ChordStacking), 1);
    press("a35");
    press("a7");
    press("a21");
    for (int column : {36, 40}) clickCell(column, Row::Melody, 0);
    auto soAt = [](int column) {
        return code(column, Row::Melody, 0) != 0 && model().ScoreGrid.get(column, Row::Melody, 0).Degree == 16;
    };
    for (int column : {36, 40}) {
        ASSERT_TRUE(soAt(column)) << column;
        ASSERT_EQ(code(column, Row::Melody - 1, 0), CellCode::OctaveUp1) << column;
    }
    // Just above the octave dot: the first click repeats the note and withdraws itself.
    clickCell(36, Row::Melody - 2, 0, true);
    EXPECT_TRUE(soAt(40)) << "the double click undid the earlier entry";
    EXPECT_TRUE(soAt(36));
    EXPECT_EQ(code(36, Row::Melody - 1, 0), CellCode::OctaveUp1);
    // The next undo takes back the newest entry, and only that.
    press("a53");
    EXPECT_FALSE(soAt(40));
    EXPECT_TRUE(soAt(36));
}

// A double click on a note the first click of the pair entered still takes that entry back.
TEST_F(ScoreEdgesTest, ADoubleClickStillTakesBackItsOwnChordNote) {
    choose("zddj");
    press("a35");
    clickCell(36, Row::Melody, 0);
    press("a33");
    clickCell(36, 17, 0, true);
    EXPECT_EQ(code(36, 17, 0), 0);
    EXPECT_EQ(code(36, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(model().ScoreGrid.get(36, Row::Melody, 0).Degree, 16);
}

TEST_F(ScoreEdgesTest, AConvertedSongsPartsPlayTheSameBarsThroughItsEndings) {
    // One part: 1, repeat( 2, [1st: 3] [2nd: 4] ), 5 — as the volta tool writes its brackets.
    constexpr uint8_t Do = 1, Re = 2, Mi = 4, Fa = 8, So = 16;
    put(3, Row::Melody, 0, CellCode::Note, Do);
    put(5, Row::BarRow, 0, CellCode::RepeatStart);
    put(7, Row::Melody, 0, CellCode::Note, Re);
    put(9, Row::Volta, 0, CellCode::VoltaStart).Text = QStringLiteral("1");
    put(11, Row::Melody, 0, CellCode::Note, Mi);
    put(13, Row::BarRow, 0, kRepeatEnd);
    put(13, Row::Volta, 0, CellCode::VoltaEnd).Text = QStringLiteral("1");
    put(15, Row::Volta, 0, CellCode::VoltaStart).Text = QStringLiteral("2");
    put(17, Row::Melody, 0, CellCode::Note, Fa);
    put(19, Row::Volta, 0, CellCode::VoltaEnd).Text = QStringLiteral("2");
    put(21, Row::Melody, 0, CellCode::Note, So);

    choose(conversionItem(2));
    ASSERT_EQ(model().Settings.whole(S::VoiceCount), 2);
    for (int c : {9, 13, 15, 19}) {
        EXPECT_EQ(code(c, Row::Volta, 1), code(c, Row::Volta, 0)) << c;
        const ScoreGridArray& g = model().ScoreGrid;
        EXPECT_EQ(g.get(c, Row::Volta, 1).Text.str(), g.get(c, Row::Volta, 0).Text.str()) << c;
    }
    EXPECT_EQ(code(13, Row::BarRow, 1), kRepeatEnd);
    // Part 2 filled with the same tune.
    for (int c : {3, 7, 11, 17, 21})
        put(c, Row::Melody, 1, CellCode::Note, model().ScoreGrid.get(c, Row::Melody, 0).Degree);

    const std::vector<test::Chunk> cs = test::chunks(test::exportFile());
    std::vector<std::vector<int>> keys;
    std::vector<uint32_t> ends;
    for (const test::Chunk& c : cs) {
        if (c.tag != "MTrk") continue;
        const std::vector<test::Played> ns = test::notes(c.body);
        if (ns.empty()) continue;
        keys.push_back(test::keys(ns));
        uint32_t t = 0;
        for (const test::Event& e : test::events(c.body)) t += e.delta;
        ends.push_back(t);
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::vector<int>{60, 62, 64, 62, 65, 67}));
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(ends[1], ends[0]);
}

TEST_F(ScoreEdgesTest, AConversionPastTheLineLimitSaysSoAndChangesNothing) {
    model().Settings[S::LastLine] = 399;
    model().ScrollBarMax = 400;
    ensureGridLines(399 + 16);
    put(10, Row::Melody, 399, CellCode::Note, 1);
    const std::vector<ScoreCell> before = cells(399);
    choose(conversionItem(16));
    EXPECT_EQ(model().Settings.whole(S::VoiceCount), 1);
    EXPECT_EQ(model().Settings.whole(S::LastLine), 399);
    EXPECT_TRUE(cells(399) == before);
    ASSERT_FALSE(boxes->shown().empty());
    EXPECT_EQ(boxes->shown().back().text, conversionTooLongMessage(16));
    EXPECT_EQ(conversionTooLongMessage(16), QStringLiteral("轉換為16個聲部後，樂譜將超過最多的1992行，沒有轉換。"));
}

TEST_F(ScoreEdgesTest, AnInsertThatCannotGrowTheScoreSaysSoInTheStatusBar) {
    Model& m = model();
    m.ScrollBarMax = kLastLineMax + 1;
    m.Settings[S::LastLine] = kLastLineMax;
    ensureGridLines(kLastLineMax + 16);
    put(m.ColumnLimit - 1, Row::Melody, kLastLineMax, CellCode::Note, 1);
    put(10, Row::Melody, 0, CellCode::Note, 2);
    const bool undoBefore = m.undoButtonsEnabled;
    press("a27");
    clickCell(10, Row::Melody, 0);
    EXPECT_EQ(panel(1), insertRefusedMessage());
    EXPECT_EQ(insertRefusedMessage(), QStringLiteral("系統信息：已到最多行數，沒有插入。"));
    EXPECT_EQ(code(10, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(code(m.ColumnLimit - 1, Row::Melody, kLastLineMax), CellCode::Note);
    EXPECT_EQ(m.Settings.whole(S::LastLine), kLastLineMax);
    EXPECT_EQ(m.undoButtonsEnabled, undoBefore) << "a refused insert leaves no step";
}

TEST_F(ScoreEdgesTest, UndoOfAnInsertThatGrewTheScoreGivesItsLengthBack) {
    Model& m = model();
    put(m.ColumnLimit - 1, Row::Melody, 15, CellCode::Note, 1);
    put(10, Row::Melody, 0, CellCode::Note, 2);
    press("a27");
    clickCell(10, Row::Melody, 0);
    ASSERT_EQ(code(m.ColumnLimit - 1, Row::Melody, 15), 0) << "the last note was pushed on";
    EXPECT_EQ(m.Settings.whole(S::LastLine), 31);
    EXPECT_EQ(window_->scrollBar()->maximum(), 32);

    press("a53");
    EXPECT_EQ(code(m.ColumnLimit - 1, Row::Melody, 15), CellCode::Note);
    EXPECT_EQ(m.Settings.whole(S::LastLine), 15);
    EXPECT_EQ(m.ScrollBarMax, 16);
    EXPECT_EQ(window_->scrollBar()->maximum(), 16);

    press("a54");
    EXPECT_EQ(code(m.ColumnLimit - 1, Row::Melody, 15), 0);
    EXPECT_EQ(m.Settings.whole(S::LastLine), 31);
    EXPECT_EQ(window_->scrollBar()->maximum(), 32);
}

}  // namespace
