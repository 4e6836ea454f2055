// The started editor under hostile input: a backup whose values overflow
// their settings, and in-memory state that makes commands fail.  Every way in
// from the interface ends a failing command quietly, with a status message.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/startroutine.h"
#include "model/inifile.h"
#include "model/linemaps.h"
#include "model/notices.h"
#include "model/scorefile.h"
#include "platform/midiout.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QScrollBar>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumi;

namespace {

class HostileStart : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    }
    void TearDown() override {
        stopEditor();
        setServices(nullptr);
    }
    // As at the process's end: the start routine, holding the folder's lock, goes with the window.
    void stopEditor() {
        routine.reset();
        window.reset();
    }
    bool startWindow(QStringList arguments = {}) {
        window = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        o.makeMidiOut = [this] {
            auto r = std::make_unique<RecordingOut>();
            out = r.get();
            return r;
        };
        o.printerUsable = [] { return true; };
        o.arguments = std::move(arguments);
        routine = std::make_unique<StartRoutine>(*window, o);
        return routine->run() == StartResult::Running;
    }
    // Lets the timer and the queued events run for a while.
    static void runEvents(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QString status() const { return window->statusPanel(1)->text(); }
    void putNote(int c) {
        Model& m = model();
        ScoreCell& n = m.ScoreGrid(c, Row::Melody, 0);
        if (n.Code == 0) m.ScoreGrid(c, Row::FillCounter, 0).Code += 1;
        n.Code = CellCode::Note;
        n.Degree = 1;
    }

    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
    std::unique_ptr<StartRoutine> routine;
    RecordingOut* out = nullptr;
};

// The backup a run with hostile values left behind, the settings file of a
// run that ended abnormally, and the temporary file of a cut-short backup.
void writeHostileLeftovers(const QString& fifo) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    for (int l = 0; l <= 3; ++l) {
        LineRecord& r = m.LineSettings[l];
        r.OwnSettings = 1;
        r.ExtraSpacing = l % 2 ? INT_MAX : INT_MIN;
        r.BandHeight = l % 2 ? INT_MIN : INT_MAX;
    }
    m.FirstRowIndent = INT_MIN;
    SettingsRecord& r0 = m.SettingsMarkers[0];
    r0.OctaveRegister() = INT_MAX;
    r0.DrumFlags(0) = INT_MAX;
    s[S::StaffGroup(0)] = 3e9f;
    m.ScoreGrid(4, Row::Melody, 0).Code = CellCode::Note;
    m.ScoreGrid(4, Row::Melody, 0).Degree = 1;
    m.ScoreGrid(4, Row::FillCounter, 0).Code = 1;
    ASSERT_TRUE(writeFileAtomic(backupPath(), scoreFileBytes()));
    ASSERT_TRUE(writeFileAtomic(backupPath() + QStringLiteral(".Ab12Cd"), "cut short"));
    Newclear();

    s[S::SafetyOff] = 0;
    m.BackgroundPicture = fifo;  // a picture path naming a pipe: opening it would block
    QList<QByteArray> items = settingsFileBytes(1).trimmed().split(',');
    items[26] = items[33] = "3e9";  // BarsPerLine
    ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), items.join(',') + "\r\n"));
    m.BackgroundPicture.reset();
}

