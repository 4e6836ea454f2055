// Span marks (slurs, ties, tuplets, voltas, wedges), the row start and end
// that carry them across display rows, and grace notes.  The arcs and lines
// of the spans are drawn in src/signs.
#include "repaint.h"

#include "glyphs.h"
#include "model/geometry.h"
#include "platform/vbnum.h"
#include "signs/signs.h"

#include <cmath>

namespace lumi {

namespace {

const QString kTupletHead = QStringLiteral("357头");
const QString kTupletTail = QStringLiteral("357尾");
const QString kSlurHead = QStringLiteral("圆滑头");
const QString kSlurTail = QStringLiteral("圆滑尾");
const QString kTieHead = QStringLiteral("延音头");
const QString kTieTail = QStringLiteral("延音尾");

bool isNoteLike(int code) {
    return code == -1 || code == 20 || code == 1 || code == 2 || code == 3 || code == -5 || code == -2 ||
           code == -3 || code == -6;
}

void closeRecord(SpanRecord& r) { r = SpanRecord{}; }

int voices() { return std::max(1, model().Settings.whole(S::VoiceCount)); }

// Numbers print with one blank where a minus sign would stand.
QString basicNumber(int n) { return n < 0 ? QString::number(n) : QStringLiteral(" %1").arg(n); }

// A tuplet's number, its current position set as the Windows-era drawing set
// it.  Our fonts put that position's digit on the arc's apex, so the number
// stands centred over the apex with its ink clear above the arc.
void tupletNumber(Surface& target, const QString& number, const CircleResult& arc) {
    if (!arc.hasApex) return target.print(number);
    const QRectF ink = target.inkBounds(number);
    if (ink.isEmpty()) return target.print(number);
    constexpr double kClearance = 30;  // twips of white between the digits and the arc
    target.CurrentX = arc.apexX - ink.center().x();
    target.CurrentY = arc.apexY - kClearance - ink.bottom();
    target.print(number);
}

// The note count a tuplet's start keeps; written only when it changes, so that
// a repaint that changes nothing writes no cell.
void keepTupletCount(int column, int row, int line, int n) {
    ScoreGridArray& g = model().ScoreGrid;
    if (g.get(column, row, line).Aux != toByte(n)) g(column, row, line).Aux = toByte(n);
}

void lowerFill(int column, int line) {
    ScoreCell& fill = model().ScoreGrid(column, Row::FillCounter, line);
    if (fill.Code > 0) fill.Code -= 1;
}

struct HintSpec {
    int code;
    const char* text;
    int dx, dy;
};
constexpr HintSpec kHints[] = {{16, "t", -60, -100},  {17, "w", -60, -100},  {30, "t2", -60, -100},
                               {31, "w2", -60, -100}, {32, "t1", -60, -100}, {33, "w1", -60, -100},
                               {34, "t4", 30, -40},   {35, "w4", -60, -100}, {36, "t5", -60, -100},
                               {37, "w5", -60, -100}, {38, "t5", -60, -100}, {39, "w4", -60, -100}};

// The small text that lets a head left without its tail be found; window only.
void hint(const CellPoint& p, int code) {
    Model& m = model();
    Surface& win = windowSurface();
    for (const HintSpec& h : kHints) {
        if (h.code != code) continue;
        win.FontName = m.TextFontName;
        if (code <= 33) win.FontSize = 10;
        win.CurrentX = p.x + h.dx;
        win.CurrentY = p.y + h.dy;
        if (m.Settings[S::HideControlMarks] == 0) {
            const double x = win.CurrentX, y = win.CurrentY;
            win.print(QString::fromLatin1(h.text));
            // Basic leaves the position after the hint; the volta numbers follow it.
            if (code != 34) {
                win.CurrentX = x;
                win.CurrentY = y;
            }
        }
        return;
    }
}

SpanKind kindOf(int code) {
    switch (code) {
        case 16: case 17: return SpanKind::Tuplet;
        case 30: case 31: return SpanKind::Slur;
        case 34: case 35: return SpanKind::Volta;
        case 36: case 37: return SpanKind::WedgeOpening;
        default: return SpanKind::WedgeClosing;
    }
}

void startStep(const CellPoint& p, int code) {
    Model& m = model();
    RepaintState& rs = repaintState();
    hint(p, code);
    Surface& win = windowSurface();
    if (code == 34) {
        if (m.Settings[S::HideControlMarks] != 0) {
            win.CurrentX = p.x + 30;
            win.CurrentY = p.y - 40;
        }
        win.FontName = m.TextFontName;
        win.FontSize = 8;
        win.print(p.cell().Text);
        if (Surface* pr = printerSurface()) {
            pr->setFont(m.TextFontName, 8);
            pr->CurrentX = p.x;
            pr->CurrentY = p.y - 40;
            pr->print(p.cell().Text);
        }
        win.FontName = QStringLiteral("Lxfont1");
    }
    if (code == 36 || code == 38) {
        win.CurrentX = p.x;
        win.CurrentY = p.y - 40;
        win.FontSize = 8;
        if (code == 36) win.FontName = QStringLiteral("Lxfont1");
    }
    SpanRecord rec{static_cast<double>(p.column), p.row, p.line, 1};
    if (code == 32) {
        rec.open = p.cell().Text == kTieHead ? 1 : 2;
        rs.tieRecord(p.row, 0) = rec;
    } else {
        rs.span(kindOf(code)).start = rec;
    }
}

void endStep(const CellPoint& p, int code) {
    Model& m = model();
    RepaintState& rs = repaintState();
    hint(p, code);
    if (code == 35 || code == 37 || code == 39) windowSurface().FontName = QStringLiteral("Lxfont1");
    SpanPair* pair = nullptr;
    SpanRecord* start = nullptr;
    SpanRecord* end = nullptr;
    if (code == 33) {
        start = &rs.tieRecord(p.row, 0);
        end = &rs.tieRecord(p.row, 1);
    } else {
        pair = &rs.span(kindOf(code));
        start = &pair->start;
        end = &pair->end;
    }
    if (start->column != 0) {
        end->column = p.column;
        end->row = p.row;
        double x1 = start->column, x2 = p.column;
        int y1 = start->row, y2 = p.row;
        if (code == 31 || code == 33) {
            if (x1 <= m.FirstNoteColumn && y1 == -3) {
                x1 = x1 - (x2 - x1);
                y1 = y2;
            }
        } else if (x1 <= m.FirstColumn) {
            y1 = y2;
        }
        switch (code) {
            case 31: Drawwcircle(x1, y1, x2, y2, p.displayRow, 2); break;
            case 33: Drawwcircle(x1, y1, x2, y2, p.displayRow, 1); break;
            case 35: Drawwcircle(x1, y1, x2, y2, p.displayRow, 3); break;
            case 37:
                Drawwcircle(x1, y1, x2, y2, p.displayRow, 5);
                Drawwcircle(x1, y1, x2, 2 * y1 - y2, p.displayRow, 5);
                break;
            case 39:
                Drawwcircle(x1, y1, x2, y2, p.displayRow, 5);
                Drawwcircle(x1, 2 * y2 - y1, x2, y2, p.displayRow, 5);
                break;
        }
    }
    closeRecord(*start);
}

void tupletTail(const CellPoint& p) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ScoreGridArray& g = m.ScoreGrid;
    SpanPair& t = repaintState().span(SpanKind::Tuplet);
    hint(p, 17);
    SpanRecord& start = t.start;
    if (start.column != 0) {
        t.end.column = p.column;
        t.end.row = p.row;
        int n = 0;
        const int from = start.open == 2 ? m.FirstColumn : static_cast<int>(start.column);
        for (int c = from; c <= p.column; ++c) n += isNoteLike(g.code(c, Row::Melody, p.line));
        const int vc = voices();
        if (static_cast<int>(start.column) + 1 == m.FirstNoteColumn && p.line / vc != 0) {
            const int prev = p.line - vc;
            const int keep = n;
            bool found = false;
            for (int c = m.ColumnLimit; c >= m.FirstColumn; --c) {
                const int code = g.code(c, Row::Melody, prev);
                if (code == CellCode::TupletStart) {
                    found = true;
                    break;
                }
                n += isNoteLike(code);
            }
            if (!found) n = keep;
        }
        if (p.cell().Text != kTupletTail && (n < 2 || n > 7)) {
            // A tuplet of marks that holds no 2 to 7 notes is taken out of the score;
            // the score has changed, so it is marked for saving.
            const int sc = static_cast<int>(start.column);
            if (g.code(sc, start.row, p.line) == CellCode::TupletStart) {
                ClearCell(sc, start.row, p.line);
                lowerFill(sc, p.line);
            }
            ClearCell(p.column, p.row, p.line);
            lowerFill(p.column, p.line);
            s[S::Modified] = 1;
        } else {
            double x1 = start.column, x2 = p.column;
            int y1 = start.row;
            const int y2 = p.row;
            if (x1 <= m.FirstNoteColumn && y1 == -3) {
                x1 = x1 - (x2 - x1);
                y1 = y2;
            }
            const CircleResult arc = Drawwcircle(x1, y1, x2, y2, p.displayRow, 0);
            const double nx = (x1 + (x2 - x1) / 2) * m.ColumnWidth - 150 + m.LeftMargin;
            const double ny = LayerToY(y1 - arc.flag - arc.rise, p.displayRow) - 150;
            Surface& win = windowSurface();
            win.setFont(m.TextFontName, 11);
            win.CurrentX = nx;
            win.CurrentY = ny;
            Surface* pr = printerSurface();
            if (pr) {
                pr->setFont(m.TextFontName, 11);
                pr->CurrentX = nx;
                pr->CurrentY = ny;
            }
            tupletNumber(pr ? *pr : win, basicNumber(n), arc);
            if (start.open == 1) keepTupletCount(static_cast<int>(start.column), start.row, start.line, n);
        }
    }
    closeRecord(start);
}

// The digit a cell drawn only as a glyph shows: its degree, as for a note.
int digitGlyphOf(uint8_t degree) {
    for (int bit = 0; bit < 7; ++bit)
        if (degree & (1u << bit)) return 35 + bit;
    return 34;
}

}  // namespace

