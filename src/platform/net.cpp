#include "net.h"

#include "help.h"
#include "prompts.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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
void setNet(std::shared_ptr<Net> n) { netSlot() = n ? std::move(n) : std::make_shared<CannedNet>(); }
Shell& shell() { return *shellSlot(); }
void setShell(std::shared_ptr<Shell> s) { shellSlot() = s ? std::move(s) : std::make_shared<RecordingShell>(); }

// The manager (and with it the TLS back end) is made by the first fetch:
// most starts have no address to fetch from.
struct QtNet::Impl {
    std::unique_ptr<QNetworkAccessManager> manager;
    QNetworkAccessManager& get() {
        if (!manager) manager = std::make_unique<QNetworkAccessManager>();
        return *manager;
    }
};

QtNet::QtNet() : d_(std::make_unique<Impl>()) {}
QtNet::~QtNet() = default;

bool QtNet::online() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

void QtNet::fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) {
    const QUrl u(url);
    if (url.isEmpty() || !u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(u);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = d_->get().get(request);
    auto finished = std::make_shared<bool>(false);
    auto finish = [reply, done, finished](std::optional<QByteArray> body) {
        if (*finished) return;
        *finished = true;
        done(std::move(body));
        reply->abort();
        reply->deleteLater();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, finish] {
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if ((!type.isEmpty() && !type.startsWith(QLatin1String("text/plain"))) || length > kMaxBytes) finish(std::nullopt);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [finish](qint64 received, qint64) {
        if (received > kMaxBytes) finish(std::nullopt);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish] {
        if (reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt);
            return;
        }
        const QByteArray body = reply->readAll();
        finish(body.size() > kMaxBytes ? std::nullopt : std::optional<QByteArray>(body));
    });
}

void CannedNet::fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) {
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
    if (!started) prompts().ok(webPageFailureText(url), QString(), PromptIcon::Warning);
    return started;
}

}  // namespace lumi
