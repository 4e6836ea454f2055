// Rewrites a track's event ring into notes, chords and rests that the
// placement can lay out one after the other: onsets on the sixteenth grid,
// note-offs joined to their notes, events cut at bar lines, lengths snapped
// to the note values the score can write, bar ends and beam groups marked.
#include "midiimport.h"

#include "model/model.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <vector>

namespace lumi {

namespace {

EventNode* headOf(int t) {
    MidiImportState& s = midiImport();
    if (t < 0 || static_cast<size_t>(t) >= s.TrackHeads.size()) return nullptr;
    return s.TrackHeads[static_cast<size_t>(t)];
}

double D() { return midiImport().TicksPerQuarter; }
// The bar of the metre the score opens with.
int32_t openingBarTicks() {
    const MidiImportState& s = midiImport();
    if (s.ImportBarEighths > 0) return s.TicksPerQuarter / 2 * s.ImportBarEighths;
    return s.TicksPerQuarter * s.ImportBarBeats;
}

int32_t barTicks() {
    const MidiImportState& s = midiImport();
    return s.BarTicksNow > 0 ? s.BarTicksNow : openingBarTicks();
}

// The length of bar k: the conversion's bars, after them bars of the metre
// in force at the end.
int32_t barLength(size_t k) {
    const MidiImportState& s = midiImport();
    if (s.Bars.empty()) return openingBarTicks();
    return k < s.Bars.size() ? s.Bars[k].length : s.Bars.back().length;
}

// The bar being worked on sets the bar length the note values are snapped
// to and the beat they are counted in.
struct BarInWork {
    explicit BarInWork(size_t k) {
        midiImport().BarTicksNow = barLength(k);
        midiImport().BarNow = static_cast<int64_t>(k);
    }
    ~BarInWork() {
        midiImport().BarTicksNow = 0;
        midiImport().BarNow = -1;
    }
};

// The bar a tick of the normalised track falls in: its number and first tick.
struct BarSpan {
    size_t k;
    int64_t start, length;
};
BarSpan barOfTick(int64_t tick) {
    const MidiImportState& s = midiImport();
    if (s.Bars.empty()) {
        const int64_t bar = std::max<int64_t>(1, openingBarTicks());
        const int64_t k = std::max<int64_t>(0, tick) / bar;
        return {static_cast<size_t>(k), k * bar, bar};
    }
    const auto& last = s.Bars.back();
    const int64_t lastEnd = last.start + last.length;
    if (tick >= lastEnd) {
        const int64_t len = std::max<int32_t>(1, last.length);
        const int64_t past = (tick - lastEnd) / len;
        return {s.Bars.size() + static_cast<size_t>(past), lastEnd + past * len, len};
    }
    auto it = std::upper_bound(s.Bars.begin(), s.Bars.end(), tick, [](int64_t t, const auto& b) { return t < b.start; });
    if (it != s.Bars.begin()) --it;
    return {static_cast<size_t>(it - s.Bars.begin()), it->start, it->length};
}

// Unlinks a node and returns the one before it, where a walk goes on.
EventNode* removeNode(EventNode* n) {
    EventNode* before = n->上节点;
    n->删除本节点();
    return before;
}

EventNode* NodeAhead(int n) {
    EventNode* x = midiImport().CurrentEventNode;
    for (int i = 0; i < std::min(n, 128); ++i) x = x->下节点;
    return x;
}

void CopyEventToNext(EventNode* node) {
    EventNode* next = node->下节点;
    next->类别 = node->类别;
    next->音高 = node->音高;
    next->力度 = node->力度;
    next->指令 = node->指令;
}

void AppendEventCopy(int32_t length) {
    EventNode* c = midiImport().CurrentEventNode;
    EventNode* next = c->下节点;
    next->标志 = c->标志;
    next->类别 = c->类别;
    next->力度 = c->力度;
    next->音高 = c->音高;
    next->指令 = c->指令;
    next->时间 = length;
}

// The tie mark of a piece that is cut once more: a first or whole note
// starts a tie, a piece that already continued one becomes a middle piece.
uint8_t tieOfCutPiece(uint8_t tie) { return (tie == 2 || tie == 3) ? 3 : 1; }

// The part of a node's length past the note value it is cut to, as a node
// of its own after it: a rest after a note or rest, or the next tied piece
// of a tied note.  So the events after it keep their onsets.
EventNode* insertExcess(EventNode* node, int32_t excess) {
    EventNode* x = node->插入为下一节点();
    x->标志 = node->标志;
    x->力度 = node->力度;
    x->音高 = node->音高;
    x->指令 = node->指令;
    x->时间 = excess;
    if (node->类别 == 1 && node->延长 != 0) {
        x->类别 = node->类别;
        // A tie's end piece goes on into the new one, which now ends the tie.
        if (node->延长 == 2) {
            node->延长 = 3;
            x->延长 = 2;
        } else {
            x->延长 = 3;
        }
    } else {
        x->类别 = 8;
    }
    return x;
}

// Snaps the lengths of the bar's nodes NodeAhead(0..n) to note values and
// returns the bar's last node.  A length is cut down to the value below it
// and the rest of it becomes a node of its own (a rest, or a tied piece),
// so no later event moves; only a remainder under a sixteenth, which no
// note value writes, is carried on to the next node.
EventNode* QuantiseBar(int n) {
    MidiImportState& s = midiImport();
    EventNode* head = s.CurrentEventNode;
    while (head->标志 != 0) head = head->下节点;
    std::vector<EventNode*> nodes;
    for (int i = 0; i <= n; ++i) {
        EventNode* node = NodeAhead(i);
        if (node != head) nodes.push_back(node);
    }
    if (nodes.empty()) return NodeAhead(n);
    // A track that ends inside the bar has no bar end to keep.
    const bool barEnds = NodeAhead(n) != head;
    const double sixteenth = D() / 4;
    int64_t run = 0;
    int32_t carry = 0;
    EventNode* last = NodeAhead(n);
    for (EventNode* node : nodes) {
        run += node->时间;
        node->时间 += carry;
        carry = DurationExcess(node->时间, run);
        node->时间 -= carry;
        const bool isLast = node == nodes.back();
        if (isLast && !barEnds) break;
        // Each piece is snapped in turn until what is left is a note value.
        while (carry > 0 && (isLast || (node->时间 > 0 && carry >= sixteenth))) {
            node = insertExcess(node, carry);
            if (isLast) {
                // The bar's end is fixed: the last piece keeps what is left.
                last = node;
                carry = 0;
                break;
            }
            carry = DurationExcess(node->时间, run);
            node->时间 -= carry;
        }
    }
    return last;
}

}  // namespace

int StandardLengthOf(int32_t t) {
    const MidiImportState& s = midiImport();
    const double d = s.TicksPerQuarter;
    // The dotted half and the whole wherever the bar holds them (in 12/8
    // and 9/8 too), and a bar less a quarter only where it is one of them.
    const double bar = barTicks();
    const double lengths[] = {d / 8, 3 * d / 16, d / 4, 3 * d / 8, d / 2, 3 * d / 4, d, 3 * d / 2, 2 * d,
                              3 * d <= bar ? 3 * d : 0, 4 * d <= bar ? 4 * d : 0, bar <= 4 * d ? bar - d : 0, bar};
    for (double x : lengths)
        if (x > 0 && t == x) return t;
    return 0;
}

int32_t DurationExcess(int32_t t, int64_t run) {
    const MidiImportState& s = midiImport();
    const double d = s.TicksPerQuarter;
    const double bar = barTicks();
    const double beforeBar = bar - d;
    double b;
    if (t >= bar) b = bar;
    // "A bar less a quarter" is a value of its own only where the score has
    // one for it (the dotted half of 4/4); in 2/4 it would cut a dotted
    // quarter to a quarter, and in 12/8 there is no note of five quarters.
    else if (beforeBar >= 2 * d && beforeBar <= 3 * d && t >= beforeBar) b = beforeBar;
    else if (bar > 4 * d && t >= 4 * d) b = 4 * d;
    else if (bar > 3 * d && t >= 3 * d) b = 3 * d;
    else if (t >= 2 * d) b = 2 * d;
    else if (t >= 3 * d / 2) b = toInt32(3 * d / 2);
    else if (t >= d) b = d;
    else if (t >= 3 * d / 4) b = toInt32(3 * d / 4);
    else if (t >= d / 2) b = toInt32(d / 2);
    else if (t >= d / 4) b = toInt32(d / 4);
    else if (t >= d / 8) b = run < 7 * d / 2 ? toInt32(d / 4) : 0;
    else b = 0;
    return t - static_cast<int32_t>(b);
}

void SnapTrackToGrid(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    const double grid = D() / 4;
    if (grid <= 0) return;
    auto snap = [&](int64_t at) { return static_cast<int64_t>(std::llround(std::floor(at / grid + 0.5) * grid)); };
    int64_t onset = head->时间;
    int64_t snapped = snap(onset);
    head->时间 = static_cast<int32_t>(snapped);
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        const int64_t nextOnset = onset + n->时间;
        const int64_t nextSnapped = snap(nextOnset);
        n->时间 = static_cast<int32_t>(nextSnapped - snapped);
        onset = nextOnset;
        snapped = nextSnapped;
    }
}

