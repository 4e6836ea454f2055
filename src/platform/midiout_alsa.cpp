// The sequencer module's output port (see rtmidi_module.h).
#include <rtmidi/RtMidi.h>

#include <exception>

#include "rtmidi_module.h"

namespace lumi {

namespace {

// RtMidi reports through exceptions unless an error callback is set, and its
// constructor throws before one can be.  Nothing of it may escape into the
// UI, so every call is wrapped and the failure becomes a result code.
class RtMidiPort : public MidiPort {
public:
    ~RtMidiPort() override { close(); }

    int open(const QString& name, QString* error) override {
        close();
        if (int rc = ensureClient(error)) return rc;
        try {
            const QStringList names = portNames();
            const int index = choose(names, name);
            if (index < 0) {
                if (error)
                    *error = names.isEmpty() ? QStringLiteral("no MIDI output ports")
                                             : QStringLiteral("no MIDI output port matching \"%1\"").arg(name);
                return kMidiOutNoDevice;
            }
            failed_ = false;
            out_->openPort(unsigned(index), "Lumiscore out");
            if (failed_ || !out_->isPortOpen()) {
                if (error) *error = failure_.isEmpty() ? QStringLiteral("could not connect") : failure_;
                return kMidiOutInUse;
            }
            return kMidiOutOk;
        } catch (const RtMidiError& e) {
            if (error) *error = QString::fromStdString(e.getMessage());
        } catch (const std::exception& e) {
            if (error) *error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            if (error) *error = QStringLiteral("unknown RtMidi failure");
        }
        return kMidiOutInUse;
    }

    void close() override {
        if (!out_) return;
        try {
            out_->closePort();
        } catch (...) {
        }
    }

    void send(const unsigned char* bytes, size_t n) override {
        if (!out_) return;
        try {
            out_->sendMessage(bytes, n);
        } catch (...) {
        }
    }

    QStringList portNames() override {
        QStringList names;
        if (!out_) return names;
        try {
            const unsigned count = out_->getPortCount();
            for (unsigned i = 0; i < count; ++i) names << QString::fromStdString(out_->getPortName(i));
        } catch (...) {
        }
        return names;
    }

private:
    static int choose(const QStringList& names, const QString& wanted) {
        if (wanted.isEmpty()) {
            for (int i = 0; i < names.size(); ++i)
                if (!names[i].startsWith(QLatin1String("Midi Through"))) return i;
            return -1;
        }
        const int exact = names.indexOf(wanted);
        if (exact >= 0) return exact;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].contains(wanted, Qt::CaseInsensitive)) return i;
        return -1;
    }

    // The sequencer client is made at the first open and again after a
    // failed one, so a sequencer that appears later is found.
    int ensureClient(QString* error) {
        if (out_) return kMidiOutOk;
        try {
            out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Lumiscore");
            out_->setErrorCallback(&RtMidiPort::onError, this);
            return kMidiOutOk;
        } catch (const RtMidiError& e) {
            if (error) *error = QString::fromStdString(e.getMessage());
        } catch (const std::exception& e) {
            if (error) *error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            if (error) *error = QStringLiteral("unknown RtMidi failure");
        }
        out_.reset();
        return kMidiOutNoDevice;
    }

    static void onError(RtMidiError::Type type, const std::string& text, void* self) {
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
        auto* port = static_cast<RtMidiPort*>(self);
        port->failed_ = true;
        port->failure_ = QString::fromStdString(text);
    }

    std::unique_ptr<RtMidiOut> out_;
    bool failed_ = false;
    QString failure_;
};

}  // namespace

MidiInDevice* newRtMidiInput();  // midiin_alsa.cpp

}  // namespace lumi

// The module's one entry point: what the program finds with dlsym.
extern "C" __attribute__((visibility("default"))) const lumi::RtMidiModule* lumi_rtmidi_module() {
    static const lumi::RtMidiModule module{
        lumi::kRtMidiModuleVersion, []() -> lumi::MidiPort* { return new lumi::RtMidiPort; }, lumi::newRtMidiInput};
    return &module;
}
