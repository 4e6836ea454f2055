/*
 * Tests automatic beaming, the sorting of chords and the grouping of a bar by beats, all on the
 * one global model that the fixture resets. A test writes cells straight into the grid, calls the
 * function under test and reads the cells back; range and metre go in through the settings array.
 * DoCtrlz opens an undo step, so a test that undoes calls it before the edit it wants taken back.
 */
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "restructure/notes.h"
#include "restructure/undo.h"

using namespace lumi;

namespace {

class Notes : public ::testing::Test {
protected:
    // Table tests call this again for each row, because gtest runs it only once per test and the
    // notes of the previous row would otherwise stay in the grid.
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
    }
    ScoreCell& at(int c, int r, int l) { return model().ScoreGrid(c, r, l); }
    int16_t code(int c, int r, int l) { return model().ScoreGrid.code(c, r, l); }
    // A note takes three cells of one column: the octave mark in the row above, the note itself in
    // row r and the duration in the row below. The column's fill counter is not touched, so
    // callers that need the note counted add to it themselves.
    void note(int c, int r, int l, uint8_t degree, int16_t octave = 0, int16_t duration = 0, uint8_t aux = 60) {
        at(c, r, l).Code = CellCode::Note;
        at(c, r, l).Degree = degree;
        at(c, r, l).Aux = aux;
        at(c, r - 1, l).Code = octave;
        at(c, r + 1, l).Code = duration;
    }
    void range(int first, int last, int line, int endLine) {
        SettingsArray& s = model().Settings;
        s[S::AutoBeamStartColumn] = static_cast<float>(first);
        s[S::AutoBeamEndColumn] = static_cast<float>(last);
        s[S::AutoBeamLine] = static_cast<float>(line);
        s[S::AutoBeamEndLine] = static_cast<float>(endLine);
    }
    std::vector<int> codes(std::initializer_list<int> columns) {
        std::vector<int> v;
        for (int c : columns) v.push_back(code(c, 23, 0));
        return v;
    }
};

// Codes read as 1 for the first note of a beam, 3 for a middle one, 2 for the last and -1 for a
// note left alone. When a half cuts the run short, the notes before it keep 1, 3 and no 2 is
// written. A range that ends on another line changes nothing.
TEST_F(Notes, BeamingARange) {
    const int E = CellCode::DurationLine1, Q = 0, H = CellCode::Dash1;
    const struct {
        const char* what;
        std::vector<int> durations;  // columns 3, 5, 7, 9; -9 = no note
        int endLine;
        std::vector<int> expected;
    } cases[] = {
        {"four eighths", {E, E, E, E}, 0, {1, 3, 3, 2}},
        {"one note", {E, -9, -9, -9}, 0, {-1, 0, 0, 0}},
        {"eighth quarter eighth", {E, Q, E, -9}, 0, {1, -1, -1, 0}},
        {"a half stops it", {E, E, H, E}, 0, {1, 3, -1, -1}},
        {"two lines", {E, E, E, E}, 1, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SetUp();
        const int columns[] = {3, 5, 7, 9};
        for (size_t i = 0; i < 4; ++i)
            if (c.durations[i] != -9) note(columns[i], 23, 0, 4, 0, static_cast<int16_t>(c.durations[i]));
        at(4, 23, 0).Code = CellCode::TextCell;  // not a counted note
        range(3, 9, 0, c.endLine);
        DoCtrlz();
        AutoLianXian();
        EXPECT_EQ(codes({3, 5, 7, 9}), c.expected) << c.what;
        EXPECT_EQ(code(4, 23, 0), CellCode::TextCell);
    }
}

TEST_F(Notes, BeamingCountsTheSecondGroupFamilyAndIsUndone) {
    note(3, 23, 0, 4, 0, CellCode::DurationLine1);
    note(5, 23, 0, 4, 0, CellCode::DurationLine2);
    // Overwriting the code after note() has set it makes these two an existing group. It happens
    // before DoCtrlz, so the undo has to bring back -5 and -2, not two plain notes of -1.
    at(3, 23, 0).Code = CellCode::Group2First;
    at(5, 23, 0).Code = CellCode::Group2Last;
    range(3, 5, 0, 0);
    DoCtrlz();
    AutoLianXian();
    EXPECT_EQ(codes({3, 5}), (std::vector<int>{1, 2}));
    UndoButton();
    EXPECT_EQ(codes({3, 5}), (std::vector<int>{-5, -2}));
}

// The undo step is opened first and records the cells of band 17 while they are still empty.
// Sorting then finds the same degree and octave in band 23 and takes the step back. Band 23 was
// written without joinCell, so the undo does not reach it.
TEST_F(Notes, ARepeatedChordNoteIsUndone) {
    DoCtrlz();
    note(10, 23, 0, 4, CellCode::OctaveUp1);
    joinCell(10, 17, 0);
    joinCell(10, 16, 0);
    note(10, 17, 0, 4, CellCode::OctaveUp1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    EXPECT_EQ(code(10, 17, 0), 0);
    EXPECT_EQ(code(10, 16, 0), 0);
    EXPECT_EQ(code(10, 23, 0), CellCode::Note);
}

// Band 23 is the bottom of the chord and must end up with the lowest note. The octave is compared
// before the degree: 16 with an octave-up mark sorts above an unmarked 64. Among unmarked notes
// the larger degree is higher, so the rest, 128, goes to the top.
TEST_F(Notes, ChordArrangement) {
    struct Band {
        uint8_t degree;
        int16_t octave;
    };
    const struct {
        const char* what;
        std::vector<Band> before;  // bands 23, 17, 11 in entry order
        std::vector<Band> after;
    } cases[] = {
        {"low to high stays", {{1, 0}, {4, 0}, {16, 0}}, {{1, 0}, {4, 0}, {16, 0}}},
        {"high to low is reversed", {{16, 0}, {4, 0}, {1, 0}}, {{1, 0}, {4, 0}, {16, 0}}},
        {"no duplicate: dot below", {{4, CellCode::OctaveDown1}, {4, 0}}, {{4, CellCode::OctaveDown1}, {4, 0}}},
        {"a rest counts higher", {{128, 0}, {1, 0}}, {{1, 0}, {128, 0}}},
        {"octave marks first", {{16, CellCode::OctaveUp1}, {64, 0}}, {{64, 0}, {16, CellCode::OctaveUp1}}},
    };
    const int bands[] = {23, 17, 11};
    for (const auto& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.before.size(); ++i) note(10, bands[i], 0, c.before[i].degree, c.before[i].octave);
        // The row handed over is the band of the note entered last, 17 for two notes and 11 for
        // three.
        int col = 10, row = bands[c.before.size() - 1], line = 0;
        多音符整理(col, row, line);
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(at(10, bands[i], 0).Degree, c.after[i].degree) << c.what << " band " << bands[i];
            EXPECT_EQ(code(10, bands[i] - 1, 0), c.after[i].octave) << c.what << " band " << bands[i];
        }
    }
}

