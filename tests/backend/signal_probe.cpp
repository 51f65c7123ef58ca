// The signal probe (see signal_probe.h). Everything here may run inside the allocator, a
// lock or a signal handler: no allocation, no lock, only this thread's own variables.
#include "tests/backend/signal_probe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tests/backend/started_threads.h"

extern "C" {
// The sanitizer runtime's allocator hooks and stack printer; absent from a plain build.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
}

namespace signal_probe {

namespace {

constexpr int kMaxLocks = 512;

thread_local bool t_inHandler = false;
thread_local bool t_armed = false;
thread_local bool t_fired = false;
thread_local Point t_point = Point::kLock;
thread_local int t_wanted = 0;
thread_local int t_allocations = 0;
thread_local int t_lockCount = 0;
thread_local const void* t_locks[kMaxLocks];

[[noreturn]] void Fault(const char* what)
{
    static const char kPrefix[] = "signal probe: the SIGINT handler ";
    (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    (void)!write(STDERR_FILENO, what, std::strlen(what));
    (void)!write(STDERR_FILENO, "\n", 1);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    _exit(86);
}

void Fire()
{
    t_armed = false;
    t_fired = true;
    raise(SIGINT);
}

// The first take of each lock counts.
void AtLock(const void* mutex)
{
    for (int i = 0; i < t_lockCount; ++i)
        if (t_locks[i] == mutex)
            return;
    if (t_lockCount == kMaxLocks)
        return;
    t_locks[t_lockCount++] = mutex;
    if (t_point == Point::kLock && t_lockCount - 1 == t_wanted)
        Fire();
}

void OnAllocation(const volatile void*, size_t)
{
    if (t_inHandler)
        Fault("allocates");
    if (t_armed && t_point == Point::kAllocation && t_allocations++ == t_wanted)
        Fire();
}

void OnFree(const volatile void*)
{
    if (t_inHandler)
        Fault("frees memory");
}

const bool g_allocationsSeen =
    __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree) != 0;

// The next definition of an interposed function, looked up once.
template <typename F>
F* Next(std::atomic<F*>& slot, const char* name)
{
    F* f = slot.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
        slot.store(f, std::memory_order_release);
    }
    return f;
}

std::atomic<int (*)(pthread_mutex_t*)> g_lock{nullptr};
std::atomic<int (*)(pthread_mutex_t*)> g_tryLock{nullptr};
std::atomic<int (*)(pthread_t, void**)> g_join{nullptr};

// A lock taken through the next definition, seen by the probe once it is held.
int Locked(std::atomic<int (*)(pthread_mutex_t*)>& next, const char* name, pthread_mutex_t* mutex)
{
    if (t_inHandler)
        Fault("takes a lock");
    const int result = Next(next, name)(mutex);
    if (result == 0 && t_armed)
        AtLock(mutex);
    return result;
}

}  // namespace

bool AllocationsSeen()
{
    return g_allocationsSeen;
}

void Arm(Point point, int k)
{
    t_point = point;
    t_wanted = k;
    t_allocations = 0;
    t_lockCount = 0;
    t_fired = false;
    t_armed = true;
}

bool Disarm()
{
    t_armed = false;
    return t_fired;
}

InHandler::InHandler()
{
    t_inHandler = true;
}

InHandler::~InHandler()
{
    t_inHandler = false;
}

}  // namespace signal_probe

using namespace signal_probe;

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    return Locked(g_lock, "pthread_mutex_lock", mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    return Locked(g_tryLock, "pthread_mutex_trylock", mutex);
}

extern "C" int pthread_join(pthread_t thread, void** result)
{
    if (t_inHandler)
        Fault("joins a thread");
    const int joined = Next(g_join, "pthread_join")(thread, result);
    if (joined == 0)
        started_threads::NoteJoined(thread);
    return joined;
}