void drawSpanCell(const CellPoint& p, int code) {
    Model& m = model();
    switch (code) {
        case 16: case 30: case 32: case 34: case 36: case 38:
            return startStep(p, code);
        case 17:
            return tupletTail(p);
        case 31: case 33: case 35: case 37: case 39:
            return endStep(p, code);
        case 20: case -3: case -2: {
            m.CursorGlyph = digitGlyphOf(p.cell().Degree);
            DrawGlyph(p.x, p.y);
            if (code == -2) {
                m.Settings[S::GroupEndColumn] = static_cast<float>(p.column);
                m.Settings[S::GroupEndRow] = static_cast<float>(p.row);
                m.Settings[S::GroupEndLine] = static_cast<float>(p.line);
                Lianyin2(p.line);
            }
            return;
        }
        default:
            return;
    }
}

void tieChain(const CellPoint& p) {
    RepaintState& rs = repaintState();
    SpanRecord& start = rs.tieRecord(p.row, 0);
    if (start.open != 1) return;
    const ScoreGridArray& g = model().ScoreGrid;
    const int c = static_cast<int>(start.column);
    if (!g.contains(c, start.row, start.line)) return;
    const ScoreCell& from = g.get(c, start.row, start.line);
    if (from.Code == 0 || from.Text == kTieTail) return;
    endStep(p, 33);
    start = SpanRecord{static_cast<double>(p.column), p.row, p.line, 1};
}