void EndOverlappedNotes(int t) {
    EventNode* head = headOf(t);
    if (!head || head->下节点 == head) return;
    struct At {
        EventNode* node;
        int64_t tick;
        bool moved;
    };
    std::vector<At> events;
    int64_t tick = head->时间;
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        events.push_back({n, tick, false});
        tick += n->时间;
    }
    const int64_t end = tick;
    // The sounding notes by pitch: the onset of each, oldest first; and the
    // onsets of all of them, so that a file of many held notes stays quick.
    std::vector<std::deque<int64_t>> open(128);
    std::multiset<int64_t> sounding;
    bool any = false;
    for (At& e : events) {
        EventNode* n = e.node;
        if (n->类别 == 1) {
            open[n->音高 & 0x7F].push_back(e.tick);
            sounding.insert(e.tick);
            continue;
        }
        if (n->类别 != 8) continue;
        std::deque<int64_t>& mine = open[n->音高 & 0x7F];
        if (mine.empty()) continue;
        const int64_t from = mine.front();
        mine.pop_front();
        sounding.erase(sounding.find(from));
        // A legato player lifts a key only after the next one is down: the
        // note ends where the first note begun after it and still sounding
        // begins, so the overlap is not read as a short note and rests.
        // The grid can bring both to one tick with the note-off after the
        // onset; it then moves ahead of it.  A key struck again while it
        // sounds ends the sounding note the same way.
        const auto later = sounding.upper_bound(from);
        if (later != sounding.end() && *later <= e.tick) {
            e.tick = *later;
            e.moved = true;
            any = true;
        }
    }
    if (!any) return;
    // A moved note-off goes before everything else at its new tick, so the
    // note that took over starts after it, as when the player lets go in time.
    std::stable_sort(events.begin(), events.end(), [](const At& a, const At& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.moved && !b.moved;
    });
    for (const At& e : events) {
        e.node->上节点->下节点 = e.node->下节点;
        e.node->下节点->上节点 = e.node->上节点;
    }
    head->上节点 = head->下节点 = head;
    head->时间 = static_cast<int32_t>(events.front().tick);
    for (size_t i = 0; i < events.size(); ++i) {
        EventNode* n = events[i].node;
        n->上节点 = head->上节点;
        n->下节点 = head;
        head->上节点->下节点 = n;
        head->上节点 = n;
        const int64_t next = i + 1 < events.size() ? events[i + 1].tick : end;
        n->时间 = static_cast<int32_t>(next - events[i].tick);
    }
}

