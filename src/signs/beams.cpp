// Joined duration lines of note groups.  Every note already carries its own
// duration lines; these lines bridge the gaps between the notes of a group,
// with shorter pieces where a note has more lines than its neighbour.
//
// Groups of the first kind (codes 1, 3, 2 on the note row) get horizontal
// lines under the note row.  Groups of the second kind (codes -5, -3, -2 in
// any row, from score files only) get a stem on every note and straight beams
// fitted under all of the group's notes.  The repaint calls both at a group's
// last note and at the end of every row, so a group left open at the row end
// is drawn up to it.
#include "signs.h"

#include "drawing/glyphs.h"
#include "model/geometry.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

constexpr int kWalkColumns = 25;  // a group reaches at most this far back

struct GroupPoint {
    double column = 0;
    double row = 0;
};

// One stroke on the window in its colour and width and, while printing, on
// the printer `weight` beam widths wide.  `printed` false keeps it off paper.
void groupStroke(double x1, double y1, double x2, double y2, int weight = 1, bool printed = true) {
    windowSurface().line(x1, y1, x2, y2);
    Surface* pr = printerSurface();
    if (!pr || !printed) return;
    const int keep = pr->DrawWidth;
    if (IsPrinterTarget(pr)) pr->DrawWidth = weight * signs::printedBeamWidth(*pr);
    pr->line(x1, y1, x2, y2);
    pr->DrawWidth = keep;
}

// The window draws the group in pure blue with the colour option, and is
// black afterwards whatever happens in between.
struct GroupColour {
    Surface& win;
    explicit GroupColour(Surface& w) : win(w) {
        if (model().Settings[S::BeamColourOption] == 1) win.ForeColor = QColor(0, 0, 255);
    }
    ~GroupColour() {
        win.ForeColor = QColor(0, 0, 0);
        win.DrawWidth = 1;
    }
};

// Lines under a note of the first kind, by its duration mark.
int linesOfMark(int mark) {
    switch (mark) {
        case CellCode::DurationLine1: return 1;
        case CellCode::DurationLine2: return 2;
        case CellCode::DurationLine3: return 3;
        default: return 0;
    }
}

}  // namespace

