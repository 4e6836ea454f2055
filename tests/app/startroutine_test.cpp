/*
 * Runs the editor's start-up against a recording window, scripted prompts and a recording MIDI
 * output, then checks the window calls, the prompts and the files left in the program folder.
 * Three things on disk steer most cases: the running marker in the settings file, the backup score
 * and the folder's lock file. A test lays these out first, clears the live model with Newclear
 * where a note was put there, and then calls start(). The later tests drive the timer and unload
 * code too, to follow the folder from one editor to the next.
 */
#include "app_test_support.h"

#include "app/startroutine.h"
#include "model/inifile.h"
#include "model/scorefile.h"
#include "platform/clock.h"
#include "platform/midiout.h"
#include "playback/midiport.h"

#include <QEventLoop>
#include <QLabel>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {

// Window calls and notice texts go into one list, so a test can check the order between them, for
// example that the notice comes right after "show".
struct FakeWindow : StartWindow {
    QStringList calls;
    void load() override { calls << QStringLiteral("load"); }
    void markPartCount() override { calls << QStringLiteral("mark"); }
    void show() override { calls << QStringLiteral("show"); }
    void setTimerEnabled(bool on) override { calls << (on ? QStringLiteral("timer on") : QStringLiteral("timer off")); }
    void notice(const QString& text) override { calls << text; }
};

// A MIDI output that opens with the given result; remembers what became of it.
struct MidiProbe {
    int openResult = kMidiOutOk;
    // Not owned, and null until start-up calls the factory. It points at the last output made and
    // dangles once that output is destroyed.
    RecordingOut* made = nullptr;
    // The returned function holds this probe's address, so the probe must outlive it. openResult
    // is read when the output is made, not when factory() is called.
    std::function<std::unique_ptr<MidiOut>()> factory() {
        return [this] {
            auto out = std::make_unique<RecordingOut>();
            out->setOpenResult(openResult);
            made = out.get();
            return out;
        };
    }
};

// The settings file a previous run left: running marker and crash protection as given.
void writeSettingsFile(int runningFlag, float safetyOff) {
    // settingsFileBytes writes the model's settings, so the wanted value is set there for the
    // length of the write and then put back.
    const float keep = model().Settings[S::SafetyOff];
    model().Settings[S::SafetyOff] = safetyOff;
    writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(runningFlag));
    model().Settings[S::SafetyOff] = keep;
}

// A score file with one note at the given column of line 0.
void writeScoreWithNote(const QString& path, int column) {
    // The clear makes this note the only one in the file. The note also stays in the live model,
    // so callers run Newclear before start(); otherwise they would find it there without anything
    // having been loaded.
    Newclear();
    model().ScoreGrid(column, Row::Melody, 0).Code = CellCode::Note;
    model().ScoreGrid(column, Row::Melody, 0).Degree = 1;
    model().ScoreGrid(column, Row::FillCounter, 0).Code = 1;
    ASSERT_TRUE(writeFileAtomic(path, scoreFileBytes()));
}

class StartTest : public AppTest {
protected:
    StartResult start(QStringList args = {}) {
        StartOptions o;
        o.arguments = std::move(args);
        o.makeMidiOut = midi.factory();
        o.printerUsable = [this] { return printer; };
        // The assignment destroys the previous routine before run() is called on the new one, so a
        // second start in one test does not compete with the first routine's folder lock.
        routine = std::make_unique<StartRoutine>(window, o);
        return routine->run();
    }
    FakeWindow window;
    MidiProbe midi;
    bool printer = true;
    // Kept after start() returns because the routine owns the folder lock. Declared last, it is
    // destroyed first, while the window and the probe it was given still exist.
    std::unique_ptr<StartRoutine> routine;
};

}  // namespace

TEST(CommandLine, QuotesGoOnlyAsAPair) {
    // Several arguments are joined with one space, so an unquoted path with a space comes back
    // whole. Quotes go only when one stands at each end: a lone quote character is both first and
    // last, but is no pair and stays.
    const struct {
        QStringList args;
        const char* path;
    } cases[] = {
        {{}, ""},
        {{"/home/me/song.mjp"}, "/home/me/song.mjp"},
        {{"\"/home/me/my song.mjp\""}, "/home/me/my song.mjp"},
        {{"song.mjp"}, "song.mjp"},  // no drive letter: nothing is cut off
        {{"\"song.mjp"}, "\"song.mjp"},
        {{"\""}, "\""},
        {{"/home/me/my", "song.mjp"}, "/home/me/my song.mjp"},
        {{"C:\\scores\\a.mjp"}, "C:\\scores\\a.mjp"},
        {{" song.mjp "}, " song.mjp "},  // nothing is trimmed
        {{"-reverse"}, "-reverse"},
    };
    for (const auto& c : cases) EXPECT_EQ(commandLineScorePath(c.args), QString::fromUtf8(c.path)) << c.args.join('|').toStdString();
}

