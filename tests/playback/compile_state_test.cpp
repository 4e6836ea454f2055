// What a compile carries from note to note and from compile to compile: the
// settings in force after a marker, the accidentals of a row across lines and
// parts, results written over stale ones, and the columns that count.
#include <gtest/gtest.h>

#include "playback_test_support.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace lumi;
using lumi::test::Score;

namespace {

constexpr uint8_t Do = 1, Re = 2;

// Notes at 3, 5, 7 and 8 with bar lines at 4 and 6; the second bar line's
// record differs from record 0 in one value, which the notes after it follow.
TEST(CompileState, NotesAfterAMarkerFollowEveryValueOfItsRecord) {
    struct Case {
        const char* what;
        std::function<void(SettingsRecord&)> change;
        bool forExport;
        // Note 5 (before the change) and note 7 or 8 (after it).
        std::function<void(const ScoreCell& before, const ScoreCell& seven, const ScoreCell& eight)> expect;
    } cases[] = {
        {"tempo", [](SettingsRecord& r) { r.Tempo() = 50; }, false,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell&) {
             EXPECT_FLOAT_EQ(b.Duration, 600);
             EXPECT_FLOAT_EQ(s.Duration, 1200);
             EXPECT_EQ(s.SoundLength, 2 * b.SoundLength);
         }},
        {"accent of the first beat", [](SettingsRecord& r) { r.BeatAccents(0) = 60; }, false,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell& e) {
             EXPECT_EQ(b.Velocity, 120);
             EXPECT_EQ(s.Velocity, 60);
             EXPECT_EQ(e.Velocity, 100);
         }},
        {"part level", [](SettingsRecord& r) { r.PartLevels(0) = 60; }, true,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell& e) {
             EXPECT_EQ(b.Velocity, 120);
             EXPECT_EQ(s.Velocity, 60);
             EXPECT_EQ(e.Velocity, 50);
         }},
        {"drum flag: the key no longer applies", [](SettingsRecord& r) { r.DrumFlags(0) = 1; }, true,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell&) {
             EXPECT_EQ(b.Key, 69);
             EXPECT_EQ(s.Key, 60);
         }},
        {"beat unit: a quarter takes two beats of an eighth metre", [](SettingsRecord& r) { r.BeatUnit() = 8; },
         false,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell& e) {
             EXPECT_EQ(b.Velocity, 120);
             EXPECT_EQ(s.Velocity, 120);
             EXPECT_EQ(e.Velocity, 110) << "the third beat's accent";
         }},
        {"register", [](SettingsRecord& r) { r.OctaveRegister() = -1; }, false,
         [](const ScoreCell& b, const ScoreCell& s, const ScoreCell& e) {
             EXPECT_EQ(b.Key, 69);
             EXPECT_EQ(s.Key, 57);
             EXPECT_EQ(e.Key, 59);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Score sc;
        sc.settings(4, 4, 100);
        sc.put(2, Row::KeyCell, 0, CellCode::KeyCell, 0, 11);  // the key of A
        sc.note(3, Do);
        sc.sign(4, CellCode::BarLine);
        sc.note(5, Do);
        sc.sign(6, CellCode::BarLine);
        sc.note(7, Do);
        sc.note(8, Re);
        SettingsRecord r = model().SettingsMarkers[0];
        k.change(r);
        model().SettingsMarkers[2] = r;
        if (k.forExport) sc.exportScore();
        else sc.play();
        k.expect(sc.cell(5, 23), sc.cell(7, 23), sc.cell(8, 23));
    }
}

