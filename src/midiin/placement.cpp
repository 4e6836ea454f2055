// Writes the normalised voices into the score: one line per voice in each
// system, one column per sixteenth, a bar line after every bar.
#include "midiimport.h"

#include "model/model.h"
#include "restructure/notes.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lumi {

namespace {

const QString& tieHead() {
    static const QString s = QStringLiteral("延音头");
    return s;
}
const QString& tieTail() {
    static const QString s = QStringLiteral("延音尾");
    return s;
}

double D() { return midiImport().TicksPerQuarter; }

// The first column of a system for the metre.
int firstPlaceColumn() {
    const Model& m = model();
    switch (midiImport().ImportBarBeats) {
        case 2: return m.FirstNoteColumn;
        case 3: return m.FirstNoteColumn + 1;
        default: return m.FirstNoteColumn + 2;
    }
}

ScoreCell& cellAt(int c, int r, int l) { return model().ScoreGrid(c, r, l); }

// Grows the grid for the line being written; false when the line lies past
// what the score can hold, and the voice ends there.
bool voiceStopped = false;

bool reachLine(int line) {
    Model& m = model();
    while (line > m.Settings.whole(S::LastLine)) {
        if (m.Settings.whole(S::LastLine) + 16 > kLastLineMax) {
            midiImport().Truncated = true;
            voiceStopped = true;
            return false;
        }
        SetLineCount(m.Settings.whole(S::LastLine) + 16);
    }
    return true;
}

// The position after a note or rest of the given divisor and dots.
int32_t positionAfter(int32_t pos, int extra, int dot) {
    if (extra != 0) {
        pos = toInt32(48.0 / extra + pos);
        if (dot == 1) pos = toInt32(24.0 / extra + pos);
    }
    return pos;
}

void advance(int v, const ScoreCell& b, const EventNode* e) {
    MidiImportState& s = midiImport();
    int32_t& pos = s.VoiceTimePos[static_cast<size_t>(v)];
    pos = positionAfter(pos, b.Extra, b.Dot);
    if (e->后小节线 == 1) {
        PlaceBarLine(pos, v);
        pos += 1;
    }
}

// Where the positions of the voices go in the systems.  A position is a
// sixteenth (a bar line takes one as well); all voices share the columns, so
// the parts stay aligned.  Each note is given the columns its ink needs: its
// digit one, a flat or a natural before it one more, an augmentation dot
// after it one more, and a column of paper between the underlines of two
// beats.  Inside a beat every sixteenth takes the same number of columns, so
// its notes stand evenly.  A system takes as many whole bars as fit; the
// columns left over are shared by the bars of the system (the last system
// keeps its own width when it is short).
struct SlotNeeds {
    bool onset = false;  // a note or rest starts here, in some voice
    bool room = false;   // a flat or natural stands before it
    bool dot = false;    // it carries an augmentation dot
    bool shortValue = false;  // it is underlined
    bool metreSign = false;   // a bar's first position, after a bar line that changes the metre
};

struct BarLayout {
    int start = 0;   // first position
    int length = 0;  // positions before its bar line
    int system = 0;
    int column = 0;  // column of its first position in the system
    int beat = 4;    // positions a beat, in the bar's own metre
    std::vector<int> beatK, beatLead;  // per beat: columns a sixteenth, columns before it
    int barLineLead = 0;               // columns before its bar line past the last beat
    bool plain = false;                // too dense for a system: a column a sixteenth, no room for signs
    std::vector<int> columnOf;         // per position of the bar, its bar line too
    int width() const { return columnOf.empty() ? 1 : columnOf.back() + 1; }
};

struct SystemLayout {
    bool active = false;
    std::vector<BarLayout> bars;
    std::vector<std::vector<char>> roomColumns;  // per system: the columns that stand before a note with room
};

// The key of bar k (a key signature of the file changes it from its bar
// on): the scale table follows it, so the bar's notes are spelled in it.
// True when bar k changes the key.
bool useKeyOfBar(size_t k) {
    MidiImportState& s = midiImport();
    if (k >= s.Bars.size() || s.Bars[k].key == s.ImportKey) return false;
    s.ImportKey = s.Bars[k].key;
    BuildScaleTable();
    return true;
}

// The key the last completed note was spelled in: a tie that goes on into
// a new key spells its continuation again.
int lastNoteKey = 2;

// The note number a cell spells in a key: its degree and octave mark, a
// semitone lower for the flat.
int pitchSpelled(int key, uint8_t degree, uint8_t flat, int16_t octaveMark) {
    static const int steps[] = {0, 2, 4, 5, 7, 9, 11};
    int k = 0;
    while (k < 6 && (degree >> k) != 1) ++k;
    int octave = 0;
    switch (octaveMark) {
        case 60: octave = 1; break;
        case 59: octave = 2; break;
        case 58: octave = 3; break;
        case 61: octave = -1; break;
        case 62: octave = -2; break;
        case 63: octave = -3; break;
        default: break;
    }
    int n = 60 + key - 2 + 12 * octave + steps[k];
    // A flattened 1 is the note below the tonic of the octave above.
    if (flat != 0) n += k == 0 ? 11 : -1;
    return n;
}

// A key change begins a new line, which carries the new key cell.
bool keyChangesAt(size_t k) {
    const MidiImportState& s = midiImport();
    return k > 0 && k < s.Bars.size() && s.Bars[k].key != s.Bars[k - 1].key;
}

bool metreChangesAt(size_t k) {
    const MidiImportState& s = midiImport();
    return k > 0 && k < s.Bars.size() &&
           (s.Bars[k].top != s.Bars[k - 1].top || s.Bars[k].bottom != s.Bars[k - 1].bottom);
}

SystemLayout& systemLayout() {
    static SystemLayout l;
    return l;
}

// The written note a reader sees for a note number: its degree and octave mark.
std::pair<int, int> writtenNote(int n) { return {DegreeOf(n), PitchToRowCode(n)}; }

// The positions of a beat of bar k (a dotted quarter in 6/8, 9/8 and 12/8).
int beatSlots(size_t k) {
    return std::max(1, ImportBeatTicksOfBar(k) * 4 / std::max<int32_t>(1, midiImport().TicksPerQuarter));
}

// Works out the columns of one bar from its beats' k and leads.
void fillColumns(BarLayout& b) {
    const int beat = b.beat;
    b.columnOf.assign(static_cast<size_t>(b.length) + 1, 0);
    int col = 0;
    for (size_t k = 0; k < b.beatK.size(); ++k) {
        const int from = static_cast<int>(k) * beat, to = std::min(b.length, from + beat);
        col += b.beatLead[k];
        for (int p = from; p < to; ++p) b.columnOf[static_cast<size_t>(p)] = col + b.beatK[k] * (p - from);
        col += b.beatK[k] * (to - from);
    }
    b.columnOf[static_cast<size_t>(b.length)] = col + b.barLineLead;
}

// The narrowest even spacing of a bar that gives every note its ink; with
// `plain`, one column a sixteenth and nothing more (a bar too dense for a
// system).
void layOutBar(BarLayout& b, const std::vector<SlotNeeds>& needs, bool plain) {
    const int beat = b.beat;
    const int beats = std::max(1, (b.length + beat - 1) / beat);
    b.beatK.assign(static_cast<size_t>(beats), 1);
    b.beatLead.assign(static_cast<size_t>(beats), 0);
    b.barLineLead = 0;
    b.plain = plain;
    auto need = [&](int p) -> const SlotNeeds& {
        static const SlotNeeds none;
        const size_t at = static_cast<size_t>(b.start + p);
        return at < needs.size() ? needs[at] : none;
    };
    if (!plain) {
        int lastCol = -1;  // the bar line before the bar, or the system's start
        int last = -1;     // the position of the last onset
        for (int k = 0; k < beats; ++k) {
            const int from = k * beat, to = std::min(b.length, from + beat);
            std::vector<int> onsets;
            for (int p = from; p < to; ++p)
                if (need(p).onset) onsets.push_back(p);
            int kk = 1;
            for (size_t j = 1; j < onsets.size(); ++j) {
                // A digit takes nearly a whole column: the next one stands a
                // column further on, so that two never run into one another.
                const int wanted = 2 + (need(onsets[j - 1]).dot ? 1 : 0) + (need(onsets[j]).room ? 1 : 0);
                const int span = onsets[j] - onsets[j - 1];
                kk = std::max(kk, (wanted + span - 1) / span);
            }
            b.beatK[static_cast<size_t>(k)] = kk;
            int beatCol = lastCol + 1;  // where the beat would start without a lead
            if (k > 0) {
                // The previous beat's end.
                int col = 0;
                for (int q = 0; q < k; ++q)
                    col += b.beatLead[static_cast<size_t>(q)] + b.beatK[static_cast<size_t>(q)] * beat;
                beatCol = col;
            }
            if (!onsets.empty()) {
                const int first = onsets.front();
                const int at = beatCol + kk * (first - from);
                int wanted = 1 + (need(first).room ? 1 : 0);
                // A new metre is shown in the column after the bar line, before
                // the bar's first note and its sign.
                // The sign is wider than a digit: two columns keep it clear.
                if (last < 0 && need(0).metreSign) wanted += 2;
                if (last >= 0) {
                    wanted += need(last).dot ? 1 : 0;
                    // A column of paper after an underlined beat, so that its
                    // lines and the next beat's never run into one.
                    if (need(last).shortValue) wanted += 1;
                }
                const int lead = std::max(0, wanted - (at - lastCol));
                // A bar's first position is the column after its bar line: the
                // room of a first note lies in a lead.
                b.beatLead[static_cast<size_t>(k)] = lead;
                lastCol = at + lead + kk * (onsets.back() - first);
                last = onsets.back();
            }
        }
        fillColumns(b);
        // The bar line stands clear of the last note's dot.
        if (last >= 0) {
            const int end = b.columnOf.back();
            const int wanted = 1 + (need(last).dot ? 1 : 0);
            if (end - lastCol < wanted) {
                b.barLineLead = lastCol + wanted - end;
                b.columnOf.back() = lastCol + wanted;
            }
        }
        return;
    }
    fillColumns(b);
}

// Spreads the columns a system leaves over among its bars: every beat a
// column more a sixteenth while the columns go round, the narrowest beats
// first; what is left stands before the beats, shared evenly.
void stretchSystem(std::vector<BarLayout*>& bars, int width, const std::vector<SlotNeeds>& needs) {
    int used = 0;
    for (BarLayout* b : bars) used += b->width();
    int extra = width - used;
    if (extra <= 0) return;
    for (;;) {
        int kmin = INT32_MAX, cost = 0;
        for (BarLayout* b : bars)
            for (int k : b->beatK) kmin = std::min(kmin, k);
        for (BarLayout* b : bars)
            for (size_t k = 0; k < b->beatK.size(); ++k)
                if (b->beatK[k] == kmin)
                    cost += std::min(b->beat, b->length - static_cast<int>(k) * b->beat);
        if (kmin == INT32_MAX || cost <= 0 || cost > extra) break;
        for (BarLayout* b : bars) {
            const int before = b->width();
            for (int& k : b->beatK)
                if (k == kmin) ++k;
            // The wider beats take the room the bar line kept from a dot.
            b->barLineLead = 0;
            fillColumns(*b);
            extra -= b->width() - before;
        }
    }
    // The columns that do not go round every beat widen the beats of the
    // most notes first, as those read hardest when close.
    std::vector<std::pair<BarLayout*, size_t>> beats;
    for (BarLayout* b : bars)
        for (size_t k = 0; k < b->beatK.size(); ++k) beats.emplace_back(b, k);
    auto onsetsIn = [&](const BarLayout& b, size_t k) {
        int n = 0;
        const int from = static_cast<int>(k) * b.beat, to = std::min(b.length, from + b.beat);
        for (int p = from; p < to; ++p) n += needs.size() > static_cast<size_t>(b.start + p) && needs[static_cast<size_t>(b.start + p)].onset;
        return n;
    };
    std::stable_sort(beats.begin(), beats.end(), [&](const auto& x, const auto& y) {
        return onsetsIn(*x.first, x.second) > onsetsIn(*y.first, y.second);
    });
    for (const auto& [b, k] : beats) {
        const int cost = std::min(b->beat, b->length - static_cast<int>(k) * b->beat);
        if (onsetsIn(*b, k) < 2 || cost > extra) continue;
        const int before = b->width();
        ++b->beatK[k];
        fillColumns(*b);
        extra -= b->width() - before;
    }
    // Leads before every beat but the system's first.
    std::vector<std::pair<BarLayout*, size_t>> gaps;
    for (size_t i = 0; i < bars.size(); ++i)
        for (size_t k = (i == 0 ? 1 : 0); k < bars[i]->beatK.size(); ++k) gaps.emplace_back(bars[i], k);
    if (gaps.empty()) {
        bars.back()->barLineLead += extra;
        fillColumns(*bars.back());
        return;
    }
    const int n = static_cast<int>(gaps.size());
    for (int g = 0; g < n; ++g) {
        const int add = extra * (g + 1) / n - extra * g / n;
        gaps[static_cast<size_t>(g)].first->beatLead[gaps[static_cast<size_t>(g)].second] += add;
    }
    for (BarLayout* b : bars) fillColumns(*b);
}

void buildSystemLayout(int lastVoiceIndex) {
    MidiImportState& s = midiImport();
    SystemLayout& l = systemLayout();
    l = SystemLayout{};
    std::vector<int> barLines;
    std::vector<SlotNeeds> needs;
    auto at = [&](int pos) -> SlotNeeds& {
        if (needs.size() <= static_cast<size_t>(pos)) needs.resize(static_cast<size_t>(pos) + 1);
        return needs[static_cast<size_t>(pos)];
    };
    const int32_t d = s.TicksPerQuarter;
    int end = 0;
    const int openingKey = s.ImportKey;
    for (int v = 0; v <= lastVoiceIndex; ++v) {
        EventNode* head = s.TrackHeads[static_cast<size_t>(v)];
        int32_t pos = 0;
        size_t bar = 0;
        useKeyOfBar(0);
        // The notes of the bar a reader takes as flat: a later plain one of
        // the same degree and octave needs a natural.
        std::vector<std::pair<int, int>> flat;
        for (EventNode* n = head->下节点; n != head; n = n->下节点) {
            const bool note = n->类别 == 1;
            if (!note && n->时间 == 0) continue;
            SlotNeeds& here = at(pos);
            here.onset = true;
            if (note && n->音高 != 0 && DegreeOf(n->音高) != 128) {
                const auto w = writtenNote(n->音高);
                const auto it = std::find(flat.begin(), flat.end(), w);
                if (AccidentalOf(n->音高) != 0) {
                    here.room = true;
                    if (it == flat.end()) flat.push_back(w);
                } else if (it != flat.end() && n->延长 != 2 && n->延长 != 3) {
                    here.room = true;
                    flat.erase(it);
                }
            }
            if (note && n->时间 == 0) continue;
            if (DotCountOf(n->时间) != 0) here.dot = true;
            if (n->时间 < d) here.shortValue = true;
            pos = positionAfter(pos, DurationDivisorOf(n->时间), DotCountOf(n->时间));
            if (n->后小节线 == 1) {
                barLines.push_back(pos++);
                flat.clear();
                useKeyOfBar(++bar);
                // A metre change is shown just after its bar line: the bar's
                // first note stands a column further on.
                if (metreChangesAt(bar)) at(pos).metreSign = true;
            }
            // A voice longer than the score can hold is cut at its end anyway.
            if (pos > (kLastLineMax + 1) * 64) break;
        }
        end = std::max<int>(end, pos);
    }
    if (s.ImportKey != openingKey) {
        s.ImportKey = openingKey;
        BuildScaleTable();
    }
    std::sort(barLines.begin(), barLines.end());
    barLines.erase(std::unique(barLines.begin(), barLines.end()), barLines.end());
    // A piece that ends inside a bar ends with its final bar line there.
    if (barLines.empty() || barLines.back() + 1 < end) barLines.push_back(end);
    const int width = MidiSystemWidth();
    int start = 0;
    for (int line : barLines) {
        if (line < start) continue;
        BarLayout b;
        b.start = start;
        b.length = line - start;
        b.beat = beatSlots(l.bars.size());
        layOutBar(b, needs, false);
        if (b.width() > width) layOutBar(b, needs, true);
        l.bars.push_back(std::move(b));
        start = line + 1;
    }
    // Whole bars to a system, then the system's width shared.
    int system = 0;
    size_t first = 0;
    auto finish = [&](size_t to, bool last) {
        std::vector<BarLayout*> bars;
        int used = 0;
        for (size_t k = first; k < to; ++k) {
            bars.push_back(&l.bars[k]);
            used += l.bars[k].width();
        }
        if (bars.empty()) return;
        if (!last || used * 5 >= width * 3) stretchSystem(bars, width, needs);
        int col = 0;
        for (BarLayout* b : bars) {
            b->system = system;
            b->column = col;
            col += b->width();
        }
        system += std::max(1, (col + width - 1) / width);
        first = to;
    };
    int used = 0;
    for (size_t k = 0; k < l.bars.size(); ++k) {
        const int w = l.bars[k].width();
        // A key change begins a new line, which carries the new key cell;
        // the line before it ends a section, kept short like the last one
        // when it holds little.
        if (k > first && (used + w > width || keyChangesAt(k))) {
            finish(k, used + w <= width);
            used = 0;
        }
        used += w;
    }
    finish(l.bars.size(), true);
    l.active = !l.bars.empty();
    // The columns before the notes that carry a flat or a natural.
    for (const BarLayout& b : l.bars)
        for (int p = 0; p < b.length && !b.plain; ++p) {
            const size_t pos = static_cast<size_t>(b.start + p);
            if (pos >= needs.size() || !needs[pos].room) continue;
            const int c = b.column + b.columnOf[static_cast<size_t>(p)] - 1;
            if (c < 0) continue;
            const size_t sys = static_cast<size_t>(b.system + c / width);
            if (l.roomColumns.size() <= sys) l.roomColumns.resize(sys + 1);
            auto& cols = l.roomColumns[sys];
            if (cols.size() <= static_cast<size_t>(c % width)) cols.resize(static_cast<size_t>(c % width) + 1, 0);
            cols[static_cast<size_t>(c % width)] = 1;
        }
}

// The system and column of a position.
std::pair<int, int> systemAndColumn(int position) {
    const SystemLayout& l = systemLayout();
    const int width = MidiSystemWidth();
    if (!l.active || position < 0 || position > l.bars.back().start + l.bars.back().length)
        return {position / width, position % width};
    auto it = std::upper_bound(l.bars.begin(), l.bars.end(), position,
                               [](int p, const BarLayout& b) { return p < b.start; });
    const BarLayout& b = *(it - 1);
    const int slot = std::min(position - b.start, b.length);
    const int column = b.column + b.columnOf[static_cast<size_t>(slot)];
    return {b.system + column / width, column % width};
}

bool isNoteCell(const ScoreCell& c) { return c.Code == CellCode::Note || (c.Code >= 1 && c.Code <= 3); }

// After a flat in a bar a reader takes every later note of that degree and
// octave in the bar as flat too: a plain one gets a natural in the column
// kept before it.  The natural only tells; the note plays as it did.
void writeNaturals(int lastVoiceIndex) {
    Model& m = model();
    const SystemLayout& layout = systemLayout();
    const int voices = m.Settings.whole(S::VoiceCount);
    if (voices <= 0) return;
    const int c0 = firstPlaceColumn(), width = MidiSystemWidth();
    const int last = std::min(m.Settings.whole(S::LastLine), m.ScoreGrid.lastLine());
    for (int line = 0; line <= last; ++line) {
        if (line % voices > lastVoiceIndex) continue;
        const size_t system = static_cast<size_t>(line / voices);
        if (system >= layout.roomColumns.size()) continue;
        const std::vector<char>& room = layout.roomColumns[system];
        std::vector<std::pair<int, int>> flat;
        for (int c = c0; c < c0 + width; ++c) {
            if (IsSpecialCode(m.ScoreGrid.get(c, Row::BarRow, line).Code)) flat.clear();
            for (int r = Row::Melody; r >= 5; r -= 6) {
                const ScoreCell& cell = m.ScoreGrid.get(c, r, line);
                if (!isNoteCell(cell) || cell.Degree == 0 || cell.Degree >= 128) continue;
                const std::pair<int, int> w{cell.Degree, m.ScoreGrid.get(c, r - 1, line).Code};
                const auto it = std::find(flat.begin(), flat.end(), w);
                if (cell.Accidental == 2) {
                    if (it == flat.end()) flat.push_back(w);
                    continue;
                }
                if (it == flat.end() || cell.Text.str() == tieTail()) continue;
                flat.erase(it);
                const int before = c - 1 - c0;
                if (before < 0 || static_cast<size_t>(before) >= room.size() || !room[static_cast<size_t>(before)]) continue;
                ScoreCell& sign = cellAt(c - 1, r, line);
                if (sign.Code != 0) continue;
                sign.Code = CellCode::Natural;
                cellAt(c - 1, Row::FillCounter, line).Code += 1;
            }
        }
    }
}

// A piece ends with the final bar line after its last note: it takes the
// place of the bar line of a last full bar.
void endWithFinalBarLine(int v) {
    MidiImportState& s = midiImport();
    const int32_t pos = s.VoiceTimePos[static_cast<size_t>(v)];
    if (pos <= 0 || voiceStopped) return;
    const int line = MidiTimeToLine(pos - 1, v), column = MidiTimeToColumn(pos - 1);
    if (line <= model().Settings.whole(S::LastLine) && model().ScoreGrid.get(column, Row::BarRow, line).Code == CellCode::BarLine) {
        cellAt(column, Row::BarRow, line).Code = CellCode::BarRowLast;
        return;
    }
    PlaceBarLine(pos, v);
    if (!voiceStopped) cellAt(s.PlaceColumn, Row::BarRow, s.PlaceLine).Code = CellCode::BarRowLast;
}

// The key cell of a line that begins in a new key.
void writeKeyCell(int line) {
    const MidiImportState& s = midiImport();
    Model& m = model();
    if (!reachLine(line)) return;
    ScoreCell& key = m.ScoreGrid(m.FirstColumn, Row::KeyCell, line);
    if (key.Code == 0) m.ScoreGrid(m.FirstColumn, Row::FillCounter, line).Code += 1;
    key.Code = CellCode::KeyCell;
    key.Degree = static_cast<uint8_t>(s.ImportKey);
    m.KeyOffsets[line] = s.ImportKey - 2;
}

}  // namespace

