/*
 * Repaints the visible display rows of the score on the main window, and on the printer as well
 * while one is active. Drawwn prepares the shared repaint state, draws what belongs to the whole
 * page, then hands each row to drawRow, which walks the columns from left to right and sends each
 * filled cell to the drawing step for its code. Most of the drawing runs inside repaintStep, so a
 * step that raises a VbError ends alone and the rest goes on in the fallback font. The surfaces,
 * the model and repaintState() are shared by all steps, so the order of the calls matters.
 */
#include "repaint.h"

#include "glyphs.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "playback/markers.h"
#include "platform/vbnum.h"

namespace lumi {

RepaintState& repaintState() {
    static RepaintState s;
    return s;
}

int CellPoint::part() const { return line % model().Settings.wholeIn(S::VoiceCount, 1, 16); }
const ScoreCell& CellPoint::cell() const { return model().ScoreGrid.get(column, row, line); }

CellPoint CellPoint::of(int column, int row, int line, int displayRow) {
    CellPoint p;
    p.column = column;
    p.row = row;
    p.line = line;
    p.displayRow = displayRow;
    p.x = ColumnToX(column, line);
    // Bounded: this runs outside the repaint's steps, so it must never raise.
    p.y = boundedCoordinate(LayerToY(row, displayRow));
    return p;
}

Surface& windowSurface() { return mainWindowSurface(); }

// Callers must test the result each time: it is null outside print mode, and it is whatever
// OutputDevice holds inside it.
Surface* printerSurface() { return model().PrintMode == 1 ? drawing().OutputDevice : nullptr; }

void repaintFailure() {
    const QString& fallback = model().FallbackFontName;
    windowSurface().FontName = fallback;
    if (Surface* p = printerSurface()) p->FontName = fallback;
}

// Catches VbError only; other exceptions leave the repaint. What the step drew before it failed
// stays on the surface, and its remaining statements are skipped.
void repaintStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const VbError&) {
        repaintFailure();
    }
}

namespace {

void clearWindow() {
    Surface& win = windowSurface();
    // The colour is Basic's BGR value; red and blue change places.
    const QRgb bgr = static_cast<QRgb>(model().BackgroundColour);
    // Example: the value 255 has its low byte set, which is Basic's red; qBlue reads that byte,
    // and it is passed as the red component.
    win.clear(QColor(qBlue(bgr), qGreen(bgr), qRed(bgr)));
    const QImage& pic = drawing().backgroundPicture;
    if (!pic.isNull()) win.painter().drawImage(QPoint(0, 0), pic);
}

// The line texts of a display row (lyrics and free text under the line).
void drawLineTexts(int d, int L) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    RepaintState& rs = repaintState();
    Surface& win = windowSurface();
    Surface* pr = printerSurface();
    const int voices = s.wholeIn(S::VoiceCount, 1, 16);
    const bool firstSystem = L < voices;
    win.FontName = m.TextFontName;
    win.FontSize = 9;
    const int step = firstSystem && m.FirstRowIndent != 0
                         ? clampToInt32(static_cast<double>(m.ColumnWidth) - m.FirstRowIndent)
                         : m.ColumnWidth;

    // Text cells use the same scratch pieces, so leftovers must go before this text is split.
    for (auto& piece : rs.TextLinePieces) piece.clear();
    QString rest = m.lineText(L);
    for (int i = 0; i <= 10; ++i) {
        const qsizetype cr = rest.indexOf(QChar(13));
        if (cr < 0) {
            rs.TextLinePieces[static_cast<size_t>(i)] = rest;
            break;
        }
        rs.TextLinePieces[static_cast<size_t>(i)] = rest.left(cr);
        // Skips the carriage return and the one character after it, so the text is expected to use
        // two-character line ends.
        rest = rest.mid(cr + 2);
        if (!rest.contains(QChar(13))) {
            // A twelfth line has no slot and is dropped.
            if (i + 1 <= 10) rs.TextLinePieces[static_cast<size_t>(i + 1)] = rest;
            break;
        }
    }

