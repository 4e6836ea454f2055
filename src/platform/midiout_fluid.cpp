#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "files.h"
#include "fluidsynth_library.h"
#include "midiout.h"

#include <unistd.h>

Q_LOGGING_CATEGORY(lumiFluidLog, "lumi.midi.fluidsynth")

namespace lumi {

namespace {

// FluidSynth logs through one process-wide hook.  Its warnings and chatter
// (substituted presets, driver probing) are routine for us and go nowhere.
// Errors raised while an open is in progress are collected, because probing
// several audio drivers fails on purpose and only the whole open's failure
// is worth reporting; errors at any other time go to the log at once.
std::mutex g_logMutex;
bool g_collecting = false;
QStringList g_collected;

void onFluidError(int level, const char* message, void*) {
    const QString text = QString::fromLocal8Bit(message ? message : "");
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (g_collecting) {
            g_collected << text;
            return;
        }
    }
    if (level == FLUID_PANIC)
        qCCritical(lumiFluidLog, "%s", qUtf8Printable(text));
    else
        qCWarning(lumiFluidLog, "%s", qUtf8Printable(text));
}

// Only once the library is loaded.
void installFluidLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, onFluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, onFluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// Collects FluidSynth's errors for the lifetime of one open.
class CollectErrors {
public:
    CollectErrors() {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_collecting = true;
        g_collected.clear();
    }
    ~CollectErrors() {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_collecting = false;
        g_collected.clear();
    }
    QString text() const {
        std::lock_guard<std::mutex> lock(g_logMutex);
        return g_collected.join(QLatin1String("; "));
    }
};

// The messages that only make sound and read nothing back: they may wait in
// a recording's queue until its rendering reaches their time.
bool isPlayingMessage(unsigned status) {
    switch (status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xD0: case 0xE0: return true;
    default: return false;
    }
}

void applyPlayingMessage(fluid_synth_t* s, uint32_t msg) {
    const unsigned status = msgStatus(msg);
    const int ch = int(status & 0x0F);
    const int d1 = int(msgData1(msg));
    const int d2 = int(msgData2(msg));
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, d1); break;
    case 0x90:
        if (d2 == 0)
            fluid_synth_noteoff(s, ch, d1);
        else
            fluid_synth_noteon(s, ch, d1, d2);
        break;
    case 0xA0: fluid_synth_key_pressure(s, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, ch, d1, d2); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, d1); break;
    case 0xE0: fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7)); break;
    case 0xC0: fluid_synth_program_change(s, ch, d1); break;  // only from a recording waiting for its synthesizer
    default: break;
    }
}

// The "file" audio driver of this output: the synthesizer rendered at the pace
// of the real clock into one 16-bit stereo WAV file for the whole session.
// FluidSynth's own file driver would start its file afresh at every open,
// and the player closes and opens the output at every stop, pause and end.
// The header is brought up to date at every close, so the file is complete
// whenever nothing sounds.
class FileRecorder {
public:
    ~FileRecorder() { stop(); }

    bool running() const { return file_.isOpen(); }
    const QString& path() const { return path_; }

