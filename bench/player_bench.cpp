// The live player on the real clock, resting between steps as the editor's
// window does: processor time per second of music and how far each note-on
// lands from the time the compiler gave it; and the resident memory of the
// FluidSynth output before and after a score of 16 instruments.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/midiout.h"
#include "model/settings_index.h"
#include "playback/channels.h"
#include "playback/compiler.h"
#include "playback/idlewait.h"
#include "playback/player.h"
#include "playback/transport.h"

using namespace lumi;

namespace {

// The editor's view of the player as far as timing goes: the same rest.
struct RestingView : PlayerView {
    IdleWait wait;
    void yield() override { QCoreApplication::processEvents(); }
    void idle(double realMs) override { wait.rest(realMs); }
};

struct PlayerServices : ModelServices {
    void SendProgramChanges(int part) override { lumi::SendProgramChanges(part); }
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double residentMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void note(int c, int line, int16_t mark) {
    Model& m = model();
    ScoreCell& n = m.ScoreGrid(c, Row::Melody, line);
    n.Code = CellCode::Note;
    n.Degree = static_cast<uint8_t>(1u << (c % 7));
    m.ScoreGrid(c, Row::FillCounter, line).Code += 1;
    if (mark) {
        m.ScoreGrid(c, Row::Melody + 1, line).Code = mark;
        m.ScoreGrid(c, Row::FillCounter, line).Code += 1;
    }
}

// parts parts over systems systems; part q plays notes of its own length, so
// that steps of different parts fall together and apart.
void buildScore(int parts, int systems, int notesPerLine, float tempo) {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::VoiceCount] = static_cast<float>(parts);
    s[S::LastLine] = static_cast<float>(parts * systems - 1);
    s[S::Tempo] = tempo;
    for (int p = 0; p < parts; ++p) s[S::PartProgram(p)] = static_cast<float>(p * 8);
    ensureGridLines(parts * systems + 16);
    fillSettingsRecord0FromSettings(true);
    // Sixteenths, eighths, quarters, halves: each part plays as long as the others.
    const int16_t marks[] = {CellCode::DurationLine2, CellCode::DurationLine1, 0, CellCode::Dash1};
    const int counts[] = {8, 4, 2, 1};
    for (int sys = 0; sys < systems; ++sys)
        for (int p = 0; p < parts; ++p) {
            const int kind = p % 4;
            const int n = notesPerLine * counts[kind] / 8;
            for (int i = 0; i < n; ++i) note(3 + i, sys * parts + p, marks[kind]);
        }
    s[S::MarkerCount] = 0;
    NumberSettingsMarkers();
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::min<double>(v.size() - 1, q * (v.size() - 1) + 0.5))];
}

