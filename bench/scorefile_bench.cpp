// Writing and reading the largest score the format allows: 16 parts, lines
// 0..1991, every column of every line holding a note with its octave dot and
// duration line, a text on every tenth column.  Reports the times, the peak
// resident memory and the read time against a plain read plus code-page
// decoding of the same bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/codepage.h"
#include "largest_score.h"
#include "platform/files.h"

using namespace lumi;

namespace {

QTemporaryDir* tmp;
QString bigPath;
QByteArray bigBytes;

void buildLargestScore() { bench::buildLargestScore({.texts = true, .barEvery = 0}); }

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long currentRssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs first, while the process holds nothing else: the resident size of a new empty score.
void BM_NewScore(benchmark::State& state) {
    for (auto _ : state) {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
    }
    state.counters["RSS_MB"] = static_cast<double>(currentRssKb()) / 1024.0;
}

double plainMs = 0, readMs = 0;

void BM_Write(benchmark::State& state) {
    buildLargestScore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveMus(bigPath));
    }
    QFile f(bigPath);
    f.open(QIODevice::ReadOnly);
    bigBytes = f.readAll();
    state.counters["file_MB"] = static_cast<double>(bigBytes.size()) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void BM_PlainReadAndDecode(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray bytes;
        readWholeFile(bigPath, &bytes);
        benchmark::DoNotOptimize(CodePage::standard().decode(bytes));
    }
    plainMs = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QByteArray bytes;
        readWholeFile(bigPath, &bytes);
        benchmark::DoNotOptimize(CodePage::standard().decode(bytes));
        plainMs += static_cast<double>(t.nsecsElapsed()) / 3e6;
    }
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(LoadMus(bigPath));
        readMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
    }
    readMs /= static_cast<double>(state.iterations());
    state.counters["read_over_plain"] = plainMs > 0 ? readMs / plainMs : 0;
    state.counters["peak_RSS_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void BM_WriteAgain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SaveMus(bigPath + QStringLiteral(".again")));
    QFile a(bigPath + QStringLiteral(".again"));
    a.open(QIODevice::ReadOnly);
    state.counters["identical"] = a.readAll() == bigBytes ? 1 : 0;
}

// The save's bytes alone, without the file and the flush to disk.
void BM_WriteBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scoreFileBytes(nullptr));
}

// Letting the largest score go: what a new score or the next open costs first.
void BM_DropLargestScore(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        LoadMus(bigPath);
        state.ResumeTiming();
        resetModel();
    }
}

// The first load of the largest score in a process that never held one: a
// child forked after the file was written loads it once, so the time includes
// taking its storage fresh from the kernel, as opening a long score after the
// editor starts does.  Reported as the child measured it (wall time).
void BM_FirstLoadFreshProcess(benchmark::State& state) {
    resetModel();
    double sum = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        QElapsedTimer whole;
        whole.start();
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            InitMessageTable();
            InitGlobals();
            Newclear();
            QElapsedTimer t;
            t.start();
            LoadMus(bigPath);
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            if (write(fds[1], &ms, sizeof ms) != sizeof ms) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        double ms = 0;
        if (read(fds[0], &ms, sizeof ms) != sizeof ms) state.SkipWithError("the child did not report");
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(ms / 1000.0);
        sum += ms;
    }
    state.counters["load_ms"] = sum / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_NewScore)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainReadAndDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteAgain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DropLargestScore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstLoadFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tmp = &dir;
    setProgramFolderForTesting(dir.path());
    bigPath = dir.path() + QStringLiteral("/largest.mjp");
    // LUMI_BENCH_KEEP_LARGEST=PATH keeps a copy of the largest score written,
    // for whole-process figures (bench/long_score.py).
    const QString keep = qEnvironmentVariable("LUMI_BENCH_KEEP_LARGEST");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(bigPath, keep);
    }
    benchmark::Shutdown();
    return 0;
}
