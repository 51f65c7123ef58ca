// The record of started threads (see started_threads.h). The interposed pthread_create and
// the start of a thread may run while the signal probe is armed on the creating thread: they
// take no lock and allocate nothing, so that they add no point of their own to a call.
#include "tests/backend/started_threads.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>

extern "C" {
// The sanitizer runtime's symbolizer; absent from a plain build.
void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size) __attribute__((weak));
}

namespace started_threads {

namespace {

// The records kept, the newest ones: a check over more threads says it cannot tell.
constexpr uint64_t kRecords = 4096;
// The interposer's own frames (and a sanitizer's of backtrace) and four of its callers.
constexpr int kFrames = 7;

struct Record {
    // 1 + the thread's place among those started; 0 while the record holds none.
    std::atomic<uint64_t> number{0};
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
    void* frames[kFrames] = {};
    int frameCount = 0;
    std::atomic<bool> failed{false};
    std::atomic<uintptr_t> handle{0};
    std::atomic<bool> joined{false};
    std::atomic<bool> interruptBlocked{false};
    char name[16] = {};
    // Set last by the thread itself, once the above is written.
    std::atomic<pid_t> id{0};
};

Record g_records[kRecords];
std::atomic<uint64_t> g_started{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
std::atomic<Create> g_create{nullptr};

// The unwinder is loaded once, before any thread is started under the probe.
[[maybe_unused]] const int g_unwinderLoaded = [] {
    void* frame = nullptr;
    return backtrace(&frame, 1);
}();

Create RealCreate()
{
    Create create = g_create.load(std::memory_order_acquire);
    if (!create) {
        create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
        g_create.store(create, std::memory_order_release);
    }
    return create;
}

// The thread's first step, before its routine: what it inherited.
void* Begin(void* record)
{
    Record& r = *static_cast<Record*>(record);
    void* (*const routine)(void*) = r.routine;
    void* const argument = r.argument;
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    r.interruptBlocked = sigismember(&mask, SIGINT) == 1;
    prctl(PR_GET_NAME, r.name);
    // Kept here too: another thread may join this one before pthread_create returns.
    r.handle.store(static_cast<uintptr_t>(pthread_self()), std::memory_order_release);
    r.id.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_release);
    return routine(argument);
}

// The numbers of the records still kept of the threads started after `since`; *complete
// is false when older ones were overwritten.
uint64_t FirstKept(uint64_t since, bool* complete)
{
    const uint64_t started = g_started.load(std::memory_order_acquire);
    const uint64_t oldest = started > kRecords ? started - kRecords : 0;
    *complete = since >= oldest;
    return std::max(since, oldest);
}

// The record of thread number n, or null when it was overwritten or failed to start.
const Record* Kept(uint64_t n)
{
    const Record& r = g_records[n % kRecords];
    return r.number.load(std::memory_order_acquire) == n + 1 && !r.failed ? &r : nullptr;
}

std::string Place(void* pc)
{
    char text[512] = {};
    if (__sanitizer_symbolize_pc) {
        __sanitizer_symbolize_pc(pc, "%f %L", text, sizeof text);
        return text;
    }
    // A plain build: the exported name, if any, and the offset in the file.
    Dl_info info{};
    if (!dladdr(pc, &info) || !info.dli_fname)
        return "?";
    std::string place;
    if (info.dli_sname) {
        int status = 0;
        char* name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        place = std::string(status == 0 ? name : info.dli_sname) + " ";
        std::free(name);
    }
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::snprintf(text, sizeof text, "%s+0x%zx", info.dli_fname, static_cast<size_t>(offset));
    return place + text;
}

// The thread of a record: its kernel id and name as it began (which stay readable once it
// has ended), and the callers of the interposed pthread_create.
std::string Line(const Record& r)
{
    const pid_t id = r.id.load(std::memory_order_acquire);
    std::string line = id ? "thread " + std::to_string(id) + " \"" + r.name + "\"" : "a thread not yet begun";
    line += ", started from";
    int first = 0;
    for (int i = 0; i < r.frameCount; ++i) {
        Dl_info info{};
        if (dladdr(r.frames[i], &info) && info.dli_saddr == reinterpret_cast<void*>(&pthread_create))
            first = i + 1;
    }
    for (int i = first; i < r.frameCount; ++i)
        line += (i > first ? " < " : " ") + Place(r.frames[i]);
    return line;
}

// One line for each kept record after `since` that `matches`.
template <typename Matches>
std::string Lines(uint64_t since, Matches matches)
{
    bool complete = true;
    std::string lines;
    const uint64_t started = g_started.load(std::memory_order_acquire);
    for (uint64_t n = FirstKept(since, &complete); n < started; ++n)
        if (const Record* r = Kept(n); r && matches(*r))
            lines += Line(*r) + "\n";
    if (!complete)
        lines += "(only the newest " + std::to_string(kRecords) + " threads are kept)\n";
    return lines;
}

}  // namespace

uint64_t Mark()
{
    return g_started.load(std::memory_order_acquire);
}

std::string BeganTakingInterrupt(uint64_t since)
{
    return Lines(since, [](const Record& r) {
        return r.id.load(std::memory_order_acquire) != 0 && !r.interruptBlocked;
    });
}

std::string NotJoined(uint64_t since)
{
    return Lines(since, [](const Record& r) { return !r.joined; });
}

std::string Describe(pid_t id)
{
    bool complete = true;
    const uint64_t first = FirstKept(0, &complete);
    for (uint64_t n = g_started.load(std::memory_order_acquire); n-- > first;)
        if (const Record* r = Kept(n); r && r->id.load(std::memory_order_acquire) == id)
            return Line(*r);
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"), name);
    return "thread " + std::to_string(id) + " \"" + name + "\", not started through pthread_create";
}

void NoteJoined(pthread_t thread)
{
    bool complete = true;
    const uint64_t first = FirstKept(0, &complete);
    for (uint64_t n = g_started.load(std::memory_order_acquire); n-- > first;) {
        Record& r = g_records[n % kRecords];
        if (Kept(n) && r.handle.load(std::memory_order_acquire) == static_cast<uintptr_t>(thread) && !r.joined) {
            r.joined = true;
            return;
        }
    }
}

}  // namespace started_threads

using namespace started_threads;

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    const uint64_t n = g_started.fetch_add(1, std::memory_order_acq_rel);
    Record& r = g_records[n % kRecords];
    r.routine = routine;
    r.argument = argument;
    r.frameCount = backtrace(r.frames, kFrames);
    r.failed = false;
    r.handle = 0;
    r.joined = false;
    r.interruptBlocked = false;
    r.name[0] = '\0';
    r.id = 0;
    r.number.store(n + 1, std::memory_order_release);
    const int result = RealCreate()(thread, attributes, Begin, &r);
    if (result == 0)
        r.handle.store(static_cast<uintptr_t>(*thread), std::memory_order_release);
    else
        r.failed = true;
    return result;
}
