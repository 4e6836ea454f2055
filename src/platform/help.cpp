/*
 * Finds the shipped help page and hands it to the desktop's browser, behind a service object that
 * setHelp can swap. A request on DesktopHelp becomes a file URL, with a fragment for a context
 * number, and goes to an opener function, by default one that starts xdg-open. Failure therefore
 * shows in two ways: at once as a false return, or later through a callback when the child process
 * fails.
 */
#include "help.h"

#include "files.h"
#include "prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumi {

namespace {
std::shared_ptr<Help>& store() {
    static std::shared_ptr<Help> h = std::make_shared<RecordingHelp>();
    return h;
}
}  // namespace

Help& help() { return *store(); }
// A null argument puts a fresh recorder in place. Replacing the service can destroy the old one,
// so a reference from help() must not be kept across this call.
void setHelp(std::shared_ptr<Help> h) { store() = h ? std::move(h) : std::make_shared<RecordingHelp>(); }

bool openOnDesktop(const QUrl& url, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open Qt tries the browsers it knows of; it can only say
    // whether one was started.
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    // xdg-open says by its exit code whether anything showed the page, which
    // Qt's own call, starting it detached, never learns.
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(opener);
    p->setArguments({url.toString(QUrl::FullyEncoded)});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers below hold copies of fail; the shared flag lets just one of them report.
    auto told = std::make_shared<bool>(false);
    auto fail = [failed, told] {
        if (*told) return;
        *told = true;
        if (failed) failed();
    };
    QObject::connect(p, &QProcess::finished, p, [p, fail](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) fail();
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, fail](QProcess::ProcessError e) {
        // A crash also raises finished, which reports it and frees the process. After a failed
        // start finished does not come, so that case is handled here.
        if (e != QProcess::FailedToStart) return;
        fail();
        p->deleteLater();
    });
    p->start();
    return true;
}

QString helpPagePath() {
    QStringList dirs{ProgramFolder()};
    const QString app = QCoreApplication::applicationDirPath();
    if (!app.isEmpty()) dirs << app << app + QStringLiteral("/../share/lumiscore");
#ifdef LUMI_ASSET_DIR
    dirs << QStringLiteral(LUMI_ASSET_DIR "/help");
#endif
    for (const QString& d : dirs) {
        const QString p = QDir(d).filePath(QString::fromLatin1(kHelpPageName));
        if (QFileInfo(p).isFile()) return QFileInfo(p).absoluteFilePath();
    }
    return {};
}

QString helpAnchor(int context) { return QStringLiteral("context-%1").arg(context); }

namespace {
QString noBrowserText(const QString& page) {
    return QString::fromUtf8("無法打開說明文件：桌面沒有可以顯示網頁的瀏覽器。\n說明文件在 %1，可以用任何瀏覽器打開它。")
        .arg(page);
}
}  // namespace

DesktopHelp::DesktopHelp(Opener opener) : opener_(std::move(opener)) {
    if (!opener_)
        opener_ = [](const QUrl& url) {
            const QString page = url.toLocalFile();
            return openOnDesktop(url, [page] { prompts().ok(noBrowserText(page), QString(), PromptIcon::Warning); });
        };
}

bool DesktopHelp::showContext(int context) { return open(helpAnchor(context)); }
bool DesktopHelp::showContents() { return open({}); }

bool DesktopHelp::open(const QString& fragment) {
    // A path set by setPagePath does not fall back to the search: when it is not a file, the page
    // counts as missing.
    const QString page = page_.isEmpty() ? helpPagePath() : (QFileInfo(page_).isFile() ? page_ : QString());
    if (page.isEmpty()) {
        prompts().ok(QString::fromUtf8("找不到說明文件 %1，請重新安裝本程序。").arg(QString::fromLatin1(kHelpPageName)),
                     QString(), PromptIcon::Warning);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    // Recorded before the opener runs, so lastUrl also shows a request the opener refused; a
    // missing page leaves the earlier URL.
    last_ = url;
    if (!opener_(url)) {
        prompts().ok(noBrowserText(page), QString(), PromptIcon::Warning);
        return false;
    }
    return true;
}

}  // namespace lumi
