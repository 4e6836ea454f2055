/*
 * Checks how bar signs, system-start braces and brackets, duration lines, beams and arcs are
 * drawn, by reading back the text log of a recording surface. A typical test calls startSigns to
 * reset the global model and repaint state, sets cells and settings, calls the drawing routine,
 * then parses the logged primitives and compares them with positions worked out from ColumnToX and
 * LayerToY. Display rows are fed from top to bottom, because a joined bar appears only when the
 * last shown row of its group is handed over. A PrinterRun in scope adds a second surface whose
 * log is examined apart from the window's.
 */
#include <gtest/gtest.h>

#include "drawing/repaint.h"
#include "drawing_test_support.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "signs/signs.h"

#include <QRegularExpression>
#include <cmath>

using namespace lumi;

namespace {

// Hands back the cell by reference, so a test can go on to set fields the arguments do not cover,
// as in put(30, 35, 0, 242).Duration = 2.
ScoreCell& put(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {}) {
    return putCell(col, row, line, code, degree, text);
}

// One logged line: end points in twips, pen width in device pixels, colour as #rrggbb. Equality
// compares the end points in drawing order, so a line drawn from right to left differs from the
// same line drawn from left to right.
struct Stroke {
    double x1, y1, x2, y2;
    int width;
    QString colour;
    bool operator==(const Stroke&) const = default;
};

// gtest uses this to show a failed comparison as coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Stroke& s) {
    return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ") w" << s.width << " "
              << s.colour.toStdString();
}

std::vector<Stroke> strokes(const RecordingSurface& s) {
    // Anchored at both ends, so circles, prints and blits in the same log are passed over and the
    // strokes keep the order in which they were drawn.
    static const QRegularExpression re(QStringLiteral("^line (\\S+) (\\S+) (\\S+) (\\S+) w(\\d+) c(\\S+)$"));
    std::vector<Stroke> out;
    for (const QString& l : s.log()) {
        const auto m = re.match(l);
        if (m.hasMatch())
            out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                           m.captured(4).toDouble(), m.captured(5).toInt(), m.captured(6)});
    }
    return out;
}

// The strokes at one x, for the bars of one column.
std::vector<Stroke> strokesAt(const RecordingSurface& s, double x) {
    // The comparison with x is exact, so it finds a bar only where the logged number reads back as
    // the same double that the test computed.
    std::vector<Stroke> out;
    for (const Stroke& k : strokes(s))
        if (k.x1 == x && k.x2 == x) out.push_back(k);
    return out;
}

QStringList withPrefix(const RecordingSurface& s, const QString& prefix) {
    QStringList out;
    for (const QString& l : s.log())
        if (l.startsWith(prefix)) out << l;
    return out;
}

// A printer of a given resolution that logs like the window.
class TestPrinter : public RecordingSurface {
public:
    // A twip is 1/1440 inch: 96 dpi gives 15 twips per pixel, the scale the window tests divide
    // by, and 600 dpi gives 2.4.
    explicit TestPrinter(double dpi) : RecordingSurface(200, 200, true), tpp_(1440.0 / dpi) {}
    double twipsPerPixelX() const override { return tpp_; }
    double twipsPerPixelY() const override { return tpp_; }

private:
    double tpp_;
};

// Puts the drawing code in print mode for as long as the object lives. The printer is a member, so
// its log can be read until the end of the scope.
struct PrinterRun {
    TestPrinter printer;
    explicit PrinterRun(double dpi = 96) : printer(dpi) {
        drawing().OutputDevice = &printer;
        model().PrintMode = 1;
    }
    // Runs before the printer member is destroyed, so the global OutputDevice never points at a
    // dead surface, and the next test starts with print mode off.
    ~PrinterRun() {
        model().PrintMode = 0;
        drawing().OutputDevice = nullptr;
    }
};

// A repaint's start for the sign drawing: fresh bar-end tables and group runs.
RecordingSurface& startSigns(int voices, std::vector<int> groups = {}) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    m.Settings[S::VoiceCount] = static_cast<float>(voices);
    // Group values belong to the parts, not to the lines; parts beyond the end of the list keep
    // what startDrawing left.
    for (size_t p = 0; p < groups.size(); ++p) m.Settings[S::StaffGroup(static_cast<int>(p))] = static_cast<float>(groups[p]);
    // sign() looks lines up in the map built here, so a test that changes FirstVisibleRow
    // afterwards has to call BuildLineMaps again before it draws.
    BuildLineMaps();
    // These tables are global and outlive a single sign() call. Left uncleared, a bar end from an
    // earlier test could be taken for the start of a group in the same column.
    for (auto& col : repaintState().FanfuTopY) col.fill(0);
    for (auto& col : repaintState().FanfuBottomY) col.fill(0);
    清除乐组标志();
    repaintState().LineOverrideOff = 0;
    repaintState().SysInfoValue = 0;
    return win;
}

// The sign of a cell as the repaint hands it over (display row = line while nothing is hidden).
void sign(int col, int displayRow, int code, int mark = 0, int mode = 0) {
    Model& m = model();
    const int line = m.DisplayLineMap[displayRow];
    // Writes the code only into an empty cell, so a bar that the test placed beforehand keeps its
    // own fields, such as the Duration that picks a settings marker.
    if (m.ScoreGrid.code(col, Row::BarRow, line) == 0) put(col, Row::BarRow, line, code);
    Fanfudraw(mode, m.LeftMargin, m.TopOffset, col, Row::BarRow, ColumnToX(col, line), col, LayerToY(35, displayRow),
              line, displayRow, code, mark);
}

