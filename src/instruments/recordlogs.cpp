/*
 * Holds the two logs and appends to them. An append takes its position from a count kept in the
 * model's Settings, not from the log itself, so a log, its count and its blocks value have to
 * change together. Code that fills a log directly must set the count too, or the next append lands
 * on the wrong record.
 */
#include "recordlogs.h"

#include "keyboard.h"
#include "model/model.h"

namespace lumi {

void KeyLog::resize(int blocks) {
    if (blocks < 0) blocks = 0;
    // Eleven slots hold the indexes -10 to 0, so zero blocks gives 3011 slots and a capacity of
    // 3000.
    records_.resize(static_cast<size_t>(11 + kBase + kBlock * static_cast<int64_t>(blocks)));
}

KeyRecord KeyLog::at(int i) const {
    if (i < -10 || i > capacity()) return {};
    return records_[static_cast<size_t>(i + 10)];
}

bool KeyLog::set(int i, const KeyRecord& r) {
    if (i < -10 || i > capacity()) return false;
    records_[static_cast<size_t>(i + 10)] = r;
    return true;
}

void KeyLog::clear() {
    records_.assign(static_cast<size_t>(11 + kBase), KeyRecord{});
}

int KeyLog::blocksFor(int count) {
    if (count <= kBase) return 0;
    // Rounds up to whole blocks: 4000 records give (1000 + 999) / 1000 = 1, and 4001 give 2.
    return (count - kBase + kBlock - 1) / kBlock;
}

KeyboardLogs& keyboardLogs() {
    static KeyboardLogs logs;
    return logs;
}

namespace {

float& setting(int i) { return model().Settings[i]; }

void append(KeyLog& log, int countIndex, int blocksIndex, const KeyRecord& r) {
    const int count = static_cast<int>(setting(countIndex)) + 1;
    setting(countIndex) = static_cast<float>(count);
    if (count > log.capacity()) {
        const int blocks = static_cast<int>(setting(blocksIndex)) + 1;
        setting(blocksIndex) = static_cast<float>(blocks);
        // The blocks value can lag behind a log that was sized otherwise; the
        // log always grows far enough to take the record.
        log.resize(std::max(blocks, KeyLog::blocksFor(count)));
    }
    log.set(count, r);
}

}  // namespace

void appendMelody(int16_t note, int16_t keyCode, int32_t time, int32_t message) {
    append(keyboardLogs().melody, K::KeyboardMelodyCount, K::KeyboardMelodyBlocks,
           KeyRecord{note, time, keyCode, message});
}

void appendEvent(int32_t time, int32_t message) {
    append(keyboardLogs().events, K::KeyboardEventCount, K::KeyboardEventBlocks, KeyRecord{0, time, 0, message});
}

KeyRecord lastMelody() { return keyboardLogs().melody.at(melodyCount()); }
int melodyCount() { return static_cast<int>(model().Settings[K::KeyboardMelodyCount]); }
int eventCount() { return static_cast<int>(model().Settings[K::KeyboardEventCount]); }

void emptyKeyboardLogs() {
    keyboardLogs().melody.clear();
    keyboardLogs().events.clear();
    // A count left standing would put the next append behind zeroed records, and a reader starting
    // at index 1 would take the first of them for the end.
    for (int i : {K::KeyboardMelodyCount, K::KeyboardEventCount, K::KeyboardMelodyBlocks, K::KeyboardEventBlocks})
        setting(i) = 0;
}

}  // namespace lumi
