/*
 * Checks how keys, mouse events and cursor words become edits, tool choices and MIDI messages. The
 * tests call the form handlers as the window would and then read the grid, the settings, the
 * pressed buttons, the recorded notes and the drawn sprites. Which path an event takes depends on
 * the entry mode, so the modes are switched on one at a time. Settings, buttons and the edit
 * cursor are shared state that outlives a call; for that reason many tables call SetUp again for
 * each case. Positions are given in twips, taken from the same geometry functions the editor uses.
 */
#include "edit_test_support.h"

#include "editing/input.h"
#include "editing/toolcommands.h"

using namespace edittest;

namespace {

// The main window's side as the running editor has it: a click edit puts
// the entry cursor where the input handlers read it.
struct CursorHost : RecordingHost {
    void setInputCursor(int column, int displayRow) override {
        // The base class still records the call, so checks on the host keep working while the
        // input window gets the cursor as well.
        RecordingHost::setInputCursor(column, displayRow);
        inputWindow().setCursor(column, displayRow);
    }
};

struct RecordingInput : InputWindow {
    struct Sprite {
        int glyph, x, y;
    };
    // Drawn sprites in call order. A negative glyph marks a move on which the sprite was not
    // shown.
    std::vector<Sprite> sprites;
    std::vector<std::pair<char, int>> forwarded;  // 'd' key down, 'u' key up
    void showSprite(int glyph, int x, int y) override { sprites.push_back({glyph, x, y}); }
    void keyboardKeyDown(int k, int) override { forwarded.emplace_back('d', k); }
    void keyboardKeyUp(int k, int) override { forwarded.emplace_back('u', k); }
};

class InputTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        cursorHost_ = std::make_shared<CursorHost>();
        // host_ and cursorHost_ point to one object, so helpers of the base fixture see the same
        // records.
        host_ = cursorHost_;
        setEditHost(host_);
        input_ = std::make_shared<RecordingInput>();
        setInputWindow(input_);
        setToolWindow(nullptr);
        // Tool and input state are kept outside the fixture and would carry over from the test
        // before.
        resetToolState();
        resetInputState();
        editClick() = EditClick{};
        S(S::OctaveRegister) = 0;
        S(S::OctaveShift) = 0;
        S(T::OctaveChoice) = 0;
        S(T::DurationChoice) = 0;
        // Needed before yOf, which reads LineDisplayMap.
        BuildLineMaps();
    }
    void TearDown() override {
        setInputWindow(nullptr);
        setToolWindow(nullptr);
        EditTest::TearDown();
    }
    void parts(int v) {
        S(S::VoiceCount) = static_cast<float>(v);
        // The maps depend on the number of parts, so they are rebuilt as soon as it changes.
        BuildLineMaps();
    }
    std::pair<int, int> cursor() { return {inputWindow().cursorColumn(), inputWindow().cursorLine()}; }
    bool pressed(const char* k) { return toolWindow().isPressed(QString::fromLatin1(k)); }
    // Twips of the centre of a cell of a line shown among the first rows.
    double xOf(int column, int line = 0) { return ColumnToX(column, line); }
    double yOf(int row, int line = 0) { return LayerToY(row, model().LineDisplayMap[line]); }
    std::vector<uint32_t> notesSent() {
        std::vector<uint32_t> v;
        // The mask 0xE0 keeps status bytes 0x80 to 0x9F, note off and note on of all channels. A
        // program change, 0xC0, gives 0xC0 and is dropped.
        for (uint32_t msg : sent())
            if ((msg & 0xE0u) == 0x80u) v.push_back(msg);
        return v;
    }
    std::vector<uint32_t> noteOns() {
        std::vector<uint32_t> v;
        // The mask 0xF0 leaves out note off but keeps note on with velocity 0, which MIDI treats
        // as the end of a note.
        for (uint32_t msg : sent())
            if ((msg & 0xF0u) == 0x90u) v.push_back(msg);
        return v;
    }
    // Packs a short MIDI message with the status in the lowest byte, then key, then velocity.
    // on(60) is 144 + 60 * 256 + 119 * 65536 = 7814288, or 0x773C90.
    static uint32_t on(int key, int ch = 0, int vel = 119) { return 144u + ch + key * 256u + vel * 65536u; }
    // Note off carries the velocity 119 as well, so off(60) is 0x773C80.
    static uint32_t off(int key, int ch = 0) { return 128u + ch + key * 256u + 119u * 65536u; }

    std::shared_ptr<CursorHost> cursorHost_;
    std::shared_ptr<RecordingInput> input_;
};

// ---------------------------------------------------------------------------
// Entry cursor

