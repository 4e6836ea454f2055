/*
 * Drives the editor's click tools end to end: a test presets numbered state slots and the current
 * degree or tool, clicks a column, row and line, then reads back what happened. Results are
 * checked in the cells written, the MIDI messages sent, the pending preview note-off, the message
 * texts shown, and the stamp and repaint records. The first group covers note entry with its marks
 * and audible preview; the second covers symbols, accidentals, dots, key signatures and bar signs.
 * Slots must be set before the click that is meant to see them.
 */
#include "edit_test_support.h"

using namespace edittest;

namespace {

// Pins the state that note entry depends on, so that each test changes just the slots it is about.
// Slot 1110 selects the octave mark and slot 1112 the duration, with 0 meaning no mark.
class NoteTool : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // At 120 beats a minute a quarter lasts 60000 / 120 = 500 ms, the base of the preview
        // lengths below.
        S(S::Tempo) = 120;
        S(S::OctaveRegister) = 0;
        S(S::OctaveShift) = 0;
        S(1110) = 0;
        S(1112) = 0;
    }
    // Packs a short MIDI message: status plus channel in the low byte, then key, then velocity.
    // For example on(60) is 0x773C90, with velocity 119 = 0x77.
    uint32_t on(int key, int ch = 0, int vel = 119) { return 144u + ch + key * 256u + vel * 65536u; }
    uint32_t off(int key, int ch = 0) { return 128u + ch + key * 256u + 119u * 65536u; }
    std::vector<uint32_t> noteMessages() {
        std::vector<uint32_t> v;
        // Masking with 0xF0 drops the channel, so notes on any channel are kept while other
        // messages sent by a click are ignored.
        for (uint32_t msg : sent())
            if ((msg & 0xF0u) == 0x90u || (msg & 0xF0u) == 0x80u) v.push_back(msg);
        return v;
    }
};

TEST_F(NoteTool, WritesTheNoteAndReplacesItsMarks) {
    // Rows 22 and 24 hold the marks of the note in row 23. Both choices are 0 here, so the old
    // marks and text must go without new ones taking their place.
    at(10, 22, 1).Code = CellCode::OctaveUp2;
    at(10, 24, 1).Code = CellCode::Dash1;
    at(10, 22, 1).Text = QStringLiteral("x");
    editHost().setCurrentDegree(1);
    click(10, 23, 1);
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_EQ(at(10, 23, 1).Degree, 1);
    EXPECT_EQ(code(10, 22, 1), 0);
    EXPECT_EQ(code(10, 24, 1), 0);
    EXPECT_TRUE(at(10, 22, 1).Text.isEmpty());
    EXPECT_EQ(services_->repaints, std::vector<int>{0});
    EXPECT_TRUE(host_->stamps.empty());

    // Band -1 takes its marks in rows -2 and 0 (the highest note of the chord stays on top).
    S(1110) = 1;
    S(1112) = 1;
    // Note bands lie six rows apart. With 23, 17, 11 and 5 occupied, the next note stacks at 5 - 6
    // = -1, whatever row was clicked.
    for (int b : {23, 17, 11, 5}) note(12, b, 1, 1);
    editHost().setCurrentDegree(64);
    click(12, 30, 1, 1);
    EXPECT_EQ(code(12, -1, 1), CellCode::Note);
    EXPECT_EQ(at(12, -1, 1).Degree, 64);
    EXPECT_EQ(code(12, -2, 1), CellCode::OctaveUp1);
    EXPECT_EQ(code(12, 0, 1), CellCode::DurationLine1);
}

TEST_F(NoteTool, ARestIsWrittenButNotSoundedNorArranged) {
    editHost().setCurrentDegree(128);
    S(1112) = 2;
    note(10, 17, 1, 4);  // an odd stacked note above would be sorted by the arrangement
    click(10, 23, 1);
    EXPECT_EQ(at(10, 23, 1).Degree, 128);
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
    EXPECT_EQ(code(10, 24, 1), CellCode::DurationLine2);
    EXPECT_EQ(code(10, 18, 1), 0);  // no duration unification
    EXPECT_TRUE(noteMessages().empty());
}

