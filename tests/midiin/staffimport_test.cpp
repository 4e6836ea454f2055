/*
 * Exercises the import of staff files into the numbered score at three depths: the conversion
 * alone on a hand-filled staff array, a whole generated file through LoadStaffFile, and the runs
 * started by the command-line tool and the menu command. Inputs are mostly built from Cell
 * records, and results are read from the global model. That model outlives a single import, so a
 * test with several cases calls SetUp again where it needs a clean start.
 */
#include "midiin/staffimport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/settings_index.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/prompts.h"
#include "platform/dialogs.h"
#include "editing/filecommands.h"
#include <QFileInfo>

using namespace lumi;

namespace {

// The fields stand in the order staffFile writes them to a record. In these tests code -1 is a
// note, 8 a sharp and 20 a rest; 7 is a mark that follows its note.
struct Cell {
    int column, row, pitch, value, code, line;
};

// A staff file of one system: the header the import reads, then the cells.
QByteArray staffFile(const std::vector<Cell>& cells, int voices = 1, const char* version = "wxp#2.0",
                     double lastLine = 0, std::vector<int> drums = {}) {
    ItemWriter w;
    w.str(QString::fromLatin1(version)).endLine();
    w.str(QStringLiteral("標題")).str(QStringLiteral("版權")).str(QStringLiteral("附加")).endLine();
    w.single(static_cast<float>(voices)).single(0).single(96).single(0).single(4).single(4);
    w.number(lastLine).str(QStringLiteral("作曲")).str(QStringLiteral("作詞")).str(QString()).single(0);
    for (int i = 0; i < 16; ++i) w.single(0);
    w.endLine();
    // The loop includes voices itself, so there is one more part record than the header's count: a
    // count of 1 writes records 0 and 1.
    for (int k = 0; k <= voices; ++k) {
        const bool drum = std::find(drums.begin(), drums.end(), k) != drums.end();
        w.single(0).single(100).single(0).single(0).single(drum ? 1 : 0).endLine();
    }
    for (int c = 0; c < 16; ++c) w.single(64);
    w.endLine();
    // The texts run from 0 to lastLine inclusive, so a last line of 1 gives two. The refusal cases
    // with 3e9 and 1e7 keep version 2.0, which skips this loop; an int counter could never reach
    // 3e9.
    if (QLatin1String(version) == QLatin1String("wxp#2.5"))
        for (int l = 0; l <= lastLine; ++l) w.str(QStringLiteral("歌詞%1").arg(l)).endLine();
    for (const Cell& c : cells)
        w.integer(c.column).integer(c.row).integer(c.pitch).integer(c.value).integer(c.code).integer(c.line).endLine();
    return w.bytes();
}

class StaffImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        boxes = std::make_shared<ScriptedPrompts>();
        setPrompts(boxes);
    }
    QString write(const QByteArray& bytes) {
        // SetUp does not reset the counter, so repeated writes in one test become s1.mus, s2.mus
        // and so on, and none replaces an earlier input.
        const QString p = dir.filePath(QStringLiteral("s%1.mus").arg(++files));
        writeFileAtomic(p, bytes);
        return p;
    }
    // The staff array as the reader leaves it, converted without the re-layout.
    void convert(const std::vector<Cell>& cells, int voices = 1, std::vector<int> drums = {}) {
        Model& m = model();
        m.ColumnLimit = 81;
        m.FirstColumn = 2;
        m.FirstNoteColumn = 9;
        m.Settings[S::VoiceCount] = static_cast<float>(voices);
        m.Settings[S::LastLine] = 0;
        for (int d : drums) m.Settings[S::DrumFlag(d)] = 1;
        StaffArray().create(20);
        for (const Cell& c : cells) {
            StaffCell& s = StaffArray().at(c.column, c.row, c.line);
            s.Pitch = static_cast<uint8_t>(c.pitch);
            s.NoteValue = static_cast<uint8_t>(c.value);
            s.Code = static_cast<int16_t>(c.code);
            // Row 36 counts the cells put into a column, whatever their code. Three notes in
            // column 20 leave 3 there, and the column test expects that count in the score grid
            // too.
            ++StaffArray().at(c.column, 36, c.line).Code;
        }
        ConvertStaffToJianpu();
    }
    const ScoreCell& at(int c, int r) { return model().ScoreGrid.get(c, r, 0); }
    QTemporaryDir dir;
    int files = 0;
    std::shared_ptr<ScriptedPrompts> boxes;
};

}  // namespace

