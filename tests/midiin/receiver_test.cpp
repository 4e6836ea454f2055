/*
 * Drives MIDI input from raw device bytes to score cells, with an injected input port, a recording
 * output and a scripted chooser in place of hardware and user. receiverLoad() reads the stored
 * choice from MidiPort.ini, opens the port of that name or shows the chooser, and starts it.
 * Injected bytes wait until the UI thread handles its events; then channel messages are echoed to
 * the output and notes go to the converter, which times them by the manual clock. The remaining
 * tests cover how the choice is stored and how the chooser dialog behaves. Each test works in its
 * own program folder.
 */
#include "midiin_test_support.h"

#include "midiin/devicechooser_qt.h"
#include "midiin/midiinput.h"
#include "midiin/receiver.h"
#include "platform/files.h"
#include "platform/midiin.h"
#include "platform/midiout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace midiintest {
namespace {

// A chooser that takes a given entry, or the preselection, and presses OK.
struct PickingChooser : MidiInChooserHost {
    // -1 keeps whatever entry load() preselected; 0 or more picks that row.
    int pick = -1;
    int shown = 0;
    QStringList listed;
    void showChooser() override {
        ++shown;
        DeviceChooser c;
        c.load();
        listed = c.entries();
        if (pick >= 0) c.select(pick);
        c.ok();
    }
};

// The fixture lends out raw pointers to ports that are owned elsewhere, so input and output are
// valid only between SetUp and TearDown.
class ReceiverTest : public ConverterTest {
protected:
    // The base class goes first because it creates clock_, which RecordingOut takes by reference.
    // The raw port pointers are taken before ownership moves away.
    void SetUp() override {
        ConverterTest::SetUp();
        // A folder of its own: the files other tests of the binary leave
        // beside MidiPort.ini are none of this test's business.
        sharedFolder = ProgramFolder();
        ASSERT_TRUE(folder.isValid());
        setProgramFolderForTesting(folder.path());
        resetMidiInDevice();
        auto in = std::make_unique<InjectedMidiIn>(QStringList{QStringLiteral("Keys A 20:0"), QStringLiteral("Keys B 24:0")});
        input = in.get();
        setMidiIn(std::move(in));
        auto out = std::make_unique<RecordingOut>(*clock_);
        output = out.get();
        setMidiOut(std::move(out));
        output->open();
        chooser = std::make_shared<PickingChooser>();
        setMidiInChooserHost(chooser);
    }
    // Unloads the receiver while both ports are still installed, and leaves the base class, which
    // lets go of the clock, to the end. The shared folder is put back before the temporary one is
    // deleted with the fixture.
    void TearDown() override {
        receiverUnload();
        setMidiInChooserHost(nullptr);
        setMidiIn(nullptr);
        setMidiOut(nullptr);
        setProgramFolderForTesting(sharedFolder);
        ConverterTest::TearDown();
    }
    // Writes one line as the program stores it: the index, a comma, the quoted name and CR LF.
    void storeDevice(int index, const QString& name) {
        QFile f(midiIniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("%1,\"%2\"\r\n").arg(index).arg(name).toUtf8());
    }
    QByteArray iniBytes() {
        QByteArray b;
        readWholeFile(midiIniPath(), &b);
        return b;
    }
    // Plays raw bytes as the device's thread, then lets the UI thread drain.
    void play(std::vector<unsigned char> bytes, int64_t ms) {
        // The clock is set before the bytes go in, since note lengths come from it. Without
        // processEvents() the message would stay queued and the score unchanged.
        at(ms);
        input->inject(std::move(bytes));
        QCoreApplication::processEvents();
    }
    // Drops the times and keeps the packed messages in the order they were sent.
    std::vector<uint32_t> echoed() {
        std::vector<uint32_t> m;
        for (const auto& e : output->messages()) m.push_back(e.msg);
        return m;
    }

