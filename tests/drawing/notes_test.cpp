/*
 * Checks what a note cell and the marks around it draw: digits, percussion signs, accidentals,
 * dots, octave marks, duration lines and dashes. A test writes cells into a fresh model, calls the
 * drawing function for one cell or a whole repaint, then turns the recording surface's text log
 * back into glyphs and lines and compares them with positions worked out from the cell's own
 * point. Positions are in twips, 15 to a window pixel. Ties, spans and group ends are read from
 * the shared repaint state or the model's settings instead, and the flat's spacing is measured on
 * painted pictures. start() has to come before the settings and cells of a case, because it resets
 * both the model and the repaint state.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <optional>
#include <vector>

#include "drawing_test_support.h"
#include "model/geometry.h"

using namespace lumi;

namespace {

// One glyph as it landed: its code (30 for the printed "X") and its centre in twips.
struct Landed {
    int glyph;
    double x, y;
};

struct Line {
    double x1, y1, x2, y2;
};

// Finds a glyph code by comparing the copied rectangle with the atlas slots in rising order; the
// first equal one wins. An empty rectangle matches nothing, since it would otherwise be taken for
// the first code whose slot is empty. A result of -1 means the copy came from no known slot.
int glyphOfAtlasRect(const QRect& r) {
    for (int c = 0; c <= kGlyphLast; ++c)
        if (!r.isEmpty() && drawing().GlyphAtlas[static_cast<size_t>(c)] == r) return c;
    return -1;
}

// Keeps the order of the log, which callers rely on: they expect the digit first and its marks
// after it. Entries of other kinds, such as lines, are skipped, so a test that must see nothing at
// all checks the log itself.
std::vector<Landed> glyphsIn(const QStringList& log) {
    static const QRegularExpression blit(QStringLiteral("^blit (-?\\d+) (-?\\d+) (\\d+) (\\d+) to (-?\\d+) (-?\\d+)$"));
    static const QRegularExpression x(QStringLiteral("^print \"X\" at (\\S+) (\\S+) "));
    std::vector<Landed> out;
    for (const QString& l : log) {
        if (auto m = blit.match(l); m.hasMatch()) {
            const QRect r(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            // A copy is logged by its top left corner in whole pixels, so half the size is added
            // before converting to twips: a sign 10 pixels wide copied to x 195 has its centre at
            // (195 + 5) * 15 = 3000.
            out.push_back({glyphOfAtlasRect(r), (m.captured(5).toInt() + r.width() / 2.0) * 15,
                           (m.captured(6).toInt() + r.height() / 2.0) * 15});
        } else if (auto mx = x.match(l); mx.hasMatch()) {
            // The percussion sign is printed as text and has no atlas rectangle to look up, so it
            // is given the code 30 here.
            out.push_back({30, mx.captured(1).toDouble(), mx.captured(2).toDouble()});
        }
    }
    return out;
}

// Line entries already carry twips, so the four numbers are used without conversion and tests can
// compare them far more tightly than glyph positions. Whatever follows the fourth number is
// ignored.
std::vector<Line> linesIn(const QStringList& log) {
    static const QRegularExpression re(QStringLiteral("^line (\\S+) (\\S+) (\\S+) (\\S+) "));
    std::vector<Line> out;
    for (const QString& l : log)
        if (auto m = re.match(l); m.hasMatch())
            out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    return out;
}

// The returned cell is the one in the grid, so a test can still set its Accidental or Dot before
// drawing.
ScoreCell& put(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {}) {
    return putCell(col, row, line, code, degree, text);
}

CellPoint at(int col, int row, int line = 0) {
    return CellPoint::of(col, row, line, line);
}

// A started model with no span left open by an earlier test.
RecordingSurface& start() {
    RecordingSurface& win = startDrawing();
    repaintState() = RepaintState{};
    return win;
}

// What the repaint does with a note cell: choose its digit, then dispatch it.
void drawNote(const CellPoint& p) {
    chooseNoteDigit(p);
    drawNoteCell(p);
}

// With two parts the score lines alternate between them: even lines belong to part 0 and odd lines
// to part 1, whose flag is set here. Tests pass other values than 1 to see which ones count as
// percussion.
void twoPartsSecondPercussion(float flag = 1) {
    model().Settings[S::VoiceCount] = 2;
    model().Settings[S::DrumFlag(1)] = flag;
}

// A glyph is centred on its point to within the half pixel its copy is rounded by.
constexpr double kPixelSlack = 8;

// The cell drew exactly one glyph, on its point; glyph < 0: it drew nothing.
void expectOneGlyphAt(const RecordingSurface& win, const CellPoint& p, int glyph) {
    if (glyph < 0) {
        // The whole log has to be empty, not just free of glyphs, so a stray line or text also
        // fails the case.
        EXPECT_TRUE(win.log().isEmpty());
        return;
    }
    const auto drawn = glyphsIn(win.log());
    // A failed ASSERT leaves only this helper, not the calling test; it is needed because the
    // lines below read the first element.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].glyph, glyph);
    EXPECT_NEAR(drawn[0].x, p.x, kPixelSlack);
    EXPECT_NEAR(drawn[0].y, p.y, kPixelSlack);
}

TEST(NoteCells, DigitFollowsDegreeOnEveryBandRowOnly) {
    struct Case {
        uint8_t degree;
        int row;
        int glyph;  // -1: nothing drawn
    };
    // Degree is a bit mask: bits 1 to 64 stand for the digits 1 to 7 with glyphs 35 to 41, so 16,
    // the fifth bit, gives 39. The value 128 is the rest, drawn as "0" with glyph 34. The rows
    // that draw lie six apart, from -1 to 29; their neighbours 18, 22 and 24 must stay blank even
    // though they hold a note code.
    const Case cases[] = {{4, 17, 37},  {4, 18, -1}, {1, 23, 35},   {2, 11, 36},   {8, 5, 38}, {16, -1, 39},
                          {32, 23, 40}, {64, 23, 41}, {128, 23, 34}, {16, 29, 39}, {1, 22, -1}, {1, 24, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << int(c.degree) << " row " << c.row);
        RecordingSurface& win = start();
        put(10, c.row, 0, CellCode::Note, c.degree);
        const CellPoint p = at(10, c.row);
        drawNote(p);
        expectOneGlyphAt(win, p, c.glyph);
    }
}

TEST(NoteCells, PercussionPartShowsXForEveryNoteButRests) {
    struct Case {
        float flag;
        int line;
        uint8_t degree;
        int glyph;
    };
    const Case cases[] = {
        {1, 1, 4, 30},   {1, 3, 64, 30},  {1, 1, 128, 34},  // the percussion part
        {1, 0, 4, 37},                                      // the other part of the score
        {2, 1, 4, 37},   {0.5f, 1, 4, 37}, {-1, 1, 4, 37},  // only a flag of exactly 1 counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " line " << c.line << " degree " << int(c.degree));
        RecordingSurface& win = start();
        twoPartsSecondPercussion(c.flag);
        // A group code is used here instead of a plain note, so the percussion rule is checked for
        // grouped notes as well.
        put(10, 23, c.line, CellCode::GroupFirst, c.degree);
        drawNote(at(10, 23, c.line));
        const auto drawn = glyphsIn(win.log());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].glyph, c.glyph);
    }
}

TEST(NoteCells, DegreeOutsideTheTableDrawsItsOwnDigitNotTheGlyphBefore) {
    RecordingSurface& win = start();
    Model& m = model();
    // DrawGlyph takes its code from CursorGlyph, the same field that holds the tool cursor's
    // glyph, so the repaint has to leave this value as it found it.
    m.CursorGlyph = 77;            // the tool cursor's glyph
    put(10, 23, 0, CellCode::Note, 0);
    put(11, 17, 0, CellCode::Sharp);
    put(11, 23, 0, CellCode::Note, 0);    // right after a sharp: no degree bit, so "0"
    put(12, 23, 0, CellCode::Note, 6);    // two bits: the lower one, "2"
    put(13, 23, 0, CellCode::Note, 129);  // a rest with a degree bit: "1"
    Drawwn(0);
    std::vector<int> noteRowGlyphs;
    // A full repaint logs far more than these four notes. Comparing heights keeps row 23 and drops
    // the sharp on row 17, and the column limits keep columns 10 to 13.
    const double noteY = toInt32(LayerToY(23, 0));
    for (const Landed& g : glyphsIn(win.log()))
        if (std::abs(g.y - noteY) < kPixelSlack && g.x > ColumnToX(9, 0) && g.x < ColumnToX(14, 0)) noteRowGlyphs.push_back(g.glyph);
    EXPECT_EQ(noteRowGlyphs, (std::vector<int>{34, 34, 36, 35}));
    EXPECT_EQ(m.CursorGlyph, 77);
}

TEST(NoteCells, CarriedFlatAndDotsStandBesideTheDigit) {
    struct Case {
        uint8_t accidental, dot;
        std::vector<std::pair<int, double>> marks;  // glyph and pixels right of the digit
    };
    // A flat's place depends on the ink of its digit (see the test below):
    // here only that it stands left of the digit.
    constexpr double kLeft = -1000;
    // Of the accidental values only 2 adds a sign, the flat with glyph 53. A dot value of 1 or 2
    // adds that many dots, the second 7 pixels after the first, and 3 adds none. When both are
    // present the flat is drawn before the dot.
    const Case cases[] = {
        {2, 0, {{53, kLeft}}},
        {1, 0, {}},
        {3, 0, {}},
        {0, 1, {{96, 10}}},
        {0, 2, {{96, 10}, {96, 17}}},  // a double dot shows two dots
        {0, 3, {}},
        {2, 1, {{53, kLeft}, {96, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "accidental " << int(c.accidental) << " dot " << int(c.dot));
        RecordingSurface& win = start();
        ScoreCell& cell = put(10, 23, 0, CellCode::Note, 16);
        cell.Accidental = c.accidental;
        cell.Dot = c.dot;
        const CellPoint p = at(10, 23);
        drawNote(p);
        const auto drawn = glyphsIn(win.log());
        ASSERT_EQ(drawn.size(), 1 + c.marks.size());
        EXPECT_EQ(drawn[0].glyph, 39);
        for (size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_EQ(drawn[i + 1].glyph, c.marks[i].first);
            // The flat has no fixed offset, so the case only asks that its centre lie more than 6
            // pixels, or 90 twips, left of the digit's.
            if (c.marks[i].second == kLeft) EXPECT_LT(drawn[i + 1].x, p.x - 15 * 6);
            else EXPECT_NEAR(drawn[i + 1].x, p.x + 15 * c.marks[i].second, kPixelSlack);
            EXPECT_NEAR(drawn[i + 1].y, p.y, kPixelSlack);
        }
        // The shift is meant for one glyph. If it were left over, the next sign drawn would land
        // beside its point.
        EXPECT_EQ(drawing().GlyphShiftX, 0);
    }
}

TEST(NoteCells, OnPaperTheCarriedMarksMoveByFifteenTwipsAPixel) {
    RecordingSurface& win = start();
    RecordingSurface printer(800, 600, /*printer=*/true);
    drawing().OutputDevice = &printer;
    model().PrintMode = 1;
    ScoreCell& cell = put(10, 23, 0, CellCode::Note, 1);
    cell.Accidental = 2;
    cell.Dot = 1;
    const CellPoint p = at(10, 23);
    drawNote(p);
    // Printing is switched off before the first check that can leave the test early: the printer
    // is a local object, and OutputDevice would otherwise go on pointing at it after it is gone.
    model().PrintMode = 0;
    drawing().OutputDevice = nullptr;
    EXPECT_TRUE(win.log().isEmpty());
    ASSERT_EQ(printer.log().size(), 3);
    // Each sign is centred on its point on paper; the dot sits 150 twips right
    // of it, the flat left of it by its ink (the test below).
    const struct {
        const char* text;
        QString font;
        double size;
        // A negative centre marks the flat, whose place is only bounded from the right; the other
        // two must match to a hundredth of a twip.
        double centre;
    } expected[] = {{"1", model().FontTable[2].name, 15, p.x}, {"5", "Lxfont1", 17, -1}, {"`", "Lxfont1", 20, p.x + 150}};
    for (int i = 0; i < 3; ++i) {
        const QString& entry = printer.log()[i];
        EXPECT_TRUE(entry.startsWith(QStringLiteral("print \"%1\" at ").arg(expected[i].text))) << entry.toStdString();
        // The width of a character depends on the current font, so the expected font is set before
        // the logged left edge is turned into a centre.
        printer.setFont(expected[i].font, expected[i].size);
        // Split at spaces, an entry reads print, the quoted character, "at", left, top, so the
        // left edge is part 3.
        const double left = entry.split(' ')[3].toDouble();
        const double centre = left + printer.textWidth(QString::fromLatin1(expected[i].text)) / 2;
        if (expected[i].centre < 0) EXPECT_LT(centre, p.x - 90) << entry.toStdString();
        else EXPECT_NEAR(centre, expected[i].centre, 0.01) << entry.toStdString();
    }
}

