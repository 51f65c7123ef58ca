// The failing allocator (see failing_allocator.h). Each entry point asks whether its
// caller's call is the one to fail, then hands the request to the function the program
// would have used: ASan's interceptors in a sanitizer build, glibc's otherwise.
#include "tests/alloc_failures/failing_allocator.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

extern "C" {
// ASan's allocator, when it is loaded; glibc's otherwise. Weak, so the program links either way.
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
int __interceptor_posix_memalign(void**, size_t, size_t) __attribute__((weak));
void* __interceptor_aligned_alloc(size_t, size_t) __attribute__((weak));
void* __interceptor_memalign(size_t, size_t) __attribute__((weak));
void* __interceptor_valloc(size_t) __attribute__((weak));
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
}

namespace alloc_failures {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_count{0};
std::atomic<uint64_t> g_failAt{0};
std::atomic<uintptr_t> g_failedCaller{0};
// Set while disarmed: read by every allocating thread.
FailedCaller g_failSite{};
std::atomic<uint64_t> g_siteCount{0};
char g_failedCall[16];  // the failed call's kind, set with g_failedCaller

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool IsProjectObject(const char* path)
{
    if (!path) return false;
    const char* name = BaseName(path);
    return std::strncmp(name, "libsane-pelvox_adv", 18) == 0 || std::strncmp(name, "libVeltro", 9) == 0 ||
           std::strstr(name, "_x64.so") != nullptr;
}

bool NameStartsWithOneOf(const char* path, std::initializer_list<const char*> prefixes)
{
    if (!path) return false;
    const char* name = BaseName(path);
    for (const char* prefix : prefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// The C and C++ runtimes: what they ask for is asked for on behalf of their caller
// (getline's line, fopen's stream, a std::string's text, std::thread's start). The
// loader's own (a dlopen's link map, a thread's block of another library's thread-local
// data, on whose failure it aborts) are not: dlopen fails as a whole instead.
bool IsRuntimeObject(const char* path) { return NameStartsWithOneOf(path, {"libc.so", "libstdc++.so"}); }

// ASan's interceptors lie between the project and the C library (getline, fopen).
bool IsInterceptorObject(const char* path) { return NameStartsWithOneOf(path, {"libasan.so"}); }

// What a sanitizer's checks ask for (UBSan's pipe that probes memory) is their own.
bool IsCheckObject(const char* path) { return NameStartsWithOneOf(path, {"libubsan.so", "liblsan.so"}); }

const link_map* ObjectOf(const void* address)
{
    dl_find_object found;
    if (_dl_find_object(const_cast<void*>(address), &found) != 0) return nullptr;
    return found.dlfo_link_map;
}

// The first frame above the runtimes that the call went through: frames of this
// program's own wrappers come first, then those of the runtimes.
struct RequesterWalk {
    bool inRuntime = false;
    const void* requester = nullptr;
};

_Unwind_Reason_Code StepToRequester(_Unwind_Context* context, void* argument)
{
    auto* walk = static_cast<RequesterWalk*>(argument);
    const void* ip = reinterpret_cast<const void*>(_Unwind_GetIP(context));
    if (!ip) return _URC_END_OF_STACK;
    const link_map* map = ObjectOf(ip);
    if (map && IsCheckObject(map->l_name)) return _URC_END_OF_STACK;
    const bool runtime = map && (IsRuntimeObject(map->l_name) || IsInterceptorObject(map->l_name));
    if (runtime) {
        walk->inRuntime = true;
        return _URC_NO_REASON;
    }
    if (!walk->inRuntime) return _URC_NO_REASON;
    walk->requester = ip;
    return _URC_END_OF_STACK;
}

// Set while this thread walks its stack: an allocation the unwinder makes is its own.
thread_local bool t_walking = false;

// Who asked: the caller itself, or for a call from a runtime the first caller outside
// the runtimes.
const void* Requester(const void* caller)
{
    const link_map* map = ObjectOf(caller);
    if (!map || !IsRuntimeObject(map->l_name)) return caller;
    if (t_walking) return nullptr;
    t_walking = true;
    RequesterWalk walk;
    _Unwind_Backtrace(StepToRequester, &walk);
    t_walking = false;
    return walk.requester;
}

// Whether the nth counted allocation, asked for at `caller` in `map`, is the armed one.
bool IsArmed(uint64_t n, const void* caller, const link_map* map)
{
    if (!g_failSite.object[0]) return n == g_failAt.load();
    if (reinterpret_cast<uintptr_t>(caller) - map->l_addr != g_failSite.offset) return false;
    if (std::strcmp(BaseName(map->l_name), g_failSite.object) != 0) return false;
    return g_siteCount.fetch_add(1) + 1 == g_failAt.load();
}

// Whether the call `what` (an allocation, a descriptor call or a thread start) made
// from `caller` is the one to fail. A failing call sets errno to `error`.
bool ShouldFail(const void* caller, const char* what, int error)
{
    if (!g_counting.load(std::memory_order_relaxed)) return false;
    const int saved = errno;
    caller = Requester(caller);
    const link_map* map = caller ? ObjectOf(caller) : nullptr;
    errno = saved;
    if (!map || !IsProjectObject(map->l_name)) return false;
    const uint64_t n = g_count.fetch_add(1) + 1;
    if (!IsArmed(n, caller, map)) return false;
    g_failedCaller = reinterpret_cast<uintptr_t>(caller);
    std::strncpy(g_failedCall, what, sizeof g_failedCall - 1);
    // Said at once as well: a run that then hangs hands over no record.
    char line[256];
    const int length = std::snprintf(line, sizeof line, "failing %s (call %llu) at %s +0x%lx\n", what,
                                     static_cast<unsigned long long>(n), map->l_name,
                                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(caller) - map->l_addr));
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    errno = error;
    return true;
}

bool ShouldFailAllocation(const void* caller) { return ShouldFail(caller, "allocation", ENOMEM); }

void* RealMalloc(size_t n) { return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n); }
void RealFree(void* p) { __interceptor_free ? __interceptor_free(p) : __libc_free(p); }
void* RealAligned(size_t alignment, size_t n)
{
    return __interceptor_memalign ? __interceptor_memalign(alignment, n) : __libc_memalign(alignment, n);
}

void* NewOrNull(size_t n, const void* caller) { return ShouldFailAllocation(caller) ? nullptr : RealMalloc(n ? n : 1); }
void* AlignedNewOrNull(size_t n, std::align_val_t a, const void* caller)
{
    return ShouldFailAllocation(caller) ? nullptr : RealAligned(static_cast<size_t>(a), n ? n : 1);
}

// The function the program's own definition stands in front of.
template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
void* NewOrThrow(void* p)
{
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void Arm(const FailurePoint& point)
{
    g_count = 0;
    g_failedCaller = 0;
    std::memset(g_failedCall, 0, sizeof g_failedCall);
    g_failAt = point.n;
    g_failSite = point.site;
    g_siteCount = 0;
    g_counting = true;
}

void Disarm() { g_counting = false; }

uint64_t Counted() { return g_count.load(); }

FailedCaller LastFailedCaller()
{
    FailedCaller out{};
    const uintptr_t caller = g_failedCaller.load();
    Dl_info info{};
    if (!caller || !dladdr(reinterpret_cast<void*>(caller), &info) || !info.dli_fname) return out;
    std::strncpy(out.object, BaseName(info.dli_fname), sizeof out.object - 1);
    out.offset = caller - reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::memcpy(out.call, g_failedCall, sizeof out.call);
    return out;
}

}  // namespace alloc_failures

using alloc_failures::Next;
using alloc_failures::ShouldFail;
using alloc_failures::ShouldFailAllocation;

#define CALLER __builtin_return_address(0)

extern "C" {

void* malloc(size_t n)
{
    return ShouldFailAllocation(CALLER) ? nullptr : alloc_failures::RealMalloc(n);
}

void* calloc(size_t count, size_t n)
{
    if (ShouldFailAllocation(CALLER)) return nullptr;
    return __interceptor_calloc ? __interceptor_calloc(count, n) : __libc_calloc(count, n);
}

void* realloc(void* p, size_t n)
{
    if (n != 0 && ShouldFailAllocation(CALLER)) return nullptr;
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}

void free(void* p) { alloc_failures::RealFree(p); }

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (ShouldFailAllocation(CALLER)) return ENOMEM;
    if (__interceptor_posix_memalign) return __interceptor_posix_memalign(out, alignment, n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t n)
{
    if (ShouldFailAllocation(CALLER)) return nullptr;
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, n) : __libc_memalign(alignment, n);
}

void* memalign(size_t alignment, size_t n)
{
    return ShouldFailAllocation(CALLER) ? nullptr : alloc_failures::RealAligned(alignment, n);
}

void* valloc(size_t n)
{
    if (ShouldFailAllocation(CALLER)) return nullptr;
    return __interceptor_valloc ? __interceptor_valloc(n) : __libc_valloc(n);
}

// A thread's start takes memory (its stack) and can fail for want of it: counted like an
// allocation, it fails as pthread_create does when the system lacks the resources.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    if (ShouldFail(CALLER, "pthread_create", EAGAIN)) return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = Next<Create>("pthread_create");
    return real(thread, attributes, routine, argument);
}

