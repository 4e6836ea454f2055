/*
 * Builds MIDI files byte by byte, writes small scores from text, and reads back the notes and meta
 * events of a file, so import tests can compare what is heard instead of raw bytes. A typical
 * round trip joins track chunks to a header, stores them through the fixture, imports the file and
 * exports the resulting score for the readers. Both readers convert times to 96 ticks a quarter,
 * which makes files with different divisions comparable. The score helpers work on the one global
 * model, so newScore, which starts it afresh, comes before writeLine.
 */
#pragma once

#include "midiin/midiimport.h"
#include "model/model_test_support.h"
#include "model/linemaps.h"
#include "playback/smfwriter.h"
#include "platform/dialogs.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace lumi::test {

// ---- Writing files by hand -------------------------------------------------

inline QByteArray be(uint32_t v, int bytes) {
    // Highest byte first, as MIDI files store numbers: be(480, 2) gives 01 E0. At most 4 bytes
    // make sense, since shifting a 32-bit value by 32 or more is undefined.
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}
// Seven bits a byte, the highest group first, with the top bit set on all but the last byte. 480
// leaves 96 as the low group and 3 above it, which gives 83 60.
inline QByteArray varLen(uint32_t v) {
    QByteArray b;
    // Written before the loop so that 0 still gives one byte.
    b.prepend(static_cast<char>(v & 0x7F));
    while (v >>= 7) b.prepend(static_cast<char>((v & 0x7F) | 0x80));
    return b;
}
// The length 6 covers the three two-byte fields. The division is passed on as it is, so a value
// with its top bit set makes a file in SMPTE time.
inline QByteArray header(int format, int tracks, int division) {
    return QByteArray("MThd") + be(6, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
}
// The length counts the event bytes only. No end-of-track event is added here, so the events have
// to bring their own, as those of soundEvents do.
inline QByteArray track(const QByteArray& events) { return QByteArray("MTrk") + be(events.size(), 4) + events; }
// Spelling bytes as digits allows 00 among them, where a plain C string would end.
inline QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// A note for the hand-made files: onset and length in ticks.
struct Sound {
    int onset, key, length;
    bool operator==(const Sound&) const = default;
};

// The events of a track playing the sounds on a channel, each note-on and
// note-off with its status byte, the offs first at a shared tick.
inline QByteArray soundEvents(const std::vector<Sound>& sounds, int channel = 0, int program = -1) {
    std::vector<std::tuple<int, int, int, int>> ev;  // tick, order (0 off, 1 on), key, velocity
    for (const Sound& s : sounds) {
        ev.emplace_back(s.onset, 1, s.key, 90);
        // The length must be above 0. An off at the onset's own tick would sort before its note-on
        // and leave the note sounding.
        ev.emplace_back(s.onset + s.length, 0, s.key, 0);
    }
    // With sounds {0, 60, 96} and {96, 60, 96} the order at tick 96 is off, then on, so the key is
    // free before it is struck again.
    std::sort(ev.begin(), ev.end());
    QByteArray b;
    // The program change has delta 0 and stands before the first note. A negative program leaves
    // it out.
    if (program >= 0) b += QByteArray(1, 0) + QByteArray(1, static_cast<char>(0xC0 | channel)) + QByteArray(1, static_cast<char>(program));
    int now = 0;
    for (auto [tick, on, key, vel] : ev) {
        b += varLen(static_cast<uint32_t>(tick - now));
        now = tick;
        b.append(static_cast<char>((on ? 0x90 : 0x80) | channel));
        b.append(static_cast<char>(key));
        b.append(static_cast<char>(vel));
    }
    return b + hex("00FF2F00");
}
// Stored as microseconds a quarter: 120 gives 500000, or 07 A1 20. Three bytes hold this from 4
// beats a minute upwards.
inline QByteArray metaTempo(int bpm) {
    return hex("00FF5103") + be(static_cast<uint32_t>(60000000 / bpm), 3);
}
// The lower number is a power of two: (4, 2) is 4/4 and (6, 3) is 6/8.
inline QByteArray metaMetre(int nn, int ddPower) {
    return hex("00FF5804") + QByteArray(1, static_cast<char>(nn)) + QByteArray(1, static_cast<char>(ddPower)) + hex("1808");
}
// Sharps count up and flats down, as a signed byte: -1, one flat, becomes FF.
inline QByteArray metaKey(int sf, int minor = 0) {
    return hex("00FF5902") + QByteArray(1, static_cast<char>(sf)) + QByteArray(1, static_cast<char>(minor));
}

// The same at a delta time from the event before.
inline QByteArray metaMetreAt(int delta, int nn, int ddPower) {
    return varLen(static_cast<uint32_t>(delta)) + hex("FF5804") + QByteArray(1, char(nn)) + QByteArray(1, char(ddPower)) + hex("1808");
}
inline QByteArray metaKeyAt(int delta, int sf) { return varLen(static_cast<uint32_t>(delta)) + hex("FF5902") + QByteArray(1, char(sf)) + hex("00"); }
inline QByteArray metaTempoAt(int delta, int bpm) {
    return varLen(static_cast<uint32_t>(delta)) + hex("FF5103") + be(static_cast<uint32_t>(60000000 / bpm), 3);
}

// ---- Reading the notes a file plays ----------------------------------------

// The meta events of one type in a file, every track: (tick at 96 a quarter, data bytes).
inline std::vector<std::pair<int, QByteArray>> metaEvents(const QByteArray& f, int type) {
    std::vector<std::pair<int, QByteArray>> out;
    // Plain char may be signed. Without the cast a byte from 80 upwards would turn negative and
    // spoil the shifts and comparisons.
    auto u8 = [&](qsizetype i) { return static_cast<uint8_t>(f[i]); };
    const int division = (u8(12) << 8) | u8(13);
    // Takes the position by reference and leaves it behind the number. It reads four bytes at
    // most, the longest form the format allows.
    auto varLenAt = [&](qsizetype& i) {
        uint32_t v = 0;
        for (int n = 0; n < 4; ++n) {
            const uint8_t c = u8(i++);
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) break;
        }
        return v;
    };
    qsizetype p = 14;
    while (p + 8 <= f.size()) {
        // The top byte is widened before the shift by 24, which could overflow an int.
        const qsizetype len = (qsizetype(u8(p + 4)) << 24) | (u8(p + 5) << 16) | (u8(p + 6) << 8) | u8(p + 7);
        qsizetype i = p + 8;
        const qsizetype end = std::min(f.size(), i + len);
        int64_t now = 0;
        uint8_t running = 0;
        while (i < end) {
            now += varLenAt(i);
            uint8_t st = u8(i);
            // A byte below 80 is already data: the event reuses the last channel status, and the
            // position must not move.
            if (st & 0x80) ++i; else st = running;
            if (st == 0xFF) {
                const int t = u8(i++);
                const uint32_t l = varLenAt(i);
                // Scaled from the absolute tick, so rounding does not add up: tick 960 at division
                // 480 becomes 192.
                if (t == type) out.emplace_back(static_cast<int>(now * 96 / division), f.mid(i, l));
                i += l;
                continue;
            }
            running = st;
            const int hi = st >> 4;
            // Program changes and channel pressure have one data byte, other channel messages two.
            i += (hi == 0xC || hi == 0xD) ? 1 : 2;
        }
        p += 8 + len;
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // An event repeated in several tracks at one tick is listed once when its copies stand next to
    // each other after the sort.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}


// (onset, key, end) of every note of every track, in ticks of 96 a quarter.
struct Heard {
    int onset, key, end;
    bool operator==(const Heard&) const = default;
    bool operator<(const Heard& o) const { return std::tie(onset, key, end) < std::tie(o.onset, o.key, o.end); }
};
// gtest prints values through this operator when a comparison fails.
inline std::ostream& operator<<(std::ostream& o, const Heard& h) {
    return o << "(" << h.onset << " " << h.key << " " << h.end << ")";
}

// Every track's notes, in file order of the tracks; tracks without notes left out.
inline std::vector<std::vector<Heard>> heardNotes(const QByteArray& f) {
    std::vector<std::vector<Heard>> out;
    auto u8 = [&](qsizetype i) { return static_cast<uint8_t>(f[i]); };
    const int division = (u8(12) << 8) | u8(13);
    qsizetype p = 14;
    while (p + 8 <= f.size()) {
        const qsizetype len = (qsizetype(u8(p + 4)) << 24) | (u8(p + 5) << 16) | (u8(p + 6) << 8) | u8(p + 7);
        qsizetype i = p + 8;
        const qsizetype end = std::min(f.size(), i + len);
        int64_t now = 0;
        uint8_t running = 0;
        std::vector<Heard> notes;
        // Notes still sounding, as key and start tick, oldest first. One that never gets its off
        // is not reported.
        std::vector<std::pair<int, int64_t>> open;
        while (i < end) {
            uint32_t d = 0;
            for (int n = 0; n < 4; ++n) {
                const uint8_t c = u8(i++);
                d = (d << 7) | (c & 0x7F);
                if (!(c & 0x80)) break;
            }
            now += d;
            uint8_t st = u8(i);
            if (st & 0x80) ++i; else st = running;
            if (st == 0xFF) {
                ++i;
                uint32_t l = 0;
                for (int n = 0; n < 4; ++n) {
                    const uint8_t c = u8(i++);
                    l = (l << 7) | (c & 0x7F);
                    if (!(c & 0x80)) break;
                }
                i += l;
                continue;
            }
            running = st;
            const int hi = st >> 4;
            const int k = u8(i), v = (hi == 0xC || hi == 0xD) ? 0 : u8(i + 1);
            i += (hi == 0xC || hi == 0xD) ? 1 : 2;
            auto tick = [&](int64_t t) { return static_cast<int>(t * 96 / division); };
            // A note-on with velocity 0 counts as a note-off and falls through to the next branch.
            if (hi == 0x9 && v > 0) {
                open.emplace_back(k, now);
            } else if (hi == 0x8 || hi == 0x9) {
                // An off closes the oldest open note of its key. Strikes at 0 and 48 with offs at
                // 96 and 144 give 0 to 96 and 48 to 144.
                for (auto it = open.begin(); it != open.end(); ++it)
                    if (it->first == k) {
                        notes.push_back({tick(it->second), k, tick(now)});
                        open.erase(it);
                        break;
                    }
            }
        }
        // Notes were added in the order of their ends. Sorting by onset makes two files
        // comparable.
        std::sort(notes.begin(), notes.end());
        if (!notes.empty()) out.push_back(notes);
        p += 8 + len;
    }
    return out;
}

// ---- Scores in jianpu --------------------------------------------------------

// Writes one score line from a text: tokens separated by blanks; a digit
// 0..7 (0 a rest) with "'" or "," per octave dot above or below, "_" per
// underline, "h" a half, "H" a dotted half, "w" a whole, "." a dot, "~" a
// tie into the next note; "a+b+c" stacks a chord; "|" a bar line.
inline void writeLine(int line, const char* text, int firstColumn = 3) {
    Model& m = model();
    auto put = [&](int c, int r, int16_t code) -> ScoreCell& {
        ScoreCell& x = m.ScoreGrid(c, r, line);
        // The fill counter holds the number of used cells in a column, so only a cell that was
        // empty raises it.
        if (x.Code == 0) m.ScoreGrid(c, Row::FillCounter, line).Code += 1;
        x.Code = code;
        return x;
    };
    int column = firstColumn;
    bool tieOpen = false;
    const QStringList tokens = QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& tok : tokens) {
        if (tok == QLatin1String("|")) {
            put(column++, Row::BarRow, CellCode::BarLine);
            continue;
        }
        const QStringList members = tok.split(QLatin1Char('+'));
        // The first member of a chord goes into the melody band and each further one six rows
        // higher.
        int band = Row::Melody;
        bool tieHere = false;
        for (const QString& n : members) {
            const int digit = n.at(0).digitValue();
            int octave = 0, lines = 0, dot = 0;
            int16_t mark = 0;
            for (QChar ch : n.mid(1)) {
                if (ch == QLatin1Char('\'')) ++octave;
                if (ch == QLatin1Char(',')) --octave;
                if (ch == QLatin1Char('_')) ++lines;
                if (ch == QLatin1Char('h')) mark = 67;
                if (ch == QLatin1Char('H')) mark = 68;
                if (ch == QLatin1Char('w')) mark = 69;
                if (ch == QLatin1Char('.')) dot = 1;
                if (ch == QLatin1Char('~')) tieHere = true;
            }
            // One underline gives 64, two give 65. Underlines win over h, H and w.
            if (lines) mark = static_cast<int16_t>(63 + lines);
            ScoreCell& cell = put(column, band, CellCode::Note);
            // Degree n is bit n - 1, so 5 is stored as 16. A rest is 128, the next bit above the
            // seventh degree.
            cell.Degree = digit == 0 ? 128 : static_cast<uint8_t>(1 << (digit - 1));
            cell.Dot = static_cast<uint8_t>(dot);
            if (mark) put(column, band + 1, mark);
            // One to three dots above give 60, 59, 58, and one to three below give 61, 62, 63.
            if (octave) put(column, band - 1, static_cast<int16_t>(octave > 0 ? 61 - octave : 60 - octave));
            // A note that ends one tie and starts the next gets the start text. In a chord the
            // tilde acts from its own member onwards, so it belongs on the first.
            if (tieHere) cell.Text = QStringLiteral("延音头");
            else if (tieOpen) cell.Text = QStringLiteral("延音尾");
            band -= 6;
        }
        // A bar line skips this step, so a tie stays open across it.
        tieOpen = tieHere;
        ++column;
    }
}

// A new score of the given parts, metre and key code.
inline void newScore(int parts, int beats, int unit, int keyCode = 2, int tempo = 100) {
    startFresh();
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = static_cast<float>(parts);
    s[S::BeatsPerBar] = static_cast<float>(beats);
    s[S::BeatUnit] = static_cast<float>(unit);
    s[S::Tempo] = static_cast<float>(tempo);
    // Comes after the assignments, because the record is filled from the settings as they stand.
    fillSettingsRecord0FromSettings(true);
    for (int l = 0; l < parts; ++l) {
        model().ScoreGrid(2, Row::KeyCell, l).Code = CellCode::KeyCell;
        model().ScoreGrid(2, Row::KeyCell, l).Degree = static_cast<uint8_t>(keyCode);
        // Semitones from C: key code 2 is C with offset 0, and 7 is F with offset 5.
        model().KeyOffsets[l] = keyCode - 2;
    }
}

inline QByteArray exportScore() {
    // Numbering starts from a count of 0 at each export, whatever was left there before.
    model().Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    return BuildMidiFileBytes();
}

// Fresh boxes and no options window for each import test.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFresh();
        boxes = std::make_shared<ScriptedPrompts>();
        setPrompts(boxes);
        setMidiImportWindows(nullptr);
        resetMidiImportState();
    }
    // A window that a test has set must not outlive it.
    void TearDown() override { setMidiImportWindows(nullptr); }
    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("song.mid")) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        // The file is closed when this object goes out of scope, so the bytes are on disk before
        // anyone uses the path. A second call with the same name replaces the first file.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Imports the bytes and exports the score the import made.
    QByteArray importThenExport(const QByteArray& bytes) {
        const MidiImportOutcome out = ImportMidiFile(file(bytes));
        // ASSERT cannot be used in a function that returns a value, so after a failure the export
        // still runs on whatever score is there.
        EXPECT_TRUE(out.placed) << out.message.toStdString();
        return exportScore();
    }
    QTemporaryDir dir;
    std::shared_ptr<ScriptedPrompts> boxes;
};

}  // namespace lumi::test
