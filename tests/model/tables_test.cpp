#include "model/keys.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/tables.h"
#include "model/tips.h"
#include "platform/prompts.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lumi {
namespace {

class MessageTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
    }
    const QString& entry(int i) { return model().MessageTable[i]; }
};

TEST_F(MessageTableTest, JoinedEntriesAreTheirPiecesSeparatedByLoneCarriageReturns) {
    EXPECT_EQ(entry(Msg::MissingFont), QStringLiteral("無法找到字體") + QStringLiteral("如果是office下的字體建議安裝office2000字庫"));

    struct Case {
        int entry;
        QStringList lines;  // the texts between the carriage returns
    };
    const Case cases[] = {
        {Msg::PartCountChange, {QStringLiteral("所選聲部數目與原曲不同 "), QStringLiteral("如此設置將刪除一切小節線類符號，"), QStringLiteral("若要改變聲部的數目請使用耐心轉換功能"), QStringLiteral("您是否確實需要此功能？")}},
        // The empty line is the second of two carriage returns in a row.
        {Msg::MidiOutUnavailable, {QStringLiteral(" MIDI設備被佔用或者不存在"), QStringLiteral(" 或者您已經啟動了本系統，"), QStringLiteral(" 需要繼續啟動本系統嗎？"), QStringLiteral(""), QStringLiteral(" 注意：繼續啟動系統無聲，"), QStringLiteral(" 但可以用於多文件的對照。    ")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(entry(c.entry).split(QChar(13)), c.lines);
        EXPECT_FALSE(entry(c.entry).contains(QChar(10)));
    }
}

TEST_F(MessageTableTest, EntriesAndApplicationTitleAreExact) {
    EXPECT_EQ(applicationTitle(), QStringLiteral("Lumiscore"));
    EXPECT_EQ(entry(Msg::CloseRefused), QStringLiteral("現在不能關閉程序"));
    EXPECT_EQ(entry(Msg::SaveFailed), QStringLiteral("保存文件失敗,您可能保存在了唯讀文件上，請用滑鼠右鍵-屬性-去掉唯讀屬性。"));
    EXPECT_EQ(entry(Msg::UntitledScore), QStringLiteral("新曲(存盤取名)"));
    EXPECT_EQ(entry(Msg::FirstStartTitle), QStringLiteral("Lumiscore"));
    EXPECT_EQ(entry(Msg::MainCaption), QStringLiteral("Lumiscore"));
}

TEST_F(MessageTableTest, EveryEntryIsFilled) {
    for (int i = 0; i <= Msg::Last; ++i) EXPECT_FALSE(entry(i).isEmpty()) << i;
}

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitTips();
    }
    const QString& tip(int i) { return model().TipTexts[i]; }
};

TEST_F(TipsTest, MarqueeLengthIsTheFirstTipsLength) {
    EXPECT_EQ(tip(0).size(), 99);
    EXPECT_EQ(model().Settings.whole(S::MarqueeTextLength), 99);
}

TEST_F(TipsTest, BuiltInTipsFillTheirSlotsAndThirtySevenRepeatsTwentySeven) {
    for (int i = 0; i <= 32; ++i) EXPECT_FALSE(tip(i).isEmpty()) << i;
    for (int i : {33, 34, 35, 36, 38, 39, 40}) EXPECT_TRUE(tip(i).isEmpty()) << i;
    EXPECT_EQ(tip(37), tip(27));
    EXPECT_EQ(tip(32), QStringLiteral("感谢您使用Lumiscore。"));
}

TEST_F(TipsTest, QuestionMarksArePartOfTheTexts) {
    const std::pair<int, int> marks[] = {{11, 4}, {13, 6}, {23, 6}, {25, 11}, {27, 8}, {28, 5}};
    for (auto [i, count] : marks) EXPECT_EQ(tip(i).count(QChar('?')), count) << i;
    // "??)" in the source must stay three characters, not become a trigraph.
    EXPECT_TRUE(tip(11).contains(QStringLiteral("演奏(???\?)与停")));
}

