// The tips fetch against a server in this process that misbehaves in the
// ways a hostile or broken one does: the fetch must end with nothing, and
// stop reading, however the bytes keep coming.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "platform/net.h"

using namespace lumi;

namespace {

// How the server answers one connection: what it writes first, then what it
// writes on every tick (nothing: it closes after the first write), and
// whether it closes after the first write.
struct Behaviour {
    QByteArray first;
    QByteArray eachTick;
    bool closeAfterFirst = true;
};

class Server {
public:
    Server() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) serve(s);
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Each path its own answer; the request line picks it.
    std::map<QByteArray, Behaviour> paths;
    // Connections the client left while the server still had more to send.
    int abandoned = 0;

private:
    void serve(QTcpSocket* s) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
            *request += s->readAll();
            if (!request->contains("\r\n\r\n")) return;
            const QByteArray path = request->split(' ').value(1);
            const Behaviour b = paths[path];
            s->write(b.first);
            if (b.closeAfterFirst) {
                s->disconnectFromHost();
                return;
            }
            auto* tick = new QTimer(s);
            QObject::connect(tick, &QTimer::timeout, s, [s, b] { s->write(b.eachTick); });
            tick->start(2);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
            if (s->findChild<QTimer*>()) ++abandoned;
            s->deleteLater();
        });
    }
    QTcpServer server_;
};

std::optional<QByteArray> fetch(Net& net, const QString& url) {
    bool answered = false;
    std::optional<QByteArray> result;
    net.fetchText(url, [&](std::optional<QByteArray> body) {
        result = std::move(body);
        answered = true;
    });
    // A guard for the test run itself, far beyond the fetch's own deadline.
    QElapsedTimer guard;
    guard.start();
    while (!answered && guard.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(answered) << "no answer for " << url.toStdString();
    return result;
}

const QByteArray kPlainHead = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n";

}  // namespace

TEST(TipsFetch, AWellBehavedServerGivesItsBody) {
    Server server;
    server.paths["/close"] = {kPlainHead + "\r\na;b;", {}, true};
    server.paths["/length"] = {kPlainHead + "Content-Length: 4\r\n\r\nc;d;", {}, false};
    server.paths["/chunked"] = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\ne;\r\n2\r\nf;\r\n0\r\n\r\n", {}, true};
    server.paths["/moved"] = {"HTTP/1.0 302 Found\r\nLocation: /close\r\n\r\n", {}, true};
    QtNet net(2000, 4096);
    EXPECT_EQ(fetch(net, server.url("/close")), QByteArray("a;b;"));
    // Known length: answered without waiting for the server to close.
    EXPECT_EQ(fetch(net, server.url("/length")), QByteArray("c;d;"));
    EXPECT_EQ(fetch(net, server.url("/chunked")), QByteArray("e;f;"));
    EXPECT_EQ(fetch(net, server.url("/moved")), QByteArray("a;b;"));
}

TEST(TipsFetch, EndlessOrOversizedResponsesGiveNothingAndAreLeft) {
    Server server;
    const QByteArray pad(1000, 'x');
    // Header lines for ever, a status line that never ends, a body dripped a
    // byte at a time, and headers that with a small body pass the size cap.
    server.paths["/headers"] = {"HTTP/1.0 200 OK\r\n", "X-Pad: " + pad + "\r\n", false};
    server.paths["/status"] = {"HTTP/1.0 200 ", pad, false};
    server.paths["/drip"] = {kPlainHead + "Content-Length: 2000\r\n\r\n", "a", false};
    server.paths["/bigheads"] = {kPlainHead + "X-Pad: " + QByteArray(3000, 'x') + "\r\n\r\n" + QByteArray(2000, 'b'), {}, true};
    server.paths["/html"] = {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>a;</p>", {}, true};
    server.paths["/missing"] = {"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nno;", {}, true};
    server.paths["/loop"] = {"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n", {}, true};
    QtNet net(300, 4096);
    for (const char* path : {"/headers", "/status", "/drip", "/bigheads", "/html", "/missing", "/loop"})
        EXPECT_EQ(fetch(net, server.url(QString::fromLatin1(path))), std::nullopt) << path;
    // The three endless ones were abandoned by the client, not served to the end.
    QElapsedTimer guard;
    guard.start();
    while (server.abandoned < 3 && guard.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(server.abandoned, 3);
}

TEST(TipsFetch, NoRequestForAddressesThatAreNotWebAddresses) {
    QtNet net(300, 4096);
    for (const char* url : {"", "ftp://127.0.0.1/tips", "file:///etc/passwd", "http://"})
        EXPECT_EQ(fetch(net, QString::fromLatin1(url)), std::nullopt) << url;
}
