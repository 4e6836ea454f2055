/*
 * Gives the layout tests a blank score in a known state, scripted answers for message boxes and
 * dialogs, and a temporary folder for files. Tests fill the model with fillScore and examine it in
 * the process, or save it with writeScore and pass the file to the command-line tool. The tool
 * runs as a process of its own, so it sees only what was saved. The model is global and is rebuilt
 * before each test.
 */
#pragma once

#include "layout/pagesetup.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/prompts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test starts from a fresh start's model with the page layout's
// services, scripted boxes and dialogs.
class LayoutTest : public ::testing::Test {
protected:
    // The order matters: the model is reset and the services, boxes and dialogs are in place
    // before the tables, the globals and finally the new score are set up on top of them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        lumi::Fonts::registerMusicFonts();
        lumi::resetModel();
        // The page setup window is global too, and one left by an earlier test would carry its
        // choices over.
        lumi::unloadSeZiWindow();
        lumi::setServices(std::make_shared<lumi::LayoutServices>());
        boxes = std::make_shared<lumi::ScriptedPrompts>();
        lumi::setPrompts(boxes);
        files = std::make_shared<lumi::ScriptedDialogs>();
        lumi::setDialogs(files);
        lumi::InitMessageTable();
        lumi::InitGlobals();
        lumi::Newclear();
    }
    void TearDown() override {
        lumi::unloadSeZiWindow();
        lumi::setServices(nullptr);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A score of `lines` lines, each with a run of notes and bar lines, a
    // composer, and a lyric line.
    static void fillScore(int lines) {
        using namespace lumi;
        Model& m = model();
        // LastLine is an index, so 16 lines give 15.
        m.Settings[S::LastLine] = static_cast<float>(lines - 1);
        // The grid must have the lines before cells are written into them.
        ensureGridLines(lines + 16);
        for (int l = 0; l < lines; ++l) {
            m.lineText(l) = QStringLiteral("歌詞第%1行").arg(l + 1);
            for (int c = m.FirstNoteColumn; c < m.ColumnLimit - 1; c += 2) {
                ScoreCell& n = m.ScoreGrid(c, Row::Melody, l);
                n.Code = CellCode::Note;
                n.Degree = static_cast<uint8_t>(1u << ((c + l) % 7));
                int filled = 1;
                // Notes take every second column, so the bar line fits in the free one between:
                // after the note in column 13 it stands in column 14.
                if (c % 12 == 1) {
                    m.ScoreGrid(c + 1, Row::BarRow, l).Code = CellCode::BarLine;
                    m.ScoreGrid(c + 1, Row::FillCounter, l).Code = 1;
                }
                m.ScoreGrid(c, Row::FillCounter, l).Code = static_cast<int16_t>(filled);
            }
        }
        m.ComposerText = QStringLiteral("作曲：張三");
    }
    QString writeScore(int lines, const QString& name = QStringLiteral("song.mjp")) {
        fillScore(lines);
        const QString p = path(name);
        EXPECT_TRUE(lumi::SaveMus(p));
        return p;
    }

    struct ToolRun {
        // Stays -1 when the program did not end normally, so a crash cannot pass for exit code 0.
        int exitCode = -1;
        QByteArray out, err;
    };
    ToolRun run(const QString& program, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A home inside the test's folder keeps the user's own settings out of the run, and the
        // offscreen platform needs no display.
        env.insert(QStringLiteral("LUMISCORE_HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        ToolRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    ToolRun tool(const QStringList& args) { return run(QStringLiteral(LUMI_TOOL), args); }
    // Pages of a PDF file, by poppler's pdfinfo.
    int pdfPages(const QString& pdf) {
        const ToolRun r = run(QStringLiteral("pdfinfo"), {pdf});
        for (const QByteArray& line : r.out.split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        // No page line in the output, as when pdfinfo could not read the file; no real count
        // equals it.
        return -1;
    }

    QTemporaryDir dir;
    std::shared_ptr<lumi::ScriptedPrompts> boxes;
    std::shared_ptr<lumi::ScriptedDialogs> files;
};
