#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "model/geometry.h"

#include <climits>

using namespace lumi;

namespace {

void put(int col, int row, int line, int code, uint8_t degree = 1, const QString& text = {}) {
    putCell(col, row, line, code, degree, text);
}

std::vector<RepaintState::CircleCall> circlesOf(int kind) {
    std::vector<RepaintState::CircleCall> out;
    for (const auto& c : repaintState().circleCalls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void repaint() {
    repaintState().recordCircles = true;
    repaintState().circleCalls.clear();
    Drawwn(0);
}

TEST(Tuplets, CountedStoredOrRemoved) {
    const struct {
        std::vector<int> noteColumns;
        bool kept;
    } cases[] = {{{10, 12, 14}, true}, {{10, 12}, true}, {{12}, false}, {{}, false}};
    for (const auto& c : cases) {
        startDrawing();
        Model& m = model();
        put(10, 11, 0, CellCode::TupletStart);
        put(14, 11, 0, CellCode::TupletEnd);
        for (int col : c.noteColumns) put(col, 23, 0, CellCode::Note);
        repaint();
        const ScoreGridArray& g = m.ScoreGrid;
        if (c.kept) {
            EXPECT_EQ(g.get(10, 11, 0).Aux, c.noteColumns.size());
            ASSERT_EQ(circlesOf(0).size(), 1u);
            EXPECT_EQ(circlesOf(0)[0].startColumn, 10);
            EXPECT_EQ(circlesOf(0)[0].endColumn, 14);
            EXPECT_EQ(m.Settings[S::Modified], 0);
        } else {
            EXPECT_EQ(g.code(10, 11, 0), 0);
            EXPECT_EQ(g.code(14, 11, 0), 0);
            EXPECT_EQ(g.code(14, Row::FillCounter, 0), 0);
            EXPECT_TRUE(circlesOf(0).empty());
            EXPECT_EQ(m.Settings[S::Modified], 1);  // the score changed without an undo step
        }
    }
}

TEST(Tuplets, RunningIntoTheNextSystemCountsItsNotes) {
    for (bool endMark : {true, false}) {
        startDrawing();
        Model& m = model();
        // Three note columns left on line 0, two more in line 1 (the next system of one part).
        put(52, 11, 0, CellCode::TupletStart);
        for (int col : {52, 54, 56}) put(col, 23, 0, CellCode::Note);
        put(3, 23, 1, CellCode::Note);
        put(5, 23, 1, CellCode::Note);
        if (endMark) put(6, 11, 1, CellCode::TupletEnd);
        repaint();
        EXPECT_EQ(m.ScoreGrid.get(52, 11, 0).Aux, endMark ? 5 : 3);
        const auto arcs = circlesOf(0);
        ASSERT_GE(arcs.size(), 1u);
        // The first row's half: mirrored about the last column.
        EXPECT_EQ(arcs[0].startColumn, 52);
        EXPECT_EQ(arcs[0].endColumn, 2 * 56 - 52);
    }
}

TEST(Spans, SlursAndTiesCarryOverTheRowEnd) {
    startDrawing();
    put(50, 30, 0, 30);  // slur head
    put(8, 30, 1, 31);   // its tail on the next row
    put(50, 23, 0, 32);  // tie by code
    put(6, 23, 1, 33);
    repaint();
    const auto slurs = circlesOf(2);
    ASSERT_EQ(slurs.size(), 2u);
    EXPECT_EQ(slurs[0].startColumn, 50);
    EXPECT_EQ(slurs[0].endColumn, 62);
    EXPECT_EQ(slurs[0].displayRow, 0);
    // The second half comes from a mirrored start on the next row.
    EXPECT_EQ(slurs[1].startColumn, 2 - (8 - 2));
    EXPECT_EQ(slurs[1].endColumn, 8);
    EXPECT_EQ(slurs[1].startRow, 30);
    EXPECT_EQ(slurs[1].displayRow, 1);
    const auto ties = circlesOf(1);
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].endColumn, 62);
    EXPECT_EQ(ties[1].endColumn, 6);
}

TEST(Spans, VoltasWedgesAndLaterStarts) {
    startDrawing();
    put(10, 16, 0, 34, 0, QStringLiteral("1."));
    put(20, 16, 0, 35);
    put(30, 16, 0, 34);  // still open at the row end: drawn to the last column, kind 4
    put(5, 23, 2, 36);   // crescendo: tip at row 23, open end at row 24
    put(9, 24, 2, 37);
    put(12, 30, 3, 30);  // two slur starts before one end: only the later one is joined
    put(14, 30, 3, 30);
    put(18, 30, 3, 31);
    repaint();
    const auto voltas = circlesOf(3);
    ASSERT_EQ(voltas.size(), 1u);
    EXPECT_EQ(voltas[0].startColumn, 10);
    EXPECT_EQ(voltas[0].endColumn, 20);
    const auto open = circlesOf(4);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].startColumn, 30);
    EXPECT_EQ(open[0].endColumn, 56);
    const auto wedge = circlesOf(5);
    ASSERT_EQ(wedge.size(), 2u);
    EXPECT_EQ(wedge[0].endRow, 24);
    EXPECT_EQ(wedge[1].endRow, 22);
    const auto slurs = circlesOf(2);
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_EQ(slurs[0].startColumn, 14);
}