TEST_F(InputTest, CursorMovesWrapToTheSamePartOfTheNeighbouringSystem) {
    // With two parts, rows 2 and 3 are the second system. Going back from its first part lands on
    // row 2 - 2 = 0, and going on from row 1 lands on 1 + 2 = 3. The column before the first note
    // column is a valid place for the cursor.
    const int F = m().FirstNoteColumn, L = m().ColumnLimit;
    const struct {
        int voices, column, row;
        const char* word;
        int wantColumn, wantRow;
    } cases[] = {
        {2, F, 2, "回头", L, 0},         // back over the start of a system into the part's previous one
        {1, F, 0, "回头", F - 1, 0},     // the first system has nothing before it
        {1, F - 1, 0, "回头", F - 1, 0}, // and a second press changes nothing
        {2, L, 1, "向后", F, 3},         // forward past the end into the next system
        {1, 30, 2, "大回头", F, 2},
        {1, 30, 0, "上一行", 30, 0},
        {1, 30, 2, "上一行", 30, 1},
        {3, 30, 1, "下一行", 30, 2},     // one display row, not one system
        {1, 30, 1, "暂停", 30, 1},
        {1, 30, 1, "打开节拍器", 30, 1},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so a scroll or a farthest column from the last one cannot
        // decide this one.
        SetUp();
        parts(c.voices);
        inputWindow().setCursor(c.column, c.row);
        光标控制(QString::fromUtf8(c.word));
        EXPECT_EQ(cursor(), std::make_pair(c.wantColumn, c.wantRow)) << c.word << " from " << c.column << "," << c.row;
    }
}

TEST_F(InputTest, CursorFarthestColumnSwitchesAndScrolling) {
    inputWindow().setCursor(40, 0);
    // The pause word moves nothing, but the handler notes column 40 as the farthest reached.
    光标控制(QStringLiteral("暂停"));
    jpzysr_Click();  // the mode changes; the farthest column stays
    inputWindow().setCursor(10, 2);
    // Goes to the farthest column and not to the end of the line: from column 10 on row 2 it lands
    // on 40, although that was reached on row 0.
    光标控制(QStringLiteral("大向后"));
    EXPECT_EQ(cursor(), std::make_pair(40, 2));

    光标控制(QStringLiteral("停止节拍器"));
    EXPECT_EQ(S(S::AccompOff), 1);
    光标控制(QStringLiteral("打开节拍器"));
    EXPECT_EQ(S(S::AccompOff), 0);
    // Read first, because the word switches the spacing whatever it was; the second call must
    // bring this value back.
    const float spacing = S(S::CompactSpacing);
    光标控制(QStringLiteral("输入音符间距方式"));
    EXPECT_NE(S(S::CompactSpacing), spacing);
    光标控制(QStringLiteral("输入音符间距方式"));
    EXPECT_EQ(S(S::CompactSpacing), spacing);

    // Down from the last visible row: the new row becomes the first shown.
    inputWindow().setCursor(10, 3);
    // Rows 0 to 3 are in view, so row 4 lies just below them.
    光标控制(QStringLiteral("下一行"));
    EXPECT_EQ(cursor(), std::make_pair(10, 4));
    EXPECT_EQ(S(S::FirstVisibleRow), 4);
    EXPECT_EQ(toolWindow().scrollValue, 4);
    // A row out of view is scrolled to by any word.
    S(S::FirstVisibleRow) = 0;
    // The cursor is still on row 4 and the view has been set back to 0. The pause word leaves the
    // cursor alone, yet the view follows.
    光标控制(QStringLiteral("暂停"));
    EXPECT_EQ(S(S::FirstVisibleRow), 4);
}

TEST_F(InputTest, CursorPastTheLastLineGrowsTheScoreAndStopsAtTheMapsEnd) {
    // A note to be found again afterwards, so growing the score must keep what it holds.
    at(10, 23, 3).Code = CellCode::Note;
    const int maxBefore = m().ScrollBarMax;
    // Row 15 is the last line. Stepping to 16 adds a block of 16 lines: LastLine becomes 31 and
    // ScrollBarMax rises by 16.
    inputWindow().setCursor(10, 15);
    光标控制(QStringLiteral("下一行"));
    EXPECT_EQ(cursor(), std::make_pair(10, 16));
    EXPECT_EQ(S(S::LastLine), 31);
    EXPECT_EQ(m().ScrollBarMax, maxBefore + 16);
    // The grid has to reach 16 lines past the scroll limit, so that the rows seen at the very
    // bottom exist.
    EXPECT_GE(m().ScoreGrid.lastLine(), m().ScrollBarMax + 16);
    EXPECT_EQ(code(10, 23, 3), CellCode::Note);

    // The last display row has no row below it.
    inputWindow().setCursor(10, 1999);
    // The maps end at display row 1999, so the step must be refused and not read past them.
    光标控制(QStringLiteral("下一行"));
    EXPECT_EQ(cursor().second, 1999);
}