void rowStart(int, int) {
    Model& m = model();
    RepaintState& rs = repaintState();
    SpanRecord& tuplet = rs.span(SpanKind::Tuplet).start;
    if (tuplet.open == 0) {
        tuplet.column = m.FirstNoteColumn - 1;
        tuplet.row = -3;
        tuplet.open = 2;
    }
    SpanRecord& slur = rs.span(SpanKind::Slur).start;
    slur.column = m.FirstNoteColumn - 1;
    slur.row = -3;
    SpanRecord& volta = rs.span(SpanKind::Volta).start;
    volta.column = m.FirstColumn;
    volta.row = -3;
    for (int k = -3; k <= 34; ++k) {
        SpanRecord& tie = rs.tieRecord(k, 0);
        tie.column = m.FirstNoteColumn - 1;
        tie.row = -3;
    }
}

void rowEnd(int d, int line) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ScoreGridArray& g = m.ScoreGrid;
    RepaintState& rs = repaintState();
    const int L = m.ColumnLimit - 1;
    const double placeholder = m.FirstNoteColumn - 1;

    for (int k = -3; k <= 34; ++k) {
        SpanRecord& start = rs.tieRecord(k, 0);
        const double sc = start.column;
        if (sc != placeholder && sc != 0) {
            rs.tieRecord(k, 1).column = L;
            rs.tieRecord(k, 1).row = k;
            repaintStep([&] { Drawwcircle(sc, start.row, 2.0 * L - sc, k, d, 1); });
        }
        closeRecord(start);
    }
    {
        SpanPair& v = rs.span(SpanKind::Volta);
        const double sc = v.start.column;
        if (sc != m.FirstColumn && sc != 0) {
            v.end.column = L;
            v.end.row = v.start.row;
            repaintStep([&] { Drawwcircle(sc, v.start.row, L, v.start.row, d, 4); });
        }
        closeRecord(v.start);
    }
    {
        SpanPair& sl = rs.span(SpanKind::Slur);
        const double sc = sl.start.column;
        if (sc != placeholder && sc != 0) {
            sl.end.column = L;
            sl.end.row = sl.start.row;
            repaintStep([&] { Drawwcircle(sc, sl.start.row, 2.0 * L - sc, sl.start.row, d, 2); });
        }
        closeRecord(sl.start);
    }
    {
        SpanPair& t = rs.span(SpanKind::Tuplet);
        const double sc = t.start.column;
        if (sc != placeholder && sc != 0 && s[S::TupletMarkState] != 1) {
            repaintStep([&] {
                t.end.column = L;
                t.end.row = t.start.row;
                int n = 0;
                for (int c = static_cast<int>(sc); c <= L; ++c) {
                    bool note = false;
                    for (int r = -3; r <= 34 && !note; ++r) note = isNoteLike(g.code(c, r, line));
                    n += note;
                }
                // The same part in the next system: notes up to the tuplet's end mark there.
                const int next = line + voices();
                const int keep = n;
                bool ended = false;
                for (int c = m.FirstColumn; c <= m.ColumnLimit && !ended; ++c) {
                    for (int r = -3; r <= 34; ++r) {
                        const int code = g.code(c, r, next);
                        if (code == CellCode::TupletEnd) {
                            ended = true;
                            break;
                        }
                        if (isNoteLike(code)) {
                            ++n;
                            break;
                        }
                    }
                }
                if (!ended) n = keep;
                const int c0 = static_cast<int>(sc);
                if (g.get(c0, t.start.row, line).Text != kTupletHead && (n < 2 || n > 7)) {
                    ClearCell(c0, t.start.row, line);
                    lowerFill(c0, line);
                    s[S::Modified] = 1;
                    return;
                }
                const CircleResult arc = Drawwcircle(sc, t.start.row, 2.0 * L - sc, t.start.row, d, 0);
                Surface& target = printerSurface() ? *printerSurface() : windowSurface();
                target.setFont(m.TextFontName, 11);
                target.CurrentX = L * m.ColumnWidth + m.LeftMargin;
                target.CurrentY = ((t.start.row - arc.flag) - arc.rise) * 60 - 105 + 480 +
                                  (d - s.whole(S::FirstVisibleRow)) * m.LinePitch + m.HitOffset + m.TopOffset;
                tupletNumber(target, basicNumber(n), arc);
                windowSurface().FontName = QStringLiteral("Lxfont1");
                keepTupletCount(c0, t.start.row, t.start.line, n);
            });
        }
        closeRecord(t.start);
    }

    // Note groups still open at the row end are drawn up to it.
    bool done = false;
    if (g.code(L, Row::FillCounter, line) != 0) {
        for (int r = -3; r <= 34 && !done; ++r) {
            const int code = g.code(L, r, line);
            if (code == CellCode::GroupLast || code == CellCode::Group2Last) {
                done = true;
            } else if (code == CellCode::GroupInner) {
                s[S::GroupEndColumn] = static_cast<float>(L);
                s[S::GroupEndRow] = static_cast<float>(r);
                s[S::GroupEndLine] = static_cast<float>(line);
                repaintStep([&] { Lianyin(line, L, r, d); });
                done = true;
            } else if (code == CellCode::Group2Inner) {
                s[S::GroupEndColumn] = static_cast<float>(L);
                s[S::GroupEndRow] = static_cast<float>(r);
                s[S::GroupEndLine] = static_cast<float>(line);
                repaintStep([&] { Lianyin2(line); });
                done = true;
            }
        }
    }
    if (!done) {
        auto setEnd = [&] {
            s[S::GroupEndColumn] = static_cast<float>(L + 1);
            s[S::GroupEndRow] = 34;
            s[S::GroupEndLine] = static_cast<float>(line);
        };
        setEnd();
        repaintStep([&] { Lianyin(line, L, 35, d); });
        setEnd();
        repaintStep([&] { Lianyin2(line); });
    }
}

