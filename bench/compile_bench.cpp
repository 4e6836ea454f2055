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
#include "platform/files.h"
#include "playback/compiler.h"

using namespace lumi;

namespace {

void buildLargestScore() {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
    Model& m = model();
    m.Settings[S::VoiceCount] = 16;
    m.Settings[S::LastLine] = kLastLineMax;
    ensureGridLines(kLastLineMax + 16);
    for (int l = 0; l <= kLastLineMax; ++l) {
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            ScoreCell& n = m.ScoreGrid(c, Row::Melody, l);
            n.Code = CellCode::Note;
            n.Degree = static_cast<uint8_t>(1u << (c % 7));
            n.Aux = static_cast<uint8_t>(60 + c % 12);
            m.ScoreGrid(c, Row::Melody - 1, l).Code = CellCode::OctaveUp1;
            m.ScoreGrid(c, Row::DurationMarks, l).Code = CellCode::DurationLine1;
            int filled = 3;
            if (c % 8 == 0) {
                m.ScoreGrid(c, Row::BarRow, l).Code = CellCode::BarLine;
                ++filled;
            }
            m.ScoreGrid(c, Row::FillCounter, l).Code = static_cast<int16_t>(filled);
        }
    }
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