// ---------------------------------------------------------------------------
// Keyboard

TEST_F(InputTest, ShortcutKeysChooseToolsOnRelease) {
    const struct {
        int code;
        const char* key;
        int setting;
        float value;
    } cases[] = {
        {81, "a8", T::OctaveChoice, 2},   {87, "a7", T::OctaveChoice, 1},   {82, "a9", T::OctaveChoice, 3},
        {84, "a10", T::OctaveChoice, 4},  {89, "a56", T::OctaveChoice, 6},  {90, "a22", T::DurationChoice, 2},
        {88, "a21", T::DurationChoice, 1}, {86, "a82", T::DurationChoice, 4}, {66, "a67", T::DurationChoice, 5},
        {78, "a68", T::DurationChoice, 6}, {77, "a23", T::DurationChoice, 3}, {76, "a39", S::TieMarkState, 2},
        {186, "a11", S::SlurMarkState, 2}, {222, "a12", S::TupletMarkState, 2}, {219, "a13", S::CurrentTool, 52},
        {188, "a27", S::TextLineInsertMode, 1}, {190, "a51", S::TextLineDeleteMode, 1},
        {73, "a26", S::BlockSelectState, 2}, {79, "a49", S::PasteState, 1}, {80, "a50", S::PasteState, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        // The press alone must choose nothing, since outside the jianpu mode the shortcuts wait
        // for the release.
        Form_KeyDown(c.code, 0);
        EXPECT_FALSE(pressed(c.key)) << "a key acts on release: " << c.code;
        // The second argument is the shift state, where 1 is Shift.
        Form_KeyUp(c.code, 1);
        EXPECT_FALSE(pressed(c.key)) << "not while Shift is held: " << c.code;
        Form_KeyUp(c.code, 0);
        EXPECT_TRUE(pressed(c.key)) << c.code;
        EXPECT_EQ(S(c.setting), c.value) << c.code;
    }
}

TEST_F(InputTest, DigitsAndLettersChooseTheSameDegrees) {
    const int digits[] = {49, 50, 51, 52, 53, 54, 55};
    const int letters[] = {65, 83, 68, 70, 71, 72, 74};
    // A degree is one bit: the first key gives 1, the fifth 16 and the seventh 64. The rest has
    // 128, the next bit.
    const int bits[] = {1, 2, 4, 8, 16, 32, 64};
    for (int i = 0; i < 7; ++i)
        for (int code : {digits[i], letters[i]}) {
            // Another tool is chosen first, so the check for tool 1 shows that a degree key goes
            // back to entering notes.
            tool(52);
            Form_KeyUp(code, 0);
            EXPECT_EQ(editHost().currentDegree(), bits[i]) << code;
            EXPECT_EQ(S(S::CurrentTool), 1) << code;
        }
    for (int code : {75, 192}) {
        // Set to 4 before each key, so the second key has to choose the rest by itself.
        editHost().setCurrentDegree(4);
        Form_KeyUp(code, 0);
        EXPECT_EQ(editHost().currentDegree(), 128) << code;
    }
    editHost().setCurrentDegree(4);
    Form_KeyUp(56, 0);  // the digit 8 does nothing in the normal mode
    EXPECT_EQ(editHost().currentDegree(), 4);
}

TEST_F(InputTest, PressedButtonsStayAndReleaseKeysClearTheGroup) {
    Form_KeyUp(81, 0);
    Form_KeyUp(81, 0);  // a second Q does not release a8
    EXPECT_TRUE(pressed("a8"));
    EXPECT_EQ(S(T::OctaveChoice), 2);
    // Key 69 releases the whole octave group, and key 67 below does the same for the durations.
    Form_KeyUp(69, 0);
    EXPECT_FALSE(pressed("a8"));
    EXPECT_EQ(S(T::OctaveChoice), 0);
    Form_KeyUp(78, 0);
    Form_KeyUp(67, 0);
    EXPECT_FALSE(pressed("a68"));
    EXPECT_EQ(S(T::DurationChoice), 0);
}

TEST_F(InputTest, KeysGoWhereTheEntryModeSends) {
    // Computer-keyboard entry: arrows move the cursor on press and are passed on too.
    S(S::InstantConvert) = 1;
    inputWindow().setCursor(10, 0);
    Form_KeyDown(39, 0);
    EXPECT_EQ(cursor(), std::make_pair(11, 0));
    Form_KeyDown(81, 0);
    // Four keys are released but two are passed on: 8 and 45 are held back. Passing on also keeps
    // the shortcut for 81 from acting.
    for (int k : {81, 8, 45, 39}) Form_KeyUp(k, 0);
    EXPECT_EQ(input_->forwarded, (std::vector<std::pair<char, int>>{{'d', 39}, {'d', 81}, {'u', 81}, {'u', 39}}));
    EXPECT_FALSE(pressed("a8"));

    // MIDI-keyboard entry: presses move the cursor only; releases are shortcuts.
    SetUp();
    S(S::CursorKeysOnly) = 1;
    inputWindow().setCursor(10, 0);
    // Key 8 steps back from column 10 to 9. Key 81 is a shortcut and has to wait for its release.
    Form_KeyDown(8, 0);
    Form_KeyDown(81, 0);
    EXPECT_EQ(cursor(), std::make_pair(9, 0));
    EXPECT_FALSE(pressed("a8"));
    Form_KeyUp(81, 0);
    EXPECT_TRUE(pressed("a8"));

    // The jianpu input mode: releases do nothing at all.
    SetUp();
    // The mode turns the rule round: shortcuts act on the press and the release is ignored.
    toolWindow().setInputModeOn(true);
    Form_KeyUp(81, 0);
    EXPECT_FALSE(pressed("a8"));
    Form_KeyDown(81, 0);
    EXPECT_TRUE(pressed("a8"));
}

// ---------------------------------------------------------------------------
// Jianpu input mode

class JianpuMode : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Entered through the button's handler and not by setting the flag, because the handler
        // also puts the cursor on the first note column. The ASSERT shows that the mode is on even
        // when a test calls SetUp again.
        jpzysr_Click();
        ASSERT_TRUE(toolWindow().inputModeOn());
    }
    void keys(std::initializer_list<int> codes) {
        // Key presses without releases, as this mode acts on the press.
        for (int c : codes) Form_KeyDown(c, 0);
    }
};