    bool start(fluid_synth_t* synth, const QString& path, double sampleRate, QString* error) {
        stop();
        // As every file the program writes: a regular file only, and a pipe
        // named here must not hold the start.
        QString why;
        const int fd = openRegularFileForWriting(path, &why);
        if (fd < 0 || !file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0) ::close(fd);
            if (why.isEmpty()) why = file_.errorString();
            *error = QLatin1String("audio file could not be written: ") + path + QLatin1String(": ") + why;
            return false;
        }
        path_ = path;
        rate_ = static_cast<uint32_t>(sampleRate > 0 ? sampleRate : 44100);
        dataBytes_ = 0;
        writeHeader();
        synth_ = synth;
        waitingForSynth_ = synth == nullptr;
        origin_ = Clock::now();
        written_ = 0;
        quietFrames_ = 0;
        pending_.clear();
        pcm_.assign(static_cast<size_t>(kChunkFrames) * 2, 0);
        stop_ = false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    // Writes what was rendered up to now and the header that counts it.
    void flush() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_.isOpen()) return;
        catchUp();
        writeHeader();
        file_.flush();
    }

    // A message that only plays (a note, a controller, a bend) is stamped
    // with the frame of this moment and handed to the thread, which applies
    // it when its rendering reaches that frame (to FluidSynth's 64 frames).
    // So it sounds at its own time in the file however seldom the thread
    // renders, and the rendering stays in long runs on the thread.  False
    // when nothing is recording: the caller applies the message itself.
    bool queue(uint32_t msg) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!synth_ && !(file_.isOpen() && waitingForSynth_)) return false;
        pending_.push_back({std::max(framesAt(Clock::now()), written_), msg});
        return true;
    }

    // Before a message whose effect the caller reads back at once (a program,
    // a reset): everything up to this moment is rendered and applied first.
    void beforeEvent() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_.isOpen()) catchUp();
    }

    // The synthesizer of a recording started without one (while the start's
    // synthesizer was still being made): what passed until now is silence.
    void attach(fluid_synth_t* synth) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_.isOpen()) return;
        catchUp();
        synth_ = synth;
        waitingForSynth_ = false;
        quietFrames_ = 0;
        // What was sent meanwhile takes effect now, in the order it came.
        catchUp();
    }

    void stop() {
        if (!file_.isOpen()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            catchUp();
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        synth_ = nullptr;
        writeHeader();
        file_.flush();
        file_.close();
        path_.clear();
    }

private:
    using Clock = std::chrono::steady_clock;
    // The thread renders what has passed about every 93 ms while anything
    // sounds: rendering in long runs costs a fraction of waking every few
    // milliseconds, and messages never wait for it (queue).
    static constexpr int kRunFrames = 4096;
    static constexpr int kChunkFrames = 1024;
    static constexpr double kSilentTailSeconds = 5.0;
    static constexpr auto kQuietWait = std::chrono::milliseconds(250);
    // After a stall (a suspended machine) the recording goes on from now
    // instead of rendering the lost time in one burst.
    static constexpr auto kStall = std::chrono::milliseconds(1000);

    int64_t framesAt(Clock::time_point t) const {
        return static_cast<int64_t>(std::chrono::duration<double>(t - origin_).count() * rate_);
    }

    // Under mutex_: renders (or, in a long silence, writes zeros for) every
    // frame from the last one written up to now.  Once no voice has sounded
    // for longer than the reverb and chorus take to die away the synthesizer
    // would only render its own silence, so it is not asked.
    void catchUp() {
        const auto now = Clock::now();
        int64_t target = framesAt(now);
        const int64_t stall = static_cast<int64_t>(std::chrono::duration<double>(kStall).count() * rate_);
        if (target - written_ > stall) {
            origin_ += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(target - written_ - kRunFrames) / rate_));
            target = framesAt(now);
            for (Pending& p : pending_) p.frame = std::min(p.frame, target);
        }
        const int64_t tail = static_cast<int64_t>(kSilentTailSeconds * rate_);
        size_t next = 0;
        for (;;) {
            while (synth_ && next < pending_.size() && pending_[next].frame <= written_)
                applyPlayingMessage(synth_, pending_[next++].msg);
            if (written_ >= target) break;
            int64_t until = target;
            // Without a synthesizer the messages wait, and only silence is written.
            if (synth_ && next < pending_.size()) until = std::min(until, pending_[next].frame);
            const int n = static_cast<int>(std::min<int64_t>(kChunkFrames, until - written_));
            if (synth_ && fluid_synth_get_active_voice_count(synth_) > 0) quietFrames_ = 0;
            if (!synth_ || quietFrames_ > tail) {
                std::fill(pcm_.begin(), pcm_.begin() + 2 * n, int16_t{0});
            } else {
                fluid_synth_write_s16(synth_, n, pcm_.data(), 0, 2, pcm_.data(), 1, 2);
                quietFrames_ += n;
            }
            const qint64 bytes = static_cast<qint64>(n) * 2 * static_cast<qint64>(sizeof(int16_t));
            if (file_.write(reinterpret_cast<const char*>(pcm_.data()), bytes) == bytes)
                dataBytes_ += static_cast<uint64_t>(bytes);
            written_ += n;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
    }

    bool quiet() const { return !synth_ || quietFrames_ > static_cast<int64_t>(kSilentTailSeconds * rate_); }

    void run() {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(kRunFrames) / rate_));
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            catchUp();
            // In a long silence nothing needs rendering: the zeros are
            // written at the next message, close or wake.
            wake_.wait_for(lock, quiet() ? kQuietWait : period, [this] { return stop_.load(); });
        }
    }

    // Under mutex_ or before the thread runs.
    void writeHeader() {
        auto le = [](QByteArray& b, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36));
        QByteArray h("RIFF");
        le(h, 36 + data, 4);
        h.append("WAVEfmt ");
        le(h, 16, 4);
        le(h, 1, 2);  // PCM
        le(h, 2, 2);
        le(h, rate_, 4);
        le(h, rate_ * 4, 4);
        le(h, 4, 2);
        le(h, 16, 2);
        h.append("data");
        le(h, data, 4);
        const qint64 end = file_.pos();
        file_.seek(0);
        file_.write(h);
        file_.seek(std::max<qint64>(end, h.size()));
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    // The synthesizer's rendering and the file, between the thread and the
    // callers of beforeEvent, flush and stop.
    std::mutex mutex_;
    std::condition_variable wake_;
    fluid_synth_t* synth_ = nullptr;
    bool waitingForSynth_ = false;  // started without one; messages wait in pending_
    Clock::time_point origin_;  // frame 0 of this recording
    int64_t written_ = 0;       // frames in the file
    int64_t quietFrames_ = 0;   // frames rendered since a voice last sounded
    struct Pending {
        int64_t frame;
        uint32_t msg;
    };
    std::vector<Pending> pending_;  // in the order they came
    std::vector<int16_t> pcm_;
    QFile file_;
    QString path_;
    uint32_t rate_ = 44100;
    uint64_t dataBytes_ = 0;
};

}  // namespace

