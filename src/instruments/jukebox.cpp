/*
 * Shows MIDI songs from a folder or a numbered playlist on a page of buttons and plays them
 * through two players. A click plays one song on control_; loop play runs on device_, where
 * Timer1_Timer has to be called regularly to start the next song whenever the device is idle. Each
 * button holds a caption and a tag, the song's position in the listing, which finds the entry in
 * songs_. Settings hold the shared state: page, mode, song index and the flag that the index is
 * already set. A page number of -1 means the listing has ended and the next turn starts over; -2
 * means a playlist that fits on one page.
 */
#include "jukebox.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "model/messages.h"
#include "model/model.h"
#include "model/settings_index.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/midiout.h"
#include "platform/prompts.h"
#include "playback/midiport.h"

namespace lumi {

namespace {

float& setting(int i) { return model().Settings[i]; }
int whole(int i) { return model().Settings.whole(i); }

// A playlist file past this size is not a list of songs; reading it whole
// would only cost memory.
constexpr qint64 kMaxPlaylistBytes = 8 * 1024 * 1024;

QString joinPath(const QString& folder, const QString& file) {
    // A root folder already ends in a slash, so "/" and "a.mid" give "/a.mid" and not "//a.mid".
    return folder.endsWith(QLatin1Char('/')) ? folder + file : folder + QLatin1Char('/') + file;
}

// The name is appended directly, so ProgramFolder() has to end with a separator. The lists have no
// extension: midi0, midi1 and so on.
QString playlistPath(int n) { return ProgramFolder() + QStringLiteral("midi") + QString::number(n); }

}  // namespace

QString songName(const QString& fileName) {
    // Cuts at the first dot after the first character: "a.b.mid" becomes "a", while ".mid" keeps
    // its name instead of becoming an empty caption, which would mark an unused button.
    const int dot = fileName.indexOf(QLatin1Char('.'), 1);
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString songPath(const SongEntry& e) {
    // The name as written is tried first. If it is no file, the folder is searched without regard
    // to case, so a listed "SONG.MID" finds "song.mid".
    const QString exact = joinPath(e.folder, e.file);
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList near = QDir(e.folder).entryList(QStringList{e.file}, QDir::Files);
    // The name was used as a wildcard pattern, in which brackets or a star have a meaning of their
    // own; the comparison keeps just the file with that very name.
    for (const QString& n : near)
        if (n.compare(e.file, Qt::CaseInsensitive) == 0) return joinPath(e.folder, n);
    // With no match the written path goes back, so that opening it reports the error.
    return exact;
}

JukeboxPlace& jukeboxPlace() {
    static JukeboxPlace place;
    return place;
}

void JukeboxPreload() {
    JukeboxPlace& p = jukeboxPlace();
    // The place is shared by the whole process, so a folder chosen earlier survives and the
    // current directory is just the first default.
    if (p.path.isEmpty()) {
        p.path = QDir::currentPath();
        p.drive = QStorageInfo(p.path).rootPath();
        p.folder = p.path;
    }
    setting(S::JukeboxStopOnExit) = 1;
}

// Both players are held by the caller and have to outlive this object.
Jukebox::Jukebox(MidiFilePlayer& device, MidiFilePlayer& control) : device_(device), control_(control) {}

bool Jukebox::playlistMode() const { return whole(S::JukeboxPlaylistMode) == 1; }
bool Jukebox::loopOn() const { return whole(S::JukeboxLoopPlay) == 1; }

SongEntry Jukebox::entry(int tag) const {
    // A tag outside the table yields an empty entry, which callers can treat as a song that does
    // not exist.
    return tag >= 0 && tag < kListingEntries ? songs_[static_cast<size_t>(tag)] : SongEntry{};
}

bool Jukebox::buttonPlayable(int i) const {
    // The index is not checked here; it has to lie in 0..kSongButtons - 1.
    const Button& b = buttons_[static_cast<size_t>(i)];
    if (b.caption.isEmpty()) return false;
    return QFileInfo(songPath(entry(b.tag))).isFile();
}

void Jukebox::clearButtons(int from) {
    // An empty caption is what marks a button as unused; its old tag stays and means nothing until
    // a caption is set again.
    for (int i = from; i < kSongButtons; ++i) buttons_[static_cast<size_t>(i)].caption.clear();
}

void Jukebox::unmark() { marked_ = -1; }
void Jukebox::mark(int i) { marked_ = i; }

void Jukebox::stopDevice() {
    // The flag is set by playbutton after a successful open, so calling this with nothing open
    // does nothing.
    if (whole(S::JukeboxMciOpen) != 1) return;
    device_.stop();
    device_.close();
    setting(S::JukeboxMciOpen) = 0;
}

std::vector<SongEntry> Jukebox::folderEntries() const {
    const QString folder = jukeboxPlace().folder;
    std::vector<SongEntry> out;
    // An empty path would make QDir list the current directory.
    if (folder.isEmpty()) return out;
    // Name filters ignore letter case, so .mid, .MID and .Mid all match.
    // Sorted by name: a directory's own order means nothing to a user.
    const QStringList files =
        QDir(folder).entryList(QStringList{QStringLiteral("*.mid")}, QDir::Files | QDir::Readable,
                               QDir::Name | QDir::IgnoreCase);
    out.reserve(static_cast<size_t>(files.size()));
    for (const QString& f : files) out.push_back({folder, f, {}});
    return out;
}

std::vector<SongEntry> Jukebox::listing() const {
    if (!playlistMode()) return folderEntries();
    std::vector<SongEntry> out;
    for (const SongEntry& e : playlist_) {
        // The first empty entry ends the listing, even if others follow.
        if (e.empty()) break;
        out.push_back(e);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Opening and closing

void Jukebox::M31_Click() {
    if (host) host->hideMain();
    // The flag of the editor's output stays as it is: closing the jukebox opens it again.
    midiOut().close();
}

void Jukebox::load() {
    // Until a list is chosen, a song dropped on the indicator is added to list 0.
    discFile_ = playlistPath(0);
    // The buttons show the folder after a load, so the playlist state says
    // so too; a removal then never rewrites a list that is not shown.
    setting(S::JukeboxPlaylistMode) = 0;
    setting(S::JukeboxPlaylistNumber) = 0;
    panelText_.clear();
    if (jukeboxPlace().path.isEmpty()) JukeboxPreload();
    Dir1_Change(jukeboxPlace().path);
}

void Jukebox::Form_QueryUnload() {
    // With the setting at 0 everything stays as it is: players, page and loop play, and the main
    // window is not brought back.
    if (whole(S::JukeboxStopOnExit) == 0) return;
    stopDevice();
    control_.stop();
    control_.close();
    // Comes after both players are closed, so that they do not hold the MIDI output while the
    // editor opens it again.
    OpenMidiOut();
    if (host) host->showMain(false);
    setting(S::JukeboxPage) = 0;
    setting(S::JukeboxLoopPlay) = 0;
    notify();
}

// ---------------------------------------------------------------------------
// Listing and paging

void Jukebox::Dir1_Change(const QString& path) {
    JukeboxPlace& p = jukeboxPlace();
    QString folder = QDir::cleanPath(path);
    if (folder.isEmpty()) folder = QStringLiteral("/");
    p.path = folder;
    p.drive = QStorageInfo(folder).rootPath();
    p.folder = folder;
    setting(S::JukeboxPage) = 0;
    setting(S::JukeboxPlaylistMode) = 0;
    // Marks that no playlist is on the buttons, which makes dropOnTitle refuse to remove anything.
    shownPlaylist_ = -1;
    // A folder with fewer songs than the last would otherwise keep the old captions behind its
    // own.
    clearButtons(0);
    const std::vector<SongEntry> files = folderEntries();
    for (size_t k = 0; k < files.size() && k < kSongButtons; ++k) {
        buttons_[k] = {songName(files[k].file), static_cast<int>(k)};
        // songs_ is filled a page at a time as songs are shown, so a tag can be trusted only for a
        // page already displayed.
        songs_[k] = files[k];
    }
    notify();
}

void Jukebox::Dir1_Click() {
    if (!playlistMode()) return;
    setting(S::JukeboxPlaylistMode) = 0;
    // The folder is read afresh, so files added while a playlist was shown now appear.
    Dir1_Change(jukeboxPlace().path);
}

void Jukebox::caidanpage() {
    // The first button is left alone: a listing with entries overwrites it, and an empty one keeps
    // its old caption.
    clearButtons(1);
    const std::vector<SongEntry> entries = listing();
    if (!entries.empty()) {
        for (size_t k = 0; k < entries.size() && k < kSongButtons; ++k) {
            buttons_[k] = {songName(entries[k].file), static_cast<int>(k)};
            songs_[k] = entries[k];
        }
        // Set only when there was something to show; an empty listing leaves the page at -1, so
        // the next turn tries again from the start.
        setting(S::JukeboxPage) = 0;
    }
    notify();
}

void Jukebox::SSCommand2_Click() {
    const int page = whole(S::JukeboxPage);
    // The whole playlist is already on the buttons, so there is no page to turn to.
    if (page == -2) return;
    if (page == -1) {
        caidanpage();
        return;
    }
    const int n = page + 1;
    setting(S::JukeboxPage) = static_cast<float>(n);
    const std::vector<SongEntry> entries = listing();
    if (entries.empty()) return;
    buttons_[0].caption = songName(entries[0].file);
    // Pages count from 0, so page 2 starts after two full sets of buttons.
    const size_t first = static_cast<size_t>(n) * kSongButtons;
    // A page starting exactly at the listing's end gets past this test: the loop then breaks at
    // once and leaves blank buttons with the page at -1. playbutton answers a blank first button
    // with one more turn, which leads back to the first page.
    if (entries.size() < first || first >= static_cast<size_t>(kListingEntries)) {
        setting(S::JukeboxPage) = -1;
        if (entries.size() < first) {
            notify();
            return;
        }
    }
    clearButtons(0);
    for (size_t k = first; k < first + kSongButtons; ++k) {
        // Tags name entries of the 502-entry tables; a listing longer than
        // that ends its paging there.
        if (k >= entries.size() || k >= static_cast<size_t>(kListingEntries)) {
            // Reached when the songs run out before the buttons do. A page filled to its last
            // button keeps its number, and the next turn finds the end.
            setting(S::JukeboxPage) = -1;
            break;
        }
        // The slot counts from the page's start but the tag from the listing's: the first button
        // of page 1 has slot 0 and tag kSongButtons.
        buttons_[k - first] = {songName(entries[k].file), static_cast<int>(k)};
        songs_[k] = entries[k];
    }
    notify();
}

void Jukebox::SSCommand3_Click() {
    // The flag says that the index already names the wanted song, so this call uses it up without
    // moving on. After a click on button 3 the mark goes to 3, and the following call advances to
    // 4.
    if (whole(S::JukeboxIndexSet) == 1)
        setting(S::JukeboxIndexSet) = 0;
    else
        setting(S::JukeboxSongIndex) += 1;
    int index = whole(S::JukeboxSongIndex);
    // Past the last button, or on a blank one at the end of a short page, the page turns and
    // counting starts again at its first button.
    if (index >= kSongButtons || index < 0 || buttons_[static_cast<size_t>(index)].caption.isEmpty()) {
        unmark();
        SSCommand2_Click();
        setting(S::JukeboxSongIndex) = 0;
        index = 0;
    }
    unmark();
    mark(index);
    setting(S::JukeboxMarkedSong) = static_cast<float>(index);
    notify();
}

// ---------------------------------------------------------------------------
// Playing

void Jukebox::mnuSounds_Click(int index) {
    if (index < 0 || index >= kSongButtons) return;
    const Button& b = buttons_[static_cast<size_t>(index)];
    if (b.caption.isEmpty()) return;
    // In loop play a click just selects: the device is stopped, and the next timer tick finds it
    // idle and plays the song at this index.
    if (loopOn()) {
        stopDevice();
        setting(S::JukeboxSongIndex) = static_cast<float>(index);
        notify();
        return;
    }
    setting(S::JukeboxSongIndex) = static_cast<float>(index);
    // The window keeps its own title's script while a song plays.
    title_ = QStringLiteral("快樂點歌台");
    // The previous song has to release the player before the new one is opened.
    control_.close();
    const QString path = songPath(entry(b.tag));
    int rc = control_.open(path);
    // Play is tried only after a successful open, so rc holds the first failure of the two.
    if (rc == kMciOk) rc = control_.play();
    if (rc != kMciOk) {
        ShowMciError(rc);
        // The jukebox stays open; the main window comes back beside it but
        // stays disabled until the jukebox closes.
        if (host) host->showMain(true);
        notify();
        return;
    }
    setting(S::JukeboxSongIndex) = static_cast<float>(index);
    // With the flag at 1, the call below marks this button without stepping to the next.
    setting(S::JukeboxIndexSet) = 1;
    SSCommand3_Click();
    title_ = QStringLiteral("快樂點歌台 - ") + control_.fileName();
    notify();
}

void Jukebox::playbutton() {
    stopDevice();
    // The timer adds 1 after each song, so the index stands here once the last button has been
    // played.
    if (whole(S::JukeboxSongIndex) >= kSongButtons) {
        unmark();
        SSCommand2_Click();
        setting(S::JukeboxSongIndex) = 0;
    }
    // The clamp guards the array access against a negative index.
    int index = std::clamp(whole(S::JukeboxSongIndex), 0, kSongButtons - 1);
    // Catches a short page's end as well as the blank page a turn can leave. In the second case
    // this is another turn, and it shows the first page again.
    if (buttons_[static_cast<size_t>(index)].caption.isEmpty()) {
        unmark();
        SSCommand2_Click();
        setting(S::JukeboxSongIndex) = 0;
        index = 0;
    }
    unmark();
    mark(index);
    const Button& b = buttons_[static_cast<size_t>(index)];
    const QString path = songPath(entry(b.tag));
    QByteArray head;
    // The bytes read are not used; the call answers whether the path is a regular file within the
    // size limit. A song that fails here is passed over, and the timer goes on to the next.
    if (!b.caption.isEmpty() && readRegularFileHead(path, kMaxMidiFileBytes, 0, &head)) {
        if (path.contains(QLatin1Char(' '))) {
            prompts().ok(model().MessageTable[Msg::JukeboxPathBlank], QString(), PromptIcon::Warning);
            // The timer calls this with loop play on, so the toggle switches it off. Otherwise the
            // message could come back with each song as the timer moves on.
            SSCommand5_Click();
        } else {
            const int rc = device_.open(path);
            if (rc == kMciOk) {
                device_.play();
                // From now on stopDevice knows there is something to close.
                setting(S::JukeboxMciOpen) = 1;
            } else if (reported_.insert(path).second) {
                // One box for the song that failed; the poll then goes on to
                // the next one, and the same song is not reported again.
                prompts().ok(QStringLiteral("無法播放「%1」：").arg(path) + mciErrorText(rc), QString(),
                             PromptIcon::Warning);
            }
        }
    }
    setting(S::JukeboxMarkedSong) = static_cast<float>(index);
    notify();
}

void Jukebox::SSCommand5_Click() {
    // Closed in both directions, so that a song started by a click does not sound along with the
    // loop.
    control_.close();
    // 1 - value swaps 0 and 1. Switching on starts no song by itself; the next timer tick does.
    setting(S::JukeboxLoopPlay) = static_cast<float>(1 - whole(S::JukeboxLoopPlay));
    if (!loopOn()) stopDevice();
    notify();
}

void Jukebox::Timer1_Timer() {
    auto deviceIdle = [this] {
        // Closed, stopped and not ready all count as idle. Other modes, such as playing or paused,
        // do not, so a paused song is not replaced.
        if (!device_.isOpen()) return true;  // the status answers "no such device"
        const int m = device_.mode();
        return m == kMciModeStopped || m == kMciModeNotReady;
    };
    // The indicator moves while either player is busy, including for a single song outside loop
    // play.
    if (!deviceIdle() || control_.mode() == kMciModePlaying) {
        if (indicatorStep) indicatorStep();
    }
    if (!loopOn()) return;
    // A blank first button means there is nothing to loop over, so the timer waits.
    if (deviceIdle() && !buttons_[0].caption.isEmpty()) {
        playbutton();
        // Moves on even when the song could not be played, so one bad file does not hold up the
        // loop.
        setting(S::JukeboxSongIndex) += 1;
        // The index already points to the next song; without the flag SSCommand3_Click would add 1
        // more and skip it.
        setting(S::JukeboxIndexSet) = 1;
    }
}

QString mciErrorText(int error) {
    switch (error) {
    case kMciDriverLoad: return QStringLiteral("Error load media device driver.");
    case kMciNoDevice:
    case kMciNotOpen: return QStringLiteral("The device is not open or is not known.");
    case kMciInvalidFile:
    case kMciFileNotFound: return QStringLiteral("Invalid filename.");
    case kMciUnsupported: return QStringLiteral("Action not available for this device.");
    default: break;
    }
    // A blank takes the place of a plus sign: 300 reads "Unknown error ( 300)." and -5 reads
    // "Unknown error (-5).".
    const QString n = error < 0 ? QString::number(error) : QLatin1Char(' ') + QString::number(error);
    return QStringLiteral("Unknown error (") + n + QStringLiteral(").");
}

void Jukebox::ShowMciError(int error) { prompts().ok(mciErrorText(error), QString(), PromptIcon::Warning); }

// ---------------------------------------------------------------------------
// Playlists

void Jukebox::VScroll1_Change(int value) {
    value = std::clamp(value, 0, kPlaylists - 1);
    setting(S::JukeboxPage) = 0;
    setting(S::JukeboxPlaylistMode) = 1;
    // The number and the file name have to be set before progmidi, which reads both.
    setting(S::JukeboxPlaylistNumber) = static_cast<float>(value);
    discFile_ = playlistPath(value);
    progmidi();
    panelText_ = QStringLiteral("Disc ") + QString::number(value);
    notify();
}

void Jukebox::progmidi() {
    playlist_.clear();
    clearButtons(0);
    // Set before the file is read, so a list that is missing or unreadable still counts as the one
    // shown, with no songs in it.
    shownPlaylist_ = whole(S::JukeboxPlaylistNumber);
    QByteArray data;
    if (!readRegularFile(discFile_, kMaxPlaylistBytes, &data)) {
        notify();
        return;
    }
    // Each line holds two strings, folder then file name, in the order the two write functions put
    // them.
    ItemReader in(data);
    for (int i = 0; !in.atEnd(); ++i) {
        SongEntry e;
        try {
            e.listed = in.readString();
            e.file = in.readString();
        } catch (const VbError&) {
            // A line cut short ends the list; what came before stays.
            if (e.listed.isEmpty() && e.file.isEmpty()) break;
        }
        // The line's text stays as it was read, so a rewrite of the list
        // leaves the other songs' lines alone; only opening the file needs
        // the folder as this system names it.
        e.folder = fromWindowsPath(e.listed);
        // Drops a trailing slash but spares the root: "/music/" becomes "/music", while "/" stays.
        if (e.folder.size() > 1 && e.folder.endsWith(QLatin1Char('/'))) e.folder.chop(1);
        // Entries past the table's end get no tag but still go into playlist_, so rewriting the
        // list keeps them.
        if (i < kListingEntries) songs_[static_cast<size_t>(i)] = e;
        setting(S::JukeboxPage) = 0;
        if (i < kSongButtons) {
            // Each of the first songs sets -2, and the first one beyond the buttons puts the page
            // back to 0. After the loop, -2 therefore means that no paging is needed.
            setting(S::JukeboxPage) = -2;
            // A line without a file name ends the list and is not stored.
            if (e.file.isEmpty()) break;
            buttons_[static_cast<size_t>(i)] = {songName(e.file), i};
        }
        playlist_.push_back(e);
    }
    notify();
}

bool Jukebox::startDrag(int index, bool leftButton) {
    // Dragging works with a button other than the left.
    if (leftButton || index < 0 || index >= kSongButtons) return false;
    const Button& b = buttons_[static_cast<size_t>(index)];
    if (b.caption.isEmpty() || b.tag < 0 || b.tag >= kListingEntries) return false;
    // The song goes into a list as its folder and its caption with ".mid",
    // the way every list line reads.
    dragged_ = songs_[static_cast<size_t>(b.tag)];
    dragged_.file = b.caption + QStringLiteral(".mid");
    draggedEntry_ = b.tag;
    // Remembers the list the song came from, or -1 for a folder, so that dropOnTitle can tell
    // whether the list has changed since.
    draggedFrom_ = shownPlaylist_;
    return true;
}

bool Jukebox::writePlaylist(const QString& file, const std::vector<SongEntry>& entries) {
    ItemWriter w;
    // Empty entries are left out, so they vanish from the list at its next rewrite.
    for (const SongEntry& e : entries)
        if (!e.empty()) w.str(e.folderText()).str(e.file).endLine();
    QString error;
    if (writeFileAtomic(file, w.bytes(), &error)) return true;
    prompts().ok(QStringLiteral("歌單「%1」無法寫入：%2").arg(file, error), QString(), PromptIcon::Warning);
    return false;
}

bool Jukebox::appendToPlaylist(const QString& file, const SongEntry& e) {
    // Stays empty when the list does not exist yet; the song then becomes the first line of a new
    // file.
    QByteArray old;
    // A list that is there but cannot be read is not replaced by the one song.
    if (QFileInfo(file).exists() && !readRegularFile(file, kMaxPlaylistBytes, &old)) {
        prompts().ok(QStringLiteral("歌單「%1」無法寫入：%2").arg(file, QStringLiteral("無法讀取。")), QString(),
                     PromptIcon::Warning);
        return false;
    }
    ItemWriter w;
    w.str(e.folderText()).str(e.file).endLine();
    QString error;
    // The old bytes go back unchanged in front of the new line, so the existing lines are not
    // parsed or reformatted.
    if (writeFileAtomic(file, old + w.bytes(), &error)) return true;
    prompts().ok(QStringLiteral("歌單「%1」無法寫入：%2").arg(file, error), QString(), PromptIcon::Warning);
    return false;
}

void Jukebox::dropOnIndicator() {
    if (draggedEntry_ < 0 || dragged_.empty()) return;
    appendToPlaylist(discFile_, dragged_);
    // Reads the list again so that the added song shows up, which also returns to the first page.
    // In folder mode the buttons do not change.
    if (playlistMode()) progmidi();
}

void Jukebox::dropOnTitle() {
    if (!playlistMode() || shownPlaylist_ < 0) return;
    // Only a song of the list on the buttons can leave it.
    if (draggedFrom_ != shownPlaylist_ || draggedEntry_ < 0 ||
        draggedEntry_ >= static_cast<int>(playlist_.size()))
        return;
    std::vector<SongEntry> rest = playlist_;
    // The tag equals the position in playlist_, as progmidi fills both in step. In a list of five,
    // dragging tag 2 leaves the songs 0, 1, 3 and 4.
    rest.erase(rest.begin() + draggedEntry_);
    // The next song has moved up to this position, so a second drop without a new drag would
    // remove the wrong one.
    draggedEntry_ = -1;
    writePlaylist(playlistPath(shownPlaylist_), rest);
    // The buttons are filled from the file and not from rest, so they show what was really stored
    // even if the write failed.
    progmidi();
}

}  // namespace lumi
