// The electronic keyboard's two recording logs: the melody log keeps one
// record per note played, the event log one record per MIDI message sent for
// the melody.  Both live for the whole run; the key engine appends to them,
// the accompaniment reads the last melody record, and the replay and the
// recording files read and fill them.
#pragma once

#include <cstdint>
#include <vector>

namespace lumi {

// KeyRecord: one record of either log.  A time of 0 marks the end of a log.
struct KeyRecord {
    int16_t note = 0;
    int32_t time = 0;     // clock milliseconds when the record was made
    int16_t keyCode = 0;  // PC key of a computer-keyboard note, 0 for a mouse note
    int32_t message = 0;  // the packed short message that was sent
    bool operator==(const KeyRecord&) const = default;
};

// A log indexed from -10 up to its capacity (3000 + 1000 x blocks); records
// are used from index 1.  Reading outside the log gives an empty record, so
// a reader that looks one past the last record sees the end mark.
class KeyLog {
public:
    static constexpr int kBase = 3000;
    static constexpr int kBlock = 1000;

    KeyLog() { resize(0); }
    int capacity() const { return static_cast<int>(records_.size()) - 11; }
    // Grows or shrinks to 3000 + 1000 x blocks, keeping the records that fit.
    void resize(int blocks);
    KeyRecord at(int i) const;
    // Writable record i; false (and nothing written) outside the log.
    bool set(int i, const KeyRecord& r);
    // Every record zero, capacity 3000.
    void clear();
    // The blocks needed to hold count records.
    static int blocksFor(int count);

private:
    std::vector<KeyRecord> records_;
};

// KeyboardMelody and KeyboardEvents with their counts and blocks values,
// which live in Settings[233], [234], [788] and [789].
struct KeyboardLogs {
    KeyLog melody;
    KeyLog events;
};
KeyboardLogs& keyboardLogs();

// Append rule: the count rises by 1; past the capacity the blocks value rises
// by 1 and the log grows, keeping its contents; then record `count` is written.
void appendMelody(int16_t note, int16_t keyCode, int32_t time, int32_t message);
void appendEvent(int32_t time, int32_t message);
// The last melody record (index KeyboardMelodyCount; index 0, empty, when none).
KeyRecord lastMelody();
int melodyCount();
int eventCount();
// Both logs emptied: every record zero, capacity 3000, counts and blocks 0.
void emptyKeyboardLogs();

}  // namespace lumi