int MidiSystemWidth() {
    const Model& m = model();
    const int w = m.ColumnLimit - m.FirstNoteColumn;
    switch (midiImport().ImportBarBeats) {
        case 2: return w;
        case 3: return w - 2;
        default: return w - 3;
    }
}

int MidiTimeToColumn(int position) { return systemAndColumn(position).second + firstPlaceColumn(); }

int MidiTimeToLine(int position, int voice) {
    return model().Settings.whole(S::VoiceCount) * systemAndColumn(position).first + voice;
}

void BuildScaleTable() {
    MidiImportState& s = midiImport();
    s.ScaleTable.fill(128);
    const int bits[] = {1, 2, 4, 8, 16, 32, 64};
    const int steps[] = {0, 2, 4, 5, 7, 9, 11};
    for (int o = -3; o <= 3; ++o) {
        const int base = 12 * o + s.ImportKey - 2;
        for (int k = 0; k < 7; ++k) {
            const int n = base + 60 + steps[k];
            if (n >= 0 && n <= 127) s.ScaleTable[static_cast<size_t>(n)] = bits[k];
        }
    }
}

static int scaleAt(int n) {
    if (n < 0 || n > 127) return 128;
    return midiImport().ScaleTable[static_cast<size_t>(n)];
}

int AccidentalOf(int n) { return (n != 0 && scaleAt(n) == 128) ? 2 : 0; }

