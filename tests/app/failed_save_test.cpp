// A Save As that cannot write, on the started main window: the score keeps
// its name, title and plain-save target, and the box names the cause.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "model/messages.h"
#include "model/scorefile.h"
#include "platform/dialogs.h"
#include "platform/files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumi;

namespace {

// The system's write as a full disk answers it: the first bytes go, then nothing.
long diskFills(int fd, const void* data, unsigned long size) {
    static long room = 0;
    if (fd < 0) {
        room = 100;
        return 0;
    }
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const long n = std::min<long>(room, static_cast<long>(size));
    room -= n;
    return ::write(fd, data, static_cast<size_t>(n));
}

// Root may write anywhere: the permission cases run as an ordinary user for
// the length of one save, and root again after it.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (::geteuid() == 0) switched_ = ::setresuid(65534, 65534, 0) == 0;
    }
    ~AsOrdinaryUser() {
        if (switched_) (void)::setresuid(0, 0, 0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool switched_ = false;
};

class FailedSaveTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        boxes->setAcceptOkBoxes(true);
        window_ = startedMainWindow(xdg_);
        ASSERT_NE(window_, nullptr);
        files_ = std::make_shared<ScriptedDialogs>();
        setDialogs(files_);
        ASSERT_TRUE(dir_.isValid());
        // Everyone may pass through to the cases' folders.
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    }
    void TearDown() override {
        setWriteCallForTesting(nullptr);
        setDialogs(std::make_shared<ScriptedDialogs>());
        window_->close();
        window_.reset();
        setServices(nullptr);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    void saveAs(const QString& to) {
        files_->scriptSave(to);
        window_->menuItem(QStringLiteral("CXWJ"))->trigger();
    }
    // The last box's text, or nothing.
    QString lastBox() const { return boxes->shown().empty() ? QString() : boxes->shown().back().text; }
    static QString titleIn(const QString& p) {
        QByteArray bytes;
        if (!readWholeFile(p, &bytes)) return QStringLiteral("<none>");
        const QString keep = model().WorkTitle;
        loadScoreBytes(bytes);
        const QString t = model().WorkTitle;
        model().WorkTitle = keep;
        return t;
    }

    QTemporaryDir xdg_, dir_;
    std::unique_ptr<Form1> window_;
    std::shared_ptr<ScriptedDialogs> files_;
};

TEST_F(FailedSaveTest, AFailedSaveAsLeavesTheNameTheTitleAndThePlainSaveAsTheyWere) {
    Model& m = model();
    const QString good = path(QStringLiteral("good.mjp"));
    saveAs(good);
    ASSERT_EQ(m.ScoreFileName, good);
    ASSERT_EQ(m.Settings.whole(S::Modified), 0);
    const QImage titled = window_->page()->finish().copy();
    window_->page()->resume();

    m.WorkTitle = QStringLiteral("edited");
    m.Settings[S::Modified] = 1;
    const QString bad = path(QStringLiteral("no-such-folder/bad.mjp"));
    saveAs(bad);
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("保存文件失敗,文件夾不存在：") + path(QStringLiteral("no-such-folder"))))
        << lastBox().toStdString();
    EXPECT_EQ(m.ScoreFileName, good);
    EXPECT_EQ(m.Settings.whole(S::Modified), 1);
    EXPECT_EQ(m.RecentMenuCaptions[0], good);
    EXPECT_TRUE(window_->page()->finish() == titled) << "the page's title is still the file's";
    window_->page()->resume();

    // Ctrl+S writes the file the score came from, without a dialog.
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(titleIn(good), QStringLiteral("edited"));
    EXPECT_EQ(m.Settings.whole(S::Modified), 0);
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_EQ(files_->pending(), 0);
    EXPECT_EQ(files_->unexpected(), 0);
}

TEST_F(FailedSaveTest, TheBoxNamesWhyTheSaveFailed) {
    Model& m = model();
    const QString named = path(QStringLiteral("named.mjp"));
    saveAs(named);
    ASSERT_EQ(m.ScoreFileName, named);

    QDir(dir_.path()).mkdir(QStringLiteral("a-folder"));
    QDir(dir_.path()).mkdir(QStringLiteral("locked"));
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0555);
    QDir(dir_.path()).mkdir(QStringLiteral("open"));
    ::chmod(QFile::encodeName(path(QStringLiteral("open"))).constData(), 0777);
    const QString readOnly = path(QStringLiteral("open/read-only.mjp"));
    {
        QFile f(readOnly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);

    const struct {
        const char* cause;
        QString to;
        bool asked;  // the target is there: the overwrite question is answered Yes
        bool fullDisk, ordinaryUser;
        QString text;
    } cases[] = {
        {"no such folder", path(QStringLiteral("missing/x.mjp")), false, false, false,
         QStringLiteral("保存文件失敗,文件夾不存在：") + path(QStringLiteral("missing"))},
        {"not a regular file", path(QStringLiteral("a-folder")), true, false, false,
         QStringLiteral("保存文件失敗,這個名稱不是一個普通文件")},
        {"disk full", path(QStringLiteral("full.mjp")), false, true, false, diskFullMessage()},
        {"no permission", path(QStringLiteral("locked/x.mjp")), false, false, true,
         QStringLiteral("保存文件失敗,沒有在此文件夾中寫入文件的權限：") + path(QStringLiteral("locked"))},
        {"read-only file", readOnly, true, false, true, m.MessageTable[Msg::SaveFailed]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        m.Settings[S::Modified] = 1;
        if (c.asked) boxes->script(PromptAnswer::Yes);
        if (c.fullDisk) {
            diskFills(-1, nullptr, 0);
            setWriteCallForTesting(diskFills);
        }
        {
            std::optional<AsOrdinaryUser> user;
            if (c.ordinaryUser) user.emplace();
            saveAs(c.to);
        }
        setWriteCallForTesting(nullptr);
        EXPECT_TRUE(lastBox().startsWith(c.text)) << lastBox().toStdString();
        EXPECT_EQ(m.ScoreFileName, named);
        EXPECT_EQ(m.Settings.whole(S::Modified), 1);
    }
    QByteArray old;
    ASSERT_TRUE(readWholeFile(readOnly, &old));
    EXPECT_EQ(old, QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("full.mjp"))));
    EXPECT_EQ(files_->unexpected(), 0);
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755);
}

}  // namespace
