/*
 * Clicks marks into a score and checks the cells, tool states and host calls that result. Most
 * marks take two clicks: arming puts the mark's state at 2, the first click writes a start and
 * moves it to 1, and the second writes the end and returns it to 0, or to 2 when marks repeat. The
 * tests vary the order, row and line of the clicks, since these decide where the codes go and
 * which end is which. Several tests call SetUp() again between cases to begin with a fresh score
 * and empty recordings.
 */
#include "edit_test_support.h"

using namespace edittest;

namespace {

class SpanMarks : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        S(S::BeamPassesMany) = 0;  // "處理一次": a finished mark releases its tool
    }
    // Clears all five mark states before arming one, so that a click can only belong to the wanted
    // mark. Code 0 with mode 9 is what the toolbar keys of these marks set too.
    void arm(int state) {
        for (int i : {S::TupletMarkState, S::SlurMarkState, S::SystemBracketState, S::SpanMarkState, S::TieMarkState})
            S(i) = 0;
        S(state) = 2;
        tool(0, 9);
    }
};

TEST_F(SpanMarks, TupletSlurAndTieInForwardAndReversedOrder) {
    const struct {
        // In each kind the end code is the start code plus one. On notes the mark is a text in the
        // note's cell; on empty cells it is the code.
        int state;
        int16_t startCode, endCode;
        const char* startText;
        const char* endText;
        const char* key;
    } kinds[] = {
        {S::TupletMarkState, 16, 17, "357头", "357尾", "a12"},
        {S::SlurMarkState, 30, 31, "圆滑头", "圆滑尾", "a11"},
        {S::TieMarkState, 32, 33, "延音头", "延音尾", "a39"},
    };
    // Each kind runs through three scenes: forward on notes, reversed on empty cells, and twice on
    // one cell.
    for (const auto& k : kinds) {
        // Forward, on notes: texts at both ends.
        SetUp();
        note(10, 23, 1, 4);
        note(14, 23, 1, 4);
        arm(k.state);
        click(10, 23, 1);
        EXPECT_EQ(S(k.state), 1);
        EXPECT_EQ(at(10, 23, 1).Text, QString::fromUtf8(k.startText)) << k.key;
        EXPECT_EQ(host_->stamps.size(), 1u);
        click(14, 23, 1);
        EXPECT_EQ(at(14, 23, 1).Text, QString::fromUtf8(k.endText)) << k.key;
        EXPECT_EQ(S(k.state), 0);
        EXPECT_EQ(host_->released, (std::vector<std::pair<int, QString>>{{1, QString::fromLatin1(k.key)}}));
        // Counted after both clicks: the first click does not restore the tool, only the finished
        // mark does.
        EXPECT_EQ(services_->restores, 1);

        // Reversed, on empty cells of row 23: codes, the first click's cell rewritten to the end.
        SetUp();
        arm(k.state);
        click(20, 23, 1);
        click(12, 23, 1);
        // For the tuplet, the click at column 20 first writes 16 there. The click at 12 lies
        // before it, so 12 gets 16 and 20 is rewritten to 17.
        EXPECT_EQ(code(12, 23, 1), k.startCode) << k.key;
        EXPECT_EQ(code(20, 23, 1), k.endCode) << k.key;
        // Undoing the second click gives back the first click's start mark.
        UndoButton();
        // The second click changed two cells but is one undo step: column 12 is empty again and
        // column 20 is a start again.
        EXPECT_EQ(code(12, 23, 1), 0) << k.key;
        EXPECT_EQ(code(20, 23, 1), k.startCode) << k.key;

        // The same cell twice counts as reversed: the end mark stays there.
        SetUp();
        arm(k.state);
        click(20, 23, 1);
        click(20, 23, 1);
        EXPECT_EQ(code(20, 23, 1), k.endCode) << k.key;
    }
}

