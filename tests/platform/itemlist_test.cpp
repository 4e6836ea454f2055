#include <gtest/gtest.h>

#include "platform/itemlist.h"

#include <cmath>
#include <cstdint>
#include <iterator>

using namespace lumi;

namespace {

QByteArray gb(const QString& s) { return CodePage::standard().encode(s); }

TEST(ItemReader, CommasAndLineEndsSeparateItemsAlike) {
    ItemReader r(QByteArray("\"a\",1,2.5\r\n\"b,c\"\r\n\r\n-3,.5\r\n"));
    EXPECT_EQ(r.readString(), "a");
    EXPECT_EQ(r.readInt32(), 1);
    EXPECT_FLOAT_EQ(r.readSingle(), 2.5f);
    EXPECT_EQ(r.readString(), "b,c");
    // A blank line is one empty item.
    EXPECT_EQ(r.readString(), "");
    EXPECT_EQ(r.readInt16(), -3);
    EXPECT_DOUBLE_EQ(r.readNumber(), 0.5);
    EXPECT_TRUE(r.atEnd());
    try {
        r.readString();
        FAIL() << "reading past the end must raise";
    } catch (const VbError& e) {
        EXPECT_EQ(e.code(), VbErr::InputPastEnd);
    }
}

TEST(ItemReader, QuotedItemMaySpanLineBreaks) {
    ItemReader r(QByteArray("\"one\r\ntwo\",7\r\n"));
    EXPECT_EQ(r.readString(), "one\r\ntwo");
    EXPECT_EQ(r.readInt32(), 7);
}

TEST(ItemReader, StoresRoundHalfEvenAndOverflow) {
    struct Case {
        const char* item;
        bool fitsByte;
        int expected;
    } cases[] = {{"2.5", true, 2}, {"3.5", true, 4}, {"-2.5", false, -2}, {"255.4", true, 255},
                 {"255.5", false, 256}, {"-1", false, -1}, {"1E+2", true, 100}, {" 7 ", true, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(ItemReader(QByteArray(c.item)).readInt32(), c.expected) << c.item;
        if (c.fitsByte)
            EXPECT_EQ(ItemReader(QByteArray(c.item)).readByte(), c.expected) << c.item;
        else
            EXPECT_THROW(ItemReader(QByteArray(c.item)).readByte(), VbError) << c.item;
    }
    EXPECT_THROW(ItemReader(QByteArray("40000")).readInt16(), VbError);
    EXPECT_THROW(ItemReader(QByteArray("abc")).readInt32(), VbError);
    EXPECT_THROW(ItemReader(QByteArray("1e50")).readSingle(), VbError);
    EXPECT_THROW(ItemReader(QByteArray("nan")).readInt32(), VbError);
    EXPECT_EQ(ItemReader(QByteArray(",")).readInt32(), 0);  // an empty item reads as 0
}

TEST(ItemReader, NumbersReadTheSameWhicheverWayTheyAreSpelled) {
    // Short whole numbers take a quicker way than the rest; both must agree on
    // every spelling and leave the reader on the next item.
    struct Case {
        const char* item;
        double expected;
    } cases[] = {
        {"0", 0},          {"7", 7},           {"-12", -12},         {"007", 7},
        {"255", 255},      {" 5", 5},          {"5 ", 5},            {"+5", 5},
        {".5", 0.5},       {"-.25", -0.25},    {"1e3", 1000},        {"1D2", 100},
        {"", 0},           {"#TRUE#", -1},     {"#FALSE#", 0},       {"\"42\"", 42},
        {"123456789012345", 123456789012345.0}, {"1234567890123456", 1234567890123456.0},
        {"-999999999999999", -999999999999999.0},
    };
    for (const char* end : {",", "\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            ItemReader r(QByteArray(c.item) + end + "9" + end);
            EXPECT_EQ(r.readNumber(), c.expected) << c.item;
            EXPECT_EQ(r.readNumber(), 9) << c.item;
            EXPECT_TRUE(r.atEnd()) << c.item;
        }
    }
    // The last item of a file has no end mark.
    ItemReader last(QByteArray("1,-23"));
    EXPECT_EQ(last.readNumber(), 1);
    EXPECT_EQ(last.readNumber(), -23);
    EXPECT_THROW(last.readNumber(), VbError);
    EXPECT_EQ(std::signbit(ItemReader(QByteArray("-0")).readNumber()), true);
    for (const char* bad : {"-", "--5", "5x", "12a,", "\"x\""}) {
        ItemReader r{QByteArray(bad)};
        try {
            r.readNumber();
            ADD_FAILURE() << bad << " read as a number";
        } catch (const VbError& e) {
            EXPECT_EQ(e.code(), VbErr::TypeMismatch) << bad;
        }
    }
}

TEST(ItemReader, PlainWholesReadAsReadNumberReadsThemOrNotAtAll) {
    // The one-pass reading of a record's small whole numbers takes exactly what
    // readNumber takes, and leaves anything else to it.
    struct Case {
        const char* item;
        bool taken;
    } cases[] = {
        {"0", true},    {"7", true},     {"-12", true},  {"007", true},       {"-0", true},
        {"255", true},  {"1991", true},  {"32767", true}, {"999999999", true}, {"-999999999", true},
        {"1234567890", false}, {"0000000001", false}, {" 5", false}, {"5 ", false}, {"+5", false},
        {".5", false},  {"2.0", false},  {"1e3", false}, {"", false},         {"\"42\"", false},
        {"-", false},   {"5x", false},   {"#TRUE#", false},
        {"1234567", true}, {"12345678", true}, {"-0000001", true}, {"90817", true},
    };
    for (const char* end : {",", "\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            const QByteArray bytes = QByteArray("3,") + c.item + end + "9" + end;
            ItemReader fast(bytes);
            int32_t got[3] = {};
            const bool taken = fast.readWholes(got, 3);
            EXPECT_EQ(taken, c.taken) << c.item;
            if (!taken) continue;
            ItemReader general(bytes);
            for (int32_t v : got) EXPECT_EQ(v, general.readNumber()) << c.item;
            EXPECT_EQ(fast.position(), general.position()) << c.item;
            EXPECT_TRUE(fast.atEnd()) << c.item;
        }
    }
    // The last item of a file needs no end mark; an empty text ended by a comma is skipped.
    ItemReader last(QByteArray("1,\"\",-23"));
    int32_t one = 0, two = 0;
    EXPECT_TRUE(last.readWholes(&one, 1));
    EXPECT_TRUE(last.skipEmptyText());
    EXPECT_TRUE(last.readWholes(&two, 1));
    EXPECT_EQ(one, 1);
    EXPECT_EQ(two, -23);
    EXPECT_TRUE(last.atEnd());
    for (const char* notEmpty : {"\"x\",", "\"\"\r\n", "\"\"", ",", " \"\","}) {
        ItemReader r{QByteArray(notEmpty)};
        EXPECT_FALSE(r.skipEmptyText()) << notEmpty;
        EXPECT_EQ(r.position(), 0) << notEmpty;
    }
}

TEST(ItemWriter, WritesTheLineFormat) {
    ItemWriter w;
    w.str(QStringLiteral("x")).single(0.875f).integer(-3).empty().endLine();
    w.empty().endLine();
    w.single(1e20f).single(-0.0f).single(110.0f).endLine();
    EXPECT_EQ(w.bytes(), QByteArray("\"x\",0.875,-3,\r\n\r\n1e+20,0,110\r\n"));
}

TEST(ItemWriter, SinglesReadBackExactly) {
    const float values[] = {0.1f, 1.1f, 0.375f, 12632256.0f, -7.25f, 3.4e38f, 1e-30f};
    for (float v : values) {
        ItemWriter w;
        w.single(v);
        EXPECT_EQ(ItemReader(w.bytes()).readSingle(), v) << w.bytes().constData();
    }
}

TEST(ItemWriter, ManyItemsAndTheBytesTakenOnTheWayAreComplete) {
    // Far beyond the first buffer, with the bytes taken in between: what was
    // taken stays as it was and the writer goes on where it stopped.
    ItemWriter w;
    QByteArray expected;
    QByteArray taken;
    const int64_t numbers[] = {0, 9, 10, 99, 100, 999, 1000, -1, -10, -1000, 65535, -32768,
                               INT64_MAX, INT64_MIN};
    for (int i = 0; i < 3000; ++i) {
        const int64_t v = numbers[i % std::size(numbers)];
        w.integer(v).str(i % 3 == 0 ? QString() : QStringLiteral("漸強~b\"")).endLine();
        expected += QByteArray::number(v) + ',' + (i % 3 == 0 ? "\"\"" : gb(QStringLiteral("\"漸強~b＂\""))) + "\r\n";
        if (i == 1500) {
            taken = w.bytes();
            EXPECT_EQ(taken, expected);
        }
    }
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_EQ(taken, expected.left(taken.size()));
    EXPECT_EQ(w.lostCharacters(), 0);
}

TEST(ItemWriter, DoubleQuoteCannotEndAStringEarly) {
    ItemWriter w;
    w.str(QStringLiteral("say \"hi\", ok")).integer(5).endLine();
    ItemReader r(w.bytes());
    EXPECT_EQ(r.readString(), QStringLiteral("say ＂hi＂, ok"));
    EXPECT_EQ(r.readInt32(), 5);
}

TEST(CodePage, ChineseTextRoundTripsThroughGb18030) {
    const QString text = QStringLiteral("中文 歡迎使用 😀 ＂");
    const QByteArray bytes = gb(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\xD6\xD0", 2));  // 中 in GB18030
    EXPECT_EQ(CodePage::standard().decode(bytes), text);
}

TEST(CodePage, InvalidBytesSurviveARoundTrip) {
    const QByteArray garbage("ok\x81\xFF\x80z", 6);
    const QString decoded = CodePage::standard().decode(garbage);
    EXPECT_EQ(CodePage::standard().encode(decoded), garbage);
}

TEST(CodePage, MixedTextDecodesWholeWhereverItsAsciiRunsLie) {
    // Plain ASCII between the multi-byte characters is taken without the
    // converter; a trail byte in the ASCII range must stay with its character.
    const QString texts[] = {
        QStringLiteral("漸強~細明體~False~False~"),
        QStringLiteral("a中b文cd"),
        QStringLiteral("丂@丂@@丂A"),         // 丂 is 0x81 0x40: its trail byte reads as '@'
        QStringLiteral("😀0😀00x😀"),          // four bytes each, two of them digits
        QStringLiteral("~~中"),
        QStringLiteral("中~~"),
    };
    for (const QString& t : texts) {
        EXPECT_EQ(CodePage::standard().decode(gb(t)), t) << t.toStdString();
        CodePage big5("BIG5");
        const QString b = QString(t).remove(QChar(0x4E02)).remove(QStringLiteral("😀"));
        EXPECT_EQ(big5.decode(big5.encode(b)), b) << b.toStdString();
    }
    // A lead byte whose character is cut short keeps its byte, and what follows stays as it was.
    const struct {
        QByteArray bytes;
        QString text;
    } cut[] = {
        {QByteArray("\x81\x30" "AB", 4), QString(QChar(0xDC81)) + QStringLiteral("0AB")},
        {QByteArray("x\x81", 2), QStringLiteral("x") + QChar(0xDC81)},
        {QByteArray("\xD6\xD0" "AB\xD6", 5), QStringLiteral("中AB") + QChar(0xDCD6)},
    };
    for (const auto& c : cut) {
        EXPECT_EQ(CodePage::standard().decode(c.bytes), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(CodePage::standard().encode(c.text), c.bytes) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, Big5ReportsWhatItCannotCarry) {
    CodePage big5("BIG5");
    ASSERT_TRUE(big5.valid());
    int lost = 0;
    const QByteArray out = big5.encode(QStringLiteral("歡迎😀"), &lost);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(big5.decode(out), QStringLiteral("歡迎?"));
    // A text written again is counted again, whichever texts came between.
    ItemWriter texts(big5);
    for (const QString& t : {QStringLiteral("歡迎😀"), QStringLiteral("歡迎😀"), QStringLiteral("歡迎"),
                             QStringLiteral("歡迎😀")})
        texts.str(t);
    EXPECT_EQ(texts.lostCharacters(), 3);
    EXPECT_EQ(big5.decode(texts.bytes()), QStringLiteral("\"歡迎?\",\"歡迎?\",\"歡迎\",\"歡迎?\""));
    // The writer falls back to apostrophes when the code page lacks the full-width quote.
    ItemWriter w(big5);
    w.str(QStringLiteral("a\"b"));
    EXPECT_EQ(big5.decode(w.bytes()).count(QLatin1Char('"')), 2);
}

}  // namespace
