// The Standard MIDI File writer: file header, first track, part prologues and
// the byte rules every track follows.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/keys.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "smf_test_support.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A variable-length quantity holds seven bits per byte, high group first, with the top bit set on
// all bytes but the last: 200 = 1 * 128 + 72 becomes 81 48. The rows lie on both sides of the
// points where the length grows and end at the largest four-byte value.
TEST(SmfWriter, VariableLengthQuantities) {
    const struct {
        uint32_t value;
        const char* bytes;
    } cases[] = {{0, "00"},          {127, "7F"},          {128, "81 00"},        {200, "81 48"},
                 {384, "83 00"},     {16383, "FF 7F"},     {16384, "81 80 00"},   {0x0FFFFFFF, "FF FF FF 7F"}};
    for (const auto& c : cases) EXPECT_EQ(show(VariableLength(c.value)), show(hex(c.bytes))) << c.value;
}

// Two parts make three tracks, since a first track goes ahead of them, and 0x60 sets 96 ticks per
// quarter note. The last 19 bytes are an 8-byte chunk head and a body of 11: three bytes of
// program, four of pan, four of end of track.
TEST(SmfWriter, HeaderChunkAndTheEmptyPartTrack) {
    Score sc;
    model().Settings[S::VoiceCount] = 2;
    sc.settings(4, 4, 120);
    const QByteArray file = exportFile();
    EXPECT_EQ(show(file.left(14)), show(hex("4D546864 00000006 0001 0003 0060")));

    const std::vector<Chunk> cs = chunks(file);
    ASSERT_EQ(cs.size(), 4u);
    // The loop variable has to be a reference: the first chunk is recognised by its address, which
    // a copy would not share.
    for (const Chunk& c : cs) EXPECT_EQ(c.tag, (&c == &cs[0]) ? QByteArray("MThd") : QByteArray("MTrk"));
    // Part 2 has nothing of its own: prologue (program, pan) and the end of track.
    EXPECT_EQ(show(file.right(19)), show(hex("4D54726B 0000000B 00C100 00B10A40 00FF2F00")));
    for (size_t t = 1; t < cs.size(); ++t) EXPECT_TRUE(cs[t].body.endsWith(hex("FF2F00"))) << t;
}

// The byte comparison fixes the order of the events as well as their content. The closing delta 83
// 00 is 3 * 128 = 384 ticks, four quarter notes.
TEST(SmfWriter, FirstTrackEventsInOrder) {
    Score sc;
    sc.settings(4, 4, 120);
    model().WorkTitle = QStringLiteral("Song");
    model().CopyrightText = QStringLiteral("(c)");
    model().AdditionalInfo = QStringLiteral("info");
    const std::vector<Chunk> cs = chunks(exportFile());
    ASSERT_GE(cs.size(), 2u);
    const QByteArray credit(kMidiCreditText);
    QByteArray want = hex("00FF0304") + "Song" + hex("00FF02") + char(3 + credit.size()) + "(c)" + credit +
                      hex("00FF0104") + "info" + hex("00FF5804 04021808") + hex("00FF5902 0000") +
                      hex("00FF5103 07A120") + hex("8300 FF2F00");
    EXPECT_EQ(show(cs[1].body), show(want));
}

// The first track's fixed events after the three texts, for empty texts.
QByteArray metaAfterTexts() {
    const std::vector<Chunk> cs = chunks(exportFile());
    // ASSERT macros need a function that returns void, so the size is checked again by hand before
    // cs[1] is read.
    EXPECT_GE(cs.size(), 2u);
    if (cs.size() < 2) return {};
    const QByteArray body = cs[1].body;
    // An empty text still costs four bytes (delta, FF, type, length), so 4 + 4 + 29 + 4 = 41 bytes
    // are skipped. This holds only while the three texts are empty.
    const qsizetype textsEnd = 4 + 4 + static_cast<qsizetype>(strlen(kMidiCreditText)) + 4;
    return body.mid(textsEnd);
}

