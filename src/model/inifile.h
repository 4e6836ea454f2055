// The settings file musj.ini (39 items on one line) and the recent-score
// list savefilej.ini (five quoted paths), both in ProgramFolder.
#pragma once

#include <QByteArray>
#include <QString>

namespace lumi {

// Reads the settings file; a missing file keeps every value, a short one applies what it holds.
void Loadini();
// Writes the settings file with the running flag cleared (Saveini) or set (Saveini1).
void Saveini();
void Saveini1();
// Writes the settings file with the running flag the file holds now: what an
// editor writes that shares the folder with another one still running.
void SaveiniKeepingRunningFlag();
// The running flag of the settings file on disk (0 when there is none).
int runningFlagOnFile();
QByteArray settingsFileBytes(int runningFlag);
void applySettingsFileBytes(const QByteArray& bytes);

// Reads the recent-score list into RecentScores and the menu captions.
void Savefilelist();
// Puts a path at the top of the recent list and rewrites the file and captions.
void Savefilechange(const QString& path);

extern const char* const kSettingsFileName;
extern const char* const kRecentFileName;
// The caption of an empty recent-list slot ("blank").
extern const char* const kEmptySlot;

// Larger settings and list files, and longer paths in them, are not ours.
constexpr long long kMaxSettingsFileBytes = 1 << 20;
constexpr long long kMaxSettingsPathBytes = 64 << 10;

}  // namespace lumi