TEST_F(HostileStart, AHostileBackupIsRecoveredDrawnScrolledAndPlayed) {
    const QString fifo = xdg.path() + QStringLiteral("/pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeHostileLeftovers(fifo);

    ASSERT_TRUE(startWindow());
    Model& m = model();
    EXPECT_TRUE(shownText(*boxes, m.MessageTable[Msg::CrashRecovery]));
    bool toldOfValues = false;
    for (const auto& b : boxes->shown()) toldOfValues = toldOfValues || b.text.startsWith(QStringLiteral("樂譜文件中有"));
    EXPECT_TRUE(toldOfValues);
    EXPECT_EQ(m.ScoreGrid.code(4, Row::Melody, 0), CellCode::Note) << "the score came back";
    EXPECT_EQ(m.Settings[S::BarsPerLine], 2);
    EXPECT_FALSE(QFile::exists(backupPath() + QStringLiteral(".Ab12Cd")));
    // The start wrote the settings file back, with its values in range.
    resetModel();
    Loadini();
    EXPECT_EQ(model().Settings[S::BarsPerLine], 2);
    EXPECT_EQ(model().Settings[S::RunningFlag], 1);
    // (The started model is gone with resetModel: start again from the same files.)
    stopEditor();
    AppTest::SetUp();
    writeHostileLeftovers(fifo);
    ASSERT_TRUE(startWindow());

    const QString before = status();
    window->scrollBar()->setValue(5);
    window->scrollBar()->setValue(0);
    window->show();
    window->activateWindow();
    runEvents(150);
    EXPECT_EQ(status(), before) << "nothing failed on the way";

    model().Settings[S::Tempo] = 600;
    model().PlaySpeed = 12;
    fillSettingsRecord0FromSettings(true);
    out->clear();
    window->toolButton(QStringLiteral("a3"))->trigger();
    int noteOns = 0;
    for (const auto& msg : out->messages())
        if ((msgStatus(msg.msg) & 0xF0) == 0x90 && msgData2(msg.msg) > 0) ++noteOns;
    EXPECT_EQ(noteOns, 1);
    EXPECT_NE(status(), commandFailedMessage());
    boxes->script(PromptAnswer::No);  // the recovered score is not saved
    EXPECT_TRUE(window->close());
}

TEST_F(HostileStart, EveryWayInEndsAFailingCommandWithAStatusMessage) {
    ASSERT_TRUE(startWindow());
    Model& m = model();
    SettingsArray& s = m.Settings;
    putNote(4);
    s[S::Tempo] = 600;
    m.PlaySpeed = 12;

    // Play: settings record 0 with a drum flag at the top of the range; in
    // the settings it becomes 2147483648, which no whole number holds.
    fillSettingsRecord0FromSettings(true);
    m.SettingsMarkers[0].DrumFlags(0) = INT_MAX;
    window->toolButton(QStringLiteral("a3"))->trigger();
    EXPECT_EQ(status(), commandFailedMessage());
    EXPECT_EQ(s[S::PlayState], 0) << "the transport is idle again";
    EXPECT_EQ(s[S::PlayerRunning], 0);
    EXPECT_TRUE(window->findChild<QTimer*>()->isActive());
    m.SettingsMarkers[0].DrumFlags(0) = 0;
    s[S::DrumFlag(0)] = 0;

    // Scroll and the timer: a last line or a part count no whole number holds.
    // Activation: its repaint fails (the repaint itself never raises, so a
    // repaint service that does stands in for any failing step).
    struct FailingRepaint : MainWindowServices {
        using MainWindowServices::MainWindowServices;
        void Drawwn(int) override { throw VbError(VbErr::Overflow, "overflow"); }
    };
    const struct {
        const char* way;
        int setting;
        std::function<void()> act;
    } ways[] = {
        {"scroll", S::LastLine, [this] { window->scrollBar()->setValue(3); }},
        {"timer", S::VoiceCount, [] { runEvents(150); }},
        {"activation", -1,
         [this] {
             setServices(std::make_shared<FailingRepaint>(window.get()));
             window->show();
             window->activateWindow();
             QApplication::setActiveWindow(window.get());
             ASSERT_TRUE(window->isActiveWindow());
             QEvent e(QEvent::ActivationChange);
             QApplication::sendEvent(window.get(), &e);
             setServices(std::make_shared<MainWindowServices>(window.get()));
         }},
    };
    QTimer* timer = window->findChild<QTimer*>();
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Only the timer's own case lets it run.
        if (std::string_view(w.way) != "timer") timer->stop();
        window->setStatusPanel(1, QString());
        const float kept = w.setting >= 0 ? s[w.setting] : 0;
        if (w.setting >= 0) s[w.setting] = 3e9f;
        w.act();
        if (w.setting >= 0) s[w.setting] = kept;
        timer->start();
        EXPECT_EQ(status(), commandFailedMessage());
    }

    // The editor goes on: the same commands work once the state is sound.
    window->setStatusPanel(1, QString());
    window->scrollBar()->setValue(0);
    out->clear();
    window->toolButton(QStringLiteral("a3"))->trigger();
    EXPECT_NE(status(), commandFailedMessage());
    EXPECT_FALSE(out->messages().empty());
    EXPECT_TRUE(window->close());
}

TEST_F(HostileStart, ASecondEditorNeverWritesTheRunningFlagNorTouchesTheBackup) {
    const QString ini = ProgramFolder() + QLatin1String(kSettingsFileName);
    Saveini();  // the first editor ended: its flag is cleared
    ASSERT_TRUE(writeFileAtomic(backupPath() + QStringLiteral(".Ab12Cd"), "being written"));
    QLockFile first(ProgramFolderLock::path());
    first.setStaleLockTime(0);
    ASSERT_TRUE(first.tryLock(0));
    ASSERT_TRUE(startWindow());
    EXPECT_EQ(runningFlagOnFile(), 0);
    EXPECT_TRUE(QFile::exists(backupPath() + QStringLiteral(".Ab12Cd"))) << "the first editor's to remove";
    EXPECT_TRUE(window->close());
    EXPECT_EQ(runningFlagOnFile(), 0);
    first.unlock();
}

