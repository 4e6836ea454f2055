// Compiling the largest score the format allows, for playback and for MIDI
// export: 16 parts, lines 0..1991, every column of every line holding a note
// with its octave dot and duration line, a bar line every eighth column.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "largest_score.h"
#include "platform/files.h"
#include "playback/compiler.h"

using namespace lumi;

namespace {

void buildLargestScore() {
    bench::buildLargestScore({.texts = false, .barEvery = 8});
    Model& m = model();
    m.Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
}

void BM_CompilePlayback(benchmark::State& state) {
    buildLargestScore();
    for (auto _ : state) CompilePlayback();
    state.counters["notes"] = static_cast<double>((kLastLineMax + 1) * (model().ColumnLimit - model().FirstColumn));
}

void BM_CompileExport(benchmark::State& state) {
    buildLargestScore();
    for (auto _ : state) CompileExport();
}

}  // namespace

BENCHMARK(BM_CompilePlayback)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompileExport)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setProgramFolderForTesting(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
