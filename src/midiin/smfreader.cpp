// The Standard MIDI File reader.  It reads formats 0, 1 and 2 with ticks per
// quarter note, one pass over the bytes held in memory, and never reads past
// the file: every length is checked against the bytes that are really there.
#include "midiimport.h"
#include "converter.h"

#include "model/keys.h"
#include "model/model.h"
#include "platform/vbnum.h"

#include <QFileInfo>
#include <cmath>

namespace lumi {

namespace {

uint8_t byteAt(const QByteArray& b, qsizetype i) { return static_cast<uint8_t>(b[i]); }

uint32_t be32(const QByteArray& b, qsizetype i) {
    return (uint32_t(byteAt(b, i)) << 24) | (uint32_t(byteAt(b, i + 1)) << 16) | (uint32_t(byteAt(b, i + 2)) << 8) |
           byteAt(b, i + 3);
}

bool isTag(const QByteArray& b, qsizetype at, const char* tag) {
    return at >= 0 && at + 4 <= b.size() && b.mid(at, 4) == QByteArray(tag, 4);
}

QString defectText(MidiReadDefect d) {
    switch (d) {
        case MidiReadDefect::None: return {};
        case MidiReadDefect::NoFile: return QStringLiteral("無法讀取此文件。");
        case MidiReadDefect::NoHeader: return QStringLiteral("文件開頭沒有MIDI文件頭（MThd）。");
        case MidiReadDefect::HeaderLength: return QStringLiteral("MIDI文件頭的長度不對（應為 00 00 00 06）。");
        case MidiReadDefect::Format: return QStringLiteral("不認識的MIDI文件格式（只能讀格式0、1、2）。");
        case MidiReadDefect::TrackCount: return QStringLiteral("音軌數目與文件格式不符。");
        case MidiReadDefect::Division:
            return QStringLiteral("文件的時間單位不是每四分音符的脈衝數（為0或SMPTE時間），無法讀取。");
        case MidiReadDefect::TooManyTracks: return QStringLiteral("音軌超過100個，只讀了前100個。");
        case MidiReadDefect::TrackNotFound: return QStringLiteral("在應有音軌的地方找不到MIDI音軌（MTrk）。");
        case MidiReadDefect::Truncated: return QStringLiteral("文件在音軌或事件的中間就結束了，只讀出了前面的部分。");
    }
    return {};
}

// The last data bytes read carry over across events and tracks: an event
// with fewer data bytes passes on the values read before.
int lastData1 = 0;
int lastData2 = 0;

// One track chunk's events, between s and end (the chunk's stated end, or
// the file's end when the chunk claims more than is there).
class TrackReader {
public:
    TrackReader(const QByteArray& b, int track, qsizetype start, qsizetype end)
        : b_(b), t_(track), pos_(start), end_(end) {}

    // False when an event ran past the bytes there are, or was malformed.
    bool run() {
        MidiImportState& s = midiImport();
        while (pos_ < end_) {
            // Every event begins with its delta time, also a meta event: a
            // rest of 16383 ticks or more begins with the byte FF.
            uint32_t delta = 0;
            if (!ReadVarLen(b_, pos_, end_, delta)) return false;
            s.CurrentEventNode->时间 = static_cast<int32_t>(delta);
            tick_ += delta;
            if (pos_ >= end_) return false;
            const uint8_t first = byteAt(b_, pos_);
            if (first & 0x80) {
                running_ = first;
                ++pos_;
                if (first == 0x99 && s.TrackHasDrums == 0) {
                    s.ImportInfo.DrumTrack[static_cast<size_t>(t_)] = 1;
                    s.TrackHasDrums = 1;
                }
            }
            if (!event()) return false;
            // The end of track is the last event, whatever length the chunk states.
            if (endOfTrack_) return true;
        }
        return true;
    }

private:
    bool data(int& into) {
        if (pos_ >= end_) return false;
        const uint8_t v = byteAt(b_, pos_++);
        // A data byte with the top bit set belongs to no valid event.
        if (v & 0x80) return false;
        into = v;
        return true;
    }

