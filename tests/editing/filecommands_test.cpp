/*
 * Checks the file commands: new, open, save, save as, the recent list and exit. Each test works in
 * a temporary folder and scripts the answers of message boxes and file dialogs before it runs a
 * command, then reads the model, the recent captions, the boxes shown and the files on disk.
 * Commands that replace the score first ask about unsaved changes, and go on only when the answer
 * and any save it leads to allow it. Several tests therefore compare the whole state before and
 * after a command that must change nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "editing/filecommands.h"
#include "model/defaults.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"

using namespace lumi;

// Readable failures: gtest finds this through QString's (global) namespace.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Lives in the unnamed namespace, so it does not clash with the type of the same name in the
// shared editing support.
struct CountingServices : ModelServices {
    int repaints = 0, partMenuChecks = 0;
    void Drawwn(int) override { ++repaints; }
    void XXSZ_Click() override { ++partMenuChecks; }
};

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitMessageTable();
        InitGlobals();
        Newclear();
        // A failed ASSERT in SetUp keeps the test body from running, so no test tries to write
        // scores without a folder.
        ASSERT_TRUE(dir.isValid());
        box = std::make_shared<ScriptedPrompts>();
        box->setAcceptOkBoxes(true);
        setPrompts(box);
        dlg = std::make_shared<ScriptedDialogs>();
        setDialogs(dlg);
        // Installed after the new score is made, so repaints during the setup are not counted.
        svc = std::make_shared<CountingServices>();
        setServices(svc);
    }
    void TearDown() override {
        setPrompts(std::make_shared<ScriptedPrompts>());
        setDialogs(std::make_shared<ScriptedDialogs>());
        setServices(std::make_shared<ModelServices>());
        // A test may have set a closer that refers to its own local variables. It must go before
        // anything could call it after the test has ended.
        setMainWindowCloser({});
    }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A score on disk whose title tells it apart; the model is left as it was.
    QString scoreFile(const char* name, const QString& title) {
        // Swaps in the title, saves the current model and puts the old title back. Apart from the
        // title, the file holds whatever the model holds at that moment.
        const QString p = path(name);
        const QString keep = model().WorkTitle;
        model().WorkTitle = title;
        // EXPECT and not ASSERT, because gtest's ASSERT returns from a void function and this one
        // returns a path.
        EXPECT_TRUE(SaveMus(p));
        model().WorkTitle = keep;
        return p;
    }
    // The score in the editor, edited and not saved.
    void editedScore(const QString& title, const QString& name = {}) {
        // Sets the three fields directly and leaves the notes alone. An empty name makes the score
        // one that has never been saved.
        model().WorkTitle = title;
        model().ScoreFileName = name;
        model().Settings[S::Modified] = 1;
    }
    static QString titleIn(const QString& p) {
        QByteArray bytes;
        // A text no test uses as a title, so a missing file shows up as a clear mismatch.
        if (!readWholeFile(p, &bytes)) return QStringLiteral("<none>");
        const QString keep = model().WorkTitle;
        // The bytes are loaded into the one shared model, and only the title is put back
        // afterwards. Check the notes and other model fields before calling this if the loaded
        // file could change them.
        loadScoreBytes(bytes);
        const QString t = model().WorkTitle;
        model().WorkTitle = keep;
        return t;
    }
    static std::vector<QString> captions() {
        std::vector<QString> c;
        // The list has five slots, 0 to 4; the recent list test also tries -1 and 5, just outside
        // it.
        for (int i = 0; i <= 4; ++i) c.push_back(model().RecentMenuCaptions[i]);
        return c;
    }
    // Meant for the end of a test: besides boxes and dialogs that were not expected, it checks
    // that no scripted dialog answer is still waiting, which would mean a command stopped too
    // early.
    void expectNoSurprises() {
        EXPECT_EQ(box->unexpected(), 0);
        EXPECT_EQ(dlg->unexpected(), 0);
        EXPECT_EQ(dlg->pending(), 0);
    }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedPrompts> box;
    std::shared_ptr<ScriptedDialogs> dlg;
    std::shared_ptr<CountingServices> svc;
};

// A free slot of the recent list carries this text rather than an empty string, so expected lists
// are built with it.
const QString kBlank = QString::fromUtf8(kEmptySlot);

TEST_F(FileCommands, SaveQuestionIsAskedOnlyForAModifiedScore) {
    // The score is unmodified after SetUp, so the result is 0 and no box appears.
    EXPECT_EQ(YesNoCancel(), 0);
    EXPECT_TRUE(box->shown().empty());
    const struct {
        PromptAnswer answer;
        int code;
    } cases[] = {{PromptAnswer::Yes, 6}, {PromptAnswer::No, 7}, {PromptAnswer::Cancel, 2}};
    // The codes 6, 7 and 2 are the Windows message box results for Yes, No and Cancel, which
    // leaves 0 free to mean that nothing was asked.
    for (const auto& c : cases) {
        model().Settings[S::Modified] = 1;
        box->script(c.answer);
        EXPECT_EQ(YesNoCancel(), c.code);
    }
    ASSERT_EQ(box->shown().size(), 3u);
    const auto& s = box->shown().front();
    EXPECT_EQ(s.text, QStringLiteral("文件已經修改，是否需要存盤?"));
    EXPECT_EQ(s.title, QStringLiteral("保存文件信息"));
    EXPECT_EQ(s.buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(s.icon, PromptIcon::Warning);
}

TEST_F(FileCommands, UnmodifiedScoreIsReplacedWithoutAQuestion) {
    const QString a = scoreFile("a.mjp", QStringLiteral("A"));
    model().WorkTitle = QStringLiteral("old");

    // The answer must be scripted before the command, because the dialog is opened and answered
    // inside the call.
    dlg->scriptOpen(a);
    M12_Click();
    EXPECT_EQ(model().WorkTitle, QStringLiteral("A"));
    EXPECT_EQ(model().ScoreFileName, a);
    EXPECT_EQ(model().RecentMenuCaptions[0], a);
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
    ASSERT_EQ(dlg->shown().size(), 1u);
    EXPECT_EQ(dlg->shown()[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(dlg->shown()[0].title, QStringLiteral("調入舊曲"));
    EXPECT_EQ(dlg->shown()[0].filter, QStringLiteral("music Files (*.mjp)|*.mjp"));
    EXPECT_EQ(dlg->shown()[0].initialName, QStringLiteral("*.mjp"));

    // Gives the new score something to clear. Without this note the check of cell 5, 23, 3 would
    // pass even if the grid were left alone.
    model().ScoreGrid(5, 23, 3).Code = CellCode::Note;
    // The open command before this may have raised both counters, so they start again from 0 for
    // the new score.
    svc->repaints = svc->partMenuChecks = 0;
    Opennew_Click();
    EXPECT_TRUE(model().ScoreFileName.isEmpty());
    EXPECT_TRUE(model().WorkTitle.isEmpty());
    EXPECT_EQ(model().ScoreGrid.code(5, 23, 3), 0);
    EXPECT_EQ(model().ScoreGrid.code(56, Row::BarRow, 0), CellCode::BarLine);
    EXPECT_EQ(model().Settings.whole(S::VoiceCount), 1);
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
    EXPECT_GE(svc->repaints, 1);
    EXPECT_GE(svc->partMenuChecks, 1);

    // The new score left the recent list as it was, so slot 0 still names the file opened above.
    KSLQM_Click(0);
    EXPECT_EQ(model().WorkTitle, QStringLiteral("A"));
    EXPECT_EQ(model().ScoreFileName, a);
    EXPECT_EQ(model().Settings.whole(S::CursorPatchInvalid), 1);
    EXPECT_TRUE(box->shown().empty());
    expectNoSurprises();
}

TEST_F(FileCommands, CancelToTheSaveQuestionChangesNothing) {
    const QString a = scoreFile("a.mjp", QStringLiteral("A"));
    // Puts a real file in slot 0. With an empty slot the recent command would change nothing
    // anyway, and Cancel would prove nothing.
    Savefilechange(a);
    const auto list = captions();
    // The three commands that replace the open score, each of which must ask first.
    const std::function<void()> commands[] = {[] { Opennew_Click(); }, [] { M12_Click(); }, [] { KSLQM_Click(0); }};
    for (const auto& run : commands) {
        // Set up again for each command, so one that did change the score cannot affect the next
        // round.
        editedScore(QStringLiteral("mine"), path("mine.mjp"));
        model().ScoreGrid(5, 23, 3).Code = CellCode::Note;
        box->script(PromptAnswer::Cancel);
        run();
        EXPECT_EQ(model().WorkTitle, QStringLiteral("mine"));
        EXPECT_EQ(model().ScoreGrid.code(5, 23, 3), CellCode::Note);
        EXPECT_EQ(model().ScoreFileName, path("mine.mjp"));
        EXPECT_EQ(model().Settings.whole(S::Modified), 1);
        EXPECT_EQ(captions(), list);
    }
    // No file dialog appeared, so the open command gave up at the question and did not go on to
    // choose a file.
    EXPECT_TRUE(dlg->shown().empty());
    // The score had a name, but Cancel must not save under it.
    EXPECT_FALSE(FileExists(path("mine.mjp")));
    expectNoSurprises();
}

TEST_F(FileCommands, YesOnAnUnnamedScoreSavesAsFirstThenGoesOn) {
    // No name is given, so Yes cannot save straight away and has to go through the save dialog.
    editedScore(QStringLiteral("mine"));
    box->script(PromptAnswer::Yes);
    dlg->scriptSave(path("b.mjp"));
    Opennew_Click();
    // titleIn puts back the title it found, so the empty title checked further down is still that
    // of the new score.
    EXPECT_EQ(titleIn(path("b.mjp")), QStringLiteral("mine"));
    EXPECT_EQ(model().RecentMenuCaptions[0], path("b.mjp"));
    // and then the new score
    EXPECT_TRUE(model().WorkTitle.isEmpty());
    EXPECT_TRUE(model().ScoreFileName.isEmpty());
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);
    ASSERT_EQ(dlg->shown().size(), 1u);
    EXPECT_EQ(dlg->shown()[0].title, QStringLiteral("存 新 文 件"));
    EXPECT_EQ(dlg->shown()[0].initialName, QStringLiteral("example.mjp"));
    expectNoSurprises();
}

// The score the user chose to keep must survive a save that did not happen.
TEST_F(FileCommands, YesFollowedByAFailedOrCancelledSaveStopsTheCommand) {
    const QString a = scoreFile("a.mjp", QStringLiteral("A"));
    Savefilechange(a);
    const std::function<void()> commands[] = {[] { Opennew_Click(); }, [] { M12_Click(); }, [] { KSLQM_Click(0); }};
    // The folder does not exist, so the save fails even for a user whom file permissions would not
    // stop.
    const QString unwritable = path("no-such-folder/mine.mjp");
    // The save fails in two ways: an unnamed score has its dialog cancelled, and a named one
    // cannot be written. With three commands each, that makes six runs.
    for (bool named : {false, true}) {
        for (const auto& run : commands) {
            editedScore(QStringLiteral("mine"), named ? unwritable : QString());
            box->script(PromptAnswer::Yes);
            if (!named) dlg->scriptCancel(DialogKind::SaveFile);
            run();
            EXPECT_EQ(model().WorkTitle, QStringLiteral("mine")) << named;
            EXPECT_EQ(model().Settings.whole(S::Modified), 1) << named;
            EXPECT_EQ(model().ScoreFileName, named ? unwritable : QString());
            // File a stays at the top, so neither the failed name nor the cancelled one got into
            // the list.
            EXPECT_EQ(model().RecentMenuCaptions[0], a);
        }
    }
    // The failed save said so, once per try, naming the missing folder.
    int failures = 0;
    // The comparison adds 1 for each matching box. The three named runs give 3; the three
    // cancelled ones show no failure, because the user chose to stop.
    for (const auto& s : box->shown()) failures += s.text == saveProblemMessage(unwritable, QString());
    EXPECT_EQ(failures, 3);
    // An open dialog here would mean the command went on after the save had failed.
    for (const auto& s : dlg->shown()) EXPECT_EQ(s.kind, DialogKind::SaveFile);
    expectNoSurprises();
}

TEST_F(FileCommands, SaveAsOntoAnExistingFile) {
    const QString old = scoreFile("old.mjp", QStringLiteral("old"));
    const QString other = scoreFile("other.mjp", QStringLiteral("other"));
    editedScore(QStringLiteral("edited"), old);

    // No keeps the old name: the next plain save writes the old file.
    dlg->scriptSave(other);
    box->script(PromptAnswer::No);
    // A false result tells callers that nothing was saved, so they can stop as well.
    EXPECT_FALSE(CXWJ_Click());
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(box->shown()[0].text, QStringLiteral("同名文件已經存在，是否需要覆蓋之"));
    EXPECT_EQ(box->shown()[0].title, QStringLiteral("儲存文件信息"));
    EXPECT_EQ(box->shown()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(box->shown()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(model().ScoreFileName, old);
    EXPECT_EQ(model().Settings.whole(S::Modified), 1);
    // The plain save proves that No kept the old name: the edited title lands in the old file and
    // the other file keeps its own.
    EXPECT_TRUE(M14_Click());
    EXPECT_EQ(titleIn(old), QStringLiteral("edited"));
    EXPECT_EQ(titleIn(other), QStringLiteral("other"));
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);

    // Yes overwrites and takes the name.
    editedScore(QStringLiteral("again"), old);
    dlg->scriptSave(other);
    box->script(PromptAnswer::Yes);
    EXPECT_TRUE(CXWJ_Click());
    EXPECT_EQ(titleIn(other), QStringLiteral("again"));
    EXPECT_EQ(model().ScoreFileName, other);
    EXPECT_EQ(model().RecentMenuCaptions[0], other);
    EXPECT_EQ(model().Settings.whole(S::Modified), 0);

    // A new file asks nothing.
    dlg->scriptSave(path("new.mjp"));
    EXPECT_TRUE(CXWJ_Click());
    // The two boxes are the No and the Yes from above; saving to a new name added none.
    EXPECT_EQ(box->shown().size(), 2u);
    expectNoSurprises();
}

TEST_F(FileCommands, FailedSaveAsKeepsTheScoreModifiedAndOffTheRecentList) {
    editedScore(QStringLiteral("mine"));
    dlg->scriptSave(path("no-such-folder/x.mjp"));
    EXPECT_FALSE(CXWJ_Click());
    EXPECT_EQ(model().Settings.whole(S::Modified), 1);
    // Slot 0 is still blank, so a file enters the list only after it has been written.
    EXPECT_EQ(model().RecentMenuCaptions[0], kBlank);
    // The score is still unnamed, so the plain save opens the save dialog too, and cancelling it
    // must also return false.
    dlg->scriptCancel(DialogKind::SaveFile);
    editedScore(QStringLiteral("mine"), QString());
    EXPECT_FALSE(M14_Click());
    EXPECT_EQ(model().Settings.whole(S::Modified), 1);
    expectNoSurprises();
}

// The system's write as a full disk answers it: the first bytes go, then nothing.
long diskFills(int fd, const void* data, unsigned long size) {
    // Kept between calls, because one save may need several writes. With 100 bytes left, a write
    // of 250 takes 100 and returns 100, and the next returns -1 with ENOSPC.
    static long room = 0;
    // A call with size 0 is how the test refills the disk. It goes on to write nothing to
    // descriptor -1, and the test ignores that result.
    if (size == 0) room = 100;
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    // Returning less than was asked is allowed for write, so the saving code has to call again for
    // the rest and meets the error there.
    const long n = std::min<long>(room, static_cast<long>(size));
    room -= n;
    return ::write(fd, data, static_cast<size_t>(n));
}

TEST_F(FileCommands, AFullDiskIsNamedAndTheOldFileStays) {
    const QString old = scoreFile("full.mjp", QStringLiteral("old"));
    QByteArray before;
    ASSERT_TRUE(readWholeFile(old, &before));
    editedScore(QStringLiteral("new"), old);
    // Fills room before the hook is installed, since the static starts at 0 and the first real
    // write would otherwise fail at once.
    diskFills(-1, nullptr, 0);
    setWriteCallForTesting(diskFills);
    // The results are kept and checked after the hook has been removed, so a failing ASSERT cannot
    // leave the full disk in place for later tests.
    const bool saved = M14_Click();
    QString why;
    // The first save used up the room. Refilling it makes the second one fail partway as well,
    // this time through SaveMus, which reports the reason and shows no box.
    diskFills(-1, nullptr, 0);
    const bool savedAgain = SaveMus(old, &why);
    setWriteCallForTesting(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedAgain);
    EXPECT_EQ(why, QLatin1String("no space left on the disk"));
    ASSERT_EQ(box->shown().size(), 2u);
    EXPECT_EQ(box->shown()[0].text, diskFullMessage());
    EXPECT_TRUE(diskFullMessage().contains(QLatin1String("no space left on the disk")));
    EXPECT_EQ(model().Settings.whole(S::Modified), 1);
    QByteArray after;
    ASSERT_TRUE(readWholeFile(old, &after));
    EXPECT_EQ(after, before);
    // The folder holds just the old file, so a save that breaks off must also clear away what it
    // had written elsewhere.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.mjp")}) << "no temporary left";
}

TEST_F(FileCommands, RecentItems) {
    const QString a = scoreFile("a.mjp", QStringLiteral("A"));
    const QString b = scoreFile("b.mjp", QStringLiteral("B"));
    // The newest file goes to the top, so after both calls b is in slot 0 and a in slot 1.
    Savefilechange(a);
    Savefilechange(b);
    const auto list = captions();

    // An empty slot, or no slot at all, after No: nothing happens.
    for (int index : {2, 4, -1, 5}) {
        editedScore(QStringLiteral("mine"), path("mine.mjp"));
        box->script(PromptAnswer::No);
        KSLQM_Click(index);
        EXPECT_EQ(model().WorkTitle, QStringLiteral("mine")) << index;
        // No gives up the changes only if a score is really opened. Here none is, so the score
        // stays marked as modified.
        EXPECT_EQ(model().Settings.whole(S::Modified), 1);
        EXPECT_EQ(captions(), list);
    }

    // The file at the top leaves the list as it is, from the menu and from the dialog.
    model().Settings[S::Modified] = 0;
    KSLQM_Click(0);
    EXPECT_EQ(model().WorkTitle, QStringLiteral("B"));
    EXPECT_EQ(captions(), list);
    dlg->scriptOpen(b);
    M12_Click();
    EXPECT_EQ(captions(), list);

    // The second one moves up.
    KSLQM_Click(1);
    EXPECT_EQ(model().WorkTitle, QStringLiteral("A"));
    EXPECT_EQ(model().ScoreFileName, a);
    // Opening a moves it from slot 1 to slot 0 and b down one, with no second entry for a.
    EXPECT_EQ(captions(), (std::vector<QString>{a, b, kBlank, kBlank, kBlank}));
    expectNoSurprises();
}

// A file that cannot be read, or is no score, is refused and the open score
// stays as it was; what was read of a cut-short score is kept but never
// takes the file's name, so no plain save can write it over the file.
TEST_F(FileCommands, AnOpenThatFailsLeavesTheOpenScoreOrAnUnnamedPart) {
    const QString good = scoreFile("good.mjp", QStringLiteral("good"));
    QByteArray whole;
    ASSERT_TRUE(readWholeFile(good, &whole));
    const QString cut = path("cut.mjp");
    {
        // The inner block closes the file at its end, so the bytes are on disk before a command
        // opens it.
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Half of a good score still has its beginning, so the version is recognised and some
        // content, including the title, can be read.
        f.write(whole.left(whole.size() / 2));
    }
    const QString foreign = path("letter.mjp");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Readable text that starts with a quoted field but is no score, so it is refused for its
        // unknown version and not for a read error.
        f.write("\"Dear friend\",\r\n");
    }
    const QString missing = path("missing.mjp");
    Savefilechange(good);
    const auto list = captions();

    const struct {
        QString file;
        LoadResult result;
    } cases[] = {{missing, LoadResult::Failed}, {foreign, LoadResult::UnknownVersion}, {cut, LoadResult::Partial}};
    for (bool fromMenu : {false, true}) {
        for (const auto& c : cases) {
            // Reset for each case, because the cut-short file takes the name away and marks the
            // score as modified.
            model().ScoreFileName = good;
            model().WorkTitle = QStringLiteral("mine");
            model().Settings[S::Modified] = 0;
            // Counted before the command, so exactly one new box can be demanded for each failure.
            const size_t before = box->shown().size();
            if (fromMenu) {
                model().RecentMenuCaptions[3] = c.file;  // a list entry gone stale
                KSLQM_Click(3);
            } else {
                dlg->scriptOpen(c.file);
                M12_Click();
            }
            const bool partial = c.result == LoadResult::Partial;
            EXPECT_EQ(model().ScoreFileName, partial ? QString() : good) << c.file.toStdString();
            // A partial score is marked as modified, so the next command that would replace it
            // asks about saving.
            EXPECT_EQ(model().Settings.whole(S::Modified), partial ? 1 : 0) << c.file.toStdString();
            // What was read of a cut-short file is kept; otherwise the open score stays.
            EXPECT_EQ(model().WorkTitle, partial ? QStringLiteral("good") : QStringLiteral("mine")) << c.file.toStdString();
            ASSERT_EQ(box->shown().size(), before + 1) << c.file.toStdString();
            EXPECT_EQ(box->shown().back().text, openProblemMessage(c.result, c.file));
            EXPECT_TRUE(box->shown().back().text.contains(c.file));
            // The test wrote the stale entry itself, so it puts slot 3 back before comparing. Any
            // other difference then comes from the command.
            model().RecentMenuCaptions[3] = list[3];
            EXPECT_EQ(captions(), list) << c.file.toStdString();
        }
    }
    // The good file was the open score's name all along and must still have its own title.
    EXPECT_EQ(titleIn(good), QStringLiteral("good"));
    expectNoSurprises();
}

TEST_F(FileCommands, ExitMarksTheRequestAndClosesTheWindow) {
    int closes = 0;
    // The closer refers to a local variable, which is why TearDown has to drop it.
    setMainWindowCloser([&] { ++closes; });
    editedScore(QStringLiteral("mine"));
    M16_Click();
    EXPECT_EQ(model().Settings.whole(S::ExitRequested), 1);
    EXPECT_EQ(closes, 1);
    // the close request asks about saving, not the exit command
    EXPECT_TRUE(box->shown().empty());
}

}  // namespace