// The key table as the score and MIDI files use it: code, text, sharps/flats.
struct KeyRow {
    int code;
    const char* text;
    int sharpsFlats;
};
const KeyRow kKeyRows[] = {
    {0, "1=bB", -2}, {1, "1=B", 5},   {1, "1=bC", -7}, {2, "1=C", 0},  {3, "1=bD", -5},
    {3, "1=#C", 7},  {4, "1=D", 2},   {5, "1=bE", -3}, {6, "1=E", 4},  {7, "1=F", -1},
    {8, "1=bG", -6}, {8, "1=#F", 6},  {9, "1=G", 1},   {10, "1=bA", -4}, {11, "1=A", 3},
};
// The texts KeyCodeToText gives for codes 0..11.
const char* const kCodeTexts[] = {"1=bB", "1=B", "1=C", "1=bD", "1=D", "1=bE",
                                  "1=E",  "1=F", "1=bG", "1=G", "1=bA", "1=A"};

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override { resetModel(); }
    static constexpr int kLine = 3;
    const ScoreCell& keyCell() { return model().ScoreGrid.get(2, Row::KeyCell, kLine); }
    int16_t fillCount() { return model().ScoreGrid.get(2, Row::FillCounter, kLine).Code; }
};

TEST_F(KeyTest, EveryKeyTextRoundTripsThroughItsCountAndName) {
    for (const auto& k : kKeyRows) {
        SCOPED_TRACE(k.text);
        const QString text = QString::fromLatin1(k.text);
        EXPECT_EQ(KeyTextToSharpsFlats(text), k.sharpsFlats);
        EXPECT_EQ(SharpsFlatsToKeyText(k.sharpsFlats, kLine), k.code);
        EXPECT_EQ(keyCell().Degree, k.code);
        // The code is do's offset from C plus 2, modulo 12.
        EXPECT_EQ((KeyNameToOffset(text.mid(2)) + 2 + 12) % 12, k.code);
    }
    for (int code = 0; code < 12; ++code) EXPECT_EQ(KeyCodeToText(code), QLatin1String(kCodeTexts[code])) << code;
}

TEST_F(KeyTest, LookUpsAreExactAndOutsideTheTableEmpty) {
    EXPECT_EQ(KeyTextToSharpsFlats(QStringLiteral("1=bB")), -2);
    EXPECT_EQ(KeyTextToSharpsFlats(QStringLiteral("1=bE")), -3);
    for (const char* other : {"", "1=c", "1=Bb", "1=#E", "1= C", "C"})
        EXPECT_EQ(KeyTextToSharpsFlats(QString::fromLatin1(other)), 0) << other;

    EXPECT_EQ(KeyNameToOffset(QStringLiteral("c")), 0);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("B")), -1);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("bB")), -2);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("bC")), -1);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("A")), 9);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("")), 0);
    EXPECT_EQ(KeyNameToOffset(QStringLiteral("#B")), 0);

    for (int code : {-1, 12, 255}) EXPECT_TRUE(KeyCodeToText(code).isEmpty()) << code;
}

TEST_F(KeyTest, CountMakesTheKeyCellAndCountsItEvenWhenOutOfRange) {
    EXPECT_EQ(SharpsFlatsToKeyText(-2, kLine), 0);
    EXPECT_EQ(keyCell().Degree, 0);
    EXPECT_EQ(keyCell().Code, CellCode::KeyCell);
    EXPECT_EQ(fillCount(), 1);

    model().ScoreGrid(2, Row::KeyCell, kLine).Degree = 4;
    model().ScoreGrid(2, Row::KeyCell, kLine).Code = 0;
    for (int outside : {9, -8, 8}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(SharpsFlatsToKeyText(outside, kLine), 4);
        EXPECT_EQ(keyCell().Code, CellCode::KeyCell);
    }
    EXPECT_EQ(fillCount(), 4);
    // Only column 2 of that line is touched.
    EXPECT_TRUE(model().ScoreGrid.get(3, Row::KeyCell, kLine).empty());
    EXPECT_TRUE(model().ScoreGrid.get(2, Row::KeyCell, kLine + 1).empty());
}