TEST_F(JianpuMode, NoteKeysEnterAtTheCursorAndAdvanceByTheLength) {
    // The cursor starts at F and goes through F + 4, F + 6, F + 10, F + 11, F + 15 and F + 19. A
    // plain note takes four columns, one shortening line two, and three lines one.
    const int F = m().FirstNoteColumn;
    ASSERT_EQ(cursor(), std::make_pair(F, 0));
    keys({53});
    EXPECT_EQ(code(F, 23, 0), CellCode::Note);
    EXPECT_EQ(at(F, 23, 0).Degree, 16);
    EXPECT_EQ(cursor().first, F + 4);
    keys({88, 53});  // X: one shortening line, for this note only
    EXPECT_EQ(code(F + 4, 24, 0), CellCode::DurationLine1);
    EXPECT_EQ(cursor().first, F + 6);
    EXPECT_FALSE(pressed("a21"));
    // The shortening line was used up by the note before, so this one is plain and four columns
    // wide.
    keys({53});
    EXPECT_EQ(code(F + 6, 24, 0), 0);
    EXPECT_EQ(cursor().first, F + 10);
    keys({77, 97});  // M and numeric pad 1
    EXPECT_EQ(code(F + 10, 24, 0), CellCode::DurationLine3);
    EXPECT_EQ(at(F + 10, 23, 0).Degree, 1);
    EXPECT_EQ(cursor().first, F + 11);
    keys({87, 74});  // W and J: degree 7 an octave up
    EXPECT_EQ(at(F + 11, 23, 0).Degree, 64);
    EXPECT_EQ(code(F + 11, 22, 0), CellCode::OctaveUp1);
    EXPECT_EQ(S(T::OctaveChoice), 0);
    EXPECT_FALSE(pressed("a7"));
    keys({56});  // 8: the rest
    EXPECT_EQ(at(F + 15, 23, 0).Degree, 128);
    // Key 192 chooses the rest in normal entry and 219 chooses tool 52. In this mode both do
    // nothing, and the cursor stays where the rest left it.
    keys({192, 219});  // nothing in this mode
    EXPECT_EQ(cursor().first, F + 19);
    EXPECT_NE(S(S::CurrentTool), 52);
}