int DegreeOf(int n) {
    const int d = scaleAt(n);
    if (n != 0 && d == 128) return scaleAt(n + 1);
    return d;
}

int PitchToRowCode(int n) {
    const int o = static_cast<int>(std::floor(((n - 60) - (midiImport().ImportKey - 2)) / 12.0));
    switch (o) {
        case 1: return 60;
        case 2: return 59;
        case 3: return 58;
        case -1: return 61;
        case -2: return 62;
        case -3: return 63;
        default: return 0;
    }
}

namespace {
// The row of the length table a length falls in.
int lengthRow(int32_t t) {
    const double d = D();
    const int32_t s7 = static_cast<int32_t>(7 * d / 32);
    if (t < d / 8) return 0;
    if (t == d / 8 || t == 3 * d / 16 || (t >= s7 - 1 && t <= s7 + 1)) return 1;
    if (t == d / 4 || t == 3 * d / 8 || t == 7 * d / 16) return 2;
    if (t == d / 2 || t == 3 * d / 4 || t == 7 * d / 8) return 3;
    if (t == d || t == 3 * d / 2 || t == 7 * d / 4) return 4;
    if (t == 2 * d) return 5;
    if (t == 3 * d) return 6;
    if (t == 7 * d / 2) return 7;
    return 8;
}
}  // namespace

