// The signs of the bar row: bar lines of every kind with their repeat dots,
// the navigation texts, the segno, and at the head of each system the brace,
// bracket and joining line of its parts.
//
// Consecutive lines of one group draw a single bar through all of them.  The
// repaint calls this for the signs row by row from the top and, in a row, from
// the left; a line inside a group only notes where its bar would start, and the
// group's last shown line draws the whole bar.  Besides drawing, every sign
// keeps the drum flags and the settings of its marker in force for the notes
// drawn after it, and draws the bar number over the first line of a system.
#include "signs.h"

#include "drawing/glyphs.h"
#include "model/geometry.h"
#include "playback/markers.h"
#include "platform/vbnum.h"

#include <cmath>

namespace lumi {

namespace signs {

int printedWidth(const Surface& printer, double windowPixels) {
    return std::max(1, toInt32(windowPixels * 15.0 / printer.twipsPerPixelX()));
}

int printedBeamWidth(const Surface& printer) {
    const int quality = toInt32(1440.0 / printer.twipsPerPixelX());
    return quality >= 300 ? 2 * (quality / 300) : 2;
}

int voiceCount() { return std::max(1, model().Settings.whole(S::VoiceCount)); }

int lineOfRow(int displayRow) { return model().DisplayLineMap[displayRow]; }

}  // namespace signs

namespace {

using signs::lineOfRow;
using signs::voiceCount;

constexpr int kSlots = 7;     // row slots of the bar-end tables; 0..3 are the shown rows
constexpr int kColumns = 87;  // bar columns of the bar-end tables

// How far the consecutive lines of one group value have come.
struct GroupRunState {
    int32_t lastLine = 0;  // the line of the previous sign; line 0 is kept as -1
    std::array<int32_t, 4> run{};
};

struct BarSignState {
    // The start bars (and every sign while group bars are joined) count their
    // runs apart from the plain bar lines: both passes go over the same lines.
    GroupRunState joined;
    GroupRunState plain;
    // The line's own upper end, where a bar that began above the window does not start.
    std::array<std::array<int32_t, kSlots>, kColumns> ownTop{};
};

BarSignState& barSigns() {
    static BarSignState s;
    return s;
}

int32_t& tableEntry(std::array<std::array<int32_t, kSlots>, kColumns>& table, int column, int slot) {
    if (column < 0 || column >= kColumns || slot < 0 || slot >= kSlots)
        throw VbError(VbErr::Subscript, "bar-end table index outside 0..86, 0..6");
    return table[static_cast<size_t>(column)][static_cast<size_t>(slot)];
}

// A remembered line: line 0 as -1, so the state's initial 0 reads as "none seen".
int remembered(int line) { return line == 0 ? -1 : line; }

// Everything one call knows about its sign and the rows around it.
struct SignCall {
    int mode = 0;
    int column = 0, row = 0;  // the sign's cell
    int barColumn = 0;        // column of the bar-end tables
    int line = 0, displayRow = 0, code = 0, mark = 0;
    int slot = 0;             // row slot of the call
    int firstSlot = 0;        // row slot where the group's bar begins
    int g = 0, gPrev = 0, gNext = 0;
    int nextNewSystem = 0, newSystem = 0;
    double y23 = 0;           // y of the note row of the call's row
    const GroupRunState* work = nullptr;
    double x = 0, top = 0, bottom = 0, ownTop = 0;

