#include "files.h"

#include "codepage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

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
    struct stat st {};
    return ::stat(encodeFileName(fromWindowsPath(path)).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
// The length of the valid UTF-8 sequence at p (1 to 4), 0 when there is none.
int utf8SequenceAt(const unsigned char* p, qsizetype left) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int n = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (left < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
bool isEscapedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }
}  // namespace

QString decodeFileName(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString out;
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int n = utf8SequenceAt(p + i, bytes.size() - i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + runStart, i - runStart);
        out += QChar(static_cast<char16_t>(0xDC00 + p[i]));
        runStart = ++i;
    }
    out += QString::fromUtf8(bytes.constData() + runStart, bytes.size() - runStart);
    return out;
}

QByteArray encodeFileName(const QString& path) {
    QByteArray out;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (!isEscapedByte(u) || (i > 0 && path[i - 1].isHighSurrogate())) continue;
        out += QStringView(path).mid(runStart, i - runStart).toUtf8();
        out += static_cast<char>(u - 0xDC00);
        runStart = i + 1;
    }
    out += QStringView(path).mid(runStart).toUtf8();
    return out;
}

QString displayFileName(const QString& path) {
    bool escaped = false;
    for (QChar c : path) escaped = escaped || isEscapedByte(c.unicode());
    if (!escaped) return path;
    return CodePage::standard().decode(encodeFileName(path));
}

QString absoluteFileName(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    QByteArray cwd(4096, '\0');
    if (!::getcwd(cwd.data(), static_cast<size_t>(cwd.size()))) return QDir::cleanPath(path);
    cwd.truncate(static_cast<qsizetype>(std::strlen(cwd.constData())));
    return QDir::cleanPath(decodeFileName(cwd) + QLatin1Char('/') + path);
}

namespace {
// headBytes < 0: the whole file.
bool readRegular(const QString& path, qint64 maxBytes, qint64 headBytes, QByteArray* out) {
    if (path.isEmpty()) return false;
    // Opened without blocking first, so a pipe with no writer cannot hold the
    // editor; only then is the kind of file looked at.
    const QByteArray name = encodeFileName(path);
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

const char* const kNotRegularFileError = "not a regular file";

QString cannotWriteMessage(const QString& path, const QString& why) {
    QString text = QStringLiteral("無法寫入文件 ") + displayFileName(path);
    if (why == QLatin1String(kNotRegularFileError)) text += QStringLiteral("（它不是普通文件）");
    else if (!why.isEmpty()) text += QStringLiteral("（") + why + QStringLiteral("）");
    return text;
}

namespace {

QString systemError(int err) { return writeErrorText(err); }

bool inProgramFolder(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(std::max<qsizetype>(slash, 1));
    struct stat a {}, b {};
    return ::stat(folder.constData(), &a) == 0 && ::stat(encodeFileName(ProgramFolder()).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the bytes of a write to path go: the file to replace, whether one
// is there, and its permissions.
struct WriteTarget {
    QByteArray final;
    bool existed = false;
    mode_t mode = 0;
};

// The file a link at path finally names, followed as far as links go; the
// last name need not exist (a dangling link creates it).
QByteArray followLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), to.data(), static_cast<size_t>(to.size()));
        if (n <= 0) return path;
        to.truncate(n);
        if (!to.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            to = (slash < 0 ? QByteArray() : path.left(slash + 1)) + to;
        }
        path = to;
    }
    return path;
}

bool resolveTarget(const QString& path, WriteTarget* t, QString* error) {
    const QByteArray name = encodeFileName(path);
    if (name.isEmpty()) {
        if (error) *error = systemError(ENOENT);
        return false;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        t->final = name;
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        if (inProgramFolder(name)) {
            // The program's own file: the link itself is replaced, its target left alone.
            qWarning("lumiscore: %s was a symbolic link; it is replaced by a file of its own, and the file it named "
                     "is left as it was",
                     name.constData());
            t->final = name;
            return true;
        }
        t->final = followLinks(name);
        if (::stat(t->final.constData(), &st) != 0) return true;
    } else {
        t->final = name;
    }
    // Renaming over a device, a pipe or a folder would replace it with a file.
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = QString::fromLatin1(kNotRegularFileError);
        return false;
    }
    // A file its owner made read-only is not replaced behind its back, as a
    // rename into a writable folder would do.
    if (::faccessat(AT_FDCWD, t->final.constData(), W_OK, AT_EACCESS) != 0) {
        if (error) *error = systemError(errno);
        return false;
    }
    t->existed = true;
    // The mode as the system keeps it: the new file keeps the old one's.
    t->mode = st.st_mode & 07777;
    return true;
}

