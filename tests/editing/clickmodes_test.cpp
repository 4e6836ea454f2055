/*
 * Drives the modes that claim a click ahead of the ordinary tools: block selection, copy and
 * paste, insert and delete shifts, the beaming range and the join point pick. Each test arms a
 * mode by writing its model setting, sends clicks, then reads back cells, settings, undo slots and
 * what the recording hosts collected. Tests that loop over cases call SetUp and TearDown around
 * every pass, on top of the framework's own calls, so both must bear being run repeatedly within
 * one test.
 */
#include "edit_test_support.h"

#include "editing/clickmodes.h"
#include "restructure/clipboard.h"

#include <map>

using namespace edittest;

namespace {

// Stands in for the window side of the modes and keeps what it is told. Button states are keyed by
// toolbar number followed by button key, so toolbar 2 with "a49" is looked up as "2a49"; a later
// call for the same button overwrites the earlier state.
struct RecordingModeHost : ClickModeHost {
    std::map<QString, bool> enabled;
    std::vector<QString> statuses;
    std::vector<std::string> calls;
    void enableToolButton(int toolbar, const QString& key, bool on) override {
        enabled[QString::number(toolbar) + key] = on;
    }
    void hideMainWindowForConverter() override { calls.push_back("hide"); }
    void showConverterWindow() override { calls.push_back("show"); }
    void truebuttons() override { calls.push_back("truebuttons"); }
    void showStatus(const QString& text) override { statuses.push_back(text); }
    void reloadConverterWindow() override { calls.push_back("reload"); }
};

class ClickModesTest : public EditTest {
protected:
    // Removes any mode handler an earlier test installed and empties the block clipboard; the
    // "before any copy" cases depend on no block being left over from a previous pass.
    void SetUp() override {
        EditTest::SetUp();
        setClickModes(nullptr);
        modeHost_ = std::make_shared<RecordingModeHost>();
        setClickModeHost(modeHost_);
        BlockClipboard().erase();
    }
    void TearDown() override {
        setClickModeHost(nullptr);
        EditTest::TearDown();
    }
    // Assigns the fill counter rather than adding to it, so the column ends at 3 however often it
    // is filled.
    void filledNote(int c, int l, uint8_t degree, int16_t duration = 0) {
        note(c, 23, l, degree, 0, duration);
        at(c, Row::FillCounter, l).Code = 3;
    }
    std::shared_ptr<RecordingModeHost> modeHost_;
};

// The selection state counts down: 2 waits for the first corner, 1 for the second, 0 means done.
// The corners are put in order and both count, so clicks on 20 then 10 give start 10, end 20 and
// 20 - 10 + 1 = 11 slices; one column clicked twice gives 1.
TEST_F(ClickModesTest, BlockCornersInEitherOrderSelectTheSameBlock) {
    const struct {
        const char* what;
        int first, second;
        int start, end, slices;
    } cases[] = {
        {"forward", 10, 20, 10, 20, 11},
        {"end first", 20, 10, 10, 20, 11},
        {"one column", 10, 10, 10, 10, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        // Kind 2 ends by releasing a26 and enabling paste button a50; kind 1, used in the next
        // test, releases a25 and enables a49 instead.
        S(S::ClipKind) = 2;
        S(S::BlockSelectState) = 2;
        click(c.first, 23, 0);
        EXPECT_EQ(S(S::BlockSelectState), 1) << c.what;
        EXPECT_EQ(code(c.first, Row::Selection, 0), 1) << c.what;
        EXPECT_EQ(S(S::ClearSelectionPending), 1) << c.what;
        EXPECT_EQ(S(S::SelectionBoxExtra), -50) << c.what;
        click(c.second, 23, 0);
        EXPECT_EQ(S(S::BlockSelectState), 0) << c.what;
        EXPECT_EQ(S(S::BlockStartColumn), c.start) << c.what;
        EXPECT_EQ(S(S::BlockEndColumn), c.end) << c.what;
        EXPECT_EQ(S(S::ShiftAmount), c.slices) << c.what;
        EXPECT_EQ(S(S::SelectionBoxExtra), 60) << c.what;
        EXPECT_EQ(host_->released.back(), std::make_pair(1, QStringLiteral("a26"))) << c.what;
        EXPECT_EQ(services_->restores, 1) << c.what;
        EXPECT_FALSE(modeHost_->enabled[QStringLiteral("2a49")]) << c.what;
        EXPECT_TRUE(modeHost_->enabled[QStringLiteral("2a50")]) << c.what;
        TearDown();
    }
}

TEST_F(ClickModesTest, CopyAndPasteOfAllPartsThroughClicks) {
    filledNote(10, 0, 4);
    S(S::ClipKind) = 1;
    S(S::BlockSelectState) = 2;
    click(10, 23, 0);
    click(10, 23, 0);
    EXPECT_EQ(host_->released.back(), std::make_pair(1, QStringLiteral("a25")));
    EXPECT_TRUE(modeHost_->enabled[QStringLiteral("2a49")]);
    EXPECT_FALSE(modeHost_->enabled[QStringLiteral("2a50")]);

    // Taken after the copy clicks, so the difference checked below belongs to the paste alone.
    const int slot = undoSlot();
    S(S::PasteState) = 1;
    click(30, 23, 1);
    EXPECT_EQ(at(30, 23, 1).Degree, 4);
    EXPECT_EQ(undoSlot(), slot + 1);  // the paste is one undo step
    EXPECT_EQ(S(S::PasteState), 0);
    EXPECT_EQ(host_->released.back(), std::make_pair(2, QStringLiteral("a49")));
    EXPECT_GE(host_->clears, 1);
}

// A paste must match the copy in kind and, for all parts, in part count: a block copied with 3
// parts is refused once the score has 4. Paste state 1 goes with button a49 and state 2 with a50,
// and a refusal still releases that button and resets the state.
TEST_F(ClickModesTest, ARefusedPasteDoesNothingButEndTheModeAndSaysWhy) {
    const struct {
        const char* what;
        int copyParts, pasteParts, copyKind, pasteState;
        QString button;
        const char* why;
    } cases[] = {
        {"all parts after the part count changed", 3, 4, 1, 1, QStringLiteral("a49"), "声部数"},
        {"all parts from a one-part copy", 1, 1, 2, 1, QStringLiteral("a49"), "另一种复制"},
        {"one part from an all-parts copy", 1, 1, 1, 2, QStringLiteral("a50"), "另一种复制"},
        {"one part before any copy", 1, 1, 0, 2, QStringLiteral("a50"), "还没有复制"},
        {"all parts before any copy", 1, 1, 0, 1, QStringLiteral("a49"), "还没有复制"},
    };
    for (const auto& c : cases) {
        SetUp();
        S(S::VoiceCount) = static_cast<float>(c.copyParts);
        filledNote(10, 0, 4);
        S(S::BlockStartColumn) = 10;
        S(S::BlockStartLine) = 0;
        S(S::BlockEndColumn) = 10;
        S(S::BlockEndLine) = 0;
        S(S::ClipKind) = static_cast<float>(c.copyKind);
        if (c.copyKind == 1) EditCopy().Copyn();
        else if (c.copyKind == 2) EditCopy().Copyn2();
        S(S::VoiceCount) = static_cast<float>(c.pasteParts);
        // With this setting cleared, the refusal has to come from what the clipboard itself holds,
        // not from the kind last selected.
        S(S::ClipKind) = 0;
        const int slot = undoSlot();
        S(S::PasteState) = static_cast<float>(c.pasteState);
        click(30, 23, 0);
        EXPECT_EQ(code(30, 23, 0), 0) << c.what;
        EXPECT_EQ(undoSlot(), slot) << c.what;
        EXPECT_EQ(S(S::PasteState), 0) << c.what;
        EXPECT_EQ(host_->released.back(), std::make_pair(2, c.button)) << c.what;
        EXPECT_EQ(services_->restores, 1) << c.what;
        // Must be an assertion that stops the test, since the next line indexes the first status.
        ASSERT_EQ(modeHost_->statuses.size(), 1u) << c.what;
        EXPECT_TRUE(modeHost_->statuses[0].contains(QString::fromUtf8(c.why))) << c.what;
        TearDown();
    }
}

// The shift and the note entry are separate undo steps. The old note moves from column 10 to 11
// and degree 16 lands in 10; the first undo empties column 10 with the old note still in 11, and
// the second brings it back to 10.
TEST_F(ClickModesTest, InTheInsertModeAClickMakesRoomThenEntersTheNote) {
    tool(1);
    editHost().setCurrentDegree(16);
    filledNote(10, 0, 4);
    S(S::InsertMode) = 1;
    S(S::ShiftAmount) = 33;  // the clipboard length survives the shift
    click(10, 23, 0);
    EXPECT_EQ(at(11, 23, 0).Degree, 4);
    EXPECT_EQ(at(10, 23, 0).Degree, 16);
    EXPECT_EQ(S(S::ShiftAmount), 33);
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0);
    EXPECT_EQ(at(11, 23, 0).Degree, 4);
    UndoButton();
    EXPECT_EQ(at(10, 23, 0).Degree, 4);
    EXPECT_EQ(code(11, 23, 0), 0);
}

TEST_F(ClickModesTest, AWholeLineFromANoteColumnMovesByTheNoteColumnsOnly) {
    filledNote(3, 0, 4);
    filledNote(56, 0, 8);
    S(S::InsertDeleteCount) = static_cast<float>(m().ColumnLimit - m().FirstColumn);
    S(S::ToolMode) = 9;
    S(S::TextLineInsertMode) = 1;
    click(3, 23, 0);
    EXPECT_EQ(at(3, 23, 1).Degree, 4);
    EXPECT_EQ(at(56, 23, 1).Degree, 8);
    EXPECT_EQ(code(3, 23, 0), 0);
    // The mode stays on for the next click.
    EXPECT_EQ(S(S::TextLineInsertMode), 1);
}

// The bar line in column 14 bounds the shift. Deleting at column 10 pulls the note from 11 into
// its place and leaves 11 empty, while the note in 15, beyond the bar line, stays put. The shift
// amount of 7 is the same afterwards.
TEST_F(ClickModesTest, OnePartDeleteInTheBarThroughAClick) {
    filledNote(10, 0, 1);
    filledNote(11, 0, 2);
    at(14, Row::BarRow, 0).Code = CellCode::BarLine;
    at(14, Row::FillCounter, 0).Code = 1;
    filledNote(15, 0, 4);
    S(S::MoveModeD) = 1;
    S(S::ShiftVariant) = 0;
    S(S::ShiftAmount) = 7;
    click(10, 23, 0);
    EXPECT_EQ(at(10, 23, 0).Degree, 2);
    EXPECT_EQ(code(11, 23, 0), 0);
    EXPECT_EQ(at(15, 23, 0).Degree, 4);
    EXPECT_EQ(S(S::ShiftAmount), 7);
}

// The corners are clicked right to left, yet column 10 becomes the group's first note and 12 its
// last. With the repeat setting on, the state returns to 2, ready for another range, and the
// button stays pressed; with it off, the state ends at 0 and the button is released.
TEST_F(ClickModesTest, BeamingRangeCorners) {
    for (int again : {0, 1}) {
        SetUp();
        filledNote(10, 0, 4, CellCode::DurationLine1);
        filledNote(12, 0, 4, CellCode::DurationLine1);
        S(S::BeamPassesMany) = static_cast<float>(again);
        S(S::AutoBeamRangeState) = 2;
        click(12, 23, 0);
        EXPECT_EQ(S(S::AutoBeamRangeState), 1);
        click(10, 23, 0);
        EXPECT_EQ(code(10, 23, 0), CellCode::GroupFirst) << again;
        EXPECT_EQ(code(12, 23, 0), CellCode::GroupLast) << again;
        EXPECT_EQ(S(S::AutoBeamRangeState), again ? 2 : 0) << again;
        EXPECT_EQ(host_->released.empty(), again == 1) << again;
        UndoButton();
        EXPECT_EQ(code(10, 23, 0), CellCode::Note) << again;
        TearDown();
    }
}

TEST_F(ClickModesTest, TheJoinPointPickHandsTheClickToTheConverter) {
    S(S::PickJoinPoint) = 1;
    click(15, 23, 1);
    EXPECT_EQ(S(S::JoinPointColumn), 15);
    EXPECT_EQ(S(S::JoinPointRow), 23);
    EXPECT_EQ(S(S::JoinPointLine), 1);
    // Comparing the whole list fixes the order of the calls as well as their number, so an extra
    // or swapped call fails here.
    EXPECT_EQ(modeHost_->calls, (std::vector<std::string>{"hide", "show", "truebuttons", "reload"}));
    EXPECT_EQ(modeHost_->statuses, (std::vector<QString>{QStringLiteral("系统信息：欢迎使用。")}));
    EXPECT_TRUE(modeHost_->enabled[QStringLiteral("0a3")]);
    EXPECT_FALSE(modeHost_->enabled[QStringLiteral("0a6")]);
    EXPECT_EQ(S(S::CursorPatchInvalid), 1);
    EXPECT_EQ(code(15, 23, 1), 0);
    EXPECT_EQ(S(S::PickJoinPoint), 1);  // the converter's window clears it
}

}  // namespace