// Whatever stands in the lock file's place, a lone editor takes the folder:
// it marks its run, its timer writes the backup, and it says nothing of
// another window; only an editor that really runs keeps it out.
TEST_F(HostileStart, OnlyARunningEditorsLockKeepsTheFolder) {
    const QString lock = ProgramFolderLock::path();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    auto write = [&](const QByteArray& bytes) {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    std::unique_ptr<QLockFile> live;
    const struct {
        const char* what;
        std::function<void()> put;
        bool taken;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); }, true},
        {"a link to a device", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lock)); }, true},
        {"a dangling link", [&] { ASSERT_TRUE(QFile::link(xdg.path() + QStringLiteral("/gone"), lock)); }, true},
        {"3 GB",
         [&] {
             QFile f(lock);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(3ll << 30));  // sparse: no disk taken
         },
         true},
        {"empty", [&] { write(""); }, true},
        {"garbage", [&] { write("\x01\xff garbage\n\n"); }, true},
        {"another host", [&] { write(self + "\nlumiscore\nsome-other-host\n"); }, true},
        {"a process gone", [&] { write("999999999\nlumiscore\n" + host + "\n"); }, true},
        // A running process of this user names it, but holds no lock on it:
        // an id reused after a crash.
        {"a running process without the lock", [&] { write(self + "\nlumiscore\n" + host + "\n"); }, true},
        {"a second editor running",
         [&] {
             live = std::make_unique<QLockFile>(lock);
             live->setStaleLockTime(0);
             ASSERT_TRUE(live->tryLock(0));
         },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        stopEditor();
        AppTest::SetUp();
        QFile::remove(lock);
        k.put();
        Saveini();
        ASSERT_TRUE(startWindow());
        EXPECT_EQ(shellState().ownsProgramFolder, k.taken);
        EXPECT_EQ(runningFlagOnFile(), k.taken ? 1 : 0);
        EXPECT_EQ(status() == noBackupNotice(), !k.taken) << status().toStdString();
        // The next backup tick comes at once.
        model().Settings[S::AutosaveTicks] = 2599;
        runEvents(200);
        EXPECT_EQ(QFile::exists(backupPath()), k.taken);
        QByteArray held;
        ASSERT_TRUE(readRegularFile(lock, 4096, &held));
        EXPECT_EQ(held.split('\n').value(0), self) << "the lock names this process";
        EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/zero")).exists());
        EXPECT_TRUE(window->close());
        EXPECT_EQ(runningFlagOnFile(), 0);
        stopEditor();
        EXPECT_EQ(QFileInfo::exists(lock), !k.taken) << "let go at the end";
    }
    live.reset();
}

// A data folder that cannot hold files says so, in the status bar and in a
// message naming it, instead of telling of another window.
TEST_F(HostileStart, AnUnusableDataFolderIsToldAndNamed) {
    const QString file = xdg.path() + QStringLiteral("/a-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString loop = xdg.path() + QStringLiteral("/loop");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString readOnly = xdg.path() + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const struct {
        const char* what;
        QString folder;
    } cases[] = {
        {"a regular file", file},
        {"a link loop", loop},
        {"/proc/self", QStringLiteral("/proc/self")},
        {"a read-only folder", readOnly},
    };
    const QString kept = ProgramFolder();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Whoever may write anywhere (root) can use a read-only folder.
        if (k.folder == readOnly && ::access(QFile::encodeName(readOnly).constData(), W_OK) == 0) continue;
        stopEditor();
        AppTest::SetUp();
        setProgramFolderForTesting(k.folder);
        const bool started = startWindow();
        const bool owns = shellState().ownsProgramFolder;
        const QString shown = status();
        setProgramFolderForTesting(kept);
        ASSERT_TRUE(started);
        EXPECT_FALSE(owns);
        EXPECT_EQ(shown, QStringLiteral("系統信息：數據文件夾不能用，不備份"));
        ASSERT_EQ(boxes->shown().size(), 1u);
        EXPECT_EQ(boxes->shown()[0].text,
                  QStringLiteral("數據文件夾不能使用：\n") + k.folder + QStringLiteral("\n設置、最近曲目和自動備份本次都不會保存。"));
        EXPECT_FALSE(shellState().takeProgramFolder) << "nothing to take over";
        EXPECT_TRUE(window->close());
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(HostileStart, AnOldWideScoreOpensWithAScrollBarReachingItsLastLine) {
    const QString old = QDir::cleanPath(QStringLiteral(LUMI_TEST_DATA "/../fuzz/corpus/old_2_0_two_parts_wide.mjp"));
    ASSERT_TRUE(QFile::exists(old));
    ASSERT_TRUE(startWindow({old}));
    const Model& m = model();
    const int lastLine = m.Settings.whole(S::LastLine);
    EXPECT_GT(lastLine, 47) << "re-laid from 77 columns into more lines";
    EXPECT_EQ(window->scrollBar()->maximum(), lastLine + 1);
    EXPECT_EQ(window->statusPanel(6)->text(), QStringLiteral("共%1行").arg(lastLine + 1));
    // The last systems can be reached.
    window->scrollBar()->setValue(lastLine - 3);
    EXPECT_EQ(m.Settings.whole(S::FirstVisibleRow), lastLine - 3);
    EXPECT_NE(window->statusPanel(1)->text(), commandFailedMessage());
    EXPECT_TRUE(window->close());
}

}  // namespace
