#include <rtmidi/RtMidi.h>

#include <QLoggingCategory>
#include <exception>

#include "midiout.h"

Q_LOGGING_CATEGORY(lumiAlsaLog, "lumi.midi.alsa")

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

std::unique_ptr<MidiPort> makeRtMidiPort() { return std::make_unique<RtMidiPort>(); }

AlsaSeqOut::AlsaSeqOut(const QString& portName) : AlsaSeqOut(portName, makeRtMidiPort()) {}

AlsaSeqOut::AlsaSeqOut(const QString& portName, std::unique_ptr<MidiPort> port)
    : portName_(portName.isEmpty() ? qEnvironmentVariable("LUMISCORE_MIDI_OUT") : portName),
      port_(std::move(port)) {}

AlsaSeqOut::~AlsaSeqOut() { close(); }

int AlsaSeqOut::open() {
    if (open_) return kMidiOutOk;
    error_.clear();
    const int rc = port_->open(portName_, &error_);
    if (rc != kMidiOutOk) {
        if (error_.isEmpty()) error_ = QStringLiteral("could not open the MIDI output");
        qCWarning(lumiAlsaLog, "%s", qUtf8Printable(error_));
        return rc;
    }
    error_.clear();
    open_ = true;
    return kMidiOutOk;
}

void AlsaSeqOut::close() {
    if (!open_) return;
    releaseAll(true, true, false);
    port_->close();
    open_ = false;
}

void AlsaSeqOut::send(uint32_t msg) {
    const int n = shortMessageLength(msg);
    if (n == 0) return;
    const unsigned char bytes[3] = {static_cast<unsigned char>(msgStatus(msg)),
                                    static_cast<unsigned char>(msgData1(msg)),
                                    static_cast<unsigned char>(msgData2(msg))};
    port_->send(bytes, size_t(n));
}

void AlsaSeqOut::shortMsg(uint32_t msg) {
    if (!open_) return;
    sounding_.track(msg);
    send(msg);
}

// Explicit note-offs first: not every instrument honours all-notes-off, and
// those that do ignore it for notes held by the sustain pedal.
void AlsaSeqOut::releaseAll(bool soundOff, bool sustainOff, bool resetControllers) {
    for (const auto& [channel, key] : sounding_.list()) send(shortMessage(0x80 | unsigned(channel), unsigned(key), 0));
    sounding_.clear();
    for (unsigned ch = 0; ch < 16; ++ch) {
        if (sustainOff) send(shortMessage(0xB0 | ch, 64, 0));
        if (soundOff) send(shortMessage(0xB0 | ch, 120, 0));
        if (resetControllers) send(shortMessage(0xB0 | ch, 121, 0));
        send(shortMessage(0xB0 | ch, 123, 0));
    }
}

void AlsaSeqOut::allNotesOff() {
    if (open_) releaseAll(false, false, false);
}

void AlsaSeqOut::reset() {
    if (open_) releaseAll(true, false, true);
}

}  // namespace lumi
