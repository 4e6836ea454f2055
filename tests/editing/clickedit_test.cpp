#include "edit_test_support.h"

using namespace edittest;

namespace {

class ClickEdit : public EditTest {};

TEST_F(ClickEdit, ARowZeroClickOnlyMarksMovesTheCursorAndClearsTheSelection) {
    // Row 0 lies within the band of a line only when the band is tall.
    m().LineSettings[1].BandHeight = 3600;
    at(10, Row::Selection, 0).Code = 1;
    S(S::ClearSelectionPending) = 1;
    const int slot = undoSlot();
    tool(300);  // the note tool would move the click to its band first
    click(10, 0, 1, 1);
    EXPECT_EQ(S(S::Modified), 1);
    EXPECT_EQ(host_->cursorColumn, 10);
    EXPECT_EQ(host_->cursorRow, 1);
    EXPECT_EQ(code(10, Row::Selection, 0), 0);
    EXPECT_EQ(undoSlot(), slot);
    EXPECT_EQ(code(10, 0, 1), 0);
    EXPECT_TRUE(services_->repaints.empty());
}

TEST_F(ClickEdit, RefusedClicksChangeNothing) {
    const struct {
        const char* what;
        int column, row, tool;
        std::function<void(EditTest&)> setup;
    } cases[] = {
        {"the last column", 57, 23, 1, nullptr},
        {"the line head, note tool", 2, 23, 1, nullptr},
        {"the line head, pending slur", 2, 23, 53, [](EditTest&) { model().Settings[S::SlurMarkState] = 2; }},
        {"a note on a bar-line column", 20, 23, 1, nullptr},
        {"a double flat off the bands", 30, 22, 202, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        tool(c.tool);
        if (c.setup) c.setup(*this);
        at(20, Row::BarRow, 0).Code = CellCode::BarLine;
        click(c.column, c.row, 0);
        EXPECT_EQ(code(c.column, c.row, 0), 0) << c.what;
        EXPECT_TRUE(host_->stamps.empty()) << c.what;
    }
    // The line head takes the key tool and the erasers.
    SetUp();
    note(2, 23, 0);
    tool(53);
    click(2, 23, 0);
    EXPECT_EQ(code(2, 23, 0), 0);
}

TEST_F(ClickEdit, LiveKeyboardEntryOnlyPlacesTheEntryCursor) {
    S(S::CursorKeysOnly) = 1;
    click(12, 23, 2);
    EXPECT_EQ(code(12, 23, 2), 0);
    EXPECT_EQ(host_->cursorColumn, 12);
    EXPECT_EQ(host_->cursorRow, 2);
    EXPECT_EQ(S(S::Modified), 1);
}

TEST_F(ClickEdit, NoteBandChoice) {
    // flag 0: always row 23.
    click(10, 17, 0, 0);
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(code(10, 17, 0), 0);
    // flag 1 on an empty cell above a note: the first band without a plain note.
    note(12, 23, 0, 1);
    note(12, 17, 0, 8);
    click(12, 30, 0, 1);
    EXPECT_EQ(code(12, 11, 0), CellCode::Note);
    EXPECT_EQ(S(1134), 1);  // placed away from the clicked row
    // All four upper bands full: the click ends without an undo step.
    for (int b : {17, 11, 5, -1}) note(14, b, 0, 16);
    note(14, 23, 0, 1);
    const int slot = undoSlot();
    click(14, 30, 0, 1);
    EXPECT_EQ(undoSlot(), slot);
}

TEST_F(ClickEdit, AClickRecordsTheCellItsNeighboursAndTheFillCounterInOneStep) {
    at(10, 22, 0).Code = CellCode::OctaveUp1;
    click(10, 23, 0);
    const Ctrlz& step = currentUndoStep();
    // The frame's four records come first; the chord arrangement records its bands after them.
    ASSERT_GE(step.Count, 4);
    const int rows[] = {22, 24, 23, 36};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(step.cells[static_cast<size_t>(i)].Row, rows[i]);
    EXPECT_EQ(step.cells[0].Code, CellCode::OctaveUp1);
    EXPECT_EQ(code(10, Row::FillCounter, 0), 1);
    UndoButton();
    EXPECT_EQ(code(10, 23, 0), 0);
    EXPECT_EQ(code(10, 22, 0), CellCode::OctaveUp1);
    EXPECT_EQ(code(10, Row::FillCounter, 0), 0);
}

TEST_F(ClickEdit, ASymbolUnderTheClickIsErasedBeforeTheToolWrites) {
    at(10, 12, 0).Code = 100;
    tool(341);
    click(10, 12, 0);
    EXPECT_EQ(code(10, 12, 0), CellCode::Fermata);
    EXPECT_EQ(host_->clears, 1);
    ASSERT_EQ(host_->stamps.size(), 1u);
    EXPECT_FALSE(host_->stamps[0].restoreSprite);  // the repaint already did away with the old patch
    // On an empty cell the fill counter grows and the stamp restores the sprite patch.
    click(11, 12, 0);
    EXPECT_EQ(code(11, Row::FillCounter, 0), 1);
    EXPECT_TRUE(host_->stamps.back().restoreSprite);
    EXPECT_EQ(host_->stamps.back().glyph, m().CursorGlyph);
}

TEST_F(ClickEdit, BarRowSignColumnsAcceptBarRowToolsAndLaterTools) {
    at(20, Row::BarRow, 0).Code = CellCode::BarLine;
    tool(141);
    click(20, 23, 0);
    EXPECT_EQ(code(20, Row::BarRow, 0), 241);
    tool(300);
    click(20, 12, 0);
    EXPECT_EQ(code(20, 12, 0), 100);
}

TEST_F(ClickEdit, TheKeyToolInTheScoreHeadEditsColumnTwoRowFiveAsOneUndoStep) {
    S(S::VoiceCount) = 2;
    tool(210);
    editHost().setCurrentDegree(7);  // key value 7: five semitones above C
    const int slot = undoSlot();
    const int before[] = {code(2, Row::FillCounter, 0), code(2, Row::FillCounter, 1)};
    click(7, 12, 0);
    for (int l : {0, 1}) {
        EXPECT_EQ(code(2, Row::KeyCell, l), CellCode::KeyCell);
        EXPECT_EQ(at(2, Row::KeyCell, l).Degree, 7);
        EXPECT_EQ(m().KeyOffsets[l], 5);
        // The clicked line also counts its empty cell before the tool runs.
        EXPECT_EQ(code(2, Row::FillCounter, l), before[l] + (l == 0 ? 2 : 1));
    }
    EXPECT_EQ(code(7, 12, 0), 0);
    EXPECT_EQ(undoSlot(), slot + 1);
    click(7, 12, 0);
    EXPECT_EQ(code(2, Row::FillCounter, 0), before[0] + 3);  // raised again, filled or not
    // Each key click is a step: two undos give back the key-less head of both lines.
    UndoButton();
    UndoButton();
    for (int l : {0, 1}) {
        EXPECT_EQ(code(2, Row::KeyCell, l), 0) << l;
        EXPECT_EQ(code(2, Row::FillCounter, l), before[l]) << l;
    }
}

TEST_F(ClickEdit, TheTextToolOffersTheOldTextAndStoresFontAndFlags) {
    at(10, 12, 0).Code = CellCode::TextCell;
    // A "~" typed in the text stays part of it: the font fields are the last three.
    at(10, 12, 0).Text = QStringLiteral("old~tail~Arial~True~False~");
    tool(976);
    dialogs_->answer = [](TextEntryForm& f) {
        f.Text1 = QStringLiteral("新詞");
        f.FontName = QStringLiteral("Arial");
        f.FontSize = 12;
        f.FontBold = true;
    };
    click(10, 12, 0);
    EXPECT_EQ(dialogs_->textOffered, QStringLiteral("old~tail"));
    EXPECT_EQ(code(10, 12, 0), CellCode::TextCell);
    EXPECT_EQ(at(10, 12, 0).Text, QStringLiteral("新詞~Arial~True~False~"));
    EXPECT_EQ(at(10, 12, 0).Aux, 12);

    // No font chosen: the default text font.  The window keeps the last text.
    form10().FontName.clear();
    dialogs_->answer = nullptr;
    click(11, 12, 0);
    EXPECT_EQ(dialogs_->textOffered, QStringLiteral("新詞"));
    EXPECT_TRUE(at(11, 12, 0).Text.str().contains(m().TextFontName));

    // Cancelled (the window unloads): the empty cell stays empty and the click leaves no step.
    dialogs_->close = true;
    const int slot = undoSlot();
    click(12, 12, 0);
    EXPECT_EQ(code(12, 12, 0), 0);
    EXPECT_EQ(code(12, Row::FillCounter, 0), 0);
    EXPECT_EQ(undoSlot(), slot);
}

TEST_F(ClickEdit, TheGraceNoteToolMarksRowTwenty) {
    tool(977);
    click(15, 28, 1);
    EXPECT_EQ(code(15, 20, 1), CellCode::GraceBefore);
    EXPECT_EQ(S(S::GraceNoteColumn), 15);
    EXPECT_EQ(S(S::GraceNoteLine), 1);
    EXPECT_EQ(dialogs_->graceShown, 1);
    const Ctrlz& step = currentUndoStep();
    ASSERT_EQ(step.Count, 4);
    EXPECT_EQ(step.cells[2].Row, 20);
}

TEST_F(ClickEdit, PendingEditModesTakeTheClickBeforeAnyTool) {
    struct Modes : ClickModes {
        std::vector<int> seen;
        bool handle(int branch, int, int, int) override {
            seen.push_back(branch);
            return branch != 2;
        }
    };
    auto modes = std::make_shared<Modes>();
    setClickModes(modes);
    S(1246) = 1;  // the insert mode goes on to the edit
    click(10, 23, 0);
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    S(1246) = 0;
    S(S::AutoBeamRangeState) = 1;
    click(11, 23, 0);
    EXPECT_EQ(code(11, 23, 0), 0);
    EXPECT_EQ(modes->seen, (std::vector<int>{2, 11}));
    setClickModes(nullptr);
}

}  // namespace
