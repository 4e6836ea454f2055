// The MIDI export command, and the values of its two windows.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "playback/exportcommand.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "smf_test_support.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// The extension starts at the first dot of the file name, so "song.v2.mjp" becomes "song.mid".
// Dots in folder names do not count, nor does a dot that opens the file name, as ".hidden" shows.
TEST(ExportCommand, ProposedFileName) {
    const struct {
        const char* score;
        const char* proposed;
    } cases[] = {
        {"", "Example.mid"},
        {"/home/u/Music/song.mjp", "/home/u/Music/song.mid"},
        {"/home/u/My.Scores/song.mjp", "/home/u/My.Scores/song.mid"},
        {"/home/u/.scores/song.mjp", "/home/u/.scores/song.mid"},
        {"/home/u/song.v2.mjp", "/home/u/song.mid"},
        {"/home/u/noext", "/home/u/noext.mid"},
        {"/home/u/.hidden", "/home/u/.hidden.mid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedMidiName(QString::fromUtf8(c.score)).toStdString(), c.proposed) << c.score;
}

// Runs the command against a one-note score, with scripted dialogs and prompts in place of real
// ones. The fixture keeps its own pointers to both, so a test can queue answers before the call
// and read what was shown after it.
class ExportCommandRun : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs_ = std::make_shared<ScriptedDialogs>();
        prompts_ = std::make_shared<ScriptedPrompts>();
        setDialogs(dialogs_);
        setPrompts(prompts_);
        // The helper may go out of scope at the end of SetUp: the score it builds stays in
        // model(), where the command finds it.
        Score sc;
        sc.settings(4, 4, 120);
        sc.note(3, 1);
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        path_ = dir_.filePath(QStringLiteral("out.mid"));
    }
    // The dialogs, prompts and windows are set globally. Replacing them keeps queued answers and a
    // fake window from reaching later tests.
    void TearDown() override {
        setDialogs(std::make_shared<ScriptedDialogs>());
        setPrompts(std::make_shared<ScriptedPrompts>());
        setExportWindows(nullptr);
    }
    QByteArray fileBytes() const {
        QByteArray b;
        readWholeFile(path_, &b);
        return b;
    }
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<ScriptedPrompts> prompts_;
    // Each test gets a new fixture and so a new empty folder, which is why out.mid does not exist
    // until a test or the command writes it.
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(ExportCommandRun, SaveDialogThenTheFileWithoutAQuestion) {
    model().ScoreFileName = dir_.filePath(QStringLiteral("song.mjp"));
    dialogs_->scriptSave(path_);
    EXPECT_TRUE(DoneMIDI());
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    const auto& shown = dialogs_->shown().front();
    EXPECT_EQ(shown.title, QStringLiteral("轉換 MIDI 文 件"));
    EXPECT_EQ(shown.filter, QStringLiteral("MIDI Files (*.mid)|*.mid"));
    EXPECT_EQ(shown.initialName, dir_.filePath(QStringLiteral("song.mid")));
    EXPECT_TRUE(prompts_->shown().empty());
    // "MThd" is the tag that opens every standard MIDI file.
    EXPECT_TRUE(fileBytes().startsWith("MThd"));
}

TEST_F(ExportCommandRun, CancelledDialogWritesAndSaysNothing) {
    dialogs_->scriptCancel(DialogKind::SaveFile);
    EXPECT_FALSE(DoneMIDI());
    EXPECT_EQ(dialogs_->shown().front().initialName, QStringLiteral("Example.mid"));
    EXPECT_TRUE(prompts_->shown().empty());
    EXPECT_FALSE(QFile::exists(path_));
}

// Both answers run against the same path. The old contents are written again at the start of each
// pass, so neither pass depends on the other.
TEST_F(ExportCommandRun, AnExistingFileIsReplacedOnlyOnYes) {
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        ASSERT_TRUE(writeFileAtomic(path_, "old contents"));
        dialogs_->scriptSave(path_);
        prompts_->script(answer);
        EXPECT_EQ(DoneMIDI(), answer == PromptAnswer::Yes);
        ASSERT_FALSE(prompts_->shown().empty());
        // The list of prompts grows over both passes, so the newest box is the last one.
        const auto& box = prompts_->shown().back();
        EXPECT_EQ(box.text, QStringLiteral("同名文件已經存在，是否需要覆蓋之"));
        EXPECT_EQ(box.title, QStringLiteral("儲存文件信息"));
        EXPECT_EQ(box.buttons, PromptButtons::YesNo);
        EXPECT_EQ(box.icon, PromptIcon::Question);
        if (answer == PromptAnswer::No) EXPECT_EQ(fileBytes(), QByteArray("old contents"));
        else EXPECT_TRUE(fileBytes().startsWith("MThd"));
    }
    EXPECT_EQ(prompts_->unexpected(), 0);
}

// The count used is 5,000,000,000, above 2,147,483,647, the largest 32-bit signed integer.
TEST_F(ExportCommandRun, AFailureInsideTheExportIsReportedOnce) {
    // A part count no whole number holds makes the export itself fail (not
    // the writing); the command reports it with its description and goes on.
    model().Settings[S::VoiceCount] = 0.5f * 1e10f;
    dialogs_->scriptSave(path_);
    EXPECT_FALSE(DoneMIDI());
    ASSERT_EQ(prompts_->shown().size(), 1u);
    EXPECT_EQ(prompts_->shown().front().icon, PromptIcon::Warning);
    EXPECT_EQ(prompts_->shown().front().text, QStringLiteral("Overflow"));
    // The export fails before the output file is created, so no partial file is left.
    EXPECT_FALSE(QFile::exists(path_));
}

