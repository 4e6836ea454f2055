#include "edit_test_support.h"

#include "editing/toolcommands.h"
#include "platform/dialogs.h"

using namespace lumi;

namespace {

// The window keeps its states in the default's maps; the key chooser answers 7.
struct KeyDialogs : edittest::ScriptedDialogs {
    int keysAsked = 0, pickerShown = 0;
    int chooseKey() override {
        ++keysAsked;
        // Differs from the degree 4 set in SetUp, so a current degree of 7 can only have come from
        // this chooser.
        return 7;
    }
    void showJumpPicker() override { ++pickerShown; }
};

class ToolCommandsTest : public edittest::EditTest {
protected:
    // The buttons are set directly on the window and not through press(), so no command runs. The
    // degree and the palette flag therefore have to be set by hand to agree with them.
    void SetUp() override {
        EditTest::SetUp();
        keyDialogs_ = std::make_shared<KeyDialogs>();
        setToolDialogs(keyDialogs_);
        window_ = std::make_shared<ToolWindow>();
        setToolWindow(window_);
        resetToolState();
        fileDialogs_ = std::make_shared<lumi::ScriptedDialogs>();
        setDialogs(fileDialogs_);
        // The window's load: the note tool "a33" and the common-symbols page.
        editHost().setCurrentDegree(4);
        window_->setPressed(QStringLiteral("a33"), true);
        S(S::PaletteFlag0) = 1;
        window_->setPressed(QStringLiteral("a100"), true);
    }
    // The window, handler and dialogs are installed outside the fixture and have to be taken out
    // again. The transport handler matters most: a test may let it capture its own locals by
    // reference.
    void TearDown() override {
        setToolWindow(nullptr);
        setTransportHandler(nullptr);
        setDialogs(nullptr);
        EditTest::TearDown();
    }
    // Takes the same way as a button: the number in the key's name picks the command from
    // ToolbarKeyTable, so a wrong table entry fails here as well.
    void press(const char* key) {
        const QString k = QString::fromLatin1(key);
        DoToolButton(k, model().ToolbarKeyTable[toolKeyNumber(k)]);
    }
    bool pressed(const char* key) const { return window_->isPressed(QString::fromLatin1(key)); }
    bool enabled(const char* key) const { return window_->isButtonEnabled(QString::fromLatin1(key)); }
    QString savedKey() const { return toolState().Saved.Key; }
    // Strips are listed in ascending order, so tests can compare the result directly with a fixed
    // list.
    std::vector<int> visibleStrips() const {
        std::vector<int> v;
        for (int t = 3; t <= 14; ++t)
            if (window_->isStripVisible(t)) v.push_back(t);
        return v;
    }
    // An undo step that wrote `code` into a cell, as the first half of a mark does.
    void recordedEdit(int column, int16_t code) {
        // The step is opened and the cell joined to it before the write, so undo returns the code
        // from before it, normally 0. Each call makes one step of its own.
        DoCtrlz();
        joinCell(column, 16, 0);
        at(column, 16, 0).Code = code;
    }

