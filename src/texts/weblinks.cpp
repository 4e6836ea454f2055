#include "weblinks.h"

#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/net.h"
#include "platform/prompts.h"

namespace lumi {

namespace {
WebLinks& links() {
    static WebLinks l;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        LoadWebLinks();
    }
    return l;
}

// Only web addresses: anything else in the file (a program, a local path)
// would have the desktop run it.
QString webOnly(const QString& s) {
    const QString t = s.trimmed();
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")) ? t : QString();
}
}  // namespace

const WebLinks& webLinks() { return links(); }

void LoadWebLinks() {
    WebLinks& l = const_cast<WebLinks&>(webLinks());
    l = WebLinks{};
    QByteArray data;
    if (!readRegularFile(ProgramFolder() + QStringLiteral("weblinks.ini"), kMaxSmallFileBytes, &data)) return;
    ItemReader r(data);
    QString* fields[] = {&l.HomePageAddress, &l.SecondSiteAddress, &l.ChatPageAddress, &l.CommunityPageAddress,
                         &l.ForumPageAddress, &l.TipsAddress};
    try {
        for (QString* f : fields) *f = webOnly(r.readString());
    } catch (const VbError&) {
    }
}

void OpenWebPage(const QString& address) {
    if (address.isEmpty()) {
        // Also a line that was no web address: the file names no page to show.
        prompts().ok(QString::fromUtf8("沒有設定此網頁的網址。網址寫在 %1 中。")
                         .arg(ProgramFolder() + QStringLiteral("weblinks.ini")),
                     QString(), PromptIcon::Information);
        return;
    }
    shell().openWebAddress(address);
}

}  // namespace lumi