// The unit is stored as a power of two, followed by 96 / unit clocks: 12 for eighths, 6 for
// sixteenths. Unit 3 is no power of two; its exponent is rounded down to 1 while the clocks stay
// exact at 32. The tempo is 60000000 / tempo microseconds, rounded: 90 gives 666667, or 0A2C2B.
// The first key byte is signed, so FF means one flat.
TEST(SmfWriter, MetreKeyAndTempo) {
    const struct {
        int beats, unit;
        float tempo;
        int keyCode;  // -1: no key cell
        const char* want;
    } cases[] = {
        {6, 8, 120, 2, "00FF5804 06030C08 00FF5902 0000 00FF5103 07A120"},
        {3, 4, 60, 9, "00FF5804 03021808 00FF5902 0100 00FF5103 0F4240"},
        {2, 2, 100, 7, "00FF5804 02013008 00FF5902 FF00 00FF5103 0927C0"},
        {5, 16, 90, 0, "00FF5804 05040608 00FF5902 FE00 00FF5103 0A2C2B"},
        {7, 3, 240, 4, "00FF5804 07012008 00FF5902 0200 00FF5103 03D090"},
        {4, 4, 120, -1, "00FF5804 04021808 00FF5902 0000 00FF5103 07A120"},
    };
    for (const auto& c : cases) {
        Score sc;
        sc.settings(c.beats, c.unit, c.tempo);
        if (c.keyCode >= 0) sc.put(2, Row::KeyCell, 0, CellCode::KeyCell, 0, static_cast<uint8_t>(c.keyCode));
        // The closing delta is 384 ticks in all these metres, so it does not follow the bar
        // length.
        EXPECT_EQ(show(metaAfterTexts()), show(hex(c.want) + hex("8300 FF2F00")))
            << c.beats << "/" << c.unit << " tempo " << c.tempo << " key " << c.keyCode;
    }
}

TEST(SmfWriter, TextsAndTheirLengths) {
    const QString tenChinese = QString(10, QChar(0x4E2D));
    const struct {
        const char* what;
        QString title, copyright, info;
        const char* titleHead;
        const char* copyrightHead;
    } cases[] = {
        {"all empty", {}, {}, {}, "00FF0300", "00FF021D"},
        {"100 bytes of copyright take a two-byte length", {}, QString(100, QChar('x')), {}, "00FF0300", "00FF028101"},
        {"ten Chinese characters are twenty bytes", tenChinese, {}, {}, "00FF0314", "00FF021D"},
    };
    for (const auto& c : cases) {
        Score sc;
        sc.settings(4, 4, 120);
        model().WorkTitle = c.title;
        model().CopyrightText = c.copyright;
        model().AdditionalInfo = c.info;
        const std::vector<Chunk> cs = chunks(exportFile());
        ASSERT_GE(cs.size(), 2u) << c.what;
        const QByteArray body = cs[1].body;
        EXPECT_TRUE(body.startsWith(hex(c.titleHead))) << c.what << ": " << show(body.left(8));
        const qsizetype title = TextByteLength(c.title);
        EXPECT_EQ(show(body.mid(4 + title, hex(c.copyrightHead).size())), show(hex(c.copyrightHead))) << c.what;
        EXPECT_EQ(body.size(), 38 + title + TextByteLength(c.copyright) + 29 + TextByteLength(c.info) +
                                   (TextByteLength(c.copyright) + 29 >= 128 ? 1 : 0))
            << c.what;
    }
    EXPECT_EQ(TextByteLength(tenChinese), 20);
    EXPECT_EQ(TextByteLength(QStringLiteral("ab中")), 4);
}

TEST(SmfWriter, OneTrackPerPartWithItsProgramAndPan) {
    for (int parts : {1, 16}) {
        Score sc;
        SettingsArray& s = model().Settings;
        s[S::VoiceCount] = static_cast<float>(parts);
        for (int p = 0; p < 16; ++p) {
            s[S::PartProgram(p)] = static_cast<float>(p + 40);
            s[S::ChannelPan(p)] = static_cast<float>(p * 8) + 0.5f;  // to the even neighbour
        }
        sc.settings(4, 4, 120);
        const QByteArray file = exportFile();
        EXPECT_EQ(static_cast<uint8_t>(file[11]), parts + 1);
        const std::vector<Chunk> cs = chunks(file);
        ASSERT_EQ(static_cast<int>(cs.size()), parts + 2);
        for (int t = 1; t <= parts; ++t) {
            const QByteArray& body = cs[static_cast<size_t>(t + 1)].body;
            // In the default rounding mode nearbyint() takes halves to the even neighbour, so 8.5
            // gives 8. Rounding halves up would give 9 and fail.
            const int pan = static_cast<int>(std::nearbyint((t - 1) * 8 + 0.5));
            QByteArray head;
            head.append('\0').append(char(0xC0 + t - 1)).append(char(40 + t - 1));
            head.append('\0').append(char(0xB0 + t - 1)).append(char(10)).append(char(pan));
            EXPECT_EQ(show(body.left(7)), show(head)) << parts << " parts, track " << t;
        }
    }
}