    const FontSpec& lyric = m.FontTable[1];
    // With the text font in place and a lyric size of 10, the window keeps the font and size 9 set
    // above and takes only the bold flag.
    if (win.FontName == m.TextFontName && lyric.size == 10) {
        win.FontBold = lyric.bold != 0;
    } else {
        win.setFont(lyric.name, lyric.size, lyric.bold != 0);
    }
    const RowControls rc = rowControls();
    for (int k = 0; k <= 9; ++k) {
        const QString& piece = rs.TextLinePieces[static_cast<size_t>(k)];
        if (piece.isEmpty()) continue;
        // Each piece sits HeaderY lower than the one before; an empty piece is skipped but still
        // takes up its height.
        double y = LayerToY(m.LineTextLayer, d) + k * s[S::HeaderY] + s[S::LineTextOffsetY];
        auto byCharacters = [&](Surface& target, double yy) {
            double x = rc.textLeft;
            if (firstSystem)
                x += static_cast<double>(m.FirstRowIndent) * (m.ColumnLimit - m.FirstNoteColumn) -
                     static_cast<double>(m.FirstRowIndent) * m.FirstNoteColumn;
            // Characters are placed one by one so that they stay on the score's columns. With a
            // step of 225, a character above 127 advances 225 and another one 112, as 112.5 rounds
            // to the even number.
            for (QChar ch : piece) {
                target.CurrentX = x + s[S::LineTextOffsetX];
                target.CurrentY = yy;
                target.print(QString(ch));
                // A character of two bytes in the code page takes a whole column, others half.
                x += ch.unicode() > 127 ? step : roundHalfEven(step / 2.0);
            }
        };
        // While printing, the line texts go to the printer alone; the part label is drawn on both
        // surfaces.
        if (!pr) {
            // The piece can be printed in one go only at the standard column width, without indent
            // and at size 10. Otherwise the font's own advance would drift away from the columns.
            if ((!firstSystem || m.FirstRowIndent == 0) && lyric.size == 10 && m.ColumnWidth == m.ColumnWidth2) {
                win.CurrentX = rc.textLeft + s[S::LineTextOffsetX];
                win.CurrentY = y;
                win.print(piece);
            } else {
                byCharacters(win, y);
            }
        } else {
            pr->setFont(lyric.name, lyric.size, lyric.bold != 0);
            // Keeps the text on the page: with a PageHeight of 16000, a y of 15700 becomes 15400.
            if (y > m.PageHeight - 600) y = m.PageHeight - 600;
            byCharacters(*pr, y);
        }
    }
    win.FontBold = false;
    if (pr) pr->FontBold = false;
}

void drawPartLabel(int d, int L) {
    Model& m = model();
    const double x = ColumnToX(m.FirstColumn - 6, L) + 30;
    const double y = LayerToY(22, d);
    auto label = [&](Surface& target) {
        target.setFont(m.TextFontName, 10);
        // Column FirstColumn - 6 lies left of the window's edge: there the label's
        // ink starts a little inside the window instead.
        double at = x;
        if (!target.isPrinter()) {
            const QRectF ink = target.inkBounds(m.VoiceLabels[L]);
            constexpr double kWindowInset = 30;
            // Example: ink that starts 5 twips right of the print position needs a position of at
            // least 25, which puts its left edge at 30.
            if (!ink.isEmpty()) at = std::max(at, kWindowInset - ink.left());
        }
        target.CurrentX = at;
        target.CurrentY = y;
        target.print(m.VoiceLabels[L]);
    };
    label(windowSurface());
    if (Surface* pr = printerSurface()) label(*pr);
}

// Handles codes 70 to 80, which dispatch leaves alone. The sign is printed on the window only and
// can be hidden; the arc for 70 and 71 is drawn either way, and takes its end column from the
// cell's Degree.
void drawControlMarker(const CellPoint& p, int code) {
    Model& m = model();
    Surface& win = windowSurface();
    win.FontName = m.TextFontName;
    if (m.Settings[S::HideControlMarks] == 0) {
        win.CurrentX = p.x - 60;
        win.CurrentY = p.y - 100;
        win.print(QStringLiteral("图"));
    }
    if (p.column != 0 && (code == 70 || code == 71))
        Drawwcircle(p.column, p.row, p.cell().Degree, p.row, p.displayRow, code == 70 ? 6 : 5);
}