double y23(int displayRow) { return LayerToY(23, displayRow); }

// --- joined bars of grouped lines -------------------------------------------------

TEST(BarGroups, AGroupDrawsOneBarAtItsLastLineUngroupedLinesEachTheirOwn) {
    for (int g : {0, 1, 3}) {
        RecordingSurface& win = startSigns(3, {g, g, g});
        // Whatever the name suggests, it is with the value 1 that plain bars of a grouped system
        // are expected to be joined; PlainBarsJoinOnlyByALinesOwnGroupStartBarsByTheParts leaves
        // it alone and gets one bar per row.
        model().Settings[S::GroupBarsNotJoined] = 1;
        const double x = ColumnToX(20, 0);
        std::vector<size_t> after;
        for (int d = 0; d <= 2; ++d) {
            sign(20, d, CellCode::BarLine);
            // Counting after each row shows when a stroke is made, not just how many there are: 1,
            // 2, 3 without a group, but 0, 0, 1 with one, since the joined bar waits for the
            // group's last row.
            after.push_back(strokesAt(win, x).size());
        }
        if (g == 0) {
            EXPECT_EQ(after, (std::vector<size_t>{1, 2, 3}));
            const auto bars = strokesAt(win, x);
            for (int d = 0; d <= 2; ++d)
                EXPECT_EQ(bars[static_cast<size_t>(d)], (Stroke{x, y23(d) - 225, x, y23(d) + 240, 1, "#000000"}));
        } else {
            EXPECT_EQ(after, (std::vector<size_t>{0, 0, 1})) << g;
            EXPECT_EQ(strokesAt(win, x)[0], (Stroke{x, y23(0) - 225, x, y23(2) + 240, 1, "#000000"})) << g;
        }
    }
}

TEST(BarGroups, GroupsRunningPastTheWindowEdges) {
    // Two parts in one group, the page scrolled into the middle of system 0:
    // the first shown row continues a group from above, the last starts one below.
    RecordingSurface& win = startSigns(2, {1, 1});
    Model& m = model();
    m.Settings[S::GroupBarsNotJoined] = 1;
    m.Settings[S::FirstVisibleRow] = 1;
    BuildLineMaps();
    const double x = ColumnToX(20, 1);
    // With two parts, row 1 is the second line of system 0, rows 2 and 3 are the whole of system
    // 1, and row 4 is the first line of system 2. That makes three bars, the outer two cut by the
    // window.
    for (int d = 1; d <= 4; ++d) sign(20, d, CellCode::BarLine);
    const auto bars = strokesAt(win, x);
    ASSERT_EQ(bars.size(), 3u);
    // A bar that comes from above starts half a line pitch plus 570 twips over layer 23, with the
    // usual 15 taken off the top; the one that goes on below is lengthened by half a line pitch
    // past its normal end.
    EXPECT_EQ(bars[0].y1, y23(1) - 0.5 * m.LinePitch - 570 + 15);
    EXPECT_EQ(bars[0].y2, y23(1) + 240);
    EXPECT_EQ(bars[1].y1, y23(2) - 225);
    EXPECT_EQ(bars[1].y2, y23(3) + 240);
    EXPECT_EQ(bars[2].y1, y23(4) - 225);
    EXPECT_EQ(bars[2].y2, y23(4) + 240 + 0.5 * m.LinePitch);
}

TEST(BarGroups, PlainBarsJoinOnlyByALinesOwnGroupStartBarsByTheParts) {
    RecordingSurface& win = startSigns(2, {1, 1});
    Model& m = model();
    const double x = ColumnToX(20, 0);
    sign(20, 0, CellCode::BarLine);
    sign(20, 1, CellCode::BarLine);
    EXPECT_EQ(strokesAt(win, x).size(), 2u);
    // The parts' groups are back after each call.
    EXPECT_EQ(m.Settings[S::StaffGroup(0)], 1);
    EXPECT_EQ(m.Settings[S::StaffGroup(1)], 1);

    // A line forcing a group of its own joins its plain bars.
    RecordingSurface& w1 = startSigns(2, {0, 0});
    for (int l : {2, 3}) {
        Model& m = model();
        m.LineSettings[l].LineStaffGroup = 2;
        m.LineSettings[l].GroupOverride = 1;
    }
    const double x2 = ColumnToX(20, 2);
    for (int d = 0; d <= 3; ++d) sign(20, d, CellCode::BarLine);
    EXPECT_EQ(strokesAt(w1, x2).size(), 3u);  // rows 0 and 1 apart, 2 and 3 as one

    // Start bars of a grouped system: one joining line through both parts.
    RecordingSurface& w2 = startSigns(2, {1, 1});
    // The line of a start bar stands 175 twips to the right of its column, unlike a plain bar,
    // whose first line is on the column's x.
    const double xs = ColumnToX(1, 0) + 175;
    sign(1, 0, CellCode::SystemStartBar);
    sign(1, 1, CellCode::SystemStartBar);
    EXPECT_EQ(strokesAt(w2, xs), (std::vector<Stroke>{{xs, y23(0) - 225, xs, y23(1) + 240, 1, "#000000"}}));
}