int DurationMarkOf(int32_t t) {
    static const int marks[] = {66, 66, 65, 64, 0, 67, 68, 67, 69};
    return marks[lengthRow(t)];
}

int DurationDivisorOf(int32_t t) {
    static const int divisors[] = {192, 96, 48, 24, 12, 6, 4, 6, 3};
    return divisors[lengthRow(t)];
}

int DotCountOf(int32_t t) {
    const double d = D();
    auto near = [&](double x, double tol) { return t >= x - tol && t <= x + tol; };
    const int32_t s7 = static_cast<int32_t>(7 * d / 32);
    if (near(6 * d, 3)) return 1;
    if (t == 7 * d / 2 || t == 7 * d / 4) return 2;
    if (near(3 * d / 2, 2)) return 1;
    if (t == 7 * d / 8) return 2;
    if (near(3 * d / 4, 2)) return 1;
    if (t == 7 * d / 16) return 2;
    if (near(3 * d / 8, 2)) return 1;
    if (near(3 * d / 16, 2)) return 1;
    if (t >= s7 - 1 && t <= s7 + 1) return 2;
    return 0;
}

void PlaceBarLine(int position, int v) {
    MidiImportState& s = midiImport();
    s.PlaceLine = MidiTimeToLine(position, v);
    s.PlaceColumn = MidiTimeToColumn(position);
    if (!reachLine(s.PlaceLine)) return;
    ScoreCell& bar = cellAt(s.PlaceColumn, Row::BarRow, s.PlaceLine);
    bar.Code = CellCode::BarLine;
    cellAt(s.PlaceColumn, Row::FillCounter, s.PlaceLine).Code += 1;
}

