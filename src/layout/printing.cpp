#include "printing.h"

#include "drawing/drawing.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "model/model.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "platform/vbnum.h"

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumi {

int linesPerPage() {
    const int p = model().Settings.whole(S::LinesPerPage);
    return p <= 0 ? 8 : p;
}

int lastPageIndex(int lastLine, int perPage) {
    if (perPage <= 0) perPage = 8;
    const double L = lastLine + 1.0;
    int last = static_cast<int>(vbFix(L / perPage)) - 1;
    if (vbMod(toInt32(L), perPage) != 0) last += 1;
    return std::max(0, last);
}

namespace {

// What a reader sees on a line: a note, a rest, a sign or a text.  The bar
// lines that fill the empty lines of a new or grown score, and the start bars
// the drawing adds to every system, are no reason to print a page.
bool linePrintsSomething(int line) {
    Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    if (m.Settings[S::LyricsOff] == 0) {
        const QString text = m.lineText(line);
        for (QChar ch : text)
            if (!ch.isSpace()) return true;
    }
    if (line < g.firstLine() || line > g.lastLine() || !g.lineAllocated(line)) return false;
    for (int c = g.firstColumn(); c <= g.lastColumn(); ++c) {
        for (int r = Row::FirstStored; r < Row::BarRow; ++r)
            if (g.code(c, r, line) != 0) return true;
        const int bar = g.code(c, Row::BarRow, line);
        if (bar != 0 && bar != CellCode::BarLine && bar != CellCode::SystemStartBar &&
            bar != CellCode::ScoreStartMarker)
            return true;
    }
    return false;
}

}  // namespace

int lastPrintedLine() {
    const Model& m = model();
    const int lastLine = std::clamp(m.Settings.whole(S::LastLine), 0, kLastLineMax);
    int line = lastLine;
    while (line > 0 && !linePrintsSomething(line)) --line;
    // A system is printed whole: its other parts stand under the line that has music.
    const int voices = m.Settings.wholeIn(S::VoiceCount, 1, 16);
    return std::min(lastLine, (line / voices + 1) * voices - 1);
}

Paper paperOf(int paperSize) {
    if (paperSize == 1)
        return {11060, 15313, QPageSize(QSizeF(195, 270), QPageSize::Millimeter, QStringLiteral("16K"), QPageSize::ExactMatch)};
    return {11910, 16845, QPageSize(QPageSize::A4)};
}

Paper currentPaper() { return paperOf(model().Settings.whole(S::PaperSize)); }

bool paperAllowsLines(int paperSize, int lines) { return !(paperSize == 1 && lines == 16); }

int firstPageNumber(int startPage) { return std::max(1, startPage); }

namespace {

// Everything a page draw changes, put back when it ends.
struct PageScope {
    Model& m = model();
    DrawingState& d = drawing();
    float s61 = m.Settings[S::FirstVisibleRow];
    float titleHidden = m.Settings[S::TitleHidden], creditsHidden = m.Settings[S::CreditsHidden],
          perPage = m.Settings[S::LinesPerPage];
    int32_t top = m.TopOffset, left = m.LeftMargin, pitch = m.LinePitch, defaultHeight = m.DefaultLineHeight,
            pageHeight = m.PageHeight, printMode = m.PrintMode, glyph = m.CursorGlyph;
    Surface* output = d.OutputDevice;
    Surface* window = d.mainWindow;
    int printLastRow = d.PrintLastRow;
    ImageSurface scratch{64, 64};
    ~PageScope() {
        SettingsArray& s = m.Settings;
        s[S::FirstVisibleRow] = s61;
        s[S::TitleHidden] = titleHidden;
        s[S::CreditsHidden] = creditsHidden;
        s[S::LinesPerPage] = perPage;
        m.TopOffset = top;
        m.LeftMargin = left;
        m.LinePitch = pitch;
        m.DefaultLineHeight = defaultHeight;
        m.PageHeight = pageHeight;
        m.PrintMode = printMode;
        m.CursorGlyph = glyph;
        d.OutputDevice = output;
        d.mainWindow = window;
        d.PrintLastRow = printLastRow;
        BuildLineMaps();
        ResetLineHeights();
    }
};

// The print geometry: the paper's page, the print adjustments of the paper
// and lines-per-page choice, the window's drawing sent to a scratch picture.
void applyPrintGeometry(PageScope& scope, Surface& out, const Paper& paper) {
    Model& m = scope.m;
    // A stored 0 (a new score's value) is eight lines for every drawing step that asks.
    m.Settings[S::LinesPerPage] = static_cast<float>(linesPerPage());
    scope.d.mainWindow = &scope.scratch;
    scope.d.OutputDevice = &out;
    m.PrintMode = 1;
    m.PageHeight = paper.heightTwips;
    m.LeftMargin += m.PrintAdjust[0];
    m.TopOffset += m.PrintAdjust[1];
    m.LinePitch += m.PrintAdjust[2];
    m.DefaultLineHeight += m.PrintAdjust[2];
    BuildLineMaps();
    ResetLineHeights();
}

// The page picture surface: a picture that the drawing treats as the printer.
class PagePictureSurface : public ImageSurface {
public:
    using ImageSurface::ImageSurface;
    bool isPrinter() const override { return true; }
};

// Clear paper kept between the ink of a line and the ink of the line above.
constexpr double kInkGap = 60;
// The lowest ink of a page whose lines grew stays this far above the paper's
// foot, clear of the page number (900 above it).
constexpr double kFootRoom = 1140;

struct PageRows {
    int first = 0, last = -1;  // display rows
    int topShift = 0;          // the first row moved down for the ink above its notes
};

// How the rows of the score go onto pages.  A page holds whole systems, at
// most the lines-per-page choice of them; only a system longer than a page
// is split.  A line takes the height the ink of its notes needs below the
// line above it (a chord of four bands with octave dots needs more than the
// line pitch), and a page whose lines grew holds what fits on the paper.
struct PrintLayout {
    std::vector<int> heights;  // band height on paper of each display row up to the last printed one
    std::vector<PageRows> pages;
};

// How far below a line's note row its lyrics reach, 0 for a line without them.
double lyricsBelow(Surface& measure, int line) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s[S::LyricsOff] != 0 || line < -10 || line + 10 >= static_cast<int>(m.LineTexts.size())) return 0;
    const QString& text = m.lineText(line);
    if (text.trimmed().isEmpty()) return 0;
    // One row of lyrics a piece of the text, ten at most, as they are drawn.
    const int rows = std::min<int>(10, static_cast<int>(text.count(QChar(13))) + 1);
    const FontSpec& lyric = m.FontTable[1];
    measure.setFont(lyric.name, lyric.size, lyric.bold != 0);
    return (m.LineTextLayer - Row::Melody) * m.LayerSpacing + (rows - 1) * s[S::HeaderY] + s[S::LineTextOffsetY] +
           measure.textHeight(QStringLiteral("歌"));
}