// The value comes from the row's part unless its line has an override: row 4 of three parts is
// part 1, hence 2, while row 6 is part 0 with an override of 3. Setting LineOverrideOff drops row
// 6 back to its part's 0.
TEST(BarGroups, GroupValueOfADisplayRow) {
    startSigns(3, {0, 2, 0});
    Model& m = model();
    m.LineSettings[6].LineStaffGroup = 3;
    m.LineSettings[6].GroupOverride = 1;
    EXPECT_EQ(计算连谱属性(4), 2);
    EXPECT_EQ(计算连谱属性(6), 3);
    repaintState().LineOverrideOff = 1;
    EXPECT_EQ(计算连谱属性(6), 0);
    repaintState().LineOverrideOff = 0;
    // Above the first row, and outside the map, no line and no group.
    m.Settings[S::StaffGroup(2)] = 1;
    EXPECT_EQ(计算连谱属性(-1), 0);
    EXPECT_EQ(计算连谱属性(2000), 0);
}

// --- the figures ----------------------------------------------------------------

TEST(BarFigures, LinesDotsAndTextsOfEveryCode) {
    // Offsets in the table are twips from the column's x. Lines are listed in drawing order,
    // because the strokes are compared as an ordered list.
    struct Line {
        double dx;
        int width;
    };
    struct Case {
        int code;
        std::vector<Line> lines;
        std::vector<double> dots;
        QString text;
        double textDx;
    } cases[] = {
        {4, {{0, 1}}, {}, {}, 0},
        {241, {{0, 2}, {25, 1}}, {89}, {}, 0},
        {242, {{0, 1}, {50, 2}}, {-34}, {}, 0},
        {243, {{0, 1}, {25, 1}}, {}, {}, 0},
        {244, {{0, 1}, {50, 2}}, {}, "FINE", -140},
        {245, {{0, 1}, {50, 2}}, {}, "D.S.", -135},
        {246, {{0, 1}, {50, 2}}, {}, "D.C.", -135},
        {247, {{0, 1}}, {}, {}, 0},
        {248, {{0, 1}, {25, 1}}, {}, {}, 0},
        {249, {{0, 1}, {50, 2}, {70, 1}}, {134, -74}, {}, 0},
        {250, {{0, 2}, {25, 1}}, {}, {}, 0},
        {251, {{0, 1}, {50, 2}}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startSigns(1, {0});
        const double x = ColumnToX(20, 0), top = y23(0) - 240, bottom = y23(0) + 240;
        sign(20, 0, c.code);
        std::vector<Stroke> expected;
        // Two-pixel lines end 15 twips higher than one-pixel lines; both start 15 below the top.
        // For code 241 that means a thick line at x and a thin, slightly longer one at x + 25.
        for (const Line& l : c.lines)
            expected.push_back(l.width == 2 ? Stroke{x + l.dx, top + 15, x + l.dx, bottom - 15, 2, "#000000"}
                                            : Stroke{x + l.dx, top + 15, x + l.dx, bottom, 1, "#000000"});
        EXPECT_EQ(strokes(win), expected) << c.code;
        QStringList dots;
        // Each dx stands for a pair of dots, 135 and 315 twips below the top, which is 105 above
        // and 75 below layer 23. Code 249 has a pair on either side and so gives four circles.
        for (double dx : c.dots)
            for (double dy : {135, 315}) dots << QStringLiteral("circle %1 %2 22 0 0 1").arg(x + dx).arg(top + dy);
        EXPECT_EQ(withPrefix(win, "circle"), dots) << c.code;
        const QStringList texts = withPrefix(win, QStringLiteral("print \"%1").arg(c.text.isEmpty() ? "FINE" : c.text));
        if (c.text.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << c.code;
        } else {
            ASSERT_EQ(texts.size(), 1) << c.code;
            EXPECT_TRUE(texts[0].contains(QStringLiteral(" at %1 %2 font %3 10").arg(x + c.textDx).arg(bottom).arg(model().TextFontName)))
                << texts[0].toStdString();
        }
        EXPECT_EQ(withPrefix(win, "blit").size(), c.code == 247 ? 1 : 0) << c.code;
        // A thick line sets the pen to 2, and whatever is drawn next relies on finding it back at
        // 1.
        EXPECT_EQ(win.DrawWidth, 1);
    }
}

// The bar itself is held back until the last row, but every row still gets its own pair of dots.
// The offsets -105 and 75 are the 135 and 315 of the table above, measured from layer 23 instead
// of from the top.
TEST(BarFigures, RepeatDotsForEveryLineOfAJoinedGroup) {
    RecordingSurface& win = startSigns(3, {1, 1, 1});
    model().Settings[S::GroupBarsNotJoined] = 1;
    for (int d = 0; d <= 2; ++d) sign(20, d, 241);
    const double x = ColumnToX(20, 0);
    QStringList dots;
    for (int d = 0; d <= 2; ++d)
        for (double dy : {-105, 75}) dots << QStringLiteral("circle %1 %2 22 0 0 1").arg(x + 89).arg(y23(d) + dy);
    EXPECT_EQ(withPrefix(win, "circle"), dots);
}

TEST(BarFigures, LengthErrorsInRedEmptyBarsCutShortWhileChecking) {
    RecordingSurface& win = startSigns(1, {0});
    Model& m = model();
    m.Settings[S::DurationCheck] = 1;
    // Mark 1 turns the figure red while DurationCheck is on; the pen colour has to be black again
    // afterwards, or later signs would be red too.
    sign(20, 0, 242, 1);
    for (const Stroke& s : strokes(win)) EXPECT_EQ(s.colour, "#ff0000");
    EXPECT_EQ(win.ForeColor, QColor(Qt::black));

    // An empty bar while bar lengths are checked keeps only its first line and
    // applies no settings marker.
    RecordingSurface& w2 = startSigns(1, {0});
    Model& m2 = model();
    m2.Settings[S::DurationCheck] = 1;
    SettingsRecord& r2 = m2.SettingsMarkers[2];
    // Assigns through the reference, so marker 2 in the model becomes a copy of marker 0 before
    // its tempo is changed.
    r2 = m2.SettingsMarkers[0];
    r2.Tempo() = 90;
    // Duration 2 on the bar cell selects SettingsMarkers[2]. Tempo therefore tells whether the
    // marker was applied: it stays at 100 for the shortened bar and becomes 90 once the whole bar
    // is drawn.
    put(30, 35, 0, 242).Duration = 2;
    m2.Settings[S::Tempo] = 100;
    sign(30, 0, 242, 2);
    EXPECT_EQ(strokes(w2).size(), 1u);
    EXPECT_EQ(m2.Settings[S::Tempo], 100);
    // Bars marked empty show like the others with the filter off.
    m2.Settings[S::EmptyBarFilterOff] = 1;
    w2.clearLog();
    sign(30, 0, 242, 2);
    EXPECT_EQ(strokes(w2).size(), 2u);
    EXPECT_EQ(m2.Settings[S::Tempo], 90);
}

TEST(BarFigures, SegnoOverTheBar) {
    RecordingSurface& win = startSigns(1, {0});
    sign(20, 0, 247);
    const QRect r = drawing().GlyphAtlas[79];
    const QStringList blits = withPrefix(win, "blit");
    ASSERT_EQ(blits.size(), 1);
    // Centred on the bar's x, its centre 170 twips above the bar's top.
    const int px = toInt32(ColumnToX(20, 0) / 15 - r.width() / 2.0);
    const int py = toInt32((y23(0) - 240 - 170) / 15 - r.height() / 2.0);
    EXPECT_TRUE(blits[0].endsWith(QStringLiteral(" to %1 %2").arg(px).arg(py))) << blits[0].toStdString();
    EXPECT_EQ(model().CursorGlyph, 79);
}

// --- the system-start bar -----------------------------------------------------------

QStringList symbolPrints(const RecordingSurface& s) {
    QStringList out;
    for (const QString& l : s.log())
        if (l.startsWith("print") && l.contains("font Lxfont1")) out << l;
    return out;
}

// Builds the whole log entry for one symbol, so character, position, font and size are all
// compared at once.
QString symbolAt(int ch, double x, double y, int size) {
    return QStringLiteral("print \"%1\" at %2 %3 font Lxfont1 %4").arg(QChar(ch)).arg(x).arg(y).arg(size);
}

// Nothing is drawn for the first row; the second adds the brace and the joining line together. The
// brace is two symbols stacked 935 twips apart: the upper starts 1870 above the foot position, the
// lower 935 above it.
TEST(StartBar, BraceOfTwoPianoLines) {
    RecordingSurface& win = startSigns(2, {3, 3});
    const double x = ColumnToX(1, 0);
    sign(1, 0, CellCode::SystemStartBar);
    EXPECT_TRUE(win.log().isEmpty() || strokes(win).empty());
    sign(1, 1, CellCode::SystemStartBar);
    EXPECT_EQ(symbolPrints(win), (QStringList{symbolAt(115, x, y23(1) + 210 - 1870, 24), symbolAt(116, x, y23(1) + 210 - 935, 24)}));
    EXPECT_EQ(strokes(win), (std::vector<Stroke>{{x + 175, y23(0) - 225, x + 175, y23(1) + 240, 1, "#000000"}}));
}

TEST(StartBar, BracketHooksAtTheGroupsEnds) {
    // Four parts, the window from line 2: system 0 began above it, system 1
    // goes on below it.
    RecordingSurface& win = startSigns(4, {1, 1, 1, 1});
    Model& m = model();
    m.Settings[S::FirstVisibleRow] = 2;
    BuildLineMaps();
    // With four parts, rows 2 and 3 are the end of system 0 and rows 4 and 5 the beginning of
    // system 1. Symbol 118 closes the first group at its foot and symbol 117 opens the second at
    // its top; the ends cut by the window get no hook, only a longer stroke.
    for (int d = 2; d <= 5; ++d) sign(1, d, CellCode::SystemStartBar);
    const double x = ColumnToX(1, 2);
    const double topAbove = y23(2) - 0.5 * m.LinePitch - 570, bottom0 = y23(3) + 240;
    const double top1 = y23(4) - 240, bottomBelow = y23(5) + 240 + 0.5 * m.LinePitch;
    EXPECT_EQ(symbolPrints(win), (QStringList{symbolAt(118, x + 95, bottom0 - 565, 18), symbolAt(117, x + 95, top1 - 450, 18)}));
    EXPECT_EQ(strokesAt(win, x + 120), (std::vector<Stroke>{{x + 120, topAbove + 55, x + 120, bottom0 - 60, 4, "#000000"},
                                                           {x + 120, top1 + 55, x + 120, bottomBelow - 60, 4, "#000000"}}));
    EXPECT_EQ(win.DrawWidth, 1);
}

TEST(StartBar, UngroupedLinesAndTheGuidePass) {
    RecordingSurface& win = startSigns(2, {0, 0});
    Model& m = model();
    m.SettingsMarkers[0].Tempo() = 77;
    m.Settings[S::Tempo] = 100;
    sign(1, 0, CellCode::SystemStartBar);
    sign(1, 1, CellCode::SystemStartBar);
    EXPECT_TRUE(strokes(win).empty());
    EXPECT_EQ(m.Settings[S::Tempo], 100);  // no marker without a group

    // The guide pass joins every system's parts, with nothing else.
    RecordingSurface& w2 = startSigns(2, {1, 1});
    Model& m2 = model();
    repaintState().LineOverrideOff = 1;
    for (int d = 0; d <= 3; ++d)
        Fanfudraw(3, m2.LeftMargin, m2.TopOffset, 1, 35, 1, 1, 1, d, d, CellCode::SystemStartBar, 2);
    // The guide pass is handed 1 for both x and y, yet the lines are expected at the column's real
    // position, so that mode has to work out its place from column and display row.
    const double xs = ColumnToX(1, 2) + 175;
    EXPECT_TRUE(symbolPrints(w2).isEmpty());
    EXPECT_EQ(strokes(w2), (std::vector<Stroke>{{xs, y23(0) - 225, xs, y23(1) + 240, 1, "#000000"},
                                                 {xs, y23(2) - 225, xs, y23(3) + 240, 1, "#000000"}}));
}

// --- printed ------------------------------------------------------------------------

TEST(PrintedSigns, WidthsFollowThePrinterNeverBelowOnePixel) {
    startDrawing();
    struct Case {
        double dpi, windowPx;
        int printed;
    } cases[] = {{96, 1, 1}, {96, 2, 2}, {600, 1, 6}, {600, 2, 12}, {1200, 1, 12}, {72, 1, 1}, {30, 1, 1}};
    // At 600 dpi one window pixel is 6.25 printer pixels and gives 6, two are 12.5 and give 12. At
    // 30 dpi the result would be 0.31, so the lower limit of one pixel applies.
    for (const Case& c : cases) {
        TestPrinter pr(c.dpi);
        EXPECT_EQ(signs::printedWidth(pr, c.windowPx), c.printed) << c.dpi << " " << c.windowPx;
    }
    // The expected beam widths fit one pixel for each 150 dpi, with two as the least: 600 gives 4
    // and 1200 gives 8, while 96 stays at 2.
    for (auto [dpi, beam] : {std::pair{96.0, 2}, std::pair{300.0, 2}, std::pair{600.0, 4}, std::pair{1200.0, 8}}) {
        TestPrinter pr(dpi);
        EXPECT_EQ(signs::printedBeamWidth(pr), beam) << dpi;
    }
}

TEST(PrintedSigns, TheWindowsFigureOnPaperWithItsOwnDots) {
    RecordingSurface& win = startSigns(1, {0});
    PrinterRun run(600);
    const double x = ColumnToX(20, 0), top = y23(0) - 240, bottom = y23(0) + 240;
    sign(20, 0, 242);
    // The window's lines are where they are without a printer.
    EXPECT_EQ(strokes(win), (std::vector<Stroke>{{x, top + 15, x, bottom, 1, "#000000"},
                                                 {x + 50, top + 15, x + 50, bottom - 15, 2, "#000000"}}));
    const auto printed = strokes(run.printer);
    ASSERT_EQ(printed.size(), 2u);
    // Positions are logged in twips on both surfaces, so the printed lines share the window's x
    // values and only the widths grow with the resolution, from 1 and 2 to 6 and 12.
    EXPECT_EQ(printed[0].x1, x);
    EXPECT_EQ(printed[0].width, 6);
    EXPECT_EQ(printed[1].x1, x + 50);
    EXPECT_EQ(printed[1].width, 12);
    // Dots as the font's repeat dot, centred where the window's dots are.
    const QStringList dots = symbolPrints(run.printer);
    ASSERT_EQ(dots.size(), 2);
    for (const QString& d : dots) EXPECT_TRUE(d.startsWith("print \"y\"")) << d.toStdString();
    EXPECT_EQ(run.printer.DrawWidth, 1);
}

// While bar lengths are checked, an empty bar keeps its first line on the
// window only: nothing of it is printed, no line, no bar number.
TEST(PrintedSigns, AnEmptyBarLeavesThePaperBlankWhileChecking) {
    // The codes cover a plain bar and two with more lines or dots. The printer's log is checked as
    // a whole, so a stray dot or text would fail as well as a line.
    for (int code : {4, 241, 242}) {
        RecordingSurface& win = startSigns(1, {0});
        Model& m = model();
        m.Settings[S::DurationCheck] = 1;
        PrinterRun run(600);
        put(30, 35, 0, code).Duration = 2;
        sign(30, 0, code, 2);
        EXPECT_EQ(strokes(win).size(), 1u) << code;
        EXPECT_TRUE(strokes(run.printer).empty()) << code;
        EXPECT_TRUE(run.printer.log().isEmpty()) << code;
        // With the filter off the bar is printed like any other.
        m.Settings[S::EmptyBarFilterOff] = 1;
        sign(30, 0, code, 2);
        EXPECT_FALSE(strokes(run.printer).empty()) << code;
    }
}

TEST(PrintedSigns, NoTextOrSegnoThatBelongsToAnotherPage) {
    // Rows 1 to 4 show the end of system 0, all of system 1 and the beginning of system 2, so each
    // block below has a group that is cut by an edge of the window.
    auto start = [] {
        RecordingSurface& win = startSigns(2, {1, 1});
        Model& m = model();
        m.Settings[S::GroupBarsNotJoined] = 1;
        m.Settings[S::FirstVisibleRow] = 1;
        BuildLineMaps();
        return &win;
    };
    {
        // A group continuing below the last shown row: its FINE stays off paper.
        RecordingSurface* win = start();
        PrinterRun run;
        for (int d = 1; d <= 4; ++d) sign(20, d, 244);
        // The window gets a FINE at rows 1, 3 and 4. Row 4 ends a group that goes on below, so
        // paper gets only the other two.
        EXPECT_EQ(withPrefix(*win, "print \"FINE\"").size(), 3);
        EXPECT_EQ(withPrefix(run.printer, "print \"FINE\"").size(), 2);
    }
    {
        // A segno over a bar that began above the window: on the window only.
        RecordingSurface* win = start();
        PrinterRun run;
        for (int d = 1; d <= 3; ++d) sign(22, d, 247);
        // Rows 1 and 3 finish a bar, which gives two segnos on the window. The bar at row 1 began
        // above the first shown row, so only the one at row 3 is printed, as character O of the
        // font.
        EXPECT_EQ(withPrefix(*win, "blit").size(), 2);
        EXPECT_EQ(withPrefix(run.printer, "print \"O\"").size(), 1);
    }
}

// --- joined duration lines of the first group kind ---------------------------------------

struct Beam {
    double x1, x2;
    int level;
};

// Notes of the first kind on row 23 of line 0 with their duration marks.
void groupNotes(const std::vector<std::tuple<int, int, int>>& notes) {
    // Each tuple is column, note code and duration mark. In these tests code 1 opens a group, 3
    // continues it, 2 closes it and -1 stands outside; marks 64, 65 and 66 ask for one, two and
    // three lines, and 0 leaves row 24 empty.
    for (auto [col, code, mark] : notes) {
        put(col, 23, 0, code, 1);
        if (mark) put(col, 24, 0, mark);
    }
}

std::vector<Beam> beams(const RecordingSurface& s) {
    const double h = drawing().GlyphMetrics.DigitHalfHeight, y = y23(0);
    std::vector<Beam> out;
    for (const Stroke& k : strokes(s)) {
        EXPECT_EQ(k.y1, k.y2);
        int level = 0;
        // Turns a height back into a line number: levels 1, 2 and 3 lie 0.9, 1.1 and 1.3 digit
        // half-heights below layer 23. A stroke that fits none keeps level 0, which no expected
        // list contains.
        for (int lv = 1; lv <= 3; ++lv)
            if (std::fabs(k.y1 - (y + static_cast<float>((0.7 + 0.2 * lv) * h))) < 0.06) level = lv;
        out.push_back({k.x1, k.x2, level});
    }
    return out;
}

bool operator==(const Beam& a, const Beam& b) { return a.x1 == b.x1 && a.x2 == b.x2 && a.level == b.level; }
std::ostream& operator<<(std::ostream& os, const Beam& b) { return os << b.x1 << ".." << b.x2 << " L" << b.level; }

double X(int col) { return FractionalColumnToX(col, 0); }

// A joined line runs from 30 twips right of one note to 15 right of the next. A last note with
// more lines than its neighbour gets a short stub to its left instead, as in X(14) - 90 to X(14).
// Order and repeats count, since the lists are compared whole.
TEST(GroupLines, LevelsOfCommonGroups) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int>> notes;
        std::vector<Beam> expected;
    } cases[] = {
        {"four eighths", {{10, 1, 64}, {12, 3, 64}, {14, 3, 64}, {16, 2, 64}},
         {{X(10) + 30, X(12) + 15, 1}, {X(12) + 30, X(14) + 15, 1}, {X(14) + 30, X(16) + 15, 1}}},
        {"two sixteenths, two eighths", {{10, 1, 65}, {12, 3, 65}, {14, 3, 64}, {16, 2, 64}},
         {{X(10) + 30, X(12) + 15, 1}, {X(10) + 30, X(12) + 15, 2}, {X(12) + 30, X(14) + 15, 1},
          {X(14) + 30, X(16) + 15, 1}}},
        {"eighth, eighth, sixteenth", {{10, 1, 64}, {12, 3, 64}, {14, 2, 65}},
         {{X(10) + 30, X(12) + 15, 1}, {X(12) + 30, X(14) + 15, 1}, {X(14) - 90, X(14), 2}}},
        {"a quarter inside ends the lines", {{10, 1, 64}, {12, 3, 0}, {14, 2, 64}}, {{X(10) + 30, X(12) + 15, 1}}},
        {"an ungrouped note between", {{10, 1, 64}, {12, -1, 64}, {14, 2, 64}}, {}},
        {"first note 26 columns back", {{10, 1, 64}, {36, 2, 64}}, {}},
        // Two rows of the table hold for it, and both draw the same back line.
        {"three-line middle note", {{10, 1, 65}, {12, 3, 66}, {14, 2, 64}},
         {{X(10) + 30, X(12) + 15, 1}, {X(12) + 30, X(14) + 15, 1}, {X(12), X(10) + 15, 2},
          {X(12) - 10, X(12) - 60, 2}, {X(12) - 10, X(12) - 60, 3}, {X(12), X(10) + 15, 2}}},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startSigns(1);
        model().Settings[S::BeamStyleHorizontal] = 0;
        groupNotes(c.notes);
        const int last = std::get<0>(c.notes.back());
        Lianyin(0, last, 23, 0);
        EXPECT_EQ(beams(win), c.expected) << c.name;
    }
}