TEST(Tuplets, TheNumberStandsAboveItsArcClearOfIt) {
    for (bool printing : {false, true}) {
        startDrawing();
        Picture pic(printing);
        for (int col : {10, 12, 14}) put(col, 23, 0, CellCode::Note);
        const QImage notes = pic.take();
        put(10, 11, 0, CellCode::TupletStart);
        put(14, 11, 0, CellCode::TupletEnd);
        const auto pieces = inkPieces(inkAdded(notes, pic.take()));
        // The arc and its number, apart.
        ASSERT_EQ(pieces.size(), 2u) << (printing ? "printed" : "window");
        const QRect arc = pieces[0].width() > pieces[1].width() ? pieces[0] : pieces[1];
        const QRect number = pieces[0].width() > pieces[1].width() ? pieces[1] : pieces[0];
        EXPECT_LT(number.bottom(), arc.top()) << printing;
        EXPECT_GT(number.center().x(), arc.left() + arc.width() / 3) << printing;
        EXPECT_LT(number.center().x(), arc.right() - arc.width() / 3) << printing;
        EXPECT_EQ(model().ScoreGrid.get(10, 11, 0).Aux, 3);

        // A tuplet open at the row's end: the first half of its arc up to the
        // apex on the last column, its number over that apex.
        startDrawing();
        Picture rowEnd(printing);
        const int last = model().ColumnLimit - 1;
        for (int col : {last - 4, last - 2, last}) put(col, 23, 0, CellCode::Note);
        const QImage before = rowEnd.take();
        put(last - 4, 11, 0, CellCode::TupletStart);
        const auto half = inkPieces(inkAdded(before, rowEnd.take()));
        ASSERT_EQ(half.size(), 2u) << printing;
        const QRect halfArc = half[0].width() > half[1].width() ? half[0] : half[1];
        const QRect halfNumber = half[0].width() > half[1].width() ? half[1] : half[0];
        EXPECT_LT(halfNumber.bottom(), halfArc.top()) << printing;
        EXPECT_GE(halfNumber.right(), halfArc.right()) << printing;
    }
}

// A grace group before the main note in column 10, drawn on a picture that
// holds the main note alone: what the group adds.
struct GraceRun {
    Picture pic;
    QImage mainNote, empty;
    explicit GraceRun(bool printing) : pic(printing) {
        empty = pic.take();
        put(10, 23, 0, CellCode::Note);
        mainNote = pic.take();
        put(10, 20, 0, CellCode::GraceBefore);
    }
    QImage added() { return inkAdded(mainNote, pic.take()); }
    QRect mainInk() const { return inkBox(inkAdded(empty, mainNote)); }
};

// The small digits of a group: the pieces that begin on its top line.
std::vector<QRect> digitsOf(const std::vector<QRect>& pieces) {
    int top = INT_MAX;
    for (const QRect& r : pieces) top = std::min(top, r.top());
    // A thin small digit drawn at the window's scale may fall apart into pieces
    // one above the other: pieces over the same columns are one digit.
    std::vector<QRect> out;
    for (const QRect& r : pieces) {
        if (r.top() > top + 3) continue;
        if (!out.empty() && r.left() <= out.back().right()) out.back() |= r;
        else out.push_back(r);
    }
    return out;
}

