/*
 * Plays notes into the started main window and checks what reaches the score, the entry cursor,
 * the MIDI output and the stored device choice. The fixture runs the start routine with a hand-set
 * clock, a recording output and, on request, an injected input. A test then sets the clock,
 * injects a message, lets the events run and reads the score grid. The device chooser is answered
 * by a timer that must be queued before the click that opens it, because the test goes on only
 * when the dialog has closed.
 */
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/midiinwiring.h"
#include "app/startroutine.h"
#include "editing/input.h"
#include "midiin/converter.h"
#include "midiin/devicechooser_qt.h"
#include "midiin/midiinput.h"
#include "platform/clock.h"
#include "platform/midiin.h"
#include "platform/midiout.h"
#include "platform/files.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

using namespace lumi;

namespace {

// Presses OK in the chooser dialog as soon as it is shown, after choosing `row`.
void answerChooser(int row, QStringList* listed) {
    // The zero timer fires once the dialog runs its event loop, so call this before the trigger.
    // `listed` is kept as a pointer and has to live until then.
    QTimer::singleShot(0, [row, listed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = dynamic_cast<DeviceChooserDialog*>(w);
            if (!d || !d->isVisible()) continue;
            if (listed) {
                // Clearing first lets a caller put a marker in the list: if the marker is gone,
                // the dialog was reached.
                listed->clear();
                for (int i = 0; i < d->list()->count(); ++i) *listed << d->list()->item(i)->text();
            }
            // In an empty list no row becomes current, and OK is clicked all the same.
            d->list()->setCurrentRow(row);
            d->okButton()->click();
        }
    });
}

// Owns the window and the clock. `input` and `output` only point at objects whose ownership went
// to the start routine, and `input` stays null after start(false).
class MidiInWiringTest : public AppTest {
protected:
    // The order matters: the folders are redirected and the old MIDI state reset before the window
    // exists, and the clock is made before the output that is built on it.
    void start(bool injected) {
        qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
        resetMidiInDevice();
        resetConverterState();
        clock = std::make_shared<ManualClock>(1000);
        setSystemClock(clock);
        window = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        o.makeMidiOut = [this] {
            auto out = std::make_unique<RecordingOut>(*clock);
            output = out.get();
            return out;
        };
        // Without a factory here the start routine picks the input itself, which is what
        // start(false) is for.
        if (injected)
            o.makeMidiIn = [this] {
                auto in = std::make_unique<InjectedMidiIn>(QStringList{QStringLiteral("Piano 20:0"), QStringLiteral("Pads 24:0")});
                input = in.get();
                return in;
            };
        o.printerUsable = [] { return true; };
        StartRoutine routine(*window, o);
        ASSERT_EQ(routine.run(), StartResult::Running);
    }
    // The window goes first, while the services, devices and clock it worked with are still
    // installed.
    void TearDown() override {
        window.reset();
        setServices(nullptr);
        setMidiIn(nullptr);
        setMidiOut(nullptr);
        setSystemClock(nullptr);
    }
    QAction* button(const char* key) const { return window->toolButton(QString::fromLatin1(key)); }

    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
    std::shared_ptr<ManualClock> clock;
    InjectedMidiIn* input = nullptr;
    RecordingOut* output = nullptr;
};

TEST_F(MidiInWiringTest, TheLiveEntryToolChoosesADeviceAndWritesWhatIsPlayed) {
    start(true);
    Model& m = model();
    QStringList listed;
    // Row 1 rather than 0, so that an open index of 1 can't be a mere default.
    answerChooser(1, &listed);
    button("a84")->trigger();
    EXPECT_TRUE(midiReceiverWindowLoaded());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Piano 20:0"), QStringLiteral("Pads 24:0")}));
    ASSERT_TRUE(input->isStarted());
    EXPECT_EQ(input->openIndex(), 1);
    EXPECT_TRUE(window->cursorToolbar()->isVisibleTo(window.get()));
    EXPECT_EQ(shellState().InputCursorColumn, m.FirstNoteColumn);

    // Start may already have sent messages, so the thru check counts from here.
    const int before = static_cast<int>(output->messages().size());
    clock->set(2000);
    input->inject({0x90, 67, 100});
    // Events run before the clock moves on, so each message is handled at its own time.
    QCoreApplication::processEvents();
    clock->set(2700);
    input->inject({0x80, 67, 0});
    QCoreApplication::processEvents();
    // A melody degree is one bit per scale step: key 67 is G, the fifth step of C, so 1 << 4 = 16.
    EXPECT_EQ(m.ScoreGrid.get(m.FirstNoteColumn, Row::Melody, 0).Degree, 16);
    EXPECT_EQ(shellState().InputCursorColumn, m.FirstNoteColumn + 4);
    // MIDI thru: both messages went on to the output.
    ASSERT_EQ(static_cast<int>(output->messages().size()), before + 2);
    EXPECT_EQ(output->messages().back().msg, shortMessage(0x80, 67, 0));

    button("a84")->trigger();
    EXPECT_FALSE(midiReceiverWindowLoaded());
    EXPECT_FALSE(input->isOpen());
    EXPECT_FALSE(window->cursorToolbar()->isVisibleTo(window.get()));

    // On again: the stored device is opened without asking.
    button("a84")->trigger();
    // No answer is queued for this click, so a chooser opening here would find nobody to close it.
    EXPECT_EQ(input->openIndex(), 1);
    button("a84")->trigger();
}

