// The program folder and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumi {

// The per-user data folder with a trailing "/": LUMISCORE_HOME when set,
// otherwise the XDG data home + "lumiscore/".  Created on first use.
QString ProgramFolder();
// Tests point the folder elsewhere; an empty path returns to the rule above.
void setProgramFolderForTesting(const QString& folder);

// Paths stored by the Windows-era program use "\"; here they become "/" paths.
QString fromWindowsPath(const QString& path);

bool FileExists(const QString& path);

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
// a file that is replaced keeps its permissions.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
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