    QTemporaryDir folder;
    QString sharedFolder;
    InjectedMidiIn* input = nullptr;
    RecordingOut* output = nullptr;
    std::shared_ptr<PickingChooser> chooser;
};

// The stored index 0 and port number 28:0 are both out of date, yet entry 1, "Keys B 24:0", is
// opened: the name without its port number decides. At tempo 60 the 700 ms note is a quarter and
// moves the cursor four columns; the 450 ms one is an eighth and adds two.
TEST_F(ReceiverTest, AStoredDeviceIsOpenedByNameAndNotesReachTheScore) {
    // The ports were renumbered since the choice was stored.
    storeDevice(0, QStringLiteral("Keys B 28:0"));
    receiverLoad();
    EXPECT_EQ(chooser->shown, 0);
    EXPECT_EQ(input->openIndex(), 1);
    EXPECT_TRUE(input->isStarted());
    play({0x90, 62, 100}, 1000);
    EXPECT_EQ(cell(first(), 23).Degree, 2);
    // A note-off on another channel releases it.
    play({0x82, 62, 40}, 1700);
    EXPECT_EQ(cursorColumn(), first() + 4);
    // A note-on with velocity 0 is a release too.
    play({0x95, 64, 90}, 2000);
    play({0x95, 64, 0}, 2450);
    EXPECT_EQ(code(first() + 4, 24), CellCode::DurationLine1);
    EXPECT_EQ(cursorColumn(), first() + 6);
    EXPECT_EQ(prompts_->shown().size(), 0u);
}

TEST_F(ReceiverTest, EveryChannelMessageIsEchoedAndSystemMessagesAreDropped) {
    storeDevice(0, QStringLiteral("Keys A 20:0"));
    receiverLoad();
    play({0xC0, 5}, 1000);             // program change: echoed, not converted
    play({0xB0, 7, 100}, 1001);        // controller
    play({0xF8}, 1002);                // timing clock
    play({0xFE}, 1003);                // active sensing
    play({0xF9}, 1004);
    play({0xF0, 0x43, 0x10, 0xF7}, 1005);  // system exclusive
    play({0x90, 200, 100}, 1006);      // key out of range
    play({0x90, 60, 130}, 1007);       // velocity out of range
    play({0x91, 60, 100}, 1010);
    // Of nine messages three come back. The note that follows the rejected ones lands in the first
    // column, so those wrote nothing.
    const std::vector<uint32_t> expected = {shortMessage(0xC0, 5), shortMessage(0xB0, 7, 100), shortMessage(0x91, 60, 100)};
    EXPECT_EQ(echoed(), expected);
    EXPECT_EQ(code(first(), 23), CellCode::Note);
    EXPECT_EQ(code(first() + 1, 23), 0);
}

TEST_F(ReceiverTest, WithoutAStoredDeviceTheChooserPicksOneAndItIsKept) {
    chooser->pick = 1;
    receiverLoad();
    EXPECT_EQ(chooser->shown, 1);
    EXPECT_EQ(chooser->listed, (QStringList{QStringLiteral("Keys A 20:0"), QStringLiteral("Keys B 24:0")}));
    // Index and name are both stored, which lets the second load find the device without showing
    // the chooser.
    EXPECT_EQ(iniBytes(), QByteArray("1,\"Keys B 24:0\"\r\n"));
    EXPECT_EQ(input->openIndex(), 1);
    EXPECT_TRUE(input->isStarted());
    play({0x90, 60, 100}, 1000);
    EXPECT_EQ(code(first(), 23), CellCode::Note);

    // Off and on again: the file is read again and the device opened without asking.
    receiverUnload();
    EXPECT_FALSE(input->isOpen());
    receiverLoad();
    EXPECT_EQ(chooser->shown, 1);
    EXPECT_EQ(input->openIndex(), 1);
}

// A stored name that matches no port leads to the chooser, not to the message for a device that
// fails to open. The second half repeats this with an empty device list and fresh prompts, so its
// count starts from zero.
TEST_F(ReceiverTest, AGoneDeviceOrNoDeviceAtAllAsksOnceWithoutAnErrorBox) {
    storeDevice(0, QStringLiteral("Unplugged"));
    receiverLoad();
    EXPECT_EQ(chooser->shown, 1);
    EXPECT_EQ(prompts_->shown().size(), 1u);  // the chooser's notice alone
    receiverUnload();

    input->setDeviceNames({});
    chooser->shown = 0;
    prompts_ = std::make_shared<ScriptedPrompts>();
    setPrompts(prompts_);
    receiverLoad();
    EXPECT_EQ(chooser->shown, 1);
    EXPECT_TRUE(chooser->listed.isEmpty());
    EXPECT_EQ(prompts_->shown().size(), 1u);
    EXPECT_FALSE(input->isOpen());
    // The empty choice is stored so that the next start asks again.
    EXPECT_EQ(iniBytes(), QByteArray("256,\"\"\r\n"));
}

TEST_F(ReceiverTest, AStoredDeviceThatWillNotOpenIsReportedOnce) {
    storeDevice(1, QStringLiteral("Keys B 24:0"));
    // The device is listed but refuses to open, so the user gets the message and not the chooser.
    input->setOpenResult(kMidiInInUse);
    receiverLoad();
    ASSERT_EQ(prompts_->shown().size(), 1u);
    EXPECT_EQ(prompts_->shown()[0].text, model().MessageTable[Msg::NoInputDevice]);
    EXPECT_EQ(chooser->shown, 0);
    EXPECT_FALSE(input->isOpen());
}

TEST_F(ReceiverTest, MessagesAfterTheUnloadAreDropped) {
    storeDevice(0, QStringLiteral("Keys A 20:0"));
    receiverLoad();
    at(1000);
    // Injected without processEvents(), so the note is still queued when the receiver unloads.
    // Delivering it afterwards must neither write a cell nor echo anything.
    input->inject({0x90, 60, 100});
    receiverUnload();
    QCoreApplication::processEvents();
    EXPECT_EQ(code(first(), 23), 0);
    EXPECT_TRUE(echoed().empty());
}

TEST_F(ReceiverTest, TheMenuCommandPreselectsTheCurrentDeviceAndStoresTheNewOne) {
    midiInDevice().MidiInDeviceIndex = 1;
    ChooseMidiInDevice();
    EXPECT_EQ(midiInDevice().MidiInNotChosen, kNoMidiInDevice);
    EXPECT_EQ(iniBytes(), QByteArray("1,\"Keys B 24:0\"\r\n"));
    // 255 preselects the last entry; a number outside the list selects nothing.
    midiInDevice().MidiInDeviceIndex = 255;
    ChooseMidiInDevice();
    EXPECT_EQ(iniBytes(), QByteArray("1,\"Keys B 24:0\"\r\n"));
    // The list has two entries, so 7 selects none and OK stores 256 with an empty name.
    midiInDevice().MidiInDeviceIndex = 7;
    ChooseMidiInDevice();
    EXPECT_EQ(iniBytes(), QByteArray("256,\"\"\r\n"));
}

TEST_F(ReceiverTest, TheIniIsReplacedWholeWithNothingLeftBeside) {
    // The old line is longer than the new one, so overwriting without truncating would leave its
    // tail in the file.
    storeDevice(123456, QStringLiteral("a much longer device name than the next one"));
    midiInDevice().MidiInDeviceIndex = 0;
    SaveMidiIni({QStringLiteral("Keys A 20:0")});
    EXPECT_EQ(iniBytes(), QByteArray("0,\"Keys A 20:0\"\r\n"));
    // Written through a temporary file renamed over the old one: no stray file stays.
    const QStringList left = QDir(ProgramFolder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("MidiPort.ini")});
}

