/*
 * Holds the shared state of a MIDI import: a circular, doubly linked event list per track, its
 * nodes drawn from one pool. CreateTrackLists makes the heads but leaves CurrentEventNode on a
 * separate node, so it must be set into a track's ring before events are appended there. Each
 * append inserts after CurrentEventNode and moves it on, which keeps the events in call order.
 */
#include "midiimport.h"

#include "model/model.h"
#include "model/newscore.h"
#include "platform/prompts.h"

namespace lumi {

EventNode* EventNode::插入为下一节点() {
    // The caller's state owns every node; this one only links it in.
    EventNode* fresh = midiImport().node();
    // Read before 下节点 is overwritten. In a ring of one node next is this node itself, so both its
    // links end up at the new one.
    EventNode* next = 下节点;
    fresh->上节点 = this;
    next->上节点 = fresh;
    fresh->下节点 = next;
    下节点 = fresh;
    return fresh;
}

void EventNode::删除本节点() {
    if (上节点 == this) {
        prompts().ok(QStringLiteral("只剩这一个节点了，只能留下了"));
        return;
    }
    // The removed node keeps its own links and stays in the pool, so a pointer to it remains
    // usable until the state is reset.
    上节点->下节点 = 下节点;
    下节点->上节点 = 上节点;
}

void EventNode::消除() {
    上节点 = nullptr;
    下节点 = nullptr;
}

EventNode* MidiImportState::node() {
    // Nodes are held by address across calls, so the pool must not move its elements as it grows.
    pool.emplace_back();
    return &pool.back();
}

MidiImportState& midiImport() {
    static MidiImportState s;
    return s;
}

void resetMidiImportState() {
    MidiImportState& s = midiImport();
    // The heads and the current node point into the pool, so they are dropped before it is
    // emptied.
    s.TrackHeads.clear();
    s.CurrentEventNode = nullptr;
    s.pool.clear();
    s = MidiImportState{};
}

void CreateTrackLists(int n) {
    MidiImportState& s = midiImport();
    // Tracks count from 1; entry 0 stays null.
    s.TrackHeads.assign(static_cast<size_t>(std::max(n, 0) + 1), nullptr);
    for (int t = 1; t <= n; ++t) {
        EventNode* h = s.node();
        h->标志 = 0;
        s.TrackHeads[static_cast<size_t>(t)] = h;
    }
    s.CurrentEventNode = s.node();
}

static EventNode* appendNode(int kind, int data1, int data2) {
    MidiImportState& s = midiImport();
    EventNode* n = s.CurrentEventNode->插入为下一节点();
    s.CurrentEventNode = n;
    n->类别 = (kind == 8 || kind == 9) ? 8 : 0;
    n->指令 = static_cast<uint8_t>(kind);
    // Example for a drum track with ImportKey 2: note 36 becomes 36 - 35 + 60 + 0 = 61, while note
    // 35 stays as it is.
    int pitch = data1 & 0xFF;
    // Percussion notes above 35 move up into the melodic range of the key.
    if (s.TrackHasDrums == 1 && pitch > 35) pitch = pitch - 35 + 60 + (s.ImportKey - 2);
    n->音高 = static_cast<uint8_t>(std::clamp(pitch, 0, 255));
    // Stored with 100 added: 0 becomes 100, 127 becomes 227, and anything above 128 counts as 0.
    n->力度 = static_cast<uint8_t>((data2 > 128 ? 0 : data2) + 100);
    n->标志 = 1;
    return n;
}

void AppendEvent(int kind, int data1, int data2) { appendNode(kind, data1, data2); }

void AppendNoteOn(int kind, int data1, int data2) { appendNode(kind, data1, data2)->类别 = 1; }

void SetLineCount(int lastLine) {
    Model& m = model();
    m.Settings[S::LastLine] = static_cast<float>(lastLine);
    m.ScrollBarMax = lastLine + 1;
    services().scrollBarChanged(m.ScrollBarValue, m.ScrollBarMax);
    ensureGridLines(lastLine + 16);
}

std::vector<EventNode*> ringEvents(EventNode* head) {
    std::vector<EventNode*> out;
    if (!head) return out;
    for (EventNode* n = head->下节点; n && n != head; n = n->下节点) out.push_back(n);
    return out;
}

}  // namespace lumi