PrintLayout layoutPages(const Paper& paper) {
    Model& m = model();
    const int perPage = linesPerPage();
    const int voices = m.Settings.wholeIn(S::VoiceCount, 1, 16);
    const int lastRow = std::clamp(m.LineDisplayMap[lastPrintedLine()], 0, 1999);
    const int n = lastRow + 1;
    auto lineOf = [&](int r) { return m.DisplayLineMap[r]; };
    auto at = [](int r) { return static_cast<size_t>(r); };

    // One surface answers every font question, so the preview, the printer
    // and the page count lay the pages out alike.
    PagePictureSurface measure(8, 8, 4.0);
    const double singleAbove = SingleNoteInkAbove(measure);
    std::vector<NoteInk> ink(at(n));
    std::vector<int> stock(at(n));
    PrintLayout out;
    out.heights.resize(at(n));
    double lyricsAbove = 0;  // of the row above
    for (int r = 0; r < n; ++r) {
        const int L = lineOf(r);
        stock[at(r)] = L >= -1 && L <= kLineRecordLast ? m.LineSettings[L].BandHeight : m.LinePitch;
        ink[at(r)] = LineNoteInk(measure, L);
        int h = stock[at(r)];
        if (r > 0) {
            double below = ink[at(r - 1)].below;
            // Single notes have always stood clear of the lyrics above them;
            // a chord reaching higher must stand clear of them too.
            if (ink[at(r)].above > singleAbove) below = std::max(below, lyricsAbove);
            h = std::max(h, boundedCoordinate(std::ceil(below + ink[at(r)].above + kInkGap)));
        }
        out.heights[at(r)] = h;
        lyricsAbove = lyricsBelow(measure, L);
    }

    const double firstNoteY = m.FirstLineTop + m.TopOffset + m.DefaultLineHeight / 2.0;
    const double foot = paper.heightTwips - kFootRoom;
    auto systemOf = [&](int r) { return intDiv(lineOf(r), voices); };
    auto systemEnd = [&](int r) {
        while (r + 1 < n && systemOf(r + 1) == systemOf(r)) ++r;
        return r;
    };

    int f = 0;
    while (f < n) {
        PageRows page;
        page.first = f;
        page.topShift = std::max(0, boundedCoordinate(std::ceil(ink[at(f)].above - singleAbove)));
        // The page so far: its last row, that row's note row, and whether a line on it grew.
        int e = f;
        double y = firstNoteY + page.topShift;
        bool grown = page.topShift > 0;
        // Takes the rows after e up to `to` onto the page when they fit.
        auto take = [&](int to) {
            if (to - f + 1 > perPage) return false;
            double yy = y;
            bool gg = grown;
            for (int r = e + 1; r <= to; ++r) {
                yy += out.heights[at(r)];
                gg = gg || out.heights[at(r)] != stock[at(r)];
            }
            // Lines of their stock height fill a page as they always did.
            if (gg && yy + ink[at(to)].below > foot) return false;
            e = to;
            y = yy;
            grown = gg;
            return true;
        };
        const int firstEnd = systemEnd(f);
        if (take(firstEnd)) {
            while (e + 1 < n && take(systemEnd(e + 1))) {
            }
        } else {
            // A system that no page holds whole: as many of its lines as fit.
            while (e + 1 <= firstEnd && take(e + 1)) {
            }
        }
        page.last = e;
        out.pages.push_back(page);
        f = e + 1;
    }
    return out;
}