// The toolbars' buttons: toolbar, then ranges of the keys "a<n>" it holds.
struct ToolbarRow {
    int16_t toolbar;
    std::vector<std::pair<int, int>> keys;
};
std::vector<ToolbarRow> toolbarLayout() {
    std::vector<ToolbarRow> rows = {
        {0, {{1, 10}, {14, 20}, {24, 24}, {38, 38}, {43, 44}, {55, 56}, {73, 77}, {84, 84}}},
        {1, {{11, 13}, {25, 37}, {39, 42}, {45, 48}, {78, 79}, {83, 83}, {85, 87}}},
        {2, {{21, 23}, {49, 54}, {57, 72}, {80, 82}, {96, 100}}},
        {3, {{101, 120}}},
    };
    for (int16_t t = 4; t <= 14; ++t) rows.push_back({t, {{121 + 20 * (t - 4), 140 + 20 * (t - 4)}}});
    return rows;
}

class FixedTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        FillToolbarKeyTable();
        FillSymbolTables();
    }
};

TEST_F(FixedTablesTest, EveryButtonKeyResolvesToItsToolbar) {
    std::vector<bool> onButton(kToolbarKeyLast + 1, false);
    for (const auto& row : toolbarLayout())
        for (auto [first, last] : row.keys)
            for (int n = first; n <= last; ++n) {
                EXPECT_EQ(model().ToolbarKeyTable[n], row.toolbar) << "a" << n;
                EXPECT_FALSE(onButton[n]) << "a" << n << " on two toolbars";
                onButton[n] = true;
            }
    // Keys 88..95 have no button and keep the rule value.
    for (int n = 1; n <= kToolbarKeyLast; ++n)
        if (!onButton[n]) {
            EXPECT_TRUE(n >= 88 && n <= 95) << "a" << n << " has no button";
            EXPECT_EQ(model().ToolbarKeyTable[n], 3) << "a" << n;
        }
    EXPECT_EQ(model().ToolbarKeyTable[13], 1);
    for (int n = 14; n <= 20; ++n) EXPECT_EQ(model().ToolbarKeyTable[n], 0) << "a" << n;
    for (int n = 96; n <= 100; ++n) EXPECT_EQ(model().ToolbarKeyTable[n], 2) << "a" << n;
}

TEST_F(FixedTablesTest, RuleBoundariesAndUnusedEntries) {
    const std::pair<int, int16_t> rule[] = {{24, 0}, {25, 1}, {48, 1}, {49, 2}, {72, 2}, {73, 2},
                                            {81, 2}, {82, 3}, {120, 3}, {121, 4}, {321, 14}, {340, 14}};
    for (auto [n, toolbar] : rule) EXPECT_EQ(ToolbarKeyRule(n), toolbar) << n;

    model().ToolbarKeyTable[1500] = 7;
    FillToolbarKeyTable();
    EXPECT_EQ(model().ToolbarKeyTable[0], 0);
    for (int n = kToolbarKeyLast + 1; n <= 2000; ++n) ASSERT_EQ(model().ToolbarKeyTable[n], 0) << n;
}

TEST_F(FixedTablesTest, PaletteGlyphs) {
    const std::pair<int, int32_t> glyphs[] = {{73, 93}, {76, 120}, {101, 59}, {103, 57},  {111, 75},
                                              {112, 89}, {119, 86}, {120, 110}, {121, 0}, {100, 0},
                                              {72, 0},  {0, 0},    {2000, 0}};
    for (auto [key, glyph] : glyphs) EXPECT_EQ(model().SymbolTables[key], glyph) << key;
}

}  // namespace
}  // namespace lumi
