#include "uiguard.h"

#include "model/model.h"
#include "model/notices.h"
#include "playback/transport.h"

#include <QtGlobal>
#include <exception>

namespace lumi {

static std::function<void(const QString&)>& statusSink() {
    static std::function<void(const QString&)> f;
    return f;
}

void setGuardStatus(std::function<void(const QString&)> show) { statusSink() = std::move(show); }

static void ended(const char* what) {
    qWarning("lumiscore: a command failed and was ended: %s", what);
    // A run of the player that the failure cut short is stopped as the stop key would.
    try {
        StopPlaybackAfterFailure();
    } catch (...) {
    }
    if (statusSink()) {
        try {
            statusSink()(commandFailedMessage());
        } catch (...) {
        }
    }
}

bool runGuarded(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        ended(e.what());
    } catch (...) {
        ended("unknown failure");
    }
    return false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace lumi