    // The group goes on in the row below the window.
    bool continuesBelow() const { return slot == 3 && nextNewSystem == 0 && gNext == g && work->run[0] == 0; }
};

// Basic's QBColor(12), light red: a bar whose notes do not fill the metre.
const QColor kLengthErrorColour(255, 0, 0);

// A vertical line `px` window pixels wide, on the window and, while printing,
// as heavy on paper.
void barStroke(double x, double y1, double y2, int px, bool printed = true) {
    Surface& win = windowSurface();
    win.DrawWidth = px;
    win.line(x, y1, x, y2);
    win.DrawWidth = 1;
    if (Surface* pr = printed ? printerSurface() : nullptr) {
        const int keep = pr->DrawWidth;
        pr->DrawWidth = signs::printedWidth(*pr, px);
        pr->line(x, y1, x, y2);
        pr->DrawWidth = keep;
    }
}

// A thin or thick bar line at x over the bar's extent; a thick line stops
// short of both ends so it does not stand out past the thin one beside it.
void barLine(const SignCall& c, double x, int px, bool printed = true) {
    const int sysInfo = repaintState().SysInfoValue;
    if (px == 2)
        barStroke(x, c.top + (sysInfo == 1 ? 30 : 15), c.bottom - 15, 2, printed);
    else
        barStroke(x, c.top + 15, c.bottom, 1, printed);
}

// One pair of repeat dots for every shown line of the group, around its own
// note row.  The dots follow each row's own place, so rows of other heights
// and a group that began above the window still get their dots beside them.
void repeatDots(const SignCall& c, double dotX) {
    const int s61 = model().Settings.whole(S::FirstVisibleRow);
    Surface& win = windowSurface();
    Surface* pr = printerSurface();
    for (int k = c.firstSlot; k <= c.slot; ++k) {
        const double lineTop = LayerToY(23, s61 + k) - 240;
        for (double dy : {135.0, 315.0}) {
            const double cy = lineTop + dy;
            // Basic's solid FillStyle: the circle is filled in the drawing colour.
            QPainter& painter = win.painter();
            const QBrush keep = painter.brush();
            painter.setBrush(win.ForeColor);
            win.circle(dotX, cy, 22, 0, 0, 1);
            painter.setBrush(keep);
            if (pr) {
                // The printed dot is the font's repeat dot, centred where the window's dot is.
                pr->setFont(QStringLiteral("Lxfont1"), 20);
                const QString dot(QChar(121));
                pr->CurrentX = dotX - pr->textWidth(dot) / 2;
                pr->CurrentY = cy - pr->textHeight(dot) / 2;
                pr->print(dot);
            }
        }
    }
}

void navigationText(const SignCall& c, double x, const QString& text, double dx) {
    const Model& m = model();
    auto put = [&](Surface& target) {
        target.setFont(m.TextFontName, 10);
        target.CurrentX = x + dx;
        target.CurrentY = c.bottom;
        target.print(text);
    };
    put(windowSurface());
    // On paper the page's last line carries no text that belongs to the next page.
    if (Surface* pr = printerSurface(); pr && !c.continuesBelow()) put(*pr);
}

// The figure of a bar line sign (codes 4, 241..251).  Returns false when the
// call ends here (an empty bar while bar lengths are checked).
bool barFigure(const SignCall& c) {
    const Model& m = model();
    const int code = c.code;
    const double x = c.x;
    const bool thickFirst = code == 241 || code == 250;
    // An empty bar while bar lengths are checked keeps its first line on the
    // window, where it shows the bar is there, and leaves the paper blank.
    const bool emptyChecked = m.Settings[S::DurationCheck] == 1 && c.mark == 2;
    if (c.mode != 3) barLine(c, x, thickFirst ? 2 : 1, !emptyChecked);
    if (emptyChecked) return false;

    // The second line: thin 25 twips right of the first, or thick 50 right.
    const bool thickSecond = code == 242 || code == 244 || code == 245 || code == 246 || code == 249 || code == 251;
    double lx = x;
    if (code != CellCode::BarLine && code != 247) {
        if (thickSecond) lx += 25;
        barLine(c, lx + 25, thickSecond ? 2 : 1);
    }
    if (code == 249) {
        lx += 20;
        barStroke(lx + 25, c.top + 15, c.bottom, 1);
    }
    switch (code) {
        case 241: repeatDots(c, lx + 89); break;
        case 242: repeatDots(c, lx - 59); break;
        case 249:
            repeatDots(c, lx + 89);
            repeatDots(c, lx - 119);
            break;
        case 244: navigationText(c, lx, QStringLiteral("FINE"), -165); break;
        case 245: navigationText(c, lx, QStringLiteral("D.S."), -160); break;
        case 246: navigationText(c, lx, QStringLiteral("D.C."), -160); break;
        default: break;
    }
    return true;
}

// The segno of code 247, centred over the bar line just above its top.  The
// glyph is centred in its atlas box, and the box of our symbol font is much
// taller than the sign, so the sign is placed by its centre rather than by
// the box's corner (which would put it on the note row beside the bar).
constexpr double kSegnoAboveTop = 170;

void segno(const SignCall& c) {
    Model& m = model();
    DrawingState& d = drawing();
    const double cx = c.x, cy = c.top - kSegnoAboveTop;
    m.CursorGlyph = 79;
    EnsureGlyphAtlas();
    const QRect r = d.GlyphAtlas[79];
    if (d.pic5)
        windowSurface().blitAnd(d.pic5->image(), r,
                                QPoint(toInt32(cx / 15 - r.width() / 2.0), toInt32(cy / 15 - r.height() / 2.0)));
    // On paper only over the group's own first line: a bar that began above
    // the page has its segno there.
    Surface* pr = printerSurface();
    if (!pr || c.top != c.ownTop) return;
    pr->setFont(QStringLiteral("Lxfont1"), 20);
    const QString ch(QChar(79));
    pr->CurrentX = cx - pr->textWidth(ch) / 2;
    pr->CurrentY = cy - pr->textHeight(ch) / 2;
    pr->print(ch);
}

// --- the system-start bar ----------------------------------------------------

// Prints one character of the symbol font with its text box's top-left at (x, y).
void symbolAt(Surface& target, double size, double x, double y, int character) {
    target.setFont(QStringLiteral("Lxfont1"), size);
    target.CurrentX = x;
    target.CurrentY = y;
    target.print(QString(QChar(static_cast<char16_t>(character))));
}

constexpr double kBraceDrop = 210;

// The brace of a piano-type group, sized for two lines: drawn at the group's
// last shown line, its upper half reaching into the line above.
void brace(const SignCall& c) {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    enum class Part { Whole, Upper, Lower, None } part = Part::None;
    if (c.slot == 1 || c.slot == 2 || (c.slot == 3 && c.gPrev == c.g && c.newSystem == 0))
        part = Part::Whole;
    else if (c.slot == 3 && c.gNext == c.g)
        part = Part::Upper;
    else if (c.slot == 0 && c.gPrev == c.g)
        part = Part::Lower;
    if (part == Part::None) return;

    // Offsets of the halves' text boxes above the note row at 24 points.  Our
    // symbol font's brace fills its text box from the very top, where the
    // old one left about 210 twips free: the halves come down by that much
    // so the brace spans its bar from top to bottom.
    auto draw = [&](Surface& target, double size, double x) {
        const double k = size / 24.0;
        const double y = c.y23 + kBraceDrop * k;
        switch (part) {
            case Part::Whole:
                symbolAt(target, size, x, y - 1870 * k, 115);
                symbolAt(target, size, x, y - 935 * k, 116);
                break;
            case Part::Upper: symbolAt(target, size, x, y - 465 * k, 115); break;
            case Part::Lower: symbolAt(target, size, x, y - 965 * k, 116); break;
            case Part::None: break;
        }
    };
    draw(windowSurface(), 24, c.x);
    Surface* pr = printerSurface();
    if (!pr) return;
    // Pages of more lines have closer lines: a smaller brace, moved in a little.
    const int lines = s.whole(S::LinesPerPage);
    const bool a4 = s.whole(S::PaperSize) != 1;
    struct Format {
        double size, dx;
    };
    const Format f = a4 ? (lines == 12 ? Format{18, 30} : lines == 16 ? Format{15, 60} : Format{24, 0})
                        : (lines == 12 ? Format{17, 30} : Format{22, 0});
    draw(*pr, f.size, c.x + f.dx);
}

// The bracket of an instrument group: hooks at the group's first and last
// lines and a heavy line between them.
void bracket(const SignCall& c, double xs) {
    const int s61 = model().Settings.whole(S::FirstVisibleRow);
    const int voices = voiceCount();
    const int above = s61 + c.firstSlot - 1;
    const bool startsHere = 计算连谱属性(above) != 计算连谱属性(s61 + c.firstSlot) ||
                            lineOfRow(above) / voices < lineOfRow(s61 + c.firstSlot) / voices;
    auto hooks = [&](Surface& target) {
        if (startsHere) symbolAt(target, 18, xs - 55, c.top - 450, 117);
        if (!c.continuesBelow()) symbolAt(target, 18, xs - 55, c.bottom - 565, 118);
    };
    hooks(windowSurface());
    if (Surface* pr = printerSurface()) hooks(*pr);
    barStroke(xs - 30, c.top + 55, c.bottom - 60, 4);
}

// Code 252.  Returns false when the call ends here.
bool startBarFigure(const SignCall& c) {
    const Model& m = model();
    if (c.g == 0) return false;
    const double xs = c.x + 150;
    if (c.mode != 3) {
        if (m.PrintMode == 1 && m.Settings[S::DurationCheck] == 1 && c.mark == 2) return false;
        if (c.g == 3)
            brace(c);
        else
            bracket(c, xs);
    }
    barStroke(xs + 25, c.top + 15, c.bottom, 1);
    return true;
}

// Finds the group's first row slot, sets the bar's lower end and draws the figure.
bool drawBarFigure(SignCall& c) {
    Model& m = model();
    RepaintState& rs = repaintState();
    BarSignState& st = barSigns();
    const int s61 = m.Settings.whole(S::FirstVisibleRow);
    int t = c.slot;
    while (t > 0 && tableEntry(rs.FanfuTopY, c.barColumn, t) == 0) --t;
    c.firstSlot = t;

    double bottom = c.y23 + 240;
    if (c.continuesBelow()) {
        const int perPage = m.Settings.whole(S::LinesPerPage);
        const bool lastOnPage = m.PrintMode == 1 && perPage > 0 && c.line % perPage == perPage - 1;
        bottom = c.y23 + 240 + (lastOnPage ? 0.2 : 0.5) * m.LinePitch;
    }
    tableEntry(rs.FanfuBottomY, c.barColumn, c.slot) = toInt32(bottom);

    c.x = ColumnToX(c.barColumn, lineOfRow(s61 + c.slot));
    c.top = tableEntry(rs.FanfuTopY, c.barColumn, t);
    c.bottom = tableEntry(rs.FanfuBottomY, c.barColumn, c.slot);
    c.ownTop = tableEntry(st.ownTop, c.barColumn, t);
    return c.code == CellCode::SystemStartBar ? startBarFigure(c) : barFigure(c);
}

}  // namespace

int 计算连谱属性(int displayRow) {
    const Model& m = model();
    if (!decltype(m.DisplayLineMap)::inRange(displayRow)) return 0;
    const int line = m.DisplayLineMap[displayRow];
    if (line < 0) return 0;
    if (decltype(m.LineSettings)::inRange(line)) {
        const LineRecord& r = m.LineSettings[line];
        if (r.GroupOverride != 0 && repaintState().LineOverrideOff != 1) return r.LineStaffGroup;
    }
    return m.Settings.whole(S::StaffGroup(line % voiceCount()));
}

void 清除乐组标志() {
    BarSignState& st = barSigns();
    st.joined = GroupRunState{};
    st.plain = GroupRunState{};
    repaintState().StaffGroupCounters.fill(0);
}

void Fanfudraw(int mode, int leftMargin, int /*topOffset*/, int column, int row, double /*x*/, int column2,
               double /*y*/, int line, int displayRow, int code, int value) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    RepaintState& rs = repaintState();
    BarSignState& st = barSigns();
    const int voices = voiceCount();
    const int s61 = s.whole(S::FirstVisibleRow);

