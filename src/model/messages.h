// The program-wide message table: message-box texts, dialog titles and
// labels, filled once at start and read-only afterwards.
#pragma once

namespace lumi {

// Sets the application title and every MessageTable entry.  Runs before any
// window exists, so the first box of the start routine already has its text.
void InitMessageTable();

// MessageTable entries, named by where they are shown.
namespace Msg {
constexpr int NoPrinter = 0;
constexpr int SlurOverSamePitch = 1;
constexpr int TieOverDifferentPitch = 2;
constexpr int AccidentalOffNote = 3;
constexpr int DotNotAfterNote = 4;
constexpr int ScreenScale = 5;
constexpr int CloseRefused = 6;
constexpr int InputDeviceChosen = 7;
constexpr int RootFolder = 8;
constexpr int FirstStart = 9;
constexpr int JukeboxPathBlank = 10;
constexpr int MissingFont = 11;
constexpr int NoInputDevice = 12;
constexpr int SystemInfoUnavailable = 13;
constexpr int FirstStartQuestion = 14;
constexpr int FirstStartTitle = 15;
constexpr int CrashRecovery = 16;
constexpr int AssociationWritten = 17;
constexpr int MidiImportErrorTitle = 18;
constexpr int MidiImportUnsupported = 19;
constexpr int MainCaption = 20;
constexpr int OrdinaryInstrument = 21;
constexpr int PercussionInstrument = 22;
constexpr int PlayingStyle = 23;
constexpr int OverwriteQuestion = 24;
constexpr int OverwriteTitle = 25;
constexpr int PartCountChange = 26;
constexpr int PartCountChangeTitle = 27;
constexpr int SaveQuestion = 28;
constexpr int SaveQuestionTitle = 29;
constexpr int MidiOutUnavailable = 30;
constexpr int BarTooShort = 31;
constexpr int BarComplete = 32;
constexpr int BarTooLong = 33;
constexpr int StatusTempo = 34;
constexpr int StatusMetre = 35;
constexpr int StatusTotal = 36;       // before the part count
constexpr int StatusParts = 37;       // after the part count
constexpr int StatusLineBefore = 38;  // before the line number
constexpr int StatusLineAfter = 39;   // after the line number
constexpr int OpenDialogTitle = 40;
constexpr int PictureDialogTitle = 41;
constexpr int MidiExportDialogTitle = 42;
constexpr int SaveAsDialogTitle = 43;
constexpr int SaveFailed = 44;
constexpr int LyricistLabel = 45;
constexpr int ComposerLabel = 46;
constexpr int UntitledScore = 47;
constexpr int AccompOff = 48;
constexpr int AccompOn = 49;
constexpr int Last = 49;
}  // namespace Msg

}  // namespace lumi