void Lianyin(int lineeL, int iL, int jL, int displayRow) {
    Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    const double h = drawing().GlyphMetrics.DigitHalfHeight;
    const std::array<float, 4> level{0, static_cast<float>(0.9 * h), static_cast<float>(1.1 * h),
                                     static_cast<float>(1.3 * h)};
    const int L = signs::lineOfRow(displayRow);
    // A dotted last note: the lines run on under its dot.
    const double R = iL < m.ColumnLimit && g.code(iL + 1, jL, lineeL) == CellCode::DotCell ? 150 : 15;
    const double stub = m.Settings[S::BeamStyleHorizontal] == 0 ? 60 : 30;
    Surface& win = windowSurface();
    win.DrawWidth = 1;

    // The group from its last note back to its first, then put left to right.
    std::vector<GroupPoint> points;
    const int anchorCode = g.code(iL, Row::Melody, L);
    const bool anchorNote = anchorCode == CellCode::GroupFirst || anchorCode == CellCode::GroupLast ||
                            anchorCode == CellCode::GroupInner;
    if (anchorNote) points.push_back({static_cast<double>(iL), Row::Melody});
    bool foundFirst = false;
    bool reachedRowStart = false;
    for (int c = iL - 1; c >= iL - kWalkColumns; --c) {
        if (c < m.FirstColumn) {
            reachedRowStart = true;
            break;
        }
        if (g.code(c, Row::FillCounter, L) == 0) continue;
        const int code = g.code(c, Row::Melody, L);
        if (code == CellCode::GroupLast || code == CellCode::Group2Last || code == CellCode::Note) return;
        if (code == CellCode::GroupFirst || code == CellCode::GroupInner) points.push_back({static_cast<double>(c), Row::Melody});
        if (code == CellCode::GroupFirst) {
            foundFirst = true;
            break;
        }
        if (c == m.FirstColumn) reachedRowStart = true;
    }
    // A group carried over from the row above is joined from this row's first
    // note on, as if it began there.
    if (!foundFirst && !(reachedRowStart && points.size() >= 2)) return;
    std::reverse(points.begin(), points.end());

    GroupColour colour(win);
    const int n = static_cast<int>(points.size());
    const double y = VisibleRowLayerToY(Row::Melody, displayRow - m.Settings.whole(S::FirstVisibleRow));
    auto x = [&](int k) { return FractionalColumnToX(points[static_cast<size_t>(k)].column, L); };
    auto lines = [&](int k) {
        return linesOfMark(g.code(static_cast<int>(points[static_cast<size_t>(k)].column), Row::DurationMarks, L));
    };
    auto sameColumn = [&](int a, int b) {
        return points[static_cast<size_t>(a)].column == points[static_cast<size_t>(b)].column;
    };
    // The note nearest left of the anchor column, which the last note is compared with.
    const int ref = anchorNote && n >= 2 ? n - 2 : n - 1;

    for (int k = 0; k < n; ++k) {
        const int mark = g.code(static_cast<int>(points[static_cast<size_t>(k)].column), Row::DurationMarks, L);
        if (mark == 0 || mark > CellCode::DurationLine3) break;
        const bool last = k == n - 1;
        const bool first = k == 0 && !last;
        const bool middle = !first && !last;
        const int np = lines(k);
        const int nNext = last ? 0 : lines(k + 1);
        const int nPrev = k == 0 ? 0 : lines(k - 1);
        const int nRef = lines(ref);
        const double xp = x(k);
        auto forward = [&](int lv) {
            if (!last && !sameColumn(k, k + 1)) groupStroke(xp + 30, y + level[lv], x(k + 1) + R, y + level[lv]);
        };
        auto back = [&](int lv, double from) {
            if (k > 0) groupStroke(from, y + level[lv], x(k - 1) + R, y + level[lv]);
        };
        auto shortLine = [&](int lv, double from) { groupStroke(from, y + level[lv], xp - stub, y + level[lv]); };

        forward(1);
        if (np == 2) {
            if (middle && nPrev == 3) back(2, xp);
            if (middle && (nNext == 2 || nNext == 3)) forward(2);
            if (first && nNext == 2) forward(2);
            if (last && nRef == 1) {
                // The window's piece leans left of the note; on paper it reaches just past it.
                groupStroke(xp - m.ColumnWidth / 2.0, y + level[2], xp, y + level[2], 1, false);
                if (Surface* pr = printerSurface()) {
                    const int keep = pr->DrawWidth;
                    if (IsPrinterTarget(pr)) pr->DrawWidth = signs::printedBeamWidth(*pr);
                    pr->line(xp + 10, y + level[2], xp - stub, y + level[2]);
                    pr->DrawWidth = keep;
                }
            }
            if (last && nRef == 3) back(2, xp);
        } else if (np == 3) {
            if (middle && nPrev == 2 && nNext != 3) {
                back(2, xp);
                shortLine(2, xp - 10);
                shortLine(3, xp - 10);
            }
            if (middle && nNext == 3) {
                forward(2);
                forward(3);
            }
            if (middle && nNext == 2) forward(2);
            if (middle && nPrev == 2) back(2, xp);
            if (first && nNext == 3) {
                forward(2);
                forward(3);
            }
            if (last && nRef != 3) {
                shortLine(2, xp + 10);
                shortLine(3, xp + 10);
            }
            if (last && nRef == 2) back(2, xp - 10);
        }
    }
}

// --- the second group kind -------------------------------------------------------

