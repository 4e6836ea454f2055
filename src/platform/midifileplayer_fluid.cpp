// The song player on FluidSynth's own MIDI file player.  The player keeps
// the file's timing and tempo changes; every channel message it produces
// goes, through its playback callback, to the process's MIDI output, so the
// song sounds wherever the editor sounds.  Its own synthesizer only serves
// as the player's host and is never heard.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mutex>

#include "files.h"
#include "fluidsynth_library.h"
#include "midifileplayer.h"
#include "midiout.h"

namespace lumi {

namespace {

// The player's thread and the UI thread both reach the output; this keeps
// one message, open or close at a time between them.
std::mutex g_outLock;
// Players holding the output open.  The output closes with the last one,
// so one player stopping never silences another.
int g_holders = 0;

void holdOutput() {
    std::lock_guard<std::mutex> lock(g_outLock);
    if (g_holders++ == 0 && !midiOut().isOpen()) midiOut().open();
    // A MIDI file may strike a drum on its first beat.
    midiOut().readyPercussion();
}

void releaseOutput() {
    std::lock_guard<std::mutex> lock(g_outLock);
    if (g_holders > 0 && --g_holders == 0) midiOut().close();
    else midiOut().allNotesOff();
}

int handEventToOutput(void*, fluid_midi_event_t* ev) {
    const int type = fluid_midi_event_get_type(ev);
    const unsigned status = unsigned(type & 0xF0) | unsigned(fluid_midi_event_get_channel(ev) & 0x0F);
    uint32_t msg = 0;
    switch (type & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
        msg = shortMessage(status, unsigned(fluid_midi_event_get_key(ev)), unsigned(fluid_midi_event_get_velocity(ev)));
        break;
    case 0xB0:
        msg = shortMessage(status, unsigned(fluid_midi_event_get_control(ev)), unsigned(fluid_midi_event_get_value(ev)));
        break;
    case 0xC0:
    case 0xD0:
        msg = shortMessage(status, unsigned(fluid_midi_event_get_program(ev)));
        break;
    case 0xE0: {
        const unsigned bend = unsigned(fluid_midi_event_get_pitch(ev));
        msg = shortMessage(status, bend & 0x7F, (bend >> 7) & 0x7F);
        break;
    }
    default:
        return FLUID_OK;  // meta and system messages stay with the player
    }
    std::lock_guard<std::mutex> lock(g_outLock);
    midiOut().shortMsg(msg);
    return FLUID_OK;
}

void quietFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    });
}

class FluidFilePlayer : public MidiFilePlayer {
public:
    FluidFilePlayer() {
        // Without the library the player opens nothing (kMciDriverLoad).
        if (!loadFluidSynth()) return;
        quietFluidLog();
        settings_ = new_fluid_settings();
        // No audio renders this synthesizer, so the player keeps time by the
        // system clock rather than by rendered samples.
        fluid_settings_setstr(settings_, "player.timing-source", "system");
        fluid_settings_setint(settings_, "player.reset-synth", 0);
        fluid_settings_setint(settings_, "synth.polyphony", 16);
        synth_ = new_fluid_synth(settings_);
    }
    ~FluidFilePlayer() override {
        close();
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    int open(const QString& path) override {
        close();
        // The player is given the bytes read here: a name could lead it to a
        // pipe or a file of any size.
        QByteArray song;
        if (!readRegularFile(path, kMaxMidiFileBytes, &song)) return kMciFileNotFound;
        if (!song.startsWith("MThd")) return kMciInvalidFile;
        if (!synth_) return kMciDriverLoad;
        path_ = path;
        song_ = std::move(song);
        if (!startPlayer()) {
            path_.clear();
            return kMciInvalidFile;
        }
        return kMciOk;
    }

    int play() override {
        if (!player_) return kMciNotOpen;
        if (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING && !paused_) return kMciOk;
        // A song that ended, or was stopped, starts again from its beginning.
        if (!paused_ && started_) {
            dropPlayer();
            if (!startPlayer()) return kMciInvalidFile;
        }
        if (!holding_) {
            holdOutput();
            holding_ = true;
            // The song's own programs and controllers start from the defaults.
            std::lock_guard<std::mutex> lock(g_outLock);
            midiOut().reset();
        }
        paused_ = false;
        started_ = true;
        return fluid_player_play(player_) == FLUID_OK ? kMciOk : kMciDriverLoad;
    }

    int pause() override {
        if (!player_) return kMciNotOpen;
        if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return kMciOk;
        haltPlayer();
        paused_ = true;
        std::lock_guard<std::mutex> lock(g_outLock);
        midiOut().allNotesOff();
        return kMciOk;
    }

    int stop() override {
        if (!player_) return kMciNotOpen;
        dropPlayer();
        paused_ = false;
        started_ = false;
        return startPlayer() ? kMciOk : kMciInvalidFile;
    }

    int rewind() override {
        if (!player_) return kMciNotOpen;
        const bool wasPlaying = mode() == kMciModePlaying;
        stop();
        return wasPlaying ? play() : kMciOk;
    }

    void close() override {
        dropPlayer();
        paused_ = started_ = false;
        path_.clear();
        song_.clear();
    }

    bool isOpen() const override { return player_ != nullptr; }

    int mode() const override {
        if (!player_) return kMciModeNotReady;
        if (paused_) return kMciModePaused;
        return fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING ? kMciModePlaying : kMciModeStopped;
    }

    QString fileName() const override { return path_; }

private:
    bool startPlayer() {
        if (!synth_) return false;
        player_ = new_fluid_player(synth_);
        if (!player_) return false;
        fluid_player_set_playback_callback(player_, handEventToOutput, nullptr);
        if (fluid_player_add_mem(player_, song_.constData(), static_cast<size_t>(song_.size())) != FLUID_OK) {
            delete_fluid_player(player_);
            player_ = nullptr;
            return false;
        }
        return true;
    }

    // Stops the player's thread handing out events; the output then hears nothing more from it.
    void haltPlayer() {
        fluid_player_stop(player_);
        QElapsedTimer t;
        t.start();
        while (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING && t.elapsed() < 200) QThread::msleep(1);
    }

    void dropPlayer() {
        if (player_) {
            haltPlayer();
            delete_fluid_player(player_);  // joins the player's timer thread
            player_ = nullptr;
        }
        if (holding_) {
            holding_ = false;
            releaseOutput();
        }
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    QString path_;
    QByteArray song_;
    bool paused_ = false;
    bool started_ = false;
    bool holding_ = false;
};

}  // namespace

std::unique_ptr<MidiFilePlayer> makeMidiFilePlayer() { return std::make_unique<FluidFilePlayer>(); }

}  // namespace lumi
