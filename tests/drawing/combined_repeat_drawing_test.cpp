// The combined repeat sign ":|:" (code 249) on the page after a compile: the
// compiler's repeat numbers stay out of the bar check the drawing reads, so
// a sign closing a full bar is drawn whole and black while the duration
// check is on, and one closing a bar that does not add up is drawn red.
#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "playback/compiler.h"

#include <QRegularExpression>

using namespace lumi;

namespace {

struct Stroke {
    double x;
    int width;
    QString colour;
};

std::vector<Stroke> barStrokesNear(const RecordingSurface& s, double x) {
    static const QRegularExpression re(QStringLiteral("^line (\\S+) (\\S+) (\\S+) (\\S+) w(\\d+) c(\\S+)$"));
    std::vector<Stroke> out;
    for (const QString& l : s.log()) {
        const auto m = re.match(l);
        if (!m.hasMatch() || m.captured(1) != m.captured(3)) continue;
        const double lx = m.captured(1).toDouble();
        if (lx >= x && lx <= x + 100) out.push_back({lx - x, m.captured(5).toInt(), m.captured(6)});
    }
    return out;
}

TEST(CombinedRepeatDrawing, AFullBarsSignIsWholeAndBlackAfterTheDurationCheck) {
    RecordingSurface& win = startDrawing();
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::BeatsPerBar] = 1;
    s[S::BeatUnit] = 4;
    s[S::Tempo] = 100;
    fillSettingsRecord0FromSettings(true);
    // 1 :|: 2 :|: 3 3_ :|: 4   in 1/4: the first two signs close full bars, the
    // third one of a beat and a half.
    for (int c : {8, 12, 16, 17, 21}) putCell(c, Row::Melody, 0, CellCode::Note, 1);
    putCell(17, Row::Melody + 1, 0, CellCode::DurationLine1);
    for (int c : {10, 14, 19}) putCell(c, Row::BarRow, 0, 249);
    Drawwn(0);
    // The duration-check command: switch on, compile, repaint.
    s[S::DurationCheck] = 1;
    CompilePlayback();
    ASSERT_EQ(m.ScoreGrid.get(14, Row::BarRow, 0).RepeatEndNumber, 2) << "compiled as the second repeat end";
    win.clearLog();
    Drawwn(0);

    for (int c : {10, 14, 19}) {
        const std::vector<Stroke> got = barStrokesNear(win, ColumnToX(c, 0));
        ASSERT_EQ(got.size(), 3u) << "column " << c << ": the thin line, the thick one and the thin one after it";
        const double dx[] = {0, 50, 70};
        const int widths[] = {1, 2, 1};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].x, dx[i]) << "column " << c;
            EXPECT_EQ(got[i].width, widths[i]) << "column " << c;
            EXPECT_EQ(got[i].colour.toStdString(), c == 19 ? "#ff0000" : "#000000") << "column " << c;
        }
    }
}

}  // namespace
