// The one MIDI output everything sounds through: the player, the note
// preview, the keyboard window, the playback-settings window.  Callers only
// ever look at the result of open at start-up; every other failure is silent
// by design, so a machine without sound still runs the player, mute.
//
// All outputs are used from the UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace lumi {

// Results of MidiOut::open, numbered as the Windows multimedia library
// numbered them, because the start routine and old logs speak these numbers.
enum MidiOutResult : int {
    kMidiOutOk = 0,
    kMidiOutError = 1,     // unspecified failure (e.g. the soundfont cannot be read)
    kMidiOutNoDevice = 2,  // no such device: no audio output, no sequencer, no port
    kMidiOutInUse = 4,     // the device exists but would not let us connect
    kMidiOutNoMemory = 7,
};

// A short message: status in bits 0-7, first data byte in 8-15, second in
// 16-23.  Every message carries its own status byte.
constexpr uint32_t shortMessage(unsigned status, unsigned data1 = 0, unsigned data2 = 0) {
    return (status & 0xFFu) | ((data1 & 0x7Fu) << 8) | ((data2 & 0x7Fu) << 16);
}
constexpr unsigned msgStatus(uint32_t m) { return m & 0xFFu; }
constexpr unsigned msgData1(uint32_t m) { return (m >> 8) & 0x7Fu; }
constexpr unsigned msgData2(uint32_t m) { return (m >> 16) & 0x7Fu; }
// Bytes the message occupies on the wire; 0 for what cannot be sent as a
// short message (data bytes without status, system exclusive).
int shortMessageLength(uint32_t m);

class MidiOut {
public:
    virtual ~MidiOut() = default;
    // kMidiOutOk, or one of MidiOutResult naming why not.  Opening an open
    // output succeeds and changes nothing.
    virtual int open() = 0;
    // Every note still sounding stops; until the next open every message is
    // dropped.  Closing a closed output does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Delivered at once while open, dropped while closed.
    virtual void shortMsg(uint32_t msg) = 0;
    // Releases every note on every channel; the output stays open.
    virtual void allNotesOff() = 0;
    // Back to the device's power-on state: no note, controllers at their
    // defaults.  Programs may return to their defaults too, so callers send
    // theirs again afterwards, as they do after close-then-open.
    virtual void reset() = 0;
    // Why the last open failed, for logs and the start routine's question;
    // empty after a successful open.
    virtual QString lastError() const { return {}; }
    // Percussion may sound soon (a score with a percussion part is open, the
    // keyboard's accompaniment is up): an output that reads its drum sounds
    // only when asked reads them now, so the first drum does not wait.
    // Asking again does nothing.
    virtual void readyPercussion() {}

    // The system's way of silencing everything: close, then open again.
    int reopen() {
        close();
        return open();
    }
};

// Which keys sound on which channel, following note-on and note-off messages
// (a note-on with velocity 0 is a note-off).  External gear keeps a note
// sounding forever when its note-off is lost, so whoever closes a connection
// to it must know what to release.
class SoundingNotes {
public:
    void track(uint32_t msg);
    bool sounding(int channel, int key) const { return bits_.test(index(channel, key)); }
    bool empty() const { return bits_.none(); }
    // (channel, key) pairs, by channel then key.
    std::vector<std::pair<int, int>> list() const;
    void clear() { bits_.reset(); }

private:
    static size_t index(int channel, int key) { return size_t(channel & 15) * 128 + size_t(key & 127); }
    std::bitset<16 * 128> bits_;
};

// No sound at all; open always succeeds.
class NullOut : public MidiOut {
public:
    int open() override {
        open_ = true;
        return kMidiOutOk;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void shortMsg(uint32_t) override {}
    void allNotesOff() override {}
    void reset() override {}

private:
    bool open_ = false;
};

// Test double: logs everything asked of it with the clock's time, and tracks
// which notes would be sounding on a real device.
class RecordingOut : public MidiOut {
public:
    enum class Kind { Open, Close, Reset, AllNotesOff, Message };
    struct Event {
        Kind kind;
        int64_t ms;
        uint32_t msg = 0;       // Message only
        bool delivered = true;  // Message: false when sent while closed
        int result = 0;         // Open only
    };
    struct Message {
        int64_t ms;
        uint32_t msg;
        bool operator==(const Message&) const = default;
    };

    // The clock must outlive the output; by default the system clock.
    explicit RecordingOut(const Clock& clock = systemClock()) : clock_(clock) {}

    // Every following open returns this (kMidiOutOk by default); a failing
    // open leaves the output closed.
    void setOpenResult(int result) { openResult_ = result; }

    int open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void shortMsg(uint32_t msg) override;
    void allNotesOff() override;
    void reset() override;
    void readyPercussion() override { ++percussionReadies_; }

    const std::vector<Event>& events() const { return events_; }
    // How often percussion was readied.
    int percussionReadies() const { return percussionReadies_; }
    // The messages that reached the device, in order.
    std::vector<Message> messages() const;
    // Notes a real device would still be sounding now.
    const SoundingNotes& sounding() const { return sounding_; }
    void clear() { events_.clear(); }

private:
    void log(Kind kind, uint32_t msg = 0, bool delivered = true, int result = 0);

