// The MIDI jukebox's listing and playing: 50 song buttons showing a page of
// a folder's MIDI files or of one of ten playlists, single play through the
// play control, continuous play through the song device with a 500 ms poll.
// The window (jukebox_window.h) shows this state and forwards its events;
// everything here runs without a window.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "platform/midifileplayer.h"

namespace lumi {

constexpr int kSongButtons = 50;
// Entry indices of a listing run 0..501, as the song buttons' tags do.
constexpr int kListingEntries = 502;
constexpr int kPlaylists = 10;

struct SongEntry {
    QString folder;  // no trailing "/"; the root is "/"
    QString file;    // the file name as it stands on disk (or in the list), extension included
    // The folder as a playlist line has it ("C:\音乐\民歌"): written back
    // unchanged when the list is rewritten; empty for a folder listing's song.
    QString listed;
    bool empty() const { return file.isEmpty(); }
    // The folder text a playlist line takes.
    QString folderText() const { return listed.isEmpty() ? folder : listed; }
};

// What a song button shows for a file: its name up to its first dot, so
// "a.b.mid" shows "a" (a leading dot belongs to the name).
QString songName(const QString& fileName);
// folder + "/" + file, finding the file whatever the letter case of its name
// when the exact name is not there (playlists of old write ".mid" for every file).
QString songPath(const SongEntry& e);

// The text of the error box for a failed song command.
QString mciErrorText(int error);

// Process-wide: where the folder list stands, kept for the whole run so a
// reopened jukebox lists the same folder.
struct JukeboxPlace {
    QString drive;   // the mount point holding the folder
    QString path;    // the folder list's folder
    QString folder;  // the folder whose files are listed
};
JukeboxPlace& jukeboxPlace();
// Before the main window shows: the folder current at start is the one the
// first opening lists.
void JukeboxPreload();

// The main window, as the jukebox sees it.
class JukeboxHost {
public:
    virtual ~JukeboxHost() = default;
    // Hidden, disabled, its timer off.
    virtual void hideMain() = 0;
    // Shown, its timer on; enabled too unless keepDisabled.
    virtual void showMain(bool keepDisabled) = 0;
};

class Jukebox {
public:
    struct Button {
        QString caption;
        int tag = -1;
    };

    // device: the song device of continuous play; control: the play control.
    Jukebox(MidiFilePlayer& device, MidiFilePlayer& control);

    // Called after every change of what the window shows.
    std::function<void()> changed;
    JukeboxHost* host = nullptr;

    // Opening from the main window's menu: the main window goes, the
    // editor's own output closes so the songs have the sound device.
    void M31_Click();
    // The window's load, after its texts: playlist 0 current, the folder listing shown.
    void load();
    // Closing is never refused.
    void Form_QueryUnload();

    void Dir1_Change(const QString& folder);
    void Dir1_Click();
    void caidanpage();
    void SSCommand2_Click();
    void SSCommand3_Click();
    void mnuSounds_Click(int index);
    void playbutton();
    void SSCommand5_Click();
    void Timer1_Timer();
    void ShowMciError(int error);

    // Playlists.
    void VScroll1_Change(int value);
    void progmidi();
    // A button pressed on a song button; only buttons other than the left start a drag.
    bool startDrag(int index, bool leftButton);
    void dropOnIndicator();
    void dropOnTitle();

    // The entries of the current listing, entry 0 onwards.
    std::vector<SongEntry> listing() const;
    const Button& button(int i) const { return buttons_[static_cast<size_t>(i)]; }
    SongEntry entry(int tag) const;
    // Whether the song of a button can be found on disk (a playlist may name one that is gone).
    bool buttonPlayable(int i) const;
    int markedButton() const { return marked_; }
    QString title() const { return title_; }
    QString panelText() const { return panelText_; }
    QString discFile() const { return discFile_; }
    bool loopOn() const;
    // The indicator's phase advanced by the poll while a song plays.
    std::function<void()> indicatorStep;

private:
    void clearButtons(int from);
    void unmark();
    void mark(int i);
    void stopDevice();
    bool playlistMode() const;
    std::vector<SongEntry> folderEntries() const;
    void notify() {
        if (changed) changed();
    }
    bool appendToPlaylist(const QString& file, const SongEntry& e);
    bool writePlaylist(const QString& file, const std::vector<SongEntry>& entries);

    MidiFilePlayer& device_;
    MidiFilePlayer& control_;
    std::array<Button, kSongButtons> buttons_;
    std::array<SongEntry, kListingEntries> songs_;  // SongFolders with the file names beside
    // The playlist as read, whole: the song buttons page through it, and
    // a removal rewrites it without losing songs past the buttons' reach.
    std::vector<SongEntry> playlist_;
    int shownPlaylist_ = -1;  // the playlist on the buttons, -1 for the folder
    SongEntry dragged_;
    int draggedEntry_ = -1;
    int draggedFrom_ = -1;
    int marked_ = -1;
    QString discFile_;
    QString title_;
    QString panelText_;
    std::set<QString> reported_;  // songs whose failure was told once already
};

}  // namespace lumi
