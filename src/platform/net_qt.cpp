// The tips download's sockets, built as a module of its own
// (lumiscore-net.so, next to the editor) that the program loads at its first
// request.  Qt's network library and the Kerberos and proxy libraries it
// brings would otherwise be loaded and relocated at every start, though a
// start asks the network nothing unless weblinks.ini names a tips address.
#include "net_module.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>
#include <memory>

namespace lumi {

namespace {

constexpr int kMaxRedirects = 5;

// One fetch, from its first request to its answer.  Owned by its sockets'
// callbacks and by the deadline timer; finishing stops both.
struct Fetch : std::enable_shared_from_this<Fetch> {
    std::function<void(std::optional<QByteArray>)> done;
    qint64 maxBytes = 0;
    int redirects = 0;
    QUrl url;
    QByteArray received;
    std::unique_ptr<QTcpSocket> socket;
    QTimer deadline;
    bool finished = false;
    // The fetch keeps itself until its answer has been handed on.
    std::shared_ptr<Fetch> self;

    void start(const QUrl& u);
    void onReadyRead();
    void onClosed();
    // Looks at what has come so far; complete: the server closed the connection.
    void examine(bool complete);
    void finish(std::optional<QByteArray> body);
};

bool fetchableScheme(const QUrl& u) {
    return u.isValid() && !u.host().isEmpty() &&
           (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}

// The body of a chunked response, or nothing when the chunks are not complete.
std::optional<QByteArray> unchunk(const QByteArray& raw) {
    QByteArray out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", at);
        if (eol < 0) return std::nullopt;
        QByteArray sizeText = raw.mid(at, eol - at);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) return std::nullopt;
        at = eol + 2;
        if (size == 0) return out;
        if (raw.size() - at < size + 2) return std::nullopt;
        out += raw.mid(at, size);
        at += size + 2;
    }
}

void Fetch::start(const QUrl& u) {
    url = u;
    received.clear();
    const bool tls = u.scheme() == QLatin1String("https");
#if QT_CONFIG(ssl)
    if (tls && !QSslSocket::supportsSsl()) {
        finish(std::nullopt);
        return;
    }
    socket.reset(tls ? new QSslSocket : new QTcpSocket);
#else
    if (tls) {
        finish(std::nullopt);
        return;
    }
    socket = std::make_unique<QTcpSocket>();
#endif
    // Qt reads no further ahead than this, so a flood stays outside the editor.
    socket->setReadBufferSize(std::max<qint64>(maxBytes + 1, 4096));
    std::weak_ptr<Fetch> weak = shared_from_this();
    QTcpSocket* s = socket.get();
    const auto send = [weak, s] {
        auto f = weak.lock();
        if (!f || f->finished) return;
        QByteArray path = f->url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty()) path = "/";
        if (f->url.hasQuery()) path += '?' + f->url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = f->url.host(QUrl::FullyEncoded).toLatin1();
        if (f->url.port() > 0) host += ':' + QByteArray::number(f->url.port());
        s->write("GET " + path + " HTTP/1.0\r\nHost: " + host +
                 "\r\nAccept: text/plain\r\nUser-Agent: Lumiscore\r\nConnection: close\r\n\r\n");
    };
    QObject::connect(s, &QTcpSocket::readyRead, s, [weak] {
        if (auto f = weak.lock()) f->onReadyRead();
    });
    QObject::connect(s, &QTcpSocket::disconnected, s, [weak] {
        if (auto f = weak.lock()) f->onClosed();
    });
    QObject::connect(s, &QAbstractSocket::errorOccurred, s, [weak](QAbstractSocket::SocketError e) {
        auto f = weak.lock();
        if (!f) return;
        if (e == QAbstractSocket::RemoteHostClosedError)
            f->onClosed();
        else
            f->finish(std::nullopt);
    });
    const quint16 port = static_cast<quint16>(u.port(tls ? 443 : 80));
#if QT_CONFIG(ssl)
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(s);
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, send);
        ssl->connectToHostEncrypted(u.host(), port);
        return;
    }
#endif
    QObject::connect(s, &QTcpSocket::connected, s, send);
    s->connectToHost(u.host(), port);
}