void drawLaidOutPage(PageScope& scope, Surface& out, const Paper& paper, const PrintLayout& layout, int page,
                     int pageNumber) {
    Model& m = scope.m;
    SettingsArray& s = m.Settings;
    if (page >= 0 && page < static_cast<int>(layout.pages.size())) {
        const PageRows& rows = layout.pages[static_cast<size_t>(page)];
        const int first = rows.first, last = rows.last;
        for (int r = first + 1; r <= last; ++r) {
            const int L = m.DisplayLineMap[r];
            if (L >= -1 && L <= kLineRecordLast) m.LineSettings[L].BandHeight = layout.heights[static_cast<size_t>(r)];
        }
        scope.d.PrintLastRow = last;
        const int baseTop = m.TopOffset;
        const int32_t rowHeight = m.DefaultLineHeight;
        // The first row stands lower by the shift: drawn as the first row of
        // the page with that much more height above and below its note row.
        const int32_t firstHeight = boundedCoordinate(static_cast<double>(rowHeight) + 2.0 * rows.topShift);

        for (int row = first; row <= last && row <= 1999; row += 4) {
            // Each block of four rows starts where the rows above it on the page end.
            s[S::FirstVisibleRow] = static_cast<float>(first);
            m.TopOffset = baseTop;
            m.DefaultLineHeight = firstHeight;
            const double y = RowStartY(row);
            if (row == first) {
                m.TopOffset = toInt32(y - m.FirstLineTop);
            } else {
                // A block's first row is drawn with the stock height; the
                // offset puts its note row where its own height puts it.
                m.DefaultLineHeight = rowHeight;
                m.TopOffset = toInt32(y - m.FirstLineTop + (layout.heights[static_cast<size_t>(row)] - rowHeight) / 2.0);
                // The page's header belongs above its first block only.
                s[S::TitleHidden] = 1;
                s[S::CreditsHidden] = 1;
            }
            s[S::FirstVisibleRow] = static_cast<float>(row);
            Drawwn(0);
            s[S::TitleHidden] = scope.titleHidden;
            s[S::CreditsHidden] = scope.creditsHidden;
        }
    }

    if (s[S::PageNumbersOff] == 0) {
        out.setFont(m.TextFontName, 10);
        out.ForeColor = Qt::black;
        const QString number = QString::number(pageNumber);
        out.CurrentX = paper.widthTwips / 2.0 - out.textWidth(number) / 2;
        out.CurrentY = paper.heightTwips - 900;
        out.print(number);
    }
}

}  // namespace

