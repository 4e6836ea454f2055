// The page-wide steps of the repaint: part names and mid-score metres, the
// header lines of the first page, the opening metre, key and tempo, and the
// guide lines with the joining bar at the start of each system.
#include "repaint.h"

#include "playback/player.h"

#include "model/geometry.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/vbnum.h"
#include "playback/gm_names.h"

#include <algorithm>
#include <array>

namespace lumi {

namespace {

// Basic's printed form of a number: a blank in the sign position of a
// positive number, then the digits.
QString basicNumber(double v) {
    const QString digits = QString::number(v, 'g', 7);
    return v < 0 ? digits : QLatin1Char(' ') + digits;
}

void printAt(Surface& target, double x, double y, const QString& text) {
    target.CurrentX = x;
    target.CurrentY = y;
    target.print(text);
}

int voicesOf(const SettingsArray& s) { return std::max(1, s.whole(S::VoiceCount)); }

// The instrument name of a line's part: its entry in the playback-settings
// lists without the leading number.  A program the lists do not hold throws.
QString instrumentName(int line) {
    const SettingsArray& s = model().Settings;
    const int part = vbMod(line, voicesOf(s));
    const bool drum = s[S::DrumFlag(part)] != 0;
    const QStringList list = drum ? percussionList() : instrumentList();
    const int64_t index = static_cast<int64_t>(s.whole(S::PartProgram(part))) - (drum ? 35 : 0);
    if (index < 0 || index >= list.size())
        throw VbError(VbErr::Subscript, "no list entry " + std::to_string(index) + (drum ? " (percussion)" : ""));
    const QString& entry = list[static_cast<qsizetype>(index)];
    const qsizetype dash = entry.indexOf(QLatin1Char('-'));
    return dash < 0 ? entry : entry.mid(dash + 1);
}

// The prompts of the composer and lyricist entry, left as they were, are no
// names.  The entry's lyricist prompt is the message table's traditional-script
// one; its simplified-script form counts as a prompt too.
bool isComposerPrompt(const QString& t) {
    return t.isEmpty() || t == QLatin1String("0") || t == model().MessageTable[46];
}
bool isLyricistPrompt(const QString& t) {
    return t.isEmpty() || t == QLatin1String("0") || t == model().MessageTable[45] || t == QStringLiteral("作词：");
}

// The title of the score: its file name without folders and extension, or the
// new-score text while it has none.  Both kinds of folder separator count, so a
// path of any depth gives its last element.
QString TitleFromPath(const QString& fileName) {
    if (fileName.isEmpty()) return model().MessageTable[47];
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    // A name that is not UTF-8 reads as the Windows-era program showed it.
    const QString name = displayFileName(fileName.mid(slash + 1));
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

constexpr double kHeadClearance = 45;  // twips between the head's key text and metre

// The right edge of the ink of the key text at the head of the score, on the
// target's own measure; 0 when the key is hidden.
double headKeyInkRight(Surface& target) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s[S::HideKey] != 0) return 0;
    const int line = m.DisplayLineMap[0];
    if (line < 0 || line > m.ScoreGrid.lastLine()) return 0;
    for (int col = m.FirstColumn; col < m.FirstNoteColumn; ++col) {
        const ScoreCell& key = m.ScoreGrid.get(col, Row::KeyCell, line);
        if (key.Code != CellCode::KeyCell) continue;
        const int c = col == m.FirstColumn && line == 0 ? m.FirstColumn + 1 : col;
        return KeyTextInkRight(target, key.Degree, ColumnToX(c, 17) + s[S::HeaderX]);
    }
    return KeyTextInkRight(target, 2, ColumnToX(m.FirstNoteColumn, 17) + s[S::HeaderX]);
}

}  // namespace

// A metre in force that differs from the opening one, stacked at a column of a
// display row (Chinese name: "print the metre in the middle").
void 打印中间节拍(int column, int leftMargin, int displayRow) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s[S::MidScoreMetreOff] == 1 || s[S::MetreChangeSwitch] == 0) return;
    SettingsRecord& opening = m.SettingsMarkers[0];
    if (s[S::BeatsPerBar] == opening.BeatsPerBar() && s[S::BeatUnit] == opening.BeatUnit()) return;
    const double X = static_cast<double>(column) * m.ColumnWidth + leftMargin + s[S::HeaderX];
    const double Y = LayerToY(14, displayRow) + s[S::HeaderY];
    auto metre = [&](Surface& target) {
        target.FontName = m.TextFontName;
        target.FontSize = 12;
        printAt(target, X - 40, Y + 90, basicNumber(s[S::BeatsPerBar]));
        printAt(target, X + 50, Y + 235, QStringLiteral("－"));
        printAt(target, X - 40, Y + 330, basicNumber(s[S::BeatUnit]));
    };
    metre(windowSurface());
    if (Surface* pr = printerSurface()) metre(*pr);
}