// The second click gives only its column. Clicking row 12 and then row 28 puts the end at column
// 14 of row 12, which keeps both ends of a mark level.
TEST_F(SpanMarks, TheSecondClickUsesTheFirstClicksRow) {
    arm(S::TupletMarkState);
    click(10, 12, 1);
    click(14, 28, 1);
    EXPECT_EQ(code(14, 12, 1), CellCode::TupletEnd);
    EXPECT_EQ(code(14, 28, 1), 0);
}

// The chord is every note in the clicked column: rows 23 and 17 get the text, while row 11, which
// holds no note, stays empty.
TEST_F(SpanMarks, TupletAndTieTextsLandOnEveryNoteOfTheChord) {
    note(10, 23, 1, 1);
    note(10, 17, 1, 4);
    note(14, 23, 1, 1);
    arm(S::TupletMarkState);
    click(10, 23, 1);
    EXPECT_EQ(at(10, 17, 1).Text, QStringLiteral("357头"));
    EXPECT_TRUE(at(10, 11, 1).Text.isEmpty());
    // The slur marks the one cell only.
    SetUp();
    note(10, 23, 1, 1);
    note(10, 17, 1, 4);
    arm(S::SlurMarkState);
    click(10, 23, 1);
    EXPECT_TRUE(at(10, 17, 1).Text.isEmpty());
}

// A slur over one pitch and a tie over two pitches each bring up a message. The first note is
// always degree 4 without an octave mark, so the same degree with OctaveUp1 counts as another
// pitch.
TEST_F(SpanMarks, PitchMessages) {
    const QString slurText = model().MessageTable[Msg::SlurOverSamePitch];
    const QString tieText = model().MessageTable[Msg::TieOverDifferentPitch];
    const struct {
        int state;
        uint8_t secondDegree;
        int16_t secondOctave;
        int checkOff;
        QString expected;
    } cases[] = {
        {S::SlurMarkState, 4, 0, 0, slurText},
        {S::SlurMarkState, 8, 0, 0, {}},
        {S::SlurMarkState, 4, CellCode::OctaveUp1, 0, {}},
        {S::SlurMarkState, 4, 0, 1, slurText},  // the tie option does not matter
        {S::TieMarkState, 4, 0, 0, {}},
        {S::TieMarkState, 8, 0, 0, tieText},
        {S::TieMarkState, 4, CellCode::OctaveUp1, 0, tieText},
        {S::TieMarkState, 8, 0, 1, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        // A value of 1 silences the tie message only; the slur case with the same setting still
        // expects its text.
        S(1601) = static_cast<float>(c.checkOff);
        note(10, 23, 1, 4);
        note(14, 23, 1, c.secondDegree, c.secondOctave);
        arm(c.state);
        click(10, 23, 1);
        click(14, 23, 1);
        // No message must become an empty list; a list holding one empty string would not equal
        // it.
        const std::vector<QString> expected = c.expected.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.expected};
        EXPECT_EQ(shownTexts(), expected) << c.state << " " << int(c.secondDegree);
    }
}

// The refused click leaves the state at 2, so the tool still waits for its first click, and
// nothing is moved to the nearby row 23 either.
TEST_F(SpanMarks, ATieStartsOnlyOnABandRow) {
    arm(S::TieMarkState);
    click(10, 20, 1);
    EXPECT_EQ(S(S::TieMarkState), 2);
    EXPECT_EQ(code(10, 20, 1), 0);
    EXPECT_EQ(code(10, 23, 1), 0);
    EXPECT_TRUE(host_->stamps.empty());
}

TEST_F(SpanMarks, WithRepeatedMarksTheToolStaysArmed) {
    S(S::BeamPassesMany) = 1;
    note(10, 23, 1);
    note(12, 23, 1);
    arm(S::TieMarkState);
    click(10, 23, 1);
    click(12, 23, 1);
    EXPECT_EQ(S(S::TieMarkState), 2);
    EXPECT_TRUE(host_->released.empty());
    // The state went back to 2, so the third click opens a new tie and writes a start text, not
    // another end.
    note(14, 23, 1);
    click(14, 23, 1);
    EXPECT_EQ(at(14, 23, 1).Text, QStringLiteral("延音头"));
}

