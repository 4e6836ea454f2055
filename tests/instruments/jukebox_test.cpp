/*
 * Tests the jukebox from its song lists up to its window, its real file player and the drawing
 * tool. The lower tests call the handlers of a Jukebox directly, with two fake players: one for
 * continuous play and one for single play. Continuous play moves on when Timer1_Timer is called,
 * so those tests alternate a tick with a step of the manual clock. Playlists are files in the
 * program folder, which each fixture test empties first, and results are checked both on the song
 * buttons and in those files. The window tests build a Form2 with fake players of its own and
 * drive it by handler calls or by delivered mouse and key events. The last two tests leave the
 * fakes: one plays a file in real time, the other starts a separate process.
 */
#include "instruments/jukebox.h"
#include "instruments/jukebox_window.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QElapsedTimer>
#include <QThread>
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/settings_index.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

using namespace lumi;

namespace {

// Writes the smallest useful song: a 14-byte header chunk and one track with nothing but its end
// event. The byte counts are given because the zeros in the literals would otherwise end the
// strings early. The file closes when f goes out of scope.
void writeSong(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60", 14));
    f.write(QByteArray("MTrk\0\0\0\4\0\xFF\x2F\0", 12));
}

// Counts the calls, keeping the two ways of showing the main window apart, so a test can check
// which one was asked for.
struct Host : JukeboxHost {
    int hidden = 0, shown = 0, shownDisabled = 0;
    void hideMain() override { ++hidden; }
    void showMain(bool keepDisabled) override { keepDisabled ? ++shownDisabled : ++shown; }
};

// Drives a Jukebox without a window. The box plays single songs on control and continuous play on
// device, so a test looks at the log of the player that its action concerns.
class JukeboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir pf(ProgramFolder());
        // Playlists are stored here as midi0, midi1 and so on; one left behind would show up as
        // songs in the next test.
        for (const QString& f : pf.entryList(QDir::Files)) pf.remove(f);
        resetModel();
        InitMessageTable();
        InitGlobals();
        boxes = std::make_shared<ScriptedPrompts>();
        setPrompts(boxes);
        setMidiOut(std::make_unique<RecordingOut>());
        device = std::make_unique<FakeMidiFilePlayer>(clock);
        control = std::make_unique<FakeMidiFilePlayer>(clock);
        box = std::make_unique<Jukebox>(*device, *control);
        box->host = &host;
        // The remembered folder is shared state that outlives a Jukebox, so it is reset to keep
        // one test's folder out of the next test's load().
        jukeboxPlace() = {};
    }
    // A folder of n songs named s000.mid, s001.mid, ...
    QString folderOf(int n) {
        // Three digits with leading zeros make name order equal number order: s002 comes before
        // s010, while s2 would come after s10.
        for (int i = 0; i < n; ++i) writeSong(songs.filePath(QStringLiteral("s%1.mid").arg(i, 3, 10, QLatin1Char('0'))));
        return songs.path();
    }
    // Writes one line per song, the folder first and then the file, which is the order
    // readPlaylist takes them back in.
    void writePlaylist(int number, const std::vector<SongEntry>& entries) {
        ItemWriter w;
        for (const SongEntry& e : entries) w.str(e.folder).str(e.file).endLine();
        ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QStringLiteral("midi%1").arg(number), w.bytes()));
    }
    // Reads the file on disk, not the list held by the box, so it shows what was really saved.
    // Strings are taken in pairs until the data ends.
    std::vector<SongEntry> readPlaylist(int number) {
        QByteArray data;
        readWholeFile(ProgramFolder() + QStringLiteral("midi%1").arg(number), &data);
        ItemReader in(data);
        std::vector<SongEntry> out;
        while (!in.atEnd()) {
            SongEntry e;
            e.folder = in.readString();
            e.file = in.readString();
            out.push_back(e);
        }
        return out;
    }
    // Makes entries without creating files, so a list can be far longer than its folder: the
    // 600-song list below stands on a folder of three songs.
    std::vector<SongEntry> numbered(int n, const QString& folder) {
        std::vector<SongEntry> v;
        for (int i = 0; i < n; ++i) v.push_back({folder, QStringLiteral("s%1.mid").arg(i, 3, 10, QLatin1Char('0')), {}});
        return v;
    }
    int page() const { return model().Settings.whole(S::JukeboxPage); }
    // A button without a song has an empty caption; the comparison adds 1 for each of the others.
    int shownSongs() const {
        int n = 0;
        for (int i = 0; i < kSongButtons; ++i) n += !box->button(i).caption.isEmpty();
        return n;
    }

    QTemporaryDir songs;
    // Members are destroyed from the last to the first, so the box goes before the players it was
    // built on, and the players before their clock. Keep that order when adding members.
    ManualClock clock;
    std::shared_ptr<ScriptedPrompts> boxes;
    std::unique_ptr<FakeMidiFilePlayer> device, control;
    std::unique_ptr<Jukebox> box;
    Host host;
};

}  // namespace

