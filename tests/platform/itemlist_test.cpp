#include <gtest/gtest.h>

#include "platform/itemlist.h"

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

TEST(CodePage, Big5ReportsWhatItCannotCarry) {
    CodePage big5("BIG5");
    ASSERT_TRUE(big5.valid());
    int lost = 0;
    const QByteArray out = big5.encode(QStringLiteral("歡迎😀"), &lost);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(big5.decode(out), QStringLiteral("歡迎?"));
    // The writer falls back to apostrophes when the code page lacks the full-width quote.
    ItemWriter w(big5);
    w.str(QStringLiteral("a\"b"));
    EXPECT_EQ(big5.decode(w.bytes()).count(QLatin1Char('"')), 2);
}

}  // namespace