TEST_F(NoteTool, PreviewPitchAndLength) {
    const struct {
        int degree, octaveChoice, durationChoice, keyValue;
        int key;
        int64_t length;
    } cases[] = {
        {1, 0, 0, 0, 60, 500},     // no key cell: key offset 0
        {1, 5, 0, 0, 96, 500},     // three octaves up
        {16, 3, 1, 0, 55, 250},    // degree 5 an octave down, eighth
        {1, 0, 4, 0, 60, 1000},    // half
        {1, 0, 5, 0, 60, 1647},    // dotted half
        {1, 0, 6, 0, 60, 2000},    // whole
        {1, 0, 0, 4, 62, 500},     // key of D
    };
    for (const auto& c : cases) {
        // Each case needs empty message and cell records, because exactly one note-on is expected
        // per click.
        SetUp();
        if (c.keyValue) {
            at(2, Row::KeyCell, 0).Code = CellCode::KeyCell;
            at(2, Row::KeyCell, 0).Degree = static_cast<uint8_t>(c.keyValue);
        }
        S(1110) = static_cast<float>(c.octaveChoice);
        S(1112) = static_cast<float>(c.durationChoice);
        editHost().setCurrentDegree(c.degree);
        click(10, 23, 1);
        // The key is the degree's pitch plus octave and key offsets: degree 16 gives 67 - 12 = 55,
        // and key value 4 adds 2 to give 62.
        EXPECT_EQ(noteMessages(), std::vector<uint32_t>{on(c.key)}) << c.degree << "/" << c.octaveChoice;
        EXPECT_EQ(previewNoteOff().message, off(c.key));
        EXPECT_EQ(previewNoteOff().start, clock_->ms());
        EXPECT_EQ(previewNoteOff().length, c.length) << c.durationChoice;
        EXPECT_EQ(S(S::PreviewDone), 0);
    }
}

TEST_F(NoteTool, AQuickSecondPreviewEndsTheFirstFirst) {
    editHost().setCurrentDegree(1);
    click(10, 23, 1);
    editHost().setCurrentDegree(4);
    click(12, 23, 1);
    // The click edit sends the pending note-off at its start, and the tool again before its note-on.
    EXPECT_EQ(noteMessages(), (std::vector<uint32_t>{on(60), off(60), off(60), on(64)}));
    EXPECT_EQ(previewNoteOff().message, off(64));
}

TEST_F(NoteTool, APercussionPartPlaysItsDrumKey) {
    S(S::DrumFlag(1)) = 1;
    S(S::PartProgram(1)) = 38;
    S(S::VoiceCount) = 2;
    S(1033) = 36;
    const PreviewNoteOff before = previewNoteOff();
    editHost().setCurrentDegree(16);
    click(10, 23, 1);
    // The drum key comes from the part's program, 38, not from the degree. The key remembered in
    // slot 1033 is silenced first by a note-on with velocity 0, and then 38 is remembered instead.
    EXPECT_EQ(noteMessages(), (std::vector<uint32_t>{on(36, 9, 0), on(38, 9)}));
    EXPECT_EQ(S(1033), 38);
    // Drums schedule no timed note-off, so the pending one stays untouched.
    EXPECT_EQ(previewNoteOff().message, before.message);
    // The percussion glyph is refused in an ordinary part.
    m().CursorGlyph = 120;
    click(12, 23, 0);
    EXPECT_EQ(code(12, 23, 0), 0);
}

TEST_F(NoteTool, ARepeatedChordNoteIsTakenBack) {
    note(10, 23, 1, 4, CellCode::OctaveUp1);
    // The octave choice makes the new note equal to the one in row 23. It would stack in row 17
    // with its mark in row 16, and both must end up empty.
    S(1110) = 1;
    editHost().setCurrentDegree(4);
    click(10, 12, 1, 1);
    EXPECT_EQ(code(10, 17, 1), 0);
    EXPECT_EQ(code(10, 16, 1), 0);
    EXPECT_EQ(code(10, 23, 1), CellCode::Note);
}

TEST_F(NoteTool, InstantEntryRepaintsAroundTheColumn) {
    S(S::InstantConvert) = 1;
    click(10, 23, 1);
    // With instant conversion on, the repaint starts from the clicked column instead of 0.
    EXPECT_EQ(services_->repaints, std::vector<int>{10});
}

class SymbolTools : public EditTest {};

TEST_F(SymbolTools, SingleCodesAndTheirEndings) {
    const struct {
        int tool, row;
        int16_t code;
        bool stamped;
    } cases[] = {
        {152, 12, 91, true}, {300, 12, 100, true}, {303, 12, 103, true}, {305, 12, 105, true},
        {341, 12, 141, true}, {209, 12, 96, true},  // the bar repeat lands on row 23, see below
        {327, 28, 127, false}, {329, 12, 129, false},
    };
    for (const auto& c : cases) {
        SetUp();
        tool(c.tool);
        click(10, c.row, 1);
        // Some tools choose their own row: 209 moves from 12 to 23, 327 from 28 to 30, and 329
        // from 12 to 16.
        int row = c.row;
        if (c.tool == 209) row = 23;
        if (c.tool == 327) row = 30;
        if (c.tool == 329) row = 16;
        EXPECT_EQ(code(10, row, 1), c.code) << c.tool;
        EXPECT_EQ(host_->stamps.size(), c.stamped ? 1u : 0u) << c.tool;
        // A tool ends in either a stamp or a repaint, never both.
        EXPECT_EQ(services_->repaints.size(), c.stamped ? 0u : 1u) << c.tool;
    }
}