TEST_F(StartTest, StartsInOrderAndMarksTheRunInTheSettingsFile) {
    ASSERT_EQ(start(), StartResult::Running);
    EXPECT_EQ(window.calls, (QStringList{"load", "mark", "show", "timer on"}));
    EXPECT_TRUE(boxes->shown().empty());
    ASSERT_NE(midi.made, nullptr);
    EXPECT_TRUE(midi.made->isOpen());
    // The empty first score has its bar lines.
    EXPECT_EQ(model().ScoreGrid.code(model().FirstColumn + 14 - 2, Row::BarRow, 0), CellCode::BarLine);
    // The model is emptied and read back from disk, so the 1 below can only come from the settings
    // file that start-up wrote.
    resetModel();
    Loadini();
    EXPECT_EQ(model().Settings.whole(S::RunningFlag), 1);
}

TEST_F(StartTest, NoMidiOutputAsksWhetherToGoOnWithoutSound) {
    midi.openResult = kMidiOutNoDevice;
    boxes->script(PromptAnswer::No);
    EXPECT_EQ(start(), StartResult::Ended);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].text, model().MessageTable[Msg::MidiOutUnavailable]);
    EXPECT_EQ(boxes->shown()[0].title, QStringLiteral("系统检测信息"));
    EXPECT_EQ(boxes->shown()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(window.calls.isEmpty()) << "the window never loads";

    // A fresh set of prompts and a fresh folder for the second start. The call list belongs to the
    // fixture and is cleared by hand; openResult still says there is no device.
    SetUp();
    window.calls.clear();
    boxes->script(PromptAnswer::Yes);
    EXPECT_EQ(start(), StartResult::Running);
    // On without sound: the output stays closed, and a later close-and-open
    // pair connects once the device is there.
    EXPECT_FALSE(midiOut().isOpen());
    // Stands for a device being plugged in: the output made by the factory is still installed, and
    // its next open will succeed.
    static_cast<RecordingOut&>(midiOut()).setOpenResult(kMidiOutOk);
    CloseMidiOut();
    EXPECT_EQ(OpenMidiOut(), kMidiOutOk);
    EXPECT_TRUE(midiOut().isOpen());
}

TEST_F(StartTest, SetupMarkerIsDeletedBeforeItsQuestion) {
    const QString marker = inFolder(QStringLiteral("setup.tmp"));
    // The temporary QFile closes at the end of the statement and leaves an empty file, as only its
    // existence matters.
    QFile(marker).open(QIODevice::WriteOnly);
    // Answers are used up in order: Ok for the first box, No for the question after it. That No
    // ends the start, yet the marker must already be gone.
    boxes->script(PromptAnswer::Ok);
    boxes->script(PromptAnswer::No);
    EXPECT_EQ(start(), StartResult::Ended);
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_EQ(boxes->shown().size(), 2u);
    EXPECT_EQ(boxes->shown()[1].text, QStringLiteral("是否繼續？"));
    // The next start asks nothing.
    SetUp();
    EXPECT_EQ(start(), StartResult::Running);
    EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(StartTest, NoPrinterIsOnlyAWarning) {
    printer = false;
    EXPECT_EQ(start(), StartResult::Running);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].text, model().MessageTable[Msg::NoPrinter]);
}

// Marker 1 with SafetyOff 0 and a backup present is the combination that triggers recovery. The
// score comes back unnamed and modified, so the backup's own path is not taken for the user's
// file.
TEST_F(StartTest, AbnormalEndBringsTheBackupBackAsAModifiedScore) {
    writeScoreWithNote(backupPath(), 9);
    writeSettingsFile(1, 0);
    Newclear();
    ASSERT_EQ(start(), StartResult::Running);
    EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), CellCode::Note);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].text, model().MessageTable[Msg::CrashRecovery]);
    EXPECT_EQ(model().Settings.whole(S::Modified), 1) << "leaving must ask to save what came back";
    EXPECT_TRUE(model().ScoreFileName.isEmpty());
}