void Fetch::onReadyRead() {
    if (finished) return;
    // One byte past the cap is enough to know the response is too large.
    received += socket->read(maxBytes + 1 - received.size());
    if (received.size() > maxBytes) {
        finish(std::nullopt);
        return;
    }
    examine(false);
}

void Fetch::onClosed() {
    if (finished) return;
    if (socket->bytesAvailable() > 0) {
        onReadyRead();
        if (finished) return;
    }
    examine(true);
}

void Fetch::examine(bool complete) {
    qsizetype headEnd = received.indexOf("\r\n\r\n");
    qsizetype bodyAt = headEnd + 4;
    if (headEnd < 0) {
        headEnd = received.indexOf("\n\n");
        bodyAt = headEnd + 2;
    }
    if (headEnd < 0) {
        if (complete) finish(std::nullopt);
        return;
    }
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    const int code = status.size() >= 2 && status[0].startsWith("HTTP/") ? status[1].toInt(&ok) : 0;
    if (!ok) {
        finish(std::nullopt);
        return;
    }
    QByteArray type, location;
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-type") type = value.toLower();
        else if (name == "location") location = value;
        else if (name == "transfer-encoding") chunked = value.toLower().contains("chunked");
        else if (name == "content-length") {
            bool lengthOk = false;
            length = value.toLongLong(&lengthOk);
            if (!lengthOk || length < 0) {
                finish(std::nullopt);
                return;
            }
        }
    }
    if (code >= 300 && code < 400 && !location.isEmpty()) {
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        // No redirect from an encrypted address to a plain one, and no loops.
        if (++redirects > kMaxRedirects || !fetchableScheme(next) ||
            (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
            finish(std::nullopt);
            return;
        }
        std::unique_ptr<QTcpSocket> old = std::move(socket);
        old->disconnect();
        old->abort();
        old.release()->deleteLater();
        start(next);
        return;
    }
    if (code != 200 || (!type.isEmpty() && !type.startsWith("text/plain")) || length > maxBytes - bodyAt) {
        finish(std::nullopt);
        return;
    }
    const QByteArray raw = received.mid(bodyAt);
    if (chunked) {
        if (std::optional<QByteArray> body = unchunk(raw)) finish(std::move(body));
        else if (complete) finish(std::nullopt);
        return;
    }
    if (length >= 0) {
        if (raw.size() >= length) finish(raw.left(length));
        else if (complete) finish(std::nullopt);
        return;
    }
    if (complete) finish(raw);
}

void Fetch::finish(std::optional<QByteArray> body) {
    if (finished) return;
    finished = true;
    deadline.stop();
    if (socket) {
        socket->disconnect();
        socket->abort();
        // Not deleted inside its own signal.
        socket.release()->deleteLater();
    }
    // Later, on the UI thread, as a reply would come; the fetch goes with it.
    auto d = std::move(done);
    QTimer::singleShot(0, [d, body = std::move(body), keep = std::move(self)] { d(body); });
}

// HTTP/1.0 over a socket of its own (see QtNet in net.h).
class SocketNet : public Net {
public:
    SocketNet(int timeoutMs, qint64 maxBytes) : timeoutMs_(timeoutMs), maxBytes_(maxBytes) {}
    bool online() override;
    void fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) override;

private:
    int timeoutMs_;
    qint64 maxBytes_;
};

bool SocketNet::online() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

void SocketNet::fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) {
    const QUrl u(url);
    if (url.isEmpty() || !fetchableScheme(u)) {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
        return;
    }
    auto f = std::make_shared<Fetch>();
    f->done = std::move(done);
    f->maxBytes = maxBytes_;
    f->self = f;
    f->deadline.setSingleShot(true);
    Fetch* raw = f.get();
    QObject::connect(&f->deadline, &QTimer::timeout, &f->deadline, [raw] { raw->finish(std::nullopt); });
    f->deadline.start(timeoutMs_);
    f->start(u);
}

Net* newSocketNet(int timeoutMs, qint64 maxBytes) { return new SocketNet(timeoutMs, maxBytes); }

const NetModule kModule{kNetModuleVersion, &newSocketNet};

}  // namespace

}  // namespace lumi

extern "C" __attribute__((visibility("default"))) const lumi::NetModule* lumi_net_module() { return &lumi::kModule; }