// Follows the page setting through listings that end within a page, exactly at its edge, after
// several pages, or at once. With 120 songs, page 0 shows 50, the first turn gives page 1 with 50,
// the next shows the last 20 and sets the page to -1, and one more returns to page 0. A folder of
// exactly 50 has an empty page before it starts over.
TEST_F(JukeboxTest, PagesThroughFoldersOfEverySize) {
    struct Case {
        int files;
        // JukeboxPage and the number of songs shown after each page turn.
        std::vector<std::pair<int, int>> turns;
    };
    const Case cases[] = {
        {30, {{-1, 30}, {0, 30}}},
        {50, {{-1, 0}, {0, 50}}},
        {120, {{1, 50}, {-1, 20}, {0, 50}}},
        {0, {{1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case; in the shared songs folder the files of one case would add
        // to the count of the next.
        QTemporaryDir dir;
        for (int i = 0; i < c.files; ++i) writeSong(dir.filePath(QStringLiteral("s%1.mid").arg(i, 3, 10, QLatin1Char('0'))));
        box->Dir1_Change(dir.path());
        EXPECT_EQ(shownSongs(), std::min(c.files, 50)) << c.files;
        // The turns build on one another: each starts from the page the one before it left.
        for (size_t t = 0; t < c.turns.size(); ++t) {
            box->SSCommand2_Click();
            EXPECT_EQ(page(), c.turns[t].first) << c.files << " files, turn " << t;
            EXPECT_EQ(shownSongs(), c.turns[t].second) << c.files << " files, turn " << t;
        }
    }
    // Page 2 of 120 starts with entry 100.
    QTemporaryDir dir;
    for (int i = 0; i < 120; ++i) writeSong(dir.filePath(QStringLiteral("s%1.mid").arg(i, 3, 10, QLatin1Char('0'))));
    box->Dir1_Change(dir.path());
    box->SSCommand2_Click();
    box->SSCommand2_Click();
    EXPECT_EQ(box->button(0).caption, QStringLiteral("s100"));
    // The tag is the song's place in the whole listing, not on the page: two full pages of 50 come
    // before it, so button 0 carries 2 * 50 + 0 = 100.
    EXPECT_EQ(box->button(0).tag, 100);
}

// Covers which files are listed, in what order, and which file a button opens. Upper and lower
// case count as equal in both the extension and the sorting, so Song.MID is listed and comes after
// lower.Mid; notes.txt is left out.
TEST_F(JukeboxTest, FileNamesAreKeptAsTheyStand) {
    for (const char* n : {"a.b.mid", "Song.MID", "lower.Mid", "notes.txt"}) writeSong(songs.filePath(QString::fromUtf8(n)));
    box->Dir1_Change(songs.path());
    QStringList captions;
    for (int i = 0; i < kSongButtons; ++i)
        if (!box->button(i).caption.isEmpty()) captions << box->button(i).caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("a"), QStringLiteral("lower"), QStringLiteral("Song")}))
        << "a song is named up to the first dot of its file";

    // Single play opens the very file, on a case-sensitive file system too.
    box->mnuSounds_Click(2);
    // Stops the test here if the log is too short, because the next lines index into it.
    ASSERT_GE(control->log().size(), 2);
    EXPECT_EQ(control->log()[0], QStringLiteral("open ") + songs.filePath(QStringLiteral("Song.MID")));
    EXPECT_EQ(control->log()[1], QStringLiteral("play"));
    EXPECT_EQ(control->mode(), kMciModePlaying);
    EXPECT_EQ(box->markedButton(), 2);
    EXPECT_EQ(box->title(), QStringLiteral("快樂點歌台 - ") + songs.filePath(QStringLiteral("Song.MID")));
    // The caption is just "a", so this shows that the song is opened by its stored file name and
    // not by a name rebuilt from the caption.
    box->mnuSounds_Click(0);
    EXPECT_EQ(control->fileName(), songs.filePath(QStringLiteral("a.b.mid")));
    EXPECT_EQ(boxes->shown().size(), 0u);
}

TEST_F(JukeboxTest, ContinuousPlayGoesThroughTheListingAndStartsAgain) {
    box->Dir1_Change(folderOf(120));
    // A song lasts 1000 ms and each tick moves the clock 500 ms. The 250 ticks below make 125
    // seconds, enough for the 120 songs and the first few of the second round.
    device->setDefaultLength(1000);
    box->SSCommand5_Click();
    ASSERT_TRUE(box->loopOn());
    QStringList played;
    for (int tick = 0; tick < 2 * 125; ++tick) {
        box->Timer1_Timer();
        if (!device->log().isEmpty())
            for (const QString& c : device->log())
                if (c.startsWith(QLatin1String("open "))) played << QFileInfo(c.mid(5)).fileName();
        // Cleared after each tick so that an open is collected once. The collector keeps the part
        // after "open ", five characters, and from it the bare file name.
        device->clearLog();
        clock.advance(500);
    }
    ASSERT_GE(played.size(), 122);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(played[i], QStringLiteral("s%1.mid").arg(i, 3, 10, QLatin1Char('0'))) << i;
    EXPECT_EQ(played[120], QStringLiteral("s000.mid"));
    EXPECT_EQ(played[121], QStringLiteral("s001.mid"));

    // A click names the next song; the poll starts it, stopping the one that plays.
    box->mnuSounds_Click(7);
    // The click itself closes the playing song; the new one is opened at the next tick, not inside
    // the click.
    EXPECT_FALSE(device->isOpen());
    box->Timer1_Timer();
    // The expected file is looked up through the button's tag, so the check holds whichever page
    // is being shown.
    EXPECT_EQ(QFileInfo(device->fileName()).fileName(), box->entry(box->button(7).tag).file);

    // Switching continuous play off stops the song.
    box->SSCommand5_Click();
    EXPECT_FALSE(device->isOpen());
    // The setting must follow the player: after the switch-off it may not still say that a song is
    // open.
    EXPECT_EQ(model().Settings.whole(S::JukeboxMciOpen), 0);
}

