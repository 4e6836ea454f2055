/*
 * Computes message lengths, tracks sounding notes, records output calls for tests and holds the
 * process-wide output. RecordingOut logs calls whether open or closed, but its note set changes
 * only while open; messages() later filters that log down to what was delivered.
 */
#include "midiout.h"

namespace lumi {

int shortMessageLength(uint32_t m) {
    const unsigned status = msgStatus(m);
    if (status < 0x80) return 0;
    // For channel messages the low four bits are the channel, so the high four settle the length:
    // 0x93 gives 3. From 0xF0 up the whole byte is the type, hence the second switch.
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    case 0xF0: break;
    default: return 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0:  // system exclusive needs a long message
    case 0xF7: return 0;
    default: return 1;  // tune request and real-time messages
    }
}

void SoundingNotes::track(uint32_t msg) {
    const unsigned kind = msgStatus(msg) & 0xF0;
    const int channel = int(msgStatus(msg) & 0x0F);
    const int key = int(msgData1(msg));
    // One bit per channel and key: two note-ons for the same key are undone by a single note-off.
    // Control changes leave the set alone.
    if (kind == 0x90 && msgData2(msg) > 0)
        bits_.set(index(channel, key));
    else if (kind == 0x80 || kind == 0x90)
        bits_.reset(index(channel, key));
}

std::vector<std::pair<int, int>> SoundingNotes::list() const {
    std::vector<std::pair<int, int>> out;
    if (bits_.none()) return out;
    for (int ch = 0; ch < 16; ++ch)
        for (int key = 0; key < 128; ++key)
            if (sounding(ch, key)) out.emplace_back(ch, key);
    return out;
}

void RecordingOut::log(Kind kind, uint32_t msg, bool delivered, int result) {
    events_.push_back(Event{kind, clock_.ms(), msg, delivered, result});
}

int RecordingOut::open() {
    if (!open_) {
        open_ = openResult_ == kMidiOutOk;
        log(Kind::Open, 0, true, openResult_);
        return openResult_;
    }
    // An output already open reports success even if setOpenResult has since chosen a failure.
    log(Kind::Open, 0, true, kMidiOutOk);
    return kMidiOutOk;
}

void RecordingOut::close() {
    if (open_) sounding_.clear();
    open_ = false;
    log(Kind::Close);
}

void RecordingOut::shortMsg(uint32_t msg) {
    if (open_) sounding_.track(msg);
    log(Kind::Message, msg, open_);
}

void RecordingOut::allNotesOff() {
    if (open_) sounding_.clear();
    log(Kind::AllNotesOff, 0, open_);
}

void RecordingOut::reset() {
    if (open_) sounding_.clear();
    log(Kind::Reset, 0, open_);
}

std::vector<RecordingOut::Message> RecordingOut::messages() const {
    std::vector<Message> out;
    for (const Event& e : events_)
        if (e.kind == Kind::Message && e.delivered) out.push_back({e.ms, e.msg});
    return out;
}

namespace {
std::unique_ptr<MidiOut>& currentSlot() {
    static std::unique_ptr<MidiOut> current;
    return current;
}
}  // namespace

MidiOut& midiOut() {
    auto& slot = currentSlot();
    // Made on demand, so after setMidiOut(nullptr) the next caller gets a fresh, closed NullOut.
    if (!slot) slot = std::make_unique<NullOut>();
    return *slot;
}

void setMidiOut(std::unique_ptr<MidiOut> out) { currentSlot() = std::move(out); }

}  // namespace lumi
