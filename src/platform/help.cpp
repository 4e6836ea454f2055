#include "help.h"

#include "files.h"
#include "prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace lumi {

namespace {
std::shared_ptr<Help>& store() {
    static std::shared_ptr<Help> h = std::make_shared<RecordingHelp>();
    return h;
}
}  // namespace

Help& help() { return *store(); }
void setHelp(std::shared_ptr<Help> h) { store() = h ? std::move(h) : std::make_shared<RecordingHelp>(); }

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

DesktopHelp::DesktopHelp(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopHelp::showContext(int context) { return open(helpAnchor(context)); }
bool DesktopHelp::showContents() { return open({}); }

bool DesktopHelp::open(const QString& fragment) {
    const QString page = page_.isEmpty() ? helpPagePath() : (QFileInfo(page_).isFile() ? page_ : QString());
    if (page.isEmpty()) {
        prompts().ok(QString::fromUtf8("找不到說明文件 %1，請重新安裝本程序。").arg(QString::fromLatin1(kHelpPageName)),
                     QString(), PromptIcon::Warning);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    last_ = url;
    if (!opener_(url)) {
        prompts().ok(QString::fromUtf8("無法打開說明文件 %1：桌面沒有可以顯示網頁的瀏覽器。").arg(page), QString(),
                     PromptIcon::Warning);
        return false;
    }
    return true;
}

}  // namespace lumi
