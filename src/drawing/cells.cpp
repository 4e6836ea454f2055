// Cells drawn as text or single signs: key cells, free text cells, palette
// symbols, and the bar-row cells with their bar numbers (the signs
// themselves are drawn in src/signs).
#include "repaint.h"

#include "glyphs.h"
#include "model/geometry.h"
#include "model/keys.h"
#include "model/textcell.h"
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

// A number the way Basic prints it: a blank in the sign position of a positive one.
QString basicNumber(int n) { return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Key cell (code 19): "1=" and the tonic; a flat key prints a blank after "="
// into which the flat sign of the music font is set.

namespace {

constexpr double kInkClearance = 30;  // twips between signs placed by their ink

// Prints a key text ("1=C", or "1=bE" for a flat key) with its top-left at
// (left, y) and gives the right edge of its ink.  Our flat is wider than a
// blank of the text font and sits high in its text box, so it is placed by its
// ink: on the letter's line, clear of the "=" and of the letter, which moves
// right when the flat needs more room than the blank of "1= E" gives.
double keyText(Surface& out, const QString& text, double left, double y, bool draw) {
    Model& m = model();
    out.FontName = m.TextFontName;
    out.FontSize = 12;
    out.CurrentX = left;
    out.CurrentY = y;
    const qsizetype b = text.indexOf(QLatin1Char('b'));
    if (b < 0) {
        const double right = left + out.inkBounds(text).right();
        if (draw) out.print(text);
        return right;
    }
    const QString head = text.left(b);
    const QString letter = text.mid(b + 1);
    const double blankEnd = left + out.textWidth(head + QLatin1Char(' '));
    const QRectF headInk = out.inkBounds(head);
    const QRectF letterInk = out.inkBounds(letter);
    if (draw) out.print(head);
    out.FontName = QStringLiteral("Lxfont1");
    out.FontSize = 20;
    const QString sign(QChar(53));
    const QRectF flatInk = out.inkBounds(sign);
    const double flatLeft = left + headInk.right() + kInkClearance;
    if (draw) {
        out.CurrentX = flatLeft - flatInk.left();
        out.CurrentY = y + letterInk.bottom() - flatInk.bottom();
        out.print(sign);
    }
    out.FontName = m.TextFontName;
    out.FontSize = 12;
    const double letterX = std::max(blankEnd, flatLeft + flatInk.width() + kInkClearance - letterInk.left());
    if (draw) {
        out.CurrentX = letterX;
        out.CurrentY = y;
        out.print(letter);
        // The surface keeps the music font, as after the flat of the Windows-era drawing.
        out.FontName = QStringLiteral("Lxfont1");
        out.FontSize = 20;
    }
    return letterX + letterInk.right();
}

}  // namespace

double KeyTextInkRight(Surface& out, int keyCode, double left) {
    const QString text = KeyCodeToText(keyCode);
    if (text.isEmpty()) return left;
    const QString keepName = out.FontName;
    const double keepSize = out.FontSize, keepX = out.CurrentX, keepY = out.CurrentY;
    const double right = keyText(out, text, left, 0, false);
    out.FontName = keepName;
    out.FontSize = keepSize;
    out.CurrentX = keepX;
    out.CurrentY = keepY;
    return right;
}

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
    const QString text = KeyCodeToText(key);
    if (text.isEmpty()) return;
    keyText(out, text, left, out.CurrentY, true);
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
    const SplitTextCell f = splitTextCell(text);
    if (f.complete) return k == 2 ? f.fontName : k == 3 ? f.boldWord : f.italicWord;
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
    const QStringList lines = splitTextLines(splitTextCell(text).text);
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
            if (g.contains(p.column, p.row, l) && g.get(p.column, p.row, l).Velocity != v)
                g(p.column, p.row, l).Velocity = static_cast<uint8_t>(v);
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

}  // namespace lumi