void 打印音色(int column, int leftMargin, int displayRow, int line) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    Surface& win = windowSurface();
    repaintStep([&] { 打印中间节拍(column, leftMargin, displayRow); });
    if (s[S::HideInstrumentNames] == 1) return;
    win.FontSize = 9;
    QString name;
    repaintStep([&] { name = instrumentName(line); });
    repaintStep([&] {
        const double x = (column + 1.0) * m.ColumnWidth + leftMargin + 30;
        const double y = LayerToY(11, displayRow) + 90 + s[S::HeaderY];
        if (name.isEmpty()) return;
        // Printed, the name belongs to the page only.
        Surface* pr = printerSurface();
        Surface& target = pr ? *pr : win;
        target.FontName = m.TextFontName;
        target.FontSize = 9;
        printAt(target, x, y, name);
    });
    win.FontName = QStringLiteral("Lxfont1");
}

void DrawCreditsLine() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    Surface& win = windowSurface();
    Surface* pr = printerSurface();
    win.FontName = m.TextFontName;
    win.FontSize = 9;

    const double creditsX = ColumnToX(m.ColumnLimit - 9, 17);
    const double composerY = m.TopOffset + 2000 + s[S::HeaderY];
    const double lyricistY = m.TopOffset + 1750 + s[S::HeaderY];
    auto credits = [&](Surface& target) {
        if (!isComposerPrompt(m.ComposerText)) printAt(target, creditsX, composerY, m.ComposerText);
        if (!isLyricistPrompt(m.LyricistText)) printAt(target, creditsX, lyricistY, m.LyricistText);
    };
    if (s[S::CreditsHidden] == 0 && s[S::FirstVisibleRow] == 0) credits(win);

    const QString title = TitleFromPath(m.ScoreFileName);
    const double titleY = m.TopOffset + 1120 + s[S::PageOffsetA];
    // Centred on the middle column at about 85 twips per byte of the code page.
    const int bytes = static_cast<int>(CodePage::standard().encode(title).size());
    const int middle = toInt32((m.ColumnLimit - m.FirstNoteColumn) / 2.0);
    const double titleX = ColumnToX(middle, 17) - 170.0 * bytes / 2 + s[S::PageOffsetB];
    win.FontSize = 20;
    if (s[S::TitleHidden] == 0) printAt(win, titleX, titleY, title);

    if (pr) {
        const bool firstPage = s[S::FirstVisibleRow] < s[S::VoiceCount];
        pr->FontName = m.TextFontName;
        if (firstPage && s[S::TitleHidden] == 0) {
            pr->FontSize = 20;
            printAt(*pr, titleX, titleY, title);
        }
        pr->FontSize = 9;
        if (firstPage && s[S::CreditsHidden] == 0) credits(*pr);
    }
}

