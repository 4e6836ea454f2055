// Plays a Standard MIDI File from disk: the jukebox's song device and its
// single-play control.  The media layer the jukebox was designed against
// answers with numbered errors and mode numbers, and the jukebox's logic
// (and its error box) is written in those, so the stand-in keeps them.
//
// Every call comes from the UI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace lumi {

// Results of the player's commands.
enum MciError : int {
    kMciOk = 0,
    kMciNoDevice = 263,      // nothing is open under that name
    kMciDriverLoad = 266,    // the sound output could not be opened
    kMciInvalidFile = 274,   // not a MIDI file the player can read
    kMciFileNotFound = 275,  // no such file, or it cannot be read
    kMciNotOpen = 277,       // a command before any open
    kMciUnsupported = 278,   // the action is not available for this device
};

// Modes as the media layer numbers them.
enum MciMode : int {
    kMciModeNotReady = 524,
    kMciModeStopped = 525,
    kMciModePlaying = 526,
    kMciModePaused = 529,
};
// "not ready", "stopped", "playing", "paused".
QString mciModeText(int mode);

class MidiFilePlayer {
public:
    virtual ~MidiFilePlayer() = default;
    // Closes what was open, then opens the file, positioned at its start.
    virtual int open(const QString& path) = 0;
    // From where the song stands: its start, or where it was paused; a song
    // that has ended starts again.
    virtual int play() = 0;
    virtual int pause() = 0;
    // Stops and goes back to the start.
    virtual int stop() = 0;
    // Back to the start, playing on when it was playing.
    virtual int rewind() = 0;
    // Nothing is open afterwards; every note it sounded stops.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // kMciModeNotReady while nothing is open; kMciModeStopped once a song
    // has played to its end.
    virtual int mode() const = 0;
    virtual QString fileName() const = 0;
};

// FluidSynth's own MIDI file player, handing every channel message to the
// process's MIDI output (midiOut()): with the FluidSynth output that is the
// same synthesizer the editor plays, with an ALSA port that port.  The
// output is opened while a song plays and closed when the last player stops.
std::unique_ptr<MidiFilePlayer> makeMidiFilePlayer();

// Test double on a manual clock.  Every file that exists and begins with
// "MThd" opens; a song lasts lengthMs (setLength per file, 60 s otherwise).
// The first note of a song is handed to the output given (if any) at play.
class FakeMidiFilePlayer : public MidiFilePlayer {
public:
    explicit FakeMidiFilePlayer(const Clock& clock) : clock_(clock) {}
    void setLength(const QString& path, int64_t ms) { lengths_[path] = ms; }
    void setDefaultLength(int64_t ms) { defaultLength_ = ms; }
    // Every open of this path fails with this error.
    void failOpen(const QString& path, int error) { failures_[path] = error; }

    int open(const QString& path) override;
    int play() override;
    int pause() override;
    int stop() override;
    int rewind() override;
    void close() override;
    bool isOpen() const override { return open_; }
    int mode() const override;
    QString fileName() const override { return path_; }

    // Every command given, as "open PATH", "play", "pause", "stop", "rewind", "close".
    const QStringList& log() const { return log_; }
    void clearLog() { log_.clear(); }
    int64_t position() const;

private:
    const Clock& clock_;
    std::map<QString, int64_t> lengths_;
    std::map<QString, int> failures_;
    int64_t defaultLength_ = 60000;
    bool open_ = false;
    bool playing_ = false;
    bool paused_ = false;
    int64_t length_ = 0;
    int64_t startedAt_ = 0;  // clock time of position 0 while playing
    int64_t pausedAt_ = 0;   // position while paused or stopped
    QString path_;
    QStringList log_;
};

}  // namespace lumi

namespace lumi {
// Where the jukebox gets its players: makeMidiFilePlayer unless a test
// installs another maker (nullptr returns to it).
std::unique_ptr<MidiFilePlayer> newMidiFilePlayer();
void setMidiFilePlayerMaker(std::function<std::unique_ptr<MidiFilePlayer>()> maker);
}  // namespace lumi
