// Millisecond clock for everything that times music: the player, the note
// preview, the keyboard window's recorder.  Tests drive a manual clock so no
// test sleeps to see time pass.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <memory>

namespace lumi {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; never 0, because callers keep 0 as "not started".
    virtual int64_t ms() const = 0;
};

// Milliseconds since the process started, plus one.
class ElapsedClock : public Clock {
public:
    ElapsedClock() { timer_.start(); }
    int64_t ms() const override { return timer_.elapsed() + 1; }

private:
    QElapsedTimer timer_;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start = 1) : now_(start < 1 ? 1 : start) {}
    int64_t ms() const override { return now_; }
    void advance(int64_t by) { now_ += by; }
    void set(int64_t at) { now_ = at < 1 ? 1 : at; }

private:
    int64_t now_;
};

// The clock in use; an ElapsedClock started with the process until replaced.
Clock& systemClock();
// nullptr returns to the process clock.
void setSystemClock(std::shared_ptr<Clock> c);

}  // namespace lumi