void PlaceMidiNote(int v) {
    MidiImportState& s = midiImport();
    const EventNode* e = s.CurrentEventNode;
    const int n = e->音高;
    const int32_t t = e->时间;
    const int pos = s.VoiceTimePos[static_cast<size_t>(v)];
    s.PlaceLine = MidiTimeToLine(pos, v);
    s.PlaceColumn = MidiTimeToColumn(pos);
    if (!reachLine(s.PlaceLine)) return;
    const int col = s.PlaceColumn, line = s.PlaceLine, band = s.PlaceBand;

    ScoreCell& b = cellAt(col, band, line);
    b.Code = CellCode::Note;
    cellAt(col, band - 1, line).Code = static_cast<int16_t>(PitchToRowCode(n));
    b.Accidental = static_cast<uint8_t>(AccidentalOf(n));
    b.Degree = static_cast<uint8_t>(DegreeOf(n));
    cellAt(col, band + 1, line).Code = static_cast<int16_t>(DurationMarkOf(t));
    b.Extra = static_cast<uint8_t>(DurationDivisorOf(t));
    b.Dot = static_cast<uint8_t>(DotCountOf(t));
    if (e->组合 >= 1 && e->组合 <= 3) b.Code = e->组合;

    // The chord's repeat of a pitch it holds already is left out; its time
    // and tie marks are read from the bottom band then.
    bool dropped = false;
    if (t != 0 && band != Row::Melody) {
        for (int r = Row::Melody; r >= band; r -= 6) {
            cellAt(col, r + 1, line).Code = static_cast<int16_t>(DurationMarkOf(t));
            ScoreCell& member = cellAt(col, r, line);
            member.Code = b.Code;
            member.Dot = static_cast<uint8_t>(DotCountOf(t));
            member.Extra = b.Extra;
            if (e->延长 == 1) member.Text = tieHead();
        }
        int32_t c = col, r = band, l = line;
        dropped = 多音符整理(c, r, l, RepeatedNote::DropNote);
    }
    const int timeBand = dropped ? Row::Melody : s.PlaceBand;
    if (e->延长 == 1) cellAt(col, timeBand, line).Text = tieHead();
    if (e->延长 == 2 || e->延长 == 3) {
        ScoreCell& here = cellAt(col, timeBand, line);
        if (e->延长 == 2) here.Text = tieTail();
        const uint8_t x = here.Extra;
        const int16_t mark = cellAt(col, timeBand + 1, line).Code;
        const uint8_t dot = here.Dot;
        for (int r = Row::Melody; r >= 5; r -= 6) {
            const ScoreCell& p = model().ScoreGrid.get(s.LastNoteColumn, r, s.LastNoteLine);
            if (p.Degree == 0 || p.Code == 0) continue;
            const int16_t octave = model().ScoreGrid.get(s.LastNoteColumn, r - 1, s.LastNoteLine).Code;
            ScoreCell& cc = cellAt(col, r, line);
            cc.Code = p.Code;
            cc.Accidental = p.Accidental;
            cc.Degree = p.Degree;
            cellAt(col, r - 1, line).Code = octave;
            if (lastNoteKey != s.ImportKey && p.Degree != 128) {
                // The same note, spelled in the key of its new line.
                const int pitch = pitchSpelled(lastNoteKey, p.Degree, p.Accidental, octave);
                cc.Accidental = static_cast<uint8_t>(AccidentalOf(pitch));
                cc.Degree = static_cast<uint8_t>(DegreeOf(pitch));
                cellAt(col, r - 1, line).Code = static_cast<int16_t>(PitchToRowCode(pitch));
            }
            cc.Extra = x;
            cc.Dot = dot;
            cellAt(col, r + 1, line).Code = mark;
            if (e->延长 == 2) cc.Text = tieTail();
        }
    }
    if (!dropped) cellAt(col, Row::FillCounter, line).Code += 1;

    if (t != 0) {
        s.LastNoteColumn = col;
        s.LastNoteLine = line;
        lastNoteKey = s.ImportKey;
        advance(v, model().ScoreGrid.get(col, timeBand, line), e);
        s.PlaceBand = Row::Melody;
    } else if (s.PlaceBand > 5) {
        s.PlaceBand -= 6;
    }
}