// Each half takes away one condition of recovery: first SafetyOff is 1 though the backup exists,
// then the backup is missing though marker and protection are right.
TEST_F(StartTest, NoRecoveryWithoutCrashProtectionOrWithoutBackup) {
    writeScoreWithNote(backupPath(), 9);
    writeSettingsFile(1, 1);
    Newclear();
    start();
    EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), 0);
    EXPECT_TRUE(boxes->shown().empty());

    SetUp();  // empties the folder: no backup
    writeSettingsFile(1, 0);
    start();
    EXPECT_TRUE(boxes->shown().empty()) << "a missing backup is passed over quietly";
    EXPECT_EQ(model().ScoreGrid.code(model().FirstColumn + 14 - 2, Row::BarRow, 0), CellCode::BarLine);
}

TEST_F(StartTest, CommandLineScoreWinsOverTheBackup) {
    const QString score = inFolder(QStringLiteral("my song.mjp"));
    // The two files differ by column, 12 here and 9 in the backup, so the grid shows afterwards
    // which one was loaded.
    writeScoreWithNote(score, 12);
    writeScoreWithNote(backupPath(), 9);
    writeSettingsFile(1, 0);
    Newclear();
    start({QLatin1Char('"') + score + QLatin1Char('"')});
    EXPECT_EQ(model().ScoreGrid.code(12, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), 0);
    EXPECT_EQ(model().ScoreFileName, score);
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
    EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(StartTest, MissingCommandLineScoreIsReportedAndLeavesAnUnnamedScore) {
    start({inFolder(QStringLiteral("nothing.mjp"))});
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(boxes->shown()[0].text.contains(QStringLiteral("nothing.mjp")));
    EXPECT_TRUE(model().ScoreFileName.isEmpty());
}

// A running editor leaves marker 1 in the settings file just as a crashed one does. The held lock
// is what tells them apart, so the backup must stay untouched here.
TEST_F(StartTest, SecondEditorDoesNotTakeTheFirstOnesBackup) {
    writeScoreWithNote(backupPath(), 9);
    writeSettingsFile(1, 0);
    Newclear();
    // The first editor, alive, holds the folder.
    QLockFile first(ProgramFolderLock::path());
    // Zero turns off judging the lock by its age, so it counts as held for as long as its process
    // lives.
    first.setStaleLockTime(0);
    ASSERT_TRUE(first.tryLock(0));
    start();
    EXPECT_FALSE(shellState().ownsProgramFolder);
    EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), 0);
    EXPECT_TRUE(boxes->shown().empty());
    first.unlock();
}

