#include "files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumi {

static QString& folderOverride() {
    static QString f;
    return f;
}

static QString withSlash(QString p) {
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString ProgramFolder() {
    static QString cached;
    if (!folderOverride().isEmpty()) return folderOverride();
    if (cached.isEmpty()) {
        const QByteArray env = qgetenv("LUMISCORE_HOME");
        if (!env.isEmpty()) {
            cached = withSlash(QString::fromLocal8Bit(env));
        } else {
            QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
            if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
            cached = withSlash(base) + QStringLiteral("lumiscore/");
        }
        QDir().mkpath(cached);
    }
    return cached;
}

void setProgramFolderForTesting(const QString& folder) {
    folderOverride() = folder.isEmpty() ? QString() : withSlash(folder);
    if (!folder.isEmpty()) QDir().mkpath(folder);
}

QString fromWindowsPath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo(fromWindowsPath(path)).isFile();
}

namespace {
// headBytes < 0: the whole file.
bool readRegular(const QString& path, qint64 maxBytes, qint64 headBytes, QByteArray* out) {
    if (path.isEmpty()) return false;
    // Opened without blocking first, so a pipe with no writer cannot hold the
    // editor; only then is the kind of file looked at.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    QByteArray data;
    if (ok) {
        const qint64 wanted = headBytes >= 0 ? std::min<qint64>(headBytes, st.st_size) : st.st_size;
        data.resize(static_cast<qsizetype>(wanted));
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += n;
        }
        // A file that shrank while it was read gives what it held.
        data.resize(got);
        // One that grew is read no further than the bound.
        char extra;
        if (ok && headBytes < 0 && got == st.st_size && ::read(fd, &extra, 1) > 0 && got + 1 > maxBytes) ok = false;
    }
    ::close(fd);
    if (!ok) return false;
    *out = std::move(data);
    return true;
}
}  // namespace

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out) {
    return readRegular(path, maxBytes, -1, out);
}

bool readRegularFileHead(const QString& path, qint64 maxBytes, qint64 headBytes, QByteArray* out) {
    return readRegular(path, maxBytes, std::max<qint64>(headBytes, 0), out);
}

bool readWholeFile(const QString& path, QByteArray* out) { return readRegularFile(path, kMaxAnyFileBytes, out); }

namespace {
bool pictureReader(const QString& path, QByteArray* bytes, QBuffer* buffer, QImageReader* reader) {
    if (!readRegularFile(path, kMaxPictureBytes, bytes)) return false;
    buffer->setData(*bytes);
    if (!buffer->open(QIODevice::ReadOnly)) return false;
    reader->setDevice(buffer);
    if (!reader->canRead()) return false;
    const QSize size = reader->size();
    // A picture whose size cannot be told beforehand could be of any size.
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}
}  // namespace

bool isPictureFile(const QString& path) {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    return pictureReader(path, &bytes, &buffer, &reader);
}

QImage loadPictureFile(const QString& path) {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    if (!pictureReader(path, &bytes, &buffer, &reader)) return {};
    return reader.read();
}

const char* const kDiskFullError = "no space left on the disk";

namespace {
long systemWrite(int fd, const void* data, unsigned long size) { return ::write(fd, data, size); }
WriteCall& writeCall() {
    static WriteCall call = systemWrite;
    return call;
}
QString writeErrorText(int err) {
    if (err == ENOSPC || err == EDQUOT) return QString::fromLatin1(kDiskFullError);
    return QString::fromLocal8Bit(std::strerror(err));
}
// Writes all of bytes to fd and has the system put them on the disk: a full
// disk can let the writes pass and fail only then.  0 or the error number.
int writeAndSync(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const long n = writeCall()(fd, bytes.constData() + done, static_cast<unsigned long>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}
}  // namespace

void setWriteCallForTesting(WriteCall call) { writeCall() = call ? call : systemWrite; }

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    // Renaming over a device, a pipe or a folder would replace it with a file.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error) *error = QStringLiteral("not a regular file");
        return false;
    }
    // The mode as the system keeps it: Qt's permissions mix in what the current
    // user may do, which would turn a read-only file writable for root.
    const QByteArray name = QFile::encodeName(target.canonicalFilePath());
    struct stat before {};
    const bool existed = target.exists() && ::stat(name.constData(), &before) == 0;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // Written straight to the temporary file, so the reason of a failure is the
    // system's own; a cut-short file never replaces the old one.
    if (const int err = writeAndSync(f.handle(), bytes); err != 0) {
        if (error) *error = writeErrorText(err);
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat after {};
    if (existed && ::stat(name.constData(), &after) == 0 && (after.st_mode & 07777) != (before.st_mode & 07777))
        ::chmod(name.constData(), before.st_mode & 07777);
    return true;
}

void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    // The save's temporary files are the target's name and six more characters.
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QStringList found = dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) QFile::remove(dir.filePath(name));
}

void removeFileQuietly(const QString& path) { QFile::remove(path); }

}  // namespace lumi