// The flat a note carries stands by its ink in the room before the digit,
// for every digit and on both window and paper: clear of its own digit but
// close to it, and clear of a note two columns before (the room the import
// leaves for it).
TEST(NoteCells, TheCarriedFlatStandsByItsInkInTheRoomBeforeItsDigit) {
    for (bool printing : {false, true}) {
        for (int bit = 0; bit < 7; ++bit) {
            SCOPED_TRACE(testing::Message() << (printing ? "paper" : "window") << ", digit " << bit + 1);
            start();
            // Must follow start(), which resets the model and would undo the hidden guides and the
            // print mode set here. It goes out of scope on each pass, so the next digit starts
            // with printing off.
            Picture pic(printing);
            // Four pictures are taken, each with one thing more than the last: nothing, the digit,
            // its flat, the earlier note. The ink added between two neighbours is therefore the
            // ink of that one sign.
            const QImage empty = pic.take();
            ScoreCell& note = put(10, Row::Melody, 0, CellCode::Note, static_cast<uint8_t>(1u << bit));
            const QImage alone = pic.take();
            note.Accidental = 2;
            const QImage flatted = pic.take();
            put(8, Row::Melody, 0, CellCode::Note, 8);  // "4", a wide digit
            const QImage withBefore = pic.take();
            const QRect digit = inkBox(inkAdded(empty, alone));
            const QRect flat = inkBox(inkAdded(alone, flatted));
            const QRect before = inkBox(inkAdded(flatted, withBefore));
            ASSERT_FALSE(digit.isEmpty());
            ASSERT_FALSE(flat.isEmpty());
            ASSERT_FALSE(before.isEmpty());
            // Clear paper between flat and digit, but no more than a few pixels.
            EXPECT_GE(digit.left() - flat.right() - 1, 1);
            // The right edge of a QRect is its last column inside, hence the extra 1: a flat
            // ending at column 100 and a digit starting at 103 leave 2 clear columns.
            EXPECT_LE(digit.left() - flat.right() - 1, 4);
            EXPECT_TRUE(flat.top() < digit.bottom() && flat.bottom() > digit.top());
            EXPECT_GE(flat.left() - before.right() - 1, 1);
        }
    }
}