// The code sets don't overlap, so the order of the tests doesn't matter. A code that matches none
// of them draws nothing here.
void dispatch(const CellPoint& p, int code) {
    if (code == -1 || (code >= 1 && code <= 3)) return drawNoteCell(p);
    if (code == -3 || code == -2 || code == 16 || code == 17 || code == 20 || (code >= 30 && code <= 39))
        return drawSpanCell(p, code);
    if (code == 4 || (code >= 241 && code <= 252)) return drawBarRowCell(p);
    if ((code >= 7 && code <= 10) || (code >= 12 && code <= 15) || code == 127 || code == 129 || code == 135 ||
        code == 137 || code == 141)
        return drawAccidentalOrMark(p);
    if (code == 19) return drawKeyCell(p);
    if (code >= 58 && code <= 69) return drawOctaveOrDurationMark(p);
    if (code == 90) return drawTextCell(p);
    if (code == 91 || code == 96 || code == 100 || code == 103 || code == 105 || code == 123) return drawSymbolMark(p);
    if (code == 92 || code == 93) return drawGraceNotes(p);
    if (code >= 1000) return drawPaletteSymbol(p);
}

void drawRow(int d, int redrawColumn) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ScoreGridArray& g = m.ScoreGrid;
    const int L = m.DisplayLineMap[d];
    if (L < 0 || L > g.lastLine()) return;
    const int voices = s.wholeIn(S::VoiceCount, 1, 16);
    repaintState().drawingRow = d;

    if (s[S::LyricsOff] == 0) repaintStep([&] { drawLineTexts(d, L); });
    if (L < voices) repaintStep([&] { drawPartLabel(d, L); });

    int first = m.FirstColumn - 2, last = m.ColumnLimit - 1;
    // A partial repaint covers three columns: for column 12 it is 11 to 13. The row start, the
    // score marks and the row end are then drawn only if their own column falls within that range.
    if (redrawColumn != 0) {
        first = redrawColumn - 1;
        last = redrawColumn + 1;
    }
    first = std::max(first, g.firstColumn());
    last = std::min(last, g.lastColumn());

    // The start-of-system bar of the line.  It is counted in its column once,
    // not on every repaint, so the counter can never run over; once made it is
    // only read, so that a repaint that changes nothing writes no cell.
    if (g.get(m.FirstColumn - 1, Row::BarRow, L).Code != CellCode::SystemStartBar ||
        g.get(m.FirstColumn - 1, Row::FillCounter, L).Code == 0) {
        // A line drawn for the first time (each page of a print run) gets its
        // start bar here, left of every settings marker: the markers' numbers
        // stand, and the next row or page need not number them again.
        const uint64_t before = g.revision();
        ScoreCell& start = g(m.FirstColumn - 1, Row::BarRow, L);
        ScoreCell& fill = g(m.FirstColumn - 1, Row::FillCounter, L);
        if (start.Code != CellCode::SystemStartBar) {
            // Only an empty cell raises the column's count; a cell with another code is replaced
            // without counting it again. The limit is the largest 16-bit signed value.
            if (start.Code == 0 && fill.Code < 32767) fill.Code += 1;
            start.Code = CellCode::SystemStartBar;
        } else if (fill.Code == 0) {
            // The bar is present but its column counts as empty, and the loop below would skip it.
            fill.Code = 1;
        }
        // Needs the revision read before the first write above, or it could not tell these writes
        // from earlier ones.
        KeepMarkerNumbersAcrossWrites(before);
    }

    for (int col = first; col <= last; ++col) {
        if (col == m.FirstNoteColumn) repaintStep([&] { DrawScoreMarks(d, L); });
        // A column with a count of zero is passed over without looking at its rows, so whoever
        // writes a cell must keep the counter right.
        if (g.code(col, Row::FillCounter, L) != 0) {
            for (int r = Row::FirstStored; r <= Row::BarRow; ++r) {
                const int code = g.code(col, r, L);
                if (code == 0) continue;
                const CellPoint p = CellPoint::of(col, r, L, d);
                repaintStep([&] { chooseNoteDigit(p); });
                if (code >= 1000) repaintStep([&] { preparePaletteSymbol(p); });
                if (code >= 70 && code <= 80) repaintStep([&] { drawControlMarker(p, code); });
                repaintStep([&] { dispatch(p, code); });
            }
        }
        // Comes after the cells of this column, so the row start is drawn over them; the row end
        // likewise follows the last column's cells.
        if (col == m.FirstColumn) repaintStep([&] { rowStart(d, L); });
        if (col == m.ColumnLimit - 1) repaintStep([&] { rowEnd(d, L); });
    }
}

}  // namespace