// Four parts for about eight seconds into the recording output.
void BM_PlayFourPartsOnTheRealClock(benchmark::State& state) {
    std::vector<double> errors;
    double cpuPerMusicSecond = 0;
    for (auto _ : state) {
        buildScore(4, 2, 32, 120);
        RestingView view;
        setPlayerView(&view);
        setServices(std::make_shared<PlayerServices>());
        auto rec = std::make_unique<RecordingOut>();
        RecordingOut* out = rec.get();
        setMidiOut(std::move(rec));
        midiOut().open();

        // The compiled length of every note of every part, in order of play.
        CompilePlayback();
        std::map<int, std::vector<double>> lengths;  // channel -> durations
        const Model& m = model();
        for (int line = 0; line <= m.Settings.whole(S::LastLine); ++line)
            for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
                const ScoreCell& n = m.ScoreGrid.get(c, Row::Melody, line);
                if (n.Code == CellCode::Note) lengths[line % 4].push_back(n.Duration);
            }

        const double cpu0 = processSeconds();
        PlayCommand();
        const double cpu = processSeconds() - cpu0;

        std::map<int, std::vector<int64_t>> onsets;
        int64_t t0 = -1;
        for (const auto& msg : out->messages())
            if ((msgStatus(msg.msg) & 0xF0) == 0x90 && msgData2(msg.msg) > 0) {
                onsets[int(msgStatus(msg.msg) & 15)].push_back(msg.ms);
                if (t0 < 0 || msg.ms < t0) t0 = msg.ms;
            }
        double music = 0;
        for (auto& [channel, times] : onsets) {
            double expected = static_cast<double>(t0);
            const std::vector<double>& len = lengths[channel];
            for (size_t i = 0; i < times.size() && i < len.size(); ++i) {
                errors.push_back(static_cast<double>(times[i]) - expected);
                expected += len[i];
            }
            music = std::max(music, (expected - static_cast<double>(t0)) / 1000.0);
        }
        cpuPerMusicSecond = music > 0 ? cpu / music : 0;
        setMidiOut(std::make_unique<NullOut>());
        setServices(nullptr);
        setPlayerView(nullptr);
    }
    std::vector<double> absErrors;
    for (double e : errors) absErrors.push_back(std::abs(e));
    state.counters["cpu_ms_per_music_s"] = cpuPerMusicSecond * 1000.0;
    state.counters["onset_err_median_ms"] = percentile(errors, 0.5);
    state.counters["onset_err_p99_ms"] = percentile(absErrors, 0.99);
    state.counters["onset_err_max_ms"] = absErrors.empty() ? 0 : *std::max_element(absErrors.begin(), absErrors.end());
    state.counters["notes"] = static_cast<double>(errors.size());
}

// The FluidSynth output recording into a file: memory once open, and after a
// score whose 16 parts each use another instrument.
void BM_FluidSynthMemoryWithSixteenInstruments(benchmark::State& state) {
    if (!QFile::exists(FluidSynthOut::defaultSoundFont())) {
        state.SkipWithError("no General MIDI soundfont");
        return;
    }
    QTemporaryDir dir;
    double before = 0, opened = 0, played = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        auto fluid = std::make_unique<FluidSynthOut>();
        fluid->setAudioDriver(QStringLiteral("file"));
        fluid->setAudioFile(dir.filePath(QStringLiteral("bench.wav")));
        if (fluid->open() != kMidiOutOk) {
            state.SkipWithError("the FluidSynth output does not open");
            return;
        }
        opened = residentMegabytes();
        setMidiOut(std::move(fluid));
        buildScore(16, 1, 8, 240);
        RestingView view;
        setPlayerView(&view);
        setServices(std::make_shared<PlayerServices>());
        PlayCommand();
        played = residentMegabytes();
        setMidiOut(std::make_unique<NullOut>());
        setServices(nullptr);
        setPlayerView(nullptr);
    }
    state.counters["rss_before_open_MB"] = before;
    state.counters["rss_open_MB"] = opened;
    state.counters["rss_after_16_parts_MB"] = played;
}

// Forwards to the FluidSynth output and notes when each note-on has been
// taken on the player's thread, that is when it sounds.
struct TimedNotes : MidiOut {
    std::unique_ptr<FluidSynthOut> fluid;
    std::vector<double> pianoDone, drumDone;  // ms, in order of play
    static double nowMs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    int open() override { return fluid->open(); }
    void close() override { fluid->close(); }
    bool isOpen() const override { return fluid->isOpen(); }
    void allNotesOff() override { fluid->allNotesOff(); }
    void reset() override { fluid->reset(); }
    void readyPercussion() override { fluid->readyPercussion(); }
    void shortMsg(uint32_t msg) override {
        fluid->shortMsg(msg);
        if ((msgStatus(msg) & 0xF0) != 0x90 || msgData2(msg) == 0) return;
        if (msgStatus(msg) == 0x99) drumDone.push_back(nowMs());
        if (msgStatus(msg) == 0x90) pianoDone.push_back(nowMs());
    }
};