TEST_F(ReceiverTest, AShortOrMissingIniKeepsWhatWasRead) {
    midiInDevice().MidiInDeviceIndex = 3;
    midiInDevice().MidiInDeviceName = QStringLiteral("old");
    LoadMidiIni();
    EXPECT_EQ(midiInDevice().MidiInDeviceIndex, 3);
    QFile f(midiIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The line has an index but no name: the index is taken and the old name stays. Closing the
    // file first makes sure that the load sees the text.
    f.write("1\r\n");
    f.close();
    LoadMidiIni();
    EXPECT_EQ(midiInDevice().MidiInDeviceIndex, 1);
    EXPECT_EQ(midiInDevice().MidiInDeviceName, QStringLiteral("old"));
}

TEST_F(ReceiverTest, TheChooserDialogListsTheDevicesAndClosesOnlyByOk) {
    // 255 selects the last entry, here row 1, and load() already copies that row into
    // MidiInDeviceIndex.
    midiInDevice().PreviousMidiInDevice = 255;
    DeviceChooserDialog d;
    d.load();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("MIDI輸入設備選擇"));
    EXPECT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->currentRow(), 1);
    EXPECT_EQ(midiInDevice().MidiInDeviceIndex, 1);
    EXPECT_EQ(prompts_->shown().size(), 1u);
    EXPECT_EQ(prompts_->shown()[0].text, model().MessageTable[Msg::InputDeviceChosen]);
    d.show();
    // reject() is what Escape calls. Neither it nor close() may hide the dialog, so a choice is
    // always confirmed by OK.
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.close());
    d.list()->setCurrentRow(0);
    d.okButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(iniBytes(), QByteArray("0,\"Keys A 20:0\"\r\n"));
}

TEST_F(ReceiverTest, TheApplicationsChooserRunsModalAndReturnsOnOk) {
    QWidget parent;
    QtMidiInChooserHost host(&parent);
    // showChooser() blocks until the dialog ends, so the click is queued beforehand and runs
    // inside the dialog's own event loop. The object name and visibility pick out the right window
    // before the cast.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QLatin1String("frmDevCap") && d->isVisible())
                static_cast<DeviceChooserDialog*>(d)->okButton()->click();
    });
    midiInDevice().PreviousMidiInDevice = 0;
    host.showChooser();
    EXPECT_EQ(iniBytes(), QByteArray("0,\"Keys A 20:0\"\r\n"));
}

}  // namespace
}  // namespace midiintest
