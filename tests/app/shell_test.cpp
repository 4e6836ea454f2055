/*
 * Drives the shell's functions directly, with no window: the scroll handler, the status bar click,
 * the timer pass, the option marks, and the close and exit steps. FakeView records what these
 * functions would show, ManualClock moves time by hand, and NullOut or RecordingOut stands in for
 * the MIDI output. The score, settings and entry cursor live in the global model() and
 * shellState(), so a test sets them first, calls one function and then reads both the globals and
 * the view. Message boxes are answered from a script and counted through boxes. Tests that run
 * several cases call SetUp() again before each one, so that no state carries over.
 */
#include "app_test_support.h"

#include <tuple>

#include "model/inifile.h"
#include "model/scorefile.h"
#include "platform/clock.h"
#include "platform/midiout.h"

using namespace lumi;

namespace {

// The fill counter goes up on every call, whether or not the cell already held a note, so call
// this once for each empty cell. A note without its count would leave the line's bookkeeping out
// of step with its cells.
void putNote(int column, int line) {
    Model& m = model();
    m.ScoreGrid(column, Row::Melody, line).Code = CellCode::Note;
    m.ScoreGrid(column, Row::Melody, line).Degree = 4;
    m.ScoreGrid(column, Row::FillCounter, line).Code += 1;
}

// Only the last pass is returned; what earlier passes reported is dropped. A caller that must see
// the exact pass on which something happens runs n - 1 passes here and makes the next call itself.
TimerPass passes(FakeView& view, const Clock& clock, MidiOut& out, int n) {
    TimerPass last;
    for (int i = 0; i < n; ++i) last = Timer1_Timer(view, clock, out);
    return last;
}

}  // namespace

using ShellTest = AppTest;

TEST_F(ShellTest, StatusTextsShowTempoMetrePartsAndRows) {
    SettingsArray& s = model().Settings;
    s[S::Tempo] = 72.5f;
    s[S::BeatsPerBar] = 3;
    s[S::BeatUnit] = 8;
    s[S::VoiceCount] = 2;
    s[S::FirstVisibleRow] = 4;
    model().ScrollBarMax = 32;
    // The tempo is the score's first, kept in settings record 0; Settings hold
    // the last marker a repaint drew.
    model().SettingsMarkers[0].Tempo() = 90;
    // The row shown is one-based, so FirstVisibleRow 4 reads as row 5. A whole tempo is written
    // without decimals, while 72.5 below keeps its fraction.
    EXPECT_EQ(PrintyeTexts(), (QStringList{QStringLiteral("速度:90"), QStringLiteral("節奏:3/8"),
                                           QStringLiteral("共2個聲部"), QStringLiteral("第5行"), QStringLiteral("共32行")}));
    // A record 0 without settings of its own leaves the tempo to Settings.
    model().SettingsMarkers[0].OwnSettings() = 0;
    EXPECT_EQ(PrintyeTexts().first(), QStringLiteral("速度:72.5"));
}

TEST_F(ShellTest, ScrollingOntoTheLastPageGrowsTheScoreWithBarLines) {
    Model& m = model();
    FakeView view;
    VScroll1_Change(view, 10);
    EXPECT_EQ(m.ScrollBarMax, 16) << "row 10 is not on the last page yet";
    VScroll1_Change(view, 13);
    EXPECT_EQ(m.ScrollBarMax, 32);
    EXPECT_EQ(m.Settings.whole(S::LastLine), 31);
    EXPECT_GE(m.ScoreGrid.lastLine(), 48);
    bool barLine = false;
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c) barLine |= m.ScoreGrid.code(c, Row::BarRow, 20) == CellCode::BarLine;
    EXPECT_TRUE(barLine) << "the new systems get their bar lines";
    EXPECT_EQ(view.panels[6], QStringLiteral("共32行"));
    VScroll1_Change(view, 29);
    EXPECT_EQ(m.ScrollBarMax, 48) << "and again on the new last page";
}