TEST(SmfWriter, EveryTrackLengthCountsItsBytes) {
    Score sc;
    model().Settings[S::VoiceCount] = 3;
    sc.settings(3, 4, 96);
    for (int c = 3; c < 50; c += 2) {
        sc.note(c, 1, c % 3 ? 0 : CellCode::DurationLine1, 0);
        sc.note(c, 4, 0, 1);
        sc.note(c, 16, CellCode::Dash1, 2);
    }
    sc.sign(20, CellCode::BarLine, 2);
    const QByteArray file = exportFile();
    const std::vector<Chunk> cs = chunks(file);
    ASSERT_EQ(cs.size(), 5u);
    qsizetype total = 0;
    // The 8 is a chunk's tag and length field. The sum matches the file size only if the chunks
    // leave no gap and no tail.
    for (const Chunk& c : cs) total += 8 + c.body.size();
    EXPECT_EQ(total, file.size());
    for (size_t t = 1; t < cs.size(); ++t) {
        const std::vector<Event> ev = events(cs[t].body);
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(show(ev.back().bytes), "FF 2F 00") << t;
        for (size_t i = 0; i + 1 < ev.size(); ++i) EXPECT_NE(show(ev[i].bytes.left(2)), "FF 2F") << t;
    }
    // Columns 3 to 49 in steps of two make 24 notes. Index 2 is the first part, after the header
    // and the first track.
    EXPECT_EQ(notes(cs[2].body).size(), 24u);
}

// Writes real files in a temporary folder. The test keeps a share in the prompts object, so it can
// read back the boxes that were shown.
class SmfWriterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        prompts_ = std::make_shared<ScriptedPrompts>();
        setPrompts(prompts_);
        Score sc;
        sc.settings(4, 4, 120);
        sc.note(3, 1);
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
    }
    void TearDown() override { setPrompts(std::make_shared<ScriptedPrompts>()); }
    std::shared_ptr<ScriptedPrompts> prompts_;
    QTemporaryDir dir_;
};

TEST_F(SmfWriterFiles, WritingOverALongerFileLeavesNothingOfIt) {
    const QString path = dir_.filePath(QStringLiteral("out.mid"));
    // The old content is far longer than the new file, so a write that did not cut it off would
    // leave a tail of x.
    ASSERT_TRUE(writeFileAtomic(path, QByteArray(100000, 'x')));
    ASSERT_TRUE(WriteMidiFile(path));
    QByteArray written;
    ASSERT_TRUE(readWholeFile(path, &written));
    EXPECT_EQ(written, BuildMidiFileBytes());
    EXPECT_FALSE(written.contains("xxxx"));
    EXPECT_TRUE(prompts_->shown().empty());
}

TEST_F(SmfWriterFiles, AFailedWriteIsShownAndKeepsTheOldFile) {
    // A folder stands where the file should go: the write cannot replace it.
    const QString blocked = dir_.filePath(QStringLiteral("blocked.mid"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("blocked.mid")));
    EXPECT_FALSE(WriteMidiFile(blocked));
    EXPECT_FALSE(WriteMidiFile(dir_.filePath(QStringLiteral("no/such/folder/x.mid"))));
    ASSERT_EQ(prompts_->shown().size(), 2u);
    for (const auto& box : prompts_->shown()) {
        EXPECT_EQ(box.icon, PromptIcon::Warning);
        EXPECT_FALSE(box.text.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // Hidden files are listed too, so a temporary file left by a failed write would be found. The
    // blocking folder is not a file and does not count.
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