mode_t newFileMode() {
    // The umask, without changing it for the other threads even for a moment.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return 0666 & ~static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 0644;
}

// A fresh file beside final, only this process's: its name is final's and
// six more characters.  The descriptor, or -1 with the reason.
// nameForQt: the name is handed to a writer that opens it through Qt, which
// can only reach names that are UTF-8.
int createTemporary(const WriteTarget& t, QByteArray* temp, QString* error, bool nameForQt = false) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray base = t.final;
    if (nameForQt && QFile::encodeName(decodeFileName(base)) != base) {
        const qsizetype slash = base.lastIndexOf('/');
        base = (slash < 0 ? QByteArray() : base.left(slash + 1)) + ".lumiscore-print";
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = base + '.';
        for (int i = 0; i < 6; ++i) name += kChars[QRandomGenerator::global()->bounded(62)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            if (error) *error = systemError(errno);
            return -1;
        }
        ::fchmod(fd, t.existed ? t.mode : newFileMode());
        *temp = name;
        return fd;
    }
    if (error) *error = systemError(EEXIST);
    return -1;
}

bool renameOver(const QByteArray& temp, const QByteArray& final, QString* error) {
    if (::rename(temp.constData(), final.constData()) == 0) return true;
    if (error) *error = systemError(errno);
    ::unlink(temp.constData());
    return false;
}

// Opens the temporary file, lets fill write and sync it, and renames it over the target.
bool writeThrough(const QString& path, const std::function<int(int fd)>& fill, QString* error) {
    WriteTarget t;
    if (!resolveTarget(path, &t, error)) return false;
    QByteArray temp;
    const int fd = createTemporary(t, &temp, error);
    if (fd < 0) return false;
    const int err = fill(fd);
    ::close(fd);
    if (err != 0) {
        // A cut-short file never replaces the old one.
        if (error && err > 0) *error = writeErrorText(err);
        if (error && err < 0) *error = systemError(EIO);
        ::unlink(temp.constData());
        return false;
    }
    return renameOver(temp, t.final, error);
}

}  // namespace

int openRegularFileForWriting(const QString& path, QString* error) {
    WriteTarget t;
    if (!resolveTarget(path, &t, error)) return -1;
    struct stat st {};
    // A link that resolveTarget chose to replace goes before the file is made.
    if (::lstat(t.final.constData(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(t.final.constData());
    // Without blocking, so a pipe that took the name meanwhile cannot hold the caller.
    const int fd = ::open(t.final.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          0666);
    if (fd < 0) {
        if (error) *error = errno == ENXIO ? QString::fromLatin1(kNotRegularFileError) : systemError(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = QString::fromLatin1(kNotRegularFileError);
        return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
        if (error) *error = systemError(errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    // Written straight to the temporary file, so the reason of a failure is the system's own.
    return writeThrough(path, [&bytes](int fd) { return writeAndSync(fd, bytes); }, error);
}

bool writeFileAtomicWith(const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error) {
    return writeThrough(
        path,
        [&fill](int fd) {
            QFile f;
            if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) return EIO;
            const bool ok = fill(f) && f.flush();
            f.close();
            if (!ok) return -1;
            return writeAndSync(fd, QByteArray());
        },
        error);
}

PendingFile::~PendingFile() {
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
}

bool PendingFile::begin(const QString& target, QString* error) {
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    WriteTarget t;
    if (!resolveTarget(target, &t, error)) return false;
    QByteArray temp;
    const int fd = createTemporary(t, &temp, error, true);
    if (fd < 0) return false;
    ::close(fd);
    temp_ = temp;
    final_ = t.final;
    return true;
}

bool PendingFile::commit(QString* error) {
    if (temp_.isEmpty()) return false;
    // What the writer wrote must be on the disk before it replaces the old file.
    const int fd = ::open(temp_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0) ::fsync(fd);
    if (fd >= 0) ::close(fd);
    if (!regular) {
        if (error) *error = QString::fromLatin1(kNotRegularFileError);
        return false;
    }
    const QByteArray temp = std::exchange(temp_, QByteArray());
    return renameOver(temp, final_, error);
}

void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    // The save's temporary files are the target's name and six more characters.
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QStringList found = dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) QFile::remove(dir.filePath(name));
}

void removeFileQuietly(const QString& path) { ::unlink(encodeFileName(path).constData()); }

}  // namespace lumi