void LeadingTimeAsRest(int t) {
    EventNode* head = headOf(t);
    if (!head || head->时间 <= 0) return;
    EventNode* r = head->插入为下一节点();
    r->类别 = 8;
    r->标志 = 1;
    r->时间 = head->时间;
    head->时间 = 0;
}

void LimitTrackLength(int t, int64_t maxBars) {
    EventNode* head = headOf(t);
    const int64_t bar = barTicks();
    if (!head || bar <= 0) return;
    const int64_t limit = maxBars * bar;
    int64_t sum = 0;
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        if (n->时间 < 0) n->时间 = 0;
        if (sum + n->时间 > limit) {
            n->时间 = static_cast<int32_t>(limit - sum);
            while (n->下节点 != head) n->下节点->删除本节点();
            midiImport().Truncated = true;
            return;
        }
        sum += n->时间;
    }
}

void InsertStartOffset(const std::vector<int>& tracks) {
    MidiImportState& s = midiImport();
    if (s.options.ImportStartBeat == 0) return;
    for (int t : tracks) {
        EventNode* head = headOf(t);
        if (!head) continue;
        // Before the first event, so that the whole track moves, its first note too.
        EventNode* r = head->插入为下一节点();
        r->时间 = s.options.ImportStartBeat * s.TicksPerQuarter;
        r->标志 = 1;
        r->类别 = 8;
    }
}

