#include "startroutine.h"
#include "texts/tipsdownload.h"
#include "instruments/jukebox.h"

#include "playback/midiport.h"

#include "shell.h"
#include "editing/barlines.h"
#include "editing/filecommands.h"
#include "editing/toolcommands.h"
#include "model/defaults.h"
#include "model/geometry.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/tips.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/midiin.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace lumi {

QString commandLineScorePath(const QStringList& arguments) {
    // Nothing is trimmed: a name may begin or end with blanks.
    QString text = arguments.join(QLatin1Char(' '));
    // Quotes are dropped only as a pair (a Linux path has no drive letter to
    // tell them by), and not from the name of a file that has them.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && !FileExists(text))
        text = text.mid(1, text.size() - 2);
    return text;
}

// ---------------------------------------------------------------------------

ProgramFolderLock::ProgramFolderLock() = default;
ProgramFolderLock::~ProgramFolderLock() { release(); }

QString ProgramFolderLock::path() { return ProgramFolder() + QStringLiteral("lumiscore.lock"); }

bool ProgramFolderLock::acquire() {
    if (held_) return true;
    lock_ = std::make_unique<QLockFile>(path());
    // Age makes no lock stale: only a holder that is no longer running does.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    return held_;
}

void ProgramFolderLock::release() {
    if (lock_ && held_) lock_->unlock();
    held_ = false;
    lock_.reset();
}

// ---------------------------------------------------------------------------

StartRoutine::StartRoutine(StartWindow& window, StartOptions options)
    : window_(window), options_(std::move(options)) {}
StartRoutine::~StartRoutine() {
    // The lock goes with this routine: nothing may try to take it over any more.
    shellState().takeProgramFolder = nullptr;
}

FolderTakeover StartRoutine::takeOverFolder() {
    if (!lock_.acquire()) return FolderTakeover::Held;
    if (runningFlagOnFile() != 1) return FolderTakeover::Taken;
    // The other editor ended without its exit: its backup and running marker
    // stay for the next start to bring back, so the folder is let go again.
    lock_.release();
    return FolderTakeover::Never;
}

static bool defaultPrinterUsable() {
    // Qt's printer object falls back on a PDF file when no printer is
    // installed, so printing fails only when not even a PDF page can be set
    // up; the PDF writer answers that alone.  A printer object made here
    // would load the print server's plugin with its TLS, Kerberos and service
    // discovery libraries (3 MB that stay) and ask the server before the
    // window shows; the first print or page setup loads them when needed.
    QBuffer sink;
    QPdfWriter pdf(&sink);
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    painter.end();
    return true;
}

bool StartRoutine::firstStartAfterSetup() {
    const QString marker = ProgramFolder() + QStringLiteral("setup.tmp");
    if (!QFileInfo(marker).isFile()) return true;
    // Deleted before asking, so the question comes only once whatever the answer.
    removeFileQuietly(marker);
    const auto& t = model().MessageTable;
    prompts().ask(t[Msg::FirstStart], QString(), PromptButtons::Ok);
    return prompts().ask(t[Msg::FirstStartQuestion], t[Msg::FirstStartTitle], PromptButtons::YesNo,
                         PromptIcon::Information) == PromptAnswer::Yes;
}

bool StartRoutine::openMidiOutput() {
    setMidiOut(options_.makeMidiOut ? options_.makeMidiOut() : makeDefaultMidiOut());
    if (OpenMidiOut() == kMidiOutOk) return true;
    const PromptAnswer a = prompts().ask(model().MessageTable[Msg::MidiOutUnavailable], QStringLiteral("系统检测信息"),
                                         PromptButtons::YesNo, PromptIcon::Warning, 1);
    CloseMidiOut();
    // On without sound: sends go nowhere while closed, and every later
    // close-and-open pair tries the connection again.
    return a == PromptAnswer::Yes;
}