TEST(GroupLines, DottedLastNoteColourAndPrinter) {
    RecordingSurface& win = startSigns(1);
    Model& m = model();
    m.Settings[S::BeamColourOption] = 1;
    groupNotes({{10, 1, 64}, {12, 2, 64}});
    // The dot cell right after the last note stretches the line so that it reaches under the dot:
    // it ends 150 twips past the note instead of 15.
    put(13, 23, 0, CellCode::DotCell);
    PrinterRun run(600);
    Lianyin(0, 12, 23, 0);
    const auto s = strokes(win);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x2, X(12) + 150);
    EXPECT_EQ(s[0].colour, "#0000ff");
    EXPECT_EQ(win.ForeColor, QColor(0, 0, 0));
    const auto printed = strokes(run.printer);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].x2, X(12) + 150);
    EXPECT_EQ(printed[0].width, 4);
}

TEST(GroupLines, AGroupCarriedOverFromTheRowAbove) {
    RecordingSurface& win = startSigns(1);
    // The row end of line 0 draws the open group up to the row's last note.
    groupNotes({{50, 1, 64}, {52, 3, 64}, {54, 3, 64}});
    // Called for the row's last column on row 35 instead of a note's row, which draws what is
    // still open: three notes give two strokes, 50 to 52 and 52 to 54.
    Lianyin(0, model().ColumnLimit - 1, 35, 0);
    EXPECT_EQ(strokes(win).size(), 2u);

    // Its rest at the start of line 1 is joined from that row's first note.
    RecordingSurface& w2 = startSigns(1);
    for (auto [col, code] : {std::pair{3, 3}, std::pair{5, 2}}) {
        put(col, 23, 1, code, 1);
        put(col, 24, 1, 64);
    }
    Lianyin(1, 5, 23, 1);
    const auto s = strokes(w2);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x1, FractionalColumnToX(3, 1) + 30);
    EXPECT_EQ(s[0].x2, FractionalColumnToX(5, 1) + 15);
}