// Stands in for the texts window: it counts its calls and returns whatever confirm holds, by
// default a cancel.
struct FakeWindows : ExportWindows {
    bool confirm = false;
    int shown = 0;
    bool exportTexts() override {
        ++shown;
        return confirm;
    }
};

// The same window object serves both runs, and changing confirm between them turns the cancel into
// an OK. Only then does the command reach the save dialog.
TEST_F(ExportCommandRun, TheTextsWindowComesFirst) {
    auto windows = std::make_shared<FakeWindows>();
    setExportWindows(windows);
    ExportMidiCommand();
    EXPECT_EQ(windows->shown, 1);
    EXPECT_TRUE(dialogs_->shown().empty()) << "cancelled texts: no save dialog";
    windows->confirm = true;
    dialogs_->scriptSave(path_);
    ExportMidiCommand();
    EXPECT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_TRUE(QFile::exists(path_));
}

// Limits count bytes, with two for this Chinese character and one for a Latin letter. A change
// that reaches the limit is refused whole, not shortened, and change() returns the last accepted
// text, or an empty one if there is none.
TEST(ExportTextsValues, ByteLimitsRefuseTheWholeInput) {
    startFresh();
    const QChar zhong(0x4E2D);
    ExportTexts box;
    box.load();
    EXPECT_EQ(box.maxLength(ExportTexts::Title), 30);
    EXPECT_EQ(box.maxLength(ExportTexts::Copyright), 80);

    const QString fifty(50, zhong);
    EXPECT_EQ(box.change(ExportTexts::Copyright, fifty), fifty) << "100 bytes stay below 101";
    // The character limit moves with the accepted text: its 50 characters plus 101.
    EXPECT_EQ(box.maxLength(ExportTexts::Copyright), 50 + 101);
    EXPECT_EQ(box.change(ExportTexts::Copyright, fifty + zhong), fifty) << "102 bytes: back to the last text";

    const QString sixtyTwo(62, zhong);
    // 62 characters are 124 bytes and pass; 63 are 126 and are refused. Info has the same border,
    // shown with single-byte letters at 125 and 126.
    EXPECT_EQ(box.change(ExportTexts::Title, sixtyTwo), sixtyTwo);
    EXPECT_EQ(box.change(ExportTexts::Title, sixtyTwo + zhong), sixtyTwo);
    EXPECT_EQ(box.change(ExportTexts::Info, QString(126, QChar('a'))), QString()) << "nothing accepted yet";
    EXPECT_EQ(box.change(ExportTexts::Info, QString(125, QChar('a'))), QString(125, QChar('a')));

    EXPECT_TRUE(model().WorkTitle.isEmpty()) << "only confirming stores the texts";
    box.confirm();
    EXPECT_EQ(model().CopyrightText, fifty);
    EXPECT_EQ(model().WorkTitle, sixtyTwo);
}

TEST(ExportTextsValues, ATooLongLoadedTextGivesWayToTheRunsLastText) {
    startFresh();
    model().SessionVariants[31] = QStringLiteral("earlier title");
    model().WorkTitle = QString(130, QChar('t'));
    model().CopyrightText = QString(101, QChar('c'));
    model().AdditionalInfo = QStringLiteral("info");
    ExportTexts box;
    box.load();
    EXPECT_EQ(box.text(ExportTexts::Title), QStringLiteral("earlier title"));
    EXPECT_EQ(box.text(ExportTexts::Copyright), QString());
    EXPECT_EQ(box.text(ExportTexts::Info), QStringLiteral("info"));
    EXPECT_EQ(model().SessionVariants[32].toString(), QStringLiteral("info"));
}

// Three parts make rows 0 to 2 active. Loading rounds and limits the values for the sliders, while
// the table itself changes only in confirm().
TEST(PanWindowValues, ActiveRowsComeFromThePanTableAndOnlyOkStoresThem) {
    startFresh();
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 3;
    s[S::ChannelPan(0)] = 10.5f;
    s[S::ChannelPan(1)] = 200;  // from a damaged score file
    s[S::ChannelPan(2)] = 100;
    s[S::ChannelPan(5)] = 7;
    PanValues pan;
    pan.load();
    EXPECT_EQ(pan.slider(0), 10) << "a half to the even neighbour";
    EXPECT_EQ(pan.slider(1), 127);
    EXPECT_EQ(pan.label(2), QStringLiteral("100"));
    // Inactive rows show the middle value 64 whatever the table holds; row 5 has 7 stored there.
    for (int row = 3; row < 16; ++row) {
        EXPECT_FALSE(pan.active(row));
        EXPECT_EQ(pan.slider(row), 64);
    }
    pan.confirm();
    EXPECT_FLOAT_EQ(s[S::ChannelPan(0)], 10.5f) << "OK without a move keeps the fraction";
    // Unlike the fraction, an out-of-range value is corrected on OK even though its slider was not
    // moved.
    EXPECT_FLOAT_EQ(s[S::ChannelPan(1)], 127);
    EXPECT_FLOAT_EQ(s[S::ChannelPan(5)], 7) << "rows beyond the parts are never stored";

    PanValues again;
    again.load();
    again.move(0, 0);
    // Row 5 is inactive, so this move must not reach the table: its 7 is still there after
    // confirm().
    again.move(5, 90);
    EXPECT_EQ(again.label(0), QStringLiteral("0"));
    EXPECT_FLOAT_EQ(s[S::ChannelPan(0)], 10.5f) << "cancel: nothing stored";
    again.confirm();
    EXPECT_FLOAT_EQ(s[S::ChannelPan(0)], 0);
    EXPECT_FLOAT_EQ(s[S::ChannelPan(5)], 7);
}

}  // namespace
