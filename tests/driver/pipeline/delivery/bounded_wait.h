// Waits of a test on a driver that may never answer: each gives up after a minute, so a
// hang fails the test instead of stopping the suite.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/emulator/emulator_control.h"

namespace delivery {

// Polls the exchange log for a line; false when it does not come within a minute.
inline bool LogShows(const std::string& text)
{
    for (int i = 0; i < 600; ++i) {
        if (pelvox::emulator_control::Log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Runs a call on a thread of its own; false when it has not returned within a minute
// (the thread is then left behind and the process ended by the test's failure). A call
// that returned has its thread joined, so that nothing of it outlives the test.
template <typename F>
bool ReturnsAtAll(F call, long* plResult)
{
    auto pending = std::make_shared<std::packaged_task<long()>>(call);
    std::future<long> result = pending->get_future();
    std::thread worker([pending] { (*pending)(); });
    if (result.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        worker.detach();
        return false;
    }
    worker.join();
    *plResult = result.get();
    return true;
}

}  // namespace delivery
