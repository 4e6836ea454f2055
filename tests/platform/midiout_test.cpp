#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/midiout.h"

namespace lumi {
namespace {

using Notes = std::vector<std::pair<int, int>>;

constexpr uint32_t noteOn(unsigned ch, unsigned key, unsigned vel = 100) { return shortMessage(0x90 | ch, key, vel); }
constexpr uint32_t noteOff(unsigned ch, unsigned key) { return shortMessage(0x80 | ch, key, 0); }
constexpr uint32_t cc(unsigned ch, unsigned ctl, unsigned val) { return shortMessage(0xB0 | ch, ctl, val); }

// Sets an environment variable for one scope and puts back what was there.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvGuard() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

TEST(ShortMessage, PacksStatusAndDataBytesInTheOriginalLayout) {
    const uint32_t m = shortMessage(0x93, 60, 100);
    EXPECT_EQ(m, 0x00643C93u);
    EXPECT_EQ(msgStatus(m), 0x93u);
    EXPECT_EQ(msgData1(m), 60u);
    EXPECT_EQ(msgData2(m), 100u);
}

TEST(ShortMessage, LengthFollowsTheStatusByte) {
    const struct {
        uint32_t msg;
        int length;
    } cases[] = {
        {noteOn(0, 60), 3},     {shortMessage(0xC9, 35), 2}, {shortMessage(0xD2, 10), 2},
        {shortMessage(0xE0, 0, 64), 3}, {shortMessage(0xF8), 1},     {shortMessage(0xFF), 1},
        {shortMessage(0xF0), 0}, {shortMessage(0x3C, 100), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(shortMessageLength(c.msg), c.length) << std::hex << c.msg;
}

TEST(SoundingNotes, FollowsNoteOnAndNoteOffPerChannelAndKey) {
    const struct {
        const char* what;
        std::vector<uint32_t> msgs;
        Notes sounding;
    } cases[] = {
        {"note-on sounds", {noteOn(0, 60)}, {{0, 60}}},
        {"note-off releases", {noteOn(0, 60), noteOff(0, 60)}, {}},
        {"velocity 0 releases", {noteOn(3, 64), noteOn(3, 64, 0)}, {}},
        {"off on another channel leaves it", {noteOn(0, 60), noteOff(1, 60)}, {{0, 60}}},
        {"off of another key leaves it", {noteOn(9, 36), noteOff(9, 38)}, {{9, 36}}},
        {"controllers and programs are not notes", {cc(0, 64, 127), shortMessage(0xC0, 60)}, {}},
        {"listed by channel then key", {noteOn(15, 1), noteOn(0, 127), noteOn(0, 2)}, {{0, 2}, {0, 127}, {15, 1}}},
    };
    for (const auto& c : cases) {
        SoundingNotes notes;
        for (uint32_t m : c.msgs) notes.track(m);
        EXPECT_EQ(notes.list(), c.sounding) << c.what;
        EXPECT_EQ(notes.empty(), c.sounding.empty()) << c.what;
    }
}

TEST(RecordingOut, StampsEveryEventWithTheClock) {
    ManualClock clock(100);
    RecordingOut out(clock);
    ASSERT_EQ(out.open(), kMidiOutOk);
    out.shortMsg(noteOn(0, 60));
    clock.advance(250);
    out.shortMsg(noteOff(0, 60));
    clock.advance(5);
    out.close();

    const std::vector<RecordingOut::Message> expected = {{100, noteOn(0, 60)}, {350, noteOff(0, 60)}};
    EXPECT_EQ(out.messages(), expected);
    ASSERT_EQ(out.events().size(), 4u);
    EXPECT_EQ(out.events().front().kind, RecordingOut::Kind::Open);
    EXPECT_EQ(out.events().back().kind, RecordingOut::Kind::Close);
    EXPECT_EQ(out.events().back().ms, 355);
}

TEST(RecordingOut, CloseThenOpenLeavesNothingSounding) {
    ManualClock clock;
    RecordingOut out(clock);
    out.open();
    out.shortMsg(noteOn(0, 60));
    out.shortMsg(noteOn(9, 36));
    ASSERT_FALSE(out.sounding().empty());
    out.reopen();
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(out.sounding().empty());
}

TEST(RecordingOut, AFailedOpenDropsMessagesUntilAnOpenSucceeds) {
    ManualClock clock;
    RecordingOut out(clock);
    out.setOpenResult(kMidiOutNoDevice);
    EXPECT_EQ(out.open(), kMidiOutNoDevice);
    EXPECT_FALSE(out.isOpen());
    out.shortMsg(noteOn(0, 60));
    EXPECT_TRUE(out.messages().empty());
    EXPECT_FALSE(out.events().back().delivered);
    EXPECT_TRUE(out.sounding().empty());

    out.setOpenResult(kMidiOutOk);
    EXPECT_EQ(out.reopen(), kMidiOutOk);
    out.shortMsg(noteOn(0, 62));
    ASSERT_EQ(out.messages().size(), 1u);
    EXPECT_EQ(out.messages()[0].msg, noteOn(0, 62));
}

TEST(ManualClock, NeverReadsZero) {
    EXPECT_EQ(ManualClock(0).ms(), 1);
    ManualClock c;
    c.set(0);
    EXPECT_EQ(c.ms(), 1);
    EXPECT_GE(systemClock().ms(), 1);
}

// Records what AlsaSeqOut puts on the wire.
class FakePort : public MidiPort {
public:
    struct Log {
        std::vector<std::vector<unsigned char>> sent;
        QString openedName;
        int opens = 0, closes = 0;
    };
    explicit FakePort(Log* log, int openResult = kMidiOutOk) : log_(log), openResult_(openResult) {}
    int open(const QString& name, QString* error) override {
        ++log_->opens;
        log_->openedName = name;
        if (openResult_ != kMidiOutOk && error) *error = QStringLiteral("fake failure");
        return openResult_;
    }
    void close() override { ++log_->closes; }
    void send(const unsigned char* bytes, size_t n) override { log_->sent.emplace_back(bytes, bytes + n); }
    QStringList portNames() override { return {}; }

private:
    Log* log_;
    int openResult_;
};

std::vector<unsigned char> bytes(uint32_t msg) {
    const unsigned char all[3] = {static_cast<unsigned char>(msgStatus(msg)),
                                  static_cast<unsigned char>(msgData1(msg)),
                                  static_cast<unsigned char>(msgData2(msg))};
    return {all, all + shortMessageLength(msg)};
}

TEST(AlsaSeqOut, CloseReleasesSoundingNotesThenSilencesEveryChannel) {
    FakePort::Log log;
    AlsaSeqOut out(QStringLiteral("Synth"), std::make_unique<FakePort>(&log));
    ASSERT_EQ(out.open(), kMidiOutOk);
    EXPECT_EQ(log.openedName, QStringLiteral("Synth"));
    out.shortMsg(noteOn(0, 60));
    out.shortMsg(noteOn(9, 36));
    out.shortMsg(noteOn(2, 67));
    out.shortMsg(noteOn(2, 67, 0));  // already released: no second note-off
    log.sent.clear();

    out.close();
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(log.closes, 1);

    std::vector<std::vector<unsigned char>> expected = {bytes(noteOff(0, 60)), bytes(noteOff(9, 36))};
    for (unsigned ch = 0; ch < 16; ++ch) {
        expected.push_back(bytes(cc(ch, 64, 0)));
        expected.push_back(bytes(cc(ch, 120, 0)));
        expected.push_back(bytes(cc(ch, 123, 0)));
    }
    EXPECT_EQ(log.sent, expected);

    // Nothing is left to release at the next close.
    log.sent.clear();
    out.open();
    out.close();
    EXPECT_EQ(log.sent.size(), 16u * 3);
}

TEST(AlsaSeqOut, MessagesWhileClosedAreNeitherSentNorTracked) {
    FakePort::Log log;
    AlsaSeqOut out(QStringLiteral("Synth"), std::make_unique<FakePort>(&log));
    out.shortMsg(noteOn(0, 60));
    EXPECT_TRUE(log.sent.empty());
    out.open();
    out.shortMsg(shortMessage(0xC9, 35));
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.sent[0], (std::vector<unsigned char>{0xC9, 35}));
    log.sent.clear();
    out.close();
    // Only the per-channel controllers: the note sent while closed never sounded.
    EXPECT_EQ(log.sent.size(), 16u * 3);
}

TEST(AlsaSeqOut, AFailingPortGivesItsCodeAndStaysClosed) {
    FakePort::Log log;
    AlsaSeqOut out(QStringLiteral("Synth"), std::make_unique<FakePort>(&log, kMidiOutInUse));
    EXPECT_EQ(out.open(), kMidiOutInUse);
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.lastError().isEmpty());
    out.shortMsg(noteOn(0, 60));
    out.close();
    EXPECT_TRUE(log.sent.empty());
    EXPECT_EQ(log.closes, 0);
}

TEST(AlsaSeqOut, OpenWithoutASequencerReturnsAnErrorCode) {
    if (QFile::exists(QStringLiteral("/dev/snd/seq"))) GTEST_SKIP() << "this machine has an ALSA sequencer";
    AlsaSeqOut out(QStringLiteral("no such port"));
    const int rc = out.open();
    EXPECT_NE(rc, kMidiOutOk);
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.lastError().isEmpty());
    out.shortMsg(noteOn(0, 60));
    out.close();
    // A later open tries again and fails the same way.
    EXPECT_EQ(out.open(), rc);
}

TEST(MidiOutFactory, NamesChooseTheOutput) {
    EXPECT_NE(dynamic_cast<FluidSynthOut*>(makeMidiOutByName(QStringLiteral("fluidsynth")).get()), nullptr);
    EXPECT_NE(dynamic_cast<NullOut*>(makeMidiOutByName(QStringLiteral("null")).get()), nullptr);
    auto alsa = makeMidiOutByName(QStringLiteral("alsa:FLUID Synth (123)"));
    auto* a = dynamic_cast<AlsaSeqOut*>(alsa.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->portName(), QStringLiteral("FLUID Synth (123)"));
    EXPECT_EQ(makeMidiOutByName(QStringLiteral("mapper")), nullptr);
    EXPECT_EQ(makeMidiOutByName(QString()), nullptr);
}

TEST(MidiOutFactory, TheDefaultIsFluidSynthUnlessAPortIsNamed) {
    {
        EnvGuard env("LUMISCORE_MIDI_OUT", "");
        EXPECT_NE(dynamic_cast<FluidSynthOut*>(makeDefaultMidiOut().get()), nullptr);
    }
    EnvGuard env("LUMISCORE_MIDI_OUT", "Keyboard");
    auto out = makeDefaultMidiOut();
    auto* a = dynamic_cast<AlsaSeqOut*>(out.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->portName(), QStringLiteral("Keyboard"));
}

TEST(MidiOutCurrent, IsASilentNullOutUntilReplaced) {
    EXPECT_NE(dynamic_cast<NullOut*>(&midiOut()), nullptr);
    auto rec = std::make_unique<RecordingOut>();
    RecordingOut* r = rec.get();
    setMidiOut(std::move(rec));
    midiOut().open();
    midiOut().shortMsg(noteOn(0, 60));
    EXPECT_EQ(r->messages().size(), 1u);
    setMidiOut(nullptr);
    EXPECT_NE(dynamic_cast<NullOut*>(&midiOut()), nullptr);
}

// The loudest sample of a PCM or float wav file, on a 0..1 scale.
std::optional<double> peakOfWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray d = f.readAll();
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE") return std::nullopt;
    auto u16 = [&](qsizetype at) { return unsigned(uint8_t(d[at])) | unsigned(uint8_t(d[at + 1])) << 8; };
    auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    unsigned format = 0, bits = 0;
    for (qsizetype at = 12; at + 8 <= d.size();) {
        const QByteArray id = d.mid(at, 4);
        qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            format = u16(body);
            bits = u16(body + 14);
            if (format == 0xFFFE) format = u16(body + 24);  // extensible: the sub-format's first word
        } else if (id == "data") {
            if (size == 0 || body + size > d.size()) size = d.size() - body;
            double peak = 0;
            if (format == 1 && bits == 16) {
                for (qsizetype i = body; i + 1 < body + size; i += 2)
                    peak = std::max(peak, std::abs(double(int16_t(u16(i)))) / 32768.0);
            } else if (format == 3 && bits == 32) {
                for (qsizetype i = body; i + 3 < body + size; i += 4) {
                    const uint32_t raw = u32(i);
                    float v;
                    std::memcpy(&v, &raw, 4);
                    peak = std::max(peak, double(std::fabs(v)));
                }
            } else {
                return std::nullopt;
            }
            return peak;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

class FluidSynthOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(FluidSynthOut::defaultSoundFont()))
            GTEST_SKIP() << "no General MIDI soundfont (package fluid-soundfont-gm)";
        ASSERT_TRUE(dir_.isValid());
    }
    QString wav(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Opens the output on the file driver, recording into path.
    static int openOnFile(FluidSynthOut& out, const QString& path) {
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(path);
        return out.open();
    }

    // Keeps the user's settings from steering the synthesizer under test.
    EnvGuard font_{"LUMISCORE_SOUNDFONT", ""};
    EnvGuard driver_{"LUMISCORE_AUDIO_DRIVER", ""};
    EnvGuard file_{"LUMISCORE_AUDIO_FILE", ""};
    QTemporaryDir dir_;
};