// Continuous play has to get past a song that cannot be opened. The 20 ticks cover 10 seconds, and
// a song of 400 ms is over by the next tick, so the bad one comes round several times and still
// may be reported just once.
TEST_F(JukeboxTest, ASongThatFailsIsToldOnceAndSkipped) {
    box->Dir1_Change(folderOf(3));
    const QString bad = songs.filePath(QStringLiteral("s001.mid"));
    device->failOpen(bad, kMciInvalidFile);
    device->setDefaultLength(400);
    box->SSCommand5_Click();
    for (int tick = 0; tick < 20; ++tick) {
        box->Timer1_Timer();
        clock.advance(500);
    }
    int told = 0;
    for (const auto& s : boxes->shown()) told += s.text.contains(bad);
    EXPECT_EQ(told, 1) << "one box for the song, not one per command or per round";
    QStringList commands = device->log();
    EXPECT_FALSE(commands.contains(QStringLiteral("play")) && commands.indexOf(QStringLiteral("open ") + bad) + 1 ==
                                                                   commands.indexOf(QStringLiteral("play")));

    // A song in a folder with a blank: the warning, and continuous play goes off.
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("my songs"));
    writeSong(dir.filePath(QStringLiteral("my songs/x.mid")));
    box->Dir1_Change(dir.filePath(QStringLiteral("my songs")));
    // SSCommand5_Click switches continuous play over, so it is clicked only if play is off;
    // clicking without the test could turn it off before the tick.
    if (!box->loopOn()) box->SSCommand5_Click();
    box->Timer1_Timer();
    EXPECT_FALSE(box->loopOn());
    // Looks at the newest box, since the one for the unreadable song is still in the list.
    EXPECT_EQ(boxes->shown().back().text, model().MessageTable[Msg::JukeboxPathBlank]);
}

TEST_F(JukeboxTest, SinglePlayErrorsShowTheirBoxAndBringTheMainWindowBack) {
    box->Dir1_Change(folderOf(1));
    control->failOpen(songs.filePath(QStringLiteral("s000.mid")), kMciFileNotFound);
    box->mnuSounds_Click(0);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].text, QStringLiteral("Invalid filename."));
    // After a failed single play the main window returns by way of showMain(true), the call that
    // keeps it disabled, and not by the plain one.
    EXPECT_EQ(host.shownDisabled, 1);

    // An unknown code keeps a place for its sign: 12345 is written with a blank before it, while
    // in -7 the minus takes that place.
    const std::pair<int, const char*> texts[] = {
        {kMciDriverLoad, "Error load media device driver."},
        {kMciNotOpen, "The device is not open or is not known."},
        {kMciUnsupported, "Action not available for this device."},
        {12345, "Unknown error ( 12345)."},
        {-7, "Unknown error (-7)."},
    };
    for (const auto& [code, text] : texts) EXPECT_EQ(mciErrorText(code), QString::fromUtf8(text)) << code;
}

// Takes playlists through selecting, paging, removing and adding. What a drop does depends on what
// is shown: on the title it removes a song from a shown playlist but does nothing while the folder
// is shown; on the indicator it adds to the selected playlist.
TEST_F(JukeboxTest, PlaylistsSelectPageAddAndRemove) {
    const QString folder = folderOf(3);
    // Must be set before load(), which shows the remembered folder.
    jukeboxPlace().path = folder;
    writePlaylist(7, numbered(3, folder));
    box->load();
    box->VScroll1_Change(7);
    EXPECT_EQ(box->panelText(), QStringLiteral("Disc 7"));
    EXPECT_EQ(box->discFile(), ProgramFolder() + QStringLiteral("midi7"));
    EXPECT_EQ(shownSongs(), 3);

    // 50 songs: one page, no paging; 51: the 51st alone on page 1, then page 0.
    writePlaylist(1, numbered(50, folder));
    box->VScroll1_Change(1);
    // -2 marks a playlist that fits on one page, so a turn leaves its 50 songs in place. A folder
    // of 50 behaves differently and turns to an empty page.
    EXPECT_EQ(page(), -2);
    box->SSCommand2_Click();
    EXPECT_EQ(shownSongs(), 50);
    writePlaylist(2, numbered(51, folder));
    box->VScroll1_Change(2);
    box->SSCommand2_Click();
    EXPECT_EQ(shownSongs(), 1);
    EXPECT_EQ(box->button(0).caption, QStringLiteral("s050"));
    box->SSCommand2_Click();
    EXPECT_EQ(shownSongs(), 50);

    // Removing the song with tag 57 of a 600-song list keeps the other 599, in order.
    writePlaylist(4, numbered(600, folder));
    box->VScroll1_Change(4);
    // One turn brings up page 1, where button 7 carries tag 50 + 7 = 57.
    box->SSCommand2_Click();
    EXPECT_FALSE(box->startDrag(7, true)) << "the left button plays, it does not drag";
    ASSERT_TRUE(box->startDrag(7, false));
    box->dropOnTitle();
    std::vector<SongEntry> left = readPlaylist(4);
    ASSERT_EQ(left.size(), 599u);
    // The songs before the gap keep their places and those after it move up by one: place 57 now
    // holds s058, and the last song, s599, sits at 598.
    EXPECT_EQ(left[56].file, QStringLiteral("s056.mid"));
    EXPECT_EQ(left[57].file, QStringLiteral("s058.mid"));
    EXPECT_EQ(left[598].file, QStringLiteral("s599.mid"));

    // A folder song dropped on the indicator joins the selected playlist; the folder stays shown.
    box->VScroll1_Change(3);
    // Shows the folder again while playlist 3 stays the selected one, which is the state the drop
    // below needs.
    box->Dir1_Click();
    ASSERT_TRUE(box->startDrag(1, false));
    box->dropOnIndicator();
    // The drag stays usable after a drop, and a song already in the list is not filtered out, so
    // the second drop adds the same song again.
    box->dropOnIndicator();
    EXPECT_EQ(readPlaylist(3).size(), 2u);
    EXPECT_EQ(readPlaylist(3)[0].file, QStringLiteral("s001.mid"));
    EXPECT_EQ(box->button(0).caption, QStringLiteral("s000"));
    // ... and on the title, with the folder shown, changes nothing.
    box->dropOnTitle();
    EXPECT_EQ(readPlaylist(3).size(), 2u);
}

