// lumitool edit end to end: the kept scripts of tests/data/edit run on the
// offscreen main window, and the saved scores hold what a user would have made.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"

#include <vector>

using namespace lumi;

namespace {

// The degrees used in the expectations are single bits (1, 2, 4, 16, 32, 128), so a note is
// checked by value and not by its place in the scale.
struct Note {
    int line, column;
    int degree;  // 0: the cell of row 23 is empty
};

class EditVerb : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so each body may count on a readable
    // in.mjp written by the tool itself.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(tool({QStringLiteral("newscore"), path("in.mjp")}), 0);
    }
    // Gives the exit code, or -1 after a crash, so a crash can match neither the expected 0 nor
    // the expected 2. out_ and err_ are replaced on each run and describe the latest call only.
    int tool(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMISCORE_HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMI_TOOL), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        out_ = p.readAllStandardOutput();
        err_ = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Runs a kept script on a new score and reads the result back.
    int edit(const char* script) {
        // Input and output are different files, so a second edit() in the same test starts from
        // the blank score again, not from the first result.
        const int rc = tool({QStringLiteral("edit"), path("in.mjp"),
                             QStringLiteral(LUMI_TEST_DATA "/edit/") + QString::fromLatin1(script), path("out.mjp")});
        // The tool's own code is passed on; 100 means that the run succeeded but its saved file
        // could not be loaded.
        if (rc != 0) return rc;
        // The file is read into this process's global model. The model is set up afresh before the
        // load, so that an earlier result cannot satisfy the checks on a later one.
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        return LoadMus(path("out.mjp")) == LoadResult::Loaded ? 0 : 100;
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Takes column, row, line, while a Note lists its line first.
    static const ScoreCell& at(int c, int r, int l) { return model().ScoreGrid.get(c, r, l); }
    // A degree of 0 only demands an empty melody cell. Other notes also need a positive fill
    // counter in their column.
    void expectNotes(const std::vector<Note>& notes) {
        for (const Note& n : notes) {
            const ScoreCell& c = at(n.column, Row::Melody, n.line);
            if (n.degree == 0) {
                EXPECT_EQ(c.Code, 0) << "line " << n.line << " column " << n.column;
            } else {
                EXPECT_EQ(c.Code, CellCode::Note) << "line " << n.line << " column " << n.column;
                EXPECT_EQ(c.Degree, n.degree) << "line " << n.line << " column " << n.column;
                EXPECT_GT(at(n.column, Row::FillCounter, n.line).Code, 0) << "line " << n.line << " column " << n.column;
            }
        }
    }

    QTemporaryDir dir_;
    QByteArray out_, err_;
};

TEST_F(EditVerb, AMelodyWithItsMarksAndTheGroupingStatus) {
    ASSERT_EQ(edit("melody.txt"), 0) << err_.toStdString();
    expectNotes({{0, 4, 1}, {0, 6, 2}, {0, 8, 4}, {0, 10, 16}, {0, 12, 32}, {0, 14, 128}});
    EXPECT_EQ(at(10, Row::DurationMarks, 0).Code, CellCode::DurationLine1);
    EXPECT_EQ(at(12, 22, 0).Code, CellCode::OctaveUp1);
    EXPECT_EQ(at(8, 22, 0).Code, 0) << "the octave button was released again";
    // Five and a half beats in a bar of four: the grouping says so on the status bar.
    EXPECT_TRUE(out_.contains("status: " "\xE6\x9C\xAC\xE5\xB0\x8F\xE7\xAF\x80\xE7\x9A\x84")) << out_.toStdString();
    const ScoreCell& text = at(20, 12, 0);
    EXPECT_EQ(text.Code, CellCode::TextCell);
    // Compares the beginning only; what follows the second ~ is left open.
    EXPECT_TRUE(text.Text.str().startsWith(QStringLiteral("你好~世界~"))) << text.Text.str().toStdString();
    EXPECT_GT(text.Aux, 0);
}

TEST_F(EditVerb, EraseThenUndoTheBarLineErasure) {
    ASSERT_EQ(edit("erase.txt"), 0) << err_.toStdString();
    // The gap at column 6 stays: erasing does not pull the note at column 8 forward.
    expectNotes({{0, 4, 1}, {0, 6, 0}, {0, 8, 4}});
    EXPECT_EQ(at(6, 22, 0).Code, 0) << "the erased note's octave dot went with it";
    EXPECT_EQ(at(14, Row::BarRow, 0).Code, CellCode::BarLine) << "one undo gave the bar line back";
}

TEST_F(EditVerb, UndoThirtyAndRedoThirty) {
    std::vector<Note> all;
    for (int c = 4; c <= 56; c += 2) all.push_back({0, c, 1});
    for (int c = 4; c <= 12; c += 2) all.push_back({1, c, 1});
    ASSERT_EQ(edit("undoredo30.txt"), 0) << err_.toStdString();
    expectNotes(all);

    ASSERT_EQ(edit("undo30.txt"), 0) << err_.toStdString();
    for (size_t i = 2; i < all.size(); ++i) all[i].degree = 0;
    expectNotes(all);  // the ring holds thirty steps: the first two notes stay
}

TEST_F(EditVerb, CopyAndPasteABlock) {
    ASSERT_EQ(edit("copypaste.txt"), 0) << err_.toStdString();
    expectNotes({{0, 4, 1}, {0, 6, 2}, {0, 8, 4}, {1, 10, 1}, {1, 12, 2}, {1, 14, 4}});
}

TEST_F(EditVerb, ShiftMakesRoomInAllParts) {
    ASSERT_EQ(edit("shift.txt"), 0) << err_.toStdString();
    // Column 4 is checked as empty so that a shift which copies instead of moving fails.
    expectNotes({{0, 4, 0}, {0, 5, 1}, {0, 7, 2}});
}

TEST_F(EditVerb, AScriptLineItCannotReadEndsTheRunWithoutSaving) {
    QFile bad(path("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("tool a31\nfrobnicate 3\n");
    bad.close();
    EXPECT_EQ(tool({QStringLiteral("edit"), path("in.mjp"), path("bad.txt"), path("out.mjp")}), 2);
    EXPECT_TRUE(err_.contains("bad.txt:2:")) << err_.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.mjp")));
    EXPECT_EQ(tool({QStringLiteral("edit"), path("in.mjp"), path("bad.txt")}), 2) << "usage";
}

}  // namespace