TEST_F(FluidSynthOutTest, ANoteRenderedThroughTheFileDriverIsAudible) {
    const QString path = wav("note.wav");
    EnvGuard driver("LUMISCORE_AUDIO_DRIVER", "file");
    EnvGuard file("LUMISCORE_AUDIO_FILE", QFile::encodeName(path));
    FluidSynthOut out;
    ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
    EXPECT_TRUE(out.isOpen());
    out.shortMsg(shortMessage(0xC0, 0));
    out.shortMsg(noteOn(0, 60, 110));
    QThread::msleep(300);
    out.shortMsg(noteOff(0, 60));
    out.close();
    EXPECT_FALSE(out.isOpen());

    const auto peak = peakOfWav(path);
    ASSERT_TRUE(peak.has_value()) << "not a readable wav file";
    EXPECT_GT(*peak, 0.02);
}

// A new score has no percussion part: the drum kit is not read until
// someone says percussion may sound, or a drum is struck, however often the
// synthesizer is reset; the program asked of the percussion channel
// meanwhile is the one it gets.
TEST_F(FluidSynthOutTest, TheDrumKitIsReadWhenPercussionMaySound) {
    const std::pair<int, int> none{-1, -1}, piano{0, 0}, kit{128, 0}, room{128, 8};
    {
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(wav("ready.wav"));
        ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
        EXPECT_FALSE(out.percussionLoaded());
        EXPECT_EQ(out.channelPreset(9), none);
        for (int ch : {0, 8, 10, 15}) EXPECT_EQ(out.channelPreset(ch), piano) << ch;
        out.shortMsg(shortMessage(0xC9, 25));
        EXPECT_EQ(out.channelPreset(9), none);
        out.reset();  // a reset reads no kit either
        out.shortMsg(shortMessage(0xFF));
        EXPECT_EQ(out.channelPreset(9), none);
        EXPECT_EQ(out.channelPreset(0), piano);
        out.shortMsg(shortMessage(0xC9, 8));
        out.readyPercussion();
        EXPECT_TRUE(out.percussionLoaded());
        EXPECT_EQ(out.channelPreset(9), room);
        out.reset();
        EXPECT_EQ(out.channelPreset(9), kit);
        out.shortMsg(shortMessage(0xC9, 8));
        EXPECT_EQ(out.channelPreset(9), room);
        out.shortMsg(shortMessage(0xC0, 8));  // the melodic channels go their own way
        EXPECT_EQ(out.channelPreset(0), (std::pair<int, int>{0, 8}));
    }
    {
        // Readied before the first open: the soundfont's load selects the kit.
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(wav("early.wav"));
        out.readyPercussion();
        ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
        EXPECT_EQ(out.channelPreset(9), kit);
    }
    {
        // Struck without warning: late, but the drum sounds.
        const QString path = wav("struck.wav");
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(path);
        ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
        out.shortMsg(shortMessage(0xC9, 8));
        out.shortMsg(noteOn(9, 38, 120));
        EXPECT_EQ(out.channelPreset(9), room);
        QThread::msleep(200);
        out.shortMsg(noteOff(9, 38));
        out.close();
        const auto peak = peakOfWav(path);
        ASSERT_TRUE(peak.has_value());
        EXPECT_GT(*peak, 0.02);
    }
}