TEST_F(StaffImportTest, PitchesBecomeDegreesWithTheirOctaveMarksInTheKey) {
    struct Case {
        int pitch;
        int sharps;  // code-8 cells in the line head
        // Degree d is bit d - 1. In C, pitch 67 is a plain 5 (1 << 4), 72 a 1 with mark 60 for the
        // octave above, and 55 a 5 with mark 61 for the octave below.
        int degreeBit;
        int octaveMark;  // 0: none
    };
    const Case cases[] = {
        {67, 0, 1 << 4, 0}, {72, 0, 1 << 0, 60}, {55, 0, 1 << 4, 61},  // C
        {66, 1, 1 << 6, 61}, {65, 1, 1 << 0, 61},                       // G: below its tonic
        {69, 3, 1 << 0, 0},                                             // A, three sharps
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Cell> cells;
        // The sharps take columns 3, 4 and 5, ahead of the first note column 9, so they count as
        // the key: three of them make A the tonic, and pitch 69 becomes a plain 1.
        for (int i = 0; i < c.sharps; ++i) cells.push_back({3 + i, 20 - i, 0, 0, 8, 0});
        cells.push_back({20, 23, c.pitch, 4, -1, 0});
        convert(cells);
        EXPECT_EQ(at(20, 23).Degree, c.degreeBit) << c.pitch << " with " << c.sharps << " sharps";
        EXPECT_EQ(at(20, 23).Code, -1);
        EXPECT_EQ(at(20, 22).Code, c.octaveMark) << c.pitch;
        EXPECT_EQ(at(2, 5).Code, 19) << "the line's key mark";
    }
}

TEST_F(StaffImportTest, ColumnsOfNotesMarksAndDrums) {
    // Three notes of one column go to the top three bands, highest staff row first.
    convert({{20, 10, 60, 4, -1, 0}, {20, 30, 64, 16, -1, 0}, {20, 20, 62, 8, -1, 0},
             {19, 30, 0, 0, 8, 0}, {17, 20, 0, 0, 8, 0}, {21, 10, 0, 0, 7, 0}, {25, 5, 70, 2, 20, 0}});
    // The digit rows of the three bands are 23, 17 and 11. Staff rows 30, 20 and 10 fill them in
    // that order, although the input lists row 10 first.
    EXPECT_EQ(at(20, 23).Degree, 1 << 2) << "64 is 3";
    EXPECT_EQ(at(20, 17).Degree, 1 << 1);
    EXPECT_EQ(at(20, 11).Degree, 1 << 0);
    // The row above each digit holds its value lines: value 16 gives 65, 8 gives 64 and 4 leaves
    // the row empty.
    EXPECT_EQ(at(20, 24).Code, 65) << "a sixteenth gets two lines";
    EXPECT_EQ(at(20, 12).Code, 0) << "a quarter gets none";
    EXPECT_EQ(at(20, 18).Code, 64);
    EXPECT_EQ(at(19, 23).Code, 8) << "a sharp one column left is copied into the note's row";
    EXPECT_EQ(at(17, 17).Code, 0) << "three columns left it is not";
    EXPECT_EQ(at(21, 11).Code, 7) << "a mark that follows";
    EXPECT_EQ(at(25, 23).Degree, 128) << "a rest";
    EXPECT_EQ(at(25, 24).Code, 67);
    EXPECT_EQ(at(20, 36).Code, 3);

    // A percussion part: the staff row decides, with a sharp before the digit.
    SetUp();
    // The pitch is 0 and says nothing: with part 0 flagged as drum, staff row 23 alone yields the
    // digit 1 and the sharp in the column before it.
    convert({{20, 23, 0, 4, -1, 0}}, 1, {0});
    EXPECT_EQ(at(20, 23).Degree, 1 << 0);
    EXPECT_EQ(at(19, 23).Code, 8);
}