// --- grace notes ------------------------------------------------------------------

namespace {

int graceDigit(uint8_t degree) {
    for (int bit = 0; bit < 8; ++bit)
        if (degree == (1u << bit)) return bit == 7 ? 235 : 236 + bit;
    return 235;
}

int atlasWidth187() {
    EnsureGlyphAtlas();
    return drawing().GlyphAtlas[187].width();
}

constexpr double kGraceClearance = 30;  // twips of white between the pieces of a grace group

// The surfaces a grace group goes to: the small digits, lines and dots on the
// printer instead of the window while printing, the hook on both.
Surface& graceSurface() { return printerSurface() ? *printerSurface() : windowSurface(); }

// The small digit of a grace note as the surface draws it.
void graceDigitFont(Surface& out) {
    if (out.isPrinter())
        out.setFont(QStringLiteral("宋体"), 7);
    else
        out.setFont(QStringLiteral("Arial"), 7);
}

QString graceDigitText(int glyph) { return QString(QChar(static_cast<char16_t>(glyph - 187))); }

// Our small digits, lines and octave dots are placed by their ink: the dot
// sign sits low in its text box and the line sign is wider than a digit, so
// the Windows-era offsets put a dot below a grace note onto the main note and
// let lines run past the digits.
struct GraceInk {
    double pitch = 0;    // twips from one grace note to the next
    QRectF digit;        // the widest small digit's ink, around its centre
    QRectF dot;          // the octave dot's ink, around its centre
};

GraceInk measureGrace(Surface& out, int column, int line) {
    GraceInk g;
    graceDigitFont(out);
    for (int glyph = 235; glyph <= 242; ++glyph) {
        const QRectF ink = out.inkBounds(graceDigitText(glyph));
        if (ink.isEmpty()) continue;
        const QRectF centred = ink.translated(-ink.center());
        g.digit = g.digit.isEmpty() ? centred : g.digit.united(centred);
    }
    out.setFont(QStringLiteral("Lxfont1"), 20);
    const QRectF dot = out.inkBounds(QString(QChar(93)));
    if (!dot.isEmpty()) g.dot = dot.translated(-dot.center());
    // Four grace notes must not touch: the step of 0.45 columns grows when our
    // digits with a clearance need more.
    const double columnWidth = FractionalColumnToX(column + 1, line) - FractionalColumnToX(column, line);
    g.pitch = std::max(0.45 * columnWidth, g.digit.width() + kGraceClearance);
    return g;
}

void graceDot(Surface& out, double x, double centreY) {
    out.setFont(QStringLiteral("Lxfont1"), 20);
    out.printInkCentred(QString(QChar(93)), x, centreY);
}

// The hook from the grace notes to the main note, from `top` down to half-way
// to the main note's centre, then curving toward it.
void hook(bool left, double X, double top, int line) {
    Model& m = model();
    const int d = m.LineDisplayMap[line];
    // It ends level with the main note's centre, or lower when the grace
    // group's marks reach down that far, so it always stays visible.
    constexpr double kLeastHeight = 90;
    const double ya = top, yb = std::max(LayerToY(23, d), top + kLeastHeight);
    const double r = (yb - ya) / 2, ym = (ya + yb) / 2;
    auto draw = [&](Surface& out) {
        out.line(X, ya, X, ym);
        if (left)
            out.circle(X + r, ym, r, 3.14159, 4.712385);
        else
            out.circle(X - r, ym, r, 4.712385, 6.28318);
    };
    draw(windowSurface());
    if (Surface* pr = printerSurface()) {
        const int keep = pr->DrawWidth;
        pr->DrawWidth = signs::printedWidth(*pr, 1);
        draw(*pr);
        pr->DrawWidth = keep;
    }
}

double hookX(bool left, int count, int column, int line, double pitchColumns, double firstColumns = 0.6) {
    const double f = left ? column - firstColumns - pitchColumns * count / 2 : column + firstColumns + pitchColumns * count / 2;
    return FractionalColumnToX(f, line) + atlasWidth187() / 4.0;
}

// Without duration lines a hook of depth 0 would have no length: it starts
// under the small digits instead.
double hookTop(int depth, int line) {
    const int d = model().LineDisplayMap[line];
    return depth > 0 ? LayerToY(23 - depth, d) : LayerToY(19.5, d);
}

}  // namespace

