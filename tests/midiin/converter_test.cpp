/*
 * Plays key presses and releases with set times in milliseconds into the live note entry, then
 * checks the score grid, the cursor and the settings. A press shows its note at the cursor column
 * at once. The end of the group, by its last release or by a press that comes too late to join,
 * fixes the duration and moves the cursor. Note bands lie six rows apart, with the octave mark in
 * the row above a note and the duration mark in the row below. Score, cursor and held keys are
 * shared state, so tests whose cases need an empty score run SetUp again in each round.
 */
#include "midiin_test_support.h"

#include "restructure/partcount.h"

namespace midiintest {
namespace {

TEST_F(ConverterTest, ASingleNoteTakesTheLengthItWasHeldAtTheScoreTempo) {
    struct Case {
        int tempo;
        int64_t held;
        int16_t mark;
        // Columns the cursor moves on with CompactSpacing 0 and 1. A quarter takes 4 columns or 1,
        // a half 8 or 4. At tempo 120 a hold counts double, so 400 ms is judged like 800 ms at
        // tempo 60 and is a quarter as well.
        int normal, compact;
    };
    // Tempo 60: a quarter lasts 600..1250 ms; tempo 120 halves every threshold.
    const Case cases[] = {
        {60, 100, CellCode::DurationLine3, 1, 1},  {60, 200, CellCode::DurationLine2, 1, 1},
        {60, 450, CellCode::DurationLine1, 2, 2},  {60, 700, 0, 4, 1},
        {60, 2000, CellCode::Dash1, 8, 4},         {60, 3000, CellCode::Dash2, 12, 6},
        {60, 4000, CellCode::Dash3, 16, 8},        {120, 50, CellCode::DurationLine3, 1, 1},
        {120, 100, CellCode::DurationLine2, 1, 1}, {120, 200, CellCode::DurationLine1, 2, 2},
        {120, 400, 0, 4, 1},                       {120, 1000, CellCode::Dash1, 8, 4},
        {120, 1300, CellCode::Dash2, 12, 6},       {120, 1700, CellCode::Dash3, 16, 8},
    };
    for (const Case& k : cases) {
        for (int compact : {0, 1}) {
            // gtest has already run SetUp once for the whole test. Running it again keeps the last
            // round's note and cursor out of this one, and the spacing and tempo are set after it
            // so that it cannot overwrite them.
            SetUp();
            S(S::CompactSpacing) = static_cast<float>(compact);
            tempo(k.tempo);
            note(60, 5000, k.held);
            SCOPED_TRACE(testing::Message() << "tempo " << k.tempo << ", held " << k.held << ", compact " << compact);
            EXPECT_EQ(code(first(), 23), CellCode::Note);
            EXPECT_EQ(cell(first(), 23).Degree, 1);
            EXPECT_EQ(code(first(), 24), k.mark);
            EXPECT_EQ(code(first(), 22), 0);
            // The counter rises for the note alone: it stays 1 even where a duration mark was
            // written below the note.
            EXPECT_EQ(code(first(), Row::FillCounter), 1);
            EXPECT_EQ(cursorColumn(), first() + (compact ? k.compact : k.normal));
        }
    }
}

TEST_F(ConverterTest, APressShowsAQuarterNoteAtOnceAndLeavesTheCursor) {
    press(62, 2000);
    EXPECT_EQ(cell(first(), 23).Degree, 2);
    // No mark below the note reads as a quarter. The real length is unknown until the key comes
    // up.
    EXPECT_EQ(code(first(), 24), 0);
    EXPECT_EQ(cursorColumn(), first());
    // Only the note's columns are repainted.
    ASSERT_FALSE(services_->repaints.empty());
    EXPECT_EQ(services_->repaints.back(), first());
    // Held for 2500 ms, so the provisional quarter is rewritten in place as a note with two
    // dashes.
    release(62, 4500);
    EXPECT_EQ(code(first(), 24), CellCode::Dash2);
}

TEST_F(ConverterTest, ChordsShareOneColumnAndOneDuration) {
    // Keys C E G B D F A C E G, played 10 ms apart.
    const int keys[] = {60, 64, 67, 71, 74, 77, 81, 84, 88, 91};
    for (int n = 2; n <= 10; ++n) {
        SetUp();
        SCOPED_TRACE(testing::Message() << n << " notes");
        // Five are held at most; further notes of the group come in after a release.
        for (int i = 0; i < n; ++i) {
            // For n = 7, keys 0 and 1 are released 1 ms before keys 5 and 6 go down. The group
            // stays open because four other keys are still held.
            if (i >= 5) release(keys[i - 5], 1000 + 10 * i);
            press(keys[i], 1000 + 10 * i + 1);
        }
        // Releases only what is still down: for n = 7 that is keys 2 to 6. The hold of about 700
        // ms makes the group a quarter.
        for (int i = std::max(0, n - 5); i < n; ++i) release(keys[i], 1700);
        const int written = std::min(n, 5);
        int filled = 0;
        // The five note bands from the melody upwards. The topmost lies at row -1, which is a
        // valid row of the grid.
        for (int band : {23, 17, 11, 5, -1}) {
            if (code(first(), band) == 0) continue;
            ++filled;
            EXPECT_EQ(code(first(), band + 1), 0) << band;
        }
        EXPECT_EQ(filled, written);
        EXPECT_EQ(code(first(), Row::FillCounter), written);
        // Arranged highest on top: the melody band keeps the low C, the top band the highest note.
        if (n <= 5) {
            EXPECT_EQ(cell(first(), 23).Degree, 1);
            // With three notes the highest sits in row 23 - 6 * 2 = 11 and is key 67, the fifth
            // degree.
            EXPECT_EQ(cell(first(), 23 - 6 * (n - 1)).Degree, degreeOfKey(keys[n - 1]));
            EXPECT_EQ(cursorColumn(), first() + 4);
        } else {
            // The sixth note finds no band: the write stops there, the cursor stays.
            EXPECT_EQ(cursorColumn(), first());
        }
    }
}

TEST_F(ConverterTest, TheChordWindowRunsFromTheGroupsFirstPress) {
    tempo(120);
    EXPECT_DOUBLE_EQ(chordWindowMs(), 75);
    press(60, 1000);
    press(64, 1100);  // too late for the first group
    // The late press ends the first group without any release. Its 100 ms at tempo 120 give a mark
    // worth one column, so the second group starts at first() + 1.
    EXPECT_EQ(code(first(), 24), CellCode::DurationLine2);
    EXPECT_EQ(cell(first() + 1, 23).Degree, 4);
    // Within 75 ms of the first press, not of the previous one.
    press(67, 1160);
    // Key 67 comes 60 ms after the second group's first press at 1100 and joins it. Key 71 comes
    // 80 ms after that press, though only 20 ms after key 67, and so opens a third group.
    press(71, 1180);
    EXPECT_EQ(cell(first() + 1, 17).Degree, 16);
    EXPECT_EQ(cell(first() + 2, 23).Degree, 64);
}

TEST_F(ConverterTest, KeysOutsideTheScaleAreTheFlattenedDegreeAbove) {
    struct Case {
        // A degree is stored as one bit, 1 for the first up to 64 for the seventh, and accidental
        // 2 is a flat. In key code 9, G, key 65 lies below the seventh degree, key 66, and is
        // written as 64 with a flat.
        int keyCode, key, degree, accidental;
    };
    const Case cases[] = {{2, 61, 2, 2}, {2, 66, 16, 2}, {2, 62, 2, 0}, {9, 65, 64, 2}, {9, 66, 64, 0}, {0, 59, 2, 2}};
    for (const Case& k : cases) {
        SetUp();
        tempo(60, k.keyCode);
        note(k.key, 1000, 700);
        EXPECT_EQ(cell(first(), 23).Degree, k.degree) << k.keyCode << " " << k.key;
        EXPECT_EQ(cell(first(), 23).Accidental, k.accidental) << k.keyCode << " " << k.key;
    }
}

TEST_F(ConverterTest, ANaturalNoteWrittenOverAFlatLosesTheFlat) {
    note(61, 1000, 5);  // too short to measure: no duration, the cursor stays
    EXPECT_EQ(cell(first(), 23).Accidental, 2);
    EXPECT_EQ(cursorColumn(), first());
    // Both keys are written as the second degree in the same cell, so only an explicit reset of
    // the accidental keeps the D from staying flat.
    note(62, 2000, 700);
    EXPECT_EQ(cell(first(), 23).Degree, 2);
    EXPECT_EQ(cell(first(), 23).Accidental, 0);
}

TEST_F(ConverterTest, OctaveMarksReachThreeOctavesEachWay) {
    struct Case {
        int keyCode, key;
        int16_t mark;
    };
    // The unmarked octave starts at the key's first degree, at 60 + (key code - 2): 60 for code 2,
    // 67 for code 9, 58 for code 0. Codes 60, 59, 58 mark one to three octaves up and 61, 62, 63
    // one to three down. Keys beyond that range get no mark.
    const Case cases[] = {
        {2, 60, 0},   {2, 71, 0},   {2, 72, 60},  {2, 84, 59},  {2, 96, 58},  {2, 107, 58}, {2, 108, 0},
        {2, 59, 61},  {2, 48, 61},  {2, 47, 62},  {2, 36, 62},  {2, 24, 63},  {2, 23, 0},   {9, 66, 61},
        {9, 67, 0},   {9, 79, 60},  {0, 58, 0},   {0, 57, 61},
    };
    for (const Case& k : cases) {
        SetUp();
        tempo(60, k.keyCode);
        note(k.key, 1000, 700);
        EXPECT_EQ(code(first(), 22), k.mark) << k.keyCode << " " << k.key;
    }
}

TEST_F(ConverterTest, ATooShortGroupKeepsTheCursorForTheNextGroup) {
    note(60, 1000, 5);
    EXPECT_EQ(code(first(), 23), CellCode::Note);
    EXPECT_EQ(code(first(), 24), 0);
    EXPECT_EQ(cursorColumn(), first());
    note(64, 2000, 700);
    EXPECT_EQ(cell(first(), 23).Degree, 4);
    // The second group overwrites the first in the same column, so the note must be counted once
    // and not twice.
    EXPECT_EQ(code(first(), Row::FillCounter), 1);
    EXPECT_EQ(cursorColumn(), first() + 4);
}

TEST_F(ConverterTest, ABarLineAtTheCursorIsSteppedOver) {
    Model& m = model();
    m.ScoreGrid(first(), Row::BarRow, 0).Code = CellCode::BarLine;
    // The bar line is put in by hand, so its column's fill counter has to be raised by hand too.
    m.ScoreGrid(first(), Row::FillCounter, 0).Code = 1;
    note(60, 1000, 700);
    EXPECT_EQ(code(first(), 23), 0);
    EXPECT_EQ(code(first() + 1, 23), CellCode::Note);
    // One column for the bar line and four for the quarter.
    EXPECT_EQ(cursorColumn(), first() + 5);
}

TEST_F(ConverterTest, AGroupPassingTheLineEndGoesOnInTheNextLineOfItsPart) {
    Model& m = model();
    S(S::VoiceCount) = 2;
    // The line maps depend on the voice count and are rebuilt after it changes and before the
    // cursor is placed.
    BuildLineMaps();
    inputWindow().setCursor(m.ColumnLimit - 2, 0);
    note(60, 1000, 2000);  // a half note: 8 columns
    EXPECT_EQ(code(m.ColumnLimit - 2, 23, 0), CellCode::Note);
    EXPECT_EQ(cursorColumn(), first());
    EXPECT_EQ(cursorRow(), 2);
    note(62, 4000, 700);
    EXPECT_EQ(cell(first(), 23, 2).Degree, 2);
    EXPECT_EQ(code(first(), 23, 1), 0);
}

TEST_F(ConverterTest, TheScoreGrowsAndScrollsAsTheCursorFillsItsLastLine) {
    Model& m = model();
    const int last = m.Settings.whole(S::LastLine);
    inputWindow().setCursor(m.ColumnLimit - 1, last);
    note(60, 1000, 700);
    EXPECT_EQ(cursorRow(), last + 1);
    // Moving the cursor below the last line does not yet lengthen the score. That happens when the
    // next group is written there, and then by 16 lines at once.
    EXPECT_EQ(m.Settings.whole(S::LastLine), last);
    note(62, 3000, 700);
    EXPECT_EQ(m.Settings.whole(S::LastLine), last + 16);
    EXPECT_GE(m.ScoreGrid.lastLine(), last + 16);
    // The cursor row came below the four shown rows at the first note and became the top row.
    EXPECT_EQ(m.Settings.whole(S::FirstVisibleRow), last);
    EXPECT_EQ(toolWindow().scrollValue, last);
    EXPECT_EQ(cell(first(), 23, last + 1).Degree, 2);
}

TEST_F(ConverterTest, AKeyPressedAgainInItsGroupIsIgnored) {
    // An earlier edit the user may still want to undo.
    Model& m = model();
    DoCtrlz();
    joinCell(20, 23, 0);
    // This note is a witness. If a repeated key were dropped by taking back the last edit, the
    // note would go with it.
    m.ScoreGrid(20, 23, 0).Code = CellCode::Note;
    m.ScoreGrid(20, 23, 0).Degree = 8;
    m.ScoreGrid(20, Row::FillCounter, 0).Code = 1;
    press(64, 1000);
    press(60, 1010);
    release(60, 1020);
    press(60, 1040);  // E is still held: the group is open
    release(60, 1700);
    release(64, 1700);
    // E was pressed first, but the group is arranged by pitch, so C takes the melody band and E
    // moves up to the next.
    EXPECT_EQ(cell(first(), 23).Degree, 1);
    EXPECT_EQ(cell(first(), 17).Degree, 4);
    EXPECT_EQ(code(first(), 11), 0);
    EXPECT_EQ(code(first(), Row::FillCounter), 2);
    EXPECT_EQ(code(20, 23), CellCode::Note);
    // Two keys of one degree (C sharp written as D flat, and D) keep the edit too.
    press(61, 3000);
    press(62, 3010);
    release(61, 3700);
    release(62, 3700);
    // The group is kept by key and not by degree, so two keys written on the second degree fill
    // two bands.
    EXPECT_EQ(cell(first() + 4, 23).Degree, 2);
    EXPECT_EQ(cell(first() + 4, 17).Degree, 2);
    EXPECT_EQ(code(20, 23), CellCode::Note);
    EXPECT_EQ(cell(20, 23).Degree, 8);
}

TEST_F(ConverterTest, AStuckNoteEndsItsGroupAtTheNextPress) {
    press(60, 1000);
    press(62, 1900);  // 60 never came up
    EXPECT_EQ(code(first(), 24), 0);
    EXPECT_EQ(cell(first() + 4, 23).Degree, 2);
    release(62, 2600);
    // The new group no longer waits for key 60: releasing 62 alone ends it after 700 ms, a quarter
    // of 4 columns.
    EXPECT_EQ(cursorColumn(), first() + 8);
    // Five stuck keys do not lock the entry either.
    for (int i = 0; i < 5; ++i) press(64 + i, 3000 + i);
    press(72, 4000);
    EXPECT_EQ(cell(first() + 12, 23).Degree, 1);
    EXPECT_EQ(code(first() + 12, 22), CellCode::OctaveUp1);
}

TEST_F(ConverterTest, ARepeatedReleaseDoesNotEndTheGroupEarly) {
    press(60, 1000);
    press(64, 1010);
    release(60, 1300);
    // If releases were merely counted, this second one would bring two held keys to none and end
    // the group at 1400.
    release(60, 1400);  // the device sent the release twice
    EXPECT_EQ(cursorColumn(), first());
    release(64, 1710);
    EXPECT_EQ(code(first(), 24), 0);
    EXPECT_EQ(cursorColumn(), first() + 4);
}

TEST_F(ConverterTest, KeysOutsideTheMidiRangeChangeNothing) {
    for (int key : {-1, 128, 300}) {
        liveNote(key, 100, true, 1000);
        liveNote(key, 100, false, 1700);
    }
    EXPECT_EQ(code(first(), 23), 0);
    // A rejected key must not stay behind as a group member, or it would take part in the next
    // group.
    EXPECT_EQ(converterState().ChordNoteCount, 0);
    // The entry point takes its time from the caller.
    liveNote(67, 90, true, 5000);
    liveNote(67, 0, false, 5700);
    EXPECT_EQ(cell(first(), 23).Degree, 16);
    EXPECT_EQ(cursorColumn(), first() + 4);
}

TEST_F(ConverterTest, ResetTakesTheScoresKeyAndTempo) {
    Model& m = model();
    m.KeyOffsets[0] = 7;  // G
    S(S::Tempo) = 120;
    S(S::ClearSelectionPending) = 1;
    m.ScoreGrid(5, Row::Selection, 0).Code = 1;
    inputWindow().setCursor(30, 3);
    转换乐谱初始化();
    // Key codes run two above the semitone offset from C: offset 7 gives code 9.
    EXPECT_EQ(m.Settings.whole(S::ScoreKey), 9);
    EXPECT_EQ(m.Settings.whole(S::KeyboardTranspose), 7);
    EXPECT_EQ(m.Settings.whole(S::KeyboardTempo), 120);
    EXPECT_EQ(m.Settings.whole(S::Modified), 1);
    // The reset carries out the pending clearing of the selection, so both the flag and the marked
    // cell go back to 0.
    EXPECT_EQ(m.Settings.whole(S::ClearSelectionPending), 0);
    EXPECT_EQ(code(5, Row::Selection), 0);
    // The factor is 60 / tempo, here 60 / 120.
    EXPECT_FLOAT_EQ(converterState().ConverterTimeScale, 0.5f);
    EXPECT_EQ(degreeOfKey(67), 1);
    EXPECT_EQ(cursorColumn(), first());
    EXPECT_EQ(cursorRow(), 0);
}

TEST_F(ConverterTest, ResetReadsTheKeyOfAScoreJustOpened) {
    // Nothing has repainted or edited the score yet: only its key cell knows the key.
    Model& m = model();
    m.KeyOffsets[0] = 0;
    S(S::ScoreKey) = 7;  // F
    // Dopuhao writes the current ScoreKey into the key cell, so it has to follow the assignment.
    // KeyOffsets still says C, and the reset must take the cell's word over it.
    Dopuhao(0, 0, 0);
    转换乐谱初始化();
    EXPECT_EQ(m.Settings.whole(S::ScoreKey), 7);
    EXPECT_EQ(m.KeyOffsets[0], 5);
    note(65, 1000, 700);
    EXPECT_EQ(cell(first(), 23).Degree, 1);
}

TEST_F(ConverterTest, AVoiceCountChangeAsksARealQuestionFirst) {
    Model& m = model();
    m.ScoreGrid(10, Row::BarRow, 0).Code = CellCode::BarLine;
    m.ScoreGrid(10, Row::FillCounter, 0).Code = 1;
    // A wanted count of 2 against the score's 1 is what brings up the question.
    S(S::ConverterVoiceCount) = 2;
    inputWindow().setCursor(30, 1);
    prompts_->script(PromptAnswer::No);
    wxpzhn();
    ASSERT_EQ(prompts_->shown().size(), 1u);
    EXPECT_FALSE(prompts_->shown()[0].text.trimmed().isEmpty());
    EXPECT_EQ(prompts_->shown()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(m.Settings.whole(S::VoiceCount), 1);
    EXPECT_EQ(code(10, Row::BarRow), CellCode::BarLine);
    EXPECT_EQ(cursorColumn(), 30);  // abandoned: no reset

    prompts_->script(PromptAnswer::Yes);
    wxpzhn();
    // Yes takes the new count, clears the old score and resets the cursor.
    EXPECT_EQ(m.Settings.whole(S::VoiceCount), 2);
    EXPECT_EQ(code(10, Row::BarRow), 0);
    EXPECT_EQ(cursorColumn(), first());
    // Equal counts ask nothing.
    wxpzhn();
    EXPECT_EQ(prompts_->shown().size(), 2u);
    EXPECT_EQ(prompts_->unexpected(), 0);
}

}  // namespace
}  // namespace midiintest