void PadTrackEnds(const std::vector<int>& tracks) {
    std::vector<int64_t> len;
    int64_t most = 0;
    for (int t : tracks) {
        EventNode* head = headOf(t);
        int64_t sum = 0;
        if (head)
            for (EventNode* n = head->下节点; n != head; n = n->下节点) sum += n->时间;
        len.push_back(sum);
        most = std::max(most, sum);
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        EventNode* head = headOf(tracks[i]);
        if (!head) continue;
        EventNode* r = head->上节点->插入为下一节点();
        r->时间 = static_cast<int32_t>(most - len[i]);
        r->类别 = 8;
        r->标志 = 1;
    }
}

void DropLeadingControls(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    // The events before the first note become rests that keep their time,
    // so the first note stays where it sounds, whatever stood before it.
    for (EventNode* n = head->下节点; n != head && n->类别 != 1; n = n->下节点)
        if (n->类别 == 0) n->类别 = 8;
}

void DropControlEvents(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        if (n->类别 != 0) continue;
        EventNode* before = n->上节点;
        if (n->时间 != 0 && before != head) before->时间 += n->时间;
        else if (n->时间 != 0) {
            // Nothing before it to hold the time: it stays as a rest.
            n->类别 = 8;
            continue;
        }
        n = removeNode(n);
    }
}

namespace {

// A note takes over the silence after it when the note sounded for at least
// half of the whole (a detached or staccato note written as its value); a
// longer silence is a rest of its own, which a reader counts beat by beat.
bool silenceOfTheNote(int64_t gap, int64_t whole) { return gap * 2 <= whole; }

}  // namespace

void MergeNoteOffs(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    EventNode* c = head->下节点;
    while (c != head) {
        EventNode* p = c->上节点;
        EventNode* next = c->下节点;
        const bool caseA = ((p->类别 == 8 && c->类别 == 8 && p->时间 != 0) || (p->类别 == 1 && c->类别 == 8)) &&
                           c->音高 == p->音高 && p != head;
        if (caseA) {
            const int32_t sum = p->时间 + c->时间;
            if (StandardLengthOf(sum) != 0 && (p->类别 != 1 || silenceOfTheNote(c->时间, sum))) {
                p->时间 = sum;
                p->标志 = 2;
                c->删除本节点();
                // The node after the removed one is not examined.
                if (next == head) break;
                c = next->下节点;
                continue;
            }
            c = next;
            continue;
        }
        if (p != head && p->类别 == 8 && c->类别 == 8 && p->时间 == 0) {
            for (EventNode* q = p->上节点;; q = q->上节点) {
                if (q == head) break;
                if (q->类别 == 8 && q->时间 != 0) break;
                if (q->类别 != 1 || q->时间 == 0) continue;
                const int32_t sum = c->时间 + q->时间;
                if (StandardLengthOf(sum) != 0 && silenceOfTheNote(c->时间, sum)) {
                    q->时间 = sum;
                    q->标志 = 2;
                    p->删除本节点();
                    c->删除本节点();
                    next = q->下节点;
                }
                break;
            }
        }
        c = next;
    }
}

void GatherChordOnsets(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    const double d = D();
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        if (!(c->类别 == 1 && c->时间 > 0 && c->时间 <= d / 8 && c->下节点->类别 == 1)) continue;
        for (;;) {
            EventNode* x = c->下节点;
            if (x == head || x->类别 != 1) break;
            if (c->时间 + x->时间 < d / 4) {
                x->时间 += c->时间;
                c->时间 = 0;
            }
            if (c->时间 > d / 4) break;
            c = x;
        }
        if (c == head) break;
    }
}