namespace {

// A thread's own malloc arena grows a page at a time, each page one
// mprotect, and each mprotect holds the address space's lock, which every
// other thread's page faults wait for.  The soundfont's parse makes some
// eight megabytes of small blocks here while the main thread, starting,
// faults in Qt's code and the window's first pictures: a thousand
// mprotects stalled it by 10 to 15 ms.  The arena is grown first in a few
// dozen steps of blocks under the mmap threshold main() sets (128 KiB).
// Freed, the pages go back to the system, and the arena keeps them
// readable and writable for the parse to fault in without the lock.
void growThisThreadsHeap() {
    constexpr std::size_t kStep = 120 * 1024;
    constexpr std::size_t kReserve = 12u << 20;
    std::vector<void*> blocks;
    blocks.reserve(kReserve / kStep);
    for (std::size_t n = 0; n < kReserve / kStep; ++n) blocks.push_back(std::malloc(kStep));
    // Freed in the order made, they join one another and then the top: one trim.
    for (void* b : blocks) std::free(b);
}

// The settings every synthesizer of this output is made with.
fluid_settings_t* newSynthSettings(int channels) {
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    // Samples are read when a program first needs them, not the whole
    // soundfont at start: most scores use a handful of its instruments.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // Eight periods of 64 frames: under 12 ms from a key to the speaker
    // at 44.1 kHz (FluidSynth's own sixteen give twice that).
    fluid_settings_setint(settings, "audio.period-size", FluidSynthOut::kAudioPeriodSize);
    fluid_settings_setint(settings, "audio.periods", FluidSynthOut::kAudioPeriods);
    // The MIDI channels and, beyond them, the channels that hold kits read.
    fluid_settings_setint(settings, "synth.midi-channels", channels);
    return settings;
}

constexpr int kMidiChannels = 16;
constexpr int kKitHolders = 16;
constexpr int kPercussionBank = 128;

// The drum kits are the largest presets of a General MIDI soundfont, and
// a new score has no percussion part.  Until someone says percussion may
// sound, a soundfont of our own on top of the stack answers for the
// percussion bank with a preset that has no samples, so neither the
// soundfont's load nor a system reset reads a kit; once percussion is
// wanted it answers nothing and the real kits are found below it.
// What its callbacks read lives apart from the output, on the heap: the
// start's thread stacks it on the synthesizer it makes, and the output
// that takes that synthesizer over adopts it.
struct SilentKits {
    bool percussionReady = false;
    fluid_sfont_t* sfont = nullptr;
    fluid_preset_t* kit = nullptr;