TEST_F(FluidSynthOutTest, CloseThenOpenSilencesAHeldNote) {
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, wav("held.wav")), kMidiOutOk) << qPrintable(out.lastError());
    out.shortMsg(cc(0, 64, 127));  // sustain pedal down, and never let up
    out.shortMsg(noteOn(0, 48, 120));
    out.shortMsg(noteOn(9, 49, 120));  // crash cymbal: a long ring
    QThread::msleep(200);
    out.close();
    // Sent while closed: must not be waiting in the synthesizer at the next open.
    out.shortMsg(noteOn(0, 72, 120));

    out.setAudioFile(wav("after.wav"));
    ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
    QThread::msleep(300);
    out.close();

    const auto held = peakOfWav(wav("held.wav"));
    const auto after = peakOfWav(wav("after.wav"));
    ASSERT_TRUE(held && after);
    EXPECT_GT(*held, 0.02);
    EXPECT_LT(*after, 0.002);
    EXPECT_EQ(out.soundFontLoads(), 1);
}

// The 16-bit samples of a PCM wav file's data chunk, channels interleaved.
std::vector<int16_t> samplesOfWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray d = f.readAll();
    std::vector<int16_t> out;
    for (qsizetype at = 12; at + 8 <= d.size();) {
        uint32_t size = 0;
        std::memcpy(&size, d.constData() + at + 4, 4);
        if (d.mid(at, 4) == "data") {
            for (qsizetype i = at + 8; i + 1 < at + 8 + qsizetype(size) && i + 1 < d.size(); i += 2)
                out.push_back(int16_t(uint16_t(uint8_t(d[i])) | uint16_t(uint8_t(d[i + 1])) << 8));
            return out;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return out;
}
double peakOf(const std::vector<int16_t>& s, size_t from, size_t to) {
    double peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(double(s[i])) / 32768.0);
    return peak;
}