    bool event() {
        MidiImportState& s = midiImport();
        switch (running_ >> 4) {
            case 0x8:
                if (!data(d1_) || !data(d2_)) return false;
                AppendEvent(8, d1_, d2_);
                return true;
            case 0x9:
                if (!data(d1_) || !data(d2_)) return false;
                if (d2_ == 0)
                    AppendEvent(9, d1_, d2_);
                else
                    AppendNoteOn(9, d1_, d2_);
                return true;
            case 0xB:
                if (!data(d1_) || !data(d2_)) return false;
                AppendEvent(10, d1_, d2_);
                return true;
            case 0xC:
                if (!data(d1_)) return false;
                AppendEvent(11, d1_, d2_);
                s.ImportInfo.TrackProgram[static_cast<size_t>(t_)] = static_cast<uint8_t>(d1_);
                return true;
            case 0xD:
                if (!data(d1_)) return false;
                AppendEvent(12, d1_, d2_);
                return true;
            case 0xE:
                if (!data(d1_) || !data(d2_)) return false;
                AppendEvent(13, d1_, d2_);
                return true;
            case 0xA:
                if (!data(d1_) || !data(d2_)) return false;
                AppendEvent(15, d1_, d2_);
                return true;
            case 0xF: {
                if (running_ == 0xFF) {
                    if (!meta()) return false;
                } else if (running_ == 0xF0 || running_ == 0xF7) {
                    uint32_t len = 0;
                    if (!ReadVarLen(b_, pos_, end_, len) || qsizetype(len) > end_ - pos_) return false;
                    pos_ += len;
                }
                // System events do not carry a running status for what follows.
                running_ = 0;
                AppendEvent(14, d1_, d2_);
                return true;
            }
            default:
                // A data byte before any status: one byte of nothing.
                if (pos_ < end_ && !(byteAt(b_, pos_) & 0x80)) ++pos_;
                AppendEvent(15, d1_, d2_);
                return true;
        }
    }

    bool meta() {
        MidiImportState& s = midiImport();
        if (pos_ >= end_) return false;
        const uint8_t type = byteAt(b_, pos_++);
        uint32_t len = 0;
        if (!ReadVarLen(b_, pos_, end_, len) || qsizetype(len) > end_ - pos_) return false;
        const qsizetype at = pos_;
        pos_ += len;
        if (type == 0x2F) endOfTrack_ = true;
        if (type == 0x51 && len >= 3) {
            const uint32_t u = (uint32_t(byteAt(b_, at)) << 16) | (uint32_t(byteAt(b_, at + 1)) << 8) | byteAt(b_, at + 2);
            // A tempo of 0 microseconds, or one faster than the tempo list
            // holds, is left out instead of dividing by zero or wrapping.
            if (u == 0) return true;
            const int bpm = toInt32(60000000.0 / u);
            if (bpm < 1 || bpm > 255) return true;
            Model& m = model();
            m.Settings[S::Tempo] = static_cast<float>(bpm);
            m.Settings[S::KeyboardTempo] = static_cast<float>(bpm);
            // The live converter measures its durations in this file's quarter notes.
            converterState().ConverterTimeScale = 60.0f / static_cast<float>(bpm);
            if (s.TempoCount < 100) ++s.TempoCount;
            s.ImportInfo.Tempos[static_cast<size_t>(s.TempoCount)] = static_cast<uint8_t>(bpm);
            s.TempoPresent = true;
            s.TempoEvents.push_back({tick_, bpm, 0});
        } else if (type == 0x58 && len >= 2) {
            const int nn = byteAt(b_, at);
            const int dd = byteAt(b_, at + 1);
            const int denominator = dd <= 6 ? (1 << dd) : 0;
            if (nn > 0 && denominator > 0) s.MetreEvents.push_back({tick_, nn, denominator});
            // The score opens with the metre in force at the start; the later
            // ones are metre changes, which the conversion places at their bars.
            if (s.MetrePresent && tick_ > s.OpeningMetreTick) return true;
            s.OpeningMetreTick = tick_;
            s.FileMetreTop = nn;
            s.FileMetreBottom = denominator;
            s.MetrePresent = nn > 0 && denominator > 0;
            // The bar length counts in quarter notes: 6/8 makes bars of three.
            const int quarters4 = nn * 4;
            if (denominator > 0 && quarters4 % denominator == 0 &&
                ((quarters4 / denominator >= 2 && quarters4 / denominator <= 4) || (nn == 12 && denominator == 8))) {
                s.ImportInfo.MetreTop = static_cast<uint8_t>(quarters4 / denominator);
            } else {
                s.ImportInfo.MetreTop = static_cast<uint8_t>(nn >= 2 && nn <= 4 ? nn : 4);
            }
            s.ImportInfo.MetreBottom = 4;
        } else if (type == 0x59 && len >= 1) {
            const int sf = static_cast<int8_t>(byteAt(b_, at));
            if (sf < -7 || sf > 7) return true;
            s.KeyEvents.push_back({tick_, sf, 0});
            // The key in force at the start opens the score; later ones are
            // key changes.  No sharps or flats is what most files carry when
            // no one chose a key, so at the start it says nothing: the key is
            // then read from the notes (where C wins when it fits them as well).
            if (s.OpeningKeyTick >= 0 && tick_ > s.OpeningKeyTick) return true;
            if (s.OpeningKeyTick >= 0 && tick_ < s.OpeningKeyTick) {
                // A track read later opens earlier.
                s.ImportInfo.KeyCode = 2;
                s.ImportInfo.KeyPresent = 0;
            }
            s.OpeningKeyTick = tick_;
            if (sf != 0) {
                s.ImportInfo.KeyCode = SharpsFlatsToKeyText(sf, 0);
                s.ImportInfo.KeyPresent = 1;
            }
        }
        return true;
    }

