// A change point in the exported file: `lumitool export` writes its program
// change and tempo at the bar line in every track, tie or no tie over it, and
// gives every note the velocity `lumitool compile` gives it for the player.
// The file is read back by Debian's python3-mido.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/linemaps.h"
#include "model/scorefile.h"
#include "playback_test_support.h"

#include <map>

using namespace lumi;

namespace {

// Per track: its program changes and tempi with their ticks, and its notes'
// velocities in order.
const char* const kEventsScript = R"PY(
import sys, mido
f = mido.MidiFile(sys.argv[1])
for i, tr in enumerate(f.tracks[1:], 1):
    now, out, vel = 0, [], []
    for m in tr:
        now += m.time
        if m.type == 'set_tempo': out.append('tempo=%d@%d' % (m.tempo, now))
        elif m.type == 'program_change': out.append('program=%d@%d' % (m.program, now))
        elif m.type == 'note_on' and m.velocity > 0: vel.append('%d' % m.velocity)
    print('track', i, ' '.join(out), '|', ' '.join(vel))
)PY";

QString run(const QString& program, const QStringList& args, const QTemporaryDir& dir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The velocities `lumitool compile` gives the sounding notes of each part, in column order.
std::map<int, QStringList> compiledVelocities(const QString& out, int parts) {
    std::map<int, QStringList> v;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() != 8 || w[0] != QLatin1String("note") || w[7] == QLatin1String("0")) continue;
        v[w[1].toInt() % parts + 1] << w[7];
    }
    return v;
}

struct Tie {
    int part;        // 1 or 2
    int16_t before;  // duration mark of the last note of bar 2 (0 a quarter, Dash1 a half)
    int16_t after;   // of the first note of bar 3
};

struct Case {
    const char* name;
    std::vector<Tie> ties;
};

}  // namespace

TEST(ChangePointExport, ProgramAndTempoAtTheBarLineAndTheVelocitiesOfThePlayer) {
    constexpr int kBar3 = 2 * 384;  // two bars of 4/4
    const Case cases[] = {
        {"no tie", {}},
        {"a quarter tied over the bar line in part 1", {{1, 0, 0}}},
        {"in part 1 a quarter tied to a half, in part 2 a half tied to a quarter",
         {{1, 0, CellCode::Dash1}, {2, CellCode::Dash1, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        test::Score sc;
        Model& m = model();
        SettingsArray& s = m.Settings;
        s[S::VoiceCount] = 2;
        s[S::LastLine] = 1;
        s[S::PartProgram(0)] = s[S::PartProgram(1)] = 40;
        sc.settings(4, 4, 90);
        m.SettingsMarkers[0].PartLevels(1) = 60;
        // Three bars of four quarters in both parts; a tie's half note takes
        // the place of the bar's last two quarters.
        for (int l : {0, 1}) {
            for (int c : {3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16}) sc.note(c, 1, 0, l);
            for (int c : {7, 12, 17}) sc.sign(c, CellCode::BarLine, l);
        }
        for (const Tie& t : k.ties) {
            const int l = t.part - 1;
            const int start = t.before == CellCode::Dash1 ? 10 : 11;
            if (t.before == CellCode::Dash1) {
                sc.put(10, Row::Melody + 1, l, CellCode::Dash1);
                for (int r : {Row::Melody, Row::FillCounter}) sc.cell(11, r, l) = ScoreCell{};
            }
            if (t.after == CellCode::Dash1) {
                sc.put(13, Row::Melody + 1, l, CellCode::Dash1);
                for (int r : {Row::Melody, Row::FillCounter}) sc.cell(14, r, l) = ScoreCell{};
            }
            sc.cell(start, Row::Melody, l).Text = QStringLiteral("延音头");
            sc.cell(13, Row::Melody, l).Text = QStringLiteral("延音尾");
        }
        s[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        const int point = static_cast<int>(sc.cell(12, Row::BarRow, 1).Duration);
        ASSERT_GT(point, 0);
        SettingsRecord& r = m.SettingsMarkers[point];
        r = m.SettingsMarkers[0];
        r.Tempo() = 60;
        r.PartPrograms(0) = r.PartPrograms(1) = 73;
        r.PartLevels(0) = r.PartLevels(1) = 100;
        // What the last marker leaves in Settings when the score is saved.
        s[S::Tempo] = 60;
        s[S::PartLevel(1)] = 100;
        const QString score = dir.filePath(QStringLiteral("points.mjp"));
        const QString midi = dir.filePath(QStringLiteral("points.mid"));
        ASSERT_TRUE(SaveMus(score));

        run(QStringLiteral(LUMI_TOOL), {QStringLiteral("export"), score, midi}, dir);
        const QString read =
            run(QStringLiteral(LUMI_DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kEventsScript), midi}, dir);
        const std::map<int, QStringList> compiled =
            compiledVelocities(run(QStringLiteral(LUMI_TOOL), {QStringLiteral("compile"), score}, dir), 2);
        const QStringList tracks = read.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(tracks.size(), 2) << read.toStdString();
        for (int t = 1; t <= 2; ++t) {
            SCOPED_TRACE(t);
            const QStringList halves = tracks[t - 1].split(QStringLiteral(" | "));
            ASSERT_EQ(halves.size(), 2) << tracks[t - 1].toStdString();
            // The prologue's program, point 0 at the score's first bar sign
            // (on the first part's line), then point 2 at bar 3.
            const QString start = t == 1 ? QStringLiteral(" program=40@0 tempo=666667@0") : QString();
            EXPECT_EQ(halves[0].toStdString(), QStringLiteral("track %1 program=40@0%2 program=73@%3 tempo=1000000@%3")
                                                   .arg(t)
                                                   .arg(start)
                                                   .arg(kBar3)
                                                   .toStdString());
            EXPECT_EQ(halves[1].split(QLatin1Char(' ')), compiled.at(t)) << "export and player give other velocities";
        }
    }
}
