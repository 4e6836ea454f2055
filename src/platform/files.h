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

// Reads the whole file; false when it cannot be opened or read.
bool readWholeFile(const QString& path, QByteArray* out);
// Reads the whole file only when it is a regular file of at most maxBytes: a
// pipe, a device or a folder is refused without blocking.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out);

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

// Removes the temporary files an interrupted write of path left beside it.
void removeStaleTemporaries(const QString& path);

// Deletes a file; a missing file is not an error.
void removeFileQuietly(const QString& path);

}  // namespace lumi