void PlaceMidiRest(int v) {
    MidiImportState& s = midiImport();
    const EventNode* e = s.CurrentEventNode;
    const int32_t t = e->时间;
    s.PlaceBand = Row::Melody;
    const int pos = s.VoiceTimePos[static_cast<size_t>(v)];
    s.PlaceLine = MidiTimeToLine(pos, v);
    s.PlaceColumn = MidiTimeToColumn(pos);
    if (!reachLine(s.PlaceLine)) return;
    ScoreCell& b = cellAt(s.PlaceColumn, Row::Melody, s.PlaceLine);
    b.Code = CellCode::Note;
    // A rest inside a beat's group carries the group's underline.
    if (e->组合 >= 1 && e->组合 <= 3) b.Code = e->组合;
    b.Accidental = 0;
    b.Degree = 128;
    cellAt(s.PlaceColumn, Row::DurationMarks, s.PlaceLine).Code = static_cast<int16_t>(DurationMarkOf(t));
    b.Extra = static_cast<uint8_t>(DurationDivisorOf(t));
    b.Dot = static_cast<uint8_t>(DotCountOf(t));
    cellAt(s.PlaceColumn, Row::FillCounter, s.PlaceLine).Code += 1;
    advance(v, b, e);
    s.PlaceBand = Row::Melody;
}