    // The drum flag of a marker without settings of its own comes from the
    // record it follows; a record with its own is applied further down.
    {
        const int n = toInt32(m.ScoreGrid.get(column, row, line).Duration);
        SettingsRecord& rec = m.SettingsMarkers[n];
        if (rec.OwnSettings() == 0) {
            const int part = line % voices;
            s[S::DrumFlag(part)] = static_cast<float>(m.SettingsMarkers[rec.LinkedRecord()].DrumFlags(part));
        }
    }

    // Plain bar lines are joined only for lines that force a group of their
    // own, unless group bars are joined: the parts' groups are off meanwhile.
    const bool joinedState = code == CellCode::SystemStartBar || s[S::GroupBarsNotJoined] != 0;
    GroupRunState& saved = joinedState ? st.joined : st.plain;
    GroupRunState work = saved;
    struct Exit {
        GroupRunState& saved;
        GroupRunState& work;
        bool restoreGroups;
        int voices;
        std::array<float, 21> groups{};
        ~Exit() {
            saved = work;
            if (!restoreGroups) return;
            for (int i = 0; i <= voices && i <= 20; ++i) model().Settings[S::StaffGroup(i)] = groups[static_cast<size_t>(i)];
        }
    } exit{saved, work, !joinedState, voices};
    if (!joinedState) {
        for (int i = 0; i <= voices && i <= 20; ++i) {
            exit.groups[static_cast<size_t>(i)] = s[S::StaffGroup(i)];
            s[S::StaffGroup(i)] = 0;
        }
    }

