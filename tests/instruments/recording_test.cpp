/*
 * Checks how played notes are logged, replayed, saved to .pan files and loaded again, and how the
 * keyboard's settings survive a reload. Two logs fill side by side: in the default sound mode a
 * mouse note adds one melody record and two events, the press and the release. Replays run on the
 * manual clock, so the tests can compare exact milliseconds between messages. Answers for file
 * dialogs and message boxes are scripted before the call that asks for them. State carries over
 * within a test, so CXJL_Click() and out->clear() separate its steps.
 */
#include "instruments_test_support.h"

using namespace instrtest;

namespace {

using RecordingTest = KeyboardTest;

TEST_F(RecordingTest, LogsGrowByBlocksAndEmptyAgain) {
    // Records count from 1, and each one's time equals its index, so a record lost or moved when
    // the log grows shows up below. The first 3000 fit without an extra block; the 3001st adds one
    // of 1000.
    for (int i = 1; i <= 3000; ++i) appendEvent(i, i);
    EXPECT_EQ(keyboardLogs().events.capacity(), 3000);
    EXPECT_EQ(S(K::KeyboardEventBlocks), 0);
    appendEvent(3001, 3001);
    EXPECT_EQ(S(K::KeyboardEventBlocks), 1);
    EXPECT_EQ(keyboardLogs().events.capacity(), 4000);
    EXPECT_EQ(keyboardLogs().events.at(1).time, 1);
    EXPECT_EQ(keyboardLogs().events.at(3000).time, 3000);
    EXPECT_EQ(keyboardLogs().events.at(3001).time, 3001);
    // With a capacity of 4000, index 4001 is the first one beyond the storage. Reading it must
    // give a default record, so a loop that looks for the end record stops there too.
    EXPECT_EQ(keyboardLogs().events.at(4001), KeyRecord{}) << "past the log reads as its end";
    CXJL_Click();
    EXPECT_EQ(eventCount(), 0);
    EXPECT_EQ(keyboardLogs().events.capacity(), 3000);
    appendEvent(5, 6);
    EXPECT_EQ(keyboardLogs().events.at(1).time, 5);
    // Slot 2 held time 2 before the clear. Reading 0 now shows that the old records are gone and
    // not merely hidden by a count set back to 0.
    EXPECT_EQ(keyboardLogs().events.at(2).time, 0);
}

// The replay on the manual clock: each pass of the loop yields, which lets
// one millisecond pass.
struct ReplayRun {
    std::vector<RecordingOut::Message> sent;
    int64_t took = 0;
};

TEST_F(RecordingTest, ReplayShortensLongPausesAndStops) {
    // The replay waits on this same clock, so without the advance it would never reach the time of
    // its next event.
    view->onYield = [this] { clock->advance(1); };
    // Empty: ends at once.
    FORMDZQ_Command6_Click();
    EXPECT_EQ(S(K::KeyboardReplaying), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(view->replayText, QStringLiteral("钢琴重奏"));

    appendEvent(1000, static_cast<int32_t>(on(60, 100)));
    appendEvent(6000, static_cast<int32_t>(on(60, 0)));   // 5 s: kept
    appendEvent(18000, static_cast<int32_t>(on(62, 90)));  // 12 s: played as 3 s
    appendEvent(18500, static_cast<int32_t>(on(62, 0)));
    out->clear();
    // The button lets the window paint once before the replay starts.
    const int64_t start = clock->ms() + 1;
    FORMDZQ_Command6_Click();
    const auto m = out->messages();
    ASSERT_EQ(m.size(), 4u);
    // Only the differences between recorded times count, so the first event plays at once although
    // its time is 1000. The rest add up from there: 5000 kept gives 5000, 12000 cut to 3000 gives
    // 8000, and 500 kept gives 8500.
    EXPECT_EQ(m[0].ms - start, 0);
    EXPECT_EQ(m[1].ms - start, 5000);
    EXPECT_EQ(m[2].ms - start, 8000);
    EXPECT_EQ(m[3].ms - start, 8500);
    EXPECT_EQ(m[2].msg, on(62, 90));
    EXPECT_EQ(S(K::KeyboardReplaying), 0);
    EXPECT_TRUE(view->enabled);
    EXPECT_EQ(view->waited, 0) << "recordings before 65.5 s end without the wait";
    CXJL_Click();
    // One event is enough to bring on the closing wait, because that depends on the recorded time,
    // 70 s here, and not on how long the replay takes.
    appendEvent(70000, static_cast<int32_t>(on(60, 100)));
    FORMDZQ_Command6_Click();
    EXPECT_EQ(view->waited, 3000) << "later ones let the last notes ring for 3 s";
    CXJL_Click();
    appendEvent(1000, static_cast<int32_t>(on(60, 100)));
    // The gap of 17500 ms replays as 3000, while the stop comes after about 100. The second event
    // is therefore never reached, and note 60 is still sounding when the replay is stopped.
    appendEvent(18500, static_cast<int32_t>(on(60, 0)));

    // Stopping: the replay button's second press during a yield.
    out->clear();
    int passes = 0;
    view->onYield = [&] {
        clock->advance(1);
        // This press arrives while the outer FORMDZQ_Command6_Click() is still running its loop,
        // so the handler is entered a second time and must end the running replay, not begin
        // another. Testing for equality with 100 makes it happen once.
        if (++passes == 100) FORMDZQ_Command6_Click();
    };
    FORMDZQ_Command6_Click();
    EXPECT_EQ(S(K::KeyboardReplaying), 0);
    EXPECT_EQ(view->replayText, QStringLiteral("乐曲重奏"));
    // The first note, then the instrument again and the output closed and opened.
    bool reopened = false;
    // Looks for a Close directly followed by an Open at any place in the output's history, since
    // messages may stand before and after the pair. Reopening is what silences the note left
    // sounding.
    for (size_t i = 1; i < out->events().size(); ++i)
        reopened |= out->events()[i - 1].kind == RecordingOut::Kind::Close &&
                    out->events()[i].kind == RecordingOut::Kind::Open;
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(out->sounding().empty());
    EXPECT_EQ(sent().front(), on(60, 100));
}

TEST_F(RecordingTest, KeysAreIgnoredAndControlsLockedDuringAReplay) {
    appendEvent(1000, static_cast<int32_t>(on(60, 100)));
    appendEvent(1500, static_cast<int32_t>(on(60, 0)));
    bool checked = false;
    view->onYield = [&] {
        clock->advance(1);
        if (checked) return;
        // Set before the key presses below, so that a yield from inside them cannot run the checks
        // again. The checks run in the first yield, when the window must already be locked.
        checked = true;
        EXPECT_FALSE(view->enabled);
        EXPECT_EQ(view->replayText, QStringLiteral("重奏停止"));
        // Counting before and after the presses leaves out whatever the replay itself has sent by
        // then.
        const size_t before = out->messages().size();
        tap('Z');
        click(10);
        EXPECT_EQ(out->messages().size(), before);
        EXPECT_FALSE(keyboardQueryUnload()) << "closing is refused while replaying";
        EXPECT_EQ(S(K::InstantConvert), 0);
    };
    // Live entry is switched on beforehand so that the 0 expected inside the yield proves that
    // starting a replay turns it off.
    S(K::InstantConvert) = 1;
    FORMDZQ_Command6_Click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(view->enabled);
}

// Recordings of more than 3000 events save and open whole.
TEST_F(RecordingTest, LongRecordingsSaveAndOpenWhole) {
    // In sound mode 1 nothing is released, so each click logs one event, not two. That makes 3600
    // events and 3600 melody records, 600 more than the first 3000 places, and hence one extra
    // block in each log.
    FS1_Click();
    for (int i = 0; i < 3600; ++i) {
        click(i % kKeyCount, 10);
        clock->advance(5);
    }
    ASSERT_EQ(eventCount(), 3600);
    ASSERT_EQ(S(K::KeyboardEventBlocks), 1);
    const QString path = inFolder(QStringLiteral("long.pan"));
    ASSERT_TRUE(SAVEPIANO(path));
    const PanRecording saved = currentRecording();
    // Emptied between saving and loading, so the comparison cannot succeed on records left in
    // memory. The loader has to add the extra blocks again by itself.
    CXJL_Click();
    ASSERT_TRUE(loadpiano(path));
    const PanRecording loaded = currentRecording();
    EXPECT_EQ(eventCount(), 3600);
    EXPECT_EQ(melodyCount(), 3600);
    EXPECT_EQ(S(K::KeyboardEventBlocks), 1);
    EXPECT_EQ(S(K::KeyboardMelodyBlocks), 1);
    ASSERT_EQ(loaded.events.size(), saved.events.size());
    EXPECT_TRUE(loaded.events == saved.events);
    EXPECT_EQ(loaded.melody.back().note, saved.melody.back().note);
    EXPECT_EQ(keyboardState().RecordingFileName, path);
    EXPECT_EQ(model().RecentRecordings[1], path);
    EXPECT_TRUE(boxes->shown().empty());
}

// The file is a header of twelve numbers, then one line for each melody note with the pitch first
// and the time last, closed by 0,0,0, then one time,message line for each event up to the end of
// the file. Lines end in CR LF; splitting at LF leaves the CR on each line compared here.
TEST_F(RecordingTest, FileLayoutOfARecording) {
    // An empty recording: the header and the end line only.
    const QString empty = inFolder(QStringLiteral("empty.pan"));
    ASSERT_TRUE(SAVEPIANO(empty));
    QByteArray bytes;
    ASSERT_TRUE(readWholeFile(empty, &bytes));
    EXPECT_EQ(bytes, QByteArray("0,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n"));
    // Three mouse notes.
    click(10);
    click(11);
    click(12);
    EXPECT_EQ(melodyCount(), 3);
    EXPECT_EQ(eventCount(), 6);
    const QString three = inFolder(QStringLiteral("three.pan"));
    ASSERT_TRUE(SAVEPIANO(three));
    ASSERT_TRUE(readWholeFile(three, &bytes));
    const QList<QByteArray> lines = bytes.split('\n');
    // The fourth and fifth numbers are the record counts: 3 melody notes and 6 events, a press and
    // a release for each note. The three melody lines follow, which puts the end line at index 4
    // and the first event at index 5.
    EXPECT_EQ(lines[0], "0,0,0,3,6,0,0,0,0,0,0,0\r");
    EXPECT_EQ(lines[1], "60,0,10000\r");
    EXPECT_EQ(lines[4], "0,0,0\r");
    EXPECT_EQ(lines[5], "10000," + QByteArray::number(on(60, 127)) + "\r");
    // A file of the older kind, without the counts, opens too.
    QFile old(inFolder(QStringLiteral("old.pan")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Both counts are 0 here although one note and two events follow, so a zero count must not be
    // taken as an empty recording: the end line and the end of the file decide. The 1 in second
    // place is the drum slider mode.
    old.write("0,1,0,0,0,0,0,0,0,0,0,0\r\n62,0,500\r\n0,0,0\r\n500,4097425\r\n900,13969\r\n");
    old.close();
    ASSERT_TRUE(loadpiano(old.fileName()));
    EXPECT_EQ(melodyCount(), 1);
    EXPECT_EQ(eventCount(), 2);
    EXPECT_EQ(S(K::DrumSliderMode), 1);
    EXPECT_EQ(keyboardLogs().events.at(2).message, 13969);
}

// The clock's count was taken as a signed number, so a machine up for more
// than 24.9 days recorded negative times, and a recording could run across
// the count's turn from 2147483647 to -2147483648.  Such files open, and
// replay by the time between their events.
TEST_F(RecordingTest, OldRecordingsWithNegativeTimesOpenAndReplayAcrossTheTurn) {
    const QString path = inFolder(QStringLiteral("uptime.pan"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A message packs the status in its low byte, then the note, then the velocity: 4209808 is 144
    // + 60 * 256 + 64 * 65536, a note-on for note 60 at velocity 64. The step across the turn is
    // found modulo 2^32: -2147483149 stands for 2147484147, which is 1500 after 2147482647.
    f.write("0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "60,0,2147470000\r\n62,0,2147482647\r\n64,0,-2147483149\r\n0,0,0\r\n"
            "2147470000,4209808\r\n2147471000,144\r\n"  // 1 s
            "2147482647,4210320\r\n"                      // a long pause: 3 s
            "-2147483149,4210832\r\n"                     // across the turn: 1.5 s
            "-2147482149,144\r\n");                       // 1 s
    f.close();
    ASSERT_TRUE(loadpiano(path)) << (boxes->shown().empty() ? "" : boxes->shown().back().text.toStdString());
    EXPECT_EQ(melodyCount(), 3);
    EXPECT_EQ(eventCount(), 5);
    EXPECT_EQ(keyboardLogs().melody.at(3).time, -2147483149);

    view->onYield = [this] { clock->advance(1); };
    out->clear();
    const int64_t start = clock->ms() + 1;
    FORMDZQ_Command6_Click();
    std::vector<int64_t> at;
    for (const auto& m : out->messages()) at.push_back(m.ms - start);
    // Running sum of the gaps 1000, 3000 (cut from 11647), 1500 and 1000. A plain signed
    // difference at the turn would be hugely negative instead of 1500.
    EXPECT_EQ(at, (std::vector<int64_t>{0, 1000, 4000, 5500, 6500}));
    EXPECT_EQ(S(K::KeyboardReplaying), 0);

    // Saved and opened again, the times are the same.
    const QString again = inFolder(QStringLiteral("again.pan"));
    ASSERT_TRUE(SAVEPIANO(again));
    const PanRecording saved = currentRecording();
    CXJL_Click();
    ASSERT_TRUE(loadpiano(again));
    // The save must write negative times with their sign. Written as an unsigned count,
    // -2147483149 would become 2147484147, which the loader refuses as a time past 32 bits.
    EXPECT_TRUE(currentRecording().events == saved.events);
    EXPECT_TRUE(currentRecording().melody == saved.melody);
}

// Damaged files: a clear message, the recording in memory and its file name untouched.
TEST_F(RecordingTest, DamagedFilesLeaveTheRecordingAsItWas) {
    click(10);
    click(12);
    const PanRecording before = currentRecording();
    // A name no case uses, so a loader that sets the file name before it has accepted the whole
    // file is caught.
    keyboardState().RecordingFileName = QStringLiteral("/somewhere/mine.pan");
    // The two 32-bit cases lie one step outside the signed range, at -2147483649 and 2147483648. A
    // header that counts 2 and 2 over one record of each kind is refused, whereas counts of 0 are
    // accepted as the older kind. The UTF-16 bytes are split into two literals because \0 followed
    // by the digit 0 would be read as a single octal escape, and their length is given because
    // they contain zero bytes.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut in the header", "0,0,0"},
        {"cut in the melody", "0,0,0,0,0,0,0,0,0,0,0,0\r\n60,0,100\r\n61,0"},
        {"no end line", "0,0,0,0,0,0,0,0,0,0,0,0\r\n60,0,100\r\n"},
        {"an event cut in two", "0,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n100\r\n"},
        {"fewer records than the header counts", "0,0,0,2,2,0,0,0,0,0,0,0\r\n60,0,100\r\n0,0,0\r\n100,4097425\r\n"},
        {"negative count", "-1,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n"},
        {"huge count", "0,0,0,99999999999,0,0,0,0,0,0,0,0\r\n0,0,0\r\n"},
        {"huge blocks", "1e30,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n"},
        {"not a number", "0,0,0,0,0,0,0,0,0,0,0,0\r\n6O,0,100\r\n0,0,0\r\n"},
        {"a text item", "0,0,0,0,0,0,0,0,0,0,0,0\r\n\"x\",0,100\r\n0,0,0\r\n"},
        {"a time past 32 bits", "0,0,0,0,0,0,0,0,0,0,0,0\r\n60,0,-2147483649\r\n0,0,0\r\n"},
        {"an event time past 32 bits", "0,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n2147483648,144\r\n"},
        {"a message that is no MIDI message", "0,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,0\r\n100,-7\r\n"},
        {"UTF-16 text", QByteArray("0\0,\0""0\0,\0", 8)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        QFile f(inFolder(QStringLiteral("bad.pan")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        // Taken anew for each case, so that every damaged file must add exactly one message box.
        const size_t shown = boxes->shown().size();
        EXPECT_FALSE(loadpiano(f.fileName())) << c.what;
        ASSERT_EQ(boxes->shown().size(), shown + 1) << c.what;
        EXPECT_TRUE(boxes->shown().back().text.contains(QStringLiteral("bad.pan"))) << c.what;
        EXPECT_EQ(boxes->shown().back().icon, PromptIcon::Warning);
        EXPECT_TRUE(currentRecording().events == before.events) << c.what;
        EXPECT_EQ(melodyCount(), 2) << c.what;
        EXPECT_EQ(keyboardState().RecordingFileName, QStringLiteral("/somewhere/mine.pan")) << c.what;
    }
    EXPECT_FALSE(loadpiano(inFolder(QStringLiteral("missing.pan"))));
    EXPECT_EQ(melodyCount(), 2);
    // Slot 1 still holds the text of an empty entry: no refused file has entered the recent list.
    EXPECT_EQ(model().RecentRecordings[1], QStringLiteral("空白"));
}

// A file that cannot be written: a warning, the old file and the current name kept.
TEST_F(RecordingTest, AFailedSaveKeepsTheOldFile) {
    click(10);
    const QString path = inFolder(QStringLiteral("kept.pan"));
    ASSERT_TRUE(SAVEPIANO(path));
    QByteArray before;
    ASSERT_TRUE(readWholeFile(path, &before));
    // Makes the recording in memory differ from kept.pan, so a stray write to that file would
    // change the bytes compared at the end.
    click(12);
    EXPECT_FALSE(SAVEPIANO(inFolder(QStringLiteral("no-such-folder/x.pan"))));
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].icon, PromptIcon::Warning);
    // The same failure by way of the save-as dialog. The chosen name may replace the current one
    // only after the file has been written.
    files->scriptSave(inFolder(QStringLiteral("no-such-folder/y.pan")));
    keyboardState().RecordingFileName = path;
    CXWJDZQ_Click();
    EXPECT_EQ(keyboardState().RecordingFileName, path);
    QByteArray after;
    ASSERT_TRUE(readWholeFile(path, &after));
    EXPECT_EQ(after, before);
}

TEST_F(RecordingTest, SaveAsOpenAndTheRecentList) {
    click(10);
    const QString a = inFolder(QStringLiteral("a.pan"));
    const QString b = inFolder(QStringLiteral("b.pan"));
    // A plain save without a file name asks for one.
    files->scriptSave(a);
    GQCP_Click();
    ASSERT_EQ(files->shown().size(), 1u);
    EXPECT_EQ(files->shown()[0].title, QStringLiteral("永 记 旧 琴"));
    EXPECT_EQ(files->shown()[0].filter, QStringLiteral("Piano Files (*.pan)|*.pan"));
    EXPECT_EQ(files->shown()[0].initialName, QStringLiteral("example.pan"));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(keyboardState().RecordingFileName, a);
    EXPECT_EQ(view->recent.value(0), a);

    // The save list file is untouched when the path is at its top already.
    QFile::remove(recentListPath());
    // The list file has just been deleted, so its absence after the next save shows that nothing
    // wrote it. This save also brings a.pan to two notes.
    click(11);
    GQCP_Click();
    EXPECT_FALSE(QFile::exists(recentListPath()));
    files->scriptSave(a);
    boxes->script(PromptAnswer::Yes);
    CXWJDZQ_Click();
    EXPECT_EQ(boxes->shown().back().text, QStringLiteral("同名文件已經存在，是否需要覆蓋之"));
    EXPECT_EQ(boxes->shown().back().title, QStringLiteral("儲存文件信息"));
    EXPECT_FALSE(QFile::exists(recentListPath()));

    // Save as b, then save as a answered No: the name stays b.
    files->scriptSave(b);
    CXWJDZQ_Click();
    EXPECT_EQ(keyboardState().RecordingFileName, b);
    EXPECT_EQ(model().RecentRecordings[1], b);
    EXPECT_EQ(model().RecentRecordings[2], a);
    QByteArray aBytes;
    ASSERT_TRUE(readWholeFile(a, &aBytes));
    // The third note exists only in memory at this point. Answering No must keep it out of a.pan
    // and leave b.pan as the current file.
    click(12);
    files->scriptSave(a);
    boxes->script(PromptAnswer::No);
    CXWJDZQ_Click();
    EXPECT_EQ(keyboardState().RecordingFileName, b);
    QByteArray again;
    ASSERT_TRUE(readWholeFile(a, &again));
    EXPECT_EQ(again, aBytes) << "the refused file is not written";
    // A plain save goes to the current name, so b.pan now holds three notes while a.pan keeps two.
    // The later checks tell the files apart by these counts.
    GQCP_Click();
    EXPECT_EQ(files->pending(), 0);
    EXPECT_EQ(currentRecording().events.size(), 6u);

    // Opening from the recent list replaces the whole recording.
    kbdzq_Click(1);  // a: two notes
    // The menu index counts from 0 and the stored list from 1: entry 1 of the menu was
    // RecentRecordings[2], which held a. Opening it moves it to the top and b down to second
    // place.
    EXPECT_EQ(keyboardState().RecordingFileName, a);
    EXPECT_EQ(melodyCount(), 2);
    EXPECT_EQ(model().RecentRecordings[1], a);
    EXPECT_EQ(model().RecentRecordings[2], b);
    // The list as written, read back at the next load.
    model().RecentRecordings[1] = QStringLiteral("空白");
    // Slot 1 was overwritten in memory just before, so a can only come back from the list file.
    loadfilelistdzq();
    EXPECT_EQ(view->recent.value(0), a);
    EXPECT_EQ(view->recent.value(1), b);
    EXPECT_EQ(view->recent.value(2), QStringLiteral("空白"));

    // Open through the dialog; cancelling changes nothing.
    files->scriptCancel(DialogKind::OpenFile);
    HYJQ_Click();
    EXPECT_EQ(keyboardState().RecordingFileName, a);
    files->scriptOpen(b);
    HYJQ_Click();
    EXPECT_EQ(files->shown().back().title, QStringLiteral("調入舊曲"));
    EXPECT_EQ(files->shown().back().initialName, QStringLiteral("*.pan"));
    EXPECT_EQ(melodyCount(), 3);
    EXPECT_EQ(boxes->unexpected(), 0);
}

TEST_F(RecordingTest, SettingsFileKeepsTheKeyboardSettings) {
    // Each value set here differs from its default, so a setting that is not saved or not read
    // back shows up after the reset.
    S(K::BeatVelocity(3, 2)) = 55;
    S(K::KeyboardTempo) = 140;
    S(K::KeyboardPan) = 30;
    S(K::KeyboardSoundMode) = 1;
    S(K::AccentFollowOff) = 1;
    keyboardState().KeyboardBackColor = 0x112233;
    keyboardState().KeyboardPicturePath = QStringLiteral("/pics/琴.jpg");
    ASSERT_TRUE(saveinidzq());
    QByteArray bytes;
    ASSERT_TRUE(readWholeFile(dzqIniPath(), &bytes));
    EXPECT_EQ(bytes.count(','), 15);
    // BeatVelocity(3, 2) is the sixth number: one for row 1, two for row 2, then the third of row
    // 3.
    EXPECT_TRUE(bytes.startsWith("127,127,107,127,117,55,"));
    预定();
    // Shows that the defaults are back in place, so the 140 read below must come from the file.
    EXPECT_EQ(S(K::KeyboardTempo), 72);
    ASSERT_TRUE(loadinidzq());
    EXPECT_EQ(S(K::BeatVelocity(3, 2)), 55);
    EXPECT_EQ(S(K::KeyboardTempo), 140);
    EXPECT_EQ(S(K::KeyboardPan), 30);
    EXPECT_EQ(S(K::KeyboardSoundMode), 1);
    EXPECT_EQ(S(K::AccentFollowOff), 1);
    EXPECT_EQ(keyboardState().KeyboardBackColor, 0x112233);
    EXPECT_EQ(keyboardState().KeyboardPicturePath, QStringLiteral("/pics/琴.jpg"));

    // A short file keeps the rest; a value out of range keeps its own.
    预定();
    QFile f(dzqIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("100,127,107,127,117,107,127,107,117,97,255,0,0\r\n");
    f.close();
    ASSERT_TRUE(loadinidzq());
    EXPECT_EQ(S(K::BeatVelocity(1, 0)), 100);
    // The ten velocities come first, which makes the background colour the eleventh number, 255.
    EXPECT_EQ(keyboardState().KeyboardBackColor, 255);
    EXPECT_EQ(S(K::KeyboardTempo), 72) << "tempo 0 is no tempo";
    EXPECT_EQ(S(K::KeyboardPan), 64);

    // With the save switch off, closing writes nothing.
    QFile::remove(dzqIniPath());
    // The click toggles the switch. The settings file was deleted first, so its presence after an
    // unload shows whether that unload wrote it.
    BCSZ_Click();
    EXPECT_FALSE(view->checked["BCSZ"]);
    keyboardUnload();
    EXPECT_FALSE(QFile::exists(dzqIniPath()));
    BCSZ_Click();
    keyboardUnload();
    EXPECT_TRUE(QFile::exists(dzqIniPath()));
}

TEST_F(RecordingTest, DefaultsAndTheWindowsControls) {
    out->clear();
    预定();
    ASSERT_EQ(sent().size(), 16u);
    // 0xB0 + c is a control change on channel c and controller 10 is pan, so restoring the
    // defaults also centres all sixteen channels at 64.
    for (unsigned c = 0; c < 16; ++c) EXPECT_EQ(sent()[c], shortMessage(0xB0 + c, 10, 64));
    EXPECT_EQ(S(K::BeatVelocity(4, 3)), 97);
    // Row 1 has a single beat, at index 0; the slot after it is not used and stays 0.
    EXPECT_EQ(S(K::BeatVelocity(1, 1)), 0);
    // Reopening after layout 3 shows 3 but plays layout 1 until the slider moves.
    S(K::KeyboardLayout) = 3;
    // Cleared so that the 'Z' expected below can only be put there by keyboardWindowLoad().
    S(K::KeyCodeBase + 10) = 0;
    keyboardWindowLoad();
    EXPECT_EQ(keyboardState().sliders[static_cast<size_t>(Slider::Layout)], 3);
    EXPECT_EQ(view->shown[static_cast<size_t>(Slider::Layout)], 3);
    EXPECT_EQ(S(K::KeyCodeBase + 10), 'Z');
    EXPECT_EQ(view->accompText, QStringLiteral("伴奏關閉"));
    EXPECT_TRUE(view->checked["FS0"]);
    EXPECT_TRUE(view->checked["BCSZ"]);
    EXPECT_TRUE(view->checked["YZSBZLD"]);
}

}  // namespace
