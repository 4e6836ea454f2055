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

int pageCount() {
    // The pages are counted in display rows, as they are drawn.
    BuildLineMaps();
    const int lastRow = std::clamp(model().LineDisplayMap[lastPrintedLine()], 0, 1999);
    return lastPageIndex(lastRow, linesPerPage()) + 1;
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

}  // namespace

void drawPage(Surface& out, int page, int pageNumber) {
    PageScope scope;
    Model& m = scope.m;
    SettingsArray& s = m.Settings;
    const Paper paper = currentPaper();
    const int perPage = linesPerPage();
    // A stored 0 (a new score's value) is eight lines for every drawing step that asks.
    s[S::LinesPerPage] = static_cast<float>(perPage);

    // The window's drawing of the same rows goes to a scratch picture.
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

    const int lastLine = std::clamp(s.whole(S::LastLine), 0, kLastLineMax);
    const int lastRow = std::clamp(m.LineDisplayMap[lastLine], 0, 1999);
    const int first = page * perPage;
    const int last = std::min(first + perPage - 1, lastRow);
    scope.d.PrintLastRow = last;
    const int baseTop = m.TopOffset;

    for (int row = first; row <= last && row <= 1999; row += 4) {
        // Each block of four rows starts where the rows above it on the page end.
        s[S::FirstVisibleRow] = static_cast<float>(first);
        m.TopOffset = baseTop;
        const double y = RowStartY(row);
        m.TopOffset = toInt32(y - m.FirstLineTop);
        s[S::FirstVisibleRow] = static_cast<float>(row);
        if (row != first) {
            // The page's header belongs above its first block only.
            s[S::TitleHidden] = 1;
            s[S::CreditsHidden] = 1;
        }
        Drawwn(0);
        s[S::TitleHidden] = scope.titleHidden;
        s[S::CreditsHidden] = scope.creditsHidden;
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

namespace {
// The page picture surface: a picture that the drawing treats as the printer.
class PagePictureSurface : public ImageSurface {
public:
    using ImageSurface::ImageSurface;
    bool isPrinter() const override { return true; }
};
}  // namespace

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
    const int pages = pageCount();
    const int number = firstPageNumber(startPage);
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !out.newPage()) {
            r.error = QStringLiteral("打印第%1頁時打印機出錯").arg(p + 1);
            out.finish();
            return r;
        }
        drawPage(out, p, number + p);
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