void DrawHookLeft(int count, int column, int line, int depth) {
    hook(true, hookX(true, count, column, line, 0.45), hookTop(depth, line), line);
}
void DrawHookRight(int count, int column, int line, int depth) {
    hook(false, hookX(false, count, column, line, 0.45), hookTop(depth, line), line);
}

void DrawGraceNotes(int c, int r, int l) {
    Model& m = model();
    GraceGroupT& gg = repaintState().GraceGroup;
    const int d = m.LineDisplayMap[l];
    Surface& out = graceSurface();
    const GraceInk ink = measureGrace(out, c, l);
    const double columnWidth = FractionalColumnToX(c + 1, l) - FractionalColumnToX(c, l);
    const double pitchColumns = columnWidth > 0 ? ink.pitch / columnWidth : 0.45;
    // The first grace note stands 0.6 columns from the main note, further when
    // our digits would come so close that a dot below a grace note after the
    // note read as the main note's augmentation dot.
    double firstColumns = 0.6;
    if (columnWidth > 0) {
        const FontSpec& digits = m.FontTable[2];
        out.setFont(digits.name, digits.size, digits.bold != 0);
        double mainHalf = 0;
        for (QChar d : QStringLiteral("01234567")) mainHalf = std::max(mainHalf, out.inkBounds(QString(d)).width() / 2);
        const double need = mainHalf + kGraceClearance + ink.digit.width() / 2;
        firstColumns = std::max(firstColumns, need / columnWidth);
    }
    const double digitY = LayerToY(18.5, d);
    const double digitTop = digitY + ink.digit.top(), digitBottom = digitY + ink.digit.bottom();
    int depth = 0;
    int k = gg.LastIndex + 1;
    int lines = 0;
    double left = 0, right = 0;
    double lowestDot = 0;  // the bottom of the lowest dot below a grace note, 0 for none
    for (int i = 0; i <= gg.LastIndex; ++i) {
        const GraceEntry& e = gg.Entries[static_cast<size_t>(i)];
        if (e.Degree == 0) {
            k = i;
            break;
        }
        const double f = gg.Direction == 1 ? c + firstColumns + pitchColumns * i : c - firstColumns - pitchColumns * i;
        const double x = toInt32(FractionalColumnToX(f, l));
        graceDigitFont(out);
        const QString digit = graceDigitText(graceDigit(e.Degree));
        out.printInkCentred(digit, x, digitY);
        const QRectF own = out.inkBounds(digit);
        const double halfInk = own.isEmpty() ? ink.digit.width() / 2 : own.width() / 2;
        left = i == 0 ? x - halfInk : std::min(left, x - halfInk);
        right = i == 0 ? x + halfInk : std::max(right, x + halfInk);
        if (r == 20) {
            lines = e.DurationMark == 64 ? 1 : e.DurationMark == 65 ? 2 : e.DurationMark == 66 ? 3 : 0;
            if (lines > 0) depth = 4 - lines;
        }
        // Dots above stand over the digit; dots below under it, past its lines.
        const double lineTop = std::max(LayerToY(20, d), digitBottom + kGraceClearance);
        const double under = lines > 0 ? lineTop + 30 * (lines - 1) : digitBottom;
        const double dotH = ink.dot.height();
        switch (e.OctaveMark) {
            case 60: graceDot(out, x, digitTop - kGraceClearance - dotH / 2); break;
            case 59:
                graceDot(out, x, digitTop - kGraceClearance - dotH / 2);
                graceDot(out, x, digitTop - 2 * kGraceClearance - 1.5 * dotH);
                break;
            case 61:
                graceDot(out, x, under + kGraceClearance + dotH / 2);
                lowestDot = std::max(lowestDot, under + kGraceClearance + dotH);
                break;
            case 62:
                graceDot(out, x, under + kGraceClearance + dotH / 2);
                graceDot(out, x, under + 2 * kGraceClearance + 1.5 * dotH);
                lowestDot = std::max(lowestDot, under + 2 * kGraceClearance + 2 * dotH);
                break;
            default: break;
        }
    }
    // The duration lines of a group run under its digits, no further.
    const double lineTop = std::max(LayerToY(20, d), digitBottom + kGraceClearance);
    if (k > 0 && lines > 0) {
        const QColor keep = out.ForeColor;
        const int keepWidth = out.DrawWidth;
        if (out.isPrinter()) {
            const int quality = static_cast<int>(1440 / out.twipsPerPixelX());
            out.DrawWidth = quality >= 300 ? 2 * (quality / 300) : 2;
        }
        // A device pixel inside each end, so rounding never lets a line out past the digits.
        const double inset = out.twipsPerPixelX();
        for (int j = 0; j < lines; ++j) out.line(left + inset, lineTop + 30 * j, right - inset, lineTop + 30 * j);
        out.ForeColor = keep;
        out.DrawWidth = keepWidth;
    }
    double top = lines > 0 ? std::max(hookTop(depth, l), lineTop + 30 * (lines - 1)) : digitBottom + kGraceClearance;
    // A hook from higher up would enclose the dots below the grace notes, as if
    // they belonged to the main note: it starts under them.
    if (lowestDot > 0) top = std::max(top, lowestDot + kGraceClearance);
    if (gg.Direction == 2)
        hook(true, hookX(true, k, c, l, pitchColumns, firstColumns), top, l);
    else
        hook(false, hookX(false, k, c, l, pitchColumns, firstColumns), top, l);
}

void drawGraceNotes(const CellPoint& p) {
    const ScoreGridArray& g = model().ScoreGrid;
    const int c = p.column, l = p.line;
    if (g.code(c - 1, 21, l) == 0) return;
    GraceGroupT& gg = repaintState().GraceGroup;
    gg = GraceGroupT{};
    gg.Direction = p.cell().Code == CellCode::GraceAfter ? 1 : 2;
    const uint8_t durationMark = static_cast<uint8_t>(g.code(c, 21, l) & 0xFF);
    auto entry = [&](int col, int noteRow) {
        return GraceEntry{g.get(col, noteRow, l).Degree, durationMark, g.code(col, noteRow - 1, l)};
    };
    gg.Entries[0] = entry(c - 1, 21);
    gg.LastIndex = 0;
    if (g.code(c + 1, 21, l) != 0) {
        gg.Entries[1] = entry(c + 1, 21);
        gg.LastIndex = 1;
        if (g.code(c - 1, 19, l) != 0) {
            gg.Entries[2] = entry(c - 1, 19);
            gg.Entries[3] = entry(c + 1, 19);
            gg.LastIndex = 3;
        }
    }
    DrawGraceNotes(c, p.row, l);
}

}  // namespace lumi
