// Note cells and the single-glyph marks around them: octave dots, duration
// lines and dashes, accidentals, dot cells, articulation and key-offset marks.
#include "repaint.h"

#include "glyphs.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QImage>

namespace lumi {

namespace {

constexpr int kRestDegree = 128;
constexpr int kGlyphRest = 34;        // the digit "0"
constexpr int kGlyphDrumHit = 30;     // the letter "X" of the note-digit font
constexpr int kGlyphLine = 81;        // a line as wide as the digit "1"
constexpr int kGlyphOctaveDot = 93;
constexpr int kGlyphDot = 96;
constexpr int kGlyphFlat = 53;
constexpr int kGlyphOffsetMark = 82;  // also one form of the octave-shift marks

// Notes stand in the five bands 23, 17, 11, 5, -1; the repaint visits rows -3..35,
// so 29 and 35 pass this test too and are drawn like a band.
bool isNoteRow(int row) { return (row - Row::Melody) % 6 == 0; }

bool isNoteCode(int code) { return code == -1 || (code >= 1 && code <= 3); }

// The part's drum flag; only parts 0..20 have one.
float drumFlag(const CellPoint& p) {
    const int part = p.part();
    if (part < 0 || part > 20) throw VbError(VbErr::Subscript, "part " + std::to_string(part) + " has no drum flag");
    return model().Settings[S::DrumFlag(part)];
}

// The digit of a note.  A degree that is not a single bit still shows a
// defined digit: that of its lowest bit, and "0" when no degree bit is set,
// so a damaged cell never repeats whatever glyph was drawn before it.
int noteGlyph(const CellPoint& p) {
    const uint8_t degree = p.cell().Degree;
    int glyph = kGlyphRest;
    for (int bit = 0; bit < 7; ++bit) {
        if (degree & (1u << bit)) {
            glyph = kGlyphRest + 1 + bit;
            break;
        }
    }
    if (degree != kRestDegree && drumFlag(p) == 1.0f) glyph = kGlyphDrumHit;
    return glyph;
}

void drawGlyphAt(const CellPoint& p, int glyph, double shiftX = 0, double shiftY = 0) {
    DrawingState& d = drawing();
    model().CursorGlyph = glyph;
    d.GlyphShiftX = shiftX;
    d.GlyphShiftY = shiftY;
    DrawGlyph(p.x, p.y);
}

// A key-offset mark tells playback and note entry the key of its line; in a
// percussion part it means nothing and is not even drawn.
void keyOffsetMark(const CellPoint& p, int offset) {
    if (drumFlag(p) != 0) return;
    repaintStep([&] { model().KeyOffsets[p.line] = offset; });
    drawGlyphAt(p, kGlyphOffsetMark);
}

struct SpanWord {
    QString text;
    int code;
};
const std::array<SpanWord, 6>& spanWords() {
    // Tuplet, slur and tie heads and tails, as a note's Text names them.
    static const std::array<SpanWord, 6> words{{{QStringLiteral("357头"), 16},
                                                {QStringLiteral("357尾"), 17},
                                                {QStringLiteral("圆滑头"), 30},
                                                {QStringLiteral("圆滑尾"), 31},
                                                {QStringLiteral("延音头"), 32},
                                                {QStringLiteral("延音尾"), 33}}};
    return words;
}

// Octave dots: distances from the note's centre in DigitHalfHeight, nearest first.
constexpr std::array<double, 3> kDotsAbove{0.9, 1.2, 1.5};
// Below the note, by the number of duration lines the dots must clear (0..3).
constexpr std::array<double, 4> kFirstDotBelow{1.0, 1.25, 1.45, 1.65};
constexpr double kDotStep = 0.3;
// Duration lines below the note's centre, in DigitHalfHeight.
constexpr std::array<double, 3> kDurationLines{0.9, 1.1, 1.3};

bool isOctaveMarkRow(int row) { return row == 22 || row == 16 || row == 10 || row == 4 || row == -2; }

void drawOctaveDots(const CellPoint& p, int code) {
    const Model& m = model();
    const double H = drawing().GlyphMetrics.DigitHalfHeight;
    const double layer = m.LayerSpacing;
    if (code <= CellCode::OctaveUp1) {
        const int count = CellCode::OctaveUp1 - code + 1;
        for (int i = 0; i < count; ++i)
            repaintStep([&] { drawGlyphAt(p, kGlyphOctaveDot, -0.5, (kDotsAbove[static_cast<size_t>(i)] * H - layer) / 15); });
        return;
    }
    // Only a melody note has duration lines below it to make room for.
    int lines = 0;
    if (p.row == Row::Melody - 1) {
        const int below = m.ScoreGrid.code(p.column, Row::DurationMarks, p.line);
        if (below >= CellCode::DurationLine1 && below <= CellCode::DurationLine3) lines = below - CellCode::DurationLine1 + 1;
    }
    const int count = code - CellCode::OctaveDown1 + 1;
    for (int i = 0; i < count; ++i) {
        const double k = kFirstDotBelow[static_cast<size_t>(lines)] + i * kDotStep;
        repaintStep([&] { drawGlyphAt(p, kGlyphOctaveDot, -0.5, -(k * H + layer) / 15); });
    }
}

// The ink of an atlas glyph inside its rectangle, in logical pixels.
QRectF atlasInk(int glyph) {
    EnsureGlyphAtlas();
    const QRect r = drawing().GlyphAtlas[static_cast<size_t>(glyph)];
    const QImage img = AtlasGlyphImage(r);
    if (img.isNull()) return {};
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    const double dpr = img.devicePixelRatio();
    return box.isEmpty() ? QRectF() : QRectF(box.x() / dpr, box.y() / dpr, box.width() / dpr, box.height() / dpr);
}

// What measure() gives with the surface in the given font; the surface
// keeps the font it had.
template <class Measure>
auto inFont(Surface& out, const QString& font, double size, bool bold, Measure measure) {
    const QString name = out.FontName;
    const double keptSize = out.FontSize;
    const bool keptBold = out.FontBold;
    out.FontName = font;
    out.FontSize = size;
    out.FontBold = bold;
    const auto result = measure();
    out.FontName = name;
    out.FontSize = keptSize;
    out.FontBold = keptBold;
    return result;
}

// The ink of one character of a font on a surface, in twips, with its text
// box's top-left at (0, 0); the surface keeps the font it had.
QRectF fontInk(Surface& out, const QString& font, double size, bool bold, const QString& ch) {
    return inFont(out, font, size, bold, [&] {
        const QRectF ink = out.inkBounds(ch);
        const double w = out.textWidth(ch);
        // Relative to the centre of the text box, where the glyph is centred.
        return ink.isEmpty() ? QRectF() : ink.translated(-w / 2, 0);
    });
}

constexpr double kFlatGapPx = 1.5;  // clear paper between a flat and its digit
constexpr double kFlatShiftPx = 9;  // where the fonts tell no ink

// How far left of the note's point the flat it carries is drawn (the glyph
// shift, in pixels): the flat stands in the room before its digit with its
// ink ending just short of the digit's ink, whatever the two fonts' boxes
// hold around their signs.  A fixed shift would put a wide digit's flat on
// it, and a narrow digit's flat too far off.
double flatShift(const CellPoint& p, int digitGlyph) {
    DrawingState& d = drawing();
    if (model().PrintMode == 1 && d.OutputDevice) {
        if (digitGlyph < 34 || digitGlyph > 43) return kFlatShiftPx;
        const FontSpec& f = model().FontTable[2];
        const QRectF digit = fontInk(*d.OutputDevice, f.name, 15, f.bold != 0,
                                     QString(QChar(static_cast<char16_t>(digitGlyph + 14))));
        const QRectF flat = fontInk(*d.OutputDevice, QStringLiteral("Lxfont1"), 17, false, QString(QChar(kGlyphFlat)));
        if (digit.isEmpty() || flat.isEmpty()) return kFlatShiftPx;
        // Twips on paper; the printer moves a glyph by 15 twips a pixel of shift.
        return (flat.right() - digit.left()) / 15 + kFlatGapPx;
    }
    if (digitGlyph < 0 || digitGlyph > kGlyphLast) return kFlatShiftPx;
    const QRectF digit = atlasInk(digitGlyph), flat = atlasInk(kGlyphFlat);
    if (digit.isEmpty() || flat.isEmpty()) return kFlatShiftPx;
    // The window copies glyphs to whole pixels: the digit's left edge is where its copy lands.
    EnsureGlyphAtlas();
    const QRect dr = d.GlyphAtlas[static_cast<size_t>(digitGlyph)], fr = d.GlyphAtlas[kGlyphFlat];
    const double digitInkLeft = toInt32(p.x / 15.0 - dr.width() / 2.0) + digit.left();
    const double flatLeft = std::floor(digitInkLeft - kFlatGapPx - flat.right());
    return p.x / 15.0 - fr.width() / 2.0 - flatLeft;
}

}  // namespace

void chooseNoteDigit(const CellPoint& p) {
    if (!isNoteCode(p.cell().Code) || !isNoteRow(p.row)) return;
    model().CursorGlyph = noteGlyph(p);
}

void drawNoteCell(const CellPoint& p) {
    if (!isNoteRow(p.row)) return;
    Model& m = model();
    const ScoreCell& cell = p.cell();
    repaintStep([&] { drawGlyphAt(p, noteGlyph(p)); });

    // The last note of a joined group draws the group's joined duration lines.
    if (cell.Code == CellCode::GroupLast) {
        m.Settings[S::GroupEndColumn] = static_cast<float>(p.column);
        m.Settings[S::GroupEndRow] = static_cast<float>(p.row);
        m.Settings[S::GroupEndLine] = static_cast<float>(p.line);
        repaintStep([&] { Lianyin(p.line, p.column, p.row, p.displayRow); });
    }
    repaintStep([&] { tieChain(p); });
    for (const SpanWord& w : spanWords()) {
        if (cell.Text == w.text) {
            repaintStep([&] { drawSpanCell(p, w.code); });
            break;
        }
    }

    // The flat the note carries itself stands in the room before its digit.
    if (cell.Accidental == 2) repaintStep([&] { drawGlyphAt(p, kGlyphFlat, flatShift(p, noteGlyph(p)), 0); });
    // Its dots to the right; a double dot shows two, as playback gives it three quarters more.
    if (cell.Dot == 1 || cell.Dot == 2) repaintStep([&] { drawGlyphAt(p, kGlyphDot, -10, 0); });
    if (cell.Dot == 2) repaintStep([&] { drawGlyphAt(p, kGlyphDot, -17, 0); });
}

void drawOctaveOrDurationMark(const CellPoint& p) {
    const Model& m = model();
    const int code = p.cell().Code;
    if (code >= CellCode::OctaveUp3 && code <= CellCode::OctaveDown3) {
        if (isOctaveMarkRow(p.row)) drawOctaveDots(p, code);
        return;
    }
    // Duration lines and dashes belong to the melody note above them only.
    if (p.row != Row::DurationMarks) return;
    const double H = drawing().GlyphMetrics.DigitHalfHeight;
    if (code >= CellCode::DurationLine1 && code <= CellCode::DurationLine3) {
        const int count = code - CellCode::DurationLine1 + 1;
        for (int i = 0; i < count; ++i)
            repaintStep([&] { drawGlyphAt(p, kGlyphLine, 0, -1 + kDurationLines[static_cast<size_t>(i)] * H / m.LayerSpacing); });
    } else if (code >= CellCode::Dash1 && code <= CellCode::Dash3) {
        const double spacing = m.Settings[S::DashSpacing];
        const int count = code - CellCode::Dash1 + 1;
        for (int n = 1; n <= count; ++n)
            repaintStep([&] { drawGlyphAt(p, kGlyphLine, n * (spacing + 2) * m.ColumnWidth, -1); });
    }
}

namespace {

// The ink of a character that the printer path centres on its point, relative
// to that point: top and bottom, twips.
struct InkSpan {
    double top = 0, bottom = 0;
};
InkSpan centredInk(Surface& out, const QString& font, double size, bool bold, const QString& text) {
    return inFont(out, font, size, bold, [&] {
        const QRectF ink = out.inkBounds(text);
        const double h = out.textHeight(text);
        return ink.isEmpty() ? InkSpan{-h / 2, h / 2} : InkSpan{ink.top() - h / 2, ink.bottom() - h / 2};
    });
}

// The glyphs a note column is made of, measured once per question.
struct NoteGlyphInk {
    InkSpan digit, dot;
    double lineHalf = 0;  // half the width of a printed duration line
    double arcRise = 0;   // the most a tie or slur rises above its note's centre
    explicit NoteGlyphInk(Surface& out) {
        const FontSpec& f = model().FontTable[2];
        // Every digit a note may show, and the X of a drum hit.
        digit = centredInk(out, f.name, 15, f.bold != 0, QStringLiteral("01234567X"));
        dot = centredInk(out, QStringLiteral("Lxfont1"), 20, false, QString(QChar(kGlyphOctaveDot)));
        lineHalf = 30;
        // The highest an arc from a note rises above the note's centre: a
        // slur or tie over three columns or more, or a long slur's flat top.
        const Model& m = model();
        arcRise = 3.3 * m.LayerSpacing + 15 + 0.41213 * 3 * m.ColumnWidth + 15;
    }
    double threeDotsAbove() const { return kDotsAbove[2] * drawing().GlyphMetrics.DigitHalfHeight - dot.top; }
};

}  // namespace

NoteInk LineNoteInk(Surface& measure, int line) {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    const NoteGlyphInk glyphs(measure);
    const double H = drawing().GlyphMetrics.DigitHalfHeight;
    // Upwards from the note row is negative, as on the page.
    double top = glyphs.digit.top, bottom = glyphs.digit.bottom;
    if (line >= g.firstLine() && line <= g.lastLine() && g.lineAllocated(line)) {
        const int first = std::max(m.FirstColumn - 2, g.firstColumn());
        const int last = std::min(m.ColumnLimit - 1, g.lastColumn());
        for (int c = first; c <= last; ++c) {
            // The repaint draws nothing of a column whose counter is 0.
            if (g.code(c, Row::FillCounter, line) == 0) continue;
            for (int band = Row::Melody; band >= -1; band -= 6) {
                if (!isNoteCode(g.code(c, band, line))) continue;
                const double y = (band - Row::Melody) * m.LayerSpacing;
                top = std::min(top, y + glyphs.digit.top);
                bottom = std::max(bottom, y + glyphs.digit.bottom);
                // A tie or slur of a chord note arcs above it; the melody
                // band's arcs have always had the line pitch to stand in.
                if (band < Row::Melody) {
                    const QString& text = g.get(c, band, line).Text;
                    // The words after the tuplet's two: slur and tie heads and tails.
                    for (size_t w = 2; w < spanWords().size(); ++w)
                        if (text == spanWords()[w].text) top = std::min(top, y - glyphs.arcRise);
                }
                int lines = 0;
                if (band == Row::Melody) {
                    const int below = g.code(c, Row::DurationMarks, line);
                    if (below >= CellCode::DurationLine1 && below <= CellCode::DurationLine3) {
                        lines = below - CellCode::DurationLine1 + 1;
                        bottom = std::max(bottom, y + kDurationLines[static_cast<size_t>(lines - 1)] * H + glyphs.lineHalf);
                    }
                }
                const int mark = g.code(c, band - 1, line);
                if (mark >= CellCode::OctaveUp3 && mark <= CellCode::OctaveUp1) {
                    const int count = CellCode::OctaveUp1 - mark + 1;
                    top = std::min(top, y - kDotsAbove[static_cast<size_t>(count - 1)] * H + glyphs.dot.top);
                } else if (mark >= CellCode::OctaveDown1 && mark <= CellCode::OctaveDown3) {
                    const int count = mark - CellCode::OctaveDown1 + 1;
                    const double k = kFirstDotBelow[static_cast<size_t>(lines)] + (count - 1) * kDotStep;
                    bottom = std::max(bottom, y + k * H + glyphs.dot.bottom);
                }
            }
        }
    }
    return {-top, bottom};
}

double SingleNoteInkAbove(Surface& measure) { return NoteGlyphInk(measure).threeDotsAbove(); }

void drawAccidentalOrMark(const CellPoint& p) {
    const int code = p.cell().Code;
    switch (code) {
        case CellCode::DotCell: return drawGlyphAt(p, kGlyphDot);
        case CellCode::Sharp: return drawGlyphAt(p, 51);
        case CellCode::Flat: return drawGlyphAt(p, kGlyphFlat);
        case CellCode::DoubleFlat: return drawGlyphAt(p, 54);
        case CellCode::Natural: return drawGlyphAt(p, 52);
        case CellCode::DoubleSharp: return drawGlyphAt(p, 55);
        case CellCode::KeyOffsetMarkA: return keyOffsetMark(p, 9);
        case CellCode::KeyOffsetMarkB: return keyOffsetMark(p, 21);
        // The octave-shift marks change their sign on row 16.
        case CellCode::OctaveLower: return drawGlyphAt(p, p.row == Row::Volta ? 97 : kGlyphOffsetMark);
        case CellCode::OctaveRaise: return drawGlyphAt(p, p.row == Row::Volta ? kGlyphOffsetMark : 98);
        case 135: return drawGlyphAt(p, kGlyphOffsetMark);  // octave-up transposition
        case 137: return drawGlyphAt(p, 97);                // octave-down transposition
        case CellCode::Fermata: return drawGlyphAt(p, 56);
        default: return;  // 11 and the rest: no mark
    }
}

void drawSymbolMark(const CellPoint& p) {
    switch (p.cell().Code) {
        case 91: return drawGlyphAt(p, 78);  // the mark of toolbar key "a75"
        case CellCode::MeasureRepeat: return drawGlyphAt(p, 109);
        case 100: return drawGlyphAt(p, 88);  // accent
        case 103: return drawGlyphAt(p, 90);  // staccato
        case 105: return drawGlyphAt(p, 87);  // tenuto
        // The offset follows from the row: 29 gives 9, 17 gives 21, as codes 14 and 15.
        case CellCode::PitchOffsetMark: return keyOffsetMark(p, 38 - p.row);
        default: return;
    }
}

}  // namespace lumi
