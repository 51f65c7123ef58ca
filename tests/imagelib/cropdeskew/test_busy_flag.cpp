// The engine's busy flag under callers on several threads: the bracket of cdcRun and
// cdcRelease lets one caller in at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "imagelib/cropdeskew/engine_state.h"

TEST(BusyFlag, TwoThreadsNeverHoldTheEngineTogether)
{
    std::atomic<int> inside{0}, overlaps{0};
    long work = 0;  // touched only by the holder: a data race here shows under a race detector
    const auto caller = [&] {
        for (int i = 0; i < 2000; ++i) {
            cdcRun();
            if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
            ++work;
            if (i % 64 == 0) std::this_thread::yield();
            inside.fetch_sub(1);
            cdcRelease();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(caller);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(work, 3 * 2000);
    EXPECT_FALSE(cdcIsBusy());
}

TEST(BusyFlag, AWaitingCallerGetsInAfterTheRelease)
{
    cdcRun();
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        cdcRun();
        entered = true;
        cdcRelease();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(entered.load()) << "the holder still has the engine";
    cdcRelease();
    waiter.join();
    EXPECT_TRUE(entered.load());
}
