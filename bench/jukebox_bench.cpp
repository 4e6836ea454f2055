// The jukebox's song player: from a click on a song to its first note handed
// to the output, and the process's CPU while a song plays with the jukebox's
// 500 ms poll running.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>

#include "instruments/jukebox.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "platform/files.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

using namespace lumi;

namespace {

// A song of 'notes' quarter notes at 120 per minute, one track.
QString writeSong(const QString& path, int notes) {
    QByteArray trk;
    for (int i = 0; i < notes; ++i) {
        // The byte counts are passed because each of these literals holds a zero byte or is raw
        // data; a plain string would end at the first zero. Delta 0 starts the note right after
        // the last release.
        trk += QByteArray("\0\x90", 2) + char(60 + i % 12) + char(100);
        // The delta bytes 83 60 make 3 * 128 + 96 = 480 ticks, one quarter, before the note-off.
        trk += QByteArray("\x83\x60\x80", 3) + char(60 + i % 12) + char(0);
    }
    trk += QByteArray("\0\xFF\x2F\0", 4);
    // Format 0, one track, 0x01E0 = 480 ticks a quarter. No tempo event follows, so the MIDI
    // default of 120 a minute holds and a note lasts 500 ms.
    QByteArray file("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);
    file += "MTrk";
    const quint32 n = static_cast<quint32>(trk.size());
    // The track length goes high byte first: 8 notes of 9 bytes and the 4-byte end make 76,
    // written 00 00 00 4C.
    file += char(n >> 24);
    file += char(n >> 16);
    file += char(n >> 8);
    file += char(n);
    file += trk;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    return path;
}

// Counts afresh on every call. A note-on with velocity 0 is a release and is left out.
int noteOns(const RecordingOut& out) {
    int n = 0;
    for (const auto& m : out.messages()) n += (msgStatus(m.msg) & 0xF0) == 0x90 && msgData2(m.msg) > 0;
    return n;
}

// User plus system time of the whole process, so work done on other threads counts too.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_ClickToFirstNote(benchmark::State& state) {
    QTemporaryDir dir;
    writeSong(dir.filePath(QStringLiteral("song.mid")), 8);
    auto rec = std::make_unique<RecordingOut>();
    // Taken before the ownership moves away; it serves until another output is set at the end.
    RecordingOut* out = rec.get();
    setMidiOut(std::move(rec));
    auto device = makeMidiFilePlayer();
    auto control = makeMidiFilePlayer();
    Jukebox box(*device, *control);
    box.Dir1_Change(dir.path());
    for (auto _ : state) {
        out->clear();
        // The wait below sleeps and runs no event loop. Without a note it gives up after 2000 ms,
        // and that time is reported.
        QElapsedTimer t;
        t.start();
        box.mnuSounds_Click(0);
        while (noteOns(*out) == 0 && t.elapsed() < 2000) QThread::usleep(100);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        control->close();
    }
    setMidiOut(std::make_unique<NullOut>());
}

void BM_CpuWhileASongPlays(benchmark::State& state) {
    QTemporaryDir dir;
    writeSong(dir.filePath(QStringLiteral("long.mid")), 200);
    setMidiOut(std::make_unique<RecordingOut>());
    auto device = makeMidiFilePlayer();
    auto control = makeMidiFilePlayer();
    Jukebox box(*device, *control);
    box.Dir1_Change(dir.path());
    box.SSCommand5_Click();  // continuous play: the poll starts and watches the song
    // Declared after box, so it is destroyed first and its callback cannot outlive box.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&box] { box.Timer1_Timer(); });
    poll.start(500);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += cpuSeconds() - c0;
        wall += double(t.elapsed()) / 1000;
    }
    // 0.1 s of processor time over 5 s gives 2; several busy threads can push it above 100.
    state.counters["cpu_percent_of_a_core"] = 100 * cpu / wall;
    box.SSCommand5_Click();
    setMidiOut(std::make_unique<NullOut>());
}

}  // namespace

BENCHMARK(BM_ClickToFirstNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CpuWhileASongPlays)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    setProgramFolderForTesting(home.path());
    resetModel();
    InitMessageTable();
    InitGlobals();
    setPrompts(std::make_shared<ScriptedPrompts>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