int pageCount() {
    const Paper paper = currentPaper();
    PageScope scope;
    applyPrintGeometry(scope, scope.scratch, paper);
    return std::max(1, static_cast<int>(layoutPages(paper).pages.size()));
}

void drawPage(Surface& out, int page, int pageNumber) {
    const Paper paper = currentPaper();
    PageScope scope;
    applyPrintGeometry(scope, out, paper);
    drawLaidOutPage(scope, out, paper, layoutPages(paper), page, pageNumber);
}

QImage renderPagePicture(int page, int pageNumber, double dpr) {
    const Paper paper = currentPaper();
    PagePictureSurface picture(paper.widthTwips / 15, paper.heightTwips / 15, dpr);
    drawPage(picture, page, pageNumber);
    return picture.finish().copy();
}

PrintReport printPages(QPagedPaintDevice& device, int startPage) {
    PrintReport r;
    PrinterSurface out(&device);
    if (!out.painter().isActive()) {
        r.error = QStringLiteral("打印機無法開始打印");
        return r;
    }
    // The pages are laid out once for the whole run.
    const Paper paper = currentPaper();
    PrintLayout layout;
    {
        PageScope scope;
        applyPrintGeometry(scope, out, paper);
        layout = layoutPages(paper);
    }
    const int pages = static_cast<int>(layout.pages.size());
    const int number = firstPageNumber(startPage);
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !out.newPage()) {
            r.error = QStringLiteral("打印第%1頁時打印機出錯").arg(p + 1);
            out.finish();
            return r;
        }
        PageScope scope;
        applyPrintGeometry(scope, out, paper);
        drawLaidOutPage(scope, out, paper, layout, p, number + p);
        ++r.pages;
    }
    out.finish();
    r.ok = true;
    return r;
}

namespace {
void setUpPdf(QPdfWriter& pdf) {
    pdf.setPageSize(currentPaper().pageSize);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(1200);
    pdf.setCreator(QStringLiteral("Lumiscore"));
}
}  // namespace

PrintReport printToPdf(const QString& path, int startPage) {
    PrintReport r;
    // Into a temporary file that replaces the target once every page is out:
    // only a regular file is replaced, and a pipe is never opened.
    QString why;
    const bool written = writeFileAtomicWith(
        path,
        [&](QIODevice& file) {
            QPdfWriter pdf(&file);
            setUpPdf(pdf);
            r = printPages(pdf, startPage);
            return r.ok;
        },
        &why);
    if (r.ok && !written) {
        r.ok = false;
        r.error = cannotWriteMessage(path, why);
    } else if (!written && r.error.isEmpty()) {
        r.error = cannotWriteMessage(path, why);
    }
    return r;
}

PrintReport writeEps(const QString& path, int page, int startPage) {
    PrintReport r;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        r.error = QStringLiteral("無法建立臨時文件夾");
        return r;
    }
    const QString pdfPath = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter pdf(pdfPath);
        setUpPdf(pdf);
        PrinterSurface out(&pdf);
        if (!out.painter().isActive()) {
            r.error = QStringLiteral("無法寫入文件 %1").arg(pdfPath);
            return r;
        }
        // A page past the music is the last page, numbered as that page.
        const int shown = std::clamp(page, 0, pageCount() - 1);
        drawPage(out, shown, firstPageNumber(startPage) + shown);
        out.finish();
    }
    // pdftops writes beside the PDF; the target is written as every other file is.
    const QString epsPath = dir.filePath(QStringLiteral("page.eps"));
    QProcess pdftops;
    pdftops.start(QStringLiteral("pdftops"), {QStringLiteral("-eps"), pdfPath, epsPath});
    if (!pdftops.waitForStarted(10000)) {
        r.error = QStringLiteral("找不到 pdftops（poppler-utils）");
        return r;
    }
    pdftops.waitForFinished(60000);
    QByteArray eps;
    if (pdftops.exitStatus() != QProcess::NormalExit || pdftops.exitCode() != 0 ||
        !readRegularFile(epsPath, kMaxAnyFileBytes, &eps)) {
        r.error = QStringLiteral("無法寫入文件 %1").arg(displayFileName(path));
        return r;
    }
    QString why;
    if (!writeFileAtomic(path, eps, &why)) {
        r.error = cannotWriteMessage(path, why);
        return r;
    }
    r.ok = true;
    r.pages = 1;
    return r;
}

}  // namespace lumi