// The calls that take a descriptor (or, for sem_init, a kernel object) fail as when the
// process has none left. On a 64-bit system the headers never name open64 or fopen64.
int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (ShouldFail(CALLER, "open", EMFILE)) return -1;
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    if (ShouldFail(CALLER, "fopen", EMFILE)) return nullptr;
    static const auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}

FILE* tmpfile()
{
    if (ShouldFail(CALLER, "tmpfile", EMFILE)) return nullptr;
    static const auto real = Next<FILE* (*)()>("tmpfile");
    return real();
}

int pipe(int fds[2])
{
    if (ShouldFail(CALLER, "pipe", EMFILE)) return -1;
    static const auto real = Next<int (*)(int*)>("pipe");
    return real(fds);
}

int pipe2(int fds[2], int flags)
{
    if (ShouldFail(CALLER, "pipe2", EMFILE)) return -1;
    static const auto real = Next<int (*)(int*, int)>("pipe2");
    return real(fds, flags);
}

int eventfd(unsigned int count, int flags)
{
    if (ShouldFail(CALLER, "eventfd", EMFILE)) return -1;
    static const auto real = Next<int (*)(unsigned int, int)>("eventfd");
    return real(count, flags);
}

int sem_init(sem_t* semaphore, int shared, unsigned int value)
{
    if (ShouldFail(CALLER, "sem_init", ENOSYS)) return -1;
    static const auto real = Next<int (*)(sem_t*, int, unsigned int)>("sem_init");
    return real(semaphore, shared, value);
}