// A playlist line keeps its text as it was read (a Windows folder with its
// backslashes, a trailing slash, an upper-case name): adding a song appends
// one line, removing one rewrites the others as they stood.
TEST_F(JukeboxTest, RewritingAPlaylistKeepsTheOtherLinesAsTheyWere) {
    const QString folder = folderOf(1);
    writeSong(songs.filePath(QStringLiteral("a.b.mid")));
    ItemWriter w;
    w.str(QStringLiteral("C:\\音乐\\民歌")).str(QStringLiteral("山歌.mid")).endLine();
    w.str(QStringLiteral("D:\\")).str(QStringLiteral("Old.MID")).endLine();
    w.str(folder + QStringLiteral("/")).str(QStringLiteral("s000.mid")).endLine();
    w.str(QStringLiteral("C:\\音乐")).str(QStringLiteral("x.y.mid")).endLine();
    // The expected contents are kept as bytes, so a changed slash, quote or line end would show,
    // not just a changed name.
    const QByteArray original = w.bytes();
    ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QStringLiteral("midi5"), original));
    QByteArray now;

    // A song of the folder goes in as its folder and its caption with ".mid".
    box->Dir1_Change(folder);
    ASSERT_EQ(box->button(0).caption, QStringLiteral("a"));
    // Captions are cut at the first dot for playlist lines too, so "x.y.mid" on the fourth line
    // appears as "x".
    box->VScroll1_Change(5);
    EXPECT_EQ(box->button(3).caption, QStringLiteral("x"));
    EXPECT_TRUE(box->buttonPlayable(2)) << "the folder with its slash still finds the song";
    box->Dir1_Click();
    ASSERT_TRUE(box->startDrag(0, false));
    box->dropOnIndicator();
    // The folder's file is a.b.mid, but the line added says a.mid, made from the caption.
    ItemWriter added;
    added.str(folder).str(QStringLiteral("a.mid")).endLine();
    ASSERT_TRUE(readWholeFile(ProgramFolder() + QStringLiteral("midi5"), &now));
    EXPECT_EQ(now, original + added.bytes());

    // Removing the second song rewrites the rest byte for byte.
    box->VScroll1_Change(5);
    ASSERT_TRUE(box->startDrag(1, false));
    box->dropOnTitle();
    ItemWriter rest;
    rest.str(QStringLiteral("C:\\音乐\\民歌")).str(QStringLiteral("山歌.mid")).endLine();
    rest.str(folder + QStringLiteral("/")).str(QStringLiteral("s000.mid")).endLine();
    rest.str(QStringLiteral("C:\\音乐")).str(QStringLiteral("x.y.mid")).endLine();
    rest.str(folder).str(QStringLiteral("a.mid")).endLine();
    ASSERT_TRUE(readWholeFile(ProgramFolder() + QStringLiteral("midi5"), &now));
    EXPECT_EQ(QString::fromUtf8(now), QString::fromUtf8(rest.bytes()));

    // A song of a playlist dragged to another list keeps its folder's text.
    ASSERT_TRUE(box->startDrag(0, false));
    box->VScroll1_Change(6);
    box->dropOnIndicator();
    ItemWriter moved;
    moved.str(QStringLiteral("C:\\音乐\\民歌")).str(QStringLiteral("山歌.mid")).endLine();
    ASSERT_TRUE(readWholeFile(ProgramFolder() + QStringLiteral("midi6"), &now));
    EXPECT_EQ(now, moved.bytes());
}

// Closing and loading again resets which playlist is current while the folder is on view. A drop
// on the title must then leave playlist 7 with its three songs and must not create a file for
// playlist 0.
TEST_F(JukeboxTest, AReopenedJukeboxNeverRewritesAListItDoesNotShow) {
    const QString folder = folderOf(3);
    jukeboxPlace().path = folder;
    writePlaylist(7, numbered(3, folder));
    box->load();
    box->VScroll1_Change(7);
    box->Form_QueryUnload();
    box->load();  // the folder is shown again, with playlist 0 current
    ASSERT_TRUE(box->startDrag(0, false));
    box->dropOnTitle();
    EXPECT_EQ(readPlaylist(7).size(), 3u);
    EXPECT_FALSE(QFileInfo::exists(ProgramFolder() + QStringLiteral("midi0")));
}

TEST_F(JukeboxTest, BrokenPlaylistLinesNeverCrash) {
    const QString folder = folderOf(1);
    // Three lines: a good song, a song whose file does not exist, and a line that stops after its
    // folder. The first two are shown and the cut one is not.
    QByteArray text = "\"" + folder.toUtf8() + "\",\"s000.mid\"\r\n\"/nowhere\",\"gone.mid\"\r\n\"/cut\"";
    ASSERT_TRUE(writeFileAtomic(ProgramFolder() + QStringLiteral("midi5"), text));
    box->VScroll1_Change(5);
    EXPECT_EQ(shownSongs(), 2);
    EXPECT_TRUE(box->buttonPlayable(0));
    EXPECT_FALSE(box->buttonPlayable(1)) << "a song that is gone is shown greyed";
    box->mnuSounds_Click(1);  // single play tells why, nothing more
    EXPECT_EQ(boxes->shown().back().text, QStringLiteral("Invalid filename."));
}