    static fluid_preset_t* presetFor(fluid_sfont_t* sfont, int bank, int) {
        auto* k = static_cast<SilentKits*>(fluid_sfont_get_data(sfont));
        return !k->percussionReady && bank == kPercussionBank ? k->kit : nullptr;
    }
    // The synthesizer frees the soundfonts on its stack, this one with them;
    // the state itself stays with its owner.
    static int release(fluid_sfont_t* sfont) {
        auto* k = static_cast<SilentKits*>(fluid_sfont_get_data(sfont));
        delete_fluid_preset(k->kit);
        k->kit = nullptr;
        k->sfont = nullptr;
        delete_fluid_sfont(sfont);
        return 0;
    }

    // Adding (or moving) it resets every channel's preset: each keeps its
    // program, and channel 9 gets the silent kit while percussion waits.
    // With samples read as programs need them, that reset reads the piano
    // for every channel.
    void putOnTop(fluid_synth_t* synth) {
        if (!sfont) {
            sfont = new_fluid_sfont([](fluid_sfont_t*) { return "silent kits"; }, presetFor, [](fluid_sfont_t*) {},
                                    [](fluid_sfont_t*) -> fluid_preset_t* { return nullptr; }, release);
            if (!sfont) {
                fluid_synth_program_reset(synth);
                return;
            }
            fluid_sfont_set_data(sfont, this);
            kit = new_fluid_preset(
                sfont, [](fluid_preset_t*) { return "silent kit"; }, [](fluid_preset_t*) { return kPercussionBank; },
                [](fluid_preset_t*) { return 0; }, [](fluid_preset_t*, fluid_synth_t*, int, int, int) { return FLUID_OK; },
                [](fluid_preset_t*) {});
        } else {
            fluid_synth_remove_sfont(synth, sfont);
        }
        if (fluid_synth_add_sfont(synth, sfont) == FLUID_FAILED) fluid_synth_program_reset(synth);
    }
};

// The synthesizer the start makes on a thread of its own, with the soundfont
// read into it and the silent kits on top; the first output to open with
// that soundfont takes it.
struct PreparedSynth {
    std::thread thread;
    QString soundFont;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int fontId = FLUID_FAILED;
    std::unique_ptr<SilentKits> kits;
    bool waiting = false;  // a thread was started and not yet taken over
    std::atomic<bool> done{false};  // its thread has ended

    // Whether the thread still makes a synthesizer of this soundfont.
    bool stillMaking(const QString& font) const { return waiting && !done && font == soundFont; }

    bool takeOver(const QString& font) {
        if (!waiting) return false;
        waiting = false;
        if (thread.joinable()) thread.join();
        if (font == soundFont && synth && fontId != FLUID_FAILED) return true;
        // Another soundfont was chosen meanwhile, or the read failed: the
        // output makes its own and says why as it always did.
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
        kits.reset();
        fontId = FLUID_FAILED;
        return false;
    }
};
PreparedSynth& preparedSynth() {
    static PreparedSynth* const p = new PreparedSynth;  // its thread may outlive static destruction
    return *p;
}

}  // namespace

