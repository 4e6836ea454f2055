// lumitool print IN.mjp OUT.pdf [--paper a4|16k --lines 8|12|16 --start-page N]:
// the whole print run into a PDF file, one PDF page per printed page (the
// bar lines of empty lines at the score's end print no page).
#include <cstdio>

#include "../lumitool.h"
#include "layout/pagesetup.h"
#include "layout/printing.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/files.h"

using namespace lumi;

namespace {
// Loads a score as the open command does, the score's name as its title.
bool loadScore(const QString& in) {
    // Runs before the load, so the file is read after the clearing call and not wiped by it.
    Newclear();
    const LoadResult r = LoadMus(in);
    std::fprintf(stderr, "Load %s\n", lumitool::resultName(r));
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return false;
    // Set after the result check, so a refused file does not leave its name in the model.
    model().ScoreFileName = in;
    return true;
}
}  // namespace

LUMITOOL_VERB("print", "print IN.mjp OUT.pdf [--paper a4|16k --lines 8|12|16 --start-page N]\n"
                       "                   print the score's pages into a PDF file, up to the last\n"
                       "                   page that holds a note, a rest, a sign or a text") {
    // Two paths plus option pairs make an even count. The check also guarantees that args[i + 1]
    // exists in the loop below.
    if (args.size() < 2 || args.size() % 2 != 0) return lumitool::kUsage;
    QString paper, lines;
    int startPage = 0;
    for (int i = 2; i < args.size(); i += 2) {
        const QString& opt = args[i];
        const QString& value = args[i + 1];
        // The value is tested together with the name, so a known option with an unlisted value,
        // such as --paper a5, falls through to the usage message.
        if (opt == QLatin1String("--paper") && (value == QLatin1String("a4") || value == QLatin1String("16k"))) {
            paper = value;
        } else if (opt == QLatin1String("--lines") &&
                   (value == QLatin1String("8") || value == QLatin1String("12") || value == QLatin1String("16"))) {
            lines = value;
        } else if (opt == QLatin1String("--start-page")) {
            bool ok = false;
            startPage = value.toInt(&ok);
            if (!ok || startPage < 0) return lumitool::kUsage;
        } else {
            return lumitool::kUsage;
        }
    }
    if (!loadScore(args[0])) return 1;
    // The choices go through the page setup, as a user's clicks would.
    PageSetupForm& form = seZiWindow();
    // Option index 1 stands for 16k and 0 for a4. Without --paper the form is not touched here.
    if (!paper.isEmpty()) form.Option1_Click(paper == QLatin1String("16k") ? 1 : 0);
    if (!lines.isEmpty()) {
        // Maps 8, 12 and 16 lines to the option indexes 0, 1 and 2.
        const int k = lines == QLatin1String("8") ? 0 : lines == QLatin1String("12") ? 1 : 2;
        // Read after the paper click, so the line count is checked against a paper chosen in the
        // same command; without --paper it is checked against the current setting.
        const int paperSize = model().Settings.whole(S::PaperSize);
        if (!paperAllowsLines(paperSize, lines.toInt())) {
            std::fprintf(stderr, "16K paper takes 8 or 12 lines a page, not 16\n");
            // Leaves before printToPdf is called, so a refused combination writes no PDF.
            return 2;
        }
        form.Option2_Click(k);
    }
    const PrintReport r = printToPdf(args[1], startPage);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", r.error.toUtf8().constData());
        return 3;
    }
    std::printf("pages %d\n", r.pages);
    return 0;
}

LUMITOOL_VERB("preview", "preview IN.mjp PAGE OUT.png\n"
                         "                   the print preview's picture of page PAGE (from 0)") {
    if (args.size() != 3) return lumitool::kUsage;
    bool ok = false;
    const int page = args[1].toInt(&ok);
    if (!ok || page < 0) return lumitool::kUsage;
    if (!loadScore(args[0])) return 1;
    // Pages count from 0, so a score of 3 pages accepts 0, 1 and 2. The test has to follow the
    // load, since the page count depends on the score.
    if (page >= pageCount()) {
        std::fprintf(stderr, "the score has %d pages (0 to %d)\n", pageCount(), pageCount() - 1);
        return 2;
    }
    model().Settings[1176] = static_cast<float>(page);
    // The first argument is the index from 0, the second the number to print: if numbering starts
    // at 5, page 2 is drawn with number 7.
    const QImage picture = renderPagePicture(page, firstPageNumber(0) + page);
    QString why;
    // The picture is written to a device and not to a file name, so Qt has no suffix to choose a
    // format from; it is therefore worked out from the output path and passed along.
    if (!writeFileAtomicWith(
            args[2], [&](QIODevice& file) { return picture.save(&file, lumitool::imageFormat(args[2]).constData()); },
            &why)) {
        std::fprintf(stderr, "%s\n", cannotWriteMessage(args[2], why).toUtf8().constData());
        return 3;
    }
    return 0;
}