TEST_F(StaffImportTest, AWholeFileIsReadConvertedAndReLaid) {
    const QString p = write(staffFile({{20, 23, 67, 4, -1, 0}, {30, 23, 72, 8, -1, 0}}, 1, "wxp#2.5", 1));
    const StaffImport r = LoadStaffFile(p);
    ASSERT_EQ(r.result, StaffImportResult::Imported) << r.message.toStdString();
    Model& m = model();
    EXPECT_EQ(m.ColumnLimit, 57);
    EXPECT_EQ(m.WorkTitle, QStringLiteral("標題"));
    EXPECT_EQ(m.ComposerText, QStringLiteral("作曲"));
    EXPECT_EQ(m.lineText(1), QStringLiteral("歌詞1"));
    EXPECT_EQ(m.SettingsMarkers[0].OwnSettings(), 1);
    EXPECT_EQ(m.SettingsMarkers[0].Tempo(), 96);
    std::vector<int> degrees;
    // The re-layout may move notes to other columns, so the scan gathers the digits from left to
    // right and only their order is compared.
    for (int c = m.FirstNoteColumn; c < m.ColumnLimit; ++c)
        if (m.ScoreGrid.code(c, 23, 0) == -1) degrees.push_back(m.ScoreGrid.get(c, 23, 0).Degree);
    EXPECT_EQ(degrees, (std::vector<int>{1 << 4, 1 << 0}));

    // Without "wxp#2.5" no line texts are read: the cells follow the pans.
    SetUp();
    const StaffImport plain = LoadStaffFile(write(staffFile({{20, 23, 67, 4, -1, 0}})));
    EXPECT_EQ(plain.result, StaffImportResult::Imported);
}

TEST_F(StaffImportTest, BadFilesAreRefusedAndLeaveTheScoreAlone) {
    model().WorkTitle = QStringLiteral("我的樂曲");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray cut = staffFile({});
    cut.truncate(cut.size() / 2);
    // 3e9 does not fit a 32-bit int, but 1e7 does and must be refused as well, so guarding the
    // conversion alone would not pass.
    const Case cases[] = {
        {"not a staff file", QByteArray("\"mus#1\",\"x\"\r\n")},
        {"no parts", staffFile({}, 0)},
        {"too many parts", staffFile({}, 300)},
        {"a huge last line", staffFile({}, 1, "wxp#2.0", 3e9)},
        {"a last line of 1e7", staffFile({}, 1, "wxp#2.0", 1e7)},
        {"a header cut short", cut},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        const StaffImport r = LoadStaffFile(write(c.bytes));
        EXPECT_EQ(r.result, StaffImportResult::Refused) << c.what;
        EXPECT_FALSE(r.message.isEmpty()) << c.what;
        // The title is set once before the loop and not restored between cases, so a refused file
        // that touched it would show here.
        EXPECT_EQ(model().WorkTitle, QStringLiteral("我的樂曲")) << c.what;
    }
    // A bad cell record ends the cells; what came before is imported and the user told.
    const StaffImport r = LoadStaffFile(write(staffFile({{20, 23, 67, 4, -1, 0}, {999, 23, 67, 4, -1, 0},
                                                          {30, 23, 72, 4, -1, 0}})));
    EXPECT_EQ(r.result, StaffImportResult::CutShort);
    EXPECT_FALSE(r.message.isEmpty());
}

TEST_F(StaffImportTest, TheToolImportsAndSaves) {
    const QString in = write(staffFile({{20, 23, 67, 4, -1, 0}}));
    const QString out = dir.filePath(QStringLiteral("out.mjp"));
    QProcess tool;
    tool.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("importmus"), in, out});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    // The import ran in another process, so this model can get the title only from the saved file.
    Newclear();
    EXPECT_EQ(LoadMus(out), LoadResult::Loaded);
    EXPECT_EQ(model().WorkTitle, QStringLiteral("標題"));

    QProcess bad;
    bad.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("importmus"), write(QByteArray("junk")), out});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 1);
}

TEST_F(StaffImportTest, TheMenuCommandNamesTheScoreButAPlainSaveAsksForANewName) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    setDialogs(dialogs);
    const QString in = write(staffFile({{20, 23, 67, 4, -1, 0}}));
    const QByteArray before = [&] {
        QByteArray b;
        readWholeFile(in, &b);
        return b;
    }();
    dialogs->scriptOpen(in);
    调五线谱_Click();
    EXPECT_EQ(model().ScoreFileName, QFileInfo(in).absoluteFilePath());
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
    // The save asks for a score file name instead of writing over the staff file.
    dialogs->scriptCancel(DialogKind::SaveFile);
    // With the name dialog cancelled the save returns false, and the staff file must keep its
    // bytes.
    EXPECT_FALSE(M14_Click());
    QByteArray after;
    readWholeFile(in, &after);
    EXPECT_EQ(after, before);
    // A refused file leaves the score as it was.
    model().WorkTitle = QStringLiteral("留下");
    dialogs->scriptOpen(write(QByteArray("\"nope\"")));
    调五线谱_Click();
    EXPECT_EQ(model().WorkTitle, QStringLiteral("留下"));
    EXPECT_EQ(dialogs->unexpected(), 0);
    // SetUp replaces only the prompts, so the dialogs are taken down here. The checks above are
    // EXPECT, not ASSERT, so a failed one still reaches this line.
    setDialogs(nullptr);
}
