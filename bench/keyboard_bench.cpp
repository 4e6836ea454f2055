// The electronic keyboard's speed: a key press until its note-on reaches the
// MIDI output (median and 99th percentile), the audio latency the FluidSynth
// output runs with, and the CPU the accompaniment costs while it plays.
#include <benchmark/benchmark.h>

#include <fluidsynth.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "instruments/keyboard.h"
#include "instruments/recordlogs.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/files.h"
#include "platform/midiout.h"

using namespace lumi;
using Steady = std::chrono::steady_clock;

namespace {

// Stamps the moment a note-on arrives, then hands it on.
class StampingOut : public MidiOut {
public:
    explicit StampingOut(std::unique_ptr<MidiOut> inner) : inner_(std::move(inner)) {}
    int open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    void shortMsg(uint32_t msg) override {
        if ((msg & 0xF0) == 0x90 && msgData2(msg) > 0) arrived = Steady::now();
        inner_->shortMsg(msg);
    }
    void allNotesOff() override { inner_->allNotesOff(); }
    void reset() override { inner_->reset(); }
    Steady::time_point arrived;

private:
    std::unique_ptr<MidiOut> inner_;
};

void startModel() {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
    resetKeyboardState();
    预定();
    loadLayoutFile(1);
}

std::unique_ptr<MidiOut> fluidToFile(const QString& wav) {
    auto f = std::make_unique<FluidSynthOut>();
    f->setAudioDriver(QStringLiteral("file"));
    f->setAudioFile(wav);
    return f;
}

void keyToNoteOn(benchmark::State& state, std::unique_ptr<MidiOut> inner) {
    startModel();
    auto out = std::make_unique<StampingOut>(std::move(inner));
    StampingOut* stamp = out.get();
    setMidiOut(std::move(out));
    if (midiOut().open() != kMidiOutOk) {
        state.SkipWithError("the output did not open");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Steady::now();
        FORMDZQ_KeyDown('Z', 0);
        us.push_back(std::chrono::duration<double, std::micro>(stamp->arrived - t0).count());
        FORMDZQ_KeyUp('Z', 0);
        // The recording grows with every note; keep it to its first blocks.
        if (eventCount() > 20000) emptyKeyboardLogs();
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["goal_us"] = 1000;
    setMidiOut(nullptr);
}

void BM_KeyToNoteOn_NullOut(benchmark::State& state) { keyToNoteOn(state, std::make_unique<NullOut>()); }

void BM_KeyToNoteOn_FluidSynth(benchmark::State& state) {
    QTemporaryDir dir;
    keyToNoteOn(state, fluidToFile(dir.filePath(QStringLiteral("keys.wav"))));
}

// The audio buffers FluidSynthOut asks for, at FluidSynth's sample rate.
void BM_FluidSynthAudioLatency(benchmark::State& state) {
    fluid_settings_t* s = new_fluid_settings();
    const int period = FluidSynthOut::kAudioPeriodSize, periods = FluidSynthOut::kAudioPeriods;
    double rate = 0;
    fluid_settings_getnum(s, "synth.sample-rate", &rate);
    delete_fluid_settings(s);
    for (auto _ : state) benchmark::DoNotOptimize(period);
    state.counters["period_size"] = period;
    state.counters["periods"] = periods;
    state.counters["sample_rate"] = rate;
    state.counters["latency_ms"] = rate > 0 ? 1000.0 * period * periods / rate : 0;
    state.counters["goal_ms"] = 12;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The synthesizer of the FluidSynth output, rendered in real time by a timer
// the way an audio driver pulls it (the "file" driver renders as fast as it
// can, so it cannot stand in for a sound card here).
class PacedSynthOut : public MidiOut {
public:
    PacedSynthOut() {
        settings_ = new_fluid_settings();
        synth_ = new_fluid_synth(settings_);
        ok_ = fluid_synth_sfload(synth_, FluidSynthOut::defaultSoundFont().toLocal8Bit().constData(), 1) != FLUID_FAILED;
    }
    ~PacedSynthOut() override {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    int open() override { return ok_ ? kMidiOutOk : kMidiOutError; }
    void close() override {}
    bool isOpen() const override { return ok_; }
    void shortMsg(uint32_t m) override {
        const int ch = m & 0x0F, d1 = msgData1(m), d2 = msgData2(m);
        switch (m & 0xF0) {
            case 0x90: d2 ? fluid_synth_noteon(synth_, ch, d1, d2) : fluid_synth_noteoff(synth_, ch, d1); break;
            case 0x80: fluid_synth_noteoff(synth_, ch, d1); break;
            case 0xB0: fluid_synth_cc(synth_, ch, d1, d2); break;
            case 0xC0: fluid_synth_program_change(synth_, ch, d1); break;
            default: break;
        }
    }
    void allNotesOff() override {}
    void reset() override {}
    void render(int frames) {
        buffer_.resize(static_cast<size_t>(frames) * 2);
        fluid_synth_write_s16(synth_, frames, buffer_.data(), 0, 2, buffer_.data(), 1, 2);
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    bool ok_ = false;
    std::vector<int16_t> buffer_;
};

// The accompaniment at 4/4 and tempo 120 for five seconds on the event loop:
// the process's CPU time over the wall time, with a silent output (the
// keyboard's own share) and with the synthesizer rendering 44.1 kHz audio.
void accompanimentCpu(benchmark::State& state, bool synth) {
    startModel();
    PacedSynthOut* paced = nullptr;
    if (synth) {
        auto p = std::make_unique<PacedSynthOut>();
        paced = p.get();
        setMidiOut(std::move(p));
    } else {
        setMidiOut(std::make_unique<NullOut>());
    }
    if (midiOut().open() != kMidiOutOk) {
        state.SkipWithError("the output did not open");
        return;
    }
    setSlider(Slider::Tempo, 120);
    double percent = 0;
    for (auto _ : state) {
        QTimer beat, audio;
        beat.setTimerType(Qt::PreciseTimer);
        audio.setTimerType(Qt::PreciseTimer);
        beat.setInterval(accompInterval());
        QObject::connect(&beat, &QTimer::timeout, [] { FORMDZQ_Timer1(); });
        audio.setInterval(10);
        QObject::connect(&audio, &QTimer::timeout, [paced] {
            if (paced) paced->render(441);
        });
        beat.start();
        audio.start();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        percent = 100.0 * (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    }
    state.counters["cpu_percent_of_core"] = percent;
    state.counters["goal_percent"] = 3;
    setMidiOut(nullptr);
}

void BM_AccompanimentCpu_Silent(benchmark::State& state) { accompanimentCpu(state, false); }
void BM_AccompanimentCpu_Synth(benchmark::State& state) { accompanimentCpu(state, true); }

}  // namespace

BENCHMARK(BM_KeyToNoteOn_NullOut);
BENCHMARK(BM_KeyToNoteOn_FluidSynth);
BENCHMARK(BM_FluidSynthAudioLatency)->Iterations(1);
BENCHMARK(BM_AccompanimentCpu_Silent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccompanimentCpu_Synth)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    setProgramFolderForTesting(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