// A lock file naming a process that no longer runs: what a crashed editor leaves.
void writeLockOfAnEndedEditor() {
    QFile f(ProgramFolderLock::path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QLockFile reads process id, application name and host name, one to a line. The host must be
    // this machine's, because a process id is only checked on its own host.
    f.write("999999999\nlumi_tests\n" + QSysInfo::machineHostName().toUtf8() + "\n");
}

// The title of the score in a backup file.
QString backupTitle() {
    // LoadMus loads into the live model, so the caller's title is saved around it. Only WorkTitle
    // is put back.
    const QString keep = model().WorkTitle;
    LoadMus(backupPath());
    const QString title = model().WorkTitle;
    model().WorkTitle = keep;
    return title;
}

TEST_F(StartTest, TheSecondEditorTakesOverTheBackupWhenTheFirstExits) {
    writeSettingsFile(1, 0);
    auto first = std::make_unique<QLockFile>(ProgramFolderLock::path());
    first->setStaleLockTime(0);
    ASSERT_TRUE(first->tryLock(0));
    start();
    EXPECT_FALSE(shellState().ownsProgramFolder);
    EXPECT_EQ(window.calls.count(noBackupNotice()), 1) << "told once, at start";
    EXPECT_EQ(window.calls.indexOf(noBackupNotice()), window.calls.indexOf(QStringLiteral("show")) + 1);

    model().WorkTitle = QStringLiteral("second");
    FakeView view;
    // The notice is placed by hand, as this view is not the window that start() told; the takeover
    // must then empty the panel.
    view.panels[1] = noBackupNotice();
    RecordingOut out;
    // While the first runs, nothing changes.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Timer1_Timer(view, systemClock(), out).folderTakenOver);
    EXPECT_FALSE(shellState().ownsProgramFolder);
    EXPECT_FALSE(QFile::exists(backupPath()));

    // The first exits properly: its marker cleared, its lock gone.
    writeSettingsFile(0, 0);
    first.reset();
    const TimerPass pass = Timer1_Timer(view, systemClock(), out);
    EXPECT_TRUE(pass.folderTakenOver);
    EXPECT_TRUE(shellState().ownsProgramFolder);
    EXPECT_TRUE(pass.backupWritten) << "at once, not at the next backup tick";
    EXPECT_EQ(backupTitle(), QStringLiteral("second"));
    EXPECT_EQ(runningFlagOnFile(), 1) << "a crash of the second is now brought back";
    EXPECT_TRUE(view.panels[1].isEmpty());
    // A third editor now finds the folder held.
    QLockFile third(ProgramFolderLock::path());
    third.setStaleLockTime(0);
    EXPECT_FALSE(third.tryLock(0));
    // And the second's orderly exit clears the marker.
    Form_Unload();
    EXPECT_EQ(runningFlagOnFile(), 0);
}

// The counterpart of the takeover above: the marker stays at 1, so the running second editor must
// neither take the folder nor write over the backup, even though the dead lock could be taken.
TEST_F(StartTest, AFirstEditorThatCrashedLeavesItsBackupForTheNextStart) {
    writeSettingsFile(1, 0);
    auto first = std::make_unique<QLockFile>(ProgramFolderLock::path());
    first->setStaleLockTime(0);
    ASSERT_TRUE(first->tryLock(0));
    start();
    ASSERT_FALSE(shellState().ownsProgramFolder);
    // The first crashes: its backup, its running marker and a lock of a dead process stay.
    first.reset();
    writeLockOfAnEndedEditor();
    // WriteBackup saves the live model, so the title is "first" while it runs and "second"
    // afterwards. The title in the file then tells whose backup it is.
    model().WorkTitle = QStringLiteral("first");
    ASSERT_TRUE(WriteBackup());
    model().WorkTitle = QStringLiteral("second");
    FakeView view;
    RecordingOut out;
    for (int i = 0; i < 3; ++i) {
        const TimerPass pass = Timer1_Timer(view, systemClock(), out);
        EXPECT_FALSE(pass.folderTakenOver);
        EXPECT_FALSE(pass.backupWritten);
    }
    EXPECT_FALSE(shellState().ownsProgramFolder);
    EXPECT_EQ(backupTitle(), QStringLiteral("first"));
    // Without owning the folder, the second editor must leave the marker alone on exit; clearing
    // it would cost the first one its recovery.
    Form_Unload();
    EXPECT_EQ(runningFlagOnFile(), 1) << "the next start brings the first's score back";
    ProgramFolderLock next;
    EXPECT_TRUE(next.acquire()) << "and may take the folder";
}

TEST_F(StartTest, LockOfAnEndedEditorIsStale) {
    // A lock file naming a process that no longer runs.
    QFile f(ProgramFolderLock::path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("999999999\nlumi_tests\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing flushes the text to disk before acquire() reads it.
    f.close();
    ProgramFolderLock lock;
    EXPECT_TRUE(lock.acquire());
    lock.release();
}

TEST_F(AppTest, TheStartedSecondWindowSaysItKeepsNoBackupAndItsTimerTakesOver) {
    QTemporaryDir xdg;
    // Keeps the real window's configuration and data out of the user's own folders.
    qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    auto first = std::make_unique<QLockFile>(ProgramFolderLock::path());
    first->setStaleLockTime(0);
    ASSERT_TRUE(first->tryLock(0));
    auto window = std::make_unique<Form1>();
    setServices(std::make_shared<MainWindowServices>(window.get()));
    StartOptions o;
    o.makeMidiOut = [] { return std::make_unique<RecordingOut>(); };
    o.printerUsable = [] { return true; };
    StartRoutine start(*window, o);
    ASSERT_EQ(start.run(), StartResult::Running);
    EXPECT_EQ(window->statusPanel(1)->text(), noBackupNotice());
    EXPECT_FALSE(shellState().ownsProgramFolder);

    first.reset();
    // The window's own timer notices; no pass is called by hand.
    for (int i = 0; i < 500 && !shellState().ownsProgramFolder; ++i) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_TRUE(shellState().ownsProgramFolder);
    // The takeover goes through the start routine's own lock object, so that object has to live as
    // long as the window runs.
    EXPECT_TRUE(start.folderLock().held());
    EXPECT_TRUE(QFile::exists(backupPath()));
    EXPECT_TRUE(window->statusPanel(1)->text().isEmpty());
    window.reset();
    setServices(nullptr);
}
