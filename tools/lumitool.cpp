// Developer tool: reads and writes score files without a window, for tests
// and for looking at what a file holds.
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <map>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "drawing/atlas.h"
#include "drawing/command_icons.h"
#include "drawing/toolbar_images.h"
#include "drawing/drawing.h"
#include "layout/pagesetup.h"
#include "platform/fonts.h"

#include "model/defaults.h"
#include "model/dump.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/tips.h"
#include "model/linemaps.h"
#include "playback/compiler.h"
#include "playback/exportcommand.h"
#include "playback/smfwriter.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "lumitool.h"

using namespace lumi;
using lumitool::resultName;
using lumitool::kUsage;

// The score area of the main window, in pixels (15 twips each).
constexpr int kRenderWidthPx = 800;
// At 15 twips a pixel the area is 12000 by 9000 twips. Only the render verb uses it, for the
// surface that stands in for the main window.
constexpr int kRenderHeightPx = 600;

// The verbs print this word after "Load ".
const char* lumitool::resultName(LoadResult r) {
    switch (r) {
        case LoadResult::Loaded: return "loaded";
        case LoadResult::Partial: return "partial";
        case LoadResult::Failed: return "failed";
        case LoadResult::UnknownVersion: return "unknown-version";
    }
    // Reached only by a value outside the four cases. The switch has no default, so a compiler can
    // still warn when LoadResult gains a value.
    return "?";
}

// The program's start, as far as the model goes: defaults, then a new score.
static void startModel() {
    Fonts::registerMusicFonts();
    // These stay in place for the verbs of this file; the edit verb replaces them with the
    // services of its own main window.
    setServices(std::make_shared<LayoutServices>());
    InitMessageTable();
    InitGlobals();
    InitTips();
    // Leaves an empty score in the model, so a verb may load over it or, like newscore, save it as
    // it is.
    Newclear();
}

// The picture exists only once BuildGlyphAtlas has run. QImage takes the format from the ending of
// the name, and a failed save gives exit code 3.
static int writeAtlas(const QString& out) {
    BuildGlyphAtlas();
    return drawing().pic5->image().save(out) ? 0 : 3;
}

