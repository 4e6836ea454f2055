// Files that are not what their name promises: pipes, devices, folders, files
// too large, pictures that are no pictures.  Nothing blocks, nothing is replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

using namespace lumi;

namespace {

// Makes a named pipe that its owner may read and write. The name goes through encodeName because
// mkfifo takes the bytes of the file system, not a QString. A failure is recorded but does not
// stop the test.
QString makeFifo(const QTemporaryDir& dir, const char* name) {
    const QString p = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    return p;
}

TEST(HostileFiles, OnlyRegularFilesOfASaneSizeAreRead) {
    QTemporaryDir dir;
    const QString small = dir.filePath("small.txt");
    ASSERT_TRUE(writeFileAtomic(small, "12345"));
    QByteArray got = "unchanged";
    // The bound is inclusive: five bytes pass with a limit of 5 and fail with a limit of 4.
    EXPECT_TRUE(readRegularFile(small, 5, &got));
    EXPECT_EQ(got, "12345");
    // A marker value, to show that a refused read leaves the caller's buffer alone instead of
    // emptying it.
    got = "unchanged";
    EXPECT_FALSE(readRegularFile(small, 4, &got)) << "one byte over the bound";
    EXPECT_EQ(got, "unchanged");

    // A pipe with no writer would block an ordinary open for ever.
    for (const QString& p : {makeFifo(dir, "pipe"), dir.path(), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"),
                             dir.filePath("missing"), QString()}) {
        SCOPED_TRACE(p.toStdString());
        // The limit of 1 MiB is far above anything here, so it is the kind of file that decides.
        // /dev/zero would never end, and /dev/null would pass for an empty file.
        EXPECT_FALSE(readRegularFile(p, 1 << 20, &got));
        EXPECT_EQ(got, "unchanged");
    }
}

TEST(HostileFiles, SavesNeverReplaceWhatIsNoRegularFile) {
    QTemporaryDir dir;
    const QString pipe = makeFifo(dir, "pipe.mjp");
    QDir(dir.path()).mkdir("folder.mjp");
    for (const QString& target : {pipe, dir.filePath("folder.mjp"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(target.toStdString());
        QString why;
        EXPECT_FALSE(writeFileAtomic(target, "score", &why));
        EXPECT_FALSE(why.isEmpty());
        // isFile is true for regular files alone, so it would turn true if the write had put a new
        // file in the target's place.
        EXPECT_FALSE(QFileInfo(target).isFile()) << "still what it was";
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The pipe does not disturb this count: QDir lists pipes only when QDir::System is asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << "no temporary left behind";
}

TEST(HostileFiles, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("read only.mjp");
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    const QByteArray name = QFile::encodeName(path);
    // Each pass sets a mode and then replaces the file. The new content must take over the mode of
    // the file it replaces; 0604, which lets others read but not the group, is unlikely to come
    // about by default.
    for (const mode_t mode : {mode_t(0444), mode_t(0640), mode_t(0604)}) {
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        // The folder is writable, so the file is replaced even when it is read-only.
        ASSERT_TRUE(writeFileAtomic(path, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, mode);
        QByteArray got;
        ASSERT_TRUE(readWholeFile(path, &got));
        EXPECT_EQ(got, "new");
    }
}

TEST(HostileFiles, TheTemporariesOfAnInterruptedWriteAreRemoved) {
    QTemporaryDir dir;
    const QString backup = dir.filePath("temp.mus");
    ASSERT_TRUE(writeFileAtomic(backup, "backup"));
    for (const char* name : {"temp.mus.a1B2c3", "temp.mus.ZZZZZZ"}) ASSERT_TRUE(writeFileAtomic(dir.filePath(name), "x"));
    // Names that only look alike stay.
    for (const char* name : {"temp.mus.old", "temp.mus.1234567", "other.mus.a1B2c3"})
        ASSERT_TRUE(writeFileAtomic(dir.filePath(name), "x"));
    // The two that go have the backup's full name, a dot and six more characters. Of those that
    // stay, one has three characters after the dot, one has seven, and one belongs to another
    // file. The backup itself must stay too.
    removeStaleTemporaries(backup);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"other.mus.a1B2c3", "temp.mus", "temp.mus.1234567", "temp.mus.old"}));
}

// A write that fails at once with the error number the test sets.
int g_writeError = 0;
// Takes the place of write(2), which reports failure by returning -1 and setting errno. Its
// parameters leave no room for the wanted error, so that comes from the global.
long failingWrite(int, const void*, unsigned long) {
    errno = g_writeError;
    return -1;
}

TEST(HostileFiles, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("score.mjp");
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    // A full disk and a used-up quota share one message; EIO stands for the other errors, which
    // give the system's own text.
    const struct {
        int error;
        QString why;
    } cases[] = {
        {ENOSPC, QStringLiteral("no space left on the disk")},
        {EDQUOT, QStringLiteral("no space left on the disk")},
        {EIO, QString::fromLocal8Bit(std::strerror(EIO))},
    };
    // From here until the reset below, writes go to the failing call. The loop uses EXPECT and not
    // ASSERT, because an early return would leave the call in place for later tests.
    setWriteCallForTesting(failingWrite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        g_writeError = c.error;
        QString why;
        EXPECT_FALSE(writeFileAtomic(path, "new", &why));
        EXPECT_EQ(why.toStdString(), c.why.toStdString());
    }
    setWriteCallForTesting(nullptr);
    QByteArray got;
    ASSERT_TRUE(readWholeFile(path, &got));
    EXPECT_EQ(got, "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary left behind";
}

TEST(HostileFiles, PicturesAreTakenOnlyFromRegularPictureFiles) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    QImage img(8, 4, QImage::Format_RGB32);
    // A new QImage holds uninitialized pixels, so it is filled before saving.
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(good));
    EXPECT_TRUE(isPictureFile(good));
    EXPECT_EQ(loadPictureFile(good).size(), QSize(8, 4));

    const QString text = dir.filePath("not a picture.bmp");
    ASSERT_TRUE(writeFileAtomic(text, "hello"));
    // The first is a regular file with a picture's name, so its content has to be looked at. The
    // others must be refused without waiting on the pipe or reading the endless device.
    for (const QString& p : {text, makeFifo(dir, "pipe.bmp"), dir.path(), QStringLiteral("/dev/zero"),
                             dir.filePath("missing.bmp")}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_FALSE(isPictureFile(p));
        // Failure is a null image, so callers have to test for it before using the size.
        EXPECT_TRUE(loadPictureFile(p).isNull());
    }
}

}  // namespace