void DrawScoreMarks(int displayRow, int line) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    Surface& win = windowSurface();
    Surface* pr = printerSurface();
    const double dx = s[S::HeaderX], dy = s[S::HeaderY];
    win.FontName = m.TextFontName;

    bool hasKeyCell = false;
    for (int col = m.FirstColumn; col < m.FirstNoteColumn; ++col)
        hasKeyCell = hasKeyCell || m.ScoreGrid.code(col, Row::KeyCell, line) == CellCode::KeyCell;

    if (s[S::MetreHidden] == 0 && displayRow == 0) {
        const double X = ColumnToX(m.FirstNoteColumn + 2, 17) + dx;
        const double Y = LayerToY(-2, 0) + dy;
        auto metre = [&](Surface& target) {
            target.FontName = m.TextFontName;
            target.FontSize = 12;
            const QString beats = basicNumber(s[S::BeatsPerBar]), unit = basicNumber(s[S::BeatUnit]);
            const QString bar = QStringLiteral("－");
            // A key text widened by its flat would run into the fraction: the
            // fraction then stands clear of the key's ink.
            double shift = 0;
            if (const double keyRight = headKeyInkRight(target); keyRight > 0) {
                double inkLeft = X + 105 + target.inkBounds(bar).left();
                for (const QString& n : {beats, unit}) {
                    const QRectF ink = target.inkBounds(n);
                    if (!ink.isEmpty()) inkLeft = std::min(inkLeft, X + 45 + ink.left());
                }
                shift = std::max(0.0, keyRight + kHeadClearance - inkLeft);
            }
            printAt(target, X + 45 + shift, Y + 90, beats);
            printAt(target, X + 105 + shift, Y + 235, bar);
            printAt(target, X + 45 + shift, Y + 330, unit);
        };
        metre(win);
        win.FontSize = 11;
        if (pr) metre(*pr);
    }

    if (!hasKeyCell && s[S::HideKey] == 0) {
        const double x = ColumnToX(m.FirstNoteColumn, 17) + dx;
        const double y = LayerToY(-2, 0) + 235 + dy;
        const QString key = QStringLiteral("1=C");
        win.CurrentX = x;
        win.CurrentY = y;
        win.FontSize = 12;
        if (displayRow == 0) win.print(key);
        if (pr) {
            pr->FontBold = false;
            pr->FontName = m.TextFontName;
            pr->FontSize = 12;
            pr->CurrentX = x;
            pr->CurrentY = y;
            if (displayRow == 0) pr->print(key);
        }
    }

    if (s[S::FirstVisibleRow] == 0 && s[S::TempoHidden] == 0) {
        const double noteX = FractionalColumnToX(m.FirstNoteColumn + 0.8, 17) + dx;
        const double noteY = LayerToY(11, 0) + dy;
        const QString tempo = basicNumber(m.SettingsMarkers[0].Tempo());
        const double numberX = noteX + 100 + dx;
        const double numberY = LayerToY(8, 0) + dy + 15;
        // The note stands beside the number with its head on the number's line,
        // centred on S: our note sign fills its text box from top to bottom, and
        // centred on layer 11 its head would fall on the first instrument name.
        auto noteTopLeft = [&](Surface& target) {
            target.FontName = m.TextFontName;
            target.FontSize = 11;
            const QRectF number = target.inkBounds(tempo);
            target.FontName = QStringLiteral("Lxfont1");
            target.FontSize = 20;
            const QRectF ink = target.inkBounds(QString(QChar(91)));
            const double baseline = numberY + (number.isEmpty() ? target.textHeight(tempo) : number.bottom());
            return QPointF(noteX - ink.center().x(), baseline - ink.bottom());
        };
        DrawingState& ds = drawing();
        EnsureGlyphAtlas();
        const QRect note = ds.GlyphAtlas[91];
        if (ds.pic5) {
            // The atlas holds the sign's text box as printed at its rectangle's top-left.
            const QPointF at = noteTopLeft(win);
            win.blitAnd(ds.pic5->image(), note, QPoint(toInt32(at.x() / 15), toInt32(at.y() / 15)));
        }
        win.FontName = m.TextFontName;
        win.FontSize = 11;
        printAt(win, numberX, numberY, tempo);
        if (pr) {
            const QPointF at = noteTopLeft(*pr);
            pr->FontName = QStringLiteral("Lxfont1");
            pr->FontSize = 20;
            printAt(*pr, at.x(), at.y(), QString(QChar(91)));
            pr->FontName = m.TextFontName;
            pr->FontSize = 11;
            printAt(*pr, numberX, numberY, tempo);
        }
    }
}

namespace {

// The dotted note-row lines and the part or line numbers of the shown rows.
void drawGuideMarks() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    Surface& win = windowSurface();
    const int d0 = s.whole(S::FirstVisibleRow);
    const int voices = s.whole(S::VoiceCount);
    win.DrawStyle = 2;

    int kFirst = 0, kLast = 4;
    if (s[S::ExtraGuideLines] == 1) {
        const double x = m.LeftMargin + m.FirstNoteColumn * m.ColumnWidth - 60;
        win.line(x, m.LineButtonY[0] + m.TopOffset, x, m.LineButtonY[3] + m.TopOffset + 480);
        kFirst = -2;
        kLast = 6;
    }
    // The model keeps the extension colour as Basic's BGR value.
    const QRgb bgr = static_cast<QRgb>(m.SeZi.Value);
    const QColor extension(qBlue(bgr), qGreen(bgr), qRed(bgr));