    if (s[S::EmptyBarFilterOff] == 1 && value == 2) value = 0;

    SignCall c;
    c.mode = mode;
    c.column = column;
    c.row = row;
    c.barColumn = column2;
    c.line = line;
    c.displayRow = displayRow;
    c.code = code;
    c.mark = value;
    c.work = &work;
    c.slot = (displayRow - s61) % 4;
    if (c.slot < 0) throw VbError(VbErr::Subscript, "sign above the first shown row");
    auto group = [](int d) {
        const int g = 计算连谱属性(d);
        return g >= 0 && g <= 3 ? g : 0;
    };
    c.g = group(displayRow);
    c.gPrev = group(displayRow - 1);
    c.gNext = group(displayRow + 1);
    c.nextNewSystem = lineOfRow(displayRow + 1) / voices - line / voices;
    c.newSystem = line / voices - lineOfRow(displayRow - 1) / voices;
    const int firstOfSystem =
        displayRow == 0 ? 1 : lineOfRow(displayRow) / voices - lineOfRow(displayRow - 1) / voices;

    // A new system starts the runs afresh; each line advances its run once.
    const bool firstSignOfLine = remembered(line) != work.lastLine;
    if (firstSignOfLine && c.newSystem > 0) work.run.fill(0);
    if (firstSignOfLine) {
        const int32_t n = work.run[static_cast<size_t>(c.g)] + 1;
        work.run.fill(0);
        work.run[static_cast<size_t>(c.g)] = n;
    }
    work.lastLine = remembered(line);

