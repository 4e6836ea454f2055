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

// Commands nest: the player yields to the message loop, so an event during
// playback runs inside the play command.
static int depth = 0;

static void ended(const char* what) {
    qWarning("lumiscore: a command failed and was ended: %s", what);
    // A failure of the outermost command (the play or resume itself) leaves no
    // player behind it: the transport goes back to idle as after the stop key.
    // One nested inside a running play ends alone, and the play goes on.
    if (depth == 0) {
        try {
            StopPlaybackAfterFailure();
        } catch (...) {
        }
    }
    if (statusSink()) {
        try {
            statusSink()(commandFailedMessage());
        } catch (...) {
        }
    }
}

bool runGuarded(const std::function<void()>& command) {
    struct Level {
        Level() { ++depth; }
        ~Level() { --depth; }
    };
    try {
        {
            Level level;
            command();
        }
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