TEST_F(SymbolTools, AnAccentReplacesANotesCode) {
    note(10, 23, 1, 8);
    tool(300);
    click(10, 23, 1);
    EXPECT_EQ(code(10, 23, 1), 100);
    EXPECT_EQ(at(10, 23, 1).Degree, 8);
}

TEST_F(SymbolTools, AccidentalsOffTheBands) {
    tool(200);
    click(10, 22, 1);
    EXPECT_EQ(code(10, 22, 1), CellCode::Sharp);
    // Sharp is still written off the band, with a warning; the double flat below is refused there.
    EXPECT_EQ(shownTexts(), std::vector<QString>{m().MessageTable[Msg::AccidentalOffNote]});
    tool(202);
    click(12, 22, 1);
    EXPECT_EQ(code(12, 22, 1), 0);
    EXPECT_EQ(code(12, Row::FillCounter, 1), 1);  // what the frame did stays
    EXPECT_EQ(host_->stamps.size(), 1u);
    click(12, 23, 1);
    EXPECT_EQ(code(12, 23, 1), CellCode::DoubleFlat);
}

TEST_F(SymbolTools, AHeadAccidentalIsCopiedThroughEveryPartLine) {
    S(S::VoiceCount) = 2;
    S(S::LastLine) = 15;
    S(S::ProtectMode) = 1;  // the head is open to every tool
    tool(201);
    click(2, 23, 1);
    for (int l = 1; l <= 15; l += 2) EXPECT_EQ(code(2, 23, l), CellCode::Flat) << l;
    EXPECT_EQ(code(2, 23, 2), 0);
    EXPECT_EQ(services_->repaints.size(), 1u);
    UndoButton();
    for (int l = 1; l <= 15; l += 2) EXPECT_EQ(code(2, 23, l), 0) << l;
}

TEST_F(SymbolTools, TheDotWarnsWhenNoNoteStandsLeftOfIt) {
    S(S::AutoGroupOff) = 1;
    tool(42);
    note(9, 23, 1);
    click(10, 23, 1);
    EXPECT_TRUE(shownTexts().empty());
    click(20, 23, 1);
    // The warning does not block the dot, which is still written and stamped. Row 22, off the
    // band, takes no dot at all.
    EXPECT_EQ(shownTexts(), std::vector<QString>{m().MessageTable[Msg::DotNotAfterNote]});
    EXPECT_EQ(code(20, 23, 1), CellCode::DotCell);
    EXPECT_EQ(host_->stamps.size(), 2u);
    click(22, 22, 1);
    EXPECT_EQ(code(22, 22, 1), 0);
    S(S::AutoGroupOff) = 0;  // with grouping on the dot repaints instead of stamping
    click(24, 23, 1);
    EXPECT_EQ(host_->stamps.size(), 2u);
    EXPECT_EQ(services_->repaints.back(), 0);
}

TEST_F(SymbolTools, TheKeySignatureOnlyOnTheFirstLineOfItsSystem) {
    S(S::VoiceCount) = 2;
    tool(210);
    editHost().setCurrentDegree(4);
    click(20, 12, 1);
    EXPECT_EQ(code(20, 12, 1), 0);
    EXPECT_EQ(host_->stamps.size(), 1u);
    click(20, 12, 2);
    EXPECT_EQ(code(20, 12, 2), CellCode::KeyCell);
    EXPECT_EQ(code(20, 12, 3), CellCode::KeyCell);
    // Degree 4 stands for a key two semitones up, stored for both lines of the system.
    EXPECT_EQ(m().KeyOffsets[2], 2);
    EXPECT_EQ(m().KeyOffsets[3], 2);
}

TEST_F(SymbolTools, BarRowSignsFillTheSystem) {
    S(S::VoiceCount) = 4;
    tool(52);
    click(30, 12, 2);
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(code(30, Row::BarRow, l), CellCode::BarLine) << l;
        EXPECT_EQ(code(30, Row::FillCounter, l), 1) << l;
    }
    // The sign goes to the bar row of all four lines, whichever was clicked, and the clicked cell
    // stays empty.
    EXPECT_EQ(code(30, 12, 2), 0);
    EXPECT_EQ(host_->spriteRestores, 1);
    tool(151);
    click(30, 12, 2);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(code(30, Row::BarRow, l), 251) << l;
    UndoButton();
    // One undo takes back just the second sign, bringing the earlier bar line back on every line.
    for (int l = 0; l < 4; ++l) EXPECT_EQ(code(30, Row::BarRow, l), CellCode::BarLine) << l;
}

}  // namespace
