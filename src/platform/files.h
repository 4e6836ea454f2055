// The program folder and whole-file reads and writes.
#pragma once

#include <QByteArray>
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

// Writes through a temporary file in the same folder and renames it over the
// target, so a failed write leaves the old file as it was.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Deletes a file; a missing file is not an error.
void removeFileQuietly(const QString& path);

}  // namespace lumi