TEST_F(SpanMarks, VoltaBracketFillsEveryPartOfTheSystemWithThePickedNumbers) {
    S(S::VoiceCount) = 3;
    设置跳转().Command1_Click(1);
    设置跳转().Command1_Click(20);
    设置跳转().Command2_Click();
    arm(S::SystemBracketState);
    click(10, 28, 1);
    click(20, 12, 2);
    for (int l : {0, 1, 2}) {
        EXPECT_EQ(code(10, Row::Volta, l), CellCode::VoltaStart) << l;
        EXPECT_EQ(code(20, Row::Volta, l), CellCode::VoltaEnd) << l;
        EXPECT_EQ(at(10, Row::Volta, l).Text, QStringLiteral("1.2.")) << l;
    }
    EXPECT_EQ(S(S::SystemBracketState), 0);
    EXPECT_EQ(host_->released.back(), (std::pair<int, QString>{0, QStringLiteral("a74")}));
    // Undo of the second click restores every part of the system.
    UndoButton();
    for (int l : {0, 1, 2}) EXPECT_EQ(code(20, Row::Volta, l), 0) << l;
    // Both clicks on one column: the end in that column of every part.
    SetUp();
    S(S::VoiceCount) = 2;
    arm(S::SystemBracketState);
    click(10, 28, 1);
    click(10, 28, 1);
    for (int l : {0, 1}) EXPECT_EQ(code(10, Row::Volta, l), CellCode::VoltaEnd);
}

TEST_F(SpanMarks, HairpinEndsStayOnTheFirstLine) {
    const struct {
        int secondColumn, secondLine;
        int endRow;
        int16_t endCode, startCode;
    } cases[] = {
        {20, 1, 28, 37, 36},
        {20, 2, 32, 37, 36},
        {20, 0, -3, 37, 36},
        {5, 1, 28, 38, 39},
        {10, 1, 28, 39, 39},  // the same cell: the end (38) is rewritten as the start 39
    };
    for (const auto& c : cases) {
        SetUp();
        arm(S::SpanMarkState);
        click(10, 28, 1);
        click(c.secondColumn, 28, c.secondLine);
        // In the last case this and the next check read the same cell, which is why both codes are
        // 39 there.
        EXPECT_EQ(code(c.secondColumn, c.endRow, 1), c.endCode) << c.secondLine;
        EXPECT_EQ(code(10, 28, 1), c.startCode);
        EXPECT_EQ(S(S::SpanMarkState), 0);
    }
}

// An arc is one cell: code 70 at its start, with the end column in Degree, here 25. The second
// click writes no mark of its own, and the state returns to 2, so the third click begins another
// arc.
TEST_F(SpanMarks, AFreeArcKeepsItsEndColumnAndStaysArmed) {
    tool(30, 9);
    S(1280) = 2;
    click(10, 12, 1);
    EXPECT_EQ(code(10, 12, 1), 70);
    click(25, 20, 2);
    EXPECT_EQ(at(10, 12, 1).Degree, 25);
    EXPECT_EQ(S(1280), 2);
    click(30, 12, 1);
    EXPECT_EQ(code(30, 12, 1), 70);
}

// One click completes the symbol. Unlike the first click of a tuplet, it asks for a repaint and
// leaves the stamps empty.
TEST_F(SpanMarks, APaletteSymbolIsWrittenAndRepaintedWithoutAStamp) {
    tool(1005);
    click(10, 12, 1);
    EXPECT_EQ(code(10, 12, 1), 1005);
    EXPECT_EQ(services_->repaints, std::vector<int>{0});
    EXPECT_TRUE(host_->stamps.empty());
}

}  // namespace