    std::shared_ptr<KeyDialogs> keyDialogs_;
    std::shared_ptr<ToolWindow> window_;
    std::shared_ptr<lumi::ScriptedDialogs> fileDialogs_;
};

// ---------------------------------------------------------------------------
// Every tool key sets its tool.

struct ToolCase {
    const char* key;
    int tool, glyph, mode;
    int degree;          // -1: not the note tool
    int hx, hy;          // -1: the previous offset stays
    // Mode-9 marks set no tool code; their key arms one of the five mark states instead.
    int armed;           // the Settings index armed with 2, or 0
};

// For the palette keys in the table the tool code is the key number plus 900: "a76" gives 976 and
// "a205" gives 1105. The note keys share tool 1 and differ in degree and glyph.
TEST_F(ToolCommandsTest, EveryToolKeySetsItsToolGlyphModeAndOffset) {
    const ToolCase cases[] = {
        {"a31", 1, 35, 0, 1, 4, 6, 0},         {"a32", 1, 36, 0, 2, 5, 17, 0},
        {"a34", 1, 38, 0, 8, 5, 17, 0},        {"a30", 1, 41, 0, 64, 5, 17, 0},
        {"a37", 1, 34, 0, 128, 5, 17, 0},      {"a87", 1, 120, 0, 1, 4, 6, 0},
        {"a13", 52, 114, 0, -1, 1, 16, 0},     {"a14", 341, 56, 0, -1, 5, 4, 0},
        {"a15", 42, 96, 0, -1, -1, -1, 0},     {"a16", 300, 88, 0, -1, 2, 2, 0},
        {"a18", 54, 119, 0, -1, -1, -1, 0},    {"a29", 53, 119, 0, -1, -1, -1, 0},
        {"a38", 305, 87, 0, -1, 4, 1, 0},      {"a41", 209, 109, 0, -1, -1, -1, 0},
        {"a43", 329, 82, 0, -1, -1, -1, 0},    {"a46", 201, 53, 0, -1, 3, 9, 0},
        {"a61", 141, 114, 0, -1, 1, 13, 0},    {"a62", 142, 114, 0, -1, 8, 13, 0},
        {"a63", 145, 114, 0, -1, 7, 8, 0},     {"a64", 144, 114, 0, -1, 7, 8, 0},
        {"a66", 147, 114, 0, -1, 2, 12, 0},    {"a81", 151, 114, 0, -1, 7, 8, 0},
        {"a75", 152, 78, 0, -1, 3, 3, 0},      {"a69", 203, 55, 0, -1, 6, 4, 0},
        {"a70", 202, 54, 0, -1, 5, 9, 0},      {"a71", 204, 52, 0, -1, 3, 7, 0},
        {"a76", 976, 120, 0, -1, -1, -1, 0},   {"a77", 977, 120, 0, -1, -1, -1, 0},
        {"a101", 1001, 59, 0, -1, -1, -1, 0},  {"a205", 1105, 0, 0, -1, -1, -1, 0},
        {"a11", 0, 120, 9, -1, -1, -1, S::SlurMarkState},
        {"a12", 0, 120, 9, -1, -1, -1, S::TupletMarkState},
        {"a39", 0, 120, 9, -1, -1, -1, S::TieMarkState},
        {"a73", 0, 120, 9, -1, -1, -1, S::SpanMarkState},
        {"a74", 0, 120, 9, -1, -1, -1, S::SystemBracketState},
    };
    // The fixture is not rebuilt between rows, so whatever a row depends on is put back to a known
    // value first.
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.key);
        // No row expects -7, so a key that leaves the offset alone can be told from one that sets
        // it.
        toolState().CursorHotspotX = -7;
        toolState().CursorHotspotY = -7;
        // The remembered tool goes back to its default, whose key "a33" is what the mark rows must
        // still find after the press.
        toolState().Saved = SavedTool{};
        // A code that no row uses, so even the marks, which expect 0, have to write the setting.
        S(S::CurrentTool) = 77;
        // All five marks are armed beforehand; a key that forgets to cancel one leaves its 2
        // behind.
        for (int s : {S::SlurMarkState, S::TupletMarkState, S::TieMarkState, S::SpanMarkState, S::SystemBracketState})
            S(s) = 2;
        press(c.key);
        EXPECT_EQ(m().Settings.whole(S::CurrentTool), c.tool);
        EXPECT_EQ(m().CursorGlyph, c.glyph);
        EXPECT_EQ(m().Settings.whole(S::ToolMode), c.mode);
        if (c.degree >= 0) {
            EXPECT_EQ(editHost().currentDegree(), c.degree);
        }
        EXPECT_EQ(toolState().CursorHotspotX, c.hx < 0 ? -7 : c.hx);
        EXPECT_EQ(toolState().CursorHotspotY, c.hy < 0 ? -7 : c.hy);
        EXPECT_TRUE(pressed(c.key));
        // A tool key cancels every other mark; a mark tool arms its own.
        for (int s : {S::SlurMarkState, S::TupletMarkState, S::TieMarkState, S::SpanMarkState, S::SystemBracketState})
            EXPECT_EQ(m().Settings.whole(s), s == c.armed ? 2 : 0) << s;
        EXPECT_EQ(m().Settings.whole(T::CommandActive), 0);
        // Plain tools become the remembered tool; the two-click marks do not.
        EXPECT_EQ(savedKey(), QString::fromLatin1(c.mode == 0 ? c.key : "a33"));
        if (c.mode == 0) {
            EXPECT_EQ(toolState().Saved.Code, c.tool);
            EXPECT_EQ(toolState().Saved.Glyph, c.glyph);
        }
    }
    // Counted over the whole table, so it also proves that no other key in it opens the picker.
    EXPECT_EQ(keyDialogs_->pickerShown, 1) << "the volta bracket shows the jump-number picker";
}

// The chooser's answer becomes the current degree, which the key tool then carries as note tools
// carry theirs. KeyTarget has to be 0 after the choice.
TEST_F(ToolCommandsTest, KeyToolAsksForTheKeyAndKeepsItForTheToolOrTheScore) {
    press("a42");
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 210);
    EXPECT_EQ(m().CursorGlyph, 120);
    EXPECT_EQ(keyDialogs_->keysAsked, 1);
    EXPECT_EQ(editHost().currentDegree(), 7);
    EXPECT_EQ(m().Settings.whole(S::KeyTarget), 0);
}

// Unlike the two-click marks, which set tool 0, this key changes only mode and glyph: tool 300
// must survive the press.
TEST_F(ToolCommandsTest, ManualGroupingArmsTheRangeAndKeepsTheTool) {
    S(S::CurrentTool) = 300;
    press("a47");
    EXPECT_EQ(m().Settings.whole(S::AutoBeamRangeState), 2);
    EXPECT_EQ(m().Settings.whole(S::ToolMode), 9);
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 300);
    EXPECT_EQ(m().CursorGlyph, 120);
    EXPECT_EQ(savedKey(), "a33");
}

// ---------------------------------------------------------------------------
// Release, press and cancel.

TEST_F(ToolCommandsTest, ToolKeyReleasesOtherToolsButNotTheSwitches) {
    // These buttons are pressed without running their commands, so the test sees only what the
    // tool key releases: tools go up, while latches, switches, pages and transport keys stay.
    for (const char* k : {"a7", "a21", "a100", "a4", "a57", "a31", "a16", "a205", "a85"}) window_->setPressed(QString::fromLatin1(k), true);
    press("a33");
    press("a33");
    EXPECT_TRUE(pressed("a33")) << "a tool is never unselected by clicking it again";
    for (const char* k : {"a31", "a16", "a205"}) EXPECT_FALSE(pressed(k)) << k;
    for (const char* k : {"a7", "a21", "a100", "a4", "a57", "a85"}) EXPECT_TRUE(pressed(k)) << k;
}