TEST(NoteCells, LastNoteOfAGroupHandsOnItsPlace) {
    start();
    Model& m = model();
    // A marker that no cell of this test could produce, so any write to the setting before the
    // last note of the group shows up.
    m.Settings[S::GroupEndColumn] = -9;
    put(9, 17, 4, CellCode::Note, 1);
    drawNote(at(9, 17, 4));
    EXPECT_EQ(m.Settings[S::GroupEndColumn], -9);
    const int codes[] = {CellCode::GroupFirst, CellCode::GroupInner, CellCode::GroupLast};
    for (int i = 0; i < 3; ++i) {
        put(10 + i, 17, 4, codes[i], 2);
        drawNote(at(10 + i, 17, 4));
        if (i < 2) {
            EXPECT_EQ(m.Settings[S::GroupEndColumn], -9);
        }
    }
    EXPECT_EQ(m.Settings[S::GroupEndColumn], 12);
    EXPECT_EQ(m.Settings[S::GroupEndRow], 17);
    EXPECT_EQ(m.Settings[S::GroupEndLine], 4);
}

TEST(NoteCells, TieRunsFromNoteToNoteUntilItsTail) {
    start();
    RepaintState& rs = repaintState();
    rs.recordCircles = true;
    rs.circleCalls.clear();
    // These words in a cell's text open and close a tie: the note at 10 is the head and the one at
    // 14 the tail. The note at 12 carries no word yet ends one arc and starts the next, while the
    // note at 16, after the tail, gets none.
    put(10, 23, 0, CellCode::Note, 1, QStringLiteral("延音头"));
    put(12, 23, 0, CellCode::Note, 1);
    put(14, 23, 0, CellCode::Note, 1, QStringLiteral("延音尾"));
    put(16, 23, 0, CellCode::Note, 1);
    Drawwn(0);
    rs.recordCircles = false;
    std::vector<std::pair<double, double>> arcs;
    // The tail's own mark ends the chain on itself, an arc of no length.
    for (const auto& c : rs.circleCalls)
        if (c.startRow == 23 && c.startColumn != c.endColumn) arcs.emplace_back(c.startColumn, c.endColumn);
    EXPECT_EQ(arcs, (std::vector<std::pair<double, double>>{{10, 12}, {12, 14}}));
}

