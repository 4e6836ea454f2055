/*
 * Draws small toolbar pictures from vector code on a 16 x 16 grid and hands them out as images or
 * icons. Each picture is a function that paints through Pen; one table finds it by command number,
 * another by a text key. render runs such a function on a transparent image at a given pixel
 * ratio, and DrawnIconEngine wraps the outcome in a QIcon, keeping the function so that a 2x
 * picture can be drawn later. A number or key missing from the tables gives a null image or icon.
 * The tables are built on first use and do not change afterwards.
 */
#include "command_icons.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace lumi {

namespace {

// The palette: dark ink for signs, grey for "some note", and three colours
// that keep their meaning across the toolbar (green adds or starts, red
// removes or stops, blue marks where a command acts).
const QColor kInk(0x22, 0x26, 0x30);
const QColor kNote(0x8c, 0x96, 0xa8);
// Paler than kNote, for what should stay in the background: ruled lines, the parts a command
// leaves alone, the hair of the bow.
const QColor kFaint(0xc4, 0xca, 0xd4);
const QColor kGreen(0x1e, 0x9e, 0x4a);
const QColor kRed(0xd8, 0x2c, 0x2c);
const QColor kBlue(0x25, 0x63, 0xd8);
// Amber and wood carry no meaning for a command; they colour things such as the folder, the
// pencil, the clipboard and the instruments.
const QColor kAmber(0xe3, 0xa5, 0x2f);
const QColor kWood(0xb8, 0x6a, 0x2e);

// A painter over the 16 x 16 grid.  Strokes of odd width sit on half pixels
// so they cover whole pixels at ratio 1 and whole device pixels at ratio 2.
class Pen {
public:
    // Antialiasing is set once for the whole picture, and no method here switches it off again.
    explicit Pen(QPainter& p) : p_(p) { p_.setRenderHint(QPainter::Antialiasing); }