// --- beams of the second group kind -----------------------------------------------------

void group2(const std::vector<std::tuple<int, int, int, int>>& notes) {
    for (auto [col, row, code, value] : notes) put(col, row, 0, code, static_cast<uint8_t>(value));
    // The last tuple is taken as the group's end and stored in the model, because Lianyin2 is not
    // given a column or row. The list must therefore be in playing order and must not be empty.
    auto [col, row, code, value] = notes.back();
    (void)code;
    (void)value;
    model().Settings[S::GroupEndColumn] = static_cast<float>(col);
    model().Settings[S::GroupEndRow] = static_cast<float>(row);
}

TEST(SecondKind, BeamsFittedUnderTheNotesWithStems) {
    struct Case {
        std::vector<std::tuple<int, int, int, int>> notes;
        double startRow, endRow;  // of the level-1 beam at the first and last columns
    } cases[] = {
        {{{3, 20, -5, 8}, {5, 17, -3, 8}, {7, 20, -2, 8}}, 23.8, 23.8},
        {{{3, 20, -5, 8}, {5, 23, -3, 8}, {7, 20, -2, 8}}, 29.8, 23.8},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startSigns(1);
        model().Settings[S::BeamStyleHorizontal] = 0;  // the natural, sloping style
        group2(c.notes);
        PrinterRun run;
        Lianyin2(0);
        const auto s = strokes(win);
        std::vector<Stroke> beamsOf, stems;
        // Stems are the vertical strokes and all others count as beams. Three notes give two beam
        // pieces and three stems, the five strokes also expected from the printer.
        for (const Stroke& k : s) (k.x1 == k.x2 ? stems : beamsOf).push_back(k);
        ASSERT_EQ(beamsOf.size(), 2u);
        EXPECT_EQ(stems.size(), 3u);
        const double xs = FractionalColumnToX(3, 0), xe = FractionalColumnToX(7, 0);
        auto yAt = [](double row) { return LayerToY(row, 0); };
        EXPECT_NEAR(beamsOf[0].x1, xs - 30, 0.1);
        EXPECT_NEAR(beamsOf[0].y1, yAt(c.startRow), 0.1);
        EXPECT_NEAR(beamsOf[1].x2, xe - 50, 0.1);
        EXPECT_NEAR(beamsOf[1].y2, yAt(c.endRow), 0.1);
        // Stems from the beam up to each note.
        for (size_t i = 0; i < stems.size(); ++i) EXPECT_NEAR(stems[i].y2, yAt(std::get<1>(c.notes[i])), 0.1);
        // Drawn in the page's own geometry, and printed as well.
        EXPECT_EQ(strokes(run.printer).size(), 5u);
    }
}