StartResult StartRoutine::run() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    InitMessageTable();
    m.TextFontName = QStringLiteral("細明體");
    m.FallbackFontName = QStringLiteral("Arial");

    if (QDir(ProgramFolder()).isRoot()) prompts().ask(m.MessageTable[Msg::RootFolder], QString(), PromptButtons::Ok);
    const bool printer = options_.printerUsable ? options_.printerUsable() : defaultPrinterUsable();
    if (!printer) prompts().ask(m.MessageTable[Msg::NoPrinter], QString(), PromptButtons::Ok);
    if (!firstStartAfterSetup()) return StartResult::Ended;

    // Another editor running on the same folder owns its backup and running
    // marker; the timer takes them over as soon as that one lets go.
    shellState().ownsProgramFolder = lock_.acquire();
    if (!shellState().ownsProgramFolder) shellState().takeProgramFolder = [this] { return takeOverFolder(); };

    if (!openMidiOutput()) return StartResult::Ended;
    // Nothing touches the sequencer until live entry asks for the devices.
    setMidiIn(options_.makeMidiIn ? options_.makeMidiIn() : makeRtMidiIn());

    m.LeftMargin = 600;
    m.TopOffset = 0;
    m.ColumnWidth = 180;
    m.ColumnWidth2 = 180;
    m.LayerSpacing = 60;
    m.ColumnLimit = 57;
    m.FirstColumn = 2;
    m.FirstNoteColumn = 3;
    m.BarSpacingColumns = 18;
    m.MouseDownOffset = 1200;
    m.BandTop = 2580;
    m.BandBottom = 3060;
    m.HitOffset = 1020;
    m.FirstLineTop = 2160;
    m.DefaultLineHeight = 1440;
    m.LinePitch = 1440;
    m.ScoreGrid.create(0, 59, -15, 33);
    s[S::JukeboxSongIndex] = 0;
    // The jukebox's first opening lists the folder current at start.
    JukeboxPreload();
    toolState().CursorHotspotX = 7;
    toolState().CursorHotspotY = 17;

    Fonts::registerMusicFonts();
    window_.yield();
    InitGlobals();
    InitTips();
    // The tips from the web arrive later, if at all; the start does not wait.
    StartTipsDownload([this] { window_.tipsArrived(); });
    Loadini();
    window_.load();
    window_.markPartCount();
    // The running marker belongs to the editor that holds the folder; a second
    // one leaves it, and the backup, to the first.
    if (shellState().ownsProgramFolder) {
        Saveini1();
        removeStaleTemporaries(backupPath());
        removeStaleTemporaries(ProgramFolder() + QLatin1String(kSettingsFileName));
    }
    Newclear();
    jxjx_Click();
    ResetLineHeights();
    window_.show();
    if (!shellState().ownsProgramFolder) window_.notice(noBackupNotice());
    window_.setTimerEnabled(true);
    openStartScore();
    return StartResult::Running;
}

void StartRoutine::openStartScore() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const QString path = commandLineScorePath(options_.arguments);
    if (!path.isEmpty()) {
        Newclear();
        const LoadResult r = LoadMus(path);
        // As the open command does: only a score read whole is named after its
        // file, so a plain save never writes a cut-short score over it.
        m.ScoreFileName = r == LoadResult::Loaded ? QFileInfo(path).absoluteFilePath() : QString();
        s[S::Modified] = r == LoadResult::Partial ? 1 : 0;
        const QString problem = openProblemMessage(r, path);
        if (!problem.isEmpty()) prompts().ask(problem, QString(), PromptButtons::Ok, PromptIcon::Warning);
        services().Drawwn(0);
        return;
    }
    if (s[S::RunningFlag] != 1 || s[S::SafetyOff] != 0 || !shellState().ownsProgramFolder) return;
    // The previous run ended without its exit: its backup comes back, quietly
    // skipped when there is none.
    Newclear();
    const LoadResult r = LoadMus(backupPath());
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) {
        Newclear();
        jxjx_Click();
        return;
    }
    prompts().ask(m.MessageTable[Msg::CrashRecovery], QString(), PromptButtons::Ok);
    // The restored score has no file of its own yet: leaving now must ask to save it.
    s[S::Modified] = 1;
    services().Drawwn(0);
}

}  // namespace lumi
