// The developer tool end to end: its exit codes and output are what scripts
// and the file-format checks of the build rely on.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An exitCode of -1 stands for a run that ended by a crash, so a test that expects 0, 1 or 3 fails
// on it instead of taking it for an answer of the tool.
struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Runs the tool once and waits for it to end, so the calls in a test happen strictly in order.
    // A run hands nothing to the next one except the files it leaves in dir_.
    ToolRun tool(const QStringList& args) {
        QProcess p;
        // The tool's program folder is a scratch one, never the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMISCORE_HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMI_TOOL), args);
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that
        // returns void. The same holds in contents().
        EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
        ToolRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QByteArray contents(const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        return f.readAll();
    }

    QTemporaryDir dir_;
};

TEST_F(ToolTest, NewScoreResavesToTheSameBytes) {
    ASSERT_EQ(tool({QStringLiteral("newscore"), path("a.mjp")}).exitCode, 0);
    const ToolRun resave = tool({QStringLiteral("resave"), path("a.mjp"), path("b.mjp")});
    EXPECT_EQ(resave.exitCode, 0) << resave.err.toStdString();
    const QByteArray a = contents(path("a.mjp"));
    EXPECT_TRUE(a.startsWith("\"jianpu#4.0\"\r\n"));
    EXPECT_EQ(contents(path("b.mjp")), a);

    const ToolRun dump = tool({QStringLiteral("dump"), path("a.mjp")});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_TRUE(dump.out.startsWith("Load loaded\n")) << dump.out.left(200).toStdString();
}

TEST_F(ToolTest, CutFileIsReportedAsPartial) {
    ASSERT_EQ(tool({QStringLiteral("newscore"), path("a.mjp")}).exitCode, 0);
    const QByteArray a = contents(path("a.mjp"));
    QFile cut(path("cut.mjp"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Half of the bytes keeps the version item at the start whole, so the tool knows the format
    // and finds the loss later on, which gives "partial" and not "failed".
    cut.write(a.left(a.size() / 2));
    // Closing flushes the buffer; the tool is another process and would otherwise find a shorter
    // file or an empty one.
    cut.close();

    const ToolRun dump = tool({QStringLiteral("dump"), path("cut.mjp")});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_TRUE(dump.out.startsWith("Load partial\n")) << dump.out.left(200).toStdString();

    const ToolRun missing = tool({QStringLiteral("dump"), path("none.mjp")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.startsWith("Load failed\n"));
    // A source that cannot be read ends the command with 1, and the next check shows that no
    // target was made by then. Code 3 in the test below belongs to a failed write.
    EXPECT_EQ(tool({QStringLiteral("resave"), path("none.mjp"), path("c.mjp")}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(path("c.mjp")));
}

TEST_F(ToolTest, ResaveSaysWhyASaveFailed) {
    ASSERT_EQ(tool({QStringLiteral("newscore"), path("a.mjp")}).exitCode, 0);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.mjp"));
    // Nobody reads from this pipe, so a plain open for writing would wait without end. Such a hang
    // would show as a failed wait in tool().
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.mjp")).constData(), 0600), 0);
    for (const QString& target : {path("folder.mjp"), path("pipe.mjp"), path("no such folder/b.mjp")}) {
        SCOPED_TRACE(target.toStdString());
        const ToolRun r = tool({QStringLiteral("resave"), path("a.mjp"), target});
        EXPECT_EQ(r.exitCode, 3);
        // The tool prints the name in the encoding of the file system, so the expected line is
        // built with encodeName and compared as bytes.
        const QByteArray line = QByteArray("Save failed: ") + QFile::encodeName(target) + ": ";
        ASSERT_TRUE(r.err.contains(line)) << r.err.toStdString();
        // The reason follows on the same line.
        const qsizetype at = r.err.indexOf(line) + line.size();
        // The line break must come after the position behind the last colon, so at least one
        // character of reason is needed. A missing line break gives -1 and fails as well.
        EXPECT_GT(r.err.indexOf('\n', at), at) << r.err.toStdString();
    }
    // The refused save must also leave the folder and the pipe as they were, not put a regular
    // file in their place.
    EXPECT_TRUE(QFileInfo(path("folder.mjp")).isDir());
    EXPECT_FALSE(QFileInfo(path("pipe.mjp")).isFile());
}

}  // namespace
