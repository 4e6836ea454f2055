// The keyboard on a manual clock with a recording output, the model of a
// fresh start with the keyboard defaults, and an empty program folder.
#pragma once

#include <gtest/gtest.h>

#include "editing/input.h"
#include "editing/toolcommands.h"
#include "instruments/keyboard.h"
#include "instruments/recording.h"
#include "instruments/recordlogs.h"
#include "midiin/converter.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace instrtest {

using namespace lumi;

// The view as the engine drives it.
struct FakeKeyboardView : KeyboardView {
    std::array<bool, kKeyCount> down{}, flat{};
    std::array<int, kSliderCount> shown{};
    std::map<QString, bool> checked;
    QString accompText, replayText, firstCaption;
    QStringList recent;
    // Starts at -1, which no real interval equals, so a test can tell a timer that was never set
    // from one that was.
    int interval = -1;
    bool enabled = true;
    int waited = 0;
    // Lets a test act in the middle of a call: whatever is stored here runs each time the engine
    // yields. Left empty, a yield does nothing.
    std::function<void()> onYield;
    void setKeyDown(int k, bool d) override { down[static_cast<size_t>(k)] = d; }
    void setKeyFlat(int k, bool f) override { flat[static_cast<size_t>(k)] = f; }
    void showSlider(Slider s, int v) override { shown[static_cast<size_t>(s)] = v; }
    void setFirstSliderCaption(const QString& t) override { firstCaption = t; }
    void setAccompButtonText(const QString& t) override { accompText = t; }
    void setReplayButtonText(const QString& t) override { replayText = t; }
    void setMenuChecked(const QString& n, bool on) override { checked[n] = on; }
    void setRecentCaptions(const QStringList& c) override { recent = c; }
    void setControlsEnabled(bool on) override { enabled = on; }
    void setTimerInterval(int ms) override { interval = ms; }
    void yield() override {
        if (onYield) onYield();
    }
    // Adds up the time asked for without sleeping, and without moving the manual clock.
    void wait(int ms) override { waited += ms; }
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir folder(ProgramFolder());
        // entryList hands back a finished list, so removing files inside the loop does not disturb
        // it. Files left by an earlier test would otherwise be found by this one.
        for (const QString& f : folder.entryList(QDir::Files)) folder.remove(f);
        resetModel();
        setServices(nullptr);
        boxes = std::make_shared<ScriptedPrompts>();
        setPrompts(boxes);
        files = std::make_shared<ScriptedDialogs>();
        setDialogs(files);
        clock = std::make_shared<ManualClock>(10000);
        setSystemClock(clock);
        auto o = std::make_unique<RecordingOut>(*clock);
        // The raw pointer is taken before the move, because setMidiOut becomes the owner. Tests
        // read the recording through it, and it must not be used once TearDown has replaced the
        // output.
        out = o.get();
        setMidiOut(std::move(o));
        out->open();
        InitMessageTable();
        InitGlobals();
        Newclear();
        resetKeyboardState();
        预定();
        view = std::make_shared<FakeKeyboardView>();
        setKeyboardView(view);
        loadLayoutFile(1);
        // Drops whatever the setup steps sent, so a test sees just the messages it caused. It has
        // to stay the last step.
        out->clear();
    }
    void TearDown() override {
        setKeyboardView(nullptr);
        setMidiOut(nullptr);
        setSystemClock(nullptr);
        setPrompts(nullptr);
        setDialogs(nullptr);
    }

    // Returns a reference, so a test can set a setting as well as read it.
    float& S(int i) { return model().Settings[i]; }
    // Keeps the packed messages in the order sent and leaves out the rest of each record.
    std::vector<uint32_t> sent() const {
        std::vector<uint32_t> v;
        for (const auto& m : out->messages()) v.push_back(m.msg);
        return v;
    }
    // 0x91 is a note-on for the second MIDI channel, since the low four bits count channels from
    // 0; 0x81 below is the matching note-off, with its release velocity.
    static uint32_t on(int note, int vel) { return shortMessage(0x91, note, vel); }
    static uint32_t off(int note, int vel) { return shortMessage(0x81, note, vel); }
    static QString inFolder(const QString& n) { return ProgramFolder() + n; }
    // A PC key pressed and released (computer-keyboard play).
    void tap(int code, int64_t holdMs = 100) {
        // No real time passes: the hold is the amount the manual clock moves between press and
        // release, so a test can hold a key for seconds at no cost.
        FORMDZQ_KeyDown(code, 0);
        clock->advance(holdMs);
        FORMDZQ_KeyUp(code, 0);
    }
    // A mouse click on key k: press, then release after holdMs.
    void click(int k, int64_t holdMs = 100) {
        SSRibbon2_Click(k);
        clock->advance(holdMs);
        SSRibbon2_MouseUp(k);
    }

    std::shared_ptr<ScriptedPrompts> boxes;
    std::shared_ptr<ScriptedDialogs> files;
    std::shared_ptr<ManualClock> clock;
    RecordingOut* out = nullptr;
    std::shared_ptr<FakeKeyboardView> view;
};

}  // namespace instrtest