void PlaceMidiVoices(int lastVoiceIndex) {
    MidiImportState& s = midiImport();
    Model& m = model();
    m.Settings[S::VoiceCount] = static_cast<float>(lastVoiceIndex + 1);
    services().XXSZ_Click();
    buildSystemLayout(lastVoiceIndex);
    struct Done {
        ~Done() { systemLayout() = SystemLayout{}; }
    } done;
    for (int v = 0; v <= lastVoiceIndex; ++v) {
        s.PlaceLine = 0;
        s.VoiceTimePos[static_cast<size_t>(v)] = 0;
        s.PlaceBand = Row::Melody;
        voiceStopped = false;
        EventNode* head = s.TrackHeads[static_cast<size_t>(v)];
        size_t bar = 0;
        bool keyCellDue = false;
        useKeyOfBar(0);
        for (EventNode* n = head->下节点; n != head; n = n->下节点) {
            s.CurrentEventNode = n;
            const bool placed = n->类别 == 1 || ((n->类别 == 8 || n->类别 == 0) && n->时间 != 0);
            if (placed && keyCellDue) {
                writeKeyCell(MidiTimeToLine(s.VoiceTimePos[static_cast<size_t>(v)], v));
                keyCellDue = false;
            }
            if (n->类别 == 8 || n->类别 == 0) {
                if (n->时间 != 0) PlaceMidiRest(v);
            } else if (n->类别 == 1) {
                PlaceMidiNote(v);
            }
            if (placed && n->时间 != 0 && n->后小节线 == 1) {
                useKeyOfBar(++bar);
                keyCellDue = keyChangesAt(bar);
            }
            // Past the last line the score holds, the rest of the voice is left out.
            if (voiceStopped) break;
        }
        endWithFinalBarLine(v);
    }
    writeNaturals(lastVoiceIndex);
    useKeyOfBar(0);
}

}  // namespace lumi
