// The live and window verbs end to end: how a played sequence is checked
// without a keyboard.
#include "midiin_test_support.h"

#include "model/scorefile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace midiintest {
namespace {

// The tool runs as a separate process, so a test judges it by exit code, error text and the files
// left in dir_. Saved scores are loaded back into this process, where the inherited cell helpers
// can read them.
class LiveToolTest : public ConverterTest {
protected:
    // Returns -1 after a crash. The tool's home lies inside dir_, apart from the user's own, and
    // the offscreen platform needs no display.
    int tool(const QStringList& args, QByteArray* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMISCORE_HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMI_TOOL), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (err) *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString path(const char* n) { return dir_.filePath(QString::fromLatin1(n)); }
    // The ASSERT ends this helper alone, not the calling test. Leaving the scope closes the file,
    // so the text is written before the tool starts.
    void write(const char* n, const QByteArray& text) {
        QFile f(path(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A new score at tempo 60 in G.
    void score() {
        S(S::Tempo) = 60;
        S(S::ScoreKey) = 9;
        Dopuhao(0, 0, 0);
        ASSERT_TRUE(SaveMus(path("in.mjp")));
    }
    // Starts from a cleared model, so that what a test reads comes from the file and not from
    // score().
    void load(const char* n) {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        ASSERT_EQ(LoadMus(path(n)), LoadResult::Loaded);
    }
    QTemporaryDir dir_;
};

// At tempo 60 a beat is 1000 ms and takes four columns. The 700 ms G counts as a quarter, the
// chord released at 1500 as an eighth of two columns, the 2000 ms G as a half of eight: notes
// start at c, c + 4, c + 6 and c + 14.
TEST_F(LiveToolTest, ReplaysTheEventsFromTheEntryPositionAndSaves) {
    score();
    write("ev.txt",
          "# G, then A and C together, then a long high G\n"
          "0 on 67 100\n700 off 67 0\n"
          "\n"
          "1000 on 69 90\n1020 on 72 90\n1500 off 69 0\n1500 off 72 0\n"
          "2000 on 79 100\n4000 off 79 0\n"
          "4100 on 66 100\n4110 off 66 0\n");
    QByteArray err;
    ASSERT_EQ(tool({QStringLiteral("live"), path("in.mjp"), path("ev.txt"), path("out.mjp")}, &err), 0) << err.toStdString();
    load("out.mjp");
    const int c = first();
    EXPECT_EQ(cell(c, 23).Degree, 1);
    EXPECT_EQ(code(c, 24), 0);
    EXPECT_EQ(cell(c + 4, 23).Degree, 2);
    EXPECT_EQ(cell(c + 4, 17).Degree, 8);
    EXPECT_EQ(code(c + 4, 24), CellCode::DurationLine1);
    EXPECT_EQ(cell(c + 6, 23).Degree, 1);
    EXPECT_EQ(code(c + 6, 22), CellCode::OctaveUp1);
    EXPECT_EQ(code(c + 6, 24), CellCode::Dash1);
    // Degree has one bit per scale step: F sharp is the seventh in G, so 1 << 6 = 64.
    EXPECT_EQ(cell(c + 14, 23).Degree, 64);
    EXPECT_EQ(code(c + 14, 22), CellCode::OctaveDown1);
}

TEST_F(LiveToolTest, StartsWhereItIsToldAndRejectsBadEventFiles) {
    score();
    write("ev.txt", "0 on 60 100\n700 off 60 0\n");
    ASSERT_EQ(tool({QStringLiteral("live"), path("in.mjp"), path("ev.txt"), path("out.mjp"), QStringLiteral("--column"),
                    QStringLiteral("10"), QStringLiteral("--row"), QStringLiteral("2")}),
              0);
    load("out.mjp");
    EXPECT_EQ(cell(10, 23, 2).Degree, 8);  // C is the fourth degree in G
    // In turn: no velocity, an unknown verb, a time running backwards, a time that is no number.
    // Each must name the file and leave no score behind.
    for (const char* text : {"0 on 60\n", "0 hold 60 100\n", "500 on 60 100\n100 off 60 0\n", "x on 60 100\n"}) {
        write("bad.txt", text);
        QByteArray err;
        EXPECT_EQ(tool({QStringLiteral("live"), path("in.mjp"), path("bad.txt"), path("bad.mjp")}, &err), 1) << text;
        EXPECT_TRUE(err.contains("bad.txt:")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.mjp")));
    }
    // Out-of-range keys and velocities are dropped, as from a device.
    write("range.txt", "0 on 200 100\n10 on 60 300\n20 on 62 100\n720 off 62 0\n");
    // Only the D survives; it takes the first column, and the empty cell four columns on shows
    // that nothing followed it.
    ASSERT_EQ(tool({QStringLiteral("live"), path("in.mjp"), path("range.txt"), path("range.mjp")}), 0);
    load("range.mjp");
    EXPECT_EQ(cell(first(), 23).Degree, 16);  // D, the fifth in G
    EXPECT_EQ(code(first() + 4, 23), 0);
    EXPECT_NE(tool({QStringLiteral("live"), path("in.mjp"), path("ev.txt")}), 0);
}

// A window that waited for its user would run into the 60 second limit of tool().
TEST_F(LiveToolTest, DrawsTheDeviceChooserWithoutWaiting) {
    ASSERT_EQ(tool({QStringLiteral("window"), QStringLiteral("frmDevCap"), path("dev.png")}), 0);
    const QImage picture(path("dev.png"));
    EXPECT_EQ(picture.size(), QSize(207, 139));
    ASSERT_EQ(tool({QStringLiteral("window"), QStringLiteral("NEWmidiin"), path("rec.png")}), 0);
}

}  // namespace
}  // namespace midiintest