static int writeIcons(const QString& out) {
    const ToolbarImages images = BuildToolbarImages();
    MeasureDigitFonts();
    // The atlas must be built before the common signs below are cut out of it by AtlasSignPicture.
    BuildGlyphAtlas();
    // A 16 pixel picture enlarged three times is 48 wide, which leaves 8 pixels on either side of
    // a 64 pixel cell. The height of 72 adds room for the label.
    constexpr int kPerRow = 16, kCellW = 64, kCellH = 72, kScale = 3;
    constexpr int kCommonFirst = 101, kCommonLast = 120;
    // Rounds up: the range holds last - first + 1 pictures, and adding kPerRow - 1 gives this sum.
    // For the common signs on the same pattern, 120 - 101 + 16 is 35, and 35 / 16 gives 2 rows for
    // 20 signs.
    const int paletteRows = (kToolbarPictureLast - kToolbarPictureFirst + kPerRow) / kPerRow;
    // Then the common signs, glyphs of the atlas, under their button keys.
    const int rows = paletteRows + (kCommonLast - kCommonFirst + kPerRow) / kPerRow;
    // Below the palette pictures, the command pictures and those of the two
    // small toolbars: each at 1x, enlarged, and beside it at 2x, as a screen
    // of that ratio shows it.
    struct Entry {
        QString label;
        QImage one, two;
    };
    std::vector<Entry> own;
    for (int n : CommandPictureKeys()) own.push_back({QStringLiteral("a%1").arg(n), CommandPicture(n, 1), CommandPicture(n, 2)});
    own.push_back({QStringLiteral("a3 (stop)"), StopPicture(1), StopPicture(2)});
    for (const QString& k : NamedPictureKeys()) own.push_back({k, NamedPicture(k, 1), NamedPicture(k, 2)});
    // Each of these entries fills two cells side by side, so a row of 16 cells holds 8 of them.
    constexpr int kOwnPerRow = kPerRow / 2;
    const int ownRows = (static_cast<int>(own.size()) + kOwnPerRow - 1) / kOwnPerRow;
    QImage sheet(kPerRow * kCellW, (rows + ownRows) * kCellH, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the sheet is filled before anything is drawn on it.
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    // Draws one labelled picture in the cell whose top left corner is x, y, stretching it to 48 by
    // 48 whatever its own size. drawRect covers one pixel more than the width it is given, so the
    // frame of 49 runs from x + 7 to x + 56, just outside the picture at x + 8 to x + 55.
    auto cell = [&](int x, int y, const QImage& pic, const QString& label) {
        p.drawImage(QRect(x + (kCellW - 16 * kScale) / 2, y + 4, 16 * kScale, 16 * kScale), pic);
        p.setPen(Qt::lightGray);
        p.drawRect(x + (kCellW - 16 * kScale) / 2 - 1, y + 3, 16 * kScale + 1, 16 * kScale + 1);
        p.setPen(Qt::black);
        p.drawText(QRect(x, y + 16 * kScale + 6, kCellW, 14), Qt::AlignCenter, label);
    };
    for (int c = kToolbarPictureFirst; c <= kToolbarPictureLast; ++c) {
        const int i = c - kToolbarPictureFirst;
        // A key that has no picture yields a null image, which draws nothing: the cell then shows
        // an empty frame above its label.
        cell((i % kPerRow) * kCellW, (i / kPerRow) * kCellH, images.byKey.value(QStringLiteral("a%1").arg(c)),
             QStringLiteral("a%1").arg(c));
    }
    for (int n = kCommonFirst; n <= kCommonLast; ++n) {
        // The common signs start on a fresh row under the palette. Key 117 has i = 16, so it opens
        // their second row.
        const int i = n - kCommonFirst;
        cell((i % kPerRow) * kCellW, (paletteRows + i / kPerRow) * kCellH, AtlasSignPicture(model().SymbolTables[n]),
             QStringLiteral("a%1 (atlas)").arg(n));
    }
    for (size_t i = 0; i < own.size(); ++i) {
        // Entry 9 is the second of the second row: 9 % 8 = 1 gives x = 128, and 9 / 8 = 1 gives
        // one row below the first.
        const int x = static_cast<int>(i % kOwnPerRow) * 2 * kCellW;
        const int y = (rows + static_cast<int>(i / kOwnPerRow)) * kCellH;
        QImage one = own[i].one, two = own[i].two;
        // With the ratio set to 1 both pictures are handled by their plain pixels. These are
        // copies, so the entries in own keep their ratios.
        one.setDevicePixelRatio(1);
        two.setDevicePixelRatio(1);
        cell(x, y, one, own[i].label);
        // Sits in the second cell at 32 by 32. The offset of 12 puts its middle at y + 28, level
        // with the middle of the enlarged picture beside it (4 + 24).
        const QRect at(x + kCellW + (kCellW - 32) / 2, y + 12, 32, 32);
        p.drawImage(at, two);
        p.setPen(Qt::lightGray);
        p.drawRect(at.adjusted(-1, -1, 0, 0));
    }
    // The painter has to be finished with the sheet before the sheet is saved.
    p.end();
    return sheet.save(out) ? 0 : 3;
}

// Every glyph through the printer path of the drawing, with its code beside it.
static int writeGlyphSheet(const QString& out) {
    BuildGlyphAtlas();
    QPdfWriter pdf(out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(600);
    pdf.setTitle(QStringLiteral("Lxfont1 and Lxfont2"));
    PrinterSurface pr(&pdf);
    Model& m = model();
    // PrintMode and OutputDevice are shared state that sends DrawGlyph to the printer surface.
    // Both are set back at the end, because pr is local and the pointer must not outlive it.
    m.PrintMode = 1;
    drawing().OutputDevice = &pr;
    std::vector<int> codes;
    // The lists below add up to 1 + 8 + 199 + 220 + 2 = 430 codes, which fill three pages of 140
    // and begin a fourth.
    codes.push_back(30);
    for (int c = 34; c <= 41; ++c) codes.push_back(c);
    for (int c = 44; c <= 242; ++c) codes.push_back(c);
    // These codes stand for characters of Lxfont2, at code - 987: 1021 is character 34 and 1240 is
    // character 253. The negative codes added after them supply 33 and 254, the neighbours at both
    // ends.
    for (int c = 1021; c <= 1240; ++c) codes.push_back(c);
    codes.push_back(-33);   // the two pictures of the second font that no symbol draws
    codes.push_back(-254);
    constexpr int kPerRow = 10, kRowsPerPage = 14;
    constexpr double kCellW = 1100, kCellH = 1100, kLeft = 600, kTop = 900;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int slot = static_cast<int>(i % (kPerRow * kRowsPerPage));
        // The writer starts with its first page open, so a new page is asked for only when a later
        // code falls on slot 0.
        if (i > 0 && slot == 0) pr.newPage();
        const double cx = kLeft + (slot % kPerRow) * kCellW + kCellW / 2;
        // The glyph sits 100 above the middle of its cell to leave room for the label, and the box
        // adds the 100 back. For slot 0, cx is 1150 and cy is 1350, and the box runs from 600, 900
        // to 1700, 2000.
        const double cy = kTop + (slot / kPerRow) * kCellH + kCellH / 2 - 100;
        pr.ForeColor = QColor(200, 200, 200);
        pr.DrawWidth = 1;
        pr.box(cx - kCellW / 2, cy - kCellH / 2 + 100, cx + kCellW / 2, cy + kCellH / 2 + 100, false);
        pr.ForeColor = Qt::black;
        const int code = codes[i];
        // A glyph whose drawing raises a VbError keeps its box and label, and the sheet goes on
        // with the next code.
        try {
            if (code < 0) {
                // A negative code has no glyph number to hand to DrawGlyph, so its character is
                // printed straight from the font: -33 prints character 33.
                pr.setFont(QStringLiteral("Lxfont2"), 20);
                const QString s(QChar(static_cast<char16_t>(-code)));
                pr.CurrentX = cx - pr.textWidth(s) / 2;
                pr.CurrentY = cy - pr.textHeight(s) / 2;
                pr.print(s);
            } else {
                // DrawGlyph is given only the position; the glyph to draw is passed through the
                // model.
                m.CursorGlyph = code;
                DrawGlyph(cx, cy);
            }
        } catch (const VbError&) {
        }
        // Codes of the second font show both numbers, so 1021 is labelled "1021 L2 34". The
        // negative ones show only the font's own character number.
        const QString label = code < 0 ? QStringLiteral("L2 %1").arg(-code)
                              : code >= 1021 ? QStringLiteral("%1 L2 %2").arg(code).arg(code - 987)
                                             : QString::number(code);
        pr.setFont(QStringLiteral("DejaVu Sans"), 6);
        pr.CurrentX = cx - pr.textWidth(label) / 2;
        pr.CurrentY = cy + kCellH / 2 - 80;
        pr.print(label);
    }
    pr.finish();
    m.PrintMode = 0;
    drawing().OutputDevice = nullptr;
    return 0;
}

// Needed because render saves to an open device, where QImage has no file name to take the format
// from. The case is dropped, so "page.PNG" gives "png".
QByteArray lumitool::imageFormat(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() ? QByteArray("png") : suffix.toLatin1();
}

// The main window's page as the editor shows it, or the same rows printed.
static int render(const QString& in, const QString& out, int firstRow) {
    Newclear();
    const LoadResult r = LoadMus(in);
    std::fprintf(stderr, "Load %s\n", resultName(r));
    // A partly loaded score is still drawn, and the exit code then depends only on the writing.
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return 1;
    Model& m = model();
    // The header shows the score's file name, as it does for a score opened in the editor.
    m.ScoreFileName = in;
    m.Settings[S::FirstVisibleRow] = static_cast<float>(firstRow);
    // The surface is local, so the mainWindow pointer is valid only until this function returns
    // and is cleared after the writing.
    ImageSurface window(kRenderWidthPx, kRenderHeightPx);
    drawing().mainWindow = &window;
    // Written as the editor writes its files: a regular file only, through a
    // temporary one, so a pipe or a device named as the output is refused.
    const bool pdfOut = out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    QString why;
    // The lambda puts the whole output into the device it is handed and returns whether that
    // worked; on failure the reason comes back in why.
    const bool written = writeFileAtomicWith(
        out,
        [&](QIODevice& file) {
            if (pdfOut) {
                QPdfWriter pdf(&file);
                pdf.setPageSize(QPageSize(QPageSize::A4));
                pdf.setResolution(600);
                // A twip is a twentieth of a point: A4 is 842 points high, which gives 16840.
                m.PageHeight = static_cast<int32_t>(QPageSize(QPageSize::A4).sizePoints().height() * 20);
                PrinterSurface printer(&pdf);
                // Device and print mode are set just for this one repaint, so that Drawwn goes to
                // the PDF and not to the window surface.
                drawing().OutputDevice = &printer;
                m.PrintMode = 1;
                Drawwn(0);
                m.PrintMode = 0;
                drawing().OutputDevice = nullptr;
                // Ends the printed document while the device is still open, before the lambda
                // reports success.
                printer.finish();
                return true;
            }
            Drawwn(0);
            // The format is named outright because the device, unlike a path, does not tell it.
            return window.finish().save(&file, lumitool::imageFormat(out).constData());
        },
        &why);
    drawing().mainWindow = nullptr;
    if (!written) std::fprintf(stderr, "%s\n", cannotWriteMessage(out, why).toUtf8().constData());
    return written ? 0 : 3;
}

// The compiled values of every note and the repeat table entries the compile wrote.
static int compile(const QString& in, bool forExport) {
    const LoadResult r = LoadMus(in);
    std::fprintf(stderr, "Load %s\n", resultName(r));
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return 1;
    Model& m = model();
    // The markers are numbered by the repaint, which a window-free run has not done.
    m.Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    // Both compiles leave their results in the model, in the cells and the repeat table, which the
    // rest of this function only reads and prints.
    if (forExport) CompileExport();
    else CompilePlayback();
    // The setting is capped by the last line the grid holds, so the loop does not run past the
    // grid.
    const int lastLine = std::min(m.Settings.whole(S::LastLine), m.ScoreGrid.lastLine());
    std::printf("line column row key duration sound velocity\n");
    for (int l = 0; l <= lastLine; ++l) {
        if (!m.ScoreGrid.lineAllocated(l)) continue;
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            // Columns whose fill counter is 0 are passed over without looking at their note rows.
            if (m.ScoreGrid.code(c, Row::FillCounter, l) == 0) continue;
            // The rows are six apart, from -1 up to 23.
            for (int row : {-1, 5, 11, 17, 23}) {
                const ScoreCell& n = m.ScoreGrid.get(c, row, l);
                const int code = n.Code;
                // Only cells with one of these codes count as notes; a cell with 0 or 4, say,
                // prints nothing.
                if (!(code == -6 || code == -5 || code == -3 || code == -2 || code == -1 || code == 1 || code == 2 ||
                      code == 3 || code == 20))
                    continue;
                std::printf("note %d %d %d %d %g %d %d\n", l, c, row, n.Key, static_cast<double>(n.Duration),
                            n.SoundLength, n.Velocity);
            }
        }
    }
    // Gives the names of the fields in the lines below: the last four are v[0] to v[3] of the
    // entry.
    std::printf("repeat kind number part done column row line\n");
    // At least one part is listed and at most 16, whatever the setting holds.
    const int parts = std::clamp(m.Settings.whole(S::VoiceCount), 1, 16);
    for (int kind = 0; kind <= 12; ++kind)
        for (int number = 0; number <= kMaxSignsPerKind; ++number)
            for (int part = 1; part <= parts; ++part) {
                const RepeatEntry& e = m.repeatEntry(kind, number, 1, part);
                // Kinds 0 to 8 with numbers 0 to 32 do not start out as zeros: they hold the first
                // column and the part's number less one. For kind 2, number 5, part 3, the
                // untouched entry is 0, FirstColumn, 0, 2.
                const bool prefilled = kind <= 8 && number <= 32;
                const RepeatEntry def{{0, static_cast<int16_t>(prefilled ? m.FirstColumn : 0), 0,
                                       static_cast<int16_t>(prefilled ? part - 1 : 0)}};
                // An entry equal to its starting value is left out, which keeps the list to what
                // the compile changed.
                if (e.v == def.v) continue;
                std::printf("repeat %d %d %d %d %d %d %d\n", kind, number, part, e.v[0], e.v[1], e.v[2], e.v[3]);
            }
    // Warnings go to stderr, apart from the tables on stdout, and do not alter the exit code.
    for (const CompileWarning& w : CompileWarnings())
        std::fprintf(stderr, "warning: part %d holds more than %d signs of kind %d; the one at line %d column %d is not numbered\n",
                     w.part, kMaxSignsPerKind, w.kind, w.line, w.column);
    // A partial load still prints its values but ends with 1, so a test can tell it from a full
    // one.
    return r == LoadResult::Loaded ? 0 : 1;
}