    const QByteArray& b_;
    int t_;
    qsizetype pos_, end_;
    uint8_t running_ = 0;
    bool endOfTrack_ = false;
    int64_t tick_ = 0;  // of the event being read, from the track's start
    int& d1_ = lastData1;
    int& d2_ = lastData2;
};

}  // namespace

bool ReadVarLen(const QByteArray& bytes, qsizetype& pos, qsizetype end, uint32_t& value) {
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (pos >= end) return false;
        const uint8_t c = byteAt(bytes, pos++);
        value = (value << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

MidiReadDefect MidiHeaderDefect(const QByteArray& b) {
    if (!isTag(b, 0, "MThd") || b.size() < 14) return MidiReadDefect::NoHeader;
    if (be32(b, 4) != 6) return MidiReadDefect::HeaderLength;
    const int format = (byteAt(b, 8) << 8) | byteAt(b, 9);
    if (format > 2) return MidiReadDefect::Format;
    const int n = (byteAt(b, 10) << 8) | byteAt(b, 11);
    if (format == 0 && n > 1) return MidiReadDefect::TrackCount;
    const int division = (byteAt(b, 12) << 8) | byteAt(b, 13);
    // Top bit set: SMPTE frames; 0: no ticks at all.
    if (division == 0 || (division & 0x8000)) return MidiReadDefect::Division;
    return MidiReadDefect::None;
}

QString MidiDefectText(MidiReadDefect d) { return defectText(d); }

MidiReadResult ReadMidiBytes(const QByteArray& b, const QString& name) {
    MidiImportState& s = midiImport();
    MidiReadResult r;
    r.report = QFileInfo(name).fileName().toUpper() + QStringLiteral("\r\n");
    auto stop = [&](MidiReadDefect d, int tracks) {
        r.defect = d;
        r.trackCount = tracks;
        r.report += defectText(d);
        return r;
    };
    const MidiReadDefect header = MidiHeaderDefect(b);
    if (header != MidiReadDefect::None) return stop(header, 0);
    int n = (byteAt(b, 10) << 8) | byteAt(b, 11);
    const int division = (byteAt(b, 12) << 8) | byteAt(b, 13);
    s.TicksPerQuarter = division;
    lastData1 = lastData2 = 0;
    MidiReadDefect defect = MidiReadDefect::None;
    if (n > kMidiTrackMax) {
        n = kMidiTrackMax;
        defect = MidiReadDefect::TooManyTracks;
    }
    CreateTrackLists(n);

    qsizetype p = 14;
    for (int t = 1; t <= n; ++t) {
        s.CurrentEventNode = s.TrackHeads[static_cast<size_t>(t)];
        s.TrackHasDrums = 0;
        qsizetype c = -1;
        for (qsizetype off : {0, -1, -2, 1, 2})
            if (isTag(b, p + off, "MTrk")) {
                c = p + off;
                break;
            }
        if (c < 0 || c + 8 > b.size()) {
            defect = c < 0 ? MidiReadDefect::TrackNotFound : MidiReadDefect::Truncated;
            break;
        }
        const uint32_t length = be32(b, c + 4);
        const qsizetype start = c + 8;
        const qsizetype stated = start + qsizetype(length);
        const qsizetype end = std::min<qsizetype>(stated, b.size());
        TrackReader reader(b, t, start, end);
        const bool whole = reader.run();
        if (!whole || stated > b.size()) {
            defect = MidiReadDefect::Truncated;
            break;
        }
        p = stated;
    }
    r.trackCount = n;
    r.defect = defect;
    r.report += defectText(defect);
    return r;
}

}  // namespace lumi