// Checks that closing undoes what opening and playing did. M31_Click hides the main window and
// closes the MIDI output; Form_QueryUnload closes the song, opens the output again, shows the main
// window enabled, ends continuous play and puts the page back to 0.
TEST_F(JukeboxTest, ClosingStopsTheSongsAndReopensTheOutput) {
    box->Dir1_Change(folderOf(2));
    box->M31_Click();
    EXPECT_EQ(host.hidden, 1);
    EXPECT_FALSE(midiOut().isOpen());
    box->SSCommand5_Click();
    box->Timer1_Timer();
    ASSERT_TRUE(device->isOpen());
    box->Form_QueryUnload();
    EXPECT_FALSE(device->isOpen());
    EXPECT_TRUE(midiOut().isOpen());
    EXPECT_EQ(host.shown, 1);
    EXPECT_FALSE(box->loopOn());
    EXPECT_EQ(page(), 0);
}

// ---------------------------------------------------------------------------
// The window: pictures, corners, hot zones, full-screen view

class JukeboxWindowTest : public JukeboxTest {
protected:
    void SetUp() override {
        JukeboxTest::SetUp();
        // Has to be in place before Form2 is built, so the window gets fake players that run on
        // the fixture's clock.
        setMidiFilePlayerMaker([this] { return std::make_unique<FakeMidiFilePlayer>(clock); });
        jukeboxPlace().path = folderOf(3);
        window = std::make_unique<Form2>(&host);
        window->Form_Load();
    }
    // The maker holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed.
    void TearDown() override { setMidiFilePlayerMaker(nullptr); }
    // save() picks the format from the name's extension, so "two.bmp" becomes a real BMP. The
    // pictures lie in the songs folder but are not listed as songs.
    QString picture(const char* name, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = songs.filePath(QString::fromLatin1(name));
        img.save(path);
        return path;
    }
    std::unique_ptr<Form2> window;
};

TEST_F(JukeboxWindowTest, PicturesStandThenScrollAtTheChosenSpeed) {
    // The window's measures are in twips, 15 to a pixel, so 4800 twips make a picture 320 pixels
    // high.
    const QString first = picture("one.png", 100, 4800 / 15);
    window->chooseSkinPicture(first);
    EXPECT_EQ(model().Settings.whole(S::JukeboxSkinMode), 1);
    window->PicChange();
    window->PicChange();
    EXPECT_EQ(window->boxTop(0), 0) << "one picture stands still at the top left";

    window->chooseSkinPicture(picture("two.bmp", 100, 4800 / 15));
    window->PicChange();  // the second goes below the first
    model().Settings[S::JukeboxMode] = 10;
    window->PicChange();
    EXPECT_EQ(window->boxTop(0), -6) << "a picture 4800 twips high moves 6 a tick at the slowest";
    // A lower number means a faster scroll: setting 10 moved the picture by 6, and setting 1 moves
    // it by 60, from -6 to -66.
    model().Settings[S::JukeboxMode] = 1;
    window->PicChange();
    EXPECT_EQ(window->boxTop(0), -66);

    // Six choices keep the last five.
    for (const char* n : {"c.png", "d.png", "e.png", "f.png"}) window->chooseSkinPicture(picture(n, 10, 10));
    EXPECT_EQ(window->skinCount(), 5);
    // Slots count from 1 with the oldest kept choice in the last. Of the six pictures one.png has
    // dropped out, so slot 5 holds two.bmp.
    EXPECT_EQ(window->skinFile(5), QFileInfo(songs.filePath(QStringLiteral("two.bmp"))).filePath());

    // A file that is no picture is refused with a message.
    QFile junk(songs.filePath(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    window->chooseSkinPicture(junk.fileName());
    EXPECT_EQ(window->skinCount(), 5);
    EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("junk.jpg")));

    // The right button cycles the modes 1 -> 2 -> 3 -> 1.
    std::vector<int> modes;
    // Choosing a picture set mode 1 at the start of the test, so three clicks give 2, 3 and then 1
    // again.
    for (int i = 0; i < 3; ++i) {
        window->SSCommand4_MouseUp(Qt::RightButton);
        modes.push_back(model().Settings.whole(S::JukeboxSkinMode));
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 3, 1}));
}

