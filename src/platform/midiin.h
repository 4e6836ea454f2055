// The one MIDI input: the keyboard of live note entry.  A device delivers
// its messages on a thread of its own (ALSA's, through RtMidi); that thread
// only appends to the locked hand-over queue and wakes the UI thread, which
// takes everything waiting, in arrival order.  This queue's lock is the only
// lock of the program.
//
// Only channel messages are passed on: system exclusive, the timing clock,
// active sensing and every other system message are dropped on the device's
// thread, so a device flooding them costs the UI nothing.  Messages whose data
// bytes are out of range (a key above 127, a velocity outside 0..127) or
// whose length does not fit their status are dropped as well.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumi {

// Results of MidiIn::open, numbered as the MIDI output numbers them.
enum MidiInResult : int {
    kMidiInOk = 0,
    kMidiInError = 1,
    kMidiInNoDevice = 2,  // no such device, or no sequencer at all
    kMidiInInUse = 4,
};

// A message as the device sent it, packed like a MIDI output short message
// (status in bits 0-7, data in 8-15 and 16-23); nullopt for anything that is
// not a complete, well-formed channel message.
std::optional<uint32_t> packChannelMessage(const unsigned char* bytes, size_t n);

// The hand-over queue between the device's thread and the UI thread.
class MidiInQueue {
public:
    // Called on the device's thread when a message arrives in an empty queue;
    // it must only post to the UI thread.  One wake covers every message that
    // arrives until the UI thread takes them.
    void setWake(std::function<void()> wake);
    // Any thread: appends under the lock.
    void push(uint32_t msg);
    // UI thread: everything waiting, oldest first.
    std::vector<uint32_t> takeAll();
    size_t size() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::deque<uint32_t> queue_;
    std::function<void()> wake_;
    bool wakePending_ = false;
};

class MidiIn {
public:
    virtual ~MidiIn() = default;
    // The input devices' names in device order; empty when there are none,
    // or no sequencer (as in containers and on CI).  Never blocks.
    virtual QStringList deviceNames() = 0;
    // Opens device `index` (0-based) closed: messages are queued only between
    // start and stop.  kMidiInOk or a MidiInResult naming why not.
    virtual int open(int index) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Stops first when started; closing a closed input does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isStarted() const = 0;
    // The index passed to the last successful open, or -1.
    virtual int openIndex() const = 0;

    MidiInQueue& queue() { return queue_; }

protected:
    // The device's thread: checks one raw message and queues it.
    void deliver(const unsigned char* bytes, size_t n);

private:
    MidiInQueue queue_;
};

// Test double and stand-in without a device: a fixed list of device names;
// inject() plays the device's thread (it may be called from any thread).
class InjectedMidiIn : public MidiIn {
public:
    explicit InjectedMidiIn(QStringList names = {}) : names_(std::move(names)) {}
    void setDeviceNames(QStringList names) { names_ = std::move(names); }
    // Every following open returns this (kMidiInOk by default).
    void setOpenResult(int rc) { openResult_ = rc; }

    QStringList deviceNames() override { return names_; }
    int open(int index) override;
    void start() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return openIndex_ >= 0; }
    bool isStarted() const override { return started_; }
    int openIndex() const override { return openIndex_; }

    // The raw bytes of one message, as a device sends them; dropped unless started.
    void inject(std::vector<unsigned char> bytes);
    void injectShort(uint32_t msg);
    int opens() const { return opens_; }

private:
    QStringList names_;
    int openResult_ = kMidiInOk;
    int openIndex_ = -1;
    int opens_ = 0;
    bool started_ = false;
};

// RtMidi on the ALSA sequencer.
std::unique_ptr<MidiIn> makeRtMidiIn();

// The input live entry uses; an InjectedMidiIn without devices until the
// application installs another.  Replacing it closes the old one.
MidiIn& midiIn();
void setMidiIn(std::unique_ptr<MidiIn> in);

// The index of the stored device in today's list: the exact name first, then
// the name without the ALSA client and port numbers (which change between
// boots), preferring the stored index among several; -1 when the device is gone
// or no name is stored.
int findMidiInDevice(const QStringList& names, const QString& storedName, int storedIndex);

}  // namespace lumi
