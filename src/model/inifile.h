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

}  // namespace lumi