struct FluidSynthOut::Engine {
    QString soundFont;
    QString audioDriver;
    QString audioFile;
    QString error;

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    FileRecorder recorder;
    bool open = false;
    // Opened on the file driver while the start's synthesizer was still being
    // made: the recording runs, and the synthesizer is taken over when first
    // needed (finishTakeover), so the start does not wait for it.
    bool pendingTakeover = false;
    int fontId = FLUID_FAILED;
    QString loadedFont;
    int loads = 0;
    // Outlives the synthesizer, which frees the silent kits' soundfont as
    // the destructor deletes it.
    std::unique_ptr<SilentKits> kits = std::make_unique<SilentKits>();
    // A kit once read stays read: it is also selected on a channel of its own
    // beyond the sixteen that messages reach.  FluidSynth lets go of a
    // preset's samples as soon as no channel has it, and the program changes
    // before playing and at every settings marker move the percussion channel
    // away from its kit and back (part ten's program, then the drum part's),
    // which read the kit again, 8-10 ms each, while the music waits.
    std::vector<std::pair<int, int>> heldKits;  // bank, program; holder channel 16 + index

    ~Engine() {
        recorder.stop();
        // The synthesizer frees the soundfonts on its stack, ours with them.
        if (driver) delete_fluid_audio_driver(driver);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    // Runs the synthesizer with the output thrown away; only while no
    // driver is rendering.
    void renderSilently(int frames) {
        float left[64], right[64];
        for (int done = 0; done < frames; done += 64)
            fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);
    }

    int fail(int code, const QString& what, const CollectErrors& log) {
        const QString detail = log.text();
        error = detail.isEmpty() ? what : what + QLatin1String(": ") + detail;
        qCWarning(lumiFluidLog, "%s", qUtf8Printable(error));
        return code;
    }

    // A synthesizer the start's thread made, with the soundfont read into it
    // and the silent kits on top, as loadFont leaves its own.  Percussion
    // readied before this open gets its kit now.
    // Before anything that needs the synthesizer.
    void finishTakeover() {
        if (!pendingTakeover) return;
        pendingTakeover = false;
        installFluidLogging();
        CollectErrors log;
        PreparedSynth& p = preparedSynth();
        if (p.takeOver(soundFont))
            tookOver(std::exchange(p.settings, nullptr), std::exchange(p.synth, nullptr),
                     std::exchange(p.fontId, FLUID_FAILED), std::move(p.kits));
        if (!settings) settings = newSynthSettings(kMidiChannels + kKitHolders);
        if (settings && !synth) synth = new_fluid_synth(settings);
        if (!synth || loadFont(log) != kMidiOutOk) {
            // Nothing can sound after all: closed, as after a failed open,
            // and the next open tries again.
            if (error.isEmpty()) error = QStringLiteral("FluidSynth synthesizer");
            qCWarning(lumiFluidLog, "%s", qUtf8Printable(error));
            recorder.stop();
            open = false;
            return;
        }
        recorder.attach(synth);
    }

    void tookOver(fluid_settings_t* s, fluid_synth_t* sy, int id, std::unique_ptr<SilentKits> k) {
        settings = s;
        synth = sy;
        fontId = id;
        const bool ready = kits->percussionReady;
        kits = std::move(k);
        loadedFont = soundFont;
        ++loads;
        if (ready) readyPercussion();
    }

    int loadFont(const CollectErrors& log) {
        if (fontId != FLUID_FAILED && loadedFont == soundFont) return kMidiOutOk;
        if (fontId != FLUID_FAILED) {
            fluid_synth_sfunload(synth, fontId, 1);
            fontId = FLUID_FAILED;
            loadedFont.clear();
        }
        if (!QFileInfo(soundFont).isFile())
            return fail(kMidiOutError, QLatin1String("soundfont not found: ") + soundFont, log);
        // Without the preset reset: the silent kits go on top first, and their
        // addition selects every channel's preset once.
        const int id = fluid_synth_sfload(synth, QFile::encodeName(soundFont).constData(), 0);
        if (id == FLUID_FAILED)
            return fail(kMidiOutError, QLatin1String("soundfont could not be loaded: ") + soundFont, log);
        fontId = id;
        heldKits.clear();
        kits->putOnTop(synth);
        loadedFont = soundFont;
        ++loads;
        return kMidiOutOk;
    }

    bool silentOn(int channel) const {
        fluid_preset_t* p = synth ? fluid_synth_get_channel_preset(synth, channel) : nullptr;
        return p && p == kits->kit;
    }

