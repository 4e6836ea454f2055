/*
 * Checks raw MIDI bytes, packs each message into one integer and passes it between threads through
 * a locked queue. deliver packs and pushes; the push that finds no wake pending calls the wake,
 * and takeAll empties the queue and arms the next one. An input fed by hand, the process-wide
 * input and the search for a remembered device complete it.
 */
#include "midiin.h"

#include <QRegularExpression>
#include <atomic>

namespace lumi {

std::optional<uint32_t> packChannelMessage(const unsigned char* bytes, size_t n) {
    if (!bytes || n == 0) return std::nullopt;
    const unsigned status = bytes[0];
    if (status < 0x80 || status >= 0xF0) return std::nullopt;
    const unsigned kind = status >> 4;
    const size_t want = (kind == 0xC || kind == 0xD) ? 2 : 3;
    // An exact match is required, which also guarantees that bytes[1] exists below.
    if (n != want) return std::nullopt;
    for (size_t i = 1; i < n; ++i)
        if (bytes[i] > 0x7F) return std::nullopt;
    // The bytes 90 3C 64 (hex) become 0x643C90.
    uint32_t msg = status | (uint32_t(bytes[1]) << 8);
    if (n == 3) msg |= uint32_t(bytes[2]) << 16;
    return msg;
}

void MidiInQueue::setWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> g(lock_);
    wake_ = std::move(wake);
    // Lets the next push call the new wake; messages already queued do not trigger it by
    // themselves.
    wakePending_ = false;
}

void MidiInQueue::push(uint32_t msg) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(msg);
        // With no wake installed the flag stays false, so one installed later fires at the next
        // push.
        if (!wakePending_ && wake_) {
            wakePending_ = true;
            // Copied under the lock, so setWake may replace wake_ while this copy runs.
            wake = wake_;
        }
    }
    // Outside the lock: the lock is held for the append alone.
    if (wake) wake();
}

std::vector<uint32_t> MidiInQueue::takeAll() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<uint32_t> out(queue_.begin(), queue_.end());
    queue_.clear();
    // Reset under the same lock that empties the queue: a concurrent push either lands in this
    // batch or wakes again, so no message is left waiting unannounced.
    wakePending_ = false;
    return out;
}

size_t MidiInQueue::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size();
}

void MidiInQueue::clear() {
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
    wakePending_ = false;
}

void MidiIn::deliver(const unsigned char* bytes, size_t n) {
    if (auto msg = packChannelMessage(bytes, n)) queue_.push(*msg);
}

int InjectedMidiIn::open(int index) {
    close();
    // Counts failed attempts too.
    ++opens_;
    if (openResult_ != kMidiInOk) return openResult_;
    if (index < 0 || index >= names_.size()) return kMidiInNoDevice;
    openIndex_ = index;
    return kMidiInOk;
}

void InjectedMidiIn::start() {
    if (isOpen()) started_ = true;
}
void InjectedMidiIn::stop() { started_ = false; }
// Messages queued earlier stay in the queue for takeAll.
void InjectedMidiIn::close() {
    started_ = false;
    openIndex_ = -1;
}

void InjectedMidiIn::inject(std::vector<unsigned char> bytes) {
    if (started_) deliver(bytes.data(), bytes.size());
}

void InjectedMidiIn::injectShort(uint32_t msg) {
    const unsigned char b[3] = {static_cast<unsigned char>(msg & 0xFF), static_cast<unsigned char>((msg >> 8) & 0xFF),
                                static_cast<unsigned char>((msg >> 16) & 0xFF)};
    const unsigned kind = b[0] >> 4;
    // Program change and channel pressure go out as two bytes, since packChannelMessage refuses
    // them with a third: 0x05C0 is sent as C0 05.
    inject(std::vector<unsigned char>(b, b + ((kind == 0xC || kind == 0xD) ? 2 : 3)));
}

namespace {
std::unique_ptr<MidiIn>& store() {
    static std::unique_ptr<MidiIn> in = std::make_unique<InjectedMidiIn>();
    return in;
}

// "USB Keyboard:USB Keyboard MIDI 1 24:0" -> "USB Keyboard:USB Keyboard MIDI 1".
QString withoutPortNumbers(const QString& name) {
    static const QRegularExpression numbers(QStringLiteral("\\s+\\d+:\\d+$"));
    QString s = name;
    s.remove(numbers);
    return s.trimmed();
}
}  // namespace

MidiIn& midiIn() { return *store(); }
void setMidiIn(std::unique_ptr<MidiIn> in) {
    if (store()) store()->close();
    // The old input is destroyed here, so a reference obtained earlier from midiIn() must not be
    // used afterwards.
    store() = in ? std::move(in) : std::make_unique<InjectedMidiIn>();
}

int findMidiInDevice(const QStringList& names, const QString& storedName, int storedIndex) {
    if (storedName.isEmpty()) return -1;
    if (storedIndex >= 0 && storedIndex < names.size() && names[storedIndex] == storedName) return storedIndex;
    if (const int exact = names.indexOf(storedName); exact >= 0) return exact;
    const QString wanted = withoutPortNumbers(storedName);
    int found = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (withoutPortNumbers(names[i]) != wanted) continue;
        // If "Keys 24:0" and "Keys 28:0" both match a stored "Keys 20:0", stored index 1 picks the
        // second; an index that fits neither picks the first.
        if (i == storedIndex) return i;
        if (found < 0) found = i;
    }
    return found;
}

}  // namespace lumi