    // Flat caps end the stroke exactly at the given points. A line from (1, 3.5) to (15, 3.5) of
    // width 1 fills y 3 to 4 and x 1 to 15, with no half-covered pixels at ratio 1.
    void line(double x1, double y1, double x2, double y2, const QColor& c = kInk, double w = 1) {
        p_.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // Round caps reach half the width past both ends, so leave room for them: a stroke of width
    // 2.5 that starts at 1.5 begins its ink at about 0.25.
    void roundLine(double x1, double y1, double x2, double y2, const QColor& c, double w) {
        p_.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void dashed(double x1, double y1, double x2, double y2, const QColor& c = kInk) {
        QPen pen(c, 1, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths count in pen widths, here 1: two units drawn, one left blank. From 6.5 to
        // 15, as in ottava, the dashes are 6.5 to 8.5, 9.5 to 11.5 and 12.5 to 14.5.
        pen.setDashPattern({2, 1});
        p_.setPen(pen);
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void fill(const QRectF& r, const QColor& c, double radius = 0) {
        // Without a pen the colour covers exactly r; an outline would add half its width on every
        // side.
        p_.setPen(Qt::NoPen);
        p_.setBrush(c);
        if (radius > 0)
            p_.drawRoundedRect(r, radius, radius);
        else
            p_.drawRect(r);
    }
    // The outline is centred on the edge of r, so r belongs on half units: QRectF(0.5, 3.5, 15, 9)
    // inks x 0 to 16 and y 3 to 13.
    void frame(const QRectF& r, const QColor& c = kInk, const QColor& inside = Qt::transparent, double radius = 0) {
        p_.setPen(QPen(c, 1));
        p_.setBrush(inside);
        if (radius > 0)
            p_.drawRoundedRect(r, radius, radius);
        else
            p_.drawRect(r);
    }
    // r is the radius, so a dot at x 12 with r 2 spans 10 to 14.
    void dot(double x, double y, double r, const QColor& c = kInk) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(c);
        p_.drawEllipse(QPointF(x, y), r, r);
    }
    void shape(const QPainterPath& path, const QColor& inside, const QColor& edge = Qt::transparent, double w = 1) {
        // A fully transparent edge means no pen at all, and w then has no effect. This is what
        // callers get when they leave edge out.
        p_.setPen(edge.alpha() ? QPen(edge, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
        p_.setBrush(inside);
        p_.drawPath(path);
    }
    void stroke(const QPainterPath& path, const QColor& c = kInk, double w = 1) {
        p_.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush of an earlier call is still set on the painter. Left in place, it would fill
        // the area between an open curve and its chord.
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(path);
    }
    void polygon(std::initializer_list<QPointF> pts, const QColor& inside, const QColor& edge = Qt::transparent) {
        QPainterPath path;
        // A new QPainterPath stands at (0, 0), so the first point has to be a moveTo; a lineTo
        // would draw an extra edge from the corner of the grid.
        bool first = true;
        for (const QPointF& pt : pts) {
            if (first)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            first = false;
        }
        path.closeSubpath();
        shape(path, inside, edge);
    }
    // Text centred in r, bold, pixelSize high; condensed where it must fit.
    void text(const QRectF& r, const QString& s, double pixelSize, const QColor& c = kInk, bool condensed = false) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // Font pixel sizes are whole numbers, so 7.5 becomes 8 and looks the same as a request for
        // 8. The size is in grid units, as the painter scales it by the image's pixel ratio.
        f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
        f.setBold(true);
        if (condensed) f.setStretch(QFont::Condensed);
        // Unhinted outlines are not snapped to the pixel grid, so a letter keeps its proportions
        // between the 1x and the 2x picture.
        f.setHintingPreference(QFont::PreferNoHinting);
        p_.setFont(f);
        p_.setPen(c);
        p_.drawText(r, Qt::AlignCenter, s);
    }
    // For drawing that Pen has no method for. A pen, brush or font left changed does not matter,
    // since the methods set what they use before they draw; a changed transform or clip would stay
    // for the rest of the picture.
    QPainter& painter() { return p_; }

private:
    // Borrowed, not owned: the painter has to outlive the Pen.
    QPainter& p_;
};

// A grey block stands for "some note", the thing a sign is put on.
void note(Pen& g, double x, double y, double w = 5, double h = 6) { g.fill(QRectF(x, y, w, h), kNote, 1); }

// --- files and playing --------------------------------------------------------

void save(Pen& g) {
    QPainterPath body;
    body.moveTo(1.5, 1.5);
    body.lineTo(12, 1.5);
    body.lineTo(14.5, 4);
    body.lineTo(14.5, 14.5);
    body.lineTo(1.5, 14.5);
    body.closeSubpath();
    // The body comes first because later calls paint over earlier ones; the white panels would
    // disappear beneath it. darker(140) divides the brightness by 1.4.
    g.shape(body, kBlue, kBlue.darker(140));
    g.fill(QRectF(4, 2, 7, 4.5), Qt::white);
    g.fill(QRectF(8.5, 2.5, 1.5, 3), kBlue.darker(140));
    g.fill(QRectF(3.5, 9, 9, 5), Qt::white, 0.5);
    g.line(5, 11, 11, 11, kFaint);
    g.line(5, 12.5, 11, 12.5, kFaint);
}

void open(Pen& g) {
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    g.shape(back, kAmber.darker(115), kAmber.darker(160));
    // The front flap is painted over the back and shares its bottom edge, from 1.5 to 13.5 at y
    // 13.5, so the folder seems to open towards the viewer.
    g.polygon({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}, QColor(0xf6, 0xc8, 0x5a), kAmber.darker(160));
}

void play(Pen& g) { g.polygon({{4, 2}, {13.5, 8}, {4, 14}}, kGreen, kGreen.darker(130)); }

// Has no command number and is in neither table; StopPicture and StopIcon pass it on directly.
void stop(Pen& g) { g.fill(QRectF(3, 3, 10, 10), kRed, 1); }

void pause(Pen& g) {
    g.fill(QRectF(3.5, 3, 3, 10), kInk, 0.5);
    g.fill(QRectF(9.5, 3, 3, 10), kInk, 0.5);
}

// The view follows the play cursor: the cursor line and its direction.
void follow(Pen& g) {
    // The ruled lines go down first so that the cursor line crosses over them.
    for (double y : {3.5, 7.5, 11.5}) g.line(1, y, 15, y, kFaint);
    g.line(5.5, 1, 5.5, 15, kBlue, 2);
    g.polygon({{9, 5}, {14.5, 8}, {9, 11}}, kGreen);
}

// Back to the kept play position: a marker flag and an arrow to it.
void jumpBack(Pen& g) {
    g.line(2.5, 2, 2.5, 15, kInk);
    g.polygon({{3, 2}, {8, 4}, {3, 6}}, kRed);
    // The shaft starts at 6, inside the arrowhead whose base is at 7.5, so no gap shows where they
    // meet.
    g.line(6, 11, 15, 11, kBlue, 2);
    g.polygon({{3.5, 11}, {7.5, 8}, {7.5, 14}}, kBlue);
}

// --- entry modes ----------------------------------------------------------------

void computerKeyboard(Pen& g) {
    g.frame(QRectF(0.5, 3.5, 15, 9), kInk, Qt::white, 1.5);
    for (int i = 0; i < 5; ++i) g.fill(QRectF(2 + i * 2.6, 5, 1.6, 1.5), kInk);
    // Shifted by half the pitch of 2.6, each key is centred under a gap of the upper row: the
    // first covers 3.3 to 4.9, and the gap above runs from 3.6 to 4.6.
    for (int i = 0; i < 4; ++i) g.fill(QRectF(3.3 + i * 2.6, 7.5, 1.6, 1.5), kInk);
    g.fill(QRectF(4.5, 10, 7, 1), kInk);
}

void midiKeyboard(Pen& g) {
    g.frame(QRectF(0.5, 2.5, 15, 11), kInk, Qt::white);
    for (double x : {3.5, 6.5, 9.5, 12.5}) g.line(x, 3, x, 13, kInk);
    // Each black key is 2 wide and centred on a line between white keys: 2.5 + 1 = 3.5. The line
    // at 9.5 gets none, which gives the uneven grouping of a real keyboard.
    for (double x : {2.5, 5.5, 11.5}) g.fill(QRectF(x, 3, 2, 6), kInk);
}

void lyrics(Pen& g) {
    QPainterPath head;
    head.addEllipse(QPointF(5, 7.5), 2.4, 1.8);
    g.shape(head, kInk);
    g.line(6.9, 7.3, 6.9, 1, kInk, 1.2);
    QPainterPath flag;
    flag.moveTo(6.9, 1);
    flag.cubicTo(8, 3, 11, 3.5, 10, 6.5);
    g.stroke(flag, kInk, 1.2);
    g.line(1, 12.5, 7, 12.5, kBlue, 2);
    g.line(9, 12.5, 15, 12.5, kBlue, 2);
}

void textTool(Pen& g) {
    g.line(1.5, 3, 10.5, 3, kInk, 2);
    g.line(6, 3, 6, 14, kInk, 2);
    g.line(4, 14, 8, 14, kInk, 1);
    g.line(13.5, 5, 13.5, 14, kBlue, 1);
    g.line(12, 4.5, 15, 4.5, kBlue, 1);
    g.line(12, 14.5, 15, 14.5, kBlue, 1);
}

// A cog, for the settings of a line.
void cog(Pen& g, double cx, double cy, double r) {
    QPainterPath path;
    constexpr int kTeeth = 6;
    // Twelve steps of 30 degrees, even ones at the full radius and odd ones at 0.72 of it: with r
    // 4.5, teeth reach 4.5 and gaps 3.24. p0 to p1 runs along a tooth or gap; the lineTo to the
    // next p0 makes the flank between them.
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double a0 = std::numbers::pi * i / kTeeth, a1 = std::numbers::pi * (i + 1) / kTeeth;
        const double rr = i % 2 == 0 ? r : r * 0.72;
        const QPointF p0(cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        const QPointF p1(cx + rr * std::cos(a1), cy + rr * std::sin(a1));
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(cx, cy), r * 0.32, r * 0.32);
    // The centre lies inside both the toothed outline and the ellipse. Under the odd-even rule two
    // crossings count as outside, so it stays open as the hole.
    path.setFillRule(Qt::OddEvenFill);
    g.shape(path, kBlue);
}

void lineSettings(Pen& g) {
    g.line(1, 2.5, 15, 2.5, kInk, 1);
    g.line(1, 6.5, 9, 6.5, kInk, 1);
    g.line(1, 10.5, 7, 10.5, kInk, 1);
    g.line(1, 14.5, 7, 14.5, kInk, 1);
    // The cog spans x 7 to 16 and y 6.5 to 15.5, which is why the two lowest lines stop at 7.
    cog(g, 11.5, 11, 4.5);
}

// Insert mode: what follows moves on to make room.
void insertMode(Pen& g) {
    note(g, 0.5, 9, 4, 6);
    note(g, 11.5, 9, 4, 6);
    g.line(8, 1, 8, 9, kGreen, 2);
    g.polygon({{4.5, 8}, {11.5, 8}, {8, 13}}, kGreen);
}

void pencil(Pen& g) {
    QPainterPath wave;
    wave.moveTo(1, 14);
    wave.cubicTo(4, 10, 6, 16, 9, 13.5);
    g.stroke(wave, kBlue, 1.2);
    g.polygon({{3, 11}, {11.5, 2.5}, {14, 5}, {5.5, 13.5}}, kAmber, kInk);
    g.polygon({{3, 11}, {5.5, 13.5}, {1.5, 14.5}}, Qt::white, kInk);
    g.line(11.5, 2.5, 14, 5, kInk, 1);
}

void pointer(Pen& g) {
    g.polygon({{3.5, 1}, {3.5, 13}, {6.5, 10.2}, {8.6, 15}, {10.6, 14.1}, {8.5, 9.4}, {12.5, 9.2}}, Qt::white, kInk);
}

// Bar lengths checked: a clock with a tick.
void durationCheck(Pen& g) {
    // A corner radius of half the side turns the 11 x 11 square into a circle around (7, 8), the
    // point where both hands start.
    g.frame(QRectF(1.5, 2.5, 11, 11), kInk, Qt::white, 5.5);
    g.line(7, 8, 7, 4.5, kInk, 1.2);
    g.line(7, 8, 9.5, 8, kInk, 1.2);
    g.fill(QRectF(5.5, 0.5, 3, 1.5), kInk);
    QPainterPath tick;
    tick.moveTo(8.5, 12);
    tick.lineTo(10.5, 14.5);
    tick.lineTo(15, 8.5);
    // The same tick is stroked twice. The white one is 1.5 wider and leaves a rim of 0.75 on each
    // side of the green, which keeps the tick apart from the clock face.
    g.stroke(tick, Qt::white, 3.5);
    g.stroke(tick, kGreen, 2);
}

// Two notes under one line: a group of short notes.
void group(Pen& g, double top) {
    // Everything hangs from top. With 0.5, as both callers pass, the notes end at 6 and the line
    // lies at 8, leaving the lower part of the grid to the caller's own mark.
    note(g, 2, top, 4, 5.5);
    note(g, 10, top, 4, 5.5);
    g.line(1.5, top + 7.5, 14.5, top + 7.5, kInk, 1);
}

void autoGroup(Pen& g) {
    group(g, 0.5);
    g.frame(QRectF(3.5, 11.5, 9, 4), kGreen, kGreen, 2);
    g.dot(10.5, 13.5, 1.6, Qt::white);
}

void manualGroup(Pen& g) {
    group(g, 0.5);
    g.line(1.5, 11, 1.5, 14.5, kBlue, 1);
    g.line(1, 14.5, 15, 14.5, kBlue, 1);
    g.line(14.5, 11, 14.5, 14.5, kBlue, 1);
}

// --- octaves ----------------------------------------------------------------------

// Octave dots over (up) or under (down) a note, and the way the note goes.
void octave(Pen& g, int dots, bool up) {
    const double noteTop = up ? 9.5 : 0.5;
    note(g, 3.5, noteTop, 6, 6);
    for (int i = 0; i < dots; ++i) {
        // Dots move away from the note in steps of 3: at 7.5, 4.5 and 1.5 going up, or 8.5, 11.5
        // and 14.5 going down. Three is the most that fits; a fourth would be centred off the
        // grid.
        const double y = up ? 7.5 - i * 3 : 8.5 + i * 3;
        g.dot(6.5, y, 1.2);
    }
    const double from = up ? 14 : 2, to = up ? 2 : 14;
    // The shaft stops 3 short of the far end, at y 5 or 11, so its blunt end is hidden inside the
    // arrowhead and does not blur the tip.
    g.line(13, from, 13, up ? to + 3 : to - 3, kBlue, 1.5);
    if (up)
        g.polygon({{10.5, 5.5}, {13, 1.5}, {15.5, 5.5}}, kBlue);
    else
        g.polygon({{10.5, 10.5}, {13, 14.5}, {15.5, 10.5}}, kBlue);
}

// The ottava sign: 8 with its dashed line over (up) or under (down) the notes.
void ottava(Pen& g, bool up) {
    const double textTop = up ? -0.5 : 7;
    g.text(QRectF(-0.5, textTop, 7, 10), QStringLiteral("8"), 9);
    const double y = up ? 2.5 : 13.5;
    g.dashed(6.5, y, 15, y);
    // The hook turns towards the notes, from 2.5 down to 5.5 above them or from 13.5 up to 10.5
    // below them. It stands where the last dash ends.
    g.line(14.5, y, 14.5, up ? y + 3 : y - 3, kInk, 1);
    const double noteTop = up ? 9 : 1;
    note(g, 7, noteTop, 3, 5);
    note(g, 11, noteTop, 3, 5);
}

// --- signs on notes ---------------------------------------------------------------

void fermata(Pen& g) {
    QPainterPath arc;
    arc.moveTo(2, 8);
    arc.cubicTo(2, 0.5, 14, 0.5, 14, 8);
    g.stroke(arc, kInk, 1.5);
    g.dot(8, 6.5, 1.4);
    note(g, 5.5, 10, 5, 5.5);
}

void augmentationDot(Pen& g) {
    note(g, 2, 3, 6, 10);
    g.dot(12, 8, 2);
}

void accent(Pen& g) {
    QPainterPath v;
    v.moveTo(3.5, 1.5);
    v.lineTo(12.5, 4.5);
    v.lineTo(3.5, 7.5);
    g.stroke(v, kInk, 1.5);
    note(g, 5.5, 9.5, 5, 6);
}

void staccato(Pen& g) {
    g.polygon({{5.5, 1.5}, {10.5, 1.5}, {8, 7.5}}, kInk);
    note(g, 5.5, 9.5, 5, 6);
}

void tenuto(Pen& g) {
    g.line(3, 5, 13, 5, kInk, 2);
    note(g, 5.5, 9.5, 5, 6);
}

void portato(Pen& g) {
    g.line(3.5, 2, 12.5, 2, kInk, 2);
    g.dot(8, 6, 1.5);
    note(g, 5.5, 9.5, 5, 6);
}

void graceNote(Pen& g) {
    QPainterPath head;
    head.addEllipse(QPointF(4.5, 8.5), 2.2, 1.7);
    g.shape(head, kInk);
    g.line(6.3, 8.3, 6.3, 1.5, kInk, 1.2);
    QPainterPath flag;
    flag.moveTo(6.3, 1.5);
    flag.cubicTo(7.5, 3.5, 10, 3.5, 9, 6.5);
    g.stroke(flag, kInk, 1.1);
    g.line(3, 6.5, 9.5, 2.5, kInk, 1);
    note(g, 10.5, 8.5, 5, 6.5);
}

void barRepeat(Pen& g) {
    g.roundLine(3, 13.5, 13, 2.5, kInk, 2.5);
    g.dot(4, 4.5, 1.7);
    g.dot(12, 11.5, 1.7);
}

void drum(Pen& g) {
    QPainterPath body;
    body.moveTo(1.5, 8);
    body.lineTo(1.5, 12.5);
    body.cubicTo(1.5, 15.8, 14.5, 15.8, 14.5, 12.5);
    body.lineTo(14.5, 8);
    body.closeSubpath();
    g.shape(body, kRed, kInk);
    QPainterPath top;
    // The ellipse is as wide as the body and centred on its top edge at y 8. Painted second, it
    // hides that straight edge and looks like the drum skin.
    top.addEllipse(QRectF(1.5, 5.5, 13, 5));
    g.shape(top, QColor(0xf4, 0xee, 0xe0), kInk);
    g.roundLine(4, 1, 8.5, 7, kWood, 1.5);
    g.roundLine(12, 1, 7.5, 7, kWood, 1.5);
}

// --- marks made by two clicks ---------------------------------------------------

QPainterPath arch(double x1, double x2, double y, double rise) {
    // An open curve for stroke. Both control points lie rise above the ends, and the curve climbs
    // three quarters of that: the slur's y 8 and rise 8 give a top at y 2. y grows downwards, so a
    // positive rise bends the arch up.
    QPainterPath p;
    p.moveTo(x1, y);
    p.cubicTo(x1 + (x2 - x1) * 0.25, y - rise, x2 - (x2 - x1) * 0.25, y - rise, x2, y);
    return p;
}

void slur(Pen& g) {
    note(g, 0.5, 11, 3.5, 4.5);
    note(g, 6.25, 8.5, 3.5, 4.5);
    note(g, 12, 10.5, 3.5, 4.5);
    g.stroke(arch(1.5, 14.5, 8, 8), kInk, 1.5);
}

void tie(Pen& g) {
    note(g, 1, 9, 5, 6);
    note(g, 10, 9, 5, 6);
    g.stroke(arch(3, 13, 7, 4), kInk, 1.5);
}

void tuplet(Pen& g) {
    for (double x : {0.5, 6.25, 12.0}) note(g, x, 11, 3.5, 4.5);
    g.stroke(arch(1.5, 14.5, 9.5, 3.5), kInk, 1);
    g.text(QRectF(4, -1, 8, 9), QStringLiteral("3"), 8);
}

void hairpins(Pen& g) {
    QPainterPath p;
    p.moveTo(6.5, 4.5);
    p.lineTo(0.5, 8);
    p.lineTo(6.5, 11.5);
    // This second moveTo starts a separate subpath; a lineTo would join the two wedges.
    p.moveTo(9.5, 4.5);
    p.lineTo(15.5, 8);
    p.lineTo(9.5, 11.5);
    g.stroke(p, kInk, 1.2);
}

void volta(Pen& g) {
    g.line(1.5, 15, 1.5, 2.5, kInk, 1);
    g.line(1, 2.5, 15, 2.5, kInk, 1);
    g.text(QRectF(2, 3, 9, 10), QStringLiteral("1."), 8);
}

void deleteJoins(Pen& g) {
    note(g, 0.5, 9, 4, 5);
    note(g, 9, 9, 4, 5);
    g.stroke(arch(2, 11, 7.5, 6), kInk, 1.5);
    g.roundLine(10, 1, 15, 6, kRed, 2);
    g.roundLine(15, 1, 10, 6, kRed, 2);
}

// --- blocks and where edits act ---------------------------------------------------

enum class Scope { AllParts, OnePart, InBar, BeyondBar };

// Where a block command acts, drawn in the lower right corner: the parts of
// a system as lines (all of them, or the one part), or one bar between its
// bar lines, or the way across the bar line.
void scope(Pen& g, Scope s) {
    // The callers draw their own sign first, so this mark lies over whatever reaches into the
    // corner, such as the lower sheet of copy. There is no default branch: a new Scope value
    // without a case here would give an icon with no mark.
    switch (s) {
        case Scope::AllParts:
            for (double y : {10.5, 12.5, 14.5}) g.line(8, y, 16, y, kBlue, 1);
            break;
        case Scope::OnePart:
            g.line(8, 10.5, 16, 10.5, kFaint, 1);
            g.line(8, 12.5, 16, 12.5, kBlue, 2);
            g.line(8, 14.5, 16, 14.5, kFaint, 1);
            break;
        case Scope::InBar:
            g.line(8.5, 9, 8.5, 16, kInk, 1);
            g.line(15.5, 9, 15.5, 16, kInk, 1);
            g.fill(QRectF(10.5, 11, 3, 3), kBlue);
            break;
        case Scope::BeyondBar:
            g.line(11.5, 9, 11.5, 16, kInk, 1);
            g.line(7.5, 12.5, 13, 12.5, kBlue, 1.5);
            g.polygon({{12.5, 10}, {16, 12.5}, {12.5, 15}}, kBlue);
            break;
    }
}

void copy(Pen& g, Scope s) {
    g.frame(QRectF(0.5, 0.5, 7, 8), kInk, Qt::white);
    // The white filling of the second sheet hides the part of the first one behind it.
    g.frame(QRectF(3.5, 3.5, 7, 8), kInk, Qt::white);
    g.line(5, 6.5, 9, 6.5, kFaint);
    g.line(5, 8.5, 9, 8.5, kFaint);
    scope(g, s);
}

void paste(Pen& g, Scope s) {
    g.frame(QRectF(0.5, 1.5, 9, 11), kWood.darker(110), kAmber.lighter(130), 1);
    g.frame(QRectF(2.5, 4.5, 5, 6), kInk, Qt::white);
    g.fill(QRectF(3, 0.5, 4, 2.5), kInk, 0.5);
    scope(g, s);
}

void insert(Pen& g, Scope s) {
    g.line(1, 5, 10, 5, kGreen, 2.5);
    g.line(5.5, 0.5, 5.5, 9.5, kGreen, 2.5);
    scope(g, s);
}

void erase(Pen& g, Scope s) {
    g.roundLine(1.5, 1.5, 8.5, 8.5, kRed, 2.5);
    g.roundLine(8.5, 1.5, 1.5, 8.5, kRed, 2.5);
    scope(g, s);
}

void deleteBlock(Pen& g) {
    QPen pen(kBlue, 1, Qt::DashLine);
    // Setting a pattern replaces the pen's stock dashes with two units on and one off, the same
    // rhythm as Pen::dashed. frame can only draw solid outlines, hence the direct use of the
    // painter.
    pen.setDashPattern({2, 1});
    g.painter().setPen(pen);
    g.painter().setBrush(Qt::NoBrush);
    g.painter().drawRect(QRectF(0.5, 0.5, 11, 9));
    note(g, 2, 3, 3, 4);
    note(g, 6.5, 3, 3, 4);
    g.roundLine(9, 9, 14.5, 14.5, kRed, 2.5);
    g.roundLine(14.5, 9, 9, 14.5, kRed, 2.5);
}

void eraser(Pen& g) {
    g.polygon({{1.5, 10}, {8, 3.5}, {13.5, 9}, {7, 15.5}}, Qt::white, kInk);
    g.polygon({{8, 3.5}, {11.5, 0}, {16, 5.5}, {13.5, 9}}, QColor(0xee, 0x7a, 0x92), kInk);
    g.line(4.5, 7, 10.5, 13, kInk, 1);
}

// --- bar lines and navigation -------------------------------------------------------

void thin(Pen& g, double x) { g.line(x, 2, x, 14, kInk, 1); }
// x is the left edge here, while thin takes the middle of its line. In finalBar the thin line at
// 5.5 covers 5 to 6 and the thick one at 8.5 covers 8.5 to 11; keep this in mind when moving
// either.
void thick(Pen& g, double x) { g.fill(QRectF(x, 2, 2.5, 12), kInk); }
void repeatDots(Pen& g, double x) {
    // The dots lie 2 above and 2 below y 8, the middle of the bar lines, which run from 2 to 14.
    g.dot(x, 6, 1.3);
    g.dot(x, 10, 1.3);
}

void barLine(Pen& g) {
    note(g, 0.5, 5, 4.5, 6);
    note(g, 11, 5, 4.5, 6);
    g.line(8, 1.5, 8, 14.5, kInk, 1.5);
}
void doubleBar(Pen& g) {
    thin(g, 6.5);
    thin(g, 9.5);
}
void finalBar(Pen& g) {
    thin(g, 5.5);
    thick(g, 8.5);
}
void thickThinBar(Pen& g) {
    thick(g, 5);
    thin(g, 10.5);
}
void repeatStart(Pen& g) {
    thick(g, 2.5);
    thin(g, 7.5);
    repeatDots(g, 11);
}
void repeatEnd(Pen& g) {
    repeatDots(g, 5);
    thin(g, 8.5);
    thick(g, 11);
}
void repeatBoth(Pen& g) {
    repeatDots(g, 2);
    thin(g, 4.5);
    // With its width of 2.5 the thick line is centred on 8. The thin lines at 4.5 and 11.5 and the
    // dots at 2 and 14 mirror each other around it.
    thick(g, 6.75);
    thin(g, 11.5);
    repeatDots(g, 14);
}

// The box runs from -2 to 18, wider than the grid but still centred on 8, so long words get more
// room before they are clipped to it. Ink outside 0 to 16 falls off the image.
void words(Pen& g, const QString& s) { g.text(QRectF(-2, 1, 20, 14), s, 7.5, kInk, true); }

void segno(Pen& g) {
    QPainterPath s;
    s.moveTo(11, 4.5);
    s.cubicTo(10, 1.5, 4, 1.5, 4.5, 5);
    s.cubicTo(5, 8, 11.5, 7.5, 11.5, 11);
    s.cubicTo(11.5, 14.5, 5, 14.5, 4.5, 11.5);
    g.stroke(s, kInk, 1.6);
    g.line(3, 14, 13, 2, kInk, 1);
    g.dot(3.5, 8.5, 1.2);
    g.dot(12.5, 7.5, 1.2);
}

// --- metre, key, accidentals ------------------------------------------------------

void metre(Pen& g, const QString& beats) {
    g.text(QRectF(0, -0.5, 16, 8), beats, 8);
    g.line(3.5, 7.75, 12.5, 7.75, kInk, 1.2);
    // The lower figure is fixed; beats changes the upper one only, so the table's two entries show
    // 3 over 4 and 4 over 4.
    g.text(QRectF(0, 8, 16, 8), QStringLiteral("4"), 8);
}

void keyChoice(Pen& g) {
    g.text(QRectF(-2, 0.5, 20, 15), QStringLiteral("1=C"), 7.5, kInk, true);
    g.line(1, 14.5, 15, 14.5, kBlue, 1);
}

void sharp(Pen& g) {
    g.line(6, 2, 6, 15, kInk, 1);
    g.line(10, 1, 10, 14, kInk, 1);
    g.line(3.5, 6.5, 12.5, 4.5, kInk, 2);
    g.line(3.5, 11.5, 12.5, 9.5, kInk, 2);
}

QPainterPath flatShape(double x) {
    QPainterPath p;
    p.moveTo(x, 1);
    p.lineTo(x, 14.5);
    p.cubicTo(x + 3, 12.5, x + 5.5, 10.5, x + 5, 8.5);
    // The bowl ends on the stem at (x, 9), so the outline looks closed although the path stays
    // open. The shape takes up about 5 units right of x, which lets doubleFlat set two of them 7
    // apart.
    p.cubicTo(x + 4.5, 6.5, x + 2, 7, x, 9);
    return p;
}

void flat(Pen& g) { g.stroke(flatShape(5.5), kInk, 1.5); }

void doubleFlat(Pen& g) {
    g.stroke(flatShape(1.5), kInk, 1.3);
    g.stroke(flatShape(8.5), kInk, 1.3);
}

void natural(Pen& g) {
    g.line(5.5, 1, 5.5, 11, kInk, 1);
    g.line(10.5, 5, 10.5, 15, kInk, 1);
    g.line(5.5, 6.5, 10.5, 5, kInk, 2);
    g.line(5.5, 11, 10.5, 9.5, kInk, 2);
}

void doubleSharp(Pen& g) {
    g.roundLine(4, 4, 12, 12, kInk, 1.5);
    g.roundLine(12, 4, 4, 12, kInk, 1.5);
    // c is the middle of each square and 1.75 is half its side, so the one at 3.5 covers 1.75 to
    // 5.25.
    for (QPointF c : {QPointF(3.5, 3.5), QPointF(12.5, 3.5), QPointF(3.5, 12.5), QPointF(12.5, 12.5)})
        g.fill(QRectF(c.x() - 1.75, c.y() - 1.75, 3.5, 3.5), kInk, 0.5);
}

// --- note lengths -------------------------------------------------------------------

// Lines under the note halve it; dashes after it lengthen it.
void underlines(Pen& g, int n) {
    note(g, 4.5, 1, 7, 7.5);
    // Lines fall at y 10.5, 12.5 and 14.5. A fourth, at 16.5, would be off the grid, so n can be 3
    // at most.
    for (int i = 0; i < n; ++i) g.line(2, 10.5 + i * 2, 14, 10.5 + i * 2, kInk, 1);
}

void dashes(Pen& g, int n) {
    note(g, 0.5, 4, 4, 8);
    // Each dash is 2.5 long with a gap of 1: 6 to 8.5, 9.5 to 12, 13 to 15.5. Three fill the
    // width.
    for (int i = 0; i < n; ++i) g.line(6 + i * 3.5, 8, 8.5 + i * 3.5, 8, kInk, 1.5);
}

// --- undo, redo --------------------------------------------------------------------

void turnArrow(Pen& g, bool back) {
    // Both arrows come from one set of coordinates, written for back; the other direction is
    // mirrored around x 8, so the tip at 1.5 moves to 14.5. New points have to go through m as
    // well, or they would stay on the same side in both icons.
    auto m = [back](double x, double y) { return QPointF(back ? x : 16 - x, y); };
    QPainterPath curve;
    curve.moveTo(m(12.5, 14));
    // The curve ends at (5, 6), inside the arrowhead, which covers its round end.
    curve.cubicTo(m(16, 8), m(11, 3.5), m(5, 6));
    g.stroke(curve, kBlue, 2);
    g.polygon({m(1.5, 7.5), m(6.5, 2), m(7.5, 9)}, kBlue);
}

// --- palette pages -------------------------------------------------------------------

// Theatre, percussion and folk ensembles: the gong.
void gong(Pen& g) {
    g.line(7.5, 0, 7.5, 2.5, kInk, 1);
    QPainterPath disc;
    disc.addEllipse(QPointF(7.5, 8.5), 6, 6);
    g.shape(disc, kAmber, kWood);
    g.dot(7.5, 8.5, 2.2, kWood);
    g.roundLine(15, 15, 11.5, 11.5, kInk, 1.5);
    g.dot(11.3, 11.3, 1.4, kRed);
}

// Bowed strings (erhu): the neck and its drum, crossed by the bow.
void bowed(Pen& g) {
    g.line(6.5, 0.5, 6.5, 11, kWood.darker(130), 1.5);
    g.fill(QRectF(4.5, 0.5, 4, 1.5), kWood.darker(130), 0.5);
    g.fill(QRectF(4.5, 3, 4, 1.5), kWood.darker(130), 0.5);
    g.fill(QRectF(3.5, 10.5, 6, 5), kWood, 1);
    g.fill(QRectF(4.5, 11.5, 4, 3), kWood.darker(150), 0.5);
    QPainterPath stick;
    stick.moveTo(0.5, 9.5);
    stick.cubicTo(5, 6, 11, 5.5, 15.5, 6);
    g.stroke(stick, kInk, 1.2);
    // The hair joins the same two end points as the curved stick, (0.5, 9.5) and (15.5, 6), but
    // straight.
    g.line(0.5, 9.5, 15.5, 6, kFaint, 1);
}

// Plucked strings (pipa): the pear-shaped body.
void plucked(Pen& g) {
    g.fill(QRectF(6.75, 0.5, 2.5, 7), kWood.darker(120));
    QPainterPath body;
    body.moveTo(8, 4.5);
    body.cubicTo(13.5, 6, 14.5, 15.5, 8, 15.5);
    body.cubicTo(1.5, 15.5, 2.5, 6, 8, 4.5);
    g.shape(body, kWood, kWood.darker(150));
    for (double x : {7.0, 9.0}) g.line(x, 3, x, 14, QColor(0xf4, 0xee, 0xe0), 0.6);
    g.fill(QRectF(5, 12.5, 6, 1.2), kInk);
}

// Wind (dizi): the flute with its holes.
void wind(Pen& g) {
    // A wide dark stroke under a narrower light one makes the tube's edge: (3.8 - 2.4) / 2 = 0.7
    // of dark shows on each side.
    g.roundLine(1.5, 14.5, 14.5, 1.5, kWood.darker(120), 3.8);
    g.roundLine(1.5, 14.5, 14.5, 1.5, QColor(0xe8, 0xc0, 0x7a), 2.4);
    // t is the fraction of the way from the lower left end to the upper right: 0.22 puts a hole at
    // (4.36, 11.64).
    for (double t : {0.22, 0.42, 0.56, 0.7, 0.84}) g.dot(1.5 + 13 * t, 14.5 - 13 * t, 0.75, kInk);
}

// The signs used most: a star.
void common(Pen& g) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, beginning straight up at -90 degrees, with tips at radius
        // 7.2 and notches at 3. The centre is at y 8.6 because the star reaches 7.2 up but only
        // about 5.8 down, so it spans roughly 1.4 to 14.4.
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / 5;
        const double r = i % 2 == 0 ? 7.2 : 3;
        const QPointF pt(8 + r * std::cos(a), 8.6 + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    g.shape(star, QColor(0xf5, 0xc2, 0x2a), kWood);
}

// --- the entry cursor's toolbar and the line-drawing toolbar -------------------------

// The entry cursor: a blue column mark the arrows move.
void cursorMark(Pen& g, double x) { g.line(x, 2, x, 14, kBlue, 2); }

void entryPause(Pen& g) {
    g.frame(QRectF(3.5, 2.5, 3, 11), kInk, Qt::white);
    g.frame(QRectF(9.5, 2.5, 3, 11), kInk, Qt::white);
}
void stepBack(Pen& g) {
    g.polygon({{2, 8}, {9, 3}, {9, 13}}, kInk);
    cursorMark(g, 12.5);
}
void stepOn(Pen& g) {
    cursorMark(g, 3.5);
    g.polygon({{14, 8}, {7, 3}, {7, 13}}, kInk);
}
void toStart(Pen& g) {
    // The mark stands in front of the arrows here, as the place they run to, while in stepBack it
    // stands behind the arrow.
    cursorMark(g, 2);
    g.polygon({{3.5, 8}, {9, 3.5}, {9, 12.5}}, kInk);
    g.polygon({{9, 8}, {14.5, 3.5}, {14.5, 12.5}}, kInk);
}
void toEnd(Pen& g) {
    g.polygon({{12.5, 8}, {7, 3.5}, {7, 12.5}}, kInk);
    g.polygon({{7, 8}, {1.5, 3.5}, {1.5, 12.5}}, kInk);
    cursorMark(g, 14);
}
void rowUp(Pen& g) {
    g.line(1, 12.5, 15, 12.5, kFaint, 1);
    g.line(1, 14.5, 15, 14.5, kFaint, 1);
    g.polygon({{8, 1.5}, {14, 9}, {2, 9}}, kBlue);
}
void rowDown(Pen& g) {
    g.line(1, 1.5, 15, 1.5, kFaint, 1);
    g.line(1, 3.5, 15, 3.5, kFaint, 1);
    g.polygon({{8, 14.5}, {14, 7}, {2, 7}}, kBlue);
}
void metronome(Pen& g, bool on) {
    g.polygon({{5.5, 1.5}, {10.5, 1.5}, {13.5, 14.5}, {2.5, 14.5}}, kWood, kWood.darker(150));
    g.fill(QRectF(4, 10.5, 8, 4), kWood.darker(130));
    // The pendulum turns about (8, 12): its upper end leans to x 12.5 when on and stands upright
    // at 8 when off.
    g.roundLine(8, 12, on ? 12.5 : 8, on ? 3 : 3, kInk, 1.3);
    if (on) {
        g.dot(14, 13, 2.2, kGreen);
    } else {
        g.roundLine(11.5, 10.5, 15, 14, kRed, 1.8);
        g.roundLine(15, 10.5, 11.5, 14, kRed, 1.8);
    }
}
void spacing(Pen& g) {
    note(g, 0.5, 1, 4, 6);
    note(g, 11.5, 1, 4, 6);
    // The line ends at 3.5 and 12.5, half a unit inside the arrowheads, so that no seam shows.
    g.line(3.5, 12, 12.5, 12, kBlue, 1.5);
    g.polygon({{0.5, 12}, {4, 9.5}, {4, 14.5}}, kBlue);
    g.polygon({{15.5, 12}, {12, 9.5}, {12, 14.5}}, kBlue);
}
void arcLine(Pen& g) {
    g.stroke(arch(2, 14, 12, 11), kBlue, 1.5);
    g.dot(2, 12, 1.8, kInk);
    g.dot(14, 12, 1.8, kInk);
}
void straightLine(Pen& g) {
    g.line(2.5, 12.5, 13.5, 3.5, kBlue, 1.5);
    g.dot(2.5, 12.5, 1.8, kInk);
    g.dot(13.5, 3.5, 1.8, kInk);
}

using Draw = std::function<void(Pen&)>;

const std::map<int, Draw>& pictures() {
    // A Draw takes just a Pen, so functions with more parameters are wrapped in lambdas that fix
    // the rest. The map sorts by number, so the order written here has no effect; a number entered
    // twice would keep one of its pictures without any error. Being static, the table outlives the
    // references and iterators taken from it.
    static const std::map<int, Draw> table = {
        {1, save},
        {2, open},
        {3, play},
        {4, follow},
        {5, pause},
        {6, jumpBack},
        {7, [](Pen& g) { octave(g, 1, true); }},
        {8, [](Pen& g) { octave(g, 2, true); }},
        {55, [](Pen& g) { octave(g, 3, true); }},
        {9, [](Pen& g) { octave(g, 1, false); }},
        {10, [](Pen& g) { octave(g, 2, false); }},
        {56, [](Pen& g) { octave(g, 3, false); }},
        {11, slur},
        {12, tuplet},
        {13, barLine},
        {14, fermata},
        {15, augmentationDot},
        {16, accent},
        {17, staccato},
        {18, deleteJoins},
        {19, deleteBlock},
        {20, computerKeyboard},
        {21, [](Pen& g) { underlines(g, 1); }},
        {22, [](Pen& g) { underlines(g, 2); }},
        {23, [](Pen& g) { underlines(g, 3); }},
        {82, [](Pen& g) { dashes(g, 1); }},
        {67, [](Pen& g) { dashes(g, 2); }},
        {68, [](Pen& g) { dashes(g, 3); }},
        {24, durationCheck},
        {25, [](Pen& g) { copy(g, Scope::AllParts); }},
        {26, [](Pen& g) { copy(g, Scope::OnePart); }},
        {49, [](Pen& g) { paste(g, Scope::AllParts); }},
        {50, [](Pen& g) { paste(g, Scope::OnePart); }},
        {27, [](Pen& g) { insert(g, Scope::AllParts); }},
        {28, [](Pen& g) { insert(g, Scope::InBar); }},
        {40, [](Pen& g) { insert(g, Scope::BeyondBar); }},
        {51, [](Pen& g) { erase(g, Scope::AllParts); }},
        {52, [](Pen& g) { erase(g, Scope::InBar); }},
        {60, [](Pen& g) { erase(g, Scope::BeyondBar); }},
        {29, eraser},
        {38, tenuto},
        {39, tie},
        {41, barRepeat},
        {42, keyChoice},
        {43, [](Pen& g) { ottava(g, true); }},
        {44, [](Pen& g) { ottava(g, false); }},
        {45, sharp},
        {46, flat},
        {47, manualGroup},
        {48, [](Pen& g) { metre(g, QStringLiteral("3")); }},
        {72, [](Pen& g) { metre(g, QStringLiteral("4")); }},
        {53, [](Pen& g) { turnArrow(g, true); }},
        {54, [](Pen& g) { turnArrow(g, false); }},
        {57, insertMode},
        {58, lineSettings},
        {59, lyrics},
        {61, repeatStart},
        {62, repeatEnd},
        {63, [](Pen& g) { words(g, QStringLiteral("D.S.")); }},
        {64, [](Pen& g) { words(g, QStringLiteral("Fine")); }},
        {65, [](Pen& g) { words(g, QStringLiteral("D.C.")); }},
        {66, segno},
        {69, doubleSharp},
        {70, doubleFlat},
        {71, natural},
        {73, hairpins},
        {74, volta},
        {75, portato},
        {76, textTool},
        {77, graceNote},
        {78, doubleBar},
        {79, repeatBoth},
        {80, thickThinBar},
        {81, finalBar},
        {83, autoGroup},
        {84, midiKeyboard},
        {85, pencil},
        {86, pointer},
        {87, drum},
        {96, gong},
        {97, bowed},
        {98, plucked},
        {99, wind},
        {100, common},
    };
    return table;
}

const std::map<QString, Draw>& namedPictures() {
    // Keys have to match character for character. They sort by their character codes, so
    // NamedPictureKeys does not return them in the order written here.
    static const std::map<QString, Draw> table = {
        {QStringLiteral("暂停"), entryPause},
        {QStringLiteral("回头"), stepBack},
        {QStringLiteral("向后"), stepOn},
        {QStringLiteral("大回头"), toStart},
        {QStringLiteral("大向后"), toEnd},
        {QStringLiteral("上一行"), rowUp},
        {QStringLiteral("下一行"), rowDown},
        {QStringLiteral("打开节拍器"), [](Pen& g) { metronome(g, true); }},
        {QStringLiteral("停止节拍器"), [](Pen& g) { metronome(g, false); }},
        {QStringLiteral("输入音符间距方式"), spacing},
        {QStringLiteral("弧线"), arcLine},
        {QStringLiteral("直线"), straightLine},
    };
    return table;
}

QImage render(const Draw& draw, qreal dpr) {
    // The side in device pixels, rounded: 24 at ratio 1.5, 18 at 1.1. The ratio has to be above 0,
    // or the image has no pixels to paint on.
    const int side = static_cast<int>(std::lround(16 * dpr));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawing functions leave much of the grid
    // untouched.
    img.fill(Qt::transparent);
    // Set before the painter is opened, so that the painter scales by it and the drawing functions
    // can keep to 16 x 16 units at any ratio.
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    Pen g(p);
    draw(g);
    // Painting has to be finished before the image is handed on, while p is still in scope.
    p.end();
    return img;
}

// Hands everything to a plain pixmap icon, which chooses the ratio and
// draws the disabled and active looks; the 2x picture joins it only when a
// high-density screen first asks.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(std::function<QImage(qreal)> render) : render_(std::move(render)) {
        // The 1x picture is drawn at once, so the icon is never without one. This calls the
        // member, since the parameter of the same name has been moved from. An empty function
        // would throw here.
        icon_.addPixmap(QPixmap::fromImage(render_(1.0)));
    }
    // With the 1x picture drawn already.
    DrawnIconEngine(std::function<QImage(qreal)> render, const QImage& atOne) : render_(std::move(render)) {
        // atOne is taken as it is, without checking its size or ratio; render_ is then called for
        // the 2x picture alone.
        icon_.addPixmap(QPixmap::fromImage(atOne));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The 2x picture has to be in icon_ before it paints, or the 1x one would be enlarged. A
        // painter without a device counts as ratio 1.
        if (painter->device() && painter->device()->devicePixelRatio() > 1) addHighDensity();
        icon_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The explicit ratio of 1.0 keeps icon_ from applying the application's own. Requests for
        // a higher ratio arrive through virtual_hook.
        return icon_.pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon_.availableSizes(mode, state);
    }
    // The copy takes over render_, the pictures made so far and high_, so a 2x picture that
    // already exists is not drawn again. The caller owns the new engine.
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    void virtual_hook(int id, void* data) override {
        if (id != QIconEngine::ScaledPixmapHook) return QIconEngine::virtual_hook(id, data);
        auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
        if (arg->scale > 1) addHighDensity();
        // The size asked for is in device pixels, while icon_ expects logical ones: 32 x 32 at
        // scale 2 becomes 16 x 16. A scale of 0 or less leaves the size alone instead of dividing
        // by it.
        const QSize logical = arg->scale > 0 ? (QSizeF(arg->size) / arg->scale).toSize() : arg->size;
        arg->pixmap = icon_.pixmap(logical, arg->scale, arg->mode, arg->state);
    }

private:
    // Runs its body once per engine. Any ratio above 1 leads to the same 2x picture; for 1.5, say,
    // no picture of its own is drawn.
    void addHighDensity() {
        if (high_) return;
        high_ = true;
        icon_.addPixmap(QPixmap::fromImage(render_(2.0)));
    }

    std::function<QImage(qreal)> render_;
    QIcon icon_;
    bool high_ = false;
};

QIcon iconOf(const Draw& draw) {
    // draw is captured by copy because the icon can outlive the caller's object: StopIcon passes a
    // temporary made from a plain function, and a reference to it would dangle.
    return DrawnIcon([draw](qreal dpr) { return render(draw, dpr); });
}

}  // namespace

// The QIcon takes ownership of the engine. The function runs once during this call for the 1x
// picture, and perhaps again much later, so whatever it captures has to live as long as the icon.
QIcon DrawnIcon(std::function<QImage(qreal)> render) { return QIcon(new DrawnIconEngine(std::move(render))); }

// Renders anew on every call and keeps nothing, so a caller that needs a picture repeatedly should
// hold on to it.
QImage CommandPicture(int n, qreal devicePixelRatio) {
    auto it = pictures().find(n);
    return it == pictures().end() ? QImage() : render(it->second, devicePixelRatio);
}

QIcon CommandIcon(int n) {
    auto it = pictures().find(n);
    return it == pictures().end() ? QIcon() : iconOf(it->second);
}

// Its images can be passed one by one to the CommandIcon overload below, which then skips the 1x
// drawing. This makes QImages only; the QPixmaps, which Qt wants made on the GUI thread, come with
// the icon.
std::map<int, QImage> CommandPicturesAtOne() {
    std::map<int, QImage> out;
    for (const auto& [n, draw] : pictures()) out.emplace(n, render(draw, 1.0));
    return out;
}

QIcon CommandIcon(int n, const QImage& atOne) {
    auto it = pictures().find(n);
    if (it == pictures().end()) return QIcon();
    // A null picture, as from a failed lookup, falls back to drawing the 1x picture here, so a
    // known number still gives a full icon.
    if (atOne.isNull()) return iconOf(it->second);
    const Draw& draw = it->second;
    return QIcon(new DrawnIconEngine([draw](qreal dpr) { return render(draw, dpr); }, atOne));
}

QImage NamedPicture(const QString& key, qreal devicePixelRatio) {
    auto it = namedPictures().find(key);
    return it == namedPictures().end() ? QImage() : render(it->second, devicePixelRatio);
}

QIcon NamedIcon(const QString& key) {
    auto it = namedPictures().find(key);
    return it == namedPictures().end() ? QIcon() : iconOf(it->second);
}

QStringList NamedPictureKeys() {
    QStringList keys;
    for (const auto& entry : namedPictures()) keys.push_back(entry.first);
    return keys;
}

QImage StopPicture(qreal devicePixelRatio) { return render(stop, devicePixelRatio); }
QIcon StopIcon() { return iconOf(stop); }

// Filled once, on the first call, in ascending order, as the map is sorted. The stop picture has
// no number and is not among them. The reference stays valid for the rest of the run.
const std::vector<int>& CommandPictureKeys() {
    static const std::vector<int> keys = [] {
        std::vector<int> k;
        for (const auto& entry : pictures()) k.push_back(entry.first);
        return k;
    }();
    return keys;
}

}  // namespace lumi