void AbsorbNoteOffs(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    const double d = D();
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        if (c->类别 == 1) continue;
        EventNode* p = c->上节点;
        // A note that has taken over its own note-off has ended: what follows
        // is silence (the rest the export writes as a silent note), not more of it.
        if (p != head && c->时间 <= 2 * d && p->时间 <= d && c->音高 != p->音高 && p->类别 == 1 && p->标志 != 2) {
            p->时间 += c->时间;
            c->删除本节点();
            c = p;
        }
        p = c->上节点;
        if (p != head && c->音高 == p->音高 && p->类别 == 1 && p->时间 == 0) {
            p->时间 += c->时间;
            c->删除本节点();
            c = p;
        }
    }
}

void DropEmptyRests(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    for (EventNode* n = head->下节点; n != head; n = n->下节点)
        if (n->时间 == 0 && n->类别 == 8) n = removeNode(n);
}

void AbsorbRestsAfterShortNotes(int t) {
    EventNode* head = headOf(t);
    if (!head) return;
    const double d = D();
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        EventNode* p = c->上节点;
        if (c->类别 != 1 && p != head && p->类别 == 1 && p->时间 < d / 4) {
            p->时间 += c->时间;
            c->删除本节点();
            c = p;
        }
    }
}

void SplitAtBarLines(int t) {
    MidiImportState& s = midiImport();
    EventNode* head = headOf(t);
    if (!head || barTicks() <= 0) return;
    const double d = D();
    EventNode* c = head->下节点;
    // Each turn of the loop ends one bar; bars may differ in length.
    for (size_t k = 0; c != head; ++k) {
        const BarInWork inWork(k);
        const int32_t bar = barTicks();
        if (bar <= 0) return;
        int64_t sum = c->时间;
        if (sum >= bar) {
            if (sum > bar) {
                const int32_t rest = c->时间 - bar;
                c->时间 = bar;
                const uint8_t tie = c->延长;
                if (c->类别 == 1) c->延长 = tieOfCutPiece(tie);
                EventNode* n = c->插入为下一节点();
                n->时间 = rest;
                n->标志 = 1;
                if (c->类别 == 1) n->延长 = 2;
                CopyEventToNext(c);
            }
            c = c->下节点;
            continue;
        }
        s.CurrentEventNode = c;
        bool finished = false;
        for (int i = 1;; ++i) {
            EventNode* x = NodeAhead(i);
            if (i > 128 || x == head) {
                c = QuantiseBar(i);
                finished = true;
                break;
            }
            if (x->时间 == 0) continue;
            sum += x->时间;
            if (sum < bar) continue;
            if (sum > bar) {
                const int32_t over = static_cast<int32_t>(sum - bar);
                x->时间 -= over;
                const uint8_t tie = x->延长;
                if (x->类别 == 1) x->延长 = tieOfCutPiece(tie);
                EventNode* y = x->插入为下一节点();
                y->时间 = over;
                y->标志 = 1;
                if (x->类别 == 1) y->延长 = 2;
                if (y->时间 < d / 8) {
                    // No tie for a remainder under a 32nd: the note keeps the mark it had.
                    y->延长 = 0;
                    if (x->类别 == 1) x->延长 = tie;
                }
                CopyEventToNext(x);
            }
            c = QuantiseBar(i);
            break;
        }
        if (finished) return;
        c = c->下节点;
    }
}

namespace {

// Six, nine or twelve eighths: the beat is a dotted quarter.
bool compoundMetre(int top, int unit) { return unit == 8 && top >= 6 && top % 3 == 0; }

// The opening metre, as long as the bar the import cuts really holds those
// eighths.
bool openingCompound() {
    const SettingsArray& set = model().Settings;
    const int top = set.whole(S::BeatsPerBar), unit = set.whole(S::BeatUnit);
    if (!compoundMetre(top, unit)) return false;
    const MidiImportState& s = midiImport();
    return (s.ImportBarEighths > 0 ? s.ImportBarEighths : s.ImportBarBeats * 2) == top;
}

// Bar k's own metre: the conversion's bars carry the metre each is cut in.
bool compoundBar(size_t k) {
    const MidiImportState& s = midiImport();
    if (s.Bars.empty()) return openingCompound();
    const auto& b = s.Bars[std::min(k, s.Bars.size() - 1)];
    return compoundMetre(b.top, b.bottom);
}

// A bar of nine eighths, whose whole bar no single value writes.
bool nineEighthsBar(size_t k) {
    const MidiImportState& s = midiImport();
    if (s.Bars.empty()) return s.ImportBarEighths > 0;
    const auto& b = s.Bars[std::min(k, s.Bars.size() - 1)];
    return b.top == 9 && b.bottom == 8;
}

}  // namespace

