// Change points on the started main window: a score whose settings change at
// bar 3 opens with the settings of its start, and the playback-settings
// window, opened and closed without a touch, leaves every change point as it was.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "app/voicesettings_dialog.h"
#include "model/linemaps.h"
#include "model/scorefile.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {

constexpr int kViolin = 40, kFlute = 73;

class ChangePointsWindow : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        boxes->setAcceptOkBoxes(true);
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
        setDialogs(files);
    }
    void TearDown() override {
        setDialogs(std::make_shared<ScriptedDialogs>());
        window.reset();
        setServices(nullptr);
    }
    QAction* menu(const char* name) const { return window->menuItem(QString::fromUtf8(name)); }

    // Two parts; point 0 at tempo 90 with violins, the bar line before bar 3
    // a change point to tempo 60 with flutes; saved and opened as a user would.
    int writeAndOpenScore() {
        Model& m = model();
        SettingsArray& s = m.Settings;
        s[S::VoiceCount] = 2;
        s[S::Tempo] = 90;
        s[S::PartProgram(0)] = s[S::PartProgram(1)] = kViolin;
        s[S::PartLevel(1)] = 60;
        fillSettingsRecord0FromSettings(true);
        s[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        for (int c = m.FirstColumn + 1; c < m.ColumnLimit && barColumn == 0; ++c)
            if (m.ScoreGrid.code(c, Row::BarRow, 1) == CellCode::BarLine && m.ScoreGrid.get(c, Row::BarRow, 1).Duration == 2)
                barColumn = c;
        EXPECT_GT(barColumn, 0) << "the empty score has no second bar line";
        // A note in the first bar and one in bar 3 of each part.
        for (int l : {0, 1})
            for (int c : {m.FirstNoteColumn + 1, barColumn + 2}) {
                ScoreCell& n = m.ScoreGrid(c, Row::Melody, l);
                n.Code = CellCode::Note;
                n.Degree = 1;
                m.ScoreGrid(c, Row::FillCounter, l).Code += 1;
            }
        SettingsRecord& r = m.SettingsMarkers[2];
        r = m.SettingsMarkers[0];
        r.Tempo() = 60;
        r.PartPrograms(0) = r.PartPrograms(1) = kFlute;
        r.PartLevels(1) = 100;
        // Settings hold what the window leaves after editing point 2.
        s[S::Tempo] = 60;
        const QString path = xdg.path() + QStringLiteral("/points.mjp");
        EXPECT_TRUE(SaveMus(path));
        menu("opennew")->trigger();
        files->scriptOpen(path);
        menu("m12")->trigger();
        QCoreApplication::processEvents();
        return 2;
    }
    QString tempoPanel() const { return window->statusPanel(2) ? window->statusPanel(2)->text() : QString(); }

    int barColumn = 0;
    QTemporaryDir xdg;
    std::shared_ptr<ScriptedDialogs> files = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<Form1> window;
};

OpenDlg* shownSettingsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<OpenDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
}

QPushButton* buttonNamed(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

bool shows(QWidget* d, const QString& text) {
    for (auto* l : d->findChildren<QLabel*>())
        if (l->text() == text && l->isVisible()) return true;
    return false;
}

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                              std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(ChangePointsWindow, OpeningAndClosingTheSettingsWindowChangesNoChangePoint) {
    const int point = writeAndOpenScore();
    Model& m = model();
    ASSERT_EQ(m.SettingsMarkers[0].Tempo(), 90);
    ASSERT_EQ(m.SettingsMarkers[point].Tempo(), 60);
    EXPECT_EQ(tempoPanel(), QStringLiteral("速度:90"));
    const auto before0 = m.SettingsMarkers[0].f, beforePoint = m.SettingsMarkers[point].f;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        menu("DSBECZ")->trigger();  // the two-part set-up of a two-part score: straight to the window
        OpenDlg* d = shownSettingsWindow();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(window->isVisible());
        // On a desktop the activation that the closing menu gives back to
        // the main window can arrive after the window has hidden it.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(d);
        QCoreApplication::processEvents();
        // "向左" at point 0 goes nowhere, and the window shows its values again.
        click(buttonNamed(d, QStringLiteral("向左")));
        EXPECT_TRUE(shows(d, QStringLiteral("90"))) << "the window does not show point 0's tempo";
        EXPECT_TRUE(shows(d, QStringLiteral("40-小提琴")));
        QPushButton* back = buttonNamed(d, QStringLiteral("返回主系統"));
        ASSERT_NE(back, nullptr);
        click(back);
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(m.SettingsMarkers[0].f, before0);
        EXPECT_EQ(m.SettingsMarkers[point].f, beforePoint);
        EXPECT_EQ(tempoPanel(), QStringLiteral("速度:90"));
    }
    // Saved and opened again, the score still starts with violins at 90.
    const QString again = xdg.path() + QStringLiteral("/again.mjp");
    ASSERT_TRUE(SaveMus(again));
    files->scriptOpen(again);
    menu("m12")->trigger();
    EXPECT_EQ(m.SettingsMarkers[0].Tempo(), 90);
    EXPECT_EQ(m.SettingsMarkers[0].PartPrograms(0), kViolin);
    EXPECT_EQ(m.SettingsMarkers[0].PartLevels(1), 60);
    EXPECT_EQ(tempoPanel(), QStringLiteral("速度:90"));
    EXPECT_EQ(files->unexpected(), 0);
}

TEST_F(ChangePointsWindow, WhilePlayingTheStatusBarShowsTheTempoInForce) {
    writeAndOpenScore();
    EXPECT_EQ(tempoPanel(), QStringLiteral("速度:90"));
    model().PlaySpeed = 40;
    // What the status bar shows on every turn the player gives the window.
    std::vector<QString> seen;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (model().Settings[S::PlayStarted] == 1 && (seen.empty() || seen.back() != tempoPanel()))
            seen.push_back(tempoPanel());
    });
    sample.start(0);
    window->toolButton(QStringLiteral("a3"))->trigger();
    sample.stop();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("速度:90"), QStringLiteral("速度:60")}));
    EXPECT_EQ(model().Settings[S::PlayStarted], 0);
    EXPECT_EQ(tempoPanel(), QStringLiteral("速度:90")) << "after playing, the score's first tempo again";
}
