#include "quitsignals.h"

#include "shell.h"
#include "model/model.h"
#include "platform/midiout.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace lumi {

namespace {

int quitPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &b, 1);
    errno = saved;
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

QuitSignals::QuitSignals() {
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { arrived(); });
    handle(SIGTERM, onQuitSignal);
    handle(SIGHUP, onQuitSignal);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    handle(SIGTERM, SIG_DFL);
    handle(SIGHUP, SIG_DFL);
    notifier_.reset();
    ::close(quitPipe[0]);
    ::close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
}

void QuitSignals::setStarted(std::function<void()> releaseFolder) {
    started_ = true;
    releaseFolder_ = std::move(releaseFolder);
}

void prepareQuitOnSignal(bool started) {
    // A score that cannot be written must not keep the recording from being closed.
    try {
        if (started && shellState().ownsProgramFolder && model().Settings[S::SafetyOff] == 0) WriteBackup();
    } catch (...) {
    }
    // Destroying the output ends a recording with the header that counts its data.
    setMidiOut(nullptr);
}

void QuitSignals::arrived() {
    unsigned char sig = 0;
    if (::read(quitPipe[0], &sig, 1) != 1) return;
    prepareQuitOnSignal(started_);
    if (releaseFolder_) releaseFolder_();
    // Straight out: whatever loop runs now (playback, a question, a dialog)
    // would otherwise go on, and the exit's questions and settings write are
    // what a signal must not wait for.
    ::_exit(128 + sig);
}

}  // namespace lumi
