// The export compiler: the same walk as the playback compiler in the MIDI file
// writer's units (1000 per written note value, sounding lengths in eighths).
#include <gtest/gtest.h>

#include "playback_test_support.h"

using namespace lumi;
using lumi::test::Score;

namespace {

constexpr uint8_t Do = 1, Re = 2;

// Duration counts in the note's own written value, so the eighth and the whole also give 1000;
// dots, tuplets and the fermata scale it.
TEST(ExportCompiler, LengthsInTheWritersUnits) {
    struct Case {
        const char* what;
        int16_t mark, before;
        uint8_t dotByte;
        int dotCells;
        uint8_t tuplet;  // a tuplet opened before the note
        float duration;
        int sound;
    } cases[] = {
        {"plain quarter", 0, 0, 0, 0, 0, 1000, 7},
        {"eighth", CellCode::DurationLine1, 0, 0, 0, 0, 1000, 7},
        {"whole", CellCode::Dash3, 0, 0, 0, 0, 1000, 7},
        {"dot byte", 0, 0, 1, 0, 0, 1500, 7},
        {"one dot cell", 0, 0, 0, 1, 0, 1500, 7},
        {"two dot cells", 0, 0, 0, 2, 0, 1750, 7},
        {"triplet", 0, 0, 0, 0, 3, 1000.0f * (2.0f / 3.0f), 7},
        {"tuplet number 9 plays plainly", 0, 0, 0, 0, 9, 1000, 7},
        {"fermata", 0, CellCode::Fermata, 0, 0, 0, 1500, 7},
        {"staccato", 0, 103, 0, 0, 0, 1000, 3},
        {"full length", 0, 105, 0, 0, 0, 1000, 8},
    };
    for (const Case& k : cases) {
        Score sc;
        // Zero means the row has no such code, and nothing is placed ahead of the note.
        if (k.before) sc.put(3, 20, 0, k.before);
        if (k.tuplet) sc.put(3, 21, 0, CellCode::TupletStart, k.tuplet);
        sc.note(4, Do, k.mark).Dot = k.dotByte;
        // Dot cells follow the note on its own row. Each adds half of what the one before added:
        // 1000 + 500 + 250 = 1750 for two.
        for (int d = 0; d < k.dotCells; ++d) sc.put(5 + d, 23, 0, CellCode::DotCell);
        sc.exportScore();
        EXPECT_FLOAT_EQ(sc.cell(4, 23).Duration, k.duration) << k.what;
        EXPECT_EQ(sc.cell(4, 23).SoundLength, k.sound) << k.what;
    }
}

// The start note takes the whole tie, measured in its own written value. A quarter tied to an
// eighth gives 1000 + 500 = 1500; an eighth tied to a quarter gives 1000 + 2000 = 3000.
TEST(ExportCompiler, TiesCountInTheStartNotesUnits) {
    struct Case {
        const char* what;
        std::vector<int16_t> marks;
        float sum;
    } cases[] = {
        {"three quarters", {0, 0, 0}, 3000},
        {"a quarter tied to an eighth", {0, CellCode::DurationLine1}, 1500},
        {"an eighth tied to a quarter", {CellCode::DurationLine1, 0}, 3000},
    };
    for (const Case& k : cases) {
        Score sc;
        const int last = 3 + static_cast<int>(k.marks.size()) - 1;
        for (size_t i = 0; i < k.marks.size(); ++i) sc.note(3 + static_cast<int>(i), Do, k.marks[i]);
        // Only the first and last notes carry a tie text; the middle one of three has none and is
        // still absorbed.
        sc.cell(3, 23).Text = QStringLiteral("延音头");
        sc.cell(last, 23).Text = QStringLiteral("延音尾");
        sc.exportScore();
        EXPECT_FLOAT_EQ(sc.cell(3, 23).Duration, k.sum) << k.what;
        EXPECT_EQ(sc.cell(3, 23).SoundLength, 7) << k.what << ": the start keeps its own sounding length";
        for (int c = 4; c <= last; ++c) {
            EXPECT_EQ(sc.cell(c, 23).Duration, 0) << k.what;
            EXPECT_EQ(sc.cell(c, 23).Velocity, 0) << k.what;
        }
    }
}

// The octave offset keeps its full count; only the register taken from it is limited, here to 4.
// The offsets 3, 2, 1 and 0 on register 3 give 6, 5, 4 and 3, so three notes share key 108 and the
// last gets 96. Limiting the offset itself would already give 96 at column 9.
TEST(ExportCompiler, AccentIsFixedAndRegisterCodesLimitTheRegister) {
    Score sc;
    model().Settings[S::OctaveRegister] = 3;
    sc.settings(4, 4, 100, {120, 100, 110, 90}, 60);
    // Differs from the fixed factor so that using it would show: 60 x 1.5 would give 90.
    model().Settings[S::AccentAdjust] = 1.5f;
    sc.put(3, 20, 0, 100);
    for (int c : {4, 5, 6}) sc.put(c, 20, 0, CellCode::OctaveRaise);
    sc.note(7, Do);
    sc.put(8, 20, 0, CellCode::OctaveLower);
    sc.note(9, Do);
    sc.put(10, 20, 0, CellCode::OctaveLower);
    sc.note(11, Do);
    sc.put(12, 20, 0, CellCode::OctaveLower);
    sc.note(13, Do);
    sc.exportScore();
    EXPECT_EQ(sc.cell(7, 23).Velocity, 66) << "the accent factor of export is 1.1: 60 x 1.1";
    EXPECT_EQ(sc.cell(7, 23).Key, 108);
    EXPECT_EQ(sc.cell(9, 23).Key, 108);
    EXPECT_EQ(sc.cell(11, 23).Key, 108);
    EXPECT_EQ(sc.cell(13, 23).Key, 96);
}

// With a bar sign between the raises and the note, register 3 + 3 = 6 stands and the key is 96 +
// 36 = 132, cut to 127, the highest MIDI key.
TEST(ExportCompiler, TheOffsetIsNotLimitedAtABarSign) {
    Score sc;
    model().Settings[S::OctaveRegister] = 3;
    sc.settings(4, 4, 100);
    sc.sign(3, CellCode::BarLine);
    for (int c : {4, 5, 6}) sc.put(c, 20, 0, CellCode::OctaveRaise);
    sc.sign(7, CellCode::BarLine);
    sc.note(8, Do);
    sc.exportScore();
    EXPECT_EQ(sc.cell(8, 23).Key, 127);  // register 6: 132, limited
}

// The lone quarter before sign 249 is a pickup: in 4/4 it starts at beat 3, counted from 0, and
// takes the fourth strength, 90. The note after the sign takes the first, 120.
TEST(ExportCompiler, RepeatEndAndStartDoesNotRestart) {
    Score sc;
    sc.settings(4, 4, 100, {120, 100, 110, 90}, 120);
    sc.note(3, Do);
    sc.sign(4, 249);
    sc.note(5, Do);
    sc.sign(6, CellCode::BarLine);
    sc.note(7, Do);
    sc.exportScore();
    EXPECT_FLOAT_EQ(model().Settings[S::PickupStart], 3);
    EXPECT_EQ(sc.cell(3, 23).Velocity, 90);
    EXPECT_EQ(sc.cell(5, 23).Velocity, 120);
    EXPECT_EQ(sc.cell(4, 35).RepeatEndNumber, 1);  // numbered as a repeat end after the restart
    EXPECT_EQ(sc.cell(4, 35).Aux, 1);
    EXPECT_EQ(sc.cell(4, 35).Duration, 1) << "the settings-marker number stays";
}

// Both compilers write the same cell fields, so a cell holds the result of whichever ran last, and
// a reader must run the one it needs first.
TEST(ExportCompiler, ExportAndPlaybackOverwriteEachOther) {
    Score sc;
    sc.note(3, Do);
    sc.note(4, Re, CellCode::DurationLine1);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(4, 23).Duration, 300);
    sc.exportScore();
    EXPECT_FLOAT_EQ(sc.cell(4, 23).Duration, 1000);
    EXPECT_EQ(sc.cell(4, 23).SoundLength, 7);
    sc.play();
    EXPECT_FLOAT_EQ(sc.cell(4, 23).Duration, 300);
}

// The result is the second cell's length over the first's: eighth over half is 0.25, quarter over
// eighth is 2.
TEST(ExportCompiler, DurationRatio) {
    Score sc;
    sc.note(3, Do, CellCode::DurationLine1);
    sc.note(4, Do, CellCode::Dash1);
    sc.note(5, Do);
    EXPECT_FLOAT_EQ(DurationRatio(4, 23, 0, 3, 23, 0), 0.25f);
    EXPECT_FLOAT_EQ(DurationRatio(3, 23, 0, 5, 23, 0), 2.0f);
}

}  // namespace