TEST(NoteCells, SpanWordStartsOnlyItsOwnSpan) {
    start();
    RepaintState& rs = repaintState();
    put(10, 23, 0, CellCode::Note, 1, QStringLiteral("圆滑头"));
    drawNote(at(10, 23));
    EXPECT_EQ(rs.span(SpanKind::Slur).start.open, 1);
    EXPECT_EQ(rs.span(SpanKind::Tuplet).start.open, 0);
    EXPECT_EQ(rs.tieRecord(23, 0).open, 0);
    put(11, 23, 0, CellCode::Note, 1, QStringLiteral("357头"));
    drawNote(at(11, 23));
    EXPECT_EQ(rs.span(SpanKind::Tuplet).start.open, 1);
    EXPECT_EQ(rs.tieRecord(23, 0).open, 0);
    // A word that merely resembles one opens nothing.
    start();
    // The trailing space makes this differ from the head word, which has to match exactly.
    put(10, 23, 0, CellCode::Note, 1, QStringLiteral("延音头 "));
    drawNote(at(10, 23));
    EXPECT_EQ(repaintState().tieRecord(23, 0).open, 0);
}

TEST(OctaveMarks, DotsStandOffTheNoteAndMakeRoomForDurationLines) {
    struct Case {
        int code, row;
        int linesRow, linesCode;  // a duration mark placed in the same column
        std::vector<double> k;    // DigitHalfHeights from the note's centre, above positive
    };
    // Codes 60, 59 and 58 put one, two and three dots above the note, 61, 62 and 63 as many below
    // it, 0.3 half heights apart. Marks 64, 65 and 66 in the melody's duration row push the first
    // lower dot from 1.0 down to 1.25, 1.45 and 1.65. So 62 with 64 gives 1.25 and 1.55.
    const Case cases[] = {
        {60, 22, 0, 0, {0.9}},
        {59, 16, 0, 0, {0.9, 1.2}},
        {58, -2, 0, 0, {0.9, 1.2, 1.5}},
        {61, 22, 0, 0, {-1.0}},
        {61, 22, 24, 65, {-1.45}},
        {61, 16, 18, 65, {-1.0}},  // only the melody's duration row counts
        {62, 10, 0, 0, {-1.0, -1.3}},
        {62, 22, 24, 64, {-1.25, -1.55}},
        {63, 22, 24, 66, {-1.65, -1.95, -2.25}},
        {63, 22, 24, 69, {-1.0, -1.3, -1.6}},  // dashes are not lines under the note
        {60, 23, 0, 0, {}},
        {60, 21, 0, 0, {}},
        {63, 28, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " row " << c.row);
        RecordingSurface& win = start();
        // A large digit keeps the steps between dots well apart from rounding.
        model().FontTable[2].size = 36;
        // The atlas has to be rebuilt for the new font size to take effect, and the metrics are
        // read only after that. The log is then cleared so that it holds just the mark's own
        // drawing.
        BuildGlyphAtlas();
        win.clearLog();
        const double H = drawing().GlyphMetrics.DigitHalfHeight;
        put(10, c.row, 0, c.code);
        if (c.linesCode) put(10, c.linesRow, 0, c.linesCode);
        const CellPoint p = at(10, c.row);
        drawOctaveOrDurationMark(p);
        const auto drawn = glyphsIn(win.log());
        ASSERT_EQ(drawn.size(), c.k.size());
        // The mark sits one row above its note and y grows downwards, so the note's centre is one
        // layer spacing further down. A negative k then lands below the note: -1.45 gives noteY +
        // 1.45 * H.
        const double noteY = p.y + model().LayerSpacing;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].glyph, 93);
            EXPECT_NEAR(drawn[i].x, p.x + 7.5, kPixelSlack);
            EXPECT_NEAR(drawn[i].y, noteY - c.k[i] * H, kPixelSlack) << "dot " << i;
        }
    }
}