void DrawingServices::Drawwn(int column) { lumi::Drawwn(column); }

void Drawwn(int redrawColumn) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    RepaintState& rs = repaintState();
    ++rs.repaints;
    Surface& win = windowSurface();
    Surface* pr = printerSurface();

    BuildLineMaps();
    清除乐组标志();
    if (s[S::TextBoxesFixed] == 1 || s[S::ConsecutiveLines] == 1) 初始化TEXT();
    NumberSettingsMarkersWhenChanged();
    s[S::CursorPatchInvalid] = 1;
    // Put back after the rows are drawn, so changes made by the steps in between do not outlast
    // the repaint.
    const int32_t savedGlyph = m.CursorGlyph;
    for (auto& col : rs.FanfuTopY) col.fill(0);
    for (auto& col : rs.FanfuBottomY) col.fill(0);

    if (pr) {
        pr->FontItalic = false;
        pr->FontBold = false;
    }
    win.FontItalic = false;
    win.FontBold = false;
    // A partial repaint draws over the existing picture; clearing here would lose the columns it
    // does not redraw.
    if (redrawColumn == 0) clearWindow();

    const int s61 = s.wholeIn(S::FirstVisibleRow, 0, 1999);
    // At most four rows: with a first row of 8 and a PrintLastRow of 9, only rows 8 and 9 are
    // drawn on the printer's page.
    const int lastRow = std::min(s61 + 3, pr ? drawing().PrintLastRow : 1999);
    const int voices = s.wholeIn(S::VoiceCount, 1, 16);
    // Guards the map's index: first row 1998 plus 3 would be 2001, which gives -1, meaning no
    // line.
    auto lineOfRow = [&](int d) { return d >= -1 && d <= 1999 ? m.DisplayLineMap[d] : -1; };
    if (s[S::PlayerRunning] != 1) {
        repaintStep([&] {
            if (lineOfRow(s61) < voices) {
                ApplySettingsMarker(m.FirstColumn, Row::BarRow, 0, 1);
                SettingsNoOp(m.FirstColumn, Row::BarRow, 0);
            }
        });
        for (int d = s61; d <= lastRow; ++d) {
            const int L = lineOfRow(d);
            if (L >= 0 && L < voices) repaintStep([&] { 打印音色(m.FirstColumn, m.LeftMargin, d, L); });
        }
    }
    repaintStep([&] { DrawCreditsLine(); });

    if (s[S::ClearSelectionPending] == 1) {
        repaintStep([&] {
            win.ForeColor = QColor(0, 0, 255);
            for (int d = s61; d <= s61 + 3; ++d) {
                const int L = lineOfRow(d);
                if (L < 0 || L > m.ScoreGrid.lastLine()) continue;
                const int k = d - s61;
                for (int col = m.FirstColumn; col < m.ColumnLimit; ++col) {
                    if (m.ScoreGrid.code(col, Row::Selection, L) != 1) continue;
                    // With a ColumnWidth of 200 and a LeftMargin of 300, column 10 is centred on
                    // 2300, so the box runs from 2240 to 2360 plus SelectionBoxExtra.
                    win.box(col * m.ColumnWidth + m.LeftMargin - 60, m.BandTop + m.LinePitch * k + m.TopOffset,
                            col * m.ColumnWidth + m.LeftMargin + 60 + s[S::SelectionBoxExtra],
                            m.BandBottom + m.LinePitch * k + m.TopOffset, false);
                }
            }
        });
        // Stands outside the step so that black returns even when the step fails halfway.
        win.ForeColor = Qt::black;
    }

    if (redrawColumn == 0) repaintStep([&] { DrawGuideLines(); });
    for (int d = s61; d <= lastRow; ++d) drawRow(d, redrawColumn);
    rs.drawingRow = -1;

    m.CursorGlyph = savedGlyph;
    services().Printye();
}

}  // namespace lumi
