// The started editor reads no drum sounds for a new score, and readies them
// as soon as the score can sound percussion, before any note asks.
#include <gtest/gtest.h>

#include "app_test_support.h"

#include "app/mainwindow.h"
#include "model/model.h"
#include "model/settings_index.h"
#include "platform/midiout.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

using namespace lumi;

namespace {

class PercussionReady : public AppTest {
protected:
    void TearDown() override {
        window.reset();
        setServices(nullptr);
    }
    RecordingOut& out() { return dynamic_cast<RecordingOut&>(midiOut()); }
    // Runs the event loop for a few of the window's timer ticks.
    void ticks() {
        QDeadlineTimer d(300);
        while (!d.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }
    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
};

TEST_F(PercussionReady, ANewScoreLeavesTheDrumsUnreadAndAPercussionPartReadiesThem) {
    struct Case {
        const char* what;
        int part;    // made percussion, -1 none
        int voices;  // 0 keeps the new score's
        int marker;  // a later bar's settings make the part percussion: that record, 0 none
    } cases[] = {
        {"a part made percussion", 1, 0, 0},
        {"ten parts", -1, 10, 0},
        {"a later bar's settings make a part percussion", 1, 0, 2},
    };
    for (const Case& k : cases) {
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr) << k.what;
        window->show();
        ticks();
        EXPECT_EQ(out().percussionReadies(), 0) << k.what;
        if (k.marker > 0) {
            SettingsRecord r = model().SettingsMarkers[0];
            r.OwnSettings() = 1;
            r.DrumFlags(k.part) = 1;
            model().SettingsMarkers[k.marker] = r;
            model().Settings[S::MarkerCount] = static_cast<float>(k.marker);
        } else if (k.part >= 0) {
            model().Settings[S::DrumFlag(k.part)] = 1;
        }
        if (k.voices > 0) model().Settings[S::VoiceCount] = static_cast<float>(k.voices);
        ticks();
        EXPECT_GT(out().percussionReadies(), 0) << k.what;
        // Nothing sounded on the way.
        for (const auto& m : out().messages()) EXPECT_NE(msgStatus(m.msg) & 0xF0, 0x90u) << k.what;
        window.reset();
        setServices(nullptr);
        AppTest::SetUp();
    }
}

}  // namespace