TEST(DurationMarks, LinesLieUnderTheMelodyNoteOnly) {
    RecordingSurface& win = start();
    const double H = drawing().GlyphMetrics.DigitHalfHeight, W = drawing().GlyphMetrics.DigitHalfWidth;
    put(10, 24, 0, CellCode::DurationLine3);
    const CellPoint p = at(10, 24);
    drawOctaveOrDurationMark(p);
    const auto lines = linesIn(win.log());
    ASSERT_EQ(lines.size(), 3u);
    // The duration row lies just below the melody row, so the note is one layer spacing up. The
    // three lines span the digit's full width and follow at steps of 0.2 half heights.
    const double noteY = p.y - model().LayerSpacing;
    const double k[] = {0.9, 1.1, 1.3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(lines[i].x1, p.x - W);
        EXPECT_DOUBLE_EQ(lines[i].x2, p.x + W);
        EXPECT_NEAR(lines[i].y1, noteY + k[i] * H, 1e-6);
        EXPECT_EQ(lines[i].y1, lines[i].y2);
    }
    win.clearLog();
    // One code for a line and one for a dash, both in the row under band row 17: neither may draw
    // there.
    for (int code : {64, 67}) {
        put(11, 18, 0, code);
        drawOctaveOrDurationMark(at(11, 18));
    }
    EXPECT_TRUE(win.log().isEmpty());
}

