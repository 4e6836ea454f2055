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

// Where the positions of the voices go in the systems.  A position is one
// column a sixteenth; a note that carries a flat gets one column more before
// it (in every voice, so the parts stay aligned), as its digit alone fills
// its column and the flat would stand on the digit before.  Bars are never
// split: a system takes as many whole bars as its columns hold, so a dense
// bar sets fewer bars on its line.
struct SystemLayout {
    bool active = false;
    std::vector<int> barStart;   // first position of each bar
    std::vector<int> barSystem;  // the system of each bar
    std::vector<int> barColumn;  // the column of the bar's first position in its system
    std::vector<char> barRoomy;  // the bar takes the extra columns
    std::vector<int> roomBefore; // roomBefore[p]: positions below p that take an extra column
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

void buildSystemLayout(int lastVoiceIndex) {
    MidiImportState& s = midiImport();
    SystemLayout& l = systemLayout();
    l = SystemLayout{};
    std::vector<int> barLines;
    std::vector<char> room;
    int end = 0;
    const int openingKey = s.ImportKey;
    for (int v = 0; v <= lastVoiceIndex; ++v) {
        EventNode* head = s.TrackHeads[static_cast<size_t>(v)];
        int32_t pos = 0;
        size_t bar = 0;
        useKeyOfBar(0);
        for (EventNode* n = head->下节点; n != head; n = n->下节点) {
            const bool note = n->类别 == 1;
            if (!note && n->时间 == 0) continue;
            if (note && AccidentalOf(n->音高) != 0) {
                if (room.size() <= static_cast<size_t>(pos)) room.resize(static_cast<size_t>(pos) + 1, 0);
                room[static_cast<size_t>(pos)] = 1;
            }
            if (note && n->时间 == 0) continue;
            pos = positionAfter(pos, DurationDivisorOf(n->时间), DotCountOf(n->时间));
            if (n->后小节线 == 1) {
                barLines.push_back(pos++);
                useKeyOfBar(++bar);
                // A metre change is shown just after its bar line: the bar's
                // first note stands a column further on.
                if (metreChangesAt(bar)) {
                    if (room.size() <= static_cast<size_t>(pos)) room.resize(static_cast<size_t>(pos) + 1, 0);
                    room[static_cast<size_t>(pos)] = 1;
                }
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
    l.roomBefore.assign(static_cast<size_t>(end) + 2, 0);
    for (size_t p = 0; p + 1 < l.roomBefore.size(); ++p)
        l.roomBefore[p + 1] = l.roomBefore[p] + (p < room.size() ? room[p] : 0);
    auto roomIn = [&](int from, int to) {  // positions from..to-1
        return l.roomBefore[static_cast<size_t>(to)] - l.roomBefore[static_cast<size_t>(from)];
    };
    const int width = MidiSystemWidth();
    int system = 0, used = 0, start = 0;
    for (size_t k = 0; k <= barLines.size(); ++k) {
        const int last = k < barLines.size() ? barLines[k] : end;  // the bar line's position, or the end
        if (last < start) break;
        const int plain = last - start + 1;
        const bool roomy = plain + roomIn(start, last) <= width;
        const int w = roomy ? plain + roomIn(start, last) : plain;
        if (used > 0 && (used + w > width || keyChangesAt(k))) {
            ++system;
            used = 0;
        }
        l.barStart.push_back(start);
        l.barSystem.push_back(system);
        l.barColumn.push_back(used);
        l.barRoomy.push_back(roomy ? 1 : 0);
        used += w;
        start = last + 1;
    }
    l.active = !l.barStart.empty();
}

// The system and column of a position.
std::pair<int, int> systemAndColumn(int position) {
    const SystemLayout& l = systemLayout();
    const int width = MidiSystemWidth();
    if (!l.active || position < 0 || static_cast<size_t>(position) + 1 >= l.roomBefore.size())
        return {position / width, position % width};
    const size_t k = static_cast<size_t>(std::upper_bound(l.barStart.begin(), l.barStart.end(), position) - l.barStart.begin()) - 1;
    int column = l.barColumn[k] + position - l.barStart[k];
    if (l.barRoomy[k])
        column += l.roomBefore[static_cast<size_t>(position) + 1] - l.roomBefore[static_cast<size_t>(l.barStart[k])];
    return {l.barSystem[k] + column / width, column % width};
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
    }
    useKeyOfBar(0);
}

}  // namespace lumi
