// The settings-marker numbers on the started main window: the repaint numbers
// them only after a change, so after every kind of edit a user makes they must
// still be the numbers a numbering from scratch gives.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace lumi;

namespace {

struct MarkerNumbers {
    float count = 0;
    std::vector<float> numbers;
    std::vector<int32_t> links;
    bool operator==(const MarkerNumbers&) const = default;
};

MarkerNumbers markerNumbers() {
    Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    MarkerNumbers n;
    n.count = m.Settings[S::MarkerCount];
    for (int l = 0; l <= std::min(m.Settings.whole(S::LastLine), g.lastLine()); ++l)
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) n.numbers.push_back(g.get(c, Row::BarRow, l).Duration);
    for (int k = 1; k <= 40; ++k) n.links.push_back(m.SettingsMarkers[k].LinkedRecord());
    return n;
}

class MarkerNumbering : public AppTest {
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
    QAction* button(const char* key) const { return window->toolButton(QString::fromLatin1(key)); }
    QAction* menu(const char* name) const { return window->menuItem(QString::fromUtf8(name)); }
    QWidget* page() const { return window->findChild<QWidget*>(QStringLiteral("Page")); }
    void clickCell(int line, int column, int row) {
        BuildLineMaps();
        const QPointF px(ColumnToX(column, line) / 15.0, LayerToY(row, model().LineDisplayMap[line]) / 15.0);
        auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent e(type, px, page()->mapToGlobal(px), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(page(), &e);
        };
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    // The numbers the window's last repaint left equal those of a numbering from scratch.
    void expectCurrent(const char* after) {
        const MarkerNumbers shown = markerNumbers();
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        EXPECT_EQ(shown, markerNumbers()) << "after " << after;
    }
    float count() const { return model().Settings[S::MarkerCount]; }

    QTemporaryDir xdg;
    std::shared_ptr<ScriptedDialogs> files = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<Form1> window;
};

TEST_F(MarkerNumbering, EveryEditLeavesTheNumbersAFreshNumberingGives) {
    const Model& m = model();
    expectCurrent("the start");
    const float atStart = count();
    ASSERT_GT(atStart, 2);
    ASSERT_EQ(m.ScoreGrid.code(14, Row::BarRow, 0), CellCode::BarLine);

    // The blank eraser on the empty rows of a bar line takes it away.
    button("a29")->trigger();
    clickCell(0, 14, 28);
    ASSERT_EQ(m.ScoreGrid.code(14, Row::BarRow, 0), 0);
    EXPECT_EQ(count(), atStart - 1);
    expectCurrent("the eraser");

    button("a53")->trigger();  // undo
    ASSERT_EQ(m.ScoreGrid.code(14, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_EQ(count(), atStart);
    expectCurrent("the undo");

    button("a54")->trigger();  // redo
    EXPECT_EQ(count(), atStart - 1);
    expectCurrent("the redo");

    // A note, copied with its column into all parts of the next line.
    button("a31")->trigger();
    clickCell(0, 4, 23);
    button("a25")->trigger();
    clickCell(0, 4, 23);
    clickCell(0, 8, 23);
    button("a49")->trigger();
    clickCell(1, 10, 23);
    ASSERT_EQ(m.ScoreGrid.code(10, Row::Melody, 1), CellCode::Note);
    expectCurrent("the paste");

    // Saved, a new score, the saved one opened again.
    const float saved = count();
    const QString path = xdg.path() + QStringLiteral("/markers.mjp");
    files->scriptSave(path);
    menu("CXWJ")->trigger();
    menu("opennew")->trigger();
    expectCurrent("the new score");
    files->scriptOpen(path);
    menu("m12")->trigger();
    EXPECT_EQ(count(), saved);
    expectCurrent("the open");

    // Converted to two parts: the lines move, and only the second part's count.
    menu("ytor")->trigger();
    ASSERT_EQ(m.Settings.whole(S::VoiceCount), 2);
    expectCurrent("the conversion to two parts");
    EXPECT_EQ(files->unexpected(), 0);
}

TEST_F(MarkerNumbering, ThePointerOverThePageAndRepaintsNumberNothing) {
    const Model& m = model();
    services().Drawwn(0);
    const int64_t numberings = m.MarkerNumbering.numberings;
    const QPointF px(ColumnToX(20, 0) / 15.0, LayerToY(23, 0) / 15.0);
    QMouseEvent move(QEvent::MouseMove, px, page()->mapToGlobal(px), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page(), &move);
    services().Drawwn(0);
    services().Drawwn(20);
    EXPECT_EQ(m.MarkerNumbering.numberings, numberings);
}

}  // namespace