TEST(DurationMarks, DashesFollowTheDashSpacing) {
    struct Case {
        int code;
        float spacing;
        std::vector<int> columns;  // column widths right of the note
    };
    // Codes 67, 68 and 69 draw one, two and three dashes, and the step between them is 2 plus the
    // spacing in columns. With spacing 1 the two dashes of 68 stand at 3 and 6; with -2 the step
    // is 0 and all three of 69 fall on the note's own column.
    const Case cases[] = {
        {67, 0, {2}}, {68, 1, {3, 6}}, {69, 0, {2, 4, 6}}, {69, -2, {0, 0, 0}}, {69, 3, {5, 10, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " spacing " << c.spacing);
        RecordingSurface& win = start();
        Model& m = model();
        m.FirstRowIndent = 20;  // the first system's narrower columns do not change the dash step
        m.Settings[S::DashSpacing] = c.spacing;
        put(10, 24, 0, c.code);
        const CellPoint p = at(10, 24);
        drawOctaveOrDurationMark(p);
        const auto lines = linesIn(win.log());
        ASSERT_EQ(lines.size(), c.columns.size());
        const double W = drawing().GlyphMetrics.DigitHalfWidth;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ((lines[i].x1 + lines[i].x2) / 2, p.x + c.columns[i] * m.ColumnWidth);
            EXPECT_DOUBLE_EQ(lines[i].x2 - lines[i].x1, 2 * W);
            // Dashes stand at the height of the note itself, unlike duration lines, which lie
            // below it.
            EXPECT_DOUBLE_EQ(lines[i].y1, p.y - m.LayerSpacing);
        }
    }
}