    for (int k = kFirst; k <= kLast; ++k) {
        win.ForeColor = k >= 0 && k <= 4 ? QColor(0, 255, 0) : extension;
        if (k == 2 && s[S::LineNumbersHidden] == 0) {
            for (int j = 1; j <= 4; ++j) {
                repaintStep([&] {
                    const int d = d0 + j - 1;
                    const double y = LayerToY(23, d);
                    if (voices > 1) {
                        printAt(win, m.LeftMargin - 90, y, basicNumber(vbMod(m.DisplayLineMap[d], voices) + 1));
                        return;
                    }
                    const int n = d0 + j;
                    if (n < 10) {
                        printAt(win, m.LeftMargin - 90, y, basicNumber(n));
                    } else if (n < 1000) {
                        // Wider numbers stand at the margin with their digits stacked.
                        win.CurrentY = y;
                        for (QChar digit : QString::number(n)) {
                            win.CurrentX = m.LeftMargin;
                            win.print(QString(digit));
                            win.CurrentY += win.textHeight(QString(digit));
                        }
                    }
                });
            }
        }
        if (k == m.FirstNoteColumn) {
            for (int d = d0; d <= d0 + 3; ++d) {
                repaintStep([&] {
                    const int L = m.DisplayLineMap[d];
                    const double y = LayerToY(23, d);
                    win.line(ColumnToX(m.FirstColumn, L), y, ColumnToX(m.ColumnLimit, L) - 100, y);
                });
            }
        }
    }
}

// The bar that joins the shown parts of each system at the start of its lines.
void drawSystemBars() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    RepaintState& rs = repaintState();
    const int d0 = s.whole(S::FirstVisibleRow);
    const int voices = voicesOf(s);

    // Every part in one group, whatever the lines say, while the bars are drawn.
    std::array<float, 17> savedGroups{};
    for (int p = 0; p <= 16; ++p) {
        savedGroups[static_cast<size_t>(p)] = s[S::StaffGroup(p)];
        s[S::StaffGroup(p)] = 1;
    }
    rs.LineOverrideOff = 1;
    struct Restore {
        SettingsArray& s;
        RepaintState& rs;
        const std::array<float, 17>& saved;
        ~Restore() {
            for (int p = 0; p <= 16; ++p) s[S::StaffGroup(p)] = saved[static_cast<size_t>(p)];
            rs.LineOverrideOff = 0;
        }
    } restore{s, rs, savedGroups};

    const int lastRow = std::min(d0 + 3, m.PrintMode == 1 ? drawing().PrintLastRow : 1999);
    for (int d = d0; d <= lastRow; ++d) {
        repaintStep([&] {
            const int L = m.DisplayLineMap[d];
            if (m.LineSettings[L].SystemRowCount < 2) return;
            const int first = intDiv(L, voices) * voices;
            int shown = 0;
            for (int l = first; l < first + voices; ++l) shown += m.LineSettings[l].HideLine == 0;
            if (m.PrintMode == 1) {
                if (s[S::EmptyBarFilterOff] != 0 || L > s[S::LastLine]) return;
                if (s[S::DurationCheck] == 1 && m.ScoreGrid.get(m.FirstColumn - 1, Row::BarRow, L).Velocity == 2) return;
            }
            const int consecutive = s.whole(S::ConsecutiveLines);
            if ((consecutive == 0 && shown > 1) || consecutive == 1)
                Fanfudraw(3, m.LeftMargin, m.TopOffset, 1, Row::BarRow, 1, 1, 1, L, d, CellCode::SystemStartBar, 2);
        });
    }
}

// Brings the play cursors and the player's position up to date while playing.
void updatePlayCursors() {
    SettingsArray& s = model().Settings;
    if (s[S::PlayStarted] != 1) return;
    if (s[S::RestoreRequest] == 1) {
        const bool flip = s[S::PlaySnapshotCount] != 1;
        if (flip) s[S::SnapshotSlot] = s[S::SnapshotSlot] == 0 ? 1 : 0;
        repaintStep([] { RestorePlayState(); });
        if (flip) s[S::SnapshotSlot] = s[S::SnapshotSlot] == 0 ? 1 : 0;
    } else {
        MovePlayCursors();
    }
}

}  // namespace

void DrawGuideLines() {
    Model& m = model();
    Surface& win = windowSurface();
    win.FontName = m.TextFontName;
    win.FontSize = 10;
    if (m.Settings[S::HideGuideDashes] == 0) {
        repaintStep(drawGuideMarks);
        win.ForeColor = Qt::black;
        win.DrawStyle = 0;
    }
    repaintStep(drawSystemBars);
    repaintStep(updatePlayCursors);
}

}  // namespace lumi