    // A reset puts every channel back on its first program, the holders too.
    void systemReset() {
        fluid_synth_system_reset(synth);
        for (size_t i = 0; i < heldKits.size(); ++i)
            fluid_synth_program_select(synth, kMidiChannels + static_cast<int>(i), fontId, heldKits[i].first,
                                       heldKits[i].second);
    }

    // Keeps the kit the channel now has read, once percussion may sound.
    void holdKitOf(int channel) {
        if (!kits->percussionReady || fontId == FLUID_FAILED) return;
        fluid_preset_t* p = fluid_synth_get_channel_preset(synth, channel);
        if (!p || p == kits->kit || fluid_preset_get_banknum(p) != kPercussionBank) return;
        const std::pair<int, int> kit{fluid_preset_get_banknum(p), fluid_preset_get_num(p)};
        for (const auto& held : heldKits)
            if (held == kit) return;
        if (static_cast<int>(heldKits.size()) >= kKitHolders) return;
        if (fluid_synth_program_select(synth, kMidiChannels + static_cast<int>(heldKits.size()), fontId, kit.first,
                                       kit.second) == FLUID_OK)
            heldKits.push_back(kit);
    }

    void readyPercussion() {
        if (kits->percussionReady) return;
        kits->percussionReady = true;
        if (!synth || fontId == FLUID_FAILED || !silentOn(9)) return;
        int font = 0, bank = 0, program = 0;
        fluid_synth_get_program(synth, 9, &font, &bank, &program);
        fluid_synth_program_change(synth, 9, program);
        holdKitOf(9);
    }

    bool fileDriver() const { return audioDriver == QLatin1String("file"); }
    // Without a file named, the program folder, never wherever the editor was started from.
    QString recordingPath() const {
        return audioFile.isEmpty() ? ProgramFolder() + QStringLiteral("fluidsynth.wav") : audioFile;
    }

    // With nothing rendering any more: FluidSynth drops voice-off requests
    // still queued when a system reset arrives, and all-sounds-off alone leaves
    // the reverb and chorus ringing into the next open.  So: stop the voices,
    // render (nobody hears it) so the stop takes effect, then reset, which also
    // empties the effects and lets up the sustain pedal.
    void silenceUnheard() {
        fluid_synth_all_sounds_off(synth, -1);
        // Long enough for the reverb's tail to die here, not at the next open.
        renderSilently(4096);
        systemReset();
        renderSilently(64);
    }

    int startAudio(const CollectErrors& log) {
        if (fileDriver()) {
            double rate = 44100;
            fluid_settings_getnum(settings, "synth.sample-rate", &rate);
            QString why;
            if (recorder.start(synth, recordingPath(), rate, &why)) return kMidiOutOk;
            return fail(kMidiOutNoDevice, why, log);
        }
        // FluidSynth's own default here would be JACK, which desktops rarely
        // run; PulseAudio also covers PipeWire through its Pulse server.
        QStringList candidates;
        if (!audioDriver.isEmpty()) {
            candidates << audioDriver;
        } else {
            candidates << QStringLiteral("pulseaudio") << QStringLiteral("alsa") << QStringLiteral("jack");
            // Probing JACK must not start a JACK server behind the user's back.
            if (!qEnvironmentVariableIsSet("JACK_NO_START_SERVER")) qputenv("JACK_NO_START_SERVER", "1");
        }
        for (const QString& name : candidates) {
            fluid_settings_setstr(settings, "audio.driver", name.toUtf8().constData());
            driver = new_fluid_audio_driver(settings, synth);
            if (driver) return kMidiOutOk;
        }
        return fail(kMidiOutNoDevice,
                    QLatin1String("no audio output (tried ") + candidates.join(QLatin1String(", ")) +
                        QLatin1Char(')'),
                    log);
    }
};

FluidSynthOut::FluidSynthOut() : e_(std::make_unique<Engine>()) {
    e_->soundFont = qEnvironmentVariable("LUMISCORE_SOUNDFONT");
    if (e_->soundFont.isEmpty()) e_->soundFont = defaultSoundFont();
    e_->audioDriver = qEnvironmentVariable("LUMISCORE_AUDIO_DRIVER");
    e_->audioFile = decodeFileName(qgetenv("LUMISCORE_AUDIO_FILE"));
}

