// The cancel relay (see cancel_relay.h).
#include "backend/sane/cancel_relay.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include "backend/sane/scan_cancel.h"
#include "pelvox/kept_descriptor.h"

namespace {

// How often a cancel is carried again while its scan call still runs in the driver.
constexpr int kRepeatMs = 250;

std::atomic<int> g_eventFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads it");
std::atomic<bool> g_quit{false};
// Set while a scan call runs and has not begun its own stop: a wake-up outside that
// window belongs to a call that stops itself.
std::atomic<bool> g_armed{false};
void (*g_cancel)() = nullptr;
std::thread g_relay;
// Held while the relay takes a wake-up and acts on it, and by SettleCancelRelay.
std::mutex g_acting;

// Takes the pending wake-ups; false when there were none.
bool TakeWakes(int fd)
{
    uint64_t count = 0;
    return read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

// Carries the cancel of a running scan call to the driver; false when no scan call waits
// for it there.
bool CarryToDriver(int fd, bool repeating, bool* quit)
{
    std::lock_guard<std::mutex> lock(g_acting);
    if (!TakeWakes(fd) && !repeating)
        return false;
    *quit = g_quit.load();
    if (*quit || !g_armed.load() || !ScanCallCancelled())
        return false;
    g_cancel();
    return true;
}

void RelayLoop(int fd)
{
    // The cancel of a scan call that has not yet taken it: carried again, as it may have
    // come just before the call entered the driver call that now waits (a job start).
    bool repeating = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, repeating ? kRepeatMs : -1) < 0 && errno != EINTR)
            return;
        bool quit = false;
        repeating = CarryToDriver(fd, repeating, &quit);
        if (quit)
            return;
        // A cancel with no scan call running: the job ends here, on a thread that takes no
        // signal, unless a call holds the handle and ends it itself.
        if (!repeating)
            EndPendingJob();
    }
}

// Blocks every signal but those of a fault in this thread for its lifetime; a thread
// started meanwhile inherits the mask.
class AsynchronousSignalsBlocked {
public:
    AsynchronousSignalsBlocked()
    {
        sigset_t blocked;
        sigfillset(&blocked);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
    AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

bool StartCancelRelay(void (*cancel)())
{
    if (g_relay.joinable())
        return true;
    const int fd = KeepDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (fd < 0)
        return false;
    g_cancel = cancel;
    g_quit = false;
    try {
        // The front end's Ctrl-C handler, which calls sane_cancel, must never run on the
        // relay, which may hold g_acting then.
        AsynchronousSignalsBlocked blocked;
        g_relay = std::thread(RelayLoop, fd);
    } catch (...) {
        close(fd);
        return false;
    }
    g_eventFd = fd;
    return true;
}

void WakeCancelRelay()
{
    const int fd = g_eventFd.load();
    if (fd < 0)
        return;
    const int saved = errno;
    const uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
    errno = saved;
}

void ArmCancelRelay()
{
    g_armed = true;
}

void SettleCancelRelay()
{
    std::lock_guard<std::mutex> lock(g_acting);
    g_armed = false;
    const int fd = g_eventFd.load();
    if (fd >= 0)
        TakeWakes(fd);
}

void StopCancelRelay()
{
    if (!g_relay.joinable())
        return;
    const int fd = g_eventFd.exchange(-1);
    g_quit = true;
    const uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
    g_relay.join();
    close(fd);
}
