// The transport keys of the main window run the live player on the real clock.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "model/linemaps.h"
#include "platform/midiout.h"

#include <QAction>
#include <QFrame>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {

TEST(PlaybackWiring, PlayToTheEndThroughTheToolbar) {
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    resetModel();
    resetShellState();
    setServices(nullptr);
    setPrompts(std::make_shared<ScriptedPrompts>());
    InitMessageTable();
    InitGlobals();
    InitTips();
    Newclear();
    RecordingOut* out = nullptr;
    {
        auto window = std::make_unique<Form1>();
        setServices(std::make_shared<MainWindowServices>(window.get()));
        StartOptions o;
        o.makeMidiOut = [&out] {
            auto r = std::make_unique<RecordingOut>();
            out = r.get();
            return r;
        };
        o.printerUsable = [] { return true; };
        StartRoutine start(*window, o);
        ASSERT_EQ(start.run(), StartResult::Running);
        ASSERT_NE(out, nullptr);

        Model& m = model();
        m.Settings[S::LastLine] = 0;
        m.Settings[S::Tempo] = 600;
        fillSettingsRecord0FromSettings(true);
        for (int c : {4, 5}) {
            ScoreCell& n = m.ScoreGrid(c, Row::Melody, 0);
            n.Code = CellCode::Note;
            n.Degree = 1;
            m.ScoreGrid(c, Row::FillCounter, 0).Code += 1;
        }
        m.PlaySpeed = 12;
        out->clear();
        window->toolButton(QStringLiteral("a3"))->trigger();

        int noteOns = 0;
        for (const auto& msg : out->messages())
            if ((msgStatus(msg.msg) & 0xF0) == 0x90 && msgData2(msg.msg) > 0) ++noteOns;
        EXPECT_EQ(noteOns, 2);
        EXPECT_TRUE(out->sounding().empty());
        EXPECT_EQ(m.Settings[S::PlayStarted], 0);
        EXPECT_EQ(m.Settings[S::PlayState], 0);
        EXPECT_EQ(window->toolButton(QStringLiteral("a3"))->toolTip(), QStringLiteral("演奏乐曲"));
        EXPECT_FALSE(window->toolButton(QStringLiteral("a5"))->isEnabled());
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(window->playCursor(k)->isVisible());
        EXPECT_TRUE(window->findChild<QTimer*>()->isActive()) << "the timer runs again";
    }
    setServices(nullptr);
}

}  // namespace
