/*
 * Holds the network and browser services in two replaceable slots and implements the classes that
 * fill them. QtNet forwards requests to an object that the network module makes with QtNet's own
 * limits. Where a fetch is answered here, a zero timer carries the answer, so done runs from the
 * event loop after fetchText has returned.
 */
#include "net.h"

#include "help.h"
#include "net_module.h"
#include "prompts.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

namespace lumi {

namespace {
std::shared_ptr<Net>& netSlot() {
    static std::shared_ptr<Net> n = std::make_shared<CannedNet>();
    return n;
}
std::shared_ptr<Shell>& shellSlot() {
    static std::shared_ptr<Shell> s = std::make_shared<RecordingShell>();
    return s;
}
}  // namespace

Net& net() { return *netSlot(); }
// Null puts a fresh canned service in the slot, so net() still has an object to refer to. A
// reference taken earlier lasts only while something still owns the old service.
void setNet(std::shared_ptr<Net> n) { netSlot() = n ? std::move(n) : std::make_shared<CannedNet>(); }
Shell& shell() { return *shellSlot(); }
void setShell(std::shared_ptr<Shell> s) { shellSlot() = s ? std::move(s) : std::make_shared<RecordingShell>(); }

QtNet::QtNet(int timeoutMs, qint64 maxBytes) : timeoutMs_(timeoutMs), maxBytes_(maxBytes) {}
QtNet::~QtNet() = default;

Net* QtNet::sockets() {
    if (!tried_) {
        // Set before the load, so a missing module is not asked for again by this object.
        tried_ = true;
        if (const NetModule* m = netModule()) sockets_.reset(m->newNet(timeoutMs_, maxBytes_));
    }
    return sockets_.get();
}

bool QtNet::online() {
    Net* s = sockets();
    return s && s->online();
}

void QtNet::fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) {
    if (Net* s = sockets()) {
        s->fetchText(url, std::move(done));
        return;
    }
    // Without the module nothing can be fetched: answered later, as a failed request is.
    QTimer::singleShot(0, [done] { done(std::nullopt); });
}

void CannedNet::fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) {
    // Recorded before the lookup, so addresses without a reply are listed too.
    requests_ << url;
    auto r = replies_.find(url);
    std::optional<QByteArray> body;
    if (r != replies_.end()) body = r->second;
    QTimer::singleShot(0, [done, body] { done(body); });
}

QString webPageFailureText(const QString& url) {
    return QString::fromUtf8("無法打開網頁 %1：桌面沒有可以顯示網頁的瀏覽器。請把網址複製到瀏覽器中打開。").arg(url);
}

bool DesktopShell::openWebAddress(const QString& url) {
    const QUrl u(url);
    if (url.isEmpty() || !u.isValid()) return false;
    const bool started = openOnDesktop(
        u, [url] { prompts().ok(webPageFailureText(url), QString(), PromptIcon::Warning); });
    // The callback and a false return lead to the same message.
    if (!started) prompts().ok(webPageFailureText(url), QString(), PromptIcon::Warning);
    return started;
}

}  // namespace lumi