TEST(SecondKind, HorizontalStyleAndSixteenths) {
    RecordingSurface& win = startSigns(1);
    Model& m = model();
    m.Settings[S::BeamStyleHorizontal] = 1;
    // Value 16 asks for two beams where 8 gives one. Held level, the first lies 3.8 rows below the
    // lower note at row 20, and the second 0.7 above it at 23.1.
    group2({{3, 20, -5, 16}, {5, 17, -2, 16}});
    Lianyin2(0);
    const auto s = strokes(win);
    // Level 1 and level 2 joined, two stems; beams 2 pixels wide, stems 1, all under the lowest note.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].width, 2);
    EXPECT_NEAR(s[0].y1, LayerToY(23.8, 0), 0.1);
    EXPECT_NEAR(s[1].y1, LayerToY(23.1, 0), 0.1);
    EXPECT_EQ(s[2].width, 1);
    EXPECT_EQ(win.DrawWidth, 1);
}

// --- arcs and brackets -----------------------------------------------------------------

TEST(Arcs, ShapesByKindAndLength) {
    struct Case {
        const char* name;
        double from, to;
        int kind;
        QStringList expectedPrefixes;  // the primitives, in order
    } cases[] = {
        {"tie of two columns", 10, 12, 1, {"circle"}},
        {"slur of twelve columns lies flat", 10, 22, 2, {"line", "circle", "circle"}},
        {"slur of six columns is an arc", 10, 16, 2, {"circle"}},
        {"tuplet of twelve columns is an arc", 10, 22, 0, {"circle"}},
        {"zero length draws nothing", 10, 10, 1, {}},
        {"bracket from the row start: right hook only", 2, 20, 3, {"line", "line"}},
        {"bracket running on: left hook only", 10, 56, 4, {"line", "line"}},
        {"wedge line", 10, 20, 5, {"line"}},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startSigns(1);
        const CircleResult r = Drawwcircle(c.from, 23, c.to, 23, 0, c.kind);
        QStringList kinds;
        for (const QString& l : win.log()) kinds << l.section(' ', 0, 0);
        EXPECT_EQ(kinds, c.expectedPrefixes) << c.name;
        EXPECT_EQ(r.flag, c.from == c.to ? 0 : 3) << c.name;
    }
}

