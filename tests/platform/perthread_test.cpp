// One object per thread, without a thread_local.
#include "platform/perthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumi;

namespace {

// Counts the live Counted objects of all threads together; atomic because the second thread
// constructs and destroys its object on its own.
std::atomic<int> g_alive{0};
struct Counted {
    Counted() { ++g_alive; }
    ~Counted() { --g_alive; }
    int value = 0;
};

TEST(PerThread, EachThreadHasItsOwnObjectAndItEndsWithTheThread) {
    static PerThread<Counted> perThread;
    Counted& mine = perThread.get();
    mine.value = 1;
    EXPECT_EQ(&perThread.get(), &mine) << "a thread asking again gets the same object";
    // Read after this thread's object exists, so only the other thread's object could make the
    // later count differ.
    const int before = g_alive;
    int seen = -1;
    std::thread other([&] {
        seen = perThread.get().value;
        perThread.get().value = 2;
    });
    // The join orders the other thread's write to seen before the checks below.
    other.join();
    EXPECT_EQ(seen, 0) << "another thread starts with an object of its own";
    EXPECT_EQ(mine.value, 1);
    EXPECT_EQ(g_alive, before) << "the other thread's object went with it";
}

}  // namespace
