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

// The message table, entry by entry; the three joined entries are the test above.
const std::pair<int, QString> kMessages[] = {
    {0, QStringLiteral("即使沒有印表機我們也建議您安裝一個印表機動,否則,程序中可能會出現印表機誤消息!")},
    {1, QStringLiteral("系統檢測到所連線音符是相同音高，目前的效果為圓滑線，如果想表示音的延長請用延音線（供參考）。延音線連相同音高的音表示音的時值的累加（延長），圓滑線表示音的平滑演奏。取消請按UNDO按鈕")},
    {2, QStringLiteral("系統檢測到所連線音符是不同音高，您可能誤用了延音線，請使用圓滑線重新連（供參考）。延音線表示音的延長，圓滑線表示音的平滑演奏。")},
    {3, QStringLiteral("您輸入的升降號無法修飾正常的音符，僅作符號使用（可用於產生自己的調號），不產生演奏效果，如果要修飾音符，請微調輸入的位置（如滑鼠指針直接點擊在虛線上），按undo取消。")},
    {4, QStringLiteral("附點音符需要放在音符的後面一格,您這樣的輸入可能導致演奏不正常")},
    {5, QStringLiteral("無法正常顯示，請在 控制面板—顯示—設置—字體大小 中設置字體為小字體，再啟動本軟件軟體果是ＸＰ系統，請在控制面板的顯示設置中，把ＤＰＩ設置調整到９６（也可通過鼠標右滑鼠>屬性－>設置->高級進行設置）")},
    {6, QStringLiteral("現在不能關閉程序")},
    {7, QStringLiteral("選擇好MIDI輸入設備後，請重新啟動本程序，如果還是有問題，請重新啟動電腦！")},
    {8, QStringLiteral("請不要將軟體安裝在根目錄下,這將導致軟體運行不正常。")},
    {9, QStringLiteral("歡迎第一次運行Lumiscore軟體，運行前，請確保安裝後您已經重新啟動過電腦,否則程序將嚴重出錯,如果您已經重啟（非休眠和待機），且每次運行都有此提示，請刪除安裝目錄下的setup.tmp即可。")},
    {10, QStringLiteral("您的音樂文件所在目錄或者文件名含有空格，超過了API函數的處理能力，請把此文件拷貝到一個不帶空格的目錄、或者改動文件名，按下確定終止終止此次操作。")},
    {12, QStringLiteral("沒有ＭＩＤＩ輸入設備，請到隨心設置中選擇ＭＩＤＩ輸入設備")},
    {13, QStringLiteral("此時系統信息無效")},
    {14, QStringLiteral("是否繼續？")},
    {15, QStringLiteral("Lumiscore")},
    {16, QStringLiteral("很高興又見到您，上次您沒有正常退出，這是我為您保留的文件。")},
    {17, QStringLiteral("初始設置完成，請重新啟動本程序。")},
    {18, QStringLiteral("出錯了")},
    {19, QStringLiteral("不支持的格式")},
    {20, QStringLiteral("Lumiscore")},
    {21, QStringLiteral("普通樂器")},
    {22, QStringLiteral("打擊樂器")},
    {23, QStringLiteral("演奏方式")},
    {24, QStringLiteral("同名文件已經存在，是否需要覆蓋之")},
    {25, QStringLiteral("儲存文件信息")},
    {27, QStringLiteral("設置警報")},
    {28, QStringLiteral("文件已經修改，是否需要存盤\?")},
    {29, QStringLiteral("保存文件信息")},
    {31, QStringLiteral("本小節時值還不夠標準")},
    {32, QStringLiteral("本小節時值已經標準")},
    {33, QStringLiteral("本小節的時值可能超標,UNDO消除")},
    {34, QStringLiteral("速度:")},
    {35, QStringLiteral("節奏:")},
    {36, QStringLiteral("共")},
    {37, QStringLiteral("個聲部")},
    {38, QStringLiteral("第")},
    {39, QStringLiteral("行")},
    {40, QStringLiteral("調入舊曲")},
    {41, QStringLiteral("調入美景")},
    {42, QStringLiteral("轉換 MIDI 文 件")},
    {43, QStringLiteral("存 新 文 件")},
    {44, QStringLiteral("保存文件失敗,您可能保存在了唯讀文件上，請用滑鼠右鍵-屬性-去掉唯讀屬性。")},
    {45, QStringLiteral("作詞：")},
    {46, QStringLiteral("作曲：")},
    {47, QStringLiteral("新曲(存盤取名)")},
    {48, QStringLiteral("伴奏關閉")},
    {49, QStringLiteral("伴奏開啟")},
};

