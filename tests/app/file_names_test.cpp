// Scores named on the command line: a name from a Windows-era archive (GBK
// bytes, not UTF-8) opens and saves under its own name, and every argument
// is a file name exactly as given, whatever it looks like.  Checked in the
// start routine and through the real editor and tool binaries.
#include "app_test_support.h"

#include "editing/filecommands.h"
#include "model/cellcodes.h"
#include "model/scorefile.h"

#include <QElapsedTimer>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

using namespace lumi;

namespace {

// "gbk歌曲.mjp" as a Windows-era archive names it.
const QByteArray kGbkName = "gbk\xb8\xe8\xc7\xfa.mjp";

bool writeBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

QByteArray readBytes(const QByteArray& path) {
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) return "<none>";
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fd);
    return out;
}

// The names in a folder, as the system has them.
std::vector<QByteArray> namesIn(const QByteArray& folder) {
    std::vector<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d)) {
            struct stat st {};
            const QByteArray name(e->d_name);
            if (::lstat((folder + "/" + name).constData(), &st) == 0 && S_ISREG(st.st_mode) && !name.startsWith('.'))
                names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A score with one note at the given column, as bytes of a score file.
QByteArray scoreWithNote(int column) {
    Newclear();
    model().ScoreGrid(column, Row::Melody, 0).Code = CellCode::Note;
    model().ScoreGrid(column, Row::Melody, 0).Degree = 1;
    model().ScoreGrid(column, Row::FillCounter, 0).Code = 1;
    return scoreFileBytes();
}

// Runs a program with arguments given as bytes (QProcess would turn them
// into text first), in a working folder, with extra environment.
class RawProcess {
public:
    RawProcess(const QByteArray& program, const std::vector<QByteArray>& args, const QByteArray& workDir,
               const std::vector<QByteArray>& env) {
        std::vector<QByteArray> envStore;
        // The given variables replace the test's own.
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            bool replaced = false;
            for (const QByteArray& v : env) replaced = replaced || entry.startsWith(v.left(v.indexOf('=') + 1));
            if (!replaced) envStore.push_back(entry);
        }
        for (const QByteArray& e : env) envStore.push_back(e);
        std::vector<char*> envp;
        for (QByteArray& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn has no working folder of its own: a shell goes there and
        // hands over to the program, the arguments passed through untouched.
        std::vector<QByteArray> shStore{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", workDir, program};
        for (const QByteArray& a : args) shStore.push_back(a);
        std::vector<char*> shArgv;
        for (QByteArray& a : shStore) shArgv.push_back(a.data());
        shArgv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (workDir + "/.stdout").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (workDir + "/.stderr").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, shArgv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        workDir_ = workDir;
    }
    ~RawProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit code, or -1 when it did not end normally within the guard.
    int wait() {
        QElapsedTimer guard;
        guard.start();
        int status = 0;
        while (guard.elapsed() < 120000) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            QThread::msleep(20);
        }
        return -1;
    }
    QByteArray err() const { return readBytes(workDir_ + "/.stderr"); }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    QByteArray workDir_;
};

class FileNames : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        folder = encodeFileName(dir.path());
    }
    QTemporaryDir dir;
    QByteArray folder;
};

}  // namespace

TEST(FileNameBytes, EveryNameComesBackAsTheSameBytes) {
    const QByteArray names[] = {
        kGbkName,
        "caf\xe9.mjp",            // Latin-1
        "\xe6\xad\x8c.mjp",       // UTF-8 "歌"
        "\xe6\xad.mjp",           // a UTF-8 sequence cut short
        "\xc0\xaf.mjp",           // an overlong "/"
        "\xed\xa0\x80.mjp",       // a surrogate written as UTF-8
        "\xf4\x90\x80\x80.mjp",   // past U+10FFFF
        "\xff\xfe\x80",
        " leading and trailing ",
    };
    for (const QByteArray& n : names) {
        EXPECT_EQ(encodeFileName(decodeFileName(n)), n) << n.toHex().constData();
        // A name that is UTF-8 is the text it says.
        if (QString::fromUtf8(n).toUtf8() == n) {
            EXPECT_EQ(decodeFileName(n), QString::fromUtf8(n));
        }
    }
    EXPECT_EQ(displayFileName(decodeFileName(kGbkName)), QStringLiteral("gbk歌曲.mjp"));
    EXPECT_EQ(displayFileName(QStringLiteral("歌曲.mjp")), QStringLiteral("歌曲.mjp"));
}