TEST_F(JianpuMode, AdvanceFollowsDurationAndSpacing) {
    // Lengthened notes take half the room in compact spacing: 8, 12 and 16 columns become 4, 6 and
    // 8. A plain note shrinks from 4 columns to 1, and one shortening line keeps its 2.
    const struct {
        int durationKey;  // 0: none
        bool compact;
        int advance;
    } cases[] = {{0, false, 4}, {88, false, 2}, {90, false, 1}, {77, false, 1}, {86, false, 8},
                 {66, false, 12}, {78, false, 16}, {0, true, 1}, {88, true, 2}, {86, true, 4},
                 {66, true, 6}, {78, true, 8}};
    for (const auto& c : cases) {
        SetUp();
        // Set after SetUp, which starts from default settings.
        S(S::CompactSpacing) = c.compact ? 1 : 0;
        inputWindow().setCursor(10, 1);
        if (c.durationKey) keys({c.durationKey});
        keys({49});
        EXPECT_EQ(cursor(), std::make_pair(10 + c.advance, 1)) << c.durationKey << " " << c.compact;
        // The chosen duration is good for one note and is cleared after the entry.
        EXPECT_EQ(S(T::DurationChoice), 0);
    }
}

TEST_F(JianpuMode, BarSignsWrapsGatesAndArrows) {
    // A bar-row sign in the cursor's column: the note goes one column on.
    at(20, 35, 0).Code = CellCode::BarLine;
    inputWindow().setCursor(20, 0);
    keys({49});
    EXPECT_EQ(code(20, 23, 0), 0);
    EXPECT_EQ(code(21, 23, 0), CellCode::Note);
    // The note moved on to column 21, and the advance of 4 counts from there: 21 + 4 = 25.
    EXPECT_EQ(cursor().first, 25);

    // The end of a system: the cursor goes on in the next one.
    inputWindow().setCursor(m().ColumnLimit - 2, 0);
    // The advance of 4 from two columns before the limit runs past it. The note's leftover width
    // is not carried over; the cursor starts the next row at its first note column.
    keys({49});
    EXPECT_EQ(cursor(), std::make_pair(m().FirstNoteColumn, 1));

    // With the gate shut nothing is written, but the cursor still moves and the buttons are released.
    editClick().EditGate = 1;
    inputWindow().setCursor(30, 2);
    // Key 81 chooses an octave that the refused note would have used, so its release can be
    // checked.
    keys({81, 49});
    EXPECT_EQ(code(30, 23, 2), 0);
    EXPECT_EQ(cursor(), std::make_pair(34, 2));
    EXPECT_FALSE(pressed("a8"));
    editClick().EditGate = 0;

    // Two steps left and one right take column 34 to 33; one row up and one down cancel out.
    keys({37, 37, 38, 39, 40});
    EXPECT_EQ(cursor(), std::make_pair(33, 2));

    // A cursor row below the shown rows scrolls the view before the entry.
    inputWindow().setCursor(10, 6);
    keys({49});
    EXPECT_EQ(S(S::FirstVisibleRow), 6);
    EXPECT_EQ(code(10, 23, 6), CellCode::Note);
}

TEST_F(JianpuMode, NumericPadCyclesOctavesAndDurations) {
    // Seven values and then the first again. The choice is 0 at the start, yet the first press
    // gives 5 and not the 3 that follows 0 in the list, so the cycle keeps its own position.
    const float octaves[] = {5, 2, 1, 0, 3, 4, 6, 5};
    for (float want : octaves) {
        keys({106});
        EXPECT_EQ(S(T::OctaveChoice), want);
    }
    EXPECT_TRUE(pressed("a55"));
    SetUp();
    // Runs the same cycle backwards, so from a fresh start it gives the last value, 6, and then 4.
    keys({111});
    EXPECT_EQ(S(T::OctaveChoice), 6);
    EXPECT_TRUE(pressed("a56"));
    keys({111});
    EXPECT_EQ(S(T::OctaveChoice), 4);
    EXPECT_FALSE(pressed("a56"));

    // Key 107 goes forward and ends back at 3. One step back with key 109 passes the end of the
    // cycle and gives 6.
    const float durations[] = {3, 2, 1, 0, 4, 5, 6, 3};
    for (float want : durations) {
        keys({107});
        EXPECT_EQ(S(T::DurationChoice), want);
    }
    keys({109});
    EXPECT_EQ(S(T::DurationChoice), 6);
}

// ---------------------------------------------------------------------------
// Mouse

