#include <rtmidi/RtMidi.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <exception>

#include "midiin.h"
#include "rtmidi_module.h"

Q_LOGGING_CATEGORY(lumiMidiInLog, "lumi.midi.in")

namespace lumi {

namespace {

// The sequencer module's input device (see rtmidi_module.h).  RtMidi
// reports through exceptions, its constructor before an error callback can
// be set; nothing of it may escape into the UI.
class RtMidiInput : public MidiInDevice {
public:
    ~RtMidiInput() override { close(); }

    QStringList deviceNames() override {
        QStringList names;
        if (!ensureClient()) return names;
        try {
            const unsigned count = in_->getPortCount();
            for (unsigned i = 0; i < count; ++i) names << QString::fromStdString(in_->getPortName(i));
        } catch (...) {
            names.clear();
        }
        return names;
    }

    int open(int index, MidiInSink sink, void* context) override {
        close();
        if (!ensureClient()) return kMidiInNoDevice;
        try {
            if (index < 0 || unsigned(index) >= in_->getPortCount()) return kMidiInNoDevice;
            failed_ = false;
            in_->openPort(unsigned(index), "Lumiscore in");
            if (failed_ || !in_->isPortOpen()) return kMidiInInUse;
            // The device's own filters: system exclusive, timing clock and
            // active sensing never reach the callback.
            in_->ignoreTypes(true, true, true);
            sink_ = sink;
            context_ = context;
            in_->setCallback(&RtMidiInput::onMessage, this);
            index_ = index;
            return kMidiInOk;
        } catch (const RtMidiError& e) {
            qCWarning(lumiMidiInLog, "%s", e.getMessage().c_str());
        } catch (...) {
        }
        return kMidiInInUse;
    }

    void close() override {
        if (!in_ || index_ < 0) return;
        try {
            in_->cancelCallback();
            in_->closePort();
        } catch (...) {
        }
        index_ = -1;
    }

private:
    // The sequencer client is made when first needed, and again after a
    // failure, so a sequencer that appears later is found.
    bool ensureClient() {
        if (in_) return true;
        // Without the sequencer device RtMidi would only fail after printing.
        if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) return false;
        try {
            in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Lumiscore", 1024);
            in_->setErrorCallback(&RtMidiInput::onError, this);
            return true;
        } catch (const RtMidiError& e) {
            qCWarning(lumiMidiInLog, "%s", e.getMessage().c_str());
        } catch (...) {
        }
        in_.reset();
        return false;
    }

    // RtMidi's thread: only the hand-over.
    static void onMessage(double, std::vector<unsigned char>* message, void* self) {
        auto* me = static_cast<RtMidiInput*>(self);
        if (message && me->sink_) me->sink_(me->context_, message->data(), message->size());
    }

    static void onError(RtMidiError::Type type, const std::string& text, void* self) {
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
        static_cast<RtMidiInput*>(self)->failed_ = true;
        qCWarning(lumiMidiInLog, "%s", text.c_str());
    }

    std::unique_ptr<RtMidiIn> in_;
    int index_ = -1;
    MidiInSink sink_ = nullptr;
    void* context_ = nullptr;
    bool failed_ = false;
};

}  // namespace

MidiInDevice* newRtMidiInput() { return new RtMidiInput; }

}  // namespace lumi
