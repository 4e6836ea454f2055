// Reading and converting a Standard MIDI File of 16 tracks and 20,000 notes
// (eighths, quarters and dotted quarters, 480 ticks a quarter, 4/4), through
// the whole import of the menu command without its windows.  Reports the
// time, the peak resident memory, and the import against a plain read of
// the file's bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <unistd.h>

#include "midiin/midiimport.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/files.h"
#include "platform/prompts.h"

using namespace lumi;

namespace {

QString midPath;
// Mean time of a plain read in ms. BM_PlainRead sets it and BM_ImportMidiFile divides by it; it
// stays 0 if the first did not run.
double plainMs = 0;
long startPeakKb = 0;  // before any import: the new score and the program's own

// The high-water mark, in kilobytes on Linux. It never falls, so a later reading includes all
// earlier peaks.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The lowest n bytes of v, high byte first: be(480, 2) gives 01 E0.
QByteArray be(uint32_t v, int n) {
    QByteArray b;
    for (int i = n - 1; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// Seven bits a byte, built from the last byte backwards; all but the last carry the top bit. 700 =
// 5 * 128 + 60 gives 85 3C, and 0 still gives one byte.
QByteArray varLen(uint32_t v) {
    QByteArray b;
    b.prepend(static_cast<char>(v & 0x7F));
    while (v >>= 7) b.prepend(static_cast<char>((v & 0x7F) | 0x80));
    return b;
}

QByteArray buildFile() {
    constexpr int kTracks = 16, kNotesPerTrack = 1250;
    // Format 1; the track count is one higher for the conductor track, which holds no notes.
    QByteArray f = QByteArray("MThd") + be(6, 4) + be(1, 2) + be(kTracks + 1, 2) + be(480, 2);
    const QByteArray conductor = QByteArray::fromHex("00FF580404021808" "00FF510307A120" "00FF59020100" "00FF2F00");
    f += QByteArray("MTrk") + be(conductor.size(), 4) + conductor;
    // An eighth is 240 ticks. The track number shifts the start in this cycle, so neighbouring
    // tracks do not move in step.
    const int lengths[] = {240, 240, 480, 720, 240, 480};
    for (int t = 0; t < kTracks; ++t) {
        QByteArray ev = QByteArray::fromHex("00C0") + QByteArray(1, static_cast<char>(t));
        for (int n = 0; n < kNotesPerTrack; ++n) {
            // 7 and 24 share no factor, so a track visits all 24 keys before one repeats. The keys
            // run from 48 to 48 + 15 + 23 = 86.
            const int key = 48 + t + (n * 7) % 24;
            const int len = lengths[(n + t) % 6];
            // The remainder keeps to channels 0 to 8, short of the percussion channel 9; tracks 9
            // to 15 share channels 0 to 6.
            ev += varLen(0) + QByteArray(1, static_cast<char>(0x90 | (t % 9))) + QByteArray(1, static_cast<char>(key)) +
                  QByteArray(1, 80);
            // A played note: released a little early.
            ev += varLen(static_cast<uint32_t>(len - 20)) + QByteArray(1, static_cast<char>(key)) + QByteArray(1, 0);
            // The release above has no status byte: it runs on under the note-on's, with velocity
            // 0. This controller event fills the last 20 ticks, so an eighth takes 220 + 20 = 240,
            // and it ends the running status, which is why each note-on writes its own.
            ev += varLen(20) + QByteArray::fromHex("B00740");
        }
        ev += QByteArray::fromHex("00FF2F00");
        f += QByteArray("MTrk") + be(ev.size(), 4) + ev;
    }
    return f;
}

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        QFile f(midPath);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    // The library may call this function several times while it looks for an iteration count, so
    // the sum starts again each time.
    plainMs = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        QFile f(midPath);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
        // Nanoseconds over 5e6 are milliseconds divided by the five reads, so the sum is already
        // the mean.
        plainMs += static_cast<double>(t.nsecsElapsed()) / 5e6;
    }
    state.counters["file_KB"] = static_cast<double>(QFile(midPath).size()) / 1024.0;
}

void BM_ImportMidiFile(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const MidiImportOutcome out = ImportMidiFile(midPath);
        ms += static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (!out.placed) state.SkipWithError("nothing placed");
    }
    ms /= static_cast<double>(state.iterations());
    state.counters["import_over_plain_read"] = plainMs > 0 ? ms / plainMs : 0;
    state.counters["nodes"] = static_cast<double>(midiImport().pool.size());
    state.counters["score_lines"] = model().Settings.whole(S::LastLine);
    state.counters["peak_RSS_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
    state.counters["peak_before_MB"] = static_cast<double>(startPeakKb) / 1024.0;
}

}  // namespace

// Must stay registered ahead of the import, which needs its result; benchmarks run in order of
// registration.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setProgramFolderForTesting(dir.path());
    // Answers each prompt with Ok at once, so the import never waits for a person.
    struct Silent : Prompts {
        PromptAnswer ask(const QString&, const QString&, PromptButtons, PromptIcon, int) override { return PromptAnswer::Ok; }
    };
    setPrompts(std::make_shared<Silent>());
    InitMessageTable();
    InitGlobals();
    Newclear();
    midPath = dir.path() + QStringLiteral("/bench.mid");
    QFile f(midPath);
    f.open(QIODevice::WriteOnly);
    f.write(buildFile());
    // Closed here because f lives until main returns, and the benchmarks must find all the bytes
    // on disk.
    f.close();
    startPeakKb = peakRssKb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