TEST_F(FileNames, AScoreNamedInGbkOpensAndSavesUnderItsOwnName) {
    const QByteArray path = folder + "/" + kGbkName;
    ASSERT_TRUE(writeBytes(path, scoreWithNote(7)));
    auto window = std::make_unique<Form1>();
    qputenv("XDG_CONFIG_HOME", encodeFileName(dir.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", encodeFileName(dir.path() + QStringLiteral("/data")));
    setServices(std::make_shared<MainWindowServices>(window.get()));
    StartOptions o;
    o.arguments = {decodeFileName(path)};
    o.makeMidiOut = [] { return std::make_unique<RecordingOut>(); };
    o.printerUsable = [] { return true; };
    StartRoutine start(*window, o);
    ASSERT_EQ(start.run(), StartResult::Running);
    EXPECT_EQ(boxes->unexpected(), 0);
    EXPECT_EQ(model().ScoreGrid.code(7, Row::Melody, 0), CellCode::Note);
    EXPECT_EQ(encodeFileName(model().ScoreFileName), path);
    // Saved by the menu command: the same file, no second one beside it.
    model().ScoreGrid(9, Row::Melody, 0).Code = CellCode::Note;
    model().ScoreGrid(9, Row::Melody, 0).Degree = 2;
    model().ScoreGrid(9, Row::FillCounter, 0).Code = 1;
    window->menuItem(QStringLiteral("m14"))->trigger();
    EXPECT_EQ(boxes->unexpected(), 0);
    EXPECT_EQ(namesIn(folder), std::vector<QByteArray>{kGbkName});
    Newclear();
    ASSERT_EQ(LoadMus(decodeFileName(path)), LoadResult::Loaded);
    EXPECT_EQ(model().ScoreGrid.code(9, Row::Melody, 0), CellCode::Note);
    window.reset();
    setServices(nullptr);
}

TEST_F(FileNames, TheToolReadsAndWritesNamesAsTheirBytes) {
    const QByteArray in = folder + "/" + kGbkName;
    const QByteArray out = folder + "/out\xb8\xe8.mjp";
    const QByteArray bytes = scoreWithNote(5);
    ASSERT_TRUE(writeBytes(in, bytes));
    const std::vector<QByteArray> env{"LUMISCORE_HOME=" + folder + "/home", "QT_QPA_PLATFORM=offscreen"};
    // Relative and absolute, and names the tool's toolkit would take for its options.
    ASSERT_TRUE(writeBytes(folder + "/-reverse", bytes));
    const struct {
        QByteArray in, out;
    } cases[] = {{kGbkName, "out\xb8\xe8.mjp"}, {in, out}, {"-reverse", "-style"}, {" lead.mjp", " out.mjp"}};
    ASSERT_TRUE(writeBytes(folder + "/ lead.mjp", bytes));
    ASSERT_TRUE(writeBytes(folder + "/plain.mjp", bytes));
    {
        RawProcess p(QByteArray(LUMI_TOOL), {"resave", "plain.mjp", "plain-out.mjp"}, folder, env);
        ASSERT_EQ(p.wait(), 0) << p.err().constData();
    }
    const QByteArray resaved = readBytes(folder + "/plain-out.mjp");
    ASSERT_TRUE(resaved.startsWith("\"jianpu#"));
    for (const auto& c : cases) {
        RawProcess p(QByteArray(LUMI_TOOL), {"resave", c.in, c.out}, folder, env);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(), 0) << c.in.toHex().constData() << " " << p.err().constData();
        const QByteArray target = c.out.startsWith('/') ? c.out : folder + "/" + c.out;
        EXPECT_EQ(readBytes(target), resaved) << c.out.toHex().constData();
    }
    // No name with U+FFFD in it was written.
    for (const QByteArray& n : namesIn(folder)) EXPECT_FALSE(n.contains("\xef\xbf\xbd")) << n.constData();
}

// The editor itself, started with a file argument: it reads that very file.
// Seen through inotify, as the file's folder reports the names opened in it.
TEST_F(FileNames, TheEditorOpensEveryArgumentAsAFileExactlyAsGiven) {
    if (!QFile::exists(QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")))
        GTEST_SKIP() << "no General MIDI soundfont (package fluid-soundfont-gm)";
    const QByteArray bytes = scoreWithNote(5);
    // The association is registered, so the start does not end for it.
    const QByteArray config = folder + "/config";
    ASSERT_TRUE(QDir().mkpath(decodeFileName(config + "/lumiscore")));
    ASSERT_TRUE(writeBytes(config + "/lumiscore/icon2003.mus", "\"x\",\r\n"));
    const std::vector<QByteArray> env{"LUMISCORE_HOME=" + folder + "/home", "QT_QPA_PLATFORM=offscreen",
                                      "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + folder + "/data",
                                      "LUMISCORE_AUDIO_DRIVER=file", "LUMISCORE_AUDIO_FILE=" + folder + "/out.wav"};
    const std::vector<QByteArray> names{kGbkName, "-reverse", " lead.mjp", "-platform"};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().constData());
        ASSERT_TRUE(writeBytes(folder + "/" + name, bytes));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, folder.constData(), IN_CLOSE_NOWRITE), 0);
        RawProcess editor(QByteArray(LUMI_EDITOR), {name}, folder, env);
        ASSERT_TRUE(editor.started());
        bool read = false;
        QElapsedTimer guard;
        guard.start();
        while (!read && guard.elapsed() < 90000) {
            alignas(inotify_event) char buf[4096];
            const ssize_t n = ::read(watch, buf, sizeof buf);
            if (n <= 0) {
                QThread::msleep(20);
                continue;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0 && QByteArray(e->name) == name) read = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        ::close(watch);
        EXPECT_TRUE(read) << "the editor never read the file; its errors: " << editor.err().constData();
    }
}
