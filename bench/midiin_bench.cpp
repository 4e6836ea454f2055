// Live entry from a MIDI keyboard, end to end on the UI thread: a note-on
// injected as the device's thread would queue it, drained, converted into
// the score and the affected columns repainted on the window's picture.
// Reports the median and 99th percentile over 1000 notes, and the UI thread's
// CPU while a device thread sends 50 notes a second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "drawing/drawing.h"
#include "midiin/converter.h"
#include "midiin/midiinput.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/midiin.h"
#include "platform/midiout.h"

using namespace lumi;

namespace {

std::unique_ptr<ImageSurface> window;
// Not owned: setMidiIn takes the device, and each buildScore points this at a new one.
InjectedMidiIn* input = nullptr;

void buildScore() {
    Fonts::registerMusicFonts();
    resetModel();
    setServices(std::make_shared<DrawingServices>());
    InitMessageTable();
    InitGlobals();
    Newclear();
    window = std::make_unique<ImageSurface>(800, 600);
    // Each buildScore makes a new window, so the drawing code must be pointed at it again before
    // anything paints.
    drawing().mainWindow = window.get();
    BuildGlyphAtlas();
    auto in = std::make_unique<InjectedMidiIn>(QStringList{QStringLiteral("Keys")});
    input = in.get();
    setMidiIn(std::move(in));
    input->open(0);
    input->start();
    setMidiOut(std::make_unique<NullOut>());
    midiOut().open();
    resetConverterState();
    转换乐谱初始化();
    setMidiInReceiving(true);
}

// Takes a copy, so the caller's order survives the sort. The index is rounded down: for 1000
// values 0.99 * 999 = 989.01 picks index 989. Needs at least one value.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Counts the calling thread alone, so it must be read on the UI thread; the device thread's work
// stays out.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_NoteOnToRepaint(benchmark::State& state) {
    buildScore();
    // The program's clock moves only by the advances below, 700 ms from one note-on to the next,
    // while QElapsedTimer measures real time.
    auto clock = std::make_shared<ManualClock>(1000);
    setSystemClock(clock);
    static const unsigned char keys[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        const unsigned char key = keys[i++ % 10];
        clock->advance(300);
        QElapsedTimer t;
        t.start();
        input->inject({0x90, key, 100});
        drainMidiIn();
        const double took = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // The library wants seconds, the counters milliseconds.
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
        // The release (its final write) is not part of the note-on's time.
        clock->advance(400);
        input->inject({0x80, key, 0});
        drainMidiIn();
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    // The next benchmark runs in real time and never advances a manual clock, so this one must not
    // stay in place.
    setSystemClock(nullptr);
}

void BM_UiCpuAt50NotesPerSecond(benchmark::State& state) {
    buildScore();
    // Nothing below calls drainMidiIn, so the notes reach the converter only through this wake-up
    // and the running event loop.
    connectMidiInWake();
    for (auto _ : state) {
        QEventLoop loop;
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // 100 notes, one every 20 ms, each held 10 ms.
        std::thread device([&] {
            // 100 * 20 ms is about 2 s of playing, over the twelve keys 60 to 71.
            for (int n = 0; n < 100; ++n) {
                const unsigned char key = static_cast<unsigned char>(60 + n % 12);
                input->inject({0x90, key, 100});
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                input->inject({0x80, key, 0});
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Queued, so that quit runs on the loop's own thread. A direct call made before exec
            // had started would be lost.
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        // The thread uses loop by reference, so it must end before loop is destroyed.
        device.join();
        // Handles what is still queued after the quit, so that its cost is counted too.
        QCoreApplication::processEvents();
        const double cpu = threadCpuSeconds() - cpu0;
        state.counters["ui_cpu_percent"] = 100.0 * cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
    }
}

}  // namespace

// Manual time keeps the release out of the result; the fixed count gives the percentiles their
// 1000 values.
BENCHMARK(BM_NoteOnToRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1000);
BENCHMARK(BM_UiCpuAt50NotesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    setProgramFolderForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The devices and the window are globals that would outlive app, so they are let go while it
    // still exists. input must not be used from here on.
    setMidiIn(nullptr);
    setMidiOut(nullptr);
    window.reset();
    return 0;
}