// State 1 means that the first click has written something, so each such mark costs one undo;
// state 2 has written nothing and is only cleared. Two marks at 1 and two recorded steps bring
// both cells back to 0.
TEST_F(ToolCommandsTest, ToolKeyUndoesEveryHalfPlacedMarkOnceInOrderAndDisarmsTheRest) {
    recordedEdit(10, 30);  // the tie's first half
    recordedEdit(11, 16);  // the slur's first half
    S(S::SlurMarkState) = 1;
    S(S::TieMarkState) = 1;
    S(S::TupletMarkState) = 2;
    S(S::PasteState) = 2;
    // The key pressed below arms this same state. It must cancel first and arm afterwards, or its
    // own 2 would be wiped out too.
    S(S::BlockSelectState) = 1;
    S(S::MoveModeD) = 1;
    press("a25");
    EXPECT_EQ(code(11, 16, 0), 0);
    EXPECT_EQ(code(10, 16, 0), 0);
    for (int s : {S::SlurMarkState, S::TieMarkState, S::TupletMarkState, S::PasteState, S::MoveModeD})
        EXPECT_EQ(m().Settings.whole(s), 0) << s;
    // The copy mode is armed after the cancel.
    EXPECT_EQ(m().Settings.whole(S::BlockSelectState), 2);
    EXPECT_EQ(m().Settings.whole(S::ClipKind), 1);
}

// None of these keys is a tool, so the half-placed slur keeps state 1 and its written code, and
// the next click can still finish it.
TEST_F(ToolCommandsTest, CommandKeysLeavePendingMarksAndTheToolAlone) {
    recordedEdit(11, 16);
    S(S::SlurMarkState) = 1;
    for (const char* k : {"a48", "a72", "a21", "a7", "a83"}) press(k);
    EXPECT_EQ(m().Settings.whole(S::SlurMarkState), 1);
    EXPECT_EQ(code(11, 16, 0), 16);
    EXPECT_TRUE(pressed("a33"));
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 1);
}

// The first press opens the line toolbar and locks all but its own button, so that the same key
// can end the mode. The button itself never shows as pressed; LineDrawMode holds the state.
TEST_F(ToolCommandsTest, LineDrawKeyReleasesAndCancelsWithoutPressingItself) {
    S(S::SlurMarkState) = 2;
    press("a85");
    EXPECT_FALSE(pressed("a85"));
    EXPECT_FALSE(pressed("a33"));
    EXPECT_EQ(m().Settings.whole(S::SlurMarkState), 0);
    EXPECT_EQ(m().Settings.whole(T::LineDrawMode), 1);
    EXPECT_TRUE(window_->lineToolbar);
    EXPECT_TRUE(enabled("a85"));
    EXPECT_FALSE(enabled("a33"));
    press("a85");
    EXPECT_FALSE(window_->lineToolbar);
    EXPECT_TRUE(enabled("a33"));
    EXPECT_TRUE(enabled("a3"));
    // The unlock goes to the stopped state, not to everything enabled: "a3" is available and "a5"
    // is not.
    EXPECT_FALSE(enabled("a5"));
}

// Reads the digits after the first letter and stops at the first other character, so "a12b" gives
// 12. Without a digit there the number is 0.
TEST_F(ToolCommandsTest, KeyNumbersParseLikeTheirText) {
    EXPECT_EQ(toolKeyNumber(QStringLiteral("a205")), 205);
    EXPECT_EQ(toolKeyNumber(QStringLiteral("a")), 0);
    EXPECT_EQ(toolKeyNumber(QStringLiteral("ax")), 0);
    EXPECT_EQ(toolKeyNumber(QStringLiteral("a12b")), 12);
    // A key without a command runs the common steps only.
    S(S::SlurMarkState) = 2;
    // Command 0 still cancels the armed slur but leaves the current tool at 1.
    DoToolButton(QStringLiteral("a90"), 0);
    EXPECT_EQ(m().Settings.whole(S::SlurMarkState), 0);
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 1);
}

// ---------------------------------------------------------------------------
// Latched groups.

TEST_F(ToolCommandsTest, OctaveKeysAreOneChoiceClearedByTheSameKeyOrTheRest) {
    // The keys share one setting, so a second octave replaces the first; pressing the chosen key
    // again returns it to 0. "a7" gives 1, "a10" gives 4 and "a55" gives 5.
    press("a7");
    EXPECT_EQ(m().Settings.whole(T::OctaveChoice), 1);
    EXPECT_EQ(savedKey(), "a33") << "the octave command is one-shot";
    press("a7");
    EXPECT_EQ(m().Settings.whole(T::OctaveChoice), 0);
    for (const char* k : {"a7", "a8", "a9", "a10", "a55", "a56"}) EXPECT_FALSE(pressed(k)) << k;
    press("a7");
    press("a10");
    EXPECT_EQ(m().Settings.whole(T::OctaveChoice), 4);
    for (const char* k : {"a7", "a8", "a9", "a55", "a56"}) EXPECT_FALSE(pressed(k)) << k;
    EXPECT_TRUE(pressed("a10"));
    press("a55");
    EXPECT_EQ(m().Settings.whole(T::OctaveChoice), 5);
    press("a8");
    // Choosing a note tool drops the octave choice and releases its button, and the note key
    // becomes the remembered tool.
    press("a37");
    EXPECT_EQ(m().Settings.whole(T::OctaveChoice), 0);
    EXPECT_FALSE(pressed("a8"));
    EXPECT_TRUE(pressed("a37"));
    EXPECT_EQ(savedKey(), "a37");
    EXPECT_EQ(m().Settings.whole(T::CommandActive), 0);
}

