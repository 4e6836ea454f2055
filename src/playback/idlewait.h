// The player's rest between two passes on a real event loop: one turn of the
// loop that waits for the next window event, or at most the given time.
#pragma once

#include <memory>

class QTimer;

namespace lumi {

class IdleWait {
public:
    IdleWait();
    ~IdleWait();
    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

    // Handles the pending events; with realMs > 0 it first waits up to that
    // long for one.  The last fraction of a millisecond is not slept, so a
    // due step is not taken a timer's granularity late.
    void rest(double realMs);

private:
    std::unique_ptr<QTimer> timer_;
};

}  // namespace lumi