    c.y23 = LayerToY(23, s61 + c.slot);
    int32_t& barTop = tableEntry(rs.FanfuTopY, c.barColumn, c.slot);
    int32_t& ownTop = tableEntry(st.ownTop, c.barColumn, c.slot);
    const auto& run = work.run;
    if (run[0] != 0 || run[1] == 1 || run[2] == 1 || run[3] == 1 || c.slot == 0 || c.newSystem > 0) {
        barTop = toInt32(c.y23 - 240);
        ownTop = toInt32(c.y23 - 240);
    }
    if (c.slot == 0 && c.newSystem == 0 && c.gPrev == c.g && run[0] == 0) {
        // The group began above the window: its bar comes down from the row above.
        const int perPage = s.whole(S::LinesPerPage);
        const bool firstOnPage = m.PrintMode == 1 && perPage > 0 && line % perPage == 0;
        barTop = toInt32(firstOnPage ? c.y23 - 540 : c.y23 - 0.5 * m.LinePitch - 570);
        ownTop = toInt32(c.y23 - 570);
    }

    const bool printingEmpty = value == 2 && m.PrintMode == 1 && s[S::DurationCheck] == 1;
    if (code != CellCode::SystemStartBar && !printingEmpty && m.BarNumbersShown == 1 && s[S::HideBarNumbers] == 0 &&
        firstOfSystem == 1) {
        const int shown = lineOfRow(s61 + c.slot);
        const int32_t top = barTop;
        repaintStep([&] { DrawBarNumber(ColumnToX(column2, shown) - 160, top - 315, line, displayRow, column); });
    }

    Surface& win = windowSurface();
    win.ForeColor = value == 1 && s[S::DurationCheck] == 1 ? kLengthErrorColour : QColor(Qt::black);
    struct Black {
        Surface& win;
        ~Black() { win.ForeColor = Qt::black; }
    } black{win};

    // The group's last shown line draws the bar of all its lines.
    const bool drawNow = c.nextNewSystem > 0 || c.gNext != c.g || c.slot == 3 || run[0] != 0;
    if (drawNow) {
        if (!drawBarFigure(c)) return;
        if (Surface* pr = printerSurface()) pr->DrawWidth = 1;
        if (code == 247) segno(c);
    }
    win.ForeColor = Qt::black;

    if (code == CellCode::SystemStartBar && line / voices != 0) return;
    if (ApplySettingsMarker(column, row, line, 3) != 0) {
        // The start bar only shows the metre; the instruments of the first
        // system are named by the repaint itself.
        if (code == CellCode::SystemStartBar)
            repaintStep([&] { 打印中间节拍(column, leftMargin, displayRow); });
        else
            repaintStep([&] { 打印音色(column, leftMargin, displayRow, line); });
    }
}

}  // namespace lumi