// A piano part and a percussion part (its key, the bass drum, is the part's
// program) playing quarters; the percussion part is one from the first bar
// (arg 0) or becomes one at the settings marker of the second bar (arg 1).
// Before playing, the editor's window ticks once, as it does every 56 ms
// while the score is open.  Reports how late the first and the second drum
// come against the beat the piano keeps.
void BM_FirstDrumNoteOfAScore(benchmark::State& state) {
    if (!QFile::exists(FluidSynthOut::defaultSoundFont())) {
        state.SkipWithError("no General MIDI soundfont");
        return;
    }
    const bool fromMarker = state.range(0) == 1;
    QTemporaryDir dir;
    std::vector<double> first, second;
    for (auto _ : state) {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        Model& m = model();
        SettingsArray& s = m.Settings;
        s[S::VoiceCount] = 2;
        s[S::LastLine] = 1;
        s[S::Tempo] = 240;
        s[S::PartProgram(0)] = 0;
        s[S::PartProgram(1)] = 36;
        s[S::DrumFlag(1)] = fromMarker ? 0 : 1;
        fillSettingsRecord0FromSettings(true);
        for (int line = 0; line <= 1; ++line) {
            for (int c : {2, 7}) {
                m.ScoreGrid(c, Row::BarRow, line).Code = CellCode::BarLine;
                m.ScoreGrid(c, Row::FillCounter, line).Code += 1;
            }
            for (int c = 3; c <= 6; ++c) note(c, line, 0);
            for (int c = 8; c <= 11; ++c) note(c, line, 0);
        }
        s[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        if (fromMarker) {
            // The records of the second bar's bar lines, whichever part meets its own first.
            SettingsRecord r = m.SettingsMarkers[0];
            r.DrumFlags(1) = 1;
            for (int line = 0; line <= 1; ++line)
                m.SettingsMarkers[static_cast<int>(m.ScoreGrid.get(7, Row::BarRow, line).Duration)] = r;
        }

        auto timed = std::make_unique<TimedNotes>();
        timed->fluid = std::make_unique<FluidSynthOut>();
        timed->fluid->setAudioDriver(QStringLiteral("file"));
        timed->fluid->setAudioFile(dir.filePath(QStringLiteral("bench.wav")));
        if (timed->open() != kMidiOutOk) {
            state.SkipWithError("the FluidSynth output does not open");
            return;
        }
        TimedNotes* out = timed.get();
        setMidiOut(std::move(timed));
        ReadyPercussionIfUsed(midiOut());  // the window's tick
        RestingView view;
        setPlayerView(&view);
        setServices(std::make_shared<PlayerServices>());
        PlayCommand();
        if (out->drumDone.size() != (fromMarker ? 4u : 8u) || out->pianoDone.size() != 8u) {
            state.SkipWithError("the score did not play as built");
            return;
        }
        // The beat as the piano keeps it from its second note on (the first may
        // be the late one); each drum's lateness is measured against its
        // beat's time on that grid.
        const double beat = (out->pianoDone[3] - out->pianoDone[1]) / 2;
        const size_t at = fromMarker ? 4 : 0;  // the beat of the first drum
        auto late = [&](size_t i) {
            return out->drumDone[i] - (out->pianoDone[1] + (static_cast<double>(at + i) - 1) * beat);
        };
        first.push_back(late(0));
        second.push_back(late(1));
        setMidiOut(std::make_unique<NullOut>());
        setServices(nullptr);
        setPlayerView(nullptr);
    }
    state.counters["first_drum_late_ms"] = percentile(first, 0.5);
    state.counters["second_drum_late_ms"] = percentile(second, 0.5);
    state.counters["first_drum_late_max_ms"] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
}

}  // namespace

BENCHMARK(BM_PlayFourPartsOnTheRealClock)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FluidSynthMemoryWithSixteenInstruments)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstDrumNoteOfAScore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setProgramFolderForTesting(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