// Sends a cell to the function that handles its code, so the cell must be filled first. A new case
// whose code belongs to drawSymbolMark has to be added to this list, or it goes to the other
// function.
void drawMark(const CellPoint& p) {
    const int code = p.cell().Code;
    if (code == 91 || code == 96 || code == 100 || code == 103 || code == 105 || code == 123)
        drawSymbolMark(p);
    else
        drawAccidentalOrMark(p);
}

TEST(Marks, EachCodeDrawsItsGlyphCentredOnItsCell) {
    struct Case {
        int code, row, glyph;
    };
    // Some codes change their glyph with the row: 127 gives 97 on row 16 but 82 on row 10, and 129
    // gives 82 on row 16 but 98 on row 22. Code 11 draws nothing here.
    const Case cases[] = {
        {8, 23, 51},   {8, 24, 51},   {9, 5, 53},     {10, 23, 54},  {12, 23, 52},  {13, 23, 55},
        {7, 23, 96},   {141, 20, 56}, {127, 16, 97},  {127, 10, 82}, {129, 16, 82}, {129, 22, 98},
        {135, 14, 82}, {137, 14, 97}, {11, 23, -1},   {91, 23, 78},  {96, 17, 109}, {100, 22, 88},
        {100, 30, 88}, {103, 22, 90}, {105, 22, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " row " << c.row);
        RecordingSurface& win = start();
        put(10, c.row, 0, c.code);
        const CellPoint p = at(10, c.row);
        drawMark(p);
        expectOneGlyphAt(win, p, c.glyph);
    }
}

TEST(Marks, KeyOffsetMarksSetTheKeyOfTheirLineOutsidePercussion) {
    struct Case {
        int code, row, line;
        float flag;                  // drum flag of part 1 (odd lines)
        std::optional<int> offset;   // none: neither set nor drawn
    };
    const Case cases[] = {
        {14, 23, 5, 0, 9},       {15, 23, 5, 0, 21},        {14, 23, 5, 1, {}},   {15, 23, 5, 2, {}},
        {14, 23, 5, 0.5f, {}},   {123, 23, 4, 1, 15},       {123, -2, 4, 1, 40},  {123, 29, 4, 1, 9},
        {123, 17, 4, 1, 21},     {123, 17, 5, 1, {}},       {123, 35, 5, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " row " << c.row << " line " << c.line);
        RecordingSurface& win = start();
        twoPartsSecondPercussion(c.flag);
        // Set after start(), which resets the model; the value differs from all expected offsets,
        // so an untouched entry can be told from a written one.
        model().KeyOffsets[c.line] = -7;
        put(10, c.row, c.line, c.code);
        drawMark(at(10, c.row, c.line));
        const auto drawn = glyphsIn(win.log());
        if (!c.offset) {
            EXPECT_EQ(model().KeyOffsets[c.line], -7);
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        EXPECT_EQ(model().KeyOffsets[c.line], *c.offset);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].glyph, 82);
    }
}

TEST(Marks, KeyOffsetMarkOnALineWithoutAKeyEntryStillDraws) {
    RecordingSurface& win = start();
    Model& m = model();
    m.ScoreGrid.growLines(1300);
    put(10, 23, 1300, CellCode::KeyOffsetMarkA);
    EXPECT_NO_THROW(drawMark(at(10, 23, 1300)));
    const auto drawn = glyphsIn(win.log());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].glyph, 82);
    EXPECT_EQ(win.FontName, m.FallbackFontName);
}

}  // namespace