TEST_F(InputTest, AClickEntersAndOnlyADragSoundsThePress) {
    editHost().setCurrentDegree(1);
    Form_MouseDown(1, 0, xOf(10), yOf(23));
    EXPECT_TRUE(notesSent().empty()) << "a plain press sounds nothing";
    // The press stores the message that will end the preview, although nothing sounds yet. The
    // release needs it once a drag has started the note.
    EXPECT_EQ(m().SessionVariants[29].toUInt(), off(60));
    Form_MouseUp(1, 0, xOf(10), yOf(23));
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
    EXPECT_EQ(at(10, 23, 0).Degree, 1);

    // Press, drag along the note row, release: the preview sounds on the move and ends on release.
    SetUp();
    editHost().setCurrentDegree(1);
    S(T::OctaveChoice) = 5;
    Form_MouseDown(1, 0, xOf(12), yOf(23));
    Form_MouseMove(1, 0, xOf(12) + 5, yOf(23));
    // Octave choice 5 is three octaves up: 60 + 36 = 96. Moving by 5 twips stays inside the same
    // cell.
    EXPECT_EQ(noteOns(), std::vector<uint32_t>{on(96)});
    // The count before the release is the index of the first message after it, which must be the
    // note off.
    const size_t before = notesSent().size();
    Form_MouseUp(1, 0, xOf(12) + 5, yOf(23));
    EXPECT_EQ(notesSent().at(before), off(96));
    EXPECT_EQ(code(12, 23, 0), CellCode::Note);

    // The rest sends nothing, but the release still edits.
    SetUp();
    // 128 is the rest, which has no pitch to play.
    editHost().setCurrentDegree(128);
    Form_MouseDown(1, 0, xOf(14), yOf(23));
    Form_MouseMove(1, 0, xOf(14), yOf(23));
    EXPECT_TRUE(notesSent().empty());
    Form_MouseUp(1, 0, xOf(14), yOf(23));
    EXPECT_EQ(at(14, 23, 0).Degree, 128);
}

TEST_F(InputTest, PercussionAndMutedPreviews) {
    S(S::DrumFlag(0)) = 1;
    // For a drum part the program number is used as the key, so 38 replaces the pitch 60, and the
    // notes go to channel index 9.
    S(S::PartProgram(0)) = 38;
    editHost().setCurrentDegree(1);
    Form_MouseDown(1, 0, xOf(10), yOf(23));
    Form_MouseMove(1, 0, xOf(10), yOf(23));
    Form_MouseMove(1, 0, xOf(10), yOf(23));
    // Each of the two moves ends the drum note with velocity 0 before it strikes again, which
    // makes four messages.
    EXPECT_EQ(notesSent(), (std::vector<uint32_t>{on(38, 9, 0), on(38, 9), on(38, 9, 0), on(38, 9)}));

    SetUp();
    S(S::SoundFollowOff) = 1;
    editHost().setCurrentDegree(1);
    Form_MouseDown(1, 0, xOf(10), yOf(23));
    Form_MouseMove(1, 0, xOf(10), yOf(23));
    // The message is still sent with sound off, but its velocity 0 keeps it silent.
    EXPECT_EQ(noteOns(), std::vector<uint32_t>{on(60, 0, 0)});
}

TEST_F(InputTest, DraggingAwayFromTheNoteRowPicksDegreeAndOctave) {
    // Above the note, 21 - row is split by 7 into octave and degree: row 16 gives 5, bit 32, and
    // row 2 gives 19 = 2 * 7 + 5, bit 32 in octave choice 2. Below it, 25 - row runs down from the
    // seventh degree: row 25 is bit 64 and row 31 bit 1, both in choice 3, and row 32 begins
    // choice 4.
    const struct {
        int row;
        const char* degreeKey;
        int degree;
        float octave;
    } cases[] = {
        {21, "a31", 1, 0}, {16, "a36", 32, 0}, {15, "a30", 64, 0}, {14, "a31", 1, 1}, {7, "a31", 1, 2},
        {2, "a36", 32, 2}, {25, "a30", 64, 3}, {31, "a31", 1, 3}, {32, "a30", 64, 4},
    };
    for (const auto& c : cases) {
        SetUp();
        S(T::OctaveChoice) = 1;  // a pick near the row clears an octave chosen before
        toolWindow().setPressed(QStringLiteral("a7"), true);
        Form_MouseDown(1, 0, xOf(10), yOf(23));
        Form_MouseMove(1, 0, xOf(10), yOf(c.row));
        EXPECT_EQ(editHost().currentDegree(), c.degree) << c.row;
        EXPECT_TRUE(pressed(c.degreeKey)) << c.row;
        EXPECT_EQ(S(T::OctaveChoice), c.octave) << c.row;
        EXPECT_EQ(S(I::DragPicked), 1) << c.row;
        if (c.octave == 0) EXPECT_FALSE(pressed("a7"));
    }
    // Rows 22 and 24 choose nothing; the option and symbol tools switch the pick off.
    for (int row : {22, 24}) {
        SetUp();
        // A known degree, so a pick by the rows next to the note would show.
        editHost().setCurrentDegree(4);
        Form_MouseDown(1, 0, xOf(10), yOf(23));
        Form_MouseMove(1, 0, xOf(10), yOf(row));
        EXPECT_EQ(editHost().currentDegree(), 4) << row;
    }
    SetUp();
    S(S::SlideSelectOff) = 1;
    // No degree was chosen here; 4 is what a fresh start leaves.
    Form_MouseDown(1, 0, xOf(10), yOf(23));
    Form_MouseMove(1, 0, xOf(10), yOf(21));
    EXPECT_EQ(editHost().currentDegree(), 4);
    // Without the left button held nothing is picked.
    SetUp();
    // Button state 0 and no press before it, so this is plain hovering.
    Form_MouseMove(0, 0, xOf(10), yOf(21));
    EXPECT_EQ(editHost().currentDegree(), 4);
    EXPECT_EQ(S(I::DragPicked), 0);
}