TEST_F(Notes, EveryChordNoteTakesTheNewDuration) {
    note(10, 23, 0, 1, 0, 0);
    note(10, 17, 0, 16, 0, CellCode::DurationLine1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    // The duration comes from band 17, the one passed in, and overwrites the 0 that band 23 had.
    // Degree 1 already lies below 16, so no note changes its band and the rows can be checked
    // directly.
    EXPECT_EQ(code(10, 24, 0), CellCode::DurationLine1);
    EXPECT_EQ(code(10, 18, 0), CellCode::DurationLine1);
    EXPECT_EQ(code(10, 12, 0), 0);  // an empty band keeps no mark
}

// An octave-down note sorts below an unmarked one, and an empty band also looks unmarked, with
// degree 0. If band 23 took part in the comparison, the note in 17 would change places with
// nothing.
TEST_F(Notes, AnEmptyBandBelowALowNoteIsNoHigherNote) {
    note(10, 17, 0, 4, CellCode::OctaveDown1);
    int c = 10, r = 17, l = 0;
    多音符整理(c, r, l);
    EXPECT_EQ(at(10, 17, 0).Degree, 4);
    EXPECT_EQ(at(10, 23, 0).Degree, 0);
}

}  // namespace

namespace {

class Grouping : public Notes {
protected:
    struct Status : GroupingStatus {
        std::vector<QString> shown;
        int beeps = 0;
        void showStatus(const QString& text) override { shown.push_back(text); }
        void beep() override { ++beeps; }
    };
    void SetUp() override {
        Notes::SetUp();
        status_ = std::make_shared<Status>();
        setGroupingStatus(status_);
    }
    void TearDown() override { setGroupingStatus(nullptr); }
    void metre(int beats, int unit) {
        model().Settings[S::BeatsPerBar] = static_cast<float>(beats);
        model().Settings[S::BeatUnit] = static_cast<float>(unit);
    }
    void filled(int c, int r, int16_t value) {
        at(c, r, 0).Code = value;
        at(c, Row::FillCounter, 0).Code += 1;
    }
    // Notes from column 4 on, two columns apart, between bar lines at 3 and
    // after the last note; "." after a duration puts a dot behind the note.
    std::vector<int> enter(const std::vector<std::string>& durations) {
        filled(3, Row::BarRow, CellCode::BarLine);
        std::vector<int> columns;
        int c = 4;
        for (const std::string& d : durations) {
            const std::string base = d.substr(0, d.find('.'));
            const int16_t mark = base == "8" ? 64 : base == "16" ? 65 : base == "32" ? 66 : base == "2" ? 67 : 0;
            note(c, 23, 0, 4, 0, mark);
            at(c, Row::FillCounter, 0).Code += 2;
            if (d.find('.') != std::string::npos) filled(c + 1, 23, CellCode::DotCell);
            columns.push_back(c);
            c += 2;
        }
        // c already stands two columns behind the last note: two eighths at 4 and 6 get their
        // closing bar line at 8.
        filled(c, Row::BarRow, CellCode::BarLine);
        return columns;
    }
    std::shared_ptr<Status> status_;
};

TEST_F(Grouping, BeatsOfShortNotesAreBeamedAndTheBarIsChecked) {
    const QString short_ = QStringLiteral("本小節時值還不夠標準");
    const QString full = QStringLiteral("本小節時值已經標準");
    const QString over = QStringLiteral("本小節的時值可能超標,UNDO消除");
    const struct {
        const char* what;
        int beats, unit;
        std::vector<std::string> notes;
        std::vector<int> codes;  // row-23 codes of the notes afterwards
        QString status;
    } cases[] = {
        {"4/4 eight eighths: four pairs", 4, 4, {"8", "8", "8", "8", "8", "8", "8", "8"},
         {1, 2, 1, 2, 1, 2, 1, 2}, full},
        {"4/4 three quarters", 4, 4, {"4", "4", "4"}, {-1, -1, -1}, short_},
        {"4/4 five quarters", 4, 4, {"4", "4", "4", "4", "4"}, {-1, -1, -1, -1, -1}, over},
        {"2/4 a dotted quarter and an eighth: the second beat starts inside a note", 2, 4, {"4.", "8"}, {-1, -1}, full},
        {"4/4 a half and two eighths", 4, 4, {"2", "8", "8"}, {-1, -1, -1}, short_},
        {"3/4 sixteenths, eighths and a quarter", 3, 4, {"16", "16", "8", "8", "8", "4"}, {1, 3, 2, 1, 2, -1}, full},
        {"6/8 two sixteenths and an eighth", 6, 8, {"16", "16", "8"}, {1, 2, -1}, short_},
    };
    for (const auto& c : cases) {
        SetUp();
        metre(c.beats, c.unit);
        const std::vector<int> columns = enter(c.notes);
        int col = columns.back(), row = 23, line = 0;
        DoCtrlz();
        AutoGroupNotes(col, row, line);
        std::vector<int> got;
        for (int x : columns) got.push_back(code(x, 23, 0));
        EXPECT_EQ(got, c.codes) << c.what;
        // This ends the test on a missing status, because back() on an empty vector is undefined.
        ASSERT_FALSE(status_->shown.empty()) << c.what;
        EXPECT_EQ(status_->shown.back(), c.status) << c.what;
        EXPECT_EQ(status_->beeps, c.status == over ? 1 : 0) << c.what;
        TearDown();
    }
}

TEST_F(Grouping, WithTheBarCheckOffTheBeamsStillComeAndTheStatusStays) {
    // A value of 1 switches the bar check off; the beaming runs regardless.
    model().Settings[S::BarDurationCheck] = 1;
    const std::vector<int> columns = enter({"8", "8"});
    int col = columns[0], row = 23, line = 0;
    DoCtrlz();
    AutoGroupNotes(col, row, line);
    EXPECT_EQ(codes({4, 6}), (std::vector<int>{1, 2}));
    EXPECT_TRUE(status_->shown.empty());
    UndoButton();
    EXPECT_EQ(codes({4, 6}), (std::vector<int>{-1, -1}));
}

// Column 30 finds the bar line at 20, or the line start when there is none, while column 40 is too
// far from the line start and is returned itself. No row has a bar line to the right, so the end
// is the column limit throughout.
TEST_F(Grouping, TheStretchOfTheBar) {
    const int firstColumn = model().FirstColumn;
    const struct {
        const char* what;
        int barLeft;  // 0: none
        int column;
        int start;
    } cases[] = {
        {"first bar of the line: the line start", 0, 30, firstColumn},
        {"a bar line to the left", 20, 30, 20},
        {"nothing within 35 columns: the column itself", 0, 40, 40},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.barLeft) filled(c.barLeft, Row::BarRow, CellCode::BarLine);
        int col = c.column, row = 23, line = 0;
        EXPECT_EQ(FindGroupStart(col, row, line), c.start) << c.what;
        EXPECT_EQ(FindGroupEnd(col, row, line), model().ColumnLimit) << c.what;
    }
}

// Bands 23 and 17 hold the same note, but only band 11 is passed in and compared with the others.
// Its degree 16 has no twin, so the older pair survives.
TEST_F(Notes, AStoredDuplicateIsFoundOnlyThroughTheGivenBand) {
    note(10, 23, 0, 4, 0);
    note(10, 17, 0, 4, 0);
    note(10, 11, 0, 16, 0);
    int c = 10, r = 11, l = 0;
    多音符整理(c, r, l);
    // No duplicate of band 11: the chord is sorted and nothing is taken back.
    EXPECT_EQ(at(10, 5, 0).Degree, 0);
    EXPECT_EQ(at(10, 11, 0).Degree, 16);
    EXPECT_EQ(at(10, 17, 0).Degree, 4);
    EXPECT_EQ(at(10, 23, 0).Degree, 4);
}

}  // namespace
