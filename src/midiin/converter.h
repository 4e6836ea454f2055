// The live note-to-score converter: notes played in real time become jianpu
// notes at the entry cursor.  Keys pressed close together form one chord
// group; each note is written as soon as it is played (as a quarter note)
// and the whole group is written again with the duration it lasted, measured
// in beats at the score tempo, when it ends.  Then the entry cursor moves on
// by that duration.
//
// Both note sources feed the same entry point: the MIDI receiver (notes from
// a MIDI keyboard) and the electronic keyboard (the computer keyboard through
// its key layout).  Everything runs on the UI thread and reads the time from
// systemClock(), so tests drive it with a ManualClock.  No undo step is
// recorded.
#pragma once

#include <array>
#include <cstdint>

namespace lumi {

// One played key of the chord buffer.
struct NoteRecord {
    uint8_t Key = 0;    // 0 = empty
    int16_t State = 0;  // 1 while held, 0 once released
    int64_t Time = 0;   // record 0 only: start of the open group, ms; 0 = none
};

struct ConverterState {
    // Record 0 holds the group's start time; records 1..10 its keys in the
    // order played.
    std::array<NoteRecord, 11> ChordBuffer{};
    int32_t ChordNoteCount = 0;
    int32_t HeldInGroup = 0;
    // Band row of the group's next note: 23, 17, 11, 5, -1; 29 between groups.
    int32_t NextBand = 29;
    // Seconds per quarter note at the score tempo: every time threshold is
    // scaled by it.  The MIDI-file reader sets it as well.
    float ConverterTimeScale = 1.0f;
};
ConverterState& converterState();
// Back to the state of a fresh start (tests).
void resetConverterState();

// The press window: keys pressed within it of a group's first press join
// that group (150 ms at tempo 60).
double chordWindowMs();

// One key event at a given time: the entry point for any note source.
// pressed true for a key press, false for a release; velocity is not used
// for the score.  Keys outside 0..127 are ignored.
void liveNote(int key, int velocity, bool pressed, int64_t nowMs);

// 转换乐谱 ("convert to score"): one key event, keyFlag +1 press, -1 release.
// tima is the caller's time stamp and is not used: the time is the clock's.
void 转换乐谱(int32_t tima, int32_t 音高0, int32_t 力度0, int32_t 键标志);

// 确定上音群 ("settle the note group"): writes the notes 起始..和弦总数目 of
// the chord buffer.  Y与初始标志 non-zero: the provisional write of one note
// into that band, as a quarter note, the cursor staying; 0: the final write
// of the whole group from band 23 down with the duration 音群时间 (ms).
void 确定上音群(int32_t 起始, int32_t 和弦总数目, int32_t Y与初始标志, double 音群时间);

// 转换乐谱初始化 ("converter reset"): takes the key and the tempo of the
// score, rebuilds the degree table and puts the entry cursor at the first note
// column of display row 0.  An open group stays in the buffer.
void 转换乐谱初始化();

// wxpzhn: starts a conversion from the settings window.  When the converter's
// voice count (Settings[473]) differs from the score's, asks first; yes
// takes the converter's count and clears undo and every bar-row sign, no
// abandons the start.  Then resets the converter.
void wxpzhn();

}  // namespace lumi
