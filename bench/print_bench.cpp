// The whole print run of the largest benchmark score into a PDF file (pages
// per second and peak memory), and the preview's page turn: one page picture
// at paper size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <sys/resource.h>

#include "largest_score.h"
#include "drawing/drawing.h"
#include "layout/pagesetup.h"
#include "layout/printing.h"
#include "platform/files.h"
#include "platform/fonts.h"

using namespace lumi;

namespace {

// Runs ahead of each timed loop, so building the score and its glyph atlas stays out of the
// measured time.
void buildScore() {
    Fonts::registerMusicFonts();
    bench::buildLargestScore({.texts = true, .barEvery = 8});
    setServices(std::make_shared<LayoutServices>());
    BuildGlyphAtlas();
}

// On Linux ru_maxrss counts kilobytes, so 204800 is returned as 200. It is the high-water mark of
// the whole process and never falls, so a later benchmark's figure includes what earlier ones
// reached.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_PrintRunToPdf(benchmark::State& state) {
    buildScore();
    model().Settings[S::LinesPerPage] = static_cast<float>(state.range(0));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        const PrintReport r = printToPdf(dir.filePath(QStringLiteral("score.pdf")), 0);
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
        pages += r.pages;
    }
    // The total over the iterations is divided back to pages per run, while the rate below divides
    // the same total by the measured time.
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_PreviewPageTurn(benchmark::State& state) {
    buildScore();
    int page = 0;
    const int pages = pageCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderPagePicture(page, page + 1));
        // Wraps to the first page after the last, so 3 pages turn as 0, 1, 2, 0.
        page = (page + 1) % pages;
    }
    state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_PrintRunToPdf)->Arg(8)->Arg(16)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Qt reads the platform name while QGuiApplication is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    setProgramFolderForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