// A compile over its own results gives them again; a setting changed between
// two compiles is seen by the second.
TEST(CompileState, ACompileAgainSeesWhatChangedSinceTheLast) {
    struct Case {
        const char* what;
        bool forExport;
        std::function<void()> change;  // none: the same score again
        std::function<void(const ScoreCell& first, const ScoreCell& again)> expect;
    } cases[] = {
        {"playback, nothing changed", false, nullptr,
         [](const ScoreCell& a, const ScoreCell& b) { EXPECT_EQ(a, b); }},
        {"export, nothing changed", true, nullptr, [](const ScoreCell& a, const ScoreCell& b) { EXPECT_EQ(a, b); }},
        {"playback, gate", false, [] { model().Settings[S::GateFactor] = 0.5f; },
         [](const ScoreCell& a, const ScoreCell& b) {
             EXPECT_FLOAT_EQ(b.Duration, a.Duration);
             EXPECT_EQ(b.SoundLength, 150);
         }},
        {"export, gate", true, [] { model().Settings[S::GateAdjust] = 77; },
         [](const ScoreCell&, const ScoreCell& b) { EXPECT_EQ(b.SoundLength, 77); }},
        {"playback, a note's duration mark", false, [] { model().ScoreGrid(5, 24, 0).Code = CellCode::DurationLine2; },
         [](const ScoreCell& a, const ScoreCell& b) { EXPECT_FLOAT_EQ(b.Duration, a.Duration / 2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Score sc;
        sc.settings(4, 4, 100);
        for (int c = 3; c <= 9; ++c) sc.note(c, Do, CellCode::DurationLine1);
        sc.note(5, Re);
        auto compile = [&] { k.forExport ? sc.exportScore() : sc.play(); };
        compile();
        const ScoreCell first = sc.cell(5, 23);
        if (k.change) k.change();
        compile();
        k.expect(first, sc.cell(5, 23));
    }
}

// Stale results, kept by cleared or hostile cells, are replaced by their
// bits: a -0 becomes 0 and a NaN the note's length.
TEST(CompileState, ResultsReplaceStaleValuesBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float stale : {-0.0f, nan, 5.0f}) {
        for (const bool forExport : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stale " << stale << (forExport ? ", export" : ", playback"));
            Score sc;
            sc.settings(4, 4, 100);
            sc.sign(3, CellCode::BarLine);
            ScoreCell& note = sc.note(4, Do, 0, 0, Row::Melody, CellCode::OctaveUp1);
            note.Duration = stale;
            note.Velocity = 3;
            note.SoundLength = -1;
            ScoreCell& mark = sc.cell(4, 22);
            mark.Duration = stale;
            mark.Key = 9;
            sc.note(5, Do);
            ScoreCell& bar = sc.sign(6, CellCode::BarLine);
            bar.EmptyBarLength = stale;
            bar.Velocity = 7;
            forExport ? sc.exportScore() : sc.play();
            EXPECT_EQ(std::bit_cast<uint32_t>(note.Duration), std::bit_cast<uint32_t>(forExport ? 1000.0f : 600.0f));
            EXPECT_EQ(note.Velocity, 120);
            EXPECT_EQ(note.Key, 72);
            EXPECT_EQ(std::bit_cast<uint32_t>(mark.Duration), 0u);
            EXPECT_EQ(mark.Key, 0);
            EXPECT_EQ(std::bit_cast<uint32_t>(bar.EmptyBarLength), 0u);
            if (!forExport) EXPECT_EQ(bar.Velocity, 1) << "two of the bar's four beats";
        }
    }
}

// A column is compiled only while its fill counter says it holds something.
TEST(CompileState, OnlyColumnsWithAFillCountAreCompiled) {
    struct Case {
        const char* what;
        int counter;  // < 0: the counter's cell never written
        bool compiled;
    } cases[] = {{"counter never written", -1, false}, {"counter 0", 0, false}, {"counter 1", 1, true},
                 {"counter larger than the cells", 7, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Score sc;
        sc.settings(4, 4, 100);
        ScoreCell& n = sc.cell(3, 23);
        n.Code = CellCode::Note;
        n.Degree = Do;
        if (k.counter >= 0) sc.cell(3, Row::FillCounter).Code = static_cast<int16_t>(k.counter);
        sc.note(4, Do);
        sc.play();
        EXPECT_EQ(n.Key, k.compiled ? 60 : 0);
        EXPECT_EQ(sc.cell(4, 23).Velocity, k.compiled ? 100 : 120) << "the next note's beat";
    }
}

// A line-head accidental holds in the part's later lines until a key cell,
// and not in the next part; an in-bar one ends at the bar line.
TEST(CompileState, AccidentalsLastAsLongAsTheirRowsSay) {
    Score sc;
    model().Settings[S::VoiceCount] = 2;
    model().Settings[S::LastLine] = 5;
    sc.settings(4, 4, 100);
    sc.put(2, 23, 0, CellCode::Sharp);  // line head of part 1's first line
    sc.note(3, Do, 0, 0);
    sc.note(3, Do, 0, 1);  // part 2
    sc.note(3, Do, 0, 2);  // part 1 again
    sc.put(4, Row::KeyCell, 2, CellCode::KeyCell, 0, 2);
    sc.note(5, Do, 0, 2);
    sc.put(3, 17, 0, CellCode::Flat);  // in the bar
    sc.note(4, Do, 0, 0, 17);
    sc.sign(5, CellCode::BarLine, 0);
    sc.note(6, Do, 0, 0, 17);
    sc.play();
    EXPECT_EQ(sc.cell(3, 23, 0).Key, 61);
    EXPECT_EQ(sc.cell(3, 23, 1).Key, 60);
    EXPECT_EQ(sc.cell(3, 23, 2).Key, 61);
    EXPECT_EQ(sc.cell(5, 23, 2).Key, 60);
    EXPECT_EQ(sc.cell(4, 17, 0).Key, 59);
    EXPECT_EQ(sc.cell(6, 17, 0).Key, 60);
}

}  // namespace
