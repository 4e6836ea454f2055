// Recordings of the electronic keyboard: a new recording, the replay of the
// event log on the clock with long pauses shortened, the ".pan" recording
// files and the list of the five recordings used last ("savefil2j.ini").
#pragma once

#include "recordlogs.h"

#include <QString>
#include <optional>
#include <vector>

namespace lumi {

// CXJL_Click: both logs emptied, no current file.
void CXJL_Click();

// Command6_Click: starts a replay, or stops the one running.
void FORMDZQ_Command6_Click();
// PLAYGQ: the replay loop; it yields through the keyboard view on every pass.
void PLAYGQ();

// A recording as a file holds it.
struct PanRecording {
    int melodyBlocks = 0;
    int eventBlocks = 0;
    int drumSliderMode = 0;
    std::vector<KeyRecord> melody;  // note, key code, time
    std::vector<KeyRecord> events;  // time, message
};
// The current logs as a recording.
PanRecording currentRecording();
QByteArray panFileBytes(const PanRecording& r);
// Parses a whole file; no value and a reason when the file is not a sound recording.
std::optional<PanRecording> parsePanFile(const QByteArray& bytes, QString* why);

// SAVEPIANO: writes the current recording; a failure is shown in a warning box.
bool SAVEPIANO(const QString& path);
// loadpiano: reads a recording into the logs.  A file that cannot be read
// or is damaged leaves the logs and the current file as they were and says why.
bool loadpiano(const QString& path);

void GQCP_Click();     // save
void CXWJDZQ_Click();  // save as
void HYJQ_Click();     // open
void kbdzq_Click(int index);  // open from the recent list, index 0..4

QString recentListPath();
// loadfilelistdzq: the recent list from "savefil2j.ini".
void loadfilelistdzq();
// savefilechange2: the path to the top of the list, which is written.
void savefilechange2(const QString& path);
// The five captions of the recent-recording menu.
QStringList recentCaptions();

// DOERROR: a warning box with the error's description and no title.
void DOERROR(const QString& description);

}  // namespace lumi