int32_t ImportBeatTicksOfBar(size_t k) {
    const int32_t d = midiImport().TicksPerQuarter;
    return compoundBar(k) && d % 2 == 0 ? d / 2 * 3 : d;
}

int32_t ImportBeatTicks() {
    const MidiImportState& s = midiImport();
    if (s.BarNow >= 0) return ImportBeatTicksOfBar(static_cast<size_t>(s.BarNow));
    const int32_t d = s.TicksPerQuarter;
    return ImportCompoundMetre() && d % 2 == 0 ? d / 2 * 3 : d;
}

bool ImportCompoundMetre() {
    const MidiImportState& s = midiImport();
    return s.BarNow >= 0 ? compoundBar(static_cast<size_t>(s.BarNow)) : openingCompound();
}

void SplitRestsAtBeats(int t) {
    MidiImportState& s = midiImport();
    EventNode* head = headOf(t);
    const int32_t d = s.TicksPerQuarter;
    if (!head || d <= 0 || d % 4 != 0) return;
    const int32_t sixteenth = d / 4;
    int64_t at = 0;  // the rest's start in ticks
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        const int64_t from = at;
        at += c->时间;
        if (c->类别 != 8 || c->时间 <= 0 || from % sixteenth != 0 || c->时间 % sixteenth != 0) continue;
        // A reader counts a silence beat by beat: each beat's share of the
        // rest is written on its own, and inside a beat as the plain values
        // that start where an eighth or a beat starts, never a dotted rest
        // whose dot could be read as a note's.
        int64_t p = from / sixteenth;
        const int64_t end = at / sixteenth;
        std::vector<int32_t> pieces;
        while (p < end) {
            // Beats count from the start of the bar the piece is in, in its metre.
            const BarSpan bar = barOfTick(p * sixteenth);
            const int64_t beat = ImportBeatTicksOfBar(bar.k) / sixteenth;  // in sixteenths
            const bool compound = beat == 6;
            const int64_t barFrom = bar.start / sixteenth, barTo = (bar.start + bar.length) / sixteenth;
            const int64_t inBeat = (p - barFrom) % beat;
            const int64_t left = std::min<int64_t>({end - p, beat - inBeat, std::max<int64_t>(1, barTo - p)});
            int64_t piece = 1;
            if (inBeat == 0 && left >= 4) piece = 4;
            else if (compound && inBeat % 2 == 0 && left >= 4) piece = 4;
            else if (inBeat % 2 == 0 && left >= 2) piece = 2;
            pieces.push_back(static_cast<int32_t>(piece * sixteenth));
            p += piece;
        }
        if (pieces.size() < 2) continue;
        c->时间 = pieces[0];
        s.CurrentEventNode = c;
        for (size_t i = 1; i < pieces.size(); ++i) {
            c->插入为下一节点();
            AppendEventCopy(pieces[i]);
            c = c->下节点;
            s.CurrentEventNode = c;
        }
    }
}

void SplitLongRests(int t) {
    MidiImportState& s = midiImport();
    EventNode* head = headOf(t);
    if (!head) return;
    int64_t at = 0;
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        const int64_t from = at;
        at += c->时间;
        // A dotted-quarter beat keeps its rests whole as well.
        const int32_t d = ImportBeatTicksOfBar(barOfTick(from).k);
        if (c->类别 != 8 || c->时间 <= d) continue;
        int32_t e = c->时间;
        s.CurrentEventNode = c;
        while (e > d) {
            c->插入为下一节点();
            AppendEventCopy(d);
            e -= d;
        }
        c->时间 = e;
    }
}

