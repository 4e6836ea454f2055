// The program folder and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QIODevice;

namespace lumi {

// The per-user data folder with a trailing "/": LUMISCORE_HOME when set,
// otherwise the XDG data home + "lumiscore/".  Created on first use.
QString ProgramFolder();
// Tests point the folder elsewhere; an empty path returns to the rule above.
void setProgramFolderForTesting(const QString& folder);

// Paths stored by the Windows-era program use "\"; here they become "/" paths.
QString fromWindowsPath(const QString& path);

bool FileExists(const QString& path);

// File names are bytes to the system and need not be UTF-8 (a score named in
// GBK from a Windows-era archive).  decodeFileName keeps every byte that is
// not part of valid UTF-8 as the lone surrogate U+DC00 + byte, and
// encodeFileName turns such a name back into the very same bytes; every
// open(), stat() and rename() of this file goes through encodeFileName.  Qt's
// own file classes decode and encode lossily: a name from decodeFileName
// reaches the file only through these functions.
QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& path);
// A file name as the user should read it: one that is not UTF-8 is read in
// the legacy code page, as the Windows-era program showed it.
QString displayFileName(const QString& path);
// The path made absolute against the working folder, as bytes allow.
QString absoluteFileName(const QString& path);

// Every file the program reads is read by these: only a regular file of at
// most maxBytes, told before a byte is read, so a pipe, a device, a folder or
// a file too large for its kind is refused at once, as a missing one is.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out);
// The first headBytes of such a file (all of it when it is shorter): enough
// to tell its kind before anything else reads it.
bool readRegularFileHead(const QString& path, qint64 maxBytes, qint64 headBytes, QByteArray* out);
// No file of the program's own kinds is larger than this.
constexpr qint64 kMaxAnyFileBytes = 128ll << 20;
// readRegularFile with that bound, for files of no particular kind.
bool readWholeFile(const QString& path, QByteArray* out);

// Standard MIDI files, imported or played: far more than any song holds.
constexpr qint64 kMaxMidiFileBytes = 32ll << 20;
// Small lists and settings of a few lines (device names, links, key layouts).
constexpr qint64 kMaxSmallFileBytes = 64ll << 10;

// Pictures: at most this many bytes, and at most this many pixels a side.
constexpr qint64 kMaxPictureBytes = 64ll << 20;
constexpr int kMaxPictureSide = 16384;
// A regular file of a sane size holding a picture Qt can read.
bool isPictureFile(const QString& path);
// The picture of such a file; a null image for anything else.
QImage loadPictureFile(const QString& path);

// Writes through a temporary file in the same folder and renames it over the
// target, so a failed write leaves the old file as it was.  A target that
// exists but is no regular file (a device, a pipe, a folder) is refused, and
// a file that is replaced keeps its permissions.  A symbolic link the user
// chose as a target is written through (its target is replaced); in the
// program folder, where only the program's own files live, a link is never
// followed: it is replaced by a file of its own and a warning says so.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a writer that fills a device (a PDF writer, a picture
// encoder): fill writes into the temporary file and returns whether it
// succeeded; only then does the file replace the target.
bool writeFileAtomicWith(const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error = nullptr);
// The same for a writer that opens its file by name (a printer printing to a
// file): begin() checks the target and makes the temporary file, whose name
// the writer is given; commit() puts it in the target's place.  A file not
// committed is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    bool begin(const QString& target, QString* error = nullptr);
    QString temporaryPath() const { return decodeFileName(temp_); }
    bool pending() const { return !temp_.isEmpty(); }
    bool commit(QString* error = nullptr);

private:
    QByteArray temp_, final_;
};
// A file written bit by bit for as long as it is open (a recording of the
// session): opened for writing from its start, created when missing, and
// only when it is a regular file; a pipe is never waited on.  In the program
// folder a link is replaced, not followed, as writeFileAtomic does.  The
// descriptor, or -1 with the reason.
int openRegularFileForWriting(const QString& path, QString* error = nullptr);
// The reason writeFileAtomic gives for a target that is not a regular file.
extern const char* const kNotRegularFileError;
// The message of a refused or failed write of a file the user chose.
QString cannotWriteMessage(const QString& path, const QString& why);
// The error writeFileAtomic gives when the disk (or the user's quota) is full.
extern const char* const kDiskFullError;
// The system's write call that writeFileAtomic uses; tests put in one that
// fails as a full disk does (nullptr returns to the system's own).
using WriteCall = long (*)(int fd, const void* data, unsigned long size);
void setWriteCallForTesting(WriteCall call);

// Removes the temporary files an interrupted write of path left beside it.
void removeStaleTemporaries(const QString& path);

// Deletes a file; a missing file is not an error.
void removeFileQuietly(const QString& path);

}  // namespace lumi