TEST_F(JukeboxWindowTest, CornersHotZonesAndTheFullScreenKeys) {
    model().Settings[S::JukeboxMode] = 10;
    // Corner 0 raises the speed number and corner 1 lowers it. 10 is the upper limit, so the first
    // click changes nothing.
    window->Label1_Click(0);
    EXPECT_EQ(model().Settings.whole(S::JukeboxMode), 10);
    window->Label1_Click(1);
    EXPECT_EQ(model().Settings.whole(S::JukeboxMode), 9);

    writePlaylist(0, numbered(2, songs.path()));
    // The handler takes twips. The window is never shown in this test, so isVisibleTo is used: it
    // tells whether a control would be visible if its window were, while isVisible would be false
    // throughout.
    window->Form_MouseMove(7100, 6000);
    EXPECT_TRUE(window->control("SSPanel1")->isVisibleTo(window.get()));
    EXPECT_EQ(static_cast<QLabel*>(window->control("SSPanel1"))->text(), QStringLiteral("Disc 0"));
    EXPECT_EQ(model().Settings.whole(S::JukeboxPlaylistMode), 1);
    // A point in the middle, outside the zones, hides what a zone has brought up.
    window->Form_MouseMove(3000, 3000);
    EXPECT_FALSE(window->control("SSPanel1")->isVisibleTo(window.get()));
    window->Form_MouseMove(500, 6000);
    EXPECT_TRUE(window->control("Dir1")->isVisibleTo(window.get()));
    window->Form_MouseMove(500, 100);
    EXPECT_TRUE(window->control("Label1_1")->isVisibleTo(window.get()));

    // The sequence must be exactly 9 9 8; a third 9 spoils it. The next line then works at once,
    // so the failed try leaves nothing behind in the count.
    for (int k : {Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_8}) window->Form_KeyDown(k);
    EXPECT_EQ(model().Settings.whole(S::JukeboxFullScreen), 0);
    for (int k : {Qt::Key_9, Qt::Key_9, Qt::Key_8}) window->Form_KeyDown(k);
    EXPECT_EQ(model().Settings.whole(S::JukeboxFullScreen), 1);
    EXPECT_FALSE(window->songButton(0)->isVisibleTo(window.get()));
    for (int k : {Qt::Key_9, Qt::Key_9, Qt::Key_8}) window->Form_KeyDown(k);
    EXPECT_EQ(model().Settings.whole(S::JukeboxFullScreen), 0);
    EXPECT_TRUE(window->songButton(0)->isVisibleTo(window.get()));
}

// Keys and pointer moves as the window system delivers them: through the
// window to the focused control or the one under the pointer.
TEST_F(JukeboxWindowTest, DeliveredKeysCountOnceWhateverControlHasTheFocus) {
    window->show();
    window->activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWindow* w = window->windowHandle();
    SettingsArray& s = model().Settings;
    // A song button of the window, a button inside the play bar, inside its play control.
    for (const char* focus : {"mnusounds_0", "SSCommand5", "MMControl1_play"}) {
        QWidget* f = window->control(focus);
        ASSERT_NE(f, nullptr) << focus;
        f->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), f) << focus;
        s[S::JukeboxKeySum] = 0;
        QTest::keyClick(w, Qt::Key_9);
        // The sum adds the key codes: 57 for a 9, so 114 after two. A key handled at two levels
        // would already show 114 after the first press.
        EXPECT_EQ(s.whole(S::JukeboxKeySum), 57) << "one 9 with " << focus;
        QTest::keyClick(w, Qt::Key_9);
        EXPECT_EQ(s.whole(S::JukeboxKeySum), 114) << "two 9s with " << focus;
    }
    // The play control's button has the focus: 8 now ends 9 9 8.
    QTest::keyClick(w, Qt::Key_8);
    EXPECT_EQ(s.whole(S::JukeboxFullScreen), 1);
    EXPECT_FALSE(window->songButton(0)->isVisibleTo(window.get()));
    // The full-screen view may give the window a new handle.
    for (Qt::Key k : {Qt::Key_9, Qt::Key_9, Qt::Key_8}) QTest::keyClick(window->windowHandle(), k);
    EXPECT_EQ(s.whole(S::JukeboxFullScreen), 0);
    EXPECT_TRUE(window->songButton(0)->isVisibleTo(window.get()));
}

// A picture this large covers the window, so pointer moves land on the picture and not on the
// window itself. The hover zones must still answer.
TEST_F(JukeboxWindowTest, TheHoverZonesAnswerOverAPictureAsLargeAsTheWindow) {
    writePlaylist(0, numbered(2, songs.path()));
    window->chooseSkinPicture(picture("large.png", window->width(), window->height()));
    window->PicChange();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWindow* w = window->windowHandle();
    auto px = [](int twips) { return twips / 15; };
    const struct {
        const char* zone;
        QPoint at;
        const char* shown;
    } zones[] = {
        {"the selector corner", {px(7100), px(6000)}, "SSPanel1"},
        {"the folder zone", {px(500), px(6000)}, "Dir1"},
        {"the left speed corner", {px(300), px(100)}, "Label1_0"},
        {"the right speed corner", {px(6900), px(100)}, "Label1_1"},
    };
    for (const auto& z : zones) {
        // Going to the middle first hides what the previous zone showed, so each zone starts with
        // its control hidden.
        QTest::mouseMove(w, QPoint(px(3000), px(3000)));
        ASSERT_FALSE(window->control(z.shown)->isVisible()) << z.zone;
        QWidget* under = window->childAt(z.at);
        ASSERT_NE(under, nullptr) << "a picture lies under " << z.zone;
        QTest::mouseMove(w, z.at);
        EXPECT_TRUE(window->control(z.shown)->isVisible()) << z.zone << " over " << under->objectName().toStdString();
    }
}