TEST_F(MidiInWiringTest, TheWindowScrollsAndTheScoreGrowsAsNotesFillIt) {
    start(true);
    Model& m = model();
    answerChooser(0, nullptr);
    button("a84")->trigger();
    const int last = m.Settings.whole(S::LastLine);
    // The entry cursor (moved with the arrow keys in the editor) at the end of the last line.
    shellState().InputCursorColumn = m.ColumnLimit - 1;
    shellState().InputCursorLine = last;
    int64_t t = 2000;
    // Each note is held for 700 and followed by a gap of 300. C takes the last column of the old
    // line, D opens the next line, and E lands four columns after D.
    for (int key : {60, 62, 64}) {
        clock->set(t);
        input->inject({0x90, static_cast<unsigned char>(key), 100});
        QCoreApplication::processEvents();
        clock->set(t + 700);
        input->inject({0x80, static_cast<unsigned char>(key), 0});
        QCoreApplication::processEvents();
        t += 1000;
    }
    // One more line was needed, but the score grows by 16 at once.
    EXPECT_EQ(m.Settings.whole(S::LastLine), last + 16);
    EXPECT_EQ(m.Settings.whole(S::FirstVisibleRow), last);
    EXPECT_EQ(window->scrollBar()->value(), last);
    EXPECT_GE(window->scrollBar()->maximum(), last + 16);
    // E is the third step, 1 << 2 = 4; finding it here shows that D began the new line.
    EXPECT_EQ(m.ScoreGrid.get(m.FirstNoteColumn + 4, Row::Melody, last + 1).Degree, 4);
    button("a84")->trigger();
}

TEST_F(MidiInWiringTest, TheMenuItemShowsTheChooserDialog) {
    start(true);
    answerChooser(0, nullptr);
    window->menuItem(QStringLiteral("xzmdsrsb"))->trigger();
    QByteArray b;
    ASSERT_TRUE(readWholeFile(midiIniPath(), &b));
    // The file holds the row and the quoted device name, ended by CR LF.
    EXPECT_EQ(b, QByteArray("0,\"Piano 20:0\"\r\n"));
}

TEST_F(MidiInWiringTest, TheApplicationsInputIsTheSequencerOne) {
    start(false);
    EXPECT_EQ(dynamic_cast<InjectedMidiIn*>(&midiIn()), nullptr);
    // In a container without /dev/snd/seq: no devices, the chooser lists none, no hang.
    const QStringList names = midiIn().deviceNames();
    // The marker "x" must be gone afterwards, so on a machine with no devices the sizes agree only
    // if the dialog was really read.
    QStringList listed{QStringLiteral("x")};
    answerChooser(0, &listed);
    button("a84")->trigger();
    EXPECT_EQ(listed.size(), names.size());
    button("a84")->trigger();
    EXPECT_FALSE(midiIn().isOpen());
}

}  // namespace

// With no MIDI input device the chooser of the menu item says so where the
// list would be; Enter (its default button) closes it and stores no device.
TEST_F(MidiInWiringTest, TheChooserSaysWhenThereIsNoInputDevice) {
    start(true);
    // The input object exists only after start(), so its devices are taken away here.
    input->setDeviceNames({});
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = dynamic_cast<DeviceChooserDialog*>(w);
            if (!d || !d->isVisible()) continue;
            seen = true;
            EXPECT_EQ(d->list()->count(), 0);
            EXPECT_TRUE(d->noDeviceLabel()->isVisible());
            EXPECT_EQ(d->noDeviceLabel()->text(), QStringLiteral("沒有找到MIDI輸入設備。請接上設備後再選擇。"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            // Enter goes to the widget with the focus, or to the dialog itself when none has it.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : d, &enter);
        }
    });
    window->menuItem(QStringLiteral("xzmdsrsb"))->trigger();
    // The checks in the timer run only if the dialog is found; this one fails when it is not.
    EXPECT_TRUE(seen);
    QByteArray ini;
    ASSERT_TRUE(readWholeFile(inFolder(QStringLiteral("MidiPort.ini")), &ini));
    EXPECT_EQ(ini, QByteArray("256,\"\"\r\n"));

    // With a device the notice stays away.
    input->setDeviceNames({QStringLiteral("Piano 20:0")});
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<DeviceChooserDialog*>(w); d && d->isVisible()) {
                EXPECT_FALSE(d->noDeviceLabel()->isVisible());
                d->okButton()->click();
            }
    });
    window->menuItem(QStringLiteral("xzmdsrsb"))->trigger();
}
