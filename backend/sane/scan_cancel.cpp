// Cancelling a scan and holding the open handle (see scan_cancel.h).
//
// One word holds whether a call (or a job's end) holds the handle, whether a scan call has
// begun, and the cancels: one that came while a scan call had begun cancels that call; one
// that came while none had owes a job's end. sane_cancel may run in a signal handler that
// interrupted the very thread that holds the handle, so it never takes a lock: it changes
// the word with one compare-and-swap loop, posts a semaphore that a waiting scan call takes
// as a wake-up, and writes to the relay's eventfd. Only callers on ordinary thread contexts
// wait, on a condition, for the handle to be let go.
#include "backend/sane/scan_cancel.h"

#include <sched.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "backend/sane/cancel_relay.h"

namespace {

constexpr unsigned kHeld = 1;          // a call or a job's end holds the handle
constexpr unsigned kScanCall = 2;      // a scan call has begun (it may still wait for the hold)
constexpr unsigned kScanCancelled = 4; // a cancel came after it began
constexpr unsigned kCancelPending = 8; // a cancel came while no scan call had begun: the job ends

std::atomic<unsigned> g_state{0};
std::atomic<SANE_Handle> g_target{nullptr};
// sane_cancel calls between their look at the target and their return.
std::atomic<int> g_cancelsInside{0};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<SANE_Handle>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "a signal handler touches them");
// Set with the target, before it is published; run only by the handle's holder.
void (*g_endJob)(SANE_Handle) = nullptr;

// Where callers wait for the handle to be let go.
std::mutex g_letGoMutex;
std::condition_variable g_letGo;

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

void AnnounceLetGo()
{
    { std::lock_guard<std::mutex> lock(g_letGoMutex); }
    g_letGo.notify_all();
}

// Takes the hold, waiting while another call or a job's end has it.
void TakeHold()
{
    std::unique_lock<std::mutex> lock(g_letGoMutex);
    for (;;) {
        unsigned s = g_state.load();
        if (!(s & kHeld)) {
            if (g_state.compare_exchange_weak(s, s | kHeld))
                return;
            continue;
        }
        g_letGo.wait(lock);
    }
}

// The holder ends the job of a pending cancel; one that comes meanwhile has nothing left
// to end.
void EndJobOfPendingCancel()
{
    if (!(g_state.load() & kCancelPending))
        return;
    const SANE_Handle target = g_target.load();
    if (target && g_endJob)
        g_endJob(target);
    g_state.fetch_and(~kCancelPending);
}

}  // namespace

void OpenCancelTarget(SANE_Handle handle, void (*endJob)(SANE_Handle))
{
    g_endJob = endJob;
    g_state.store(0);
    g_target.store(handle);
}

void CloseCancelTarget()
{
    g_target.store(nullptr);
    // A cancel from a signal handler on this thread has returned already; one from
    // another thread is a few instructions from its return.
    while (g_cancelsInside.load() != 0)
        sched_yield();
    g_state.fetch_and(~(kCancelPending | kScanCancelled));
}

void RequestCancel(SANE_Handle handle)
{
    const int saved = errno;
    g_cancelsInside.fetch_add(1);
    if (handle && handle == g_target.load()) {
        unsigned s = g_state.load();
        unsigned next = 0;
        do
            next = s | (s & kScanCall ? kScanCancelled : kCancelPending);
        while (!g_state.compare_exchange_weak(s, next));
        if (next & kScanCancelled)
            g_wake.Post();
        WakeCancelRelay();
    }
    g_cancelsInside.fetch_sub(1);
    errno = saved;
}

void HoldHandle()
{
    TakeHold();
    EndJobOfPendingCancel();
}

void ReleaseHandle()
{
    for (;;) {
        EndJobOfPendingCancel();
        unsigned s = g_state.load();
        if (!(s & kCancelPending) && g_state.compare_exchange_strong(s, s & ~kHeld))
            break;
    }
    AnnounceLetGo();
}

void DropHandle()
{
    g_state.store(0);
    AnnounceLetGo();
}

void EndPendingJob()
{
    unsigned s = g_state.load();
    do {
        if (!(s & kCancelPending) || (s & kHeld))
            return;
    } while (!g_state.compare_exchange_weak(s, s | kHeld));
    ReleaseHandle();
}

bool BeginScanCall()
{
    // A cancel from now on cancels this call, even while it waits for the hold.
    if (g_state.fetch_or(kScanCall) & kScanCall)
        return false;
    // Wake-ups of an earlier call's deliveries; the call looks at the cancel before it waits.
    g_wake.Drain();
    TakeHold();
    // A cancel that came before the call ends the job it was meant for; the call then
    // goes on as after any job's end.
    EndJobOfPendingCancel();
    return true;
}

bool ScanCallCancelled()
{
    return (g_state.load() & kScanCancelled) != 0;
}

SANE_Status RefusedScanCall()
{
    return SANE_STATUS_DEVICE_BUSY;
}

bool EndScanCall()
{
    unsigned s = g_state.load();
    for (;;) {
        if (s & kScanCancelled)
            return true;
        if (g_state.compare_exchange_weak(s, s & ~(kHeld | kScanCall))) {
            AnnounceLetGo();
            return false;
        }
    }
}

void FinishStop()
{
    // A cancel that came during the stop has nothing left to stop.
    g_state.store(0);
    AnnounceLetGo();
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
