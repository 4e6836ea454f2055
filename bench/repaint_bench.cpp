// A full repaint of the four shown display rows of a 16-part system whose
// every column holds a note with its octave dot and duration line, on the
// window's backing picture; the same on the largest score, whose bar lines
// are settings markers; and the printer path on a PDF page.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "drawing/drawing.h"
#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/newscore.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "largest_score.h"

using namespace lumi;

namespace {

std::unique_ptr<ImageSurface> window;

void buildScore() {
    Fonts::registerMusicFonts();
    resetModel();
    setServices(std::make_shared<DrawingServices>());
    InitMessageTable();
    InitGlobals();
    Newclear();
    Model& m = model();
    m.Settings[S::VoiceCount] = 16;
    m.Settings[S::LastLine] = 31;
    m.Settings[S::HideInstrumentNames] = 0;
    ensureGridLines(64);
    for (int l = 0; l <= 31; ++l) {
        m.lineText(l) = QStringLiteral("歌詞 %1").arg(l);
        for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) {
            ScoreCell& n = m.ScoreGrid(c, Row::Melody, l);
            n.Code = (c % 4 == 0) ? CellCode::GroupFirst : (c % 4 == 3) ? CellCode::GroupLast : CellCode::GroupInner;
            n.Degree = static_cast<uint8_t>(1u << (c % 7));
            m.ScoreGrid(c, Row::Melody - 1, l).Code = CellCode::OctaveUp1;
            m.ScoreGrid(c, Row::DurationMarks, l).Code = CellCode::DurationLine1;
            int filled = 3;
            if (c % 14 == 0) {
                m.ScoreGrid(c, Row::BarRow, l).Code = CellCode::BarLine;
                ++filled;
            }
            m.ScoreGrid(c, Row::FillCounter, l).Code = static_cast<int16_t>(filled);
        }
    }
    window = std::make_unique<ImageSurface>(800, 600);
    drawing().mainWindow = window.get();
    BuildGlyphAtlas();
}

void BM_FullRepaint(benchmark::State& state) {
    buildScore();
    for (auto _ : state) Drawwn(0);
    state.counters["ms_per_repaint"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The largest score: 16 parts, lines 0..1991, a note in every column, a bar
// line (a settings marker) every eighth column and a text on every line.
void BM_FullRepaintLargestScore(benchmark::State& state) {
    Fonts::registerMusicFonts();
    bench::buildLargestScore({.texts = false, .barEvery = 8});
    setServices(std::make_shared<DrawingServices>());
    Model& m = model();
    m.Settings[S::HideInstrumentNames] = 0;
    for (int l = 0; l <= kLastLineMax; ++l) m.lineText(l) = QStringLiteral("歌詞 %1").arg(l);
    window = std::make_unique<ImageSurface>(800, 600);
    drawing().mainWindow = window.get();
    BuildGlyphAtlas();
    Drawwn(0);
    for (auto _ : state) Drawwn(0);
    state.counters["ms_per_repaint"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What a repaint paid on every call before the markers were numbered only
// after a change: one numbering of the largest score's markers.
void BM_NumberMarkersOfLargestScore(benchmark::State& state) {
    bench::buildLargestScore({.texts = false, .barEvery = 8});
    for (auto _ : state) {
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
    }
}

void BM_ThreeColumnRepaint(benchmark::State& state) {
    buildScore();
    for (auto _ : state) Drawwn(20);
}

void BM_PrinterRepaint(benchmark::State& state) {
    buildScore();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter pdf(dir.path() + QStringLiteral("/page.pdf"));
        pdf.setResolution(600);
        PrinterSurface printer(&pdf);
        drawing().OutputDevice = &printer;
        model().PrintMode = 1;
        Drawwn(0);
        model().PrintMode = 0;
        drawing().OutputDevice = nullptr;
        printer.finish();
    }
}

}  // namespace

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintLargestScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberMarkersOfLargestScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeColumnRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrinterRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    setProgramFolderForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    return 0;
}
