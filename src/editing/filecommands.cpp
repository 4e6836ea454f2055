#include "filecommands.h"

#include "model/savetarget.h"

#include "editing/barlines.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/dialogs.h"
#include "platform/prompts.h"
#include "platform/vbnum.h"

#include <QCoreApplication>
#include <QFile>
#include <exception>

namespace lumi {

namespace {

const QString kScoreFilter = QStringLiteral("music Files (*.mjp)|*.mjp");

std::function<void()>& closer() {
    static std::function<void()> c;
    return c;
}

// One statement of a command that goes on past a failing statement.
template <class F>
bool step(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The save question of new, open and the recent items; false: the command stops.
bool saveQuestion() {
    switch (YesNoCancel()) {
        // A save that failed or was cancelled stops the command too: going on
        // would throw away the modified score the user just chose to keep.
        case 6: return M14_Click();
        case 2: return false;
        default: return true;
    }
}

// After the grid was cleared and the file read: names the score only when it
// was read whole, so a plain save can never write a cut-short score over the
// file.  Returns whether the recent list may take the path.
bool settleOpenedScore(LoadResult r, const QString& path) {
    Model& m = model();
    m.ScoreFileName = r == LoadResult::Loaded ? path : QString();
    // What a partial read kept is a score of its own that is not on disk yet.
    m.Settings[S::Modified] = r == LoadResult::Partial ? 1 : 0;
    return r == LoadResult::Loaded;
}

void reportOpen(LoadResult r, const QString& path) {
    const QString text = openProblemMessage(r, path);
    if (!text.isEmpty()) prompts().ask(text, QString(), PromptButtons::Ok, PromptIcon::Warning);
}

// A file that cannot be read, or is no score, is refused before the open
// score is cleared: the user keeps the score, its name and its changes.
bool openableScore(const QString& path) {
    const LoadResult probe = probeScoreFile(path);
    if (probe == LoadResult::Loaded) return true;
    reportOpen(probe, path);
    return false;
}

}  // namespace

QString openProblemMessage(LoadResult result, const QString& path) {
    switch (result) {
        case LoadResult::Loaded: return {};
        case LoadResult::Partial:
            return QStringLiteral("此文件只讀出了一部分：") + path + QLatin1Char('\n') +
                   QStringLiteral("讀出的內容保留為未命名的新曲，請另存為新文件，以免覆蓋原文件。");
        case LoadResult::UnknownVersion:
            return QStringLiteral("此文件不是樂譜文件，或者其版本無法識別：") + path;
        case LoadResult::Failed: break;
    }
    return QStringLiteral("無法讀取此文件：") + path;
}

void setMainWindowCloser(std::function<void()> close) { closer() = std::move(close); }

int YesNoCancel() {
    Model& m = model();
    if (m.Settings.whole(S::Modified) != 1) return 0;
    const PromptAnswer a = prompts().ask(m.MessageTable[Msg::SaveQuestion], m.MessageTable[Msg::SaveQuestionTitle],
                                         PromptButtons::YesNoCancel, PromptIcon::Warning, 2);
    switch (a) {
        case PromptAnswer::Yes: return 6;
        case PromptAnswer::No: return 7;
        default: return 2;
    }
}

void Opennew_Click() {
    if (!saveQuestion()) return;
    Model& m = model();
    m.ScoreFileName.clear();
    step([] { Newclear(); });
    step([] { jxjx_Click(); });
    m.Settings[S::Modified] = 0;
    m.Settings[S::VoiceCount] = 1;
    step([] { services().XXSZ_Click(); });
    step([] { services().Drawwn(0); });
}

void M12_Click() {
    if (!saveQuestion()) return;
    Model& m = model();
    const auto chosen = dialogs().openFile(m.MessageTable[Msg::OpenDialogTitle], kScoreFilter, QStringLiteral("*.mjp"));
    if (!chosen || chosen->isEmpty()) return;
    const QString path = *chosen;
    if (!openableScore(path)) return;
    // Each statement from here on is done even when one before it failed.
    LoadResult r = LoadResult::Failed;
    step([] { Newclear(); });
    step([&] { r = LoadMus(path); });
    const bool listed = settleOpenedScore(r, path);
    step([] { services().Drawwn(0); });
    if (listed && m.RecentMenuCaptions[0] != path) step([&] { Savefilechange(path); });
    reportOpen(r, path);
}

void KSLQM_Click(int index) {
    if (!saveQuestion()) return;
    Model& m = model();
    if (index < 0 || index > 4) return;
    const QString path = m.RecentMenuCaptions[index];
    if (path.isEmpty() || path == QString::fromUtf8(kEmptySlot)) return;
    if (!openableScore(path)) return;
    LoadResult r = LoadResult::Failed;
    // A failing statement here skips to the closing three.
    try {
        Newclear();
        r = LoadMus(path);
    } catch (const std::exception&) {
        r = LoadResult::Failed;
    }
    const bool listed = settleOpenedScore(r, path);
    if (listed && m.RecentMenuCaptions[0] != path) step([&] { Savefilechange(path); });
    m.Settings[S::CursorPatchInvalid] = 1;
    step([] { services().Drawwn(0); });
    reportOpen(r, path);
}

bool CXWJ_Click() {
    Model& m = model();
    const auto chosen = chooseSaveTarget(m.MessageTable[Msg::SaveAsDialogTitle], kScoreFilter,
                                         QStringLiteral("example.mjp"), PromptIcon::Warning);
    if (!chosen) return false;
    const QString path = *chosen;

    bool saved = false;
    step([&] { saved = SaveMus(path); });
    // A file that was not written does not name the score: its title and the
    // next plain save stay with the name it had.
    if (saved) m.ScoreFileName = path;
    // A file that was not written has no place in the recent list.
    if (saved && m.RecentMenuCaptions[0] != path) step([&] { Savefilechange(path); });
    if (saved) m.Settings[S::Modified] = 0;
    step([] { services().Drawwn(0); });
    return saved;
}

bool M14_Click() {
    Model& m = model();
    // An imported score is named after the file it came from, which must
    // not be overwritten with the score: it asks for a name like Save As.
    if (m.ScoreFileName.isEmpty() || m.ScoreFileName == m.ImportedSourcePath) return CXWJ_Click();
    bool saved = false;
    step([&] { saved = SaveMus(m.ScoreFileName); });
    if (saved) m.Settings[S::Modified] = 0;
    return saved;
}

void M16_Click() {
    model().Settings[S::ExitRequested] = 1;
    if (closer()) closer()();
}

}  // namespace lumi
