#include "converter.h"

#include "editing/clickedit.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "midiin/keycell.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "restructure/notes.h"
#include "restructure/partcount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lumi {

namespace {

ConverterState& store() {
    static ConverterState s;
    return s;
}

int whole(int i) { return model().Settings.whole(i); }
void set(int i, double v) { model().Settings[i] = static_cast<float>(v); }

constexpr int kFirstBand = 23;
constexpr int kBandStep = 6;
constexpr int kNoBand = 29;

struct Duration {
    int16_t mark;
    int normal;
    int compact;
};
constexpr Duration kQuarter{0, 4, 1};

// The duration of a group lasting t ms at scale s; nullopt for a group too
// short to measure (it takes the previous note's duration).
std::optional<Duration> durationOf(double t, double s) {
    if (t >= 10 * s && t <= 135 * s) return Duration{CellCode::DurationLine3, 1, 1};
    if (t >= 135 * s && t <= 300 * s) return Duration{CellCode::DurationLine2, 1, 1};
    if (t >= 300 * s && t <= 600 * s) return Duration{CellCode::DurationLine1, 2, 2};
    if (t >= 600 * s && t <= 1250 * s) return kQuarter;
    if (t >= 1250 * s && t <= 2300 * s) return Duration{CellCode::Dash1, 8, 4};
    if (t >= 2300 * s && t <= 3300 * s) return Duration{CellCode::Dash2, 12, 6};
    if (t > 3300 * s || t < 0) return Duration{CellCode::Dash3, 16, 8};
    return std::nullopt;
}

int16_t octaveMark(int key) {
    const int o = static_cast<int>(std::floor(((key - 60) - (whole(S::ScoreKey) - 2)) / 12.0));
    switch (o) {
        case 1: return CellCode::OctaveUp1;
        case 2: return CellCode::OctaveUp2;
        case 3: return CellCode::OctaveUp3;
        case -1: return CellCode::OctaveDown1;
        case -2: return CellCode::OctaveDown2;
        case -3: return CellCode::OctaveDown3;
    }
    return 0;
}

// The score line of a display row; nullopt past the maps.
std::optional<int> lineOf(int displayRow) {
    const Model& m = model();
    if (!m.DisplayLineMap.inRange(displayRow)) return std::nullopt;
    return m.DisplayLineMap[displayRow];
}

// The score grows by 16 lines when the cursor passes the last line; the
// display maps bound how far.
void growFor(int displayRow) {
    Model& m = model();
    if (displayRow <= whole(S::LastLine)) return;
    if (whole(S::LastLine) + 16 > kLastLineMax) return;
    set(S::LastLine, whole(S::LastLine) + 16);
    m.ScrollBarMax += 16;
    ensureGridLines(m.ScrollBarMax + 16);
    services().scrollBarChanged(m.ScrollBarValue, m.ScrollBarMax);
    // Without a window no repaint rebuilds the maps, and the new lines must be reachable.
    BuildLineMaps();
}

}  // namespace

ConverterState& converterState() { return store(); }
void resetConverterState() { store() = ConverterState{}; }

double chordWindowMs() { return 150.0 * store().ConverterTimeScale; }