TEST_F(ShellTest, ScrollingStopsGrowingWhereTheDisplayMapsEnd) {
    Model& m = model();
    m.ScrollBarMax = kLastLineMax + 1;
    m.Settings[S::LastLine] = kLastLineMax;
    // The length was set by hand rather than by scrolling, so the grid has to be extended to match
    // before anything touches those lines.
    ensureGridLines(kLastLineMax + 16);
    FakeView view;
    // This is the counterpart of value 14 in a 16-row score, which would grow if the limit did not
    // stop it.
    VScroll1_Change(view, kLastLineMax - 1);
    EXPECT_EQ(m.ScrollBarMax, kLastLineMax + 1);
    EXPECT_EQ(m.Settings.whole(S::LastLine), kLastLineMax);
}

TEST_F(ShellTest, FixedLineTextBoxesCarryTheirTextsAcrossScrolling) {
    Model& m = model();
    m.Settings[S::TextBoxesFixed] = 1;
    m.lineText(5) = QStringLiteral("five");
    FakeView view;
    view.rows[1] = QStringLiteral("typed\r\nline two");
    VScroll1_Change(view, 4);
    EXPECT_EQ(m.lineText(1), QStringLiteral("typed\r\nline two")) << "box 1 showed line 1";
    EXPECT_EQ(view.rows[1], QStringLiteral("five"));
    VScroll1_Change(view, 0);
    EXPECT_EQ(view.rows[1], QStringLiteral("typed\r\nline two"));
    EXPECT_EQ(m.lineText(5), QStringLiteral("five"));
}

TEST_F(ShellTest, BusyGridIgnoresTheScrollBar) {
    shellState().GridBusy = true;
    FakeView view;
    // Value 14 would both move the view and grow a 16-row score, so the two checks below show that
    // neither happened.
    VScroll1_Change(view, 14);
    EXPECT_EQ(model().ScrollBarMax, 16);
    EXPECT_EQ(model().Settings.whole(S::FirstVisibleRow), 0);
}

TEST_F(ShellTest, TotalPagePanelRemovesSixteenEmptyRows) {
    Model& m = model();
    FakeView view;
    VScroll1_Change(view, 13);  // grows to 32 rows
    ASSERT_EQ(m.ScrollBarMax, 32);
    // Growing the score may have set the flag, so it is cleared here and the check below sees only
    // what the removal does.
    m.Settings[S::Modified] = 0;
    StatusBar1_PanelClick(view, 5);
    EXPECT_EQ(m.ScrollBarMax, 32) << "only the TOTALPAGE panel acts";
    StatusBar1_PanelClick(view, 6);
    EXPECT_EQ(m.ScrollBarMax, 16);
    // Four rows must fit below the first one: 16 - 4 = 12, down from 13.
    EXPECT_EQ(m.ScrollBarValue, 12) << "the view moves back so the first row stays within the score";
    EXPECT_EQ(m.Settings.whole(S::LastLine), 15);
    EXPECT_EQ(m.ScoreGrid.lastLine(), 32);
    EXPECT_EQ(m.Settings.whole(S::Modified), 1);
    StatusBar1_PanelClick(view, 6);
    EXPECT_EQ(m.ScrollBarMax, 16) << "16 rows are the least";
}

TEST_F(ShellTest, TotalPagePanelKeepsRowsThatHoldNotes) {
    Model& m = model();
    FakeView view;
    VScroll1_Change(view, 13);
    putNote(5, 20);
    m.Settings[S::Modified] = 0;
    StatusBar1_PanelClick(view, 6);
    EXPECT_EQ(m.ScrollBarMax, 32);
    EXPECT_EQ(m.ScoreGrid.code(5, Row::Melody, 20), CellCode::Note);
    EXPECT_EQ(view.panels[1], shortenRefusedMessage());
    EXPECT_EQ(m.Settings.whole(S::Modified), 0);
}

TEST_F(ShellTest, TotalPagePanelNeverScrollsAboveTheFirstRow) {
    // A score file can leave a length that is no multiple of 16.
    Model& m = model();
    // Removing 16 from 18 leaves 2 rows. Fitting four shown rows would then ask for a first row of
    // 2 - 4 = -2, which has to be held at 0.
    m.ScrollBarMax = 18;
    m.ScrollBarValue = 1;
    m.Settings[S::LastLine] = 17;
    FakeView view;
    StatusBar1_PanelClick(view, 6);
    EXPECT_EQ(m.ScrollBarMax, 2);
    EXPECT_EQ(m.ScrollBarValue, 0);
    EXPECT_EQ(m.Settings.whole(S::LastLine), 1);
}