TEST(GraceNotes, ADotBelowStandsUnderTheGraceDigitNotOnTheMainNote) {
    for (bool printing : {false, true}) {
        startDrawing();
        GraceRun run(printing);
        put(9, 21, 0, -1, 4);  // grace note "3"
        put(10, 21, 0, 64);    // one duration line
        const QImage group = run.added();
        const auto digits = digitsOf(inkPieces(group));
        ASSERT_EQ(digits.size(), 1u);
        const QRect digit = digits[0];
        put(9, 20, 0, 61);  // one dot below
        const QImage withDot = run.added();
        // The dot is the highest piece the dot adds; the hook, starting lower now, adds more below it.
        auto added = inkPieces(inkAdded(group, withDot));
        ASSERT_FALSE(added.empty());
        const QRect dot = *std::min_element(added.begin(), added.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        EXPECT_GE(dot.center().x(), digit.left()) << printing;
        EXPECT_LE(dot.center().x(), digit.right()) << printing;
        EXPECT_GT(dot.top(), digit.bottom()) << printing;
        EXPECT_LT(dot.right(), run.mainInk().left()) << printing;
        // Close under the grace note's line, not down beside the main note, and
        // not inside the hook: the hook starts below it.
        EXPECT_LT(dot.bottom(), run.mainInk().top()) << printing;
        // Nothing of the hook beside the dot; the hook is there, below it.
        EXPECT_EQ(inkBox(withDot, QRect(0, dot.top(), withDot.width(), dot.height())), dot) << printing;
        EXPECT_FALSE(inkBox(withDot, QRect(0, dot.bottom() + 1, withDot.width(), withDot.height())).isEmpty());
    }
}

TEST(GraceNotes, DotsAboveStandOverTheGraceDigit) {
    for (bool printing : {false, true}) {
        startDrawing();
        GraceRun run(printing);
        put(9, 21, 0, -1, 4);
        const QImage group = run.added();
        const QRect digit = digitsOf(inkPieces(group)).at(0);
        put(9, 20, 0, 59);  // two dots above
        const auto dots = inkPieces(inkAdded(group, run.added()));
        ASSERT_EQ(dots.size(), 2u) << printing;
        for (const QRect& dot : dots) {
            EXPECT_LT(dot.bottom(), digit.top()) << printing;
            EXPECT_GE(dot.center().x(), digit.left()) << printing;
            EXPECT_LE(dot.center().x(), digit.right()) << printing;
        }
    }
}

TEST(GraceNotes, FourGraceNotesStandApartAndTheirLinesSpanOnlyTheDigits) {
    for (bool printing : {false, true}) {
        startDrawing();
        GraceRun run(printing);
        put(9, 21, 0, -1, 1);
        put(11, 21, 0, -1, 2);
        put(9, 19, 0, -1, 4);
        put(11, 19, 0, -1, 8);
        put(10, 21, 0, 65);  // two duration lines
        const QImage group = run.added();
        auto digits = digitsOf(inkPieces(group));
        ASSERT_EQ(digits.size(), 4u) << printing;
        for (size_t i = 1; i < digits.size(); ++i) EXPECT_GT(digits[i].left(), digits[i - 1].right() + 1) << printing;
        const int left = digits.front().left(), right = digits.back().right();
        int bottom = 0;
        for (const QRect& d : digits) bottom = std::max(bottom, d.bottom());
        // Rows under the digits that are mostly ink are the duration lines.
        int lineRows = 0;
        for (int y = bottom + 1; y < group.height(); ++y) {
            const QRect row = inkBox(group, QRect(0, y, group.width(), 1));
            if (row.width() < (right - left) / 2) continue;
            ++lineRows;
            EXPECT_GE(row.left(), left) << printing << " row " << y;
            EXPECT_LE(row.right(), right) << printing << " row " << y;
        }
        EXPECT_GE(lineRows, 2) << printing;
        EXPECT_LT(right, run.mainInk().left()) << printing;
    }
}

TEST(GraceNotes, AGroupWithoutDurationLinesKeepsAVisibleHook) {
    for (bool printing : {false, true}) {
        startDrawing();
        GraceRun run(printing);
        put(9, 21, 0, -1, 4);
        const auto pieces = inkPieces(run.added());
        const auto digits = digitsOf(pieces);
        ASSERT_EQ(digits.size(), 1u);
        bool hook = false;
        for (const QRect& r : pieces) hook = hook || (r.top() > digits[0].bottom() && r.height() >= 3);
        EXPECT_TRUE(hook) << printing;
    }
}

TEST(GraceNotes, BeforeAndAfterTheMainNote) {
    for (int code : {CellCode::GraceBefore, CellCode::GraceAfter}) {
        startDrawing();
        Picture pic(false);
        const QImage empty = pic.take();
        put(10, 20, 0, code);
        put(9, 21, 0, -1, 4);   // grace note "3"
        put(9, 20, 0, 60);      // one dot above
        put(10, 21, 0, 64);     // one duration line
        const QImage group = inkAdded(empty, pic.take());
        const GraceGroupT& gg = repaintState().GraceGroup;
        EXPECT_EQ(gg.Direction, code == CellCode::GraceAfter ? 1 : 2);
        EXPECT_EQ(gg.Entries[0].Degree, 4);
        EXPECT_EQ(gg.Entries[0].DurationMark, 64);
        EXPECT_EQ(gg.Entries[0].OctaveMark, 60);
        // The digit's ink stands on its fractional column at layer 18.5, or a
        // little further out where our digits would crowd the main note.
        const double f = code == CellCode::GraceAfter ? 10.6 : 9.4;
        const double outwards = code == CellCode::GraceAfter ? 1 : -1;
        const double x = FractionalColumnToX(f, 0) / 15, y = LayerToY(18.5, 0) / 15;
        const auto pieces = inkPieces(group);
        const auto digit = std::find_if(pieces.begin(), pieces.end(), [&](const QRect& r) {
            return r.height() > 4 && std::abs(r.center().y() - y) <= 2;
        });
        ASSERT_NE(digit, pieces.end()) << code;
        EXPECT_GE((digit->center().x() - x) * outwards, -1.5) << code;
        EXPECT_LE((digit->center().x() - x) * outwards, 4) << code;
        int circles = 0;
        for (const QString& l : static_cast<RecordingSurface&>(mainWindowSurface()).log()) circles += l.startsWith("circle ");
        EXPECT_GE(circles, 1);  // the hook's curve
    }
}

}  // namespace
