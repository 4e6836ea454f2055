// What the editor saves it reads back whole: a text longer than a score file
// may hold is cut where it enters the score, by every way in, so the saved
// score loads as "loaded" and saves again to the same bytes.
#include "app_test_support.h"

#include "midiin/import_test_support.h"
#include "midiin/midiimport.h"
#include "midiin/staffimport.h"
#include "model/cellcodes.h"
#include "model/scorefile.h"
#include "model/scoretext.h"
#include "model/textcell.h"
#include "platform/itemlist.h"

#include <QTemporaryDir>

using namespace lumi;

namespace {

// Just over what the score reader takes: in one-byte and in two-byte characters.
QString longLatin() { return QString(kMaxScoreStringBytes + 1, QLatin1Char('x')); }
QString longChinese() { return QString(kMaxScoreStringBytes / 2 + 1, QChar(0x8B5C)); }  // 譜

struct WayIn {
    const char* name;
    // Brings the text into the score; files go into dir.
    void (*put)(const QString& text, const QString& dir);
};

const WayIn kWaysIn[] = {
    {"staff import: header and line texts",
     [](const QString& text, const QString& dir) {
         ItemWriter w;
         w.str(QStringLiteral("wxp#2.5")).endLine();
         w.str(text).str(text).str(text).endLine();
         w.single(1).single(0).single(96).single(0).single(4).single(4);
         w.number(0).str(text).str(text).str(text).single(0);
         for (int i = 0; i < 16; ++i) w.single(0);
         w.endLine();
         for (int k = 0; k <= 1; ++k) w.single(0).single(100).single(0).single(0).single(0).endLine();
         for (int c = 0; c < 16; ++c) w.single(64);
         w.endLine();
         w.str(text).endLine();
         w.integer(20).integer(23).integer(67).integer(4).integer(-1).integer(0).endLine();
         const QString path = dir + QStringLiteral("/long.mus");
         ASSERT_TRUE(writeFileAtomic(path, w.bytes()));
         ASSERT_EQ(LoadStaffFile(path).result, StaffImportResult::Imported);
         EXPECT_TRUE(model().WorkTitle.startsWith(text.left(100)));
     }},
    {"MIDI import: meta texts",
     [](const QString& text, const QString& dir) {
         using namespace lumi::test;
         const QByteArray bytes = text.toUtf8();
         QByteArray meta;
         for (const char* type : {"00FF01", "00FF02", "00FF03", "00FF05"})
             meta += hex(type) + varLen(static_cast<uint32_t>(bytes.size())) + bytes;
         const QByteArray file = header(0, 1, 96) + track(meta + soundEvents({{0, 60, 96}, {96, 62, 96}}));
         const QString path = dir + QStringLiteral("/long.mid");
         ASSERT_TRUE(writeFileAtomic(path, file));
         ASSERT_TRUE(ImportMidiFile(path).placed);
     }},
    {"row text boxes",
     [](const QString& text, const QString&) {
         FakeView view;
         view.rows[0] = text;
         model().Settings[S::TextBoxesFixed] = 1;
         VScroll1_Change(view, 0);
         EXPECT_FALSE(model().lineText(0).isEmpty());
     }},
    {"free text window: a text cell",
     [](const QString& text, const QString&) {
         ScoreCell& c = model().ScoreGrid(10, 30, 0);
         c.Code = CellCode::TextCell;
         c.Aux = 9;
         c.Text = joinTextCell({text, QStringLiteral("宋体"), true, false});
         model().ScoreGrid(10, Row::FillCounter, 0).Code += 1;
     }},
};

class LongTexts : public AppTest {};

}  // namespace

TEST_F(LongTexts, EveryWayInSavesAScoreThatReadsBackWhole) {
    QTemporaryDir dir;
    for (const WayIn& way : kWaysIn) {
        for (const QString& text : {longLatin(), longChinese()}) {
            SCOPED_TRACE(std::string(way.name) + (text[0] == QLatin1Char('x') ? " latin" : " chinese"));
            resetModel();
            InitMessageTable();
            InitGlobals();
            Newclear();
            way.put(text, dir.path());
            const QString path = dir.filePath(QStringLiteral("saved.mjp"));
            ASSERT_TRUE(SaveMus(path));
            QByteArray saved;
            ASSERT_TRUE(readWholeFile(path, &saved));
            Newclear();
            ASSERT_EQ(LoadMus(path), LoadResult::Loaded);
            EXPECT_EQ(scoreFileBytes(), saved) << "every cell and text came back";
        }
    }
}

TEST(ScoreText, CutsToWhatAScoreHoldsAndNeverInsideACharacter) {
    EXPECT_EQ(scoreText(QStringLiteral("短")), QStringLiteral("短"));
    EXPECT_EQ(storedTextSize(scoreText(longLatin())), kMaxScoreStringBytes);
    EXPECT_EQ(storedTextSize(scoreText(longChinese())), kMaxScoreStringBytes);
    // A character of four bytes (outside the basic plane) stays whole or goes whole.
    QString pairs;
    for (int i = 0; i < kMaxScoreStringBytes / 4 + 1; ++i) pairs += QString::fromUcs4(U"\U00020000");
    const QString cut = scoreText(pairs);
    EXPECT_LE(storedTextSize(cut), kMaxScoreStringBytes);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    EXPECT_EQ(cut.size() % 2, 0);
    // The font fields of a text cell are kept whole however long its text.
    const SplitTextCell split = splitTextCell(joinTextCell({longChinese(), QStringLiteral("宋体"), true, false}));
    EXPECT_TRUE(split.complete);
    EXPECT_EQ(split.fontName, QStringLiteral("宋体"));
    EXPECT_EQ(split.boldWord, QStringLiteral("True"));
}