// The folder list and the playlist selector reach beyond their zones: once
// shown they stay while the pointer is over them, so the list's lower rows,
// its scroll bar and the selector's lower arrow can be used.
TEST_F(JukeboxWindowTest, AShownListStaysWhileThePointerIsOverIt) {
    // Six subfolders make the list longer than its box, so it gets a scroll bar. The window must
    // load again below to list them.
    for (const char* d : {"d1", "d2", "d3", "d4", "d5", "d6"}) ASSERT_TRUE(QDir(songs.path()).mkdir(QString::fromLatin1(d)));
    writePlaylist(1, numbered(2, songs.path()));
    window->Form_Load();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWindow* w = window->windowHandle();
    auto* dir = qobject_cast<QListWidget*>(window->control("Dir1"));
    ASSERT_NE(dir, nullptr);
    // The point is in pixels: 200 * 15 = 3000 twips each way, outside the zones and both lists.
    auto away = [&] {
        QTest::mouseMove(w, QPoint(200, 200));
        EXPECT_FALSE(dir->isVisible());
        EXPECT_FALSE(window->control("VScroll1")->isVisible());
    };
    // The zones end at 6400 twips, so pixel row 427 (6405 twips) is the first one below them.
    auto twipsBelowZone = [](QPoint p) { return p.y() * 15 >= 6400; };
    away();

    // The fourth row: the second subfolder, below the zone.
    QTest::mouseMove(w, QPoint(500 / 15, 6000 / 15));
    ASSERT_TRUE(dir->isVisible());
    QListWidgetItem* fourth = dir->item(3);
    ASSERT_NE(fourth, nullptr);
    const QPoint inRow(8, dir->visualItemRect(fourth).center().y());
    // Item rectangles are relative to the list's viewport, so the point is mapped from there to
    // the window, where the mouse events are sent.
    const QPoint rowAt = dir->viewport()->mapTo(window.get(), inRow);
    ASSERT_TRUE(twipsBelowZone(rowAt)) << rowAt.y();
    ASSERT_TRUE(window->rect().contains(rowAt));
    QTest::mouseMove(w, rowAt);
    EXPECT_TRUE(dir->isVisible()) << "the list stays under the pointer";
    // Read before the double-click, because opening the folder changes the list that the item
    // belongs to.
    const QString target = fourth->data(Qt::UserRole).toString();
    ASSERT_EQ(window->childAt(rowAt), dir->viewport()) << "the row is in sight";
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, rowAt);
    EXPECT_EQ(jukeboxPlace().path, target);
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("d2"));

    // Its scroll bar, down to the lower arrow.
    jukeboxPlace().path = songs.path();
    window->Form_Load();  // back to the songs' folder: eight rows
    // Lets pending layout work finish, so the scroll bar has its final size and range before it is
    // measured.
    QCoreApplication::processEvents();
    QTest::mouseMove(w, QPoint(400 / 15, 6000 / 15));
    QScrollBar* bar = dir->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint arrow(bar->width() / 2, bar->height() - 4);
    const QPoint arrowAt = bar->mapTo(window.get(), arrow);
    ASSERT_TRUE(twipsBelowZone(arrowAt));
    QTest::mouseMove(w, arrowAt);
    EXPECT_TRUE(dir->isVisible());
    const int top = bar->value();
    // The press goes straight to the bar; the move before it went through the window, which is
    // what decides whether the list stays.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_GT(bar->value(), top);
    away();

    // The playlist selector's lower arrow.
    QTest::mouseMove(w, QPoint(7100 / 15, 6000 / 15));
    auto* selector = qobject_cast<QScrollBar*>(window->control("VScroll1"));
    ASSERT_TRUE(selector->isVisible());
    const QPoint down(selector->width() / 2, selector->height() - 4);
    const QPoint downAt = selector->mapTo(window.get(), down);
    ASSERT_TRUE(twipsBelowZone(downAt));
    QTest::mouseMove(w, downAt);
    ASSERT_TRUE(selector->isVisible());
    QTest::mouseClick(selector, Qt::LeftButton, Qt::NoModifier, down);
    EXPECT_EQ(selector->value(), 1);
    auto* panel = static_cast<QLabel*>(window->control("SSPanel1"));
    EXPECT_EQ(panel->text(), QStringLiteral("Disc 1"));
    EXPECT_EQ(window->jukebox().button(1).caption, QStringLiteral("s001"));
    // Dark text on the panel's light face.
    EXPECT_LT(qGray(panel->palette().color(QPalette::WindowText).rgb()) + 128,
              qGray(panel->palette().color(QPalette::Window).rgb()));
    away();
}

// Keys as X delivers them: with Shift the 9 key is "(" and the 8 key "*";
// the key's place on the keyboard (its X key number) makes it a 9 all the same.
TEST_F(JukeboxWindowTest, ShiftedNinesAndEightSwitchTheFullScreenView) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SettingsArray& s = model().Settings;
    // Builds a key event with the native key number and symbol, and sends it to the window handle
    // so that it takes the normal path to the focused control. The last argument is the text the
    // key would type.
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers mods, quint32 scan, quint32 sym, const char* text) {
        QKeyEvent e(QEvent::KeyPress, key, mods, scan, sym, mods & Qt::ShiftModifier ? 1 : 0,
                    QString::fromLatin1(text));
        QCoreApplication::sendEvent(window->windowHandle(), &e);
    };
    auto shift = [&] { press(Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, ""); };
    auto nine = [&] { press(Qt::Key_ParenLeft, Qt::ShiftModifier, 18, 0x28, "("); };
    auto eight = [&] { press(Qt::Key_Asterisk, Qt::ShiftModifier, 17, 0x2a, "*"); };
    // Shift arrives as a key press of its own between the digits and must neither count nor break
    // the sequence.
    shift();
    nine();
    shift();
    nine();
    shift();
    eight();
    EXPECT_EQ(s.whole(S::JukeboxFullScreen), 1);
    EXPECT_FALSE(window->songButton(0)->isVisibleTo(window.get()));
    shift();
    nine();
    nine();
    eight();
    EXPECT_EQ(s.whole(S::JukeboxFullScreen), 0);
    // The keypad's 9 (X key 81) is another key, and spoils the sequence.
    nine();
    press(Qt::Key_9, Qt::KeypadModifier, 81, 0xffb9, "9");
    nine();
    eight();
    EXPECT_EQ(s.whole(S::JukeboxFullScreen), 0);
}