void 确定上音群(int32_t 起始, int32_t 和弦总数目, int32_t Y与初始标志, double 音群时间) {
    Model& m = model();
    ConverterState& st = store();
    InputWindow& w = inputWindow();
    const bool provisional = Y与初始标志 != 0;
    const double s = st.ConverterTimeScale;

    int band = kNoBand;
    int changed = 0;
    std::optional<Duration> duration;
    int c = 0, l = 0;
    bool ran = false;
    for (int k = 起始; k <= 和弦总数目; ++k) {
        ran = true;
        c = w.cursorColumn();
        auto line = lineOf(w.cursorLine());
        if (!line) return;
        l = *line;
        if (m.ScoreGrid.contains(c, Row::BarRow, l) && m.ScoreGrid.code(c, Row::BarRow, l) != 0) {
            w.setCursor(c + 1, w.cursorLine());
            修正光标();
            c = w.cursorColumn();
            line = lineOf(w.cursorLine());
            if (!line) return;
            l = *line;
        }
        const int row = w.cursorLine();
        growFor(row);
        if (row > whole(S::FirstVisibleRow) + 3) {
            set(S::FirstVisibleRow, row);
            toolWindow().setScrollBarValue(row);
        }
        // The scroll may have rebuilt the maps.
        line = lineOf(row);
        if (!line) return;
        l = *line;

        const int r = provisional ? Y与初始标志 : band - kBandStep;
        band = r;
        const int key = (k >= 0 && k <= 10) ? st.ChordBuffer[static_cast<size_t>(k)].Key : 0;
        if (r < -1 || key == 0) return;
        // A cursor that ran off the grid (the maps end at row 1999) writes nothing.
        if (!m.ScoreGrid.contains(c, r - 1, l) || !m.ScoreGrid.contains(c, r + 1, l)) return;

        uint8_t d = degreeOfKey(key);
        bool flat = false;
        if (d == 0) {
            d = degreeOfKey(key + 1);
            flat = true;
            if (d == 0) continue;
        }
        ScoreCell& cell = m.ScoreGrid(c, r, l);
        if (cell.Code == CellCode::Empty) {
            m.ScoreGrid(c, Row::FillCounter, l).Code += 1;
            changed = 0;
        } else if (cell.Degree != d) {
            changed = 1;
        }
        cell.Degree = d;
        cell.Code = CellCode::Note;
        // A flat left in the cell by an earlier note would change this note's pitch.
        cell.Accidental = flat ? 2 : 0;
        m.ScoreGrid(c, r - 1, l).Code = octaveMark(key);

        if (provisional) {
            duration = kQuarter;
        } else if (auto measured = durationOf(音群时间, s)) {
            duration = measured;
        }
        if (!duration) {
            m.ScoreGrid(c, r + 1, l).Code = 0;
            continue;
        }
        m.ScoreGrid(c, r + 1, l).Code = duration->mark;
        if (!provisional && k == 和弦总数目) {
            const int step = whole(S::CompactSpacing) != 0 ? duration->compact : duration->normal;
            w.setCursor(w.cursorColumn() + step, w.cursorLine());
            修正光标();
        }
    }
    if (!ran) {
        services().Drawwn(0);
        return;
    }
    if (changed == 0 && (provisional || band == kFirstBand)) {
        if (whole(S::AutoGroupOff) == 0) AutoGroupNotes(c, band, l);
        services().Drawwn(c);
    } else if (!provisional && band != kFirstBand) {
        // The converter opens no undo step: a repeated pitch loses only its own band.
        if (多音符整理(c, band, l, RepeatedNote::DropNote)) m.ScoreGrid(c, Row::FillCounter, l).Code -= 1;
        services().Drawwn(0);
    } else {
        services().Drawwn(0);
    }
}

