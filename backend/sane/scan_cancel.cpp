// Cancelling a scan (see scan_cancel.h).
//
// One word holds whether a scan call (or a stop) runs and whether a cancel is pending.
// sane_cancel may run in a signal handler that interrupted the very thread inside the
// scan call, so it never takes a lock: it sets the flag with one atomic operation and
// posts a semaphore, which the waiting scan call takes as a wake-up.
#include "backend/sane/scan_cancel.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

constexpr unsigned kCallRunning = 1;
constexpr unsigned kCancelPending = 2;

std::atomic<unsigned> g_state{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "a signal handler touches it");

// Wakes a waiting scan call: a delivery or a cancel came.
class WakeSemaphore {
public:
    WakeSemaphore() { sem_init(&sem_, 0, 0); }
    ~WakeSemaphore() { sem_destroy(&sem_); }
    WakeSemaphore(const WakeSemaphore&) = delete;
    WakeSemaphore& operator=(const WakeSemaphore&) = delete;

    void Post() { sem_post(&sem_); }
    void Wait() { sem_wait(&sem_); }
    void Drain()
    {
        while (sem_trywait(&sem_) == 0) {
        }
    }
    // Waits until the deadline; false when it passed.
    bool WaitUntil(const timespec& deadline)
    {
        for (;;) {
            if (sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
    }

private:
    sem_t sem_;
};

WakeSemaphore g_wake;

}  // namespace

bool BeginScanCall()
{
    unsigned expected = 0;
    if (!g_state.compare_exchange_strong(expected, kCallRunning))
        return false;
    g_wake.Drain();
    return true;
}

bool ScanCallCancelled()
{
    return (g_state.load() & kCancelPending) != 0;
}

SANE_Status RefusedScanCall()
{
    return ScanCallCancelled() ? SANE_STATUS_CANCELLED : SANE_STATUS_DEVICE_BUSY;
}

bool EndScanCall()
{
    unsigned s = g_state.load();
    for (;;) {
        if (s & kCancelPending)
            return true;
        if (g_state.compare_exchange_weak(s, 0))
            return false;
    }
}

void FinishStop()
{
    // A cancel that came during the stop has nothing left to stop.
    g_state.store(0);
}

bool RequestCancel()
{
    unsigned s = g_state.load();
    for (;;) {
        if (s & kCallRunning) {
            if (g_state.compare_exchange_weak(s, s | kCancelPending)) {
                g_wake.Post();
                return false;
            }
        } else if (g_state.compare_exchange_weak(s, kCallRunning | kCancelPending)) {
            // A scan call that comes during the stop finds it cancelled.
            return true;
        }
    }
}

void WakeScanCall()
{
    g_wake.Post();
}

void WaitForWake()
{
    g_wake.Wait();
}

void DropStaleWakes()
{
    g_wake.Drain();
}

bool PauseUnlessCancelled(unsigned microseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += microseconds / 1000000;
    deadline.tv_nsec += static_cast<long>(microseconds % 1000000) * 1000;
    if (deadline.tv_nsec >= 1000000000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000;
    }
    while (!ScanCallCancelled()) {
        if (!g_wake.WaitUntil(deadline))
            return true;
    }
    return false;
}