// The Standard MIDI File the export command writes, without its windows.  The
// texts given (box -> text) go through the export texts window's rules, as
// if typed there; the others keep the score's own.
static int exportMidi(const QString& in, const QString& out, const std::map<int, QString>& texts) {
    const LoadResult r = LoadMus(in);
    std::fprintf(stderr, "Load %s\n", resultName(r));
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return 1;
    // With no texts given the boxes are not touched at all. Otherwise they are loaded first, so
    // that confirm also has the score's own text for each box that was not named.
    if (!texts.empty()) {
        ExportTexts boxes;
        boxes.load();
        // The map runs in the order of the box numbers, not of the command line. A result that
        // differs from the given text means the box did not take it.
        for (const auto& [box, text] : texts)
            if (boxes.change(box, text) != text)
                std::fprintf(stderr, "text too long for the export, kept: \"%s\"\n", boxes.text(box).toUtf8().constData());
        boxes.confirm();
    }
    // The writer's error box goes to stderr.
    struct ErrorsToStderr : Prompts {
        PromptAnswer ask(const QString& text, const QString&, PromptButtons, PromptIcon, int) override {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return PromptAnswer::Ok;
        }
    };
    // Must be in place before WriteMidiFile, whose box would otherwise go to the prompts set
    // earlier.
    setPrompts(std::make_shared<ErrorsToStderr>());
    model().Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    // Failure comes in two ways, a false result or an exception. Both end with 3, and the
    // exception's description is printed here.
    try {
        return WriteMidiFile(out) ? 0 : 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", ExportErrorDescription(e).toLocal8Bit().constData());
        return 3;
    }
}