void liveNote(int key, int, bool pressed, int64_t now) {
    if (key < 0 || key > 127) return;
    ConverterState& st = store();
    NoteRecord& head = st.ChordBuffer[0];
    if (pressed) {
        const bool open = head.Time != 0 && now - head.Time <= chordWindowMs();
        if (!open) {
            // A new group; the old one (if any) gets its final write first.  A
            // group whose keys never came up ends here too, so stuck keys
            // cannot lock the entry.
            确定上音群(1, st.ChordNoteCount, 0, static_cast<double>(now - head.Time));
            st.ChordBuffer.fill(NoteRecord{});
            st.HeldInGroup = 1;
            st.ChordBuffer[0].Time = now;
            st.ChordNoteCount = 1;
            st.NextBand = kFirstBand;
            st.ChordBuffer[1].Key = static_cast<uint8_t>(key);
            st.ChordBuffer[1].State = 1;
            确定上音群(1, 1, kFirstBand, 0);
            return;
        }
        // At most five keys of a group held at once.
        if (st.HeldInGroup > 4) return;
        // The same key again in one group would put one note twice into the
        // column, which the chord arrangement treats as a mistake to undo.
        for (int i = 1; i <= st.ChordNoteCount && i <= 10; ++i)
            if (st.ChordBuffer[static_cast<size_t>(i)].Key == key) return;
        if (st.ChordNoteCount < 10) ++st.ChordNoteCount;
        st.NextBand -= kBandStep;
        NoteRecord& r = st.ChordBuffer[static_cast<size_t>(st.ChordNoteCount)];
        r.Key = static_cast<uint8_t>(key);
        r.State = 1;
        ++st.HeldInGroup;
        确定上音群(st.ChordNoteCount, st.ChordNoteCount, st.NextBand, 0);
        return;
    }
    // Only keys still held count down: a repeated note-off changes nothing.
    bool released = false;
    for (int i = 1; i <= 10; ++i) {
        NoteRecord& r = st.ChordBuffer[static_cast<size_t>(i)];
        if (r.Key == key && r.State != 0) {
            r.State = 0;
            --st.HeldInGroup;
            released = true;
        }
    }
    if (released && st.HeldInGroup <= 0) {
        确定上音群(1, st.ChordNoteCount, 0, static_cast<double>(now - head.Time));
        st.ChordBuffer[0].Time = 0;
        st.HeldInGroup = 0;
        st.NextBand = kNoBand;
        st.ChordNoteCount = 0;
    }
}

void 转换乐谱(int32_t, int32_t 音高0, int32_t 力度0, int32_t 键标志) {
    if (键标志 != 1 && 键标志 != -1) return;
    liveNote(音高0, 力度0, 键标志 == 1, systemClock().ms());
}

void 转换乐谱初始化() {
    Model& m = model();
    // The key offsets are refreshed by edits and repaints; a score just
    // opened has had neither, so its key cell is read here as the click edit does.
    const ScoreCell& keyCell = m.ScoreGrid.get(m.FirstColumn, Row::KeyCell, 0);
    if (keyCell.Code == CellCode::KeyCell) m.KeyOffsets[0] = keyCell.Degree - 2;
    const int offset = m.KeyOffsets[0];
    set(S::ScoreKey, offset + 2);
    set(S::KeyboardTempo, m.Settings[S::Tempo]);
    set(S::KeyboardTranspose, offset);
    set(S::Modified, 1);
    if (whole(S::ClearSelectionPending) == 1) {
        set(S::ClearSelectionPending, 0);
        services().Drawwn(0);
        Drawclear();
    }
    ConverterState& st = store();
    st.NextBand = kNoBand;
    mouseupwxp();
    // A tempo of 0 or less would make every threshold infinite; tempo 60 then.
    const float tempo = m.Settings[S::KeyboardTempo];
    st.ConverterTimeScale = tempo > 0 ? 60.0f / tempo : 1.0f;
    inputWindow().setCursor(m.FirstNoteColumn, 0);
}

void wxpzhn() {
    Model& m = model();
    const float wanted = m.Settings[S::ConverterVoiceCount];
    if (wanted != m.Settings[S::VoiceCount]) {
        const PromptAnswer a = prompts().ask(m.MessageTable[Msg::PartCountChange], m.MessageTable[Msg::PartCountChangeTitle],
                                             PromptButtons::YesNo, PromptIcon::Warning, 1);
        if (a != PromptAnswer::Yes) return;
        // Every "line mod parts" needs a count of 1..16.
        set(S::VoiceCount, std::clamp(toInt32(wanted), 1, 16));
        services().XXSZ_Click();
        Clearxiaojix();
    }
    转换乐谱初始化();
}

}  // namespace lumi