TEST_F(MessageTableTest, EveryEntryHoldsItsText) {
    EXPECT_EQ(Msg::Last, 49);
    for (const auto& [i, text] : kMessages) EXPECT_EQ(entry(i), text) << i;
    EXPECT_EQ(std::size(kMessages) + 3, 50u);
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

// The built-in tips of the caption marquee, entries 0 to 32.
const char16_t* const kTips[] = {
    u"欢迎您使用本软件。当您有疑问的时候，按F1键可以获得最热心的对照帮助。您可以在系统的顺心选项菜单的活动介绍里选择停止中止此功能。感谢您的使用！有疑难请EMAIL我，我将在最短的时间内给您满意的答复。",
    u"本系统的谱号与音符实行分区制，谱号在左边五个音符的位置以内，音符在其外，如果互相颠倒则可能产生一些错误，如升降号的作用域紊乱。",
    u"点歌台的自定义金盘，每张最多储存500首乐曲。",
    u"由于本系统的主创作系统可以调节背景颜色，增加背景画面。所以，为了美化界面，有必要多多利用这些功能。一般而言，明亮的或淡雅的画面最适合，太暗淡或颜色太深的不行。",
    u"主系统的页数无限，可是您的内存是有限的，因此请注意协调。",
    u"点歌台的中隐藏了几个特别的功能，那可是特别的礼物。",
    u"９９８是一个吉祥号码，在本系统的某处敲９９８可能有意外的惊喜。",
    u"块复制最大容量是32行复制时如果超过最大行，可能产生丢失。请自己维护。",
    u"不支持同一声部中写两声部，请拆开来写。",
    u"保护模式选项关闭后，您可以得到更多的自由，如系统不再会自动检察音符是否在前五位以内的谱号区。当然，调节好后再打开之不会影响已经调节好的部分。",
    u"有些状态是不保存的，每次启动都得调节。",
    u"由于美观的原因与按钮数目的限制，主系统的演奏(\?\?\?\?)与停止功能共用一个按钮，又由于改变按钮形状涉及很多操作，可能影响系统速度,所以，在优化速度选项打开时不会改变其形状。如果优化内存选项打开则可改变其形状。",
    u"当编辑大文件时，即使是空白的大文件，但您的规划很大，即最大页设置太大时，从演奏开始到停止可能会花费一点时间，可以使用停止键停止（与演奏键共用一按钮）。",
    u"主窗口选择图形时选\?\?\?\?\?\?可以消除窗口背景。",
    u"点歌台中使用右键拖放乐曲到金磁盘中。",
    u"要在点歌台中删除乐曲，使用右键把乐曲拖放到点歌台的招牌快乐点歌台那几个字上即可。",
    u"对于一般符号最好用相同的符号覆盖后双击进行消除。",
    u"灵活利用升高八度降低八度功能，可以免于缺少音符，甚至可以合并一些声部。",
    u"对于高级用户，可以利用复制功能1和复制功能2，合并不同的乐曲，第一种方式可合并相同声部的乐曲，第二种方式甚至可以合并各曲子的不同声部。如可以把曲子二的第四声部复制到第一曲的第八声部。",
    u"单轨调试，也许有人会说本软件根本没有单轨调试功能 ，因为他们找了半天还是没有此按钮，菜单之类，其实只需在调试时把其它各声部的声音在随心设置中设为零，就可以单演奏一个声部了。可以把速度调慢进行精密调试。",
    u"发挥鼠标潜能，本系统把鼠标的功能作了最大的发挥，即使这样花费了许多工作日，主系统中，单击加入音符，双击清除当前音符，鼠标右键改变音符时值，左键按后不放开移动再按右键可以同时调节音高和长短。",
    u"小节线只有通过删除方式1才能删除。",
    u"顺心选项菜单的恢复预定功能对初学者是非常有用的，它可以恢复一些预定义调整量，如果系统紊乱了，点击此处大多会药到病除。但是您当前编辑的乐曲的有些设置可能不得不重新调节。",
    u"小窍门: 系统的可心工具菜单的第二栏的五个快捷键取自菜单名称的第三个汉字如 “参考标尺” \?\?\?\? ＋ \?的“\?”就是“标”的声母。",
    u"升高八度记号可以将流程下面（后面）的所有音符的音高升高八度。请注意升高八度记号与降低八度记号都将影响同声部中它后面（下面）的所有音符，因此，如果要还原，必须两者配合使用，否则后面的音符将不会正确演奏。",
    u"系统插入删除的多少的快捷键的记忆规律是“\?\?\?\?”＋其韵母，如“１”一〉“\?\?”即“\?\?\?\?”＋“\?”",
    u"请注意：本系统的设置中，有一项参考提示选项，打开它时一些符号可能会怪怪的，其实这就是参考提示，因为系统有许多符号如音值组合，延音线，圆滑线32567连音等等，并不容易轻易看出差别所在，有时可能会删除了头留下了尾，或者相反。此功能可以将它们显示出来 。这样可以控制一些稀奇古怪的问题。关于这些隐含符号的并不复杂的规律请参阅具体的章节。",
    u"可以配合\?\?\?\?……\?\?\?\?功能使用半自动连线功能。假如那样标记了错误的音符的话。",
    u"如果有些音符超过了五线谱五线的上下范围，请使用\?\?\?\?＋\?调出扩充的线条，再按一次消失之，也可在可心工具菜单中选择扩充线条功能。",
    u"关于修改，最好点取同样的音符，在被修改的音符上双击就OK！",
    u"关于连线的问题：连线的时候，如3连音，点取连线按钮后在需要连的最前面的一个音符的前一格点一下，最后面的一个音符的后面一格点一下，系统将自动连线。",
    u"要减少总页数吗？在共xx行那里点点试验一下！",
    u"感谢您使用Lumiscore。",
};

TEST_F(TipsTest, BuiltInTipsFillTheirSlotsAndThirtySevenRepeatsTwentySeven) {
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(tip(i), QString::fromUtf16(kTips[i])) << i;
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
