// Cells drawn as text or single signs: key cells, free text cells, palette
// symbols, the bar-row cells with their bar numbers, and (at the end of this
// file) the stand-in for the bar-row sign drawing.
#include "repaint.h"

#include "glyphs.h"
#include "model/geometry.h"
#include "model/keys.h"
#include "platform/fonts.h"
#include "playback/markers.h"
#include "platform/vbnum.h"

#include <QStringList>

namespace lumi {

namespace {

// The one surface a step of this file draws on: the printer while printing,
// else the window.
Surface& outputSurface() {
    if (Surface* pr = printerSurface()) return *pr;
    return windowSurface();
}

int voiceCount() { return std::max(1, model().Settings.whole(S::VoiceCount)); }

// Basic's integer division of a line by the parts per system (towards zero).
int systemOf(int line) { return line / voiceCount(); }

int partOf(int line) {
    const int n = voiceCount();
    return ((line % n) + n) % n;
}

// A number the way Basic prints it: a blank in the sign position of a positive one.
QString basicNumber(int n) { return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Key cell (code 19): "1=" and the tonic; a flat key prints a blank after "="
// into which the flat sign of the music font is set.

void drawKeyCell(const CellPoint& p) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const int c = (p.column == m.FirstColumn && p.line == 0) ? m.FirstColumn + 1 : p.column;
    if (s[S::HideKey] != 0) return;
    Surface& out = outputSurface();
    // Line 17 is never in the first system, so the key text ignores its indent.
    const double left = ColumnToX(c, 17) + s[S::HeaderX];
    out.CurrentX = left;
    out.CurrentY = (p.y - 180) + s[S::HeaderY];

    const int key = p.cell().Degree;
    const bool shown = p.displayRow == 0 || key != m.ScoreGrid.get(p.column, p.row, 0).Degree || p.column > 10;
    if (!shown) return;
    out.FontName = m.TextFontName;
    out.FontSize = 12;
    QString text = KeyCodeToText(key);
    if (text.isEmpty()) return;
    const bool flat = text.contains(QLatin1Char('b'));
    text.replace(QLatin1Char('b'), QLatin1Char(' '));
    out.print(text);
    if (flat) {
        out.FontName = QStringLiteral("Lxfont1");
        out.FontSize = 20;
        out.CurrentX = ColumnToX(c, 17) + 275 + s[S::HeaderX];
        out.CurrentY = (p.y - 700) + s[S::HeaderY];
        out.print(QString(QChar(53)));
    }
}

// ---------------------------------------------------------------------------
// Text cell (code 90): Text = text "~" font "~" bold "~" italic "~", Aux = size.

namespace {

// A truth word as Basic converts it: "True"/"False" in any case, or a number.
bool truthWord(const QString& word) {
    const QString w = word.trimmed();
    if (w.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (w.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const double v = w.toDouble(&isNumber);
    if (isNumber) return v != 0;
    throw VbError(VbErr::TypeMismatch, "not a truth word");
}

// Field k (2..4) of a text cell; missing fields fail like a negative Mid length.
QString textField(const QString& text, int k) {
    const QString sep = QStringLiteral("~");
    const int start = SkipSeparators(text, sep, k - 1);
    const int length = SeparatorSpan(text, sep, k, k - 1);
    if (start == 0 || length < 0) throw VbError(VbErr::TypeMismatch, "text cell field missing");
    return text.mid(start, length);
}

// Sets a surface's font from the cell, statement by statement: a field that
// fails leaves the fallback font name and the styles set so far.
void applyTextFont(Surface& target, const QString& text, double size) {
    repaintStep([&] {
        const QString name = textField(text, 2);
        // A font that is not installed fails like the font call does.
        if (!Fonts::isInstalled(name)) throw VbError(VbErr::TypeMismatch, "font not installed");
        target.FontName = name;
    });
    repaintStep([&] { target.FontBold = truthWord(textField(text, 3)); });
    repaintStep([&] { target.FontItalic = truthWord(textField(text, 4)); });
    target.FontSize = size;
}

QStringList splitTextLines(const QString& first) {
    QStringList lines;
    QString rest = first;
    for (;;) {
        const qsizetype cr = rest.indexOf(QChar(13));
        if (cr < 0) break;
        lines << rest.left(cr);
        rest = rest.mid(cr + 2);
    }
    lines << rest;
    return lines;
}

void printTextLines(Surface& target, const QStringList& lines, double x, double y, double w, double h) {
    for (int k = 0; k < lines.size(); ++k) {
        repaintStep([&] {
            target.CurrentX = x - w / 2;
            target.CurrentY = y - h / 2 + k * h;
            target.print(lines[k]);
        });
    }
}

}  // namespace

void drawTextCell(const CellPoint& p) {
    Model& m = model();
    const QString text = p.cell().Text;
    if (text.isEmpty()) return;
    const double size = p.cell().Aux;
    Surface& win = windowSurface();
    applyTextFont(win, text, size);
    const double w = win.textWidth(QStringLiteral("1"));
    const double h = win.textHeight(QStringLiteral("1"));

    // A text without any separator is all text (its font fields fail above).
    const int firstSep = SkipSeparators(text, QStringLiteral("~"), 1);
    const QStringList lines = splitTextLines(firstSep > 0 ? text.left(firstSep - 1) : text);
    // The shared scratch pieces hold the first eleven lines; every line is drawn.
    RepaintState& rs = repaintState();
    for (auto& piece : rs.TextLinePieces) piece.clear();
    for (int k = 0; k < lines.size() && k < static_cast<int>(rs.TextLinePieces.size()); ++k)
        rs.TextLinePieces[static_cast<size_t>(k)] = lines[k];

    if (Surface* pr = printerSurface()) {
        applyTextFont(*pr, text, size);
        printTextLines(*pr, lines, p.x, p.y, w, h);
        pr->FontBold = false;
        pr->FontItalic = false;
        return;
    }
    // The anchor circle marks where the text is attached; it is never printed.
    if (m.Settings[S::HideControlMarks] == 0) win.circle(p.x, p.y, 60);
    printTextLines(win, lines, p.x, p.y, w, h);
    win.FontSize = 9;
    win.FontBold = false;
    win.FontItalic = false;
}

// ---------------------------------------------------------------------------
// Palette symbols: 1000..1020 are atlas glyphs of the first music font by the
// symbol table, from 1021 on characters (code - 987) of the second font.
// 1016 and 1017 are larger signs printed as text by the dispatch.

void preparePaletteSymbol(const CellPoint& p) {
    Model& m = model();
    const int code = p.cell().Code;
    if (code >= 1000 && code <= 1020) {
        windowSurface().FontName = QStringLiteral("Lxfont1");
        const int g = m.SymbolTables[code - 900];
        if (g == 83 || g == 84) return;
        m.CursorGlyph = g;
        DrawGlyph(p.x, p.y);
    } else if (code > 1020) {
        m.CursorGlyph = code;
        DrawGlyph(p.x, p.y);
    }
}

void drawPaletteSymbol(const CellPoint& p) {
    const int code = p.cell().Code;
    if (code != 1016 && code != 1017) return;
    Surface& out = outputSurface();
    out.CurrentX = p.x;
    out.CurrentY = p.y - 835;
    out.FontName = QStringLiteral("Lxfont1");
    out.FontSize = 30;
    out.print(QString(QChar(code == 1016 ? 83 : 84)));
}

// ---------------------------------------------------------------------------
// Bar-row cells (4, 241..252 on row 35).

void drawBarRowCell(const CellPoint& p) {
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    const int code = p.cell().Code;
    const int v = p.cell().Velocity;
    // The sign's variant is the same in every part of its system.
    if (code != CellCode::SystemStartBar && v != 0) {
        const int n = voiceCount();
        const int first = systemOf(p.line) * n;
        for (int l = first; l < first + n; ++l)
            if (g.contains(p.column, p.row, l)) g(p.column, p.row, l).Velocity = static_cast<uint8_t>(v);
    }
    Fanfudraw(0, m.LeftMargin, m.TopOffset, p.column, p.row, p.x, p.column, p.y, p.line, p.displayRow, code, v);
}

// The number of the bar a bar-row sign closes, with its top left at (x, y).
void DrawBarNumber(double x, double y, int line, int /*displayRow*/, int column) {
    Model& m = model();
    const int n = toInt32(m.ScoreGrid.get(column, Row::BarRow, line).Duration);
    const int every = std::max(1, m.BarNumberInterval + 1);
    if (n % every != 0) return;
    Surface& out = outputSurface();
    out.CurrentX = x;
    out.CurrentY = y;
    out.FontName = m.TextFontName;
    out.FontSize = 10;
    const QString s = basicNumber(n);
    out.print(s);
    const double w = out.textWidth(QStringLiteral("1"));
    if (m.BarNumberNoBox != 0) return;
    out.box(x + w / 2, y, x + w / 2 + w * s.size(), y + 2 * w, false);
}

// The staff group a line is joined by: its own when it overrides the part's.
int 计算连谱属性(int line) {
    Model& m = model();
    if (decltype(m.LineSettings)::inRange(line)) {
        const LineRecord& r = m.LineSettings[line];
        if (r.GroupOverride == 1 && repaintState().LineOverrideOff != 1) return r.LineStaffGroup;
    }
    return m.Settings.whole(S::StaffGroup(partOf(line)));
}

// ===========================================================================
// Bar-row signs, plain form.
//
// Every sign is drawn as a plain bar line through the band of its line; the
// start-of-system bar stands at the head of each line of a system of several
// parts and, in the system-bar mode, joins the shown parts.  Besides the
// picture this keeps what the rest of the repaint relies on: the drum flags and
// part settings of the sign's settings marker, the instrument name at a marker
// with settings of its own, the y of each sign for the bar numbers, and the
// bar numbers themselves.  The full set of sign shapes replaces this section.

namespace {

// The band a bar line runs through: from above the note digits to below the
// duration lines of the note row.
double barTop(int displayRow) { return LayerToY(18, displayRow); }
double barBottom(int displayRow) { return LayerToY(26, displayRow); }

void barLine(Surface& out, double x, double top, double bottom) {
    const int keepWidth = out.DrawWidth;
    const QColor keepColour = out.ForeColor;
    if (IsPrinterTarget(&out)) {
        const int quality = static_cast<int>(1440 / out.twipsPerPixelX());
        out.DrawWidth = quality >= 300 ? 2 * (quality / 300) : 2;
    } else {
        out.DrawWidth = 1;
    }
    out.ForeColor = Qt::black;
    out.line(x, top, x, bottom);
    out.DrawWidth = keepWidth;
    out.ForeColor = keepColour;
}

void recordSignY(int column, int displayRow, double top, double bottom) {
    RepaintState& rs = repaintState();
    const int k = displayRow - model().Settings.whole(S::FirstVisibleRow);
    if (column < 0 || column >= static_cast<int>(rs.FanfuTopY.size()) || k < 0 || k > 6) return;
    rs.FanfuTopY[static_cast<size_t>(column)][static_cast<size_t>(k)] = toInt32(top);
    rs.FanfuBottomY[static_cast<size_t>(column)][static_cast<size_t>(k)] = toInt32(bottom);
}

int lineOfRow(int displayRow) {
    return decltype(model().DisplayLineMap)::inRange(displayRow) ? model().DisplayLineMap[displayRow] : -1;
}

// The bar at the head of a system that joins a shown part to the next shown one.
void systemJoinBar(int column, int line, int displayRow) {
    Model& m = model();
    const int last = m.Settings.whole(S::FirstVisibleRow) + 3;
    if (displayRow >= last) return;
    const int next = lineOfRow(displayRow + 1);
    if (next < 0 || systemOf(next) != systemOf(line)) return;
    if (计算连谱属性(line) == 0 || 计算连谱属性(next) == 0) return;
    barLine(outputSurface(), ColumnToX(column, line), barTop(displayRow), barBottom(displayRow + 1));
}

}  // namespace

void Fanfudraw(int mode, int leftMargin, int /*topOffset*/, int column, int row, double /*x*/, int /*column2*/,
               double /*y*/, int line, int displayRow, int code, int value) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const int voices = voiceCount();
    const int part = partOf(line);

    if (mode == 3 && code == CellCode::SystemStartBar) {
        systemJoinBar(column, line, displayRow);
        return;
    }

    // The sign's settings marker: a marker without settings of its own takes
    // the drum flag of the record it follows.
    bool ownSettings = false;
    repaintStep([&] {
        const int n = toInt32(m.ScoreGrid.get(column, row, line).Duration);
        SettingsRecord& rec = m.SettingsMarkers[n];
        if (rec.OwnSettings() == 1) {
            ownSettings = true;
        } else {
            s[S::DrumFlag(part)] = static_cast<float>(m.SettingsMarkers[rec.LinkedRecord()].DrumFlags(part));
        }
    });

    const double top = barTop(displayRow), bottom = barBottom(displayRow);
    const double signX = ColumnToX(column, line);
    if (code != CellCode::SystemStartBar || voices > 1) {
        repaintStep([&] { barLine(outputSurface(), signX, top, bottom); });
        recordSignY(column, displayRow, top, bottom);
    }

    const bool firstSystem = line < voices;
    if (ownSettings && (code != CellCode::SystemStartBar || firstSystem)) {
        repaintStep([&] { ApplySettingsMarker(column, row, line, 3); });
        // The repaint itself names the instruments at the head of the first
        // system; a second name at the start bar would overprint it.
        if (code != CellCode::SystemStartBar) repaintStep([&] { 打印音色(column, leftMargin, displayRow, line); });
    }

    if (s[S::EmptyBarFilterOff] == 1 && value == 2) value = 0;
    if (code == CellCode::SystemStartBar) return;
    const bool printerSkip = printerSurface() != nullptr && s[S::DurationCheck] == 1 && value == 2;
    if (printerSkip || s[S::HideBarNumbers] != 0 || m.BarNumbersShown != 1) return;
    const int above = lineOfRow(displayRow - 1);
    if (displayRow != 0 && systemOf(line) != systemOf(above) + 1) return;
    const RepaintState& rs = repaintState();
    const int k = displayRow - s.whole(S::FirstVisibleRow);
    int32_t topRef = 0;
    if (column >= 0 && column < static_cast<int>(rs.FanfuTopY.size()) && k >= 0 && k <= 6)
        topRef = rs.FanfuTopY[static_cast<size_t>(column)][static_cast<size_t>(k)];
    repaintStep([&] { DrawBarNumber(ColumnToX(column, line) - 160, topRef - 315, line, displayRow, column); });
}

}  // namespace lumi