TEST(Arcs, RiseEndsAndHalves) {
    startSigns(1);
    // Rise in layers: 1.236 x half the span x f; long arcs keep about 3.71.
    EXPECT_NEAR(Drawwcircle(10, 23, 12, 23, 0, 1).rise, 1.236, 0.001);
    EXPECT_NEAR(Drawwcircle(10, 23, 22, 23, 0, 1).rise, 3.71, 0.002);
    EXPECT_EQ(Drawwcircle(10, 23, 22, 23, 0, 3).rise, 0);

    // The arc's ends lie about 0.1 column left of both columns, 3.3 layers up.
    RecordingSurface& win = startSigns(1);
    Drawwcircle(10, 23, 12, 23, 0, 1);
    // The entry reads circle, centre x, centre y, radius, start angle, end angle, aspect. The
    // aspect scales only the vertical radius, hence its place in the check of cy below.
    const QStringList parts = win.log()[0].split(' ');
    const double cx = parts[1].toDouble(), cy = parts[2].toDouble(), R = parts[3].toDouble();
    const double a = parts[6].toDouble();
    // The angles are 3.1415 / 4 and three times that, a quarter turn centred on the top. Its
    // halves meet at 3.1415 / 2 = 1.57075, the value looked for in the two split arcs below.
    EXPECT_NEAR(parts[4].toDouble(), 0.785375, 1e-4);
    EXPECT_NEAR(parts[5].toDouble(), 2.356125, 1e-4);
    EXPECT_NEAR(cx - R * std::cos(0.785375), FractionalColumnToX(10 - 0.1 + 0.0101, 0), 2);
    EXPECT_NEAR(cy - R * a * std::sin(0.785375), LayerToY(23 - 3.3, 0) - 15, 2);

    // Past the row end: the left half; carried over from the row above: the right half, start moved.
    win.clearLog();
    // The end is the start mirrored about the last column, 2 * 56 - 50 = 62, which puts the top of
    // the arc on column 56, so the half that is drawn stops there.
    Drawwcircle(50, 23, 2 * 56 - 50, 23, 0, 2);
    EXPECT_TRUE(win.log()[0].contains(QStringLiteral(" %1 %2 ").arg(1.57075).arg(2.356125))) << win.log()[0].toStdString();
    win.clearLog();
    const CircleResult carried = Drawwcircle(2, 23, 6, 23, 0, 1);
    EXPECT_EQ(carried.startColumn, 2.5);
    EXPECT_TRUE(win.log()[0].contains(QStringLiteral(" %1 %2 ").arg(0.785375).arg(1.57075))) << win.log()[0].toStdString();
}

TEST(Arcs, BracketsAndLinesSitAboveTheirLayersAndPrintToo) {
    RecordingSurface& win = startSigns(1);
    PrinterRun run(600);
    Drawwcircle(10, 16, 20, 16, 0, 3);
    const double x1 = X(10), x2 = X(20), y = LayerToY(16, 0) - 50;
    // The bracket lies 50 twips above its layer with hooks 90 long. The right hook is drawn from
    // its foot upwards, and Stroke's equality takes that direction into account.
    EXPECT_EQ(strokes(win), (std::vector<Stroke>{{x1, y, x2, y, 1, "#000000"}, {x1, y, x1, y + 90, 1, "#000000"},
                                                 {x2, y + 90, x2, y, 1, "#000000"}}));
    const auto printed = strokes(run.printer);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].width, 6);
    win.clearLog();
    Drawwcircle(10, 20, 20, 22, 0, 5);
    // A wedge line takes its two rows separately and sits only 15 twips above them, not 50 like a
    // bracket.
    EXPECT_EQ(strokes(win), (std::vector<Stroke>{{x1, LayerToY(20, 0) - 15, x2, LayerToY(22, 0) - 15, 1, "#000000"}}));
}

}  // namespace