namespace {
struct VerbEntry {
    QString usage;
    lumitool::VerbFn run;
};
// The map is a static inside the function because verbs register while static objects are being
// set up, in an order between source files that the language does not fix. The first call creates
// it, whichever file that comes from.
std::map<QString, VerbEntry>& verbs() {
    static std::map<QString, VerbEntry> v;
    return v;
}
}  // namespace

// The result exists only so that LUMITOOL_VERB can call this from the initializer of a static. A
// second verb of the same name replaces the first.
int lumitool::registerVerb(const char* name, const char* usage, VerbFn run) {
    verbs()[QString::fromUtf8(name)] = {QString::fromUtf8(usage), std::move(run)};
    return 0;
}

// The map keeps the verbs sorted by name, so the list does not depend on the order of
// registration.
static int usage() {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, v] : verbs()) std::fprintf(stderr, "  lumitool %s\n", v.usage.toUtf8().constData());
    return 2;
}

// Here the load result goes to stdout as part of the dump, and the model is printed even after a
// failed load.
LUMITOOL_VERB("dump", "dump IN          print the model after reading a score file") {
    if (args.size() != 1) return kUsage;
    const LoadResult r = LoadMus(args[0]);
    std::printf("Load %s\n", resultName(r));
    const QByteArray d = dumpModel();
    std::fwrite(d.constData(), 1, static_cast<size_t>(d.size()), stdout);
    return r == LoadResult::Loaded ? 0 : 1;
}