// Stop, pause and the end of a playback close and open the output: the file
// driver goes on recording in its one file, with the sounds silenced between.
TEST_F(FluidSynthOutTest, TheFileDriverRecordsTheWholeSession) {
    const QString path = wav("session.wav");
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, path), kMidiOutOk) << qPrintable(out.lastError());
    out.shortMsg(noteOn(0, 60, 110));
    QThread::msleep(250);
    out.close();  // the note is still held: close silences it in the recording
    const size_t firstPart = samplesOfWav(path).size();
    EXPECT_GT(peakOf(samplesOfWav(path), 0, firstPart), 0.02) << "the file is complete at every close";
    QThread::msleep(150);
    ASSERT_EQ(out.open(), kMidiOutOk);
    QThread::msleep(100);
    // An instrument not used before: its samples are read as it is chosen.
    out.shortMsg(shortMessage(0xC0, 40));
    out.shortMsg(noteOn(0, 67, 110));
    QThread::msleep(250);
    out.shortMsg(noteOff(0, 67));
    out.close();

    const std::vector<int16_t> all = samplesOfWav(path);
    ASSERT_GT(all.size(), firstPart) << "the reopen went on in the same file";
    EXPECT_GT(peakOf(all, 0, firstPart), 0.02) << "the first note is still there";
    // From a little after the first close (the reverb's tail) the held note is
    // gone, and the second note sounds later in the same file.
    constexpr size_t kSamplesPerMs = 88;  // 44.1 kHz, two channels
    const size_t quiet = firstPart + 120 * kSamplesPerMs;
    const size_t after = firstPart + (all.size() - firstPart) / 2;
    ASSERT_LT(quiet + 80 * kSamplesPerMs, after);
    EXPECT_LT(peakOf(all, quiet, quiet + 80 * kSamplesPerMs), 0.002) << "closing silenced the held note";
    EXPECT_GT(peakOf(all, after, all.size()), 0.02) << "the second note, on a newly chosen instrument, is recorded after the first";
    EXPECT_EQ(out.soundFontLoads(), 1);
}

