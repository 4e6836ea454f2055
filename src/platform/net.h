// The network and the desktop's browser: the tips download and the web-page
// items of the help menu.  Tests install canned replies and a recorder; no
// test reaches the network or starts a browser.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumi {

class Net {
public:
    virtual ~Net() = default;
    // Whether any network besides the loop-back is up.
    virtual bool online() = 0;
    // Asks for one plain text; done runs once, later, on the UI thread, with
    // the body, or nothing when the request failed, took longer than the
    // time limit, grew past the size limit or was not plain text.
    virtual void fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) = 0;
};

// The service in use; a canned one answering nothing until the application
// installs the real one.
Net& net();
void setNet(std::shared_ptr<Net> n);

// HTTP/1.0 over a socket of its own, so that every byte the server sends is
// seen: the whole request (redirects included) ends at its deadline, however
// slowly or steadily the server sends, and the status line and headers count
// against the size cap as the body does.
class QtNet : public Net {
public:
    static constexpr int kTimeoutMs = 3000;
    static constexpr qint64 kMaxBytes = 32 * 1024;
    // timeoutMs: from the request to the last byte; maxBytes: all the bytes
    // of one response, headers included.
    explicit QtNet(int timeoutMs = kTimeoutMs, qint64 maxBytes = kMaxBytes);
    ~QtNet() override;
    bool online() override;
    void fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) override;

private:
    // The sockets, from the network module loaded at the first request
    // (net_module.h); without the module nothing is online.
    Net* sockets();
    int timeoutMs_;
    qint64 maxBytes_;
    bool tried_ = false;
    std::unique_ptr<Net> sockets_;
};

// Test double: replies by address; an address without a reply fails.
class CannedNet : public Net {
public:
    void setOnline(bool on) { online_ = on; }
    void reply(const QString& url, const QByteArray& body) { replies_[url] = body; }
    bool online() override { return online_; }
    void fetchText(const QString& url, std::function<void(std::optional<QByteArray>)> done) override;
    const QStringList& requests() const { return requests_; }

private:
    bool online_ = true;
    std::map<QString, QByteArray> replies_;
    QStringList requests_;
};

// Opens a web address in the desktop's browser; returns at once.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openWebAddress(const QString& url) = 0;
};
Shell& shell();
void setShell(std::shared_ptr<Shell> s);

// The desktop's browser; a page it cannot show is said in a message box.
class DesktopShell : public Shell {
public:
    bool openWebAddress(const QString& url) override;
};
// What the user is told when a page could not be shown.
QString webPageFailureText(const QString& url);

class RecordingShell : public Shell {
public:
    bool openWebAddress(const QString& url) override {
        opened << url;
        return true;
    }
    QStringList opened;
};

}  // namespace lumi