TEST_F(InputTest, RightAndMiddleReleasesCycleDurationsAndDegrees) {
    // The right button goes through 4, 1, 2 and 0 and then starts again. Durations 3, 5 and 6 are
    // not in this cycle.
    const float durations[] = {4, 1, 2, 0, 4};
    for (float want : durations) {
        Form_MouseDown(2, 0, xOf(10), yOf(23));
        Form_MouseUp(2, 0, xOf(10), yOf(23));
        EXPECT_EQ(S(T::DurationChoice), want);
    }
    EXPECT_EQ(code(10, 23, 0), 0) << "a right click edits nothing";
    EXPECT_EQ(S(S::Modified), 1);

    SetUp();
    tool(52);
    // From another tool the right release goes back to tool 1 and takes its first duration, 4, in
    // the same step; a82 is the button for it.
    Form_MouseUp(2, 0, xOf(10), yOf(23));
    EXPECT_EQ(S(S::CurrentTool), 1);
    EXPECT_EQ(editHost().currentDegree(), 4);
    EXPECT_TRUE(pressed("a82"));

    SetUp();
    // The middle button starts at the second degree and comes to the first one last. The rest,
    // 128, is left out.
    const int degrees[] = {2, 4, 8, 16, 32, 64, 1, 2};
    for (int want : degrees) {
        Form_MouseUp(4, 0, xOf(10), yOf(23));
        EXPECT_EQ(editHost().currentDegree(), want);
    }
    // A pressed degree button: only the cycle moves.
    SetUp();
    // A degree chosen by button wins over the middle button, but the cycle still moves on to 2.
    toolWindow().setPressed(QStringLiteral("a32"), true);
    editHost().setCurrentDegree(8);
    Form_MouseUp(4, 0, xOf(10), yOf(23));
    EXPECT_EQ(editHost().currentDegree(), 8);
    EXPECT_EQ(inputState().MiddleCycle, 2);
}

TEST_F(InputTest, DoubleClickErasesTheNoteWithItsMarks) {
    S(T::OctaveChoice) = 1;
    S(T::DurationChoice) = 1;
    Form_MouseDown(1, 0, xOf(10), yOf(23));
    Form_MouseUp(1, 0, xOf(10), yOf(23));
    ASSERT_EQ(code(10, 23, 0), CellCode::Note);
    ASSERT_EQ(code(10, 22, 0), CellCode::OctaveUp1);
    // The state just after the entry, which the erasure below is measured against.
    const int slot = undoSlot();
    const int16_t filled = code(10, Row::FillCounter, 0);
    const int records = currentUndoStep().Count;
    // The entry has already marked the score as modified, so the flag is cleared to see the
    // erasure set it.
    S(S::Modified) = 0;
    Form_DblClick();
    // A double click ends with one more release. It must not enter the note again.
    Form_MouseUp(1, 0, xOf(10), yOf(23));  // the second release, with no press of its own
    EXPECT_EQ(code(10, 23, 0), 0);
    EXPECT_EQ(code(10, 22, 0), 0);
    EXPECT_EQ(code(10, 24, 0), 0);
    EXPECT_EQ(code(10, Row::FillCounter, 0), filled - 1);
    // The erasure adds its four records to the step of the entry and does not open a new one,
    // unlike the eraser tool.
    EXPECT_EQ(undoSlot(), slot);
    EXPECT_EQ(currentUndoStep().Count, records + 4);  // counter, note and both marks
    EXPECT_EQ(S(S::Modified), 1);

    // After a right press the double click does nothing.
    Form_MouseDown(1, 0, xOf(12), yOf(23));
    Form_MouseUp(1, 0, xOf(12), yOf(23));
    // The double click handler is given no button, so it has to go by the last press.
    Form_MouseDown(2, 0, xOf(12), yOf(23));
    Form_DblClick();
    EXPECT_EQ(code(12, 23, 0), CellCode::Note);
}

