#pragma once

#include "playback/exportrender.h"
#include "playback/smfwriter.h"
#include "playback_test_support.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace lumi::test {

inline QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }
inline std::string show(const QByteArray& b) { return b.toHex(' ').toUpper().toStdString(); }

struct Chunk {
    QByteArray tag, body;
};

// Splits a file into its chunks; every length must land exactly on the next
// chunk or on the end of the file.
inline std::vector<Chunk> chunks(const QByteArray& file) {
    std::vector<Chunk> out;
    qsizetype i = 0;
    while (i < file.size()) {
        EXPECT_LE(i + 8, file.size()) << "chunk head cut short at " << i;
        if (i + 8 > file.size()) break;
        const auto* p = reinterpret_cast<const uint8_t*>(file.constData() + i + 4);
        const qsizetype len = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        EXPECT_LE(i + 8 + len, file.size()) << "chunk at " << i << " runs past the end";
        out.push_back({file.mid(i, 4), file.mid(i + 8, len)});
        i += 8 + len;
    }
    return out;
}

struct Event {
    uint32_t delta = 0;
    QByteArray bytes;  // status and data; a meta event as FF, type, length, data
};

inline uint32_t readVarLength(const QByteArray& b, qsizetype& i) {
    uint32_t v = 0;
    for (int n = 0; n < 4 && i < b.size(); ++n) {
        const auto c = static_cast<uint8_t>(b[i++]);
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return v;
    }
    ADD_FAILURE() << "bad variable-length quantity";
    return v;
}

// The events of a track body.  No running status: every event carries its status.
inline std::vector<Event> events(const QByteArray& body) {
    std::vector<Event> out;
    qsizetype i = 0;
    while (i < body.size()) {
        Event e;
        e.delta = readVarLength(body, i);
        const qsizetype start = i;
        const auto status = static_cast<uint8_t>(body[i++]);
        if (status == 0xFF) {
            ++i;
            const uint32_t len = readVarLength(body, i);
            i += len;
        } else if (status >= 0x80) {
            i += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        } else {
            ADD_FAILURE() << "data byte " << int(status) << " where a status was expected";
            return out;
        }
        e.bytes = body.mid(start, i - start);
        out.push_back(e);
    }
    return out;
}

// As before an export from the editor: the repaint has numbered the markers.
inline QByteArray exportFile() {
    model().Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    return BuildMidiFileBytes();
}

struct Played {
    int key, velocity;
    uint32_t ticksOn;  // from the note-on to its note-off
};

// The notes of a track in order, each paired with the note-off that ends it.
inline std::vector<Played> notes(const QByteArray& body) {
    std::vector<Played> out;
    std::vector<std::pair<size_t, uint32_t>> open;  // index in out, start time
    uint32_t now = 0;
    for (const Event& e : events(body)) {
        now += e.delta;
        const auto st = static_cast<uint8_t>(e.bytes[0]);
        if ((st & 0xF0) == 0x90) {
            out.push_back({static_cast<uint8_t>(e.bytes[1]), static_cast<uint8_t>(e.bytes[2]), 0});
            open.push_back({out.size() - 1, now});
        } else if ((st & 0xF0) == 0x80) {
            for (auto it = open.begin(); it != open.end(); ++it)
                if (out[it->first].key == static_cast<uint8_t>(e.bytes[1])) {
                    out[it->first].ticksOn = now - it->second;
                    open.erase(it);
                    break;
                }
        }
    }
    return out;
}

inline std::vector<int> keys(const std::vector<Played>& ps) {
    std::vector<int> k;
    for (const Played& p : ps) k.push_back(p.key);
    return k;
}

}  // namespace lumi::test
