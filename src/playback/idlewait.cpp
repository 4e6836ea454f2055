#include "idlewait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace lumi {

IdleWait::IdleWait() : timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
}

IdleWait::~IdleWait() = default;

void IdleWait::rest(double realMs) {
    const int whole = static_cast<int>(std::floor(realMs));
    if (whole < 1) {
        QCoreApplication::processEvents();
        return;
    }
    // The timer's expiry is an event of its own: the wait ends with it or
    // with the first event before it (a stop, a pause, a repaint).
    timer_->start(whole);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer_->stop();
}

}  // namespace lumi