TEST_F(JukeboxWindowTest, TheIndicatorBlinksWhileASongPlays) {
    // The manual clock is not advanced in this test, so the song does not run out while the ticks
    // are counted.
    window->jukebox().mnuSounds_Click(0);
    std::vector<bool> lit;
    for (int i = 0; i < 4; ++i) {
        window->jukebox().Timer1_Timer();
        lit.push_back(window->indicator(0)->isVisibleTo(window.get()));
        // The two indicators take turns: at each tick exactly one of them is visible.
        EXPECT_NE(window->indicator(0)->isVisibleTo(window.get()), window->indicator(1)->isVisibleTo(window.get()));
    }
    EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false}));
    // The play control's own buttons work on its song.
    static_cast<QAbstractButton*>(window->control("MMControl1_pause"))->click();
    EXPECT_EQ(window->control().mode(), kMciModePaused);
    static_cast<QAbstractButton*>(window->control("MMControl1_play"))->click();
    EXPECT_EQ(window->control().mode(), kMciModePlaying);
    static_cast<QAbstractButton*>(window->control("MMControl1_stop"))->click();
    EXPECT_EQ(window->control().mode(), kMciModeStopped);
}

// ---------------------------------------------------------------------------
// The real player: FluidSynth's file player handing its notes to the output

TEST(MidiFilePlayer, PlaysAFileIntoTheOutputAndStops) {
    auto rec = std::make_unique<RecordingOut>();
    RecordingOut* out = rec.get();
    setMidiOut(std::move(rec));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.mid"));
    {
        // One track, 480 ticks a quarter at 500000 us: two notes of 60 ms.
        QByteArray trk("\0\x90\x3C\x64\x30\x80\x3C\0\0\x90\x40\x64\x30\x80\x40\0\0\xFF\x2F\0", 20);
        // The last two bytes are the time division, 0x01E0 = 480 ticks a quarter. The file sets no
        // tempo, so the MIDI default of 500000 microseconds applies.
        QByteArray file("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);
        file += "MTrk";
        // A track's length is four bytes with the highest first. The track has 20 bytes, so three
        // zeros and one byte are enough; from 256 bytes on, this would no longer hold.
        file += char(0);
        file += char(0);
        file += char(0);
        file += char(trk.size());
        file += trk;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    auto player = makeMidiFilePlayer();
    EXPECT_EQ(player->mode(), kMciModeNotReady);
    EXPECT_EQ(player->open(dir.filePath(QStringLiteral("missing.mid"))), kMciFileNotFound);
    QFile notMidi(dir.filePath(QStringLiteral("x.mid")));
    ASSERT_TRUE(notMidi.open(QIODevice::WriteOnly));
    notMidi.write("RIFF....");
    notMidi.close();
    // A file that exists but does not start like a MIDI file gets a different code from one that
    // is missing.
    EXPECT_EQ(player->open(notMidi.fileName()), kMciInvalidFile);

    ASSERT_EQ(player->open(path), kMciOk);
    EXPECT_EQ(player->mode(), kMciModeStopped);
    ASSERT_EQ(player->play(), kMciOk);
    EXPECT_TRUE(out->isOpen()) << "the output opens for the song";
    QElapsedTimer t;
    t.start();
    while (player->mode() == kMciModePlaying && t.elapsed() < 5000) QThread::msleep(5);
    EXPECT_EQ(player->mode(), kMciModeStopped);
    std::vector<uint32_t> notes;
    // Masking the low four bits accepts a note on any channel. A note-on with velocity 0 means
    // note-off in MIDI, so it is not counted. The notes left are 0x3C = 60 and 0x40 = 64.
    for (const auto& m : out->messages())
        if ((msgStatus(m.msg) & 0xF0) == 0x90 && msgData2(m.msg) > 0) notes.push_back(msgData1(m.msg));
    EXPECT_EQ(notes, (std::vector<uint32_t>{60, 64}));
    // An ended song plays again from its start.
    out->clear();
    // No second open() is needed: the player stays ready after the song ends. The recording was
    // cleared first, so the two notes counted come from this second run.
    ASSERT_EQ(player->play(), kMciOk);
    t.restart();
    while (player->mode() == kMciModePlaying && t.elapsed() < 5000) QThread::msleep(5);
    int again = 0;
    for (const auto& m : out->messages()) again += (msgStatus(m.msg) & 0xF0) == 0x90 && msgData2(m.msg) > 0;
    EXPECT_EQ(again, 2);
    player->close();
    EXPECT_EQ(player->mode(), kMciModeNotReady);
    EXPECT_FALSE(out->isOpen()) << "the last player to stop closes the output";
    // Replaces the recorder, so the tests that follow do not write into it; out must not be used
    // after this.
    setMidiOut(std::make_unique<NullOut>());
}

// Runs the tool as a separate process, so none of the fixture's fakes or settings reach it. The
// songs come to it by way of its working directory, which must be set before the start.
TEST_F(JukeboxTest, TheToolDrawsTheJukeboxWithTheFoldersSongs) {
    folderOf(3);
    QProcess tool;
    tool.setWorkingDirectory(songs.path());
    const QString out = songs.filePath(QStringLiteral("form2.png"));
    tool.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("window"), QStringLiteral("Form2"), out});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QImage img(out);
    // Checks the picture's size in pixels, not what is drawn; an image that could not be loaded
    // has size 0 by 0 and fails here too.
    EXPECT_EQ(img.size(), QSize(487, 446));
}