    const Clock& clock_;
    int openResult_ = kMidiOutOk;
    bool open_ = false;
    SoundingNotes sounding_;
    std::vector<Event> events_;
    int percussionReadies_ = 0;
};

// The default output, standing in for the system's MIDI mapper: FluidSynth
// inside the process with a General MIDI soundfont, played through the
// desktop's audio.  Channel index 9 is the percussion channel.
//
// The soundfont is large, so it is loaded by the first open and kept across
// close and open; its samples are read as programs first need them.  Close
// resets the synthesizer (notes, effect tails, controllers and programs) and
// lets go of the audio device.  The "file" driver instead records the whole
// session into one WAV file: close silences the sounds in it (all sounds off)
// and brings the file up to date, and the next open goes on in the same file.
class FluidSynthOut : public MidiOut {
public:
    // Reads LUMISCORE_SOUNDFONT, LUMISCORE_AUDIO_DRIVER and
    // LUMISCORE_AUDIO_FILE; the setters below take precedence.
    FluidSynthOut();
    ~FluidSynthOut() override;
    FluidSynthOut(const FluidSynthOut&) = delete;
    FluidSynthOut& operator=(const FluidSynthOut&) = delete;

    static QString defaultSoundFont();  // Debian's fluid-soundfont-gm
    // Makes the synthesizer and reads the soundfont on a thread of its own,
    // so the window is built meanwhile; the first open of an output with that
    // soundfont takes them over, waiting for the thread if it has not ended.
    // Called once, first thing at the editor's start.
    static void prepareAtStart();
    // The audio buffers the output asks its driver for.
    static constexpr int kAudioPeriodSize = 64;
    static constexpr int kAudioPeriods = 8;
    // Takes effect at the next open; a different file is loaded then.
    void setSoundFont(const QString& path);
    QString soundFont() const;
    // A FluidSynth audio driver name ("pulseaudio", "alsa", "jack", "file",
    // ...); empty lets us try the usual desktop ones in turn.
    void setAudioDriver(const QString& name);
    // Where the "file" driver writes (16-bit stereo WAV); a different file
    // takes effect at the next open and starts a new recording.
    void setAudioFile(const QString& path);
    // How many times a soundfont has been read by this output.
    int soundFontLoads() const;

    int open() override;
    void close() override;
    bool isOpen() const override;
    void shortMsg(uint32_t msg) override;
    void allNotesOff() override;
    void reset() override;
    QString lastError() const override;
    // Until this is asked (or a drum note arrives), the percussion bank is a
    // kit without samples, through resets too: no drum kit is read.  Then
    // channel 9 gets the kit of the program last asked of it.
    void readyPercussion() override;
    // The soundfont is loaded and channel 9 is the percussion channel.
    bool percussionLoaded() const;
    // The bank and program of the preset a channel sounds with; -1, -1 for none.
    std::pair<int, int> channelPreset(int channel) const;

private:
    struct Engine;
    std::unique_ptr<Engine> e_;
};

// Where AlsaSeqOut sends bytes.  The real one is an RtMidi output on the ALSA
// sequencer; tests give a fake so the release-on-close rules are checked
// without a sequencer.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // Connects to the port whose name matches (exactly, else as a
    // case-insensitive part of it); an empty name takes the first port that
    // is not ALSA's loop-back "Midi Through".  Returns a MidiOutResult.
    virtual int open(const QString& name, QString* error) = 0;
    virtual void close() = 0;
    virtual void send(const unsigned char* bytes, size_t n) = 0;
    virtual QStringList portNames() = 0;
};
std::unique_ptr<MidiPort> makeRtMidiPort();

// An external synthesizer or another program on an ALSA sequencer port.
class AlsaSeqOut : public MidiOut {
public:
    // An empty port name means LUMISCORE_MIDI_OUT, then the first real port.
    explicit AlsaSeqOut(const QString& portName = {});
    AlsaSeqOut(const QString& portName, std::unique_ptr<MidiPort> port);
    ~AlsaSeqOut() override;

    QString portName() const { return portName_; }

    int open() override;
    // Releases every tracked note and then sends sustain off, all sound off
    // and all notes off on every channel before disconnecting.
    void close() override;
    bool isOpen() const override { return open_; }
    void shortMsg(uint32_t msg) override;
    void allNotesOff() override;
    // allNotesOff plus all-sound-off and reset-all-controllers on every channel.
    void reset() override;
    QString lastError() const override { return error_; }

private:
    void send(uint32_t msg);
    void releaseAll(bool soundOff, bool sustainOff, bool resetControllers);

    QString portName_;
    std::unique_ptr<MidiPort> port_;
    bool open_ = false;
    SoundingNotes sounding_;
    QString error_;
};

// The output every caller uses; a closed NullOut until the application
// installs another.  Replacing it destroys (and so closes) the old one.
MidiOut& midiOut();
void setMidiOut(std::unique_ptr<MidiOut> out);

// ALSA on the port named by LUMISCORE_MIDI_OUT when that is set, else
// FluidSynth.  Not yet opened.
std::unique_ptr<MidiOut> makeDefaultMidiOut();
// Whether makeDefaultMidiOut gives the embedded synthesizer.
bool defaultMidiOutIsFluidSynth();
// "fluidsynth", "alsa" (port from LUMISCORE_MIDI_OUT or the first),
// "alsa:<port>", "null"; nullptr for anything else.
std::unique_ptr<MidiOut> makeMidiOutByName(const QString& name);

}  // namespace lumi
