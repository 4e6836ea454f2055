#include "startroutine.h"
#include "texts/tipsdownload.h"
#include "instruments/jukebox.h"

#include "playback/midiport.h"

#include "shell.h"
#include "timing.h"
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
#include <QSysInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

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

QString unusableFolderNotice() { return QStringLiteral("系統信息：數據文件夾不能用，不備份"); }

QString unusableFolderMessage(const QString& folder) {
    QString shown = QDir::toNativeSeparators(folder);
    if (shown.size() > 1 && shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    return QStringLiteral("數據文件夾不能使用：\n") + shown +
           QStringLiteral("\n設置、最近曲目和自動備份本次都不會保存。");
}

namespace {

// A lock file holds a few short lines; anything larger is not one.
constexpr qint64 kMaxLockFileBytes = 4096;

// Whether process pid runs on this machine as this user.
bool runsAsThisUser(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    struct stat st {};
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    if (::stat(proc.constData(), &st) == 0) return st.st_uid == ::geteuid();
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Whether the lock file's bytes (process id, program, host: the lock's own
// lines) name a running editor of this user on this host, and that editor
// still holds the file locked.  The lock is held open with a lock of its own
// while its editor runs, which also tells a process that merely reuses the id
// of one that crashed.
bool namesRunningEditor(const QString& file, const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3) return false;
    bool ok = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&ok);
    if (!ok || !runsAsThisUser(pid)) return false;
    if (QString::fromUtf8(lines[2]) != QSysInfo::machineHostName()) return false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);  // and with it the lock just taken to look
    return !free;
}

enum class LockFileState { Absent, Live, Removed, Stuck };

// Looks at the lock file before QLockFile does, as at every other file the
// editor reads (a regular file of a small size, opened without waiting), and
// removes it unless a running editor holds it: QLockFile itself would hang on
// a pipe, read a device or a huge file whole, and keep an unreadable or
// foreign lock for ever.
LockFileState checkLockFile(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return errno == ENOENT ? LockFileState::Absent : LockFileState::Stuck;
    QByteArray bytes;
    if (S_ISREG(st.st_mode) && readRegularFile(file, kMaxLockFileBytes, &bytes) && namesRunningEditor(file, bytes))
        return LockFileState::Live;
    // A link goes, not what it points at.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) return LockFileState::Stuck;
    return LockFileState::Removed;
}

// A folder the editor can keep files in.
bool folderUsable(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

}  // namespace

bool ProgramFolderLock::acquire() {
    if (held_) return true;
    unusable_ = false;
    if (!folderUsable(ProgramFolder())) {
        unusable_ = true;
        return false;
    }
    switch (checkLockFile(path())) {
        case LockFileState::Live: return false;
        case LockFileState::Stuck: unusable_ = true; return false;
        case LockFileState::Absent:
        case LockFileState::Removed: break;
    }
    lock_ = std::make_unique<QLockFile>(path());
    // Age makes no lock stale: only a holder that is no longer running does.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    // Not made for another reason than another editor's lock just made: the
    // folder takes no files.
    if (!held_ && lock_->error() != QLockFile::LockFailedError) unusable_ = true;
    if (!held_) lock_.reset();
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
    if (!sink.open(QIODevice::WriteOnly)) return false;
    QPainter painter;
    {
        QPdfWriter pdf(&sink);
        if (!painter.begin(&pdf)) return false;
        painter.drawLine(0, 0, 100, 100);
        if (!painter.end()) return false;
    }
    // A page was set up only if a whole document came out.
    return sink.data().startsWith("%PDF") && sink.data().contains("%%EOF");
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
    phaseMark("printer+setup");

    // Another editor running on the same folder owns its backup and running
    // marker; the timer takes them over as soon as that one lets go.
    shellState().ownsProgramFolder = lock_.acquire();
    const bool folderUnusable = lock_.unusable();
    if (!shellState().ownsProgramFolder && !folderUnusable)
        shellState().takeProgramFolder = [this] { return takeOverFolder(); };

    if (!openMidiOutput()) return StartResult::Ended;
    phaseMark("midi out");
    // Nothing touches the sequencer until live entry asks for the devices.
    setMidiIn(options_.makeMidiIn ? options_.makeMidiIn() : makeRtMidiIn());
    phaseMark("midi in");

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
    phaseMark("jukebox");
    toolState().CursorHotspotX = 7;
    toolState().CursorHotspotY = 17;

    Fonts::registerMusicFonts();
    window_.yield();
    phaseMark("fonts+yield");
    InitGlobals();
    phaseMark("globals");
    InitTips();
    phaseMark("tips");
    // The tips from the web arrive later, if at all; the start does not wait.
    StartTipsDownload([this] { window_.tipsArrived(); });
    phaseMark("tips download");
    Loadini();
    phaseMark("globals tips ini");
    window_.load();
    phaseMark("window load");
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
    phaseMark("newclear");
    window_.show();
    phaseMark("show");
    if (folderUnusable) {
        window_.notice(unusableFolderNotice());
        prompts().ask(unusableFolderMessage(ProgramFolder()), QString(), PromptButtons::Ok, PromptIcon::Warning);
    } else if (!shellState().ownsProgramFolder) {
        window_.notice(noBackupNotice());
    }
    window_.setTimerEnabled(true);
    openStartScore();
    phaseMark("start score");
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