// Works like the octave group, but a duration is kept beside the tool: CurrentTool stays 1 and
// "a33" stays remembered.
TEST_F(ToolCommandsTest, DurationKeysAreOneChoiceAndKeepTheTool) {
    press("a68");
    press("a21");
    EXPECT_EQ(m().Settings.whole(T::DurationChoice), 1);
    EXPECT_FALSE(pressed("a68"));
    EXPECT_TRUE(pressed("a21"));
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 1);
    // Pairs of key number and expected choice. The choices do not follow the key numbers: 82 comes
    // fourth, ahead of 67 and 68.
    const int values[][2] = {{22, 2}, {23, 3}, {82, 4}, {67, 5}, {68, 6}};
    for (const auto& v : values) {
        // Calls the duration command, number 2, directly, so this loop does not depend on the key
        // table.
        DoToolButton(toolKey(v[0]), 2);
        EXPECT_EQ(m().Settings.whole(T::DurationChoice), v[1]);
    }
    // The loop left choice 6. The first press changes it to 5 and the second, on the same key,
    // clears it.
    press("a67");
    press("a67");
    EXPECT_EQ(m().Settings.whole(T::DurationChoice), 0);
    for (const char* k : {"a21", "a22", "a23", "a82", "a67", "a68"}) EXPECT_FALSE(pressed(k)) << k;
    EXPECT_EQ(savedKey(), "a33");
}

// ---------------------------------------------------------------------------
// Block modes and score commands.

