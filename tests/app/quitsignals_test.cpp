// The editor binary ended by SIGTERM or SIGHUP: no questions, the recording
// file complete, and the backup and running marker left for the next start,
// which brings the score back.  On the way, its start warns of nothing.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/quitsignals.h"
#include "app/startroutine.h"
#include "model/inifile.h"
#include "model/scorefile.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

using namespace lumi;

namespace {

uint32_t le32(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

class QuitSignalsTest : public AppTest {
protected:
    void TearDown() override { setProgramFolderForTesting(kept); }
    // The files a run that did not end properly leaves: its backup (a score
    // with one note, titled) and the settings file with the running marker set.
    void leaveARunThatDidNotEnd() {
        setProgramFolderForTesting(home());
        Model& m = model();
        m.ScoreGrid(6, Row::Melody, 0).Code = CellCode::Note;
        m.ScoreGrid(6, Row::Melody, 0).Degree = 1;
        m.ScoreGrid(6, Row::FillCounter, 0).Code = 1;
        m.WorkTitle = QStringLiteral("kept");
        ASSERT_TRUE(writeFileAtomic(backupPath(), scoreFileBytes()));
        m.Settings[S::SafetyOff] = 0;
        Saveini1();
        ASSERT_EQ(runningFlagOnFile(), 1);
        setProgramFolderForTesting(kept);
        Newclear();
    }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString wav() const { return dir.filePath(QStringLiteral("out.wav")); }

    QTemporaryDir dir;
    const QString kept = ProgramFolder();
};

TEST_F(QuitSignalsTest, TheEditorEndsInOrderOnTermAndHangup) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        AppTest::SetUp();
        QDir(home()).removeRecursively();
        QFile::remove(wav());
        leaveARunThatDidNotEnd();

        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMISCORE_HOME"), home());
        env.insert(QStringLiteral("LUMISCORE_AUDIO_DRIVER"), QStringLiteral("file"));
        env.insert(QStringLiteral("LUMISCORE_AUDIO_FILE"), wav());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(LUMI_EDITOR), {});
        ASSERT_TRUE(editor.waitForStarted());
        // Running: it holds the folder and its recording has sound in it.  (It
        // then waits in the recovery message, which nobody answers.)
        const QDeadlineTimer patience(60000);
        while (!patience.hasExpired() && editor.state() == QProcess::Running &&
               !(QFile::exists(home() + QStringLiteral("/lumiscore.lock")) &&
                 QFileInfo(wav()).size() > 44))
            QThread::msleep(20);
        ASSERT_EQ(editor.state(), QProcess::Running);
        ASSERT_GT(QFileInfo(wav()).size(), 44);

        ::kill(static_cast<pid_t>(editor.processId()), sig);
        ASSERT_TRUE(editor.waitForFinished(30000));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "it handled the signal";
        EXPECT_EQ(editor.exitCode(), 128 + sig);
        // The start's printer check writes into a device it opened.
        EXPECT_FALSE(editor.readAllStandardError().contains("device not open"));

        // The recording's header counts all the sound in it.
        QFile f(wav());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_GT(bytes.size(), 44);
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(le32(bytes, 4), static_cast<uint32_t>(bytes.size() - 8));
        EXPECT_EQ(bytes.mid(36, 4), "data");
        EXPECT_EQ(le32(bytes, 40), static_cast<uint32_t>(bytes.size() - 44));

        // The next start brings the score back.
        setProgramFolderForTesting(home());
        EXPECT_EQ(runningFlagOnFile(), 1);
        Form1 window;
        setServices(std::make_shared<MainWindowServices>(&window));
        StartOptions o;
        o.makeMidiOut = [] { return std::make_unique<RecordingOut>(); };
        o.printerUsable = [] { return true; };
        {
            StartRoutine start(window, o);
            ASSERT_EQ(start.run(), StartResult::Running);
            EXPECT_TRUE(shownText(*boxes, model().MessageTable[Msg::CrashRecovery]));
            EXPECT_EQ(model().ScoreGrid.code(6, Row::Melody, 0), CellCode::Note);
            EXPECT_EQ(model().WorkTitle, QStringLiteral("kept"));
        }
        setServices(nullptr);
        setProgramFolderForTesting(kept);
    }
}

// After the start, what a signal does before the process ends: the score as
// it is now becomes the backup, when crash protection is on, and the output
// (with any recording) is closed.
TEST_F(QuitSignalsTest, ASignalAfterTheStartKeepsTheScoreAsItIsNow) {
    for (const float safetyOff : {0.0f, 1.0f}) {
        SCOPED_TRACE(safetyOff);
        AppTest::SetUp();
        QTemporaryDir xdg;
        auto window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
        Model& m = model();
        m.Settings[S::SafetyOff] = safetyOff;
        m.ScoreGrid(9, Row::Melody, 0).Code = CellCode::Note;
        m.ScoreGrid(9, Row::Melody, 0).Degree = 4;
        m.ScoreGrid(9, Row::FillCounter, 0).Code += 1;
        m.WorkTitle = QStringLiteral("now");
        ASSERT_NE(dynamic_cast<RecordingOut*>(&midiOut()), nullptr);
        prepareQuitOnSignal(true);
        EXPECT_EQ(dynamic_cast<RecordingOut*>(&midiOut()), nullptr) << "the started output is gone";
        EXPECT_EQ(runningFlagOnFile(), 1) << "the next start looks for the backup";
        EXPECT_EQ(QFile::exists(backupPath()), safetyOff == 0);
        if (safetyOff == 0) {
            Newclear();
            ASSERT_EQ(LoadMus(backupPath()), LoadResult::Loaded);
            EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), CellCode::Note);
            EXPECT_EQ(model().WorkTitle, QStringLiteral("now"));
        }
        window.reset();
        setServices(nullptr);
    }
}

}  // namespace