// The loader opens the file and maps it; it sets no errno of its own, so the failure's
// is kept for the caller, as a failed open inside the loader leaves it.
void* dlopen(const char* path, int flags)
{
    if (ShouldFail(CALLER, "dlopen", EMFILE)) return nullptr;
    static const auto real = Next<void* (*)(const char*, int)>("dlopen");
    return real(path, flags);
}

}  // extern "C"

// Every operator new takes its memory from malloc above and every delete gives it back
// with free, so ASan sees each block allocated and freed by one family.
using alloc_failures::AlignedNewOrNull;
using alloc_failures::NewOrNull;
using alloc_failures::NewOrThrow;

void* operator new(size_t n) { return NewOrThrow(NewOrNull(n, CALLER)); }
void* operator new[](size_t n) { return NewOrThrow(NewOrNull(n, CALLER)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return NewOrNull(n, CALLER); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return NewOrNull(n, CALLER); }
void* operator new(size_t n, std::align_val_t a) { return NewOrThrow(AlignedNewOrNull(n, a, CALLER)); }
void* operator new[](size_t n, std::align_val_t a) { return NewOrThrow(AlignedNewOrNull(n, a, CALLER)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AlignedNewOrNull(n, a, CALLER); }
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AlignedNewOrNull(n, a, CALLER); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