// A partly loaded score is written too, but the exit code is then 1. After a failed load or an
// unknown version OUT is not touched.
LUMITOOL_VERB("resave", "resave IN OUT    read a score file, write it in the current version") {
    if (args.size() != 2) return kUsage;
    const LoadResult r = LoadMus(args[0]);
    std::fprintf(stderr, "Load %s\n", resultName(r));
    if (r == LoadResult::UnknownVersion || r == LoadResult::Failed) return 1;
    QString why;
    if (!SaveMus(args[1], &why)) {
        // encodeFileName turns the name back into bytes, the reverse of what main did to the
        // arguments.
        std::fprintf(stderr, "Save failed: %s: %s\n", encodeFileName(args[1]).constData(), why.toUtf8().constData());
        return 3;
    }
    return r == LoadResult::Loaded ? 0 : 1;
}

LUMITOOL_VERB("render", "render IN OUT.png|OUT.pdf [--first-row N]\n"
                        "                   draw the four display rows the main window shows\n"
                        "                   (a .pdf draws them through the printer path)") {
    if (args.size() == 2) return render(args[0], args[1], 0);
    // The option is accepted only after both names. Text that is not a number reads as row 0.
    if (args.size() == 4 && args[2] == QLatin1String("--first-row")) return render(args[0], args[1], args[3].toInt());
    return kUsage;
}

LUMITOOL_VERB("compile", "compile [--export] IN\n"
                         "                   compile for playback (or MIDI export) and print every\n"
                         "                   note's values and the repeat table") {
    if (args.size() == 1) return compile(args[0], false);
    if (args.size() == 2 && args[0] == QLatin1String("--export")) return compile(args[1], true);
    return kUsage;
}

