// The score file (.mjp, and the automatic backup temp.mus): item-list text
// whose first item names the version.  Always written as "jianpu#4.0";
// versions 3.1, 3.0 and 2.0 are read and converted on the way in.
#pragma once

#include <QByteArray>
#include <QString>

namespace lumi {

enum class LoadResult {
    Loaded,          // the whole file was read
    Partial,         // a known version, but the reading stopped part-way; what was read is kept
    Failed,          // nothing could be read (no such file, empty, unreadable)
    UnknownVersion,  // the first item names no known version; nothing changed
};

// Reads a score into the model without clearing it first (callers run Newclear).
LoadResult LoadMus(const QString& path);
LoadResult loadScoreBytes(const QByteArray& bytes);
// Whether a file can be opened as a score, without reading it into the
// model: Failed when it cannot be read, UnknownVersion when it is no score,
// Loaded when its first item names a version this program reads.
LoadResult probeScoreFile(const QString& path);

// Writes the score; false (after telling the user) when it could not be written.
// *why, when given, receives the reason of a failure.
bool SaveMus(const QString& path, QString* why = nullptr);
// What the save tells the user when the disk is full.
QString diskFullMessage();
// What the save tells the user when path could not be written (error: the
// reason the write gave): the cause as the file system shows it, a missing
// folder, a folder it may not write in, a name that is no regular file, a
// full disk or a read-only file.
QString saveProblemMessage(const QString& path, const QString& error);
// The file's bytes; *lost counts characters the code page could not carry.
QByteArray scoreFileBytes(int* lost = nullptr);

extern const char* const kScoreVersion;

// Larger files, and longer texts in a file, are no score this program wrote.
constexpr qint64 kMaxScoreFileBytes = 64ll << 20;
constexpr qsizetype kMaxScoreStringBytes = 1 << 20;

}  // namespace lumi