// Once everything has died away the recording stops asking the synthesizer
// for its silence and waits for a note: the file still keeps the time that
// passed, and the first note after the silence is recorded whole.
TEST_F(FluidSynthOutTest, ALongSilenceIsRecordedAndTheNoteAfterItSounds) {
    const QString path = wav("silence.wav");
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, path), kMidiOutOk) << qPrintable(out.lastError());
    QThread::msleep(6500);
    out.shortMsg(noteOn(0, 60, 110));
    QThread::msleep(300);
    out.shortMsg(noteOff(0, 60));
    QThread::msleep(100);
    out.close();
    const std::vector<int16_t> all = samplesOfWav(path);
    constexpr size_t kSamplesPerMs = 88;  // 44.1 kHz, two channels
    ASSERT_GT(all.size(), 6500 * kSamplesPerMs) << "the silence keeps its length in the file";
    EXPECT_LT(peakOf(all, 0, 6000 * kSamplesPerMs), 0.002) << "nothing sounded before the note";
    EXPECT_GT(peakOf(all, 6000 * kSamplesPerMs, all.size()), 0.02) << "the note after the silence is recorded";
}

// The recording renders in long runs, a tenth of a second apart, while the
// editor sends its notes whenever they are due: each note must still sound
// at its own moment in the file, not at the start of the run it falls in.
// Notes sent a known time apart are found in the file the same time apart.
TEST_F(FluidSynthOutTest, NotesSoundInTheRecordingAtTheMomentTheyWereSent) {
    const QString path = wav("onsets.wav");
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, path), kMidiOutOk) << qPrintable(out.lastError());
    out.shortMsg(shortMessage(0xC0, 13));  // a xylophone: it speaks at once
    auto nowMs = [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    // Each note after a silence, the silences not a whole number of runs.
    const std::vector<int> silences{0, 437, 405, 550, 421};
    std::vector<double> sent;
    for (int silence : silences) {
        QThread::msleep(static_cast<unsigned long>(silence));
        sent.push_back(nowMs());
        out.shortMsg(noteOn(0, 72, 120));
        QThread::msleep(60);
        out.shortMsg(noteOff(0, 72));
        out.shortMsg(cc(0, 120, 0));  // all sound off: silence again long before the next
    }
    QThread::msleep(100);
    out.close();

    const std::vector<int16_t> all = samplesOfWav(path);
    // Where the sound first rises out of silence from a moment on, in ms.
    auto onset = [&](double fromMs) -> double {
        for (size_t i = 2 * static_cast<size_t>(std::max(0.0, fromMs) * 44.1); i < all.size(); ++i)
            if (std::abs(all[i]) > 200) return static_cast<double>(i / 2) / 44.1;
        return -1;
    };
    const double first = onset(0);
    ASSERT_GE(first, 0) << "the first note is recorded";
    for (size_t k = 1; k < sent.size(); ++k) {
        const double expected = sent[k] - sent[0];
        const double at = onset(first + expected - 40) - first;
        // FluidSynth starts notes on 64-frame boundaries, 1.5 ms apart.
        EXPECT_NEAR(at, expected, 3.0) << "note " << k;
    }
}