FluidSynthOut::~FluidSynthOut() = default;

QString FluidSynthOut::defaultSoundFont() { return QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"); }

void FluidSynthOut::prepareAtStart() {
    PreparedSynth& p = preparedSynth();
    if (p.waiting || p.thread.joinable()) return;
    QString font = qEnvironmentVariable("LUMISCORE_SOUNDFONT");
    if (font.isEmpty()) font = defaultSoundFont();
    if (!QFileInfo(font).isFile()) return;
    p.soundFont = font;
    p.waiting = true;
    p.done = false;
    const QByteArray path = QFile::encodeName(font);
    p.thread = std::thread([&p, path] {
        struct Done {
            PreparedSynth& p;
            ~Done() { p.done = true; }
        } done{p};
        growThisThreadsHeap();
        // The library too is loaded here, not by the main thread's start;
        // without it the first open says so.
        if (!loadFluidSynth()) return;
        installFluidLogging();
        p.settings = newSynthSettings(kMidiChannels + kKitHolders);
        if (p.settings) p.synth = new_fluid_synth(p.settings);
        // Without the preset reset, as the output's own load: the silent
        // kits go on top, and their addition selects every channel's preset
        // (reading the piano's samples) here rather than at the first open.
        if (p.synth) p.fontId = fluid_synth_sfload(p.synth, path.constData(), 0);
        if (p.fontId != FLUID_FAILED) {
            p.kits = std::make_unique<SilentKits>();
            p.kits->putOnTop(p.synth);
        }
    });
}

void FluidSynthOut::setSoundFont(const QString& path) { e_->soundFont = path; }
QString FluidSynthOut::soundFont() const { return e_->soundFont; }
void FluidSynthOut::setAudioDriver(const QString& name) { e_->audioDriver = name; }
void FluidSynthOut::setAudioFile(const QString& path) { e_->audioFile = path; }
int FluidSynthOut::soundFontLoads() const {
    e_->finishTakeover();
    return e_->loads;
}
bool FluidSynthOut::isOpen() const { return e_->open; }
QString FluidSynthOut::lastError() const { return e_->error; }

int FluidSynthOut::open() {
    if (e_->open) return kMidiOutOk;
    e_->error.clear();
    // Without the library nothing can sound, as without an audio device.
    if (!loadFluidSynth()) {
        e_->error = whyFluidSynthFailed();
        qCWarning(lumiFluidLog, "%s", qUtf8Printable(e_->error));
        return kMidiOutNoDevice;
    }
    if (!e_->settings && !e_->synth && e_->fileDriver() && preparedSynth().stillMaking(e_->soundFont)) {
        // The recording's only way to fail now is its file: it starts at
        // once, and the synthesizer joins it when first needed.  Its rate is
        // FluidSynth's default, which these settings never change.
        QString why;
        if (!e_->recorder.start(nullptr, e_->recordingPath(), 44100, &why)) {
            e_->error = why;
            qCWarning(lumiFluidLog, "%s", qUtf8Printable(e_->error));
            return kMidiOutNoDevice;
        }
        e_->pendingTakeover = true;
        e_->open = true;
        return kMidiOutOk;
    }
    installFluidLogging();
    CollectErrors log;
    if (!e_->settings && !e_->synth) {
        PreparedSynth& p = preparedSynth();
        if (p.takeOver(e_->soundFont))
            e_->tookOver(std::exchange(p.settings, nullptr), std::exchange(p.synth, nullptr),
                         std::exchange(p.fontId, FLUID_FAILED), std::move(p.kits));
    }
    if (!e_->settings) {
        e_->settings = newSynthSettings(kMidiChannels + kKitHolders);
        if (!e_->settings) return e_->fail(kMidiOutNoMemory, QStringLiteral("FluidSynth settings"), log);
    }
    if (!e_->synth) {
        e_->synth = new_fluid_synth(e_->settings);
        if (!e_->synth) return e_->fail(kMidiOutNoMemory, QStringLiteral("FluidSynth synthesizer"), log);
    }
    if (int rc = e_->loadFont(log)) return rc;
    if (e_->recorder.running()) {
        // The session's recording goes on in the same file.
        if (e_->fileDriver() && e_->recorder.path() == e_->recordingPath()) {
            e_->open = true;
            return kMidiOutOk;
        }
        e_->recorder.stop();
        e_->silenceUnheard();
    }
    const int rc = e_->startAudio(log);
    e_->open = rc == kMidiOutOk;
    return rc;
}

void FluidSynthOut::close() {
    e_->finishTakeover();
    if (!e_->open) return;
    e_->open = false;
    if (e_->recorder.running()) {
        // The recording keeps running: everything stops sounding in it, as on
        // a device, and the file is complete up to here.
        e_->recorder.beforeEvent();
        fluid_synth_all_sounds_off(e_->synth, -1);
        for (int ch = 0; ch < 16; ++ch) {
            fluid_synth_cc(e_->synth, ch, 64, 0);
            fluid_synth_cc(e_->synth, ch, 121, 0);
        }
        e_->recorder.flush();
        return;
    }
    if (e_->driver) delete_fluid_audio_driver(e_->driver);
    e_->driver = nullptr;
    e_->silenceUnheard();
}

void FluidSynthOut::shortMsg(uint32_t msg) {
    // Nothing may queue up in the synthesizer while closed, or it would sound
    // at the next open.
    if (!e_->open) return;
    const unsigned status = msgStatus(msg);
    const int ch = int(status & 0x0F);
    const int d1 = int(msgData1(msg));
    const int d2 = int(msgData2(msg));
    const bool noteOn = (status & 0xF0) == 0x90 && d2 != 0;
    if (e_->pendingTakeover) {
        // The start's own messages (pans, programs) wait in the recording
        // until the synthesizer is there, and take effect before anything
        // sounds.  A note must sound at its time: it takes the synthesizer
        // over now, waiting for it if need be, as do a reset and every
        // message once the synthesizer is made.
        if (!preparedSynth().done && !noteOn && (isPlayingMessage(status) || (status & 0xF0) == 0xC0) &&
            e_->recorder.queue(msg))
            return;
        e_->finishTakeover();
        if (!e_->open) return;
    }
    fluid_synth_t* s = e_->synth;
    // A drum struck before anyone said percussion may sound: the kit is read
    // now, late but not wrong.
    if (noteOn && !e_->kits->percussionReady && e_->silentOn(ch)) {
        e_->recorder.beforeEvent();
        e_->readyPercussion();
    }
    if (isPlayingMessage(status)) {
        if (!e_->recorder.queue(msg)) applyPlayingMessage(s, msg);
        return;
    }
    switch (status & 0xF0) {
    case 0xC0:
        e_->recorder.beforeEvent();
        fluid_synth_program_change(s, ch, d1);
        e_->holdKitOf(ch);
        break;
    case 0xF0:
        if (status == 0xFF) {
            e_->recorder.beforeEvent();
            e_->systemReset();
        }
        break;
    default: break;  // a data byte where a status belongs
    }
}

void FluidSynthOut::allNotesOff() {
    e_->finishTakeover();
    if (!e_->open) return;
    e_->recorder.beforeEvent();
    fluid_synth_all_notes_off(e_->synth, -1);
}

void FluidSynthOut::reset() {
    e_->finishTakeover();
    if (!e_->open) return;
    e_->recorder.beforeEvent();
    e_->systemReset();
}

void FluidSynthOut::readyPercussion() {
    e_->finishTakeover();
    e_->readyPercussion();
}

bool FluidSynthOut::percussionLoaded() const {
    e_->finishTakeover();
    return e_->synth && e_->fontId != FLUID_FAILED && e_->kits->percussionReady; }

std::pair<int, int> FluidSynthOut::channelPreset(int channel) const {
    e_->finishTakeover();
    fluid_preset_t* p = e_->synth ? fluid_synth_get_channel_preset(e_->synth, channel) : nullptr;
    if (!p || p == e_->kits->kit) return {-1, -1};
    return {fluid_preset_get_banknum(p), fluid_preset_get_num(p)};
}

}  // namespace lumi
