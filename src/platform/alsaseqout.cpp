// The output to an external synthesizer or another program: bytes to a
// MidiPort, with every sounding note tracked so that close releases it.
#include <QLoggingCategory>

#include "midiout.h"

Q_LOGGING_CATEGORY(lumiAlsaLog, "lumi.midi.alsa")

namespace lumi {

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