// The synthesizer made at the start on its own thread is taken over by the
// first output that opens with its soundfont, which then plays as if it had
// read the soundfont itself; an output of another soundfont reads its own.
TEST_F(FluidSynthOutTest, TheSynthesizerMadeAtTheStartIsTakenOverByTheFirstOpen) {
    FluidSynthOut::prepareAtStart();
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, wav("prepared.wav")), kMidiOutOk) << qPrintable(out.lastError());
    EXPECT_EQ(out.soundFontLoads(), 1);
    out.shortMsg(noteOn(0, 60, 110));
    QThread::msleep(250);
    out.shortMsg(noteOff(0, 60));
    out.close();
    const auto peak = peakOfWav(wav("prepared.wav"));
    ASSERT_TRUE(peak.has_value());
    EXPECT_GT(*peak, 0.02) << "the taken-over synthesizer sounds";

    // Prepared for one soundfont, opened with another: that one is read.
    const QString copy = dir_.filePath(QStringLiteral("copy.sf2"));
    ASSERT_TRUE(QFile::copy(FluidSynthOut::defaultSoundFont(), copy));
    FluidSynthOut::prepareAtStart();
    FluidSynthOut other;
    other.setSoundFont(copy);
    other.setAudioDriver(QStringLiteral("file"));
    other.setAudioFile(wav("other.wav"));
    ASSERT_EQ(other.open(), kMidiOutOk) << qPrintable(other.lastError());
    EXPECT_EQ(other.soundFontLoads(), 1);
    other.close();
}