void Lianyin2(int linee) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const ScoreGridArray& g = m.ScoreGrid;
    const int anchor = s.whole(S::GroupEndColumn);
    const int endRow = s.whole(S::GroupEndRow);
    const bool horizontal = s[S::BeamStyleHorizontal] != 0;
    auto isGroup2 = [](int code) {
        return code == CellCode::Group2First || code == CellCode::Group2Inner || code == CellCode::Group2Last;
    };

    // Collected from the anchor column back to the first note; index 0 first.
    struct Collected {
        GroupPoint p;
        bool synthetic = false;  // the row's end or start, where the group runs on
    };
    std::vector<Collected> found;
    for (int r = Row::FirstStored; r <= Row::MovedFromBarRow; ++r)
        if (isGroup2(g.code(anchor, r, linee))) found.push_back({{static_cast<double>(anchor), static_cast<double>(r)}});
    if (anchor == m.ColumnLimit && found.empty())
        found.push_back({{static_cast<double>(m.ColumnLimit), static_cast<double>(endRow)}, true});
    const int anchorCount = static_cast<int>(found.size());

    bool foundFirst = false;
    int firstNote = -1;  // position in `found` of the first -5 note
    for (int c = anchor - 1; c >= anchor - kWalkColumns && c >= m.FirstColumn && !foundFirst; --c) {
        if (g.code(c, Row::FillCounter, linee) == 0 && c != m.FirstColumn) continue;
        bool firstInColumn = false;
        for (int r = Row::FirstStored; r <= Row::MovedFromBarRow; ++r) {
            const int code = g.code(c, r, linee);
            if (code == CellCode::GroupLast || code == CellCode::Group2Last || code == CellCode::Note) return;
            if (code == CellCode::Group2First) {
                if (firstNote < 0) firstNote = static_cast<int>(found.size());
                found.push_back({{static_cast<double>(c), static_cast<double>(r)}});
                foundFirst = firstInColumn = true;
            } else if (code == CellCode::Group2Inner) {
                found.push_back({{static_cast<double>(c), static_cast<double>(r)}});
            }
        }
        // Reaching the row's first column without the first note: the group
        // came over from the row above, and its beams come in from the row start.
        if (c == m.FirstColumn && !firstInColumn) {
            found.push_back({{static_cast<double>(m.FirstColumn), static_cast<double>(Row::MovedFromBarRow)}, true});
            foundFirst = true;
        }
    }
    if (!foundFirst) return;

    // In index order: from the start index (lowest) up to 0.
    std::vector<Collected> pts(found.rbegin(), found.rend());
    const int n = static_cast<int>(pts.size());
    auto pos = [&](int foundIndex) { return n - 1 - foundIndex; };
    Surface& win = windowSurface();

    // The line under all notes: the flattest of the lines through two notes
    // that no note lies below (the last found of equal slopes).  The row ends
    // where the group runs on are not notes and do not bend it.
    double v = 0, d = 0;
    {
        bool any = false;
        double bestV = 0, bestD = 0;
        for (int k = 0; k < n; ++k) {
            for (int i = 1; i < n; ++i) {
                const GroupPoint& pk = pts[static_cast<size_t>(k)].p;
                const GroupPoint& pi = pts[static_cast<size_t>(i)].p;
                if (pts[static_cast<size_t>(k)].synthetic || pts[static_cast<size_t>(i)].synthetic) continue;
                if (pk.column == pi.column) continue;
                const double w = (pk.row - pi.row) / (pk.column - pi.column);
                double cv = w, cd = pk.row - pk.column * w;
                if (horizontal) {
                    win.DrawWidth = 2;
                    if (w > 0) cv = 0, cd = pi.row;
                    else if (w < 0) cv = 0, cd = pk.row;
                } else if (w > 2) {
                    cv = 2, cd = pi.row - 2 * pi.column;
                } else if (w < -2) {
                    cv = -2, cd = pk.row + 2 * pk.column;
                }
                bool valid = true;
                for (const Collected& q : pts)
                    if (!q.synthetic && cv * q.p.column + cd + 0.01 < q.p.row) valid = false;
                if (!valid) continue;
                if (!any || std::fabs(cv) <= std::fabs(bestV)) bestV = cv, bestD = cd;
                any = true;
            }
        }
        if (any) {
            v = bestV;
            d = bestD;
        } else {
            // No two notes in different columns: under the lowest note rather
            // than at the top of the line.
            for (const Collected& q : pts)
                if (!q.synthetic) d = std::max(d, q.p.row);
        }
    }
    const int beamWidth = win.DrawWidth;

    const int displayRow = m.LineDisplayMap[linee];
    auto Xp = [&](double c) { return FractionalColumnToX(c, linee); };
    auto Yp = [&](double r) { return LayerToY(r, displayRow); };
    auto W = [&](double c) { return v * c + d; };
    const double A = horizontal ? 120 : 140;
    const double ratio = horizontal ? 1.0 : 140.0 / 120.0;
    constexpr double kLevel[4] = {0, 3.8, 3.1, 2.3};
    auto degreeOf = [&](int k) {
        const GroupPoint& p = pts[static_cast<size_t>(k)].p;
        return g.get(static_cast<int>(p.column), static_cast<int>(p.row), linee).Degree;
    };
    auto col = [&](int k) { return pts[static_cast<size_t>(k)].p.column; };

    GroupColour colour(win);
    win.DrawWidth = beamWidth;
    const int refPos = pos(anchorCount);  // the first point left of the anchor column
    const int fPos = firstNote >= 0 ? pos(firstNote) : 0;
    for (int k = 0; k < n; ++k) {
        const Collected& pk = pts[static_cast<size_t>(k)];
        const bool last = k == n - 1;
        const double c = col(k);
        auto forward = [&](int lv) {
            if (last || col(k + 1) == c) return;
            groupStroke(Xp(c) - 30, Yp(W(c) + kLevel[lv]), Xp(col(k + 1)) - 50, Yp(W(col(k + 1)) + kLevel[lv]), beamWidth);
        };
        if (pk.synthetic) {
            // The row start of a carried-over group: only its beam into the row.
            if (!last) forward(1);
            continue;
        }
        const uint8_t byte = degreeOf(k);
        if (byte <= 4) break;
        forward(1);

        const int levels = byte == 16 ? 2 : byte == 32 ? 3 : 1;
        auto same = [&](int q) { return q >= 0 && q < n && !pts[static_cast<size_t>(q)].synthetic && degreeOf(q) == byte; };
        auto rightShort = [&](int lv) {
            groupStroke(Xp(c) - 30, Yp(W(c) + kLevel[lv]), Xp(c) + 50, Yp(v * (c + 5.0 / 12) + d + kLevel[lv]), beamWidth);
        };
        auto leftShort = [&](int lv) {
            groupStroke(Xp(c) - 50, Yp(W(c) + kLevel[lv]), Xp(c) - A, Yp(v * (c - ratio) + d + kLevel[lv]), beamWidth);
        };
        for (int lv = 2; lv <= levels; ++lv) {
            if (k == 0) {
                if (same(fPos + 1))
                    forward(lv);
                else
                    rightShort(lv);
            } else if (last) {
                if (refPos >= 0 && !same(refPos)) leftShort(lv);
            } else {
                if (!same(k - 1) && !same(k + 1)) rightShort(lv);
                if (same(k + 1)) forward(lv);
            }
        }

        // The stem, from the beam up to the note; none at the row's ends.
        if (c != m.FirstColumn && c != m.ColumnLimit) {
            win.DrawWidth = 1;
            groupStroke(Xp(c) - 50, Yp(W(c) + 3.8), Xp(c) - 50, Yp(pk.p.row));
            win.DrawWidth = beamWidth;
        }
    }
}

}  // namespace lumi