void TieUnwritableNotes(int t) {
    MidiImportState& s = midiImport();
    EventNode* head = headOf(t);
    const int32_t d = s.TicksPerQuarter;
    if (!head || d <= 0 || d % 4 != 0) return;
    // The values a note is written in; it is cut into whole dotted-quarter
    // beats first, longest first, so that every piece starts on a beat.
    const int32_t written[] = {6 * d, 4 * d, 3 * d, 2 * d, d / 2 * 3, d, d / 4 * 3, d / 2, d / 4};
    const int32_t values[] = {6 * d, 3 * d, d / 2 * 3, d, d / 4 * 3, d / 2, d / 4};
    auto writable = [&](int32_t x) { return std::find(std::begin(written), std::end(written), x) != std::end(written); };
    int64_t at = 0;
    for (EventNode* c = head->下节点; c != head; c = c->下节点) {
        const int64_t from = at;
        at += c->时间;
        if (c->类别 != 1 || c->时间 <= d / 4 || writable(c->时间) || !nineEighthsBar(barOfTick(from).k)) continue;
        const uint8_t tie = c->延长;
        int32_t left = c->时间;
        const auto first = std::find_if(std::begin(values), std::end(values), [&](int32_t x) { return x < left; });
        if (first == std::end(values)) continue;
        c->时间 = *first;
        c->延长 = tieOfCutPiece(tie);
        left -= *first;
        while (left > 0) {
            const auto piece = std::find_if(std::begin(values), std::end(values), [&](int32_t x) { return x <= left; });
            const int32_t len = piece == std::end(values) ? left : *piece;
            EventNode* n = c->插入为下一节点();
            CopyEventToNext(c);
            n->标志 = 1;
            n->时间 = len;
            left -= len;
            // The last piece ends the tie, or goes on into the note it went on into.
            n->延长 = left > 0 || tie == 1 || tie == 3 ? 3 : 2;
            c = n;
        }
    }
}

void MarkBarEnds(int t) {
    EventNode* head = headOf(t);
    if (!head || barTicks() <= 0) return;
    int64_t sum = 0;
    // The end of bar k; leading nodes of length 0 end "bar -1" at tick 0.
    size_t k = 0;
    int64_t end = barLength(0);
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        sum += n->时间;
        while (sum > end) end += barLength(++k);
        if (sum == 0 || sum == end) n->后小节线 = 1;
    }
}

void MarkBeamGroups(int t) {
    EventNode* head = headOf(t);
    const int64_t d = midiImport().TicksPerQuarter;
    if (!head || d <= 0) return;
    // The underlines of a beat join: its notes and rests shorter than a
    // quarter that lie wholly inside it, one after the other, form a group;
    // a longer value, a tied note or the beat's end closes it, so two beats'
    // lines never run into one (in 6/8 the eighths of a dotted-quarter beat
    // join in threes).
    std::vector<EventNode*> group;
    int64_t groupBeat = -1;
    auto close = [&] {
        if (group.size() >= 2)
            for (size_t i = 0; i < group.size(); ++i) group[i]->组合 = i == 0 ? 1 : i + 1 == group.size() ? 2 : 3;
        group.clear();
    };
    int64_t at = 0;
    for (EventNode* n = head->下节点; n != head; n = n->下节点) {
        const int64_t from = at;
        at += n->时间;
        n->组合 = 0;
        if (n->时间 == 0) continue;  // a chord's note: its last note speaks for it
        // The beat the node starts in, counted from its bar's start in the bar's metre.
        const BarSpan bar = barOfTick(from);
        const int64_t beat = ImportBeatTicksOfBar(bar.k);
        const int64_t b = bar.start + (from - bar.start) / beat * beat;
        const bool joins = n->时间 < d && n->延长 == 0 && at <= b + beat && (n->类别 == 1 || n->类别 == 8);
        if (!joins || b != groupBeat) close();
        if (!joins) continue;
        groupBeat = b;
        group.push_back(n);
    }
    close();
}

void NormaliseTrack(int t) {
    DropLeadingControls(t);
    DropControlEvents(t);
    MergeNoteOffs(t);
    GatherChordOnsets(t);
    AbsorbNoteOffs(t);
    DropEmptyRests(t);
    AbsorbRestsAfterShortNotes(t);
    SplitRestsAtBeats(t);
    SplitAtBarLines(t);
    SplitLongRests(t);
    TieUnwritableNotes(t);
    MarkBarEnds(t);
    MarkBeamGroups(t);
}

}  // namespace lumi
