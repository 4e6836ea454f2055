#include "recording.h"

#include "keyboard.h"
#include "model/model.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/midiout.h"
#include "platform/prompts.h"
#include "playback/midiport.h"

#include <QFileInfo>
#include <cmath>

namespace lumi {

namespace {

int whole(int i) {
    const float v = model().Settings[i];
    return std::isfinite(v) ? static_cast<int>(std::nearbyint(v)) : 0;
}
void set(int i, double v) { model().Settings[i] = static_cast<float>(v); }
QString u(const char* s) { return QString::fromUtf8(s); }

// What the replay may hand to the output: a channel message with its data bytes.
bool sendable(int32_t msg) {
    if (msg < 0 || msg > 0xFFFFFF) return false;
    const unsigned status = static_cast<unsigned>(msg) & 0xFF;
    return status >= 0x80 && status < 0xF0 && ((msg >> 8) & 0x80) == 0 && ((msg >> 16) & 0x80) == 0;
}

// Records a log can hold at most: far beyond any performance, and a bound
// on what a damaged file can make us allocate.
constexpr int kMaxRecords = 2000000;
// The largest file such logs make: a melody line "-32768,-32768,-2147483648"
// and an event line "-2147483648,16777215", each with its line end, for every
// record, and room for the header.
constexpr qint64 kMaxPanFileBytes = qint64(kMaxRecords) * (27 + 22) + 4096;
// The recent list: six paths.
constexpr qint64 kMaxRecentListBytes = 1 << 20;

const char* const kPanFilter = "Piano Files (*.pan)|*.pan";

// The milliseconds from one record's time to a later one's.  The times are
// the multimedia clock's count taken as a signed 32-bit number: negative on a
// machine up for more than 24.9 days, and wrapping round while a recording
// runs; the difference counted round the 32-bit circle is the time between.
int64_t clockGap(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

}  // namespace

// ---------------------------------------------------------------------------
// New recording and replay

void CXJL_Click() {
    emptyKeyboardLogs();
    keyboardState().RecordingFileName.clear();
}

void FORMDZQ_Command6_Click() {
    set(K::KeyboardReplaying, std::abs(whole(K::KeyboardReplaying) - 1));
    KeyboardView& v = keyboardView();
    if (whole(K::KeyboardReplaying) == 0) {
        v.setControlsEnabled(true);
        v.setReplayButtonText(u("乐曲重奏"));
        return;
    }
    v.setControlsEnabled(false);
    v.setReplayButtonText(u("重奏停止"));
    v.yield();
    PLAYGQ();
}

void PLAYGQ() {
    const KeyLog& E = keyboardLogs().events;
    KeyboardView& v = keyboardView();
    const Clock& clock = systemClock();
    int n = 1;
    // When event n is played, in ms from the first event, long pauses shortened.
    int64_t at = 0;
    auto dueOfNext = [&E, &n, &at] {
        const int32_t next = E.at(n + 1).time;
        if (next == 0) return at;  // the end of the log
        int64_t gap = clockGap(E.at(n).time, next);
        // A pause of more than five seconds is played as three.
        if (gap > 5000) gap = 3000;
        return at + gap;
    };
    int64_t due = dueOfNext();
    const int64_t start = clock.ms();
    if (E.at(1).time != 0 && sendable(E.at(1).message)) midiOut().shortMsg(static_cast<uint32_t>(E.at(1).message));
    while (whole(K::KeyboardReplaying) != 0) {
        const int64_t elapsed = clock.ms() - start;
        if (elapsed >= due) {
            ++n;
            at = due;
            if (E.at(n).time == 0) {
                if (E.at(n - 1).time > 65535) v.wait(3000);
                set(K::KeyboardReplaying, 0);
                v.setControlsEnabled(true);
                v.setReplayButtonText(u("钢琴重奏"));
                return;
            }
            if (sendable(E.at(n).message)) midiOut().shortMsg(static_cast<uint32_t>(E.at(n).message));
            due = dueOfNext();
        }
        v.yield();
    }
    // Stopped by the button: the instrument again, and every note silenced.
    sliderChanged(Slider::Program);
    CloseMidiOut();
    OpenMidiOut();
}

// ---------------------------------------------------------------------------
// Recording files

PanRecording currentRecording() {
    const KeyboardLogs& logs = keyboardLogs();
    PanRecording r;
    r.melodyBlocks = whole(K::KeyboardMelodyBlocks);
    r.eventBlocks = whole(K::KeyboardEventBlocks);
    r.drumSliderMode = whole(K::DrumSliderMode);
    for (int i = 1; i <= logs.melody.capacity() && logs.melody.at(i).time != 0; ++i) r.melody.push_back(logs.melody.at(i));
    for (int i = 1; i <= logs.events.capacity() && logs.events.at(i).time != 0; ++i) r.events.push_back(logs.events.at(i));
    return r;
}

QByteArray panFileBytes(const PanRecording& r) {
    ItemWriter w;
    // Two items the format always had, then ten spare ones: the event log's
    // blocks and both counts, so that a reader can tell a whole file.
    w.single(static_cast<float>(r.melodyBlocks)).single(static_cast<float>(r.drumSliderMode));
    w.integer(r.eventBlocks).integer(static_cast<int64_t>(r.melody.size())).integer(static_cast<int64_t>(r.events.size()));
    for (int i = 0; i < 7; ++i) w.integer(0);
    w.endLine();
    for (const KeyRecord& m : r.melody) w.integer(m.note).integer(m.keyCode).integer(m.time).endLine();
    w.integer(0).integer(0).integer(0).endLine();
    for (const KeyRecord& e : r.events) w.integer(e.time).integer(e.message).endLine();
    return w.bytes();
}

namespace {

struct BadFile {
    QString why;
};

class PanReader {
public:
    explicit PanReader(const QByteArray& bytes) : r_(bytes) {}
    bool atEnd() { return r_.atEnd(); }
    double number(double lo, double hi) {
        ++item_;
        if (r_.atEnd()) throw BadFile{u("文件不完整，在第 %1 項處中斷。").arg(item_)};
        const ItemReader::Raw raw = r_.next();
        double v = 0;
        try {
            v = parseNumber(raw.data, raw.size);
        } catch (const VbError&) {
            throw BadFile{u("第 %1 項不是數字。").arg(item_)};
        }
        if (!(v >= lo && v <= hi) || v != std::floor(v)) throw BadFile{u("第 %1 項的數值 %2 不合理。").arg(item_).arg(v)};
        return v;
    }

private:
    ItemReader r_;
    int item_ = 0;
};

}  // namespace

std::optional<PanRecording> parsePanFile(const QByteArray& bytes, QString* why) {
    PanRecording rec;
    try {
        PanReader r(bytes);
        rec.melodyBlocks = static_cast<int>(r.number(0, kMaxRecords / KeyLog::kBlock));
        rec.drumSliderMode = static_cast<int>(r.number(0, 1));
        r.number(0, kMaxRecords / KeyLog::kBlock);  // the event log's blocks: checked, then sized anew below
        const int melodyCount = static_cast<int>(r.number(0, kMaxRecords));
        const int eventCount = static_cast<int>(r.number(0, kMaxRecords));
        for (int i = 0; i < 7; ++i) r.number(-32768, 32767);
        for (;;) {
            KeyRecord m;
            m.note = static_cast<int16_t>(r.number(-32768, 32767));
            m.keyCode = static_cast<int16_t>(r.number(-32768, 32767));
            // Every time the clock gives: 0 alone ends the melody records.
            m.time = static_cast<int32_t>(r.number(-2147483648.0, 2147483647.0));
            if (m.time == 0) break;
            if (static_cast<int>(rec.melody.size()) >= kMaxRecords) throw BadFile{u("音符記錄太多。")};
            rec.melody.push_back(m);
        }
        while (!r.atEnd()) {
            KeyRecord e;
            e.time = static_cast<int32_t>(r.number(-2147483648.0, 2147483647.0));
            e.message = static_cast<int32_t>(r.number(0, 0xFFFFFF));
            // A time of 0 ends the log: a replay stops there and a save
            // writes no further, so what follows it is not part of the recording.
            if (e.time == 0) break;
            if (static_cast<int>(rec.events.size()) >= kMaxRecords) throw BadFile{u("事件記錄太多。")};
            rec.events.push_back(e);
        }
        // Files written before the counts were kept hold zeros there.
        if ((melodyCount != 0 || eventCount != 0) &&
            (melodyCount != static_cast<int>(rec.melody.size()) || eventCount != static_cast<int>(rec.events.size())))
            throw BadFile{u("文件不完整：應有 %1 個音符和 %2 個事件，只有 %3 個音符和 %4 個事件。")
                              .arg(melodyCount)
                              .arg(eventCount)
                              .arg(rec.melody.size())
                              .arg(rec.events.size())};
        // The logs are as large as their records need, whatever the header claimed.
        rec.melodyBlocks = KeyLog::blocksFor(static_cast<int>(rec.melody.size()));
        rec.eventBlocks = KeyLog::blocksFor(static_cast<int>(rec.events.size()));
    } catch (const BadFile& b) {
        if (why) *why = b.why;
        return std::nullopt;
    }
    return rec;
}

void DOERROR(const QString& description) { prompts().ask(description, QString(), PromptButtons::Ok, PromptIcon::Warning); }

bool SAVEPIANO(const QString& path) {
    QString error;
    if (!writeFileAtomic(path, panFileBytes(currentRecording()), &error)) {
        DOERROR(u("無法寫入樂曲文件 %1：%2").arg(path, error.isEmpty() ? u("寫入失敗。") : error));
        return false;
    }
    return true;
}

bool loadpiano(const QString& path) {
    QByteArray bytes;
    if (!readRegularFile(path, kMaxPanFileBytes, &bytes)) {
        DOERROR(u("無法打開樂曲文件 %1。").arg(path));
        return false;
    }
    QString why;
    const std::optional<PanRecording> rec = parsePanFile(bytes, &why);
    if (!rec) {
        DOERROR(u("%1 不是可以調入的樂曲文件：%2").arg(path, why));
        return false;
    }
    emptyKeyboardLogs();
    KeyboardLogs& logs = keyboardLogs();
    logs.melody.resize(rec->melodyBlocks);
    logs.events.resize(rec->eventBlocks);
    for (size_t i = 0; i < rec->melody.size(); ++i) logs.melody.set(static_cast<int>(i) + 1, rec->melody[i]);
    for (size_t i = 0; i < rec->events.size(); ++i) logs.events.set(static_cast<int>(i) + 1, rec->events[i]);
    set(K::KeyboardMelodyBlocks, rec->melodyBlocks);
    set(K::KeyboardEventBlocks, rec->eventBlocks);
    set(K::KeyboardMelodyCount, static_cast<double>(rec->melody.size()));
    set(K::KeyboardEventCount, static_cast<double>(rec->events.size()));
    set(K::DrumSliderMode, rec->drumSliderMode);
    keyboardState().RecordingFileName = path;
    if (recentCaptions().value(0) != path) savefilechange2(path);
    return true;
}

void GQCP_Click() {
    const QString& name = keyboardState().RecordingFileName;
    if (!name.isEmpty())
        SAVEPIANO(name);
    else
        CXWJDZQ_Click();
}

void CXWJDZQ_Click() {
    const std::optional<QString> chosen =
        dialogs().saveFile(u("永 记 旧 琴"), QString::fromLatin1(kPanFilter), QStringLiteral("example.pan"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = *chosen;
    if (QFileInfo::exists(path)) {
        const PromptAnswer a = prompts().ask(u("同名文件已經存在，是否需要覆蓋之"), u("儲存文件信息"), PromptButtons::YesNo,
                                             PromptIcon::Question, 1);
        // No keeps the recording's old file, so a later save does not write
        // over the file the user refused to replace.
        if (a != PromptAnswer::Yes) return;
    }
    if (!SAVEPIANO(path)) return;
    keyboardState().RecordingFileName = path;
    if (recentCaptions().value(0) != path) savefilechange2(path);
}

void HYJQ_Click() {
    const std::optional<QString> chosen =
        dialogs().openFile(model().MessageTable[40],
                           QString::fromLatin1(kPanFilter), QStringLiteral("*.pan"));
    if (!chosen || chosen->isEmpty()) return;
    loadpiano(*chosen);
}

void kbdzq_Click(int index) {
    const QString caption = recentCaptions().value(index);
    if (caption.isEmpty() || caption == u("空白")) return;
    loadpiano(caption);
}

// ---------------------------------------------------------------------------
// Recent list

QString recentListPath() { return ProgramFolder() + QStringLiteral("savefil2j.ini"); }

QStringList recentCaptions() {
    QStringList c;
    for (int i = 1; i <= 5; ++i) c << model().RecentRecordings[i];
    return c;
}

void loadfilelistdzq() {
    QByteArray bytes;
    if (readRegularFile(recentListPath(), kMaxRecentListBytes, &bytes)) {
        QStringList entries;
        try {
            ItemReader r(bytes);
            while (!r.atEnd() && entries.size() <= 6) entries << r.readString();
        } catch (const VbError&) {
        }
        // A list of more than six entries is not ours: the menu keeps its texts.
        if (entries.size() <= 6)
            for (int i = 0; i < entries.size(); ++i) model().RecentRecordings[i + 1] = entries[i];
    }
    keyboardView().setRecentCaptions(recentCaptions());
}

void savefilechange2(const QString& path) {
    auto& list = model().RecentRecordings;
    for (int i = 2; i <= 5; ++i)
        if (list[i] == path)
            for (int j = i; j <= 5; ++j) list[j] = list[j + 1];
    for (int i = 5; i >= 2; --i) list[i] = list[i - 1];
    list[1] = path;
    ItemWriter w;
    for (int i = 1; i <= 5; ++i) w.str(list[i]).endLine();
    // The list is a convenience: when it cannot be written the menu still
    // shows the new order for this run.
    writeFileAtomic(recentListPath(), w.bytes());
    keyboardView().setRecentCaptions(recentCaptions());
}

}  // namespace lumi