// The start's first open comes while its synthesizer is still being made:
// the recording starts at once, what the start sends meanwhile (pans,
// programs) is kept for the synthesizer, and the first note takes it over.
TEST_F(FluidSynthOutTest, AnOpenWhileTheStartsSynthesizerIsMadeKeepsWhatIsSentMeanwhile) {
    const QString path = wav("early.wav");
    FluidSynthOut::prepareAtStart();
    FluidSynthOut out;
    ASSERT_EQ(openOnFile(out, path), kMidiOutOk) << qPrintable(out.lastError());
    EXPECT_TRUE(out.isOpen());
    out.shortMsg(cc(0, 10, 20));
    out.shortMsg(shortMessage(0xC0, 40));
    out.shortMsg(shortMessage(0xC1, 73));
    out.shortMsg(noteOn(0, 67, 110));
    EXPECT_EQ(out.channelPreset(0), (std::pair<int, int>{0, 40}));
    EXPECT_EQ(out.channelPreset(1), (std::pair<int, int>{0, 73}));
    QThread::msleep(250);
    out.shortMsg(noteOff(0, 67));
    out.close();
    EXPECT_EQ(out.soundFontLoads(), 1);
    const auto peak = peakOfWav(path);
    ASSERT_TRUE(peak.has_value());
    EXPECT_GT(*peak, 0.02) << "the first note sounds";
}

TEST_F(FluidSynthOutTest, AFailedAudioDriverKeepsTheSoundFontForTheNextTry) {
    FluidSynthOut out;
    out.setAudioDriver(QStringLiteral("no-such-driver"));
    out.setAudioFile(wav("retry.wav"));
    EXPECT_EQ(out.open(), kMidiOutNoDevice);
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.lastError().isEmpty());
    out.shortMsg(noteOn(0, 60));  // no connection: silently dropped

    out.setAudioDriver(QStringLiteral("file"));
    EXPECT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
    EXPECT_TRUE(out.lastError().isEmpty());
    out.close();
    EXPECT_EQ(out.open(), kMidiOutOk);
    out.close();
    EXPECT_EQ(out.soundFontLoads(), 1);
}

TEST_F(FluidSynthOutTest, AMissingSoundFontIsAnOpenError) {
    FluidSynthOut out;
    out.setAudioDriver(QStringLiteral("file"));
    out.setAudioFile(wav("none.wav"));
    out.setSoundFont(dir_.filePath(QStringLiteral("missing.sf2")));
    const int rc = out.open();
    EXPECT_NE(rc, kMidiOutOk);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.soundFontLoads(), 0);
    EXPECT_TRUE(out.lastError().contains(QStringLiteral("missing.sf2"))) << qPrintable(out.lastError());
}

TEST_F(FluidSynthOutTest, TheSoundFontEnvironmentVariableChoosesTheFile) {
    EnvGuard font("LUMISCORE_SOUNDFONT", QFile::encodeName(wav("elsewhere.sf2")));
    FluidSynthOut out;
    EXPECT_EQ(out.soundFont(), wav("elsewhere.sf2"));
}

}  // namespace
}  // namespace lumi