TEST_F(ShellTest, BackupEvery2600PassesOnlyWithCrashProtection) {
    ManualClock clock;
    NullOut out;
    FakeView view;
    // The backup needs both crash protection on (SafetyOff 0) and ownership of the program folder.
    // The case that writes stays last, because the check after the loop loads its file.
    const struct {
        float safetyOff;
        bool owner;
        bool written;
    } cases[] = {{1, true, false}, {0, false, false}, {0, true, true}};
    for (const auto& c : cases) {
        SetUp();
        model().Settings[S::SafetyOff] = c.safetyOff;
        shellState().ownsProgramFolder = c.owner;
        putNote(5, 0);
        // The count must complete on pass 2600 itself, so the first 2599 passes are checked apart
        // from the one that follows.
        EXPECT_FALSE(passes(view, clock, out, 2599).backupWritten);
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_EQ(Timer1_Timer(view, clock, out).backupWritten, c.written);
        EXPECT_EQ(QFile::exists(backupPath()), c.written);
        EXPECT_EQ(view.pageStep, 4);
    }
    // The backup is a score file of the current score.
    Newclear();
    // The score was emptied just before, so the note found below can only have come from the
    // backup file.
    ASSERT_NE(LoadMus(backupPath()), LoadResult::Failed);
    EXPECT_EQ(model().ScoreGrid.code(5, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(boxes->shown().size(), 0u) << "the backup is written without a box";
}

TEST_F(ShellTest, EntryModesOnlyMoveTheEntryCursor) {
    ManualClock clock;
    NullOut out;
    FakeView view;
    Model& m = model();
    m.Settings[S::InstantConvert] = 1;
    shellState().InputCursorColumn = 10;
    shellState().InputCursorLine = 2;
    const TimerPass p = Timer1_Timer(view, clock, out);
    EXPECT_TRUE(p.entryCursorBranch);
    EXPECT_EQ(view.cursorLeft, 10 * 180 + 600 - 60);
    EXPECT_EQ(view.cursorTop, 2 * 1440 + 1380 + 1020 + 180);
    EXPECT_EQ(m.Settings[S::AutosaveTicks], 0) << "no backup counting in an entry mode";
    EXPECT_EQ(view.pageStep, -1);
    EXPECT_TRUE(view.cursorOnPage);
    // A cursor whose line is scrolled above or below the four shown rows is not on the page.
    for (auto [line, first, onPage] : {std::tuple{2, 3, false}, {6, 2, false}, {7, 4, true}, {7, 3, false}}) {
        shellState().InputCursorLine = line;
        m.Settings[S::FirstVisibleRow] = static_cast<float>(first);
        Timer1_Timer(view, clock, out);
        EXPECT_EQ(view.cursorOnPage, onPage) << line << " " << first;
    }
}

// When scrolling by system, a page step is one row for each part, here 6, instead of the fixed 4.
TEST_F(ShellTest, PageStepFollowsPartsWhenScrollingBySystem) {
    ManualClock clock;
    NullOut out;
    FakeView view;
    model().Settings[S::ScrollMode] = 1;
    model().Settings[S::VoiceCount] = 6;
    Timer1_Timer(view, clock, out);
    EXPECT_EQ(view.pageStep, 6);
}

TEST_F(ShellTest, PreviewNoteEndsOnceItsTimeIsUp) {
    ManualClock clock(1000);
    RecordingOut out(clock);
    out.open();
    FakeView view;
    Model& m = model();
    Timer1_Timer(view, clock, out);
    EXPECT_TRUE(out.messages().empty()) << "no preview yet";
    // The timer finds the pending note-off in three session slots: the message, the start time and
    // the length in milliseconds. PreviewDone 0 arms it.
    const uint32_t off = shortMessage(0x80, 60, 0);
    m.SessionVariants[3] = off;
    m.SessionVariants[4] = qint64(1000);
    m.SessionVariants[5] = qint64(300);
    m.Settings[S::PreviewDone] = 0;
    // The time must be exceeded, not just reached: 1300 - 1000 = 300 still waits, and 301 sends.
    clock.set(1300);
    EXPECT_FALSE(Timer1_Timer(view, clock, out).noteOffSent);
    clock.set(1301);
    EXPECT_TRUE(Timer1_Timer(view, clock, out).noteOffSent);
    // A further pass must send nothing, since the first sending set PreviewDone to 1; hence
    // exactly one message.
    Timer1_Timer(view, clock, out);
    ASSERT_EQ(out.messages().size(), 1u);
    EXPECT_EQ(out.messages()[0].msg, off);
    EXPECT_EQ(m.Settings[S::PreviewDone], 1);
}

TEST_F(ShellTest, MarqueeGrowsTheTipThenSlidesItThrough) {
    ManualClock clock(10000);
    NullOut out;
    FakeView view;
    Model& m = model();
    SettingsArray& s = m.Settings;
    m.TipTexts[0] = QStringLiteral("ABC");
    s[S::MarqueeTextLength] = 3;
    s[S::TipsDownloaded] = 1;
    // Nine letters and eleven spaces make a fixed head of 20 characters. The marquee part after it
    // stays 46 characters long: 45 fillers and one letter, then 44 and two.
    const QString head = QStringLiteral("Lumiscore") + QString(11, QLatin1Char(' '));
    Timer1_Timer(view, clock, out);
    EXPECT_EQ(view.caption, head + QString(45, QChar(0x5782)) + QStringLiteral("A"));
    clock.advance(400);
    // Clearing the recorded caption makes a pass that writes nothing distinguishable from one that
    // writes the same text again.
    view.caption.clear();
    Timer1_Timer(view, clock, out);
    EXPECT_TRUE(view.caption.isEmpty()) << "one step each half second";
    clock.advance(200);
    Timer1_Timer(view, clock, out);
    EXPECT_EQ(view.caption, head + QString(44, QChar(0x5782)) + QStringLiteral("AB"));
    EXPECT_EQ(s[S::MarqueeInterval], 0);
    // Run it through: the width reaches 45, then the offset passes the length.
    for (int i = 0; i < 60 && s[S::TipsDownloaded] == 1; ++i) {
        // Each 501 ms passes the half second, so every round takes one step. The bound of 60 ends
        // the loop even if the tip never finishes.
        clock.advance(501);
        Timer1_Timer(view, clock, out);
    }
    EXPECT_EQ(s[S::TipsDownloaded], 0);
    // Only the range of the next tip's index is checked, not which tip was picked.
    EXPECT_GE(s.whole(S::MarqueeTipIndex), 1);
    EXPECT_LE(s.whole(S::MarqueeTipIndex), 33);
    EXPECT_EQ(s[S::MarqueeWidth], 1);
}

TEST_F(ShellTest, OptionMarksFollowSettings) {
    SettingsArray& s = model().Settings;
    const struct {
        float bars;
        const char* checked;
    } bars[] = {{-1, "bzdtj"}, {0, "ssyf"}, {1, "sbyf"}, {2, "yhwxj"}, {7, "yhwxj"}};
    for (const auto& b : bars) {
        s[S::BarsPerLine] = b.bars;
        const OptionMarks o = InitformMarks();
        // Checking all four names proves that the marks exclude each other. Values 2 and 7 share
        // one mark, which serves any other bar count.
        for (const char* n : {"bzdtj", "ssyf", "sbyf", "yhwxj"})
            EXPECT_EQ(o.checked.at(QString::fromLatin1(n)), std::string_view(n) == b.checked) << b.bars << " " << n;
    }
    // The menu items count from 0, so a count of 5 marks item 4.
    s[S::InsertDeleteCount] = 5;
    s[S::HideGuideDashes] = 1;
    s[S::SafetyOff] = 1;
    OptionMarks o = InitformMarks();
    EXPECT_TRUE(o.checked.at(QStringLiteral("crsc1_4")));
    EXPECT_FALSE(o.checked.at(QStringLiteral("yihh")));
    EXPECT_FALSE(o.kcxtEnabled);
    EXPECT_FALSE(o.checked.at(QStringLiteral("aqbh")));
    // Counts 1 to 10 have items 0 to 9; 11 has none, so the mark moves to yihh and every numbered
    // item must be clear.
    s[S::InsertDeleteCount] = 11;
    o = InitformMarks();
    EXPECT_TRUE(o.checked.at(QStringLiteral("yihh")));
    for (int i = 0; i <= 9; ++i) EXPECT_FALSE(o.checked.at(QStringLiteral("crsc1_%1").arg(i)));
}

TEST_F(ShellTest, CloseIsRefusedWhileBusy) {
    const int states[] = {S::PickJoinPoint, S::PlayState, S::InstantConvert, S::CursorKeysOnly};
    for (int index : states) {
        SetUp();
        model().Settings[index] = index == S::PlayState ? 2 : 1;
        // With a modified score, a close that got past the busy check would ask about saving. The
        // single box with the refusal text shows that the busy check comes first.
        model().Settings[S::Modified] = 1;
        EXPECT_FALSE(Form_QueryUnload()) << index;
        ASSERT_EQ(boxes->shown().size(), 1u);
        EXPECT_EQ(boxes->shown()[0].text, QStringLiteral("現在不能關閉程序"));
    }
}

TEST_F(ShellTest, CloseAsksToSaveOnlyAModifiedScore) {
    EXPECT_TRUE(Form_QueryUnload());
    EXPECT_TRUE(boxes->shown().empty());

    model().Settings[S::Modified] = 1;
    // Answers are queued before the call that asks. Cancel keeps the window, while No lets it
    // close without saving.
    boxes->script(PromptAnswer::Cancel);
    EXPECT_FALSE(Form_QueryUnload());
    boxes->script(PromptAnswer::No);
    EXPECT_TRUE(Form_QueryUnload());

    // Yes on a named score saves it; a save that cannot be written keeps the window.
    model().ScoreFileName = inFolder(QStringLiteral("kept.mjp"));
    boxes->script(PromptAnswer::Yes);
    EXPECT_TRUE(Form_QueryUnload());
    EXPECT_TRUE(QFile::exists(model().ScoreFileName));
    // The flag is set again so that the question comes up whatever the successful save did to it.
    model().Settings[S::Modified] = 1;
    model().ScoreFileName = inFolder(QStringLiteral("no/such/folder/x.mjp"));
    boxes->script(PromptAnswer::Yes);
    EXPECT_FALSE(Form_QueryUnload());
}

TEST_F(ShellTest, ExitWritesTheSettingsBackWithTheRunningMarkerCleared) {
    SettingsArray& s = model().Settings;
    const QString ini = inFolder(QString::fromLatin1(kSettingsFileName));
    // This throws away the model in memory, so that the marker can only come from the file; call
    // it after everything else in the model has been checked.
    auto runningFlagInFile = [&] {
        resetModel();
        Loadini();
        return model().Settings.whole(S::RunningFlag);
    };

    s[S::BarsPerLine] = 0;
    // Saveini1 writes the file with the running marker set, as during a run, which gives
    // Form_Unload something to clear.
    Saveini1();
    s[S::BarsPerLine] = 2;  // changed during the run
    Form_Unload();
    EXPECT_EQ(s[S::ExitRequested], 1);
    resetModel();
    Loadini();
    EXPECT_EQ(model().Settings.whole(S::BarsPerLine), 2) << "kept: the run's settings are saved";
    EXPECT_EQ(model().Settings.whole(S::RunningFlag), 0);

    // With "保存状态" off the run's option changes are dropped, but that option stays off.
    SetUp();
    model().Settings[S::BarsPerLine] = 0;
    Saveini1();
    model().Settings[S::BarsPerLine] = 2;
    // The file still holds 0 for the bars while the run holds 2. The exit must keep the 0 and yet
    // write this option and the cleared marker.
    model().Settings[S::DiscardRunSettings] = 1;
    Form_Unload();
    resetModel();
    Loadini();
    EXPECT_EQ(model().Settings.whole(S::BarsPerLine), 0);
    EXPECT_EQ(model().Settings.whole(S::DiscardRunSettings), 1);
    EXPECT_EQ(model().Settings.whole(S::RunningFlag), 0);

    // A second editor on the same folder leaves the first one's running marker
    // alone: set while the first runs, cleared once the first has ended.
    for (const int firstsMarker : {1, 0}) {
        SCOPED_TRACE(firstsMarker);
        SetUp();
        // Saveini1 leaves the marker at 1 and Saveini leaves it at 0, standing for a first editor
        // that is still running and one that has ended.
        if (firstsMarker == 1) Saveini1(); else Saveini();
        shellState().ownsProgramFolder = false;
        Form_Unload();
        EXPECT_EQ(runningFlagInFile(), firstsMarker);
        EXPECT_TRUE(QFile::exists(ini));
    }
}
