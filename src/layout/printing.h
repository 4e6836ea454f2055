// The print run: the score laid out page by page through the repaint's
// printer path, on a printer, a PDF file or a page picture for the preview.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QString>

class QPagedPaintDevice;

namespace lumi {

class Surface;

// Lines per printed page: Settings[1204], a stored 0 counting as 8.
int linesPerPage();
// The last page (from 0) of lastLine + 1 score lines at perPage lines a page.
int lastPageIndex(int lastLine, int perPage);
// The last score line a printed page must show: the end of the last system
// that holds a note, a rest, a sign or a text (line 0 for an empty score).
int lastPrintedLine();
// Pages of the current score: whole systems a page, at most the lines per
// page, lines as tall as their chords need, up to the page of lastPrintedLine().
int pageCount();

struct Paper {
    int widthTwips, heightTwips;  // the page picture
    QPageSize pageSize;           // the printer's page
};
// 0 A4, 1 16K (195 x 270 mm).
Paper paperOf(int paperSize);
Paper currentPaper();
// Sixteen lines a page do not fit 16K paper; the page setup refuses the pair.
bool paperAllowsLines(int paperSize, int lines);

// The start page number asked before printing: the number printed on the
// first page (0, the default, and 1 both number the pages from 1).
int firstPageNumber(int startPage);

// Draws page `page` (from 0) of the score on out, with its page number; a
// page past the last one shows only its number.
void drawPage(Surface& out, int page, int pageNumber);
// The preview's page picture: the page at paper size, 15 twips to a pixel
// (times dpr), drawn through the same printer path.
QImage renderPagePicture(int page, int pageNumber, double dpr = 1.0);

struct PrintReport {
    bool ok = false;
    int pages = 0;
    QString error;  // what failed, for the message box
};
// Every page of the score on a printer or PDF device that has its page size set.
PrintReport printPages(QPagedPaintDevice& device, int startPage);
// The whole print run into a PDF file (vector text and outlines, fonts embedded).
PrintReport printToPdf(const QString& path, int startPage);
// One page as Encapsulated PostScript: the page printed to PDF, converted by
// poppler's pdftops.
PrintReport writeEps(const QString& path, int page, int startPage);

}  // namespace lumi
