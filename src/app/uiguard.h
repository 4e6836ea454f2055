// The one guard every way in from the user interface passes: events, the
// timer, play and resume, the scroll bar, activation.  A command that fails
// ends there, quietly, with a message in the status bar; the score stays as
// the command left it and the editor goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace lumi {

// Runs one command; false when it failed (and was ended by the guard).
bool runGuarded(const std::function<void()>& command);

// Where the guard shows its message (the main window's status bar).
void setGuardStatus(std::function<void(const QString&)> show);

// The editor's application: every event is dispatched under the guard.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lumi
