/*
 * Tests the two ways to change the number of parts. 设置多声部 sets the count, strips the bar signs
 * once a question is confirmed and moves no note; Changesfbu moves the lines to their places in
 * wider systems. The fixture installs recorders for services, host and prompts, so a test scripts
 * its answers first, makes the call, then checks both the score and the counted calls.
 */
#include "restructure_test_support.h"

#include "platform/prompts.h"
#include "restructure/partcount.h"

using namespace lumi;
using restructuretest::ScoreTest;

namespace {

struct RecordingServices : restructuretest::CountingServices {
    int marks = 0;
    void XXSZ_Click() override { ++marks; }
};

struct RecordingHost : PartCountHost {
    int hidden = 0, opened = 0;
    void hideMainWindow() override { ++hidden; }
    void openPlaybackSettings() override { ++opened; }
};

class PartCount : public ScoreTest {
protected:
    // The base set-up comes first because it stores a plain CountingServices in services_. Run
    // later, it would replace the recorder, and the cast in recorded() would be invalid.
    void SetUp() override {
        ScoreTest::SetUp();
        services_ = std::make_shared<RecordingServices>();
        setServices(services_);
        host_ = std::make_shared<RecordingHost>();
        setPartCountHost(host_);
        prompts_ = std::make_shared<ScriptedPrompts>();
        setPrompts(prompts_);
    }
    void TearDown() override {
        setPartCountHost(nullptr);
        // A fresh prompt object drops answers that a test scripted but did not use, so none reach
        // the next test.
        setPrompts(std::make_shared<ScriptedPrompts>());
        ScoreTest::TearDown();
    }
    RecordingServices& recorded() { return static_cast<RecordingServices&>(*services_); }
    // Something to undo, so that a test sees whether the rings were emptied.
    void undoableEdit() {
        DoCtrlz();
        joinCell(10, 23, 0);
    }
    // Sums the cells of all undo steps, so 0 means that the ring holds nothing to undo.
    int undoCells() {
        int n = 0;
        for (const Ctrlz& z : model().UndoRing) n += static_cast<int>(z.cells.size());
        return n;
    }
    std::shared_ptr<RecordingHost> host_;
    std::shared_ptr<ScriptedPrompts> prompts_;
};

// A refusal leaves everything as it was and opens nothing. The same count asks nothing and changes
// nothing, but still opens the playback settings. Only a confirmed change removes the bar signs,
// empties the undo ring and sets Modified.
TEST_F(PartCount, SetUpAsksOnlyForAChangeAndRemovesBarSignsWhenConfirmed) {
    const struct {
        const char* what;
        int target;
        bool ask;
        PromptAnswer answer;
        int parts;         // afterwards
        bool barsGone;
        bool undoKept;
        int settingsOpened;
    } cases[] = {
        {"confirmed change", 4, true, PromptAnswer::Yes, 4, true, false, 1},
        {"declined change", 4, true, PromptAnswer::No, 2, false, true, 0},
        {"same count", 2, false, PromptAnswer::Yes, 2, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        parts(2);
        for (int l = 0; l <= 3; ++l) bar(20, l);
        mark(10, 1, 7);
        undoableEdit();
        // Cleared after the preparation, so that a 1 later on can come only from the call.
        S(S::Modified) = 0;
        if (c.ask) prompts_->script(c.answer);

        设置多声部(c.target);

        EXPECT_EQ(prompts_->shown().size(), c.ask ? 1u : 0u);
        EXPECT_EQ(prompts_->unexpected(), 0);
        EXPECT_EQ(S(S::VoiceCount), c.parts);
        EXPECT_EQ(markAt(10, 1), 7) << "the set-up moves no note";
        for (int l = 0; l <= 3; ++l) {
            EXPECT_EQ(code(20, Row::BarRow, l), c.barsGone ? 0 : CellCode::BarLine);
            // The counter must go down with the bar line, from 1 back to 0, because the conversion
            // decides by this counter whether a column holds anything.
            EXPECT_EQ(code(20, Row::FillCounter, l), c.barsGone ? 0 : 1);
        }
        EXPECT_EQ(undoCells() > 0, c.undoKept);
        EXPECT_EQ(S(S::Modified), c.barsGone ? 1 : 0);
        EXPECT_EQ(host_->opened, c.settingsOpened);
        EXPECT_EQ(host_->hidden, c.settingsOpened);
        EXPECT_EQ(recorded().marks, c.settingsOpened);
    }
}

TEST_F(PartCount, TheQuestionIsTheMessageTablesWarning) {
    prompts_->script(PromptAnswer::No);
    设置多声部(3);
    ASSERT_EQ(prompts_->shown().size(), 1u);
    const auto& box = prompts_->shown().front();
    const QChar cr(13);
    EXPECT_EQ(box.text, QStringLiteral("所選聲部數目與原曲不同 ") + cr + QStringLiteral("如此設置將刪除一切小節線類符號，") + cr +
                            QStringLiteral("若要改變聲部的數目請使用耐心轉換功能") + cr + QStringLiteral("您是否確實需要此功能？"));
    EXPECT_EQ(box.title, QStringLiteral("設置警報"));
    EXPECT_EQ(box.buttons, PromptButtons::YesNo);
    EXPECT_EQ(box.icon, PromptIcon::Warning);
}

TEST_F(PartCount, OnlyCountedBarCellsInsideTheScoreAreRemoved) {
    lastLine(15);
    bar(10, 0);
    at(12, Row::BarRow, 0).Code = CellCode::BarLine;  // counter 0: stays
    bar(model().ColumnLimit, 0);                       // past the music: stays
    bar(10, 16);                                       // past the last line: stays
    at(10, Row::BarRow, 0).Text = QStringLiteral("x");
    at(10, Row::BarRow, 0).Duration = 3;
    Clearxiaojix();
    EXPECT_EQ(code(10, Row::BarRow, 0), 0);
    EXPECT_TRUE(model().ScoreGrid.get(10, Row::BarRow, 0).Text.isEmpty());
    EXPECT_EQ(model().ScoreGrid.get(10, Row::BarRow, 0).Duration, 3) << "the other fields stay";
    EXPECT_EQ(code(12, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_EQ(code(model().ColumnLimit, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_EQ(code(10, Row::BarRow, 16), CellCode::BarLine);
}

// From nine parts on, part 9 becomes the percussion part with program 35 and wait 0, unless some
// part already has the drum flag. The 4 and 1 written beforehand differ from those results and so
// show whether the part was touched.
TEST_F(PartCount, LargeCountsGetADefaultPercussionPart) {
    const struct {
        const char* what;
        int target;
        int existingDrum;  // -1 none
        bool part9Drum;
    } cases[] = {
        {"ten parts", 10, -1, true},
        {"nine parts", 9, -1, true},
        {"eight parts", 8, -1, false},
        {"a percussion part exists", 12, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.existingDrum >= 0) S(S::DrumFlag(c.existingDrum)) = 1;
        S(S::PartProgram(9)) = 4;
        S(S::PartWait(9)) = 1;
        prompts_->script(PromptAnswer::Yes);
        设置多声部(c.target);
        EXPECT_EQ(S(S::DrumFlag(9)), c.part9Drum ? 1 : 0);
        EXPECT_EQ(S(S::PartProgram(9)), c.part9Drum ? 35 : 4);
        EXPECT_EQ(S(S::PartWait(9)), c.part9Drum ? 0 : 1);
    }
}

// A target is offered only above the present count: with three parts 4 to 16, with sixteen none.
TEST_F(PartCount, ConversionMenuOffersOnlyMoreParts) {
    parts(3);
    for (int t = 2; t <= 16; ++t) EXPECT_EQ(conversionEnabled(t), t >= 4) << t;
    parts(16);
    for (int t = 2; t <= 16; ++t) EXPECT_FALSE(conversionEnabled(t)) << t;
}

// Two parts to four over 16 lines: every line to its place in the wider
// systems, bar-row signs of the old last part copied into the added parts,
// key cells and texts along.
TEST_F(PartCount, ConversionMovesEveryLineToItsPlace) {
    parts(2);
    lastLine(15);
    // Ids start at 1, since 0 is what an empty cell reads as.
    for (int l = 0; l <= 15; ++l) mark(10, l, static_cast<uint8_t>(l + 1));
    bar(30, 5);
    bar(31, 4);
    put(model().FirstColumn, Row::KeyCell, 5, CellCode::KeyCell);
    at(model().FirstColumn, Row::KeyCell, 5).Degree = 3;
    put(model().FirstColumn, Row::KeyCell, 4, CellCode::KeyCell);
    at(model().FirstColumn, Row::KeyCell, 4).Degree = 5;
    at(10, Row::Melody, 5).Accidental = 2;
    model().lineText(5) = QStringLiteral("five");
    model().lineText(0) = QStringLiteral("zero");
    undoableEdit();

    Changesfbu(2, 4);

    EXPECT_EQ(S(S::VoiceCount), 4);
    for (int l = 0; l <= 15; ++l) {
        const int k = l / 2, p = l % 2;
        EXPECT_EQ(markAt(10, k * 4 + p), l + 1) << "old line " << l;
        EXPECT_EQ(markAt(10, k * 4 + 2), 0);
        EXPECT_EQ(markAt(10, k * 4 + 3), 0);
    }
    // The old last part's bar line is copied into the added parts; part 0's is not.
    EXPECT_EQ(code(30, Row::BarRow, 9), CellCode::BarLine);
    EXPECT_EQ(code(30, Row::BarRow, 10), CellCode::BarLine);
    EXPECT_EQ(code(30, Row::BarRow, 11), CellCode::BarLine);
    EXPECT_EQ(code(31, Row::BarRow, 8), CellCode::BarLine);
    EXPECT_EQ(code(31, Row::BarRow, 10), 0);
    EXPECT_EQ(code(30, Row::FillCounter, 10), 1);
    // Each moved part keeps its own key; the added parts carry part 0's.
    const int fc = model().FirstColumn;
    EXPECT_EQ(model().ScoreGrid.get(fc, Row::KeyCell, 8).Degree, 5);
    EXPECT_EQ(model().ScoreGrid.get(fc, Row::KeyCell, 9).Degree, 3);
    EXPECT_EQ(model().ScoreGrid.get(fc, Row::KeyCell, 10).Degree, 5);
    EXPECT_EQ(model().ScoreGrid.get(fc, Row::KeyCell, 11).Degree, 5);
    EXPECT_EQ(code(fc, Row::FillCounter, 11), 1);
    // Accidental stays at the old position.
    EXPECT_EQ(model().ScoreGrid.get(10, Row::Melody, 5).Accidental, 2);
    EXPECT_EQ(model().ScoreGrid.get(10, Row::Melody, 9).Accidental, 0);
    EXPECT_EQ(model().lineText(9), QStringLiteral("five"));
    EXPECT_TRUE(model().lineText(5).isEmpty());
    EXPECT_EQ(model().lineText(0), QStringLiteral("zero")) << "a line that keeps its number keeps its text";
    // Eight systems of four parts with notes: 32 lines.
    EXPECT_EQ(S(S::LastLine), 31);
    // The conversion empties the undo ring, which held the edit made just before the call.
    EXPECT_EQ(undoCells(), 0);
    EXPECT_EQ(S(S::Modified), 1);
    EXPECT_EQ(recorded().marks, 1);
    EXPECT_GE(recorded().repaints, 1);
}

TEST_F(PartCount, ConversionKeepsTheLastLinesContent) {
    // One part to two: line 15 goes to 30 and its copies to 31, both past
    // the plain new last line 15 * 2 - 1 = 29.
    lastLine(15);
    mark(10, 15, 9);
    bar(20, 15);
    Changesfbu(1, 2);
    EXPECT_EQ(markAt(10, 30), 9);
    EXPECT_EQ(code(20, Row::BarRow, 30), CellCode::BarLine);
    EXPECT_EQ(code(20, Row::BarRow, 31), CellCode::BarLine);
    EXPECT_GE(S(S::LastLine), 31);
    // The last line stays at the end of a block of 16 lines, such as 15, 31 or 47.
    EXPECT_EQ(static_cast<int>(S(S::LastLine)) % 16, 15);
}

TEST_F(PartCount, ConversionSkipsUncountedColumns) {
    lastLine(15);
    at(10, Row::Melody, 3).Code = CellCode::Note;  // no fill count
    Changesfbu(1, 2);
    EXPECT_EQ(code(10, Row::Melody, 3), CellCode::Note);
    EXPECT_EQ(code(10, Row::Melody, 6), 0);
}

TEST_F(PartCount, ConversionsThatCannotRunChangeNothing) {
    const struct {
        const char* what;
        int from, to, contentLine;
    } cases[] = {
        {"to fewer parts", 4, 2, 3},
        {"to the same count", 2, 2, 3},
        {"past the line tables", 1, 16, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        parts(c.from);
        lastLine(c.contentLine + 16);
        mark(10, c.contentLine, 4);
        undoableEdit();
        const float last = S(S::LastLine);
        Changesfbu(static_cast<float>(c.from), static_cast<int16_t>(c.to));
        EXPECT_EQ(S(S::VoiceCount), c.from);
        EXPECT_EQ(S(S::LastLine), last);
        EXPECT_EQ(markAt(10, c.contentLine), 4);
        EXPECT_GT(undoCells(), 0);
    }
}

// The threshold differs from that of 设置多声部, where nine parts are enough: a conversion to ten adds
// no percussion part.
TEST_F(PartCount, SixteenPartsGetAPercussionPartTenDoNot) {
    for (int target : {10, 16}) {
        SetUp();
        lastLine(15);
        Changesfbu(1, static_cast<int16_t>(target));
        EXPECT_EQ(S(S::DrumFlag(9)), target == 16 ? 1 : 0) << target;
    }
}

}  // namespace