TEST_F(ToolCommandsTest, ScopeKeysChooseOneShiftModeAndEndInsertMode) {
    // One row for each scope key: the single mode it must turn on, the shift variant and whether
    // it moves the cursor offset.
    struct Case {
        const char* key;
        int mode, variant;  // variant -1: Settings[1138] untouched
        bool offset;
    };
    const Case cases[] = {
        {"a27", S::TextLineInsertMode, -1, false}, {"a28", S::MoveModeE, 0, true},
        {"a40", S::MoveModeE, 1, false},           {"a51", S::TextLineDeleteMode, -1, false},
        {"a52", S::MoveModeD, 0, true},            {"a60", S::MoveModeD, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Every round switches insert mode on so that the scope key has to end it. "a57" toggles:
        // had the previous key left the mode on, this press would turn it off and the assertion
        // would stop the test.
        press("a57");
        ASSERT_EQ(m().Settings.whole(T::InsertMode), 1);
        // Neither 7 here nor the -1 below is a value the keys set, so rows that must not touch
        // them show it.
        S(S::ShiftVariant) = 7;
        toolState().CursorHotspotX = -1;
        press(c.key);
        // The mode of the previous round is still on when the key is pressed, so this also checks
        // that the four modes exclude each other.
        for (int s : {S::TextLineInsertMode, S::MoveModeE, S::TextLineDeleteMode, S::MoveModeD})
            EXPECT_EQ(m().Settings.whole(s), s == c.mode ? 1 : 0) << s;
        EXPECT_EQ(m().Settings.whole(S::ShiftVariant), c.variant < 0 ? 7 : c.variant);
        EXPECT_EQ(toolState().CursorHotspotX, c.offset ? 3 : -1);
        EXPECT_EQ(m().Settings.whole(S::ToolMode), 9);
        EXPECT_EQ(m().CursorGlyph, 120);
        EXPECT_EQ(m().Settings.whole(T::InsertMode), 0);
        EXPECT_FALSE(pressed("a57"));
    }
    EXPECT_EQ(savedKey(), "a33") << "block modes never become the remembered tool";
}

// The two paste keys share one state with different values, 2 for "a50" and 1 for "a49". Arming a
// paste ends a block selection, and "a26" in turn ends the paste and sets ClipKind to 2, where
// "a25" sets 1.
TEST_F(ToolCommandsTest, PasteKeysArmThePaste) {
    S(S::BlockSelectState) = 2;
    press("a50");
    EXPECT_EQ(m().Settings.whole(S::PasteState), 2);
    EXPECT_EQ(m().Settings.whole(S::BlockSelectState), 0);
    press("a49");
    EXPECT_EQ(m().Settings.whole(S::PasteState), 1);
    press("a26");
    EXPECT_EQ(m().Settings.whole(S::PasteState), 0);
    EXPECT_EQ(m().Settings.whole(S::ClipKind), 2);
}

// Each cancel is scripted before its key, because the dialog is answered while the press is still
// running. Zero unexpected dialogs means that neither key asked for anything more.
TEST_F(ToolCommandsTest, FileKeysRunSaveAndOpen) {
    fileDialogs_->scriptCancel(DialogKind::SaveFile);
    press("a1");
    fileDialogs_->scriptCancel(DialogKind::OpenFile);
    press("a2");
    ASSERT_EQ(fileDialogs_->shown().size(), 2u);
    EXPECT_EQ(fileDialogs_->shown()[0].kind, DialogKind::SaveFile) << "a score without a name is saved as";
    EXPECT_EQ(fileDialogs_->shown()[1].kind, DialogKind::OpenFile);
    EXPECT_EQ(fileDialogs_->unexpected(), 0);
    EXPECT_EQ(savedKey(), "a33");
    EXPECT_TRUE(pressed("a33"));
}

// The undo returns the cell to 0 and the redo writes 16 again; neither key replaces the remembered
// tool.
TEST_F(ToolCommandsTest, UndoAndRedoKeysReplayTheRings) {
    recordedEdit(12, 16);
    press("a53");
    EXPECT_EQ(code(12, 16, 0), 0);
    press("a54");
    EXPECT_EQ(code(12, 16, 0), 16);
    EXPECT_EQ(savedKey(), "a33");
}

// A column counts as marked through code 1 in its row 37, here column 8, together with the pending
// selection flag.
TEST_F(ToolCommandsTest, BlockDeleteEmptiesTheMarkedColumnsAndEndsInsertMode) {
    note(8, 23, 0);
    at(8, 37, 0).Code = 1;
    S(S::ClearSelectionPending) = 1;
    press("a57");
    // Cleared after the insert key, so the repaint found below must come from the delete key.
    services_->repaints.clear();
    press("a19");
    EXPECT_EQ(code(8, 23, 0), 0);
    EXPECT_FALSE(services_->repaints.empty());
    EXPECT_EQ(m().Settings.whole(T::InsertMode), 0);
    EXPECT_FALSE(pressed("a57"));
}

// The toolbar key and the menu command toggle the same setting, and each toggle repaints once.
// After the clear, one key press and two menu clicks make three repaints.
TEST_F(ToolCommandsTest, DurationCheckTogglesCompilesAndRepaints) {
    press("a24");
    EXPECT_EQ(m().Settings.whole(S::DurationCheck), 1);
    EXPECT_TRUE(pressed("a24"));
    services_->repaints.clear();
    press("a24");
    EXPECT_EQ(m().Settings.whole(S::DurationCheck), 0);
    EXPECT_FALSE(pressed("a24"));
    EXPECT_EQ(services_->repaints, std::vector<int>{0});
    jccw_Click();
    jccw_Click();
    EXPECT_EQ(m().Settings.whole(S::DurationCheck), 0);
    EXPECT_EQ(services_->repaints.size(), 3u);
}

// The metre is written twice, to the current settings and to settings marker 0 at the start of the
// score, and the two must agree in beats, unit and accents. It is also passed on to the window for
// playback.
TEST_F(ToolCommandsTest, MetreKeysSetTheStartOfTheScore) {
    struct Recorder : ToolWindow {
        std::vector<std::pair<int, int>> metres;
        void setPlaybackMetre(int b, int u) override { metres.emplace_back(b, u); }
    };
    auto w = std::make_shared<Recorder>();
    // From here the commands talk to this recorder; the fixture's pressed() and enabled() would
    // still read the old window_.
    setToolWindow(w);
    press("a48");
    SettingsRecord& r0 = m().SettingsMarkers[0];
    EXPECT_EQ(m().Settings.whole(S::BeatsPerBar), 3);
    EXPECT_EQ(m().Settings.whole(S::BeatUnit), 4);
    EXPECT_EQ(r0.BeatsPerBar(), 3);
    EXPECT_EQ(r0.BeatUnit(), 4);
    for (int k = 0; k < 3; ++k) {
        // The accents belong to the metre: three beats get 120, 105, 90 and four beats get 120,
        // 100, 110, 90.
        EXPECT_EQ(m().Settings.whole(S::BeatAccent(k)), (std::array{120, 105, 90})[k]);
        EXPECT_EQ(r0.BeatAccents(k), (std::array{120, 105, 90})[k]);
    }
    press("a72");
    EXPECT_EQ(m().Settings.whole(S::BeatsPerBar), 4);
    EXPECT_EQ(r0.BeatsPerBar(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r0.BeatAccents(k), (std::array{120, 100, 110, 90})[k]);
    EXPECT_EQ(w->metres, (std::vector<std::pair<int, int>>{{3, 4}, {4, 4}}));
    EXPECT_EQ(services_->repaints.size(), 2u);
    EXPECT_EQ(savedKey(), "a33");
}

// ---------------------------------------------------------------------------
// Modes.

TEST_F(ToolCommandsTest, SwitchKeysToggleTheirFlagsAndButtons) {
    const std::pair<const char*, int> switches[] = {{"a57", T::InsertMode}, {"a83", S::AutoGroupOff}};
    // Both switches run the same round: on with the button down, then off with the button up.
    for (const auto& [key, flag] : switches) {
        SCOPED_TRACE(key);
        press(key);
        EXPECT_EQ(m().Settings.whole(flag), 1);
        EXPECT_TRUE(pressed(key));
        press(key);
        EXPECT_EQ(m().Settings.whole(flag), 0);
        EXPECT_FALSE(pressed(key));
    }
    // A switch is no tool: DoNothing must not press it in place of the tool.
    press("a34");
    press("a83");
    press("a57");
    EXPECT_EQ(savedKey(), "a34");
}

TEST_F(ToolCommandsTest, LineSettingsModeKeepsTheTopLineInView) {
    S(S::LastLine) = 20;
    m().LineSettings[1].HideLine = 1;
    m().LineSettings[2].HideLine = 1;
    // The row-to-line map is derived from the hide flags, so it has to be rebuilt after they
    // change.
    BuildLineMaps();
    S(S::FirstVisibleRow) = 2;
    const int top = m().DisplayLineMap[2];
    // Checks the premise of the test; with another map the row numbers below would prove nothing.
    ASSERT_EQ(top, 4);
    press("a58");
    EXPECT_TRUE(pressed("a58"));
    EXPECT_TRUE(window_->lineButtons);
    EXPECT_EQ(m().Settings.whole(S::FirstVisibleRow), 4) << "hidden lines get rows of their own";
    EXPECT_EQ(m().DisplayLineMap[4], top);
    EXPECT_EQ(window_->scrollValue, 4);
    press("a58");
    EXPECT_FALSE(pressed("a58"));
    EXPECT_FALSE(window_->lineButtons);
    EXPECT_EQ(m().Settings.whole(S::FirstVisibleRow), 2);
    EXPECT_EQ(m().DisplayLineMap[2], top);
}

// Entering the mode narrows the columns to 180 and drops the indent, and leaving it puts 240 and
// 900 back. The line texts are copied into the row boxes on entry and back into the model on the
// second press.
TEST_F(ToolCommandsTest, LyricsEntryEditsTheShownLineTextsWithTheToolbarsLocked) {
    BuildLineMaps();
    m().lineText(1) = QStringLiteral("old");
    m().ColumnWidth = 240;
    m().FirstRowIndent = 900;
    // Clears the fixture's page flag, so that the page opened next is the one which the unlock has
    // to bring back.
    S(S::PaletteFlag0) = 0;
    press("a97");
    press("a59");
    EXPECT_EQ(m().ColumnWidth, 180);
    EXPECT_EQ(m().FirstRowIndent, 0);
    EXPECT_TRUE(window_->rowBoxes);
    EXPECT_FALSE(window_->keyPreview);
    EXPECT_EQ(window_->rowText(1), "old");
    EXPECT_TRUE(pressed("a59"));
    EXPECT_TRUE(enabled("a59"));
    EXPECT_FALSE(enabled("a33"));
    EXPECT_FALSE(enabled("a1"));
    EXPECT_EQ(window_->menus["m1"], false);
    EXPECT_EQ(visibleStrips(), std::vector<int>{}) << "the lock closes the open page";
    // Typed into the window only; the model receives it when the second press ends the entry.
    window_->setRowText(2, QStringLiteral("new words"));
    press("a59");
    EXPECT_EQ(m().lineText(2), "new words");
    EXPECT_EQ(m().lineText(1), "old");
    EXPECT_EQ(m().ColumnWidth, 240);
    EXPECT_EQ(m().FirstRowIndent, 900);
    EXPECT_FALSE(window_->rowBoxes);
    EXPECT_TRUE(enabled("a33"));
    EXPECT_TRUE(enabled("a3"));
    EXPECT_EQ(window_->menus["m1"], true);
    EXPECT_EQ(visibleStrips(), (std::vector<int>{11, 12}));
    EXPECT_TRUE(pressed("a97"));
}

// Starting this entry switches jianpu mode off, puts the cursor at row 0 of the first note column
// and locks the other buttons, while its own key stays usable to end it. Ending undoes the lock,
// the cursor toolbar and the marker.
TEST_F(ToolCommandsTest, MidiKeyboardEntryEndsJianpuModeAndLocksUntilItEnds) {
    window_->setInputModeOn(true);
    press("a84");
    EXPECT_FALSE(window_->inputModeOn());
    EXPECT_EQ(m().Settings.whole(S::CursorKeysOnly), 1);
    EXPECT_FALSE(window_->sliderEnabled);
    EXPECT_EQ(host_->cursorColumn, m().FirstNoteColumn);
    EXPECT_EQ(host_->cursorRow, 0);
    EXPECT_TRUE(enabled("a84"));
    EXPECT_FALSE(enabled("a83"));
    EXPECT_TRUE(pressed("a84"));
    EXPECT_TRUE(window_->cursorToolbar);
    EXPECT_TRUE(window_->entryMarker);
    EXPECT_EQ(visibleStrips(), std::vector<int>{});
    press("a84");
    EXPECT_EQ(m().Settings.whole(S::CursorKeysOnly), 0);
    EXPECT_TRUE(window_->sliderEnabled);
    EXPECT_FALSE(pressed("a84"));
    EXPECT_FALSE(window_->cursorToolbar);
    EXPECT_FALSE(window_->entryMarker);
    // Ending leads to the stopped state, in which "a5" has nothing to act on and stays disabled.
    EXPECT_FALSE(enabled("a5"));
    EXPECT_EQ(visibleStrips(), (std::vector<int>{3, 4})) << "ending the entry reopens the page";
}

// The two buttons choose tool 30 for the arc and 31 for the straight line, and each tool's state
// sits at FreeLineStateBase plus its code.
TEST_F(ToolCommandsTest, FreeLineToolbarArmsArcOrStraightLine) {
    Toolbar3_ButtonClick(QStringLiteral("弧线"));
    Toolbar3_ButtonClick(QStringLiteral("直线"));
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 31);
    EXPECT_EQ(m().CursorGlyph, 120);
    EXPECT_FALSE(window_->lineTools[QStringLiteral("弧线")]);
    EXPECT_TRUE(window_->lineTools[QStringLiteral("直线")]);
    EXPECT_EQ(m().Settings.whole(T::FreeLineStateBase + 31), 2);
    // The arc's state is still 2 from the first click: choosing the other line tool arms that one
    // without clearing this one.
    EXPECT_EQ(m().Settings.whole(T::FreeLineStateBase + 30), 2);
    // Another button only re-arms the current tool; a palette code has no state to arm.
    S(T::FreeLineStateBase + 31) = 0;
    Toolbar3_ButtonClick(QStringLiteral("x"));
    EXPECT_EQ(m().Settings.whole(T::FreeLineStateBase + 31), 2);
    S(S::CurrentTool) = 1240;
    // Nothing to compare here: with code 1240 there is no state slot for the tool, and the call
    // only has to return.
    Toolbar3_ButtonClick(QStringLiteral("x"));
}

// ---------------------------------------------------------------------------
// Palette pages.

TEST_F(ToolCommandsTest, PalettePagesOpenOneAtATime) {
    // The fixture starts with this page open, so the first press closes it.
    press("a100");
    EXPECT_EQ(visibleStrips(), std::vector<int>{}) << "closing the page at start leaves no strip";
    EXPECT_FALSE(pressed("a100"));
    press("a100");
    press("a98");
    // A page may own one strip or several: "a98" opens 8 and 9, "a96" opens 13 alone. Opening one
    // closes the other's strips, button and flag.
    EXPECT_EQ(visibleStrips(), (std::vector<int>{8, 9}));
    EXPECT_FALSE(pressed("a100"));
    EXPECT_TRUE(pressed("a98"));
    EXPECT_EQ(m().Settings.whole(S::PaletteFlag0), 0);
    EXPECT_EQ(m().Settings.whole(S::PaletteFlag0 + 2), 1);
    press("a96");
    EXPECT_EQ(visibleStrips(), std::vector<int>{13});
    press("a96");
    EXPECT_EQ(visibleStrips(), std::vector<int>{});
    // Closing the last page clears all five flags, so no page counts as open while none is
    // visible.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(m().Settings.whole(S::PaletteFlag0 + k), 0);
    // Pages never touch the tool.
    EXPECT_TRUE(pressed("a33"));
    EXPECT_EQ(savedKey(), "a33");
    // Choosing a symbol leaves the page open.
    press("a99");
    press("a161");
    EXPECT_EQ(visibleStrips(), std::vector<int>{6});
    EXPECT_TRUE(pressed("a99"));
}

// ---------------------------------------------------------------------------
// Toolbar lock and computer-keyboard entry.

TEST_F(ToolCommandsTest, LockKeepsTheUndoStatesAndReopensThePageOnce) {
    // Undo is off and redo is on before the lock. The unlock has to bring back exactly this pair
    // and not enable both.
    window_->setButtonEnabled(QStringLiteral("a53"), false);
    window_->setButtonEnabled(QStringLiteral("a54"), true);
    // Closes the page opened by the fixture; the next press then opens the page with index 2.
    press("a100");
    press("a98");
    falsebuttons();
    EXPECT_EQ(toolState().SavedPalettePage, 2);
    EXPECT_EQ(visibleStrips(), std::vector<int>{});
    for (const char* k : {"a1", "a2", "a3", "a4", "a7", "a53", "a54", "a87"}) EXPECT_FALSE(enabled(k)) << k;
    // The lock spares the page keys, so a palette page can still be opened while the rest is
    // disabled.
    EXPECT_TRUE(enabled("a98"));
    // The pause unlocks with the main menus kept locked ...
    S(T::MenusStayLocked) = 1;
    truebuttons();
    EXPECT_FALSE(enabled("a53"));
    EXPECT_TRUE(enabled("a54"));
    EXPECT_TRUE(enabled("a7"));
    EXPECT_FALSE(window_->menus["m1"]);
    EXPECT_TRUE(window_->menus["M4"]);
    EXPECT_EQ(visibleStrips(), (std::vector<int>{8, 9}));
    EXPECT_EQ(window_->status[1], QStringLiteral("系统信息：欢迎使用。"));
    // ... and the stop's unlock opens the menus and leaves the page open.
    truebuttons();
    EXPECT_TRUE(window_->menus["m1"]);
    EXPECT_EQ(visibleStrips(), (std::vector<int>{8, 9}));
    EXPECT_TRUE(pressed("a98"));
}

// Entry sets both KeyboardEntry and InstantConvert, hides the guide dashes and locks the other
// buttons. The second press undoes this and leaves the transport keys as after a stop: "a3" and
// "a4" enabled, "a5" and "a6" not.
TEST_F(ToolCommandsTest, ComputerKeyboardEntryTwiceLeavesTheStoppedState) {
    window_->setInputModeOn(true);
    S(S::HideGuideDashes) = 0;
    press("a34");
    press("a20");
    EXPECT_FALSE(window_->inputModeOn());
    EXPECT_EQ(m().Settings.whole(T::KeyboardEntry), 1);
    EXPECT_EQ(m().Settings.whole(S::InstantConvert), 1);
    EXPECT_EQ(m().Settings.whole(S::HideGuideDashes), 1);
    EXPECT_TRUE(enabled("a20"));
    EXPECT_FALSE(enabled("a34"));
    EXPECT_TRUE(window_->cursorToolbar);
    EXPECT_EQ(host_->cursorColumn, m().FirstNoteColumn);
    // The remembered tool stays the note of the current degree.
    EXPECT_EQ(savedKey(), "a34");
    S(S::HideGuideDashes) = 1;
    press("a20");
    EXPECT_EQ(m().Settings.whole(S::InstantConvert), 0);
    // The setting was 1 just before the press and must be 0 afterwards, the value it had before
    // the entry began.
    EXPECT_EQ(m().Settings.whole(S::HideGuideDashes), 0);
    EXPECT_FALSE(window_->cursorToolbar);
    EXPECT_FALSE(window_->entryMarker);
    EXPECT_TRUE(enabled("a3"));
    EXPECT_TRUE(enabled("a4"));
    EXPECT_FALSE(enabled("a5"));
    EXPECT_FALSE(enabled("a6"));
    EXPECT_EQ(savedKey(), "a34");
}

// Each key passes its own number to the handler. A false return, here for 3, does not alter what
// the press leaves behind: the half-placed slur stays and the tool is not replaced.
TEST_F(ToolCommandsTest, TransportKeysGoToTheirHandlerAndAreNeverRemembered) {
    std::vector<int> run;
    setTransportHandler([&](int n) {
        run.push_back(n);
        return n != 3;
    });
    recordedEdit(11, 16);
    S(S::SlurMarkState) = 1;
    for (const char* k : {"a3", "a4", "a5", "a6"}) press(k);
    EXPECT_EQ(run, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(m().Settings.whole(S::SlurMarkState), 1);
    EXPECT_EQ(savedKey(), "a33");
    EXPECT_EQ(m().Settings.whole(T::CommandActive), 0);
}

// ---------------------------------------------------------------------------
// Jianpu input mode and the tools menu.

TEST_F(ToolCommandsTest, JianpuInputModeShowsTheEntryCursor) {
    // Both other entry modes are on at the start; turning jianpu input on has to end them, as only
    // one may read the keys.
    S(S::InstantConvert) = 1;
    S(S::CursorKeysOnly) = 1;
    jpzysr_Click();
    EXPECT_TRUE(window_->inputModeOn());
    EXPECT_EQ(m().Settings.whole(S::InstantConvert), 0);
    EXPECT_EQ(m().Settings.whole(S::CursorKeysOnly), 0);
    EXPECT_EQ(host_->cursorColumn, m().FirstNoteColumn);
    EXPECT_EQ(host_->cursorRow, 0);
    EXPECT_TRUE(window_->cursorToolbar);
    EXPECT_TRUE(window_->entryMarker);
    EXPECT_FALSE(window_->sliderEnabled);
    // A position other than the first note column, so a reset of the cursor on switching off would
    // be noticed.
    host_->cursorColumn = 9;
    jpzysr_Click();
    EXPECT_FALSE(window_->inputModeOn());
    EXPECT_FALSE(window_->cursorToolbar);
    EXPECT_FALSE(window_->entryMarker);
    EXPECT_TRUE(window_->sliderEnabled);
    EXPECT_EQ(host_->cursorColumn, 9) << "switching off leaves the cursor";
}

// The bounds are 5 and 100 and both are reachable: adding at 100 stays at 100, taking away at 5
// stays at 5, and from 5 one step up gives 10.
TEST_F(ToolCommandsTest, SnapshotIntervalMovesInFivesWithinItsBounds) {
    S(S::SnapshotInterval) = 100;
    JWGYF_Click();
    EXPECT_EQ(m().Settings.whole(S::SnapshotInterval), 100);
    EXPECT_EQ(window_->status[1], QStringLiteral("系统信息:调试音符数 =100"));
    S(S::SnapshotInterval) = 5;
    JIANWGYF_Click();
    EXPECT_EQ(m().Settings.whole(S::SnapshotInterval), 5);
    JWGYF_Click();
    EXPECT_EQ(m().Settings.whole(S::SnapshotInterval), 10);
    // Both captions show the current value, so they have to be read again after each change.
    EXPECT_EQ(JWGYF_Caption(), QStringLiteral("10 加五个音符"));
    EXPECT_EQ(JIANWGYF_Caption(), QStringLiteral("10 减五个音符"));
}

// ---------------------------------------------------------------------------
// Tool-state restore.

TEST_F(ToolCommandsTest, DoNothingRestoresTheRememberedPaletteTool) {
    // The key becomes the remembered tool, with code 1105; the paste key that follows does not
    // replace it, which is what DoNothing relies on.
    press("a205");
    EXPECT_EQ(savedKey(), "a205");
    EXPECT_EQ(toolState().Saved.Code, 1105);
    press("a49");  // the paste: a mode-9 tool
    EXPECT_FALSE(pressed("a205"));
    DoNothing();
    EXPECT_TRUE(pressed("a205"));
    EXPECT_EQ(m().Settings.whole(S::CurrentTool), 1105);
    // A palette tool's glyph comes from the symbol table at its key number, 205, not at its tool
    // code.
    EXPECT_EQ(m().CursorGlyph, m().SymbolTables[205]);
    EXPECT_EQ(m().Settings.whole(S::ToolMode), 0);
}

// Degrees 64 and 128 keep the old offset, here -3, although pressing their keys "a30" and "a37"
// sets 5 and 17. The offset therefore depends on whether a key or this call set the note.
TEST_F(ToolCommandsTest, DoupdownSetsTheNoteOffsetFromTheDegree) {
    const std::pair<int, std::pair<int, int>> cases[] = {
        {1, {4, 6}}, {2, {5, 17}}, {32, {5, 17}}, {64, {-3, -3}}, {128, {-3, -3}}};
    for (const auto& [degree, offset] : cases) {
        // An offset that no degree sets, so an untouched one can be recognised.
        toolState().CursorHotspotX = toolState().CursorHotspotY = -3;
        editHost().setCurrentDegree(degree);
        Doupdown();
        EXPECT_EQ(toolState().CursorHotspotX, offset.first) << degree;
        EXPECT_EQ(toolState().CursorHotspotY, offset.second) << degree;
    }
    EXPECT_EQ(noteKeyOf(64), "a30");
    EXPECT_EQ(noteKeyOf(128), "a37");
}

}  // namespace

namespace {

// The command asks before it changes the score; the scripted Yes has to be in place before the
// click, and only then is the part count expected to be 8.
TEST_F(ToolCommandsTest, EightPartsCommandAsksAndSetsEightParts) {
    prompts_->script(PromptAnswer::Yes);
    JXBCZ_Click();
    EXPECT_EQ(m().Settings.whole(S::VoiceCount), 8);
}

}  // namespace