LUMITOOL_VERB("export", "export IN OUT.mid [--title T --copyright C --info I]\n"
                        "                   write the score as a Standard MIDI File; a text not\n"
                        "                   given keeps the score's own") {
    // IN and OUT are followed by pairs of option and text, so the count is even; an odd one means
    // an option without its text.
    if (args.size() < 2 || args.size() % 2 != 0) return kUsage;
    std::map<int, QString> texts;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        int box = -1;
        if (option == QLatin1String("--title")) box = ExportTexts::Title;
        else if (option == QLatin1String("--copyright")) box = ExportTexts::Copyright;
        else if (option == QLatin1String("--info")) box = ExportTexts::Info;
        // An unknown option leaves box at -1; an option given twice is refused too.
        if (box < 0 || texts.count(box)) return kUsage;
        texts[box] = args[i + 1];
    }
    return exportMidi(args[0], args[1], texts);
}

LUMITOOL_VERB("atlas", "atlas OUT.png    write the glyph atlas picture") {
    if (args.size() != 1) return kUsage;
    return writeAtlas(args[0]);
}

LUMITOOL_VERB("icons", "icons OUT.png    write a sheet of the palette and command pictures with their keys") {
    if (args.size() != 1) return kUsage;
    return writeIcons(args[0]);
}

LUMITOOL_VERB("glyphs", "glyphs OUT.pdf   print every glyph of both music fonts with its code") {
    if (args.size() != 1) return kUsage;
    return writeGlyphSheet(args[0]);
}

LUMITOOL_VERB("newscore", "newscore OUT     save a new empty score") {
    if (args.size() != 1) return kUsage;
    // startModel has already made the new score, so there is nothing to do but save it.
    return SaveMus(args[0]) ? 0 : 3;
}

#ifndef LUMITOOL_ALL_VERBS
// A verb this tool does not hold (the windows' verbs, the usage of them all)
// is run by lumitool-all beside it, with the same arguments.
static void runAllVerbs(char** argv) {
    char self[4096];
    // readlink writes no closing zero, so one byte of the buffer is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    std::string all(self);
    const size_t slash = all.rfind('/');
    // Keeps the path up to and including the last slash: "/opt/x/lumitool" becomes
    // "/opt/x/lumitool-all".
    all = all.substr(0, slash + 1) + "lumitool-all";
    // On success the process is replaced and this call does not return, so the message below
    // appears only on failure.
    execv(all.c_str(), argv);
    std::fprintf(stderr, "cannot run %s: %s\n", all.c_str(), std::strerror(errno));
}
#endif

int main(int argc, char** argv) {
#ifndef LUMITOOL_ALL_VERBS
    // Decided before Qt starts, as the other program sets up its own. The 2 is returned only when
    // that program could not be run.
    if (argc < 2 || !verbs().count(QString::fromLocal8Bit(argv[1]))) {
        runAllVerbs(argv);
        return 2;
    }
#endif
    // Has to come before the QApplication, which picks its platform as it is built. With no
    // display named and no platform chosen, the offscreen one lets the tool run without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments as given: Qt would take the ones that look like its own
    // options, and turn names that are not UTF-8 into text it cannot give back.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << decodeFileName(QByteArray(argv[i]));
    // Qt is told of the program name alone. QApplication keeps a reference to this count, so it is
    // declared before app and outlives it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (args.size() < 2) return usage();
    auto it = verbs().find(args[1]);
    if (it == verbs().end()) return usage();
    // These verbs write files only: the repaints they run (a new score, a
    // loaded or imported one) change the model as the editor's do, but no one
    // sees their window or atlas pixels, so none are drawn.
    if (args[1] == QLatin1String("import") || args[1] == QLatin1String("print")) drawing().unseenWindow = true;
    // Needs the QApplication for its fonts and comes after unseenWindow is set, because the new
    // score already causes a repaint.
    startModel();
    const int rc = it->second.run(args.mid(2));
#ifndef LUMITOOL_ALL_VERBS
    // The usage of every verb, the windows' too.
    if (rc == kUsage) {
        // Passes the program name and no verb, the form that main answers with the usage.
        char* alone[] = {argv[0], nullptr};
        runAllVerbs(alone);
    }
#endif
    // kUsage is a mark between verbs and main; the process itself ends with 2.
    return rc == kUsage ? usage() : rc;
}
