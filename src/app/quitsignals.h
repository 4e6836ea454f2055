// SIGTERM and SIGHUP (a session's logout, `kill`, a closed terminal) end the
// editor in order: no questions, the automatic backup kept for the next
// start, and the MIDI output closed so that a recording file is complete.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace lumi {

// Catches the two signals from construction on and hands each to the event
// loop through a pipe (a signal handler may do nothing else safely).
class QuitSignals : public QObject {
public:
    QuitSignals();
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
    // The start is over: from now on the score in the editor is the one a
    // signal keeps as the backup.  Before, a signal keeps the files as they are.
    void setStarted(std::function<void()> releaseFolder);

private:
    void arrived();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool started_ = false;
    std::function<void()> releaseFolder_;
};

// What a caught signal does before the process ends: the backup of the
// current score when the editor keeps one (the running marker stays set, so
// the next start brings it back), then the MIDI output closed and destroyed.
void prepareQuitOnSignal(bool started);

}  // namespace lumi
