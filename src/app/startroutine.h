// The editor's start: environment checks, the MIDI output, the defaults and
// the settings file, the main window's load, the first empty score, and the
// score named on the command line or the automatic backup of a run that
// did not end properly.
#pragma once

#include "shell.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;

namespace lumi {

class MidiOut;
class MidiIn;

// What the start needs of the main window.
class StartWindow {
public:
    virtual ~StartWindow() = default;
    // The window's load sequence (controls, pictures, atlas, status bar, marks, timer).
    virtual void load() = 0;
    // Marks the part-count menu item (the first access to the window's controls).
    virtual void markPartCount() = 0;
    virtual void show() = 0;
    virtual void setTimerEnabled(bool on) = 0;
    // Lets the window system paint once.
    virtual void yield() {}
    // Tips fetched from the web were stored, after the window may have loaded.
    virtual void tipsArrived() {}
    // A line for the user in the status bar.
    virtual void notice(const QString& text) {}
};

struct StartOptions {
    // The command line after the program name.
    QStringList arguments;
    // The MIDI output to open; the default output when not set.
    std::function<std::unique_ptr<MidiOut>()> makeMidiOut;
    // The MIDI input of live entry; RtMidi on ALSA when not set.
    std::function<std::unique_ptr<MidiIn>()> makeMidiIn;
    // Whether a printer object can be had; QPrinter's answer when not set.
    std::function<bool()> printerUsable;
};

enum class StartResult { Running, Ended };

// The score path of the command line: one text (the arguments joined by
// blanks, nothing trimmed), with its enclosing double quotes dropped when it
// has them as a pair and no file has the quoted name.
QString commandLineScorePath(const QStringList& arguments);

// Holds the program folder for one running editor: a lock file naming the
// process.  Only a running editor of this user on this host that still holds
// its lock keeps another out; any other lock file (unreadable, not a regular
// file, too large, garbage, another host's, a process gone) is stale and taken.
class ProgramFolderLock {
public:
    ProgramFolderLock();
    ~ProgramFolderLock();
    // True when this process holds the folder; false when another running
    // editor does, or when the folder cannot be used at all (unusable()).
    bool acquire();
    bool held() const { return held_; }
    // The last acquire failed because the folder cannot hold files (not a
    // folder, not writable, a stale lock that cannot be removed).
    bool unusable() const { return unusable_; }
    void release();
    static QString path();

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
    bool unusable_ = false;
};

// When the program folder cannot be used nothing is saved all session: the
// status line says so (short enough for its panel), and a message at start
// names the folder.
QString unusableFolderNotice();
QString unusableFolderMessage(const QString& folder);

class StartRoutine {
public:
    StartRoutine(StartWindow& window, StartOptions options);
    ~StartRoutine();
    // Runs the start to its end; Ended when the run must stop (a refused question).
    StartResult run();
    // Why the run ended, for the process exit code.
    int exitCode() const { return exitCode_; }
    ProgramFolderLock& folderLock() { return lock_; }

private:
    bool firstStartAfterSetup();
    bool openMidiOutput();
    void openStartScore();
    FolderTakeover takeOverFolder();

    StartWindow& window_;
    StartOptions options_;
    ProgramFolderLock lock_;
    int exitCode_ = 0;
};

}  // namespace lumi