// ---------------------------------------------------------------------------
// Pointer tracking

TEST_F(InputTest, SpriteShowsFromTheSecondMoveAndSkipsOneAfterARepaint) {
    Form_MouseMove(2, 0, 1111, 1111);
    EXPECT_TRUE(input_->sprites.empty());
    // Marked as valid by hand, because an invalid patch makes the next move skip the sprite.
    S(S::CursorPatchInvalid) = 0;
    Form_MouseMove(0, 0, xOf(10), yOf(20));
    ASSERT_EQ(input_->sprites.size(), 1u);
    EXPECT_EQ(input_->sprites[0].glyph, m().CursorGlyph);
    // Twips become pixels by dividing by 15, with halves rounded to even.
    EXPECT_EQ(input_->sprites[0].x, static_cast<int>(roundHalfEven(ColumnToX(10, 0) / 15.0)));
    EXPECT_EQ(S(I::SpriteHalfWidth), 8);
    // The test's services record this call and do nothing else, so the flag has to be set by hand
    // on the next line.
    services().Drawwn(0);
    S(S::CursorPatchInvalid) = 1;  // what a repaint leaves
    Form_MouseMove(0, 0, xOf(11), yOf(20));
    Form_MouseMove(0, 0, xOf(12), yOf(20));
    ASSERT_EQ(input_->sprites.size(), 3u);
    // The first move after the repaint passes a negative glyph, and the second shows the cursor
    // glyph again.
    EXPECT_LT(input_->sprites[1].glyph, 0);
    EXPECT_EQ(input_->sprites[2].glyph, m().CursorGlyph);
    EXPECT_EQ(S(I::PointerX), static_cast<float>(xOf(12)));
    Fanfuback();
    // Restoring the background leaves no valid patch, so it must not be put back a second time.
    EXPECT_EQ(S(S::CursorPatchInvalid), 1);
}

TEST_F(InputTest, SpriteGlyphVariantsRowPinAndPointerWarp) {
    // The two tools change their glyph at the note row: 327 has 97 down to row 23 and 82 below it,
    // while 329 has 82 above and 98 below.
    const struct {
        int tool, row, glyph;
    } variants[] = {{327, 20, 97}, {327, 23, 97}, {327, 26, 82}, {329, 20, 82}, {329, 26, 98}};
    for (const auto& v : variants) {
        tool(v.tool);
        Form_MouseMove(0, 0, xOf(10), yOf(v.row));
        EXPECT_EQ(m().CursorGlyph, v.glyph) << v.tool << " " << v.row;
    }

    // Set by hand, so the next move shows the sprite whatever the moves in the loop above have
    // left.
    S(I::SpriteMoves) = 2;
    S(S::CursorPatchInvalid) = 0;
    S(S::SlurMarkState) = 1;
    S(S::SpanStartRow) = 20;
    Form_MouseMove(0, 0, xOf(15), yOf(28));
    ASSERT_FALSE(input_->sprites.empty());
    // The pointer is on row 28, but an open span holds the sprite on its start row, 20. The column
    // still follows the pointer.
    EXPECT_EQ(input_->sprites.back().y, static_cast<int>(roundHalfEven(LayerToY(20, 0) / 15.0)));
    EXPECT_EQ(input_->sprites.back().x, static_cast<int>(roundHalfEven(ColumnToX(15, 0) / 15.0)));

    S(S::PickJoinPoint) = 1;
    Form_MouseMove(0, 0, 300, 3000);
    ASSERT_TRUE(input_->warpedTo);
    // The height is kept, 3000 / 15 = 200 pixels, while the x position is moved to the first note
    // column at 8 pixels a column.
    EXPECT_EQ(input_->warpedTo->topLeft(), QPoint(8 * m().FirstNoteColumn, 200));

    // During live MIDI-keyboard entry the pointer is not followed.
    const size_t shown = input_->sprites.size();
    // Switched off here to show that a move leaves it off during live entry, and that the first
    // move after that mode ends turns it on again.
    toolWindow().setKeyPreview(false);
    S(S::CursorKeysOnly) = 1;
    Form_MouseMove(0, 0, xOf(20), yOf(20));
    EXPECT_EQ(input_->sprites.size(), shown);
    EXPECT_FALSE(toolWindow().keyPreview);
    S(S::CursorKeysOnly) = 0;
    Form_MouseMove(0, 0, xOf(20), yOf(20));
    EXPECT_TRUE(toolWindow().keyPreview);
}

}  // namespace
