// The failing allocator (see failing_allocator.h). Each entry point asks whether its
// caller's allocation is the one to fail, then hands the request to the allocator the
// program would have used: ASan's interceptors in a sanitizer build, glibc's otherwise.
#include "tests/alloc_failures/failing_allocator.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Whether the nth counted allocation, asked for at `caller` in `map`, is the armed one.
bool IsArmed(uint64_t n, const void* caller, const link_map* map)
{
    if (!g_failSite.object[0]) return n == g_failAt.load();
    if (reinterpret_cast<uintptr_t>(caller) - map->l_addr != g_failSite.offset) return false;
    if (std::strcmp(BaseName(map->l_name), g_failSite.object) != 0) return false;
    return g_siteCount.fetch_add(1) + 1 == g_failAt.load();
}

// Whether the allocation asked for at `caller` is the one to fail.
bool ShouldFail(const void* caller)
{
    if (!g_counting.load(std::memory_order_relaxed)) return false;
    dl_find_object found;
    if (_dl_find_object(const_cast<void*>(caller), &found) != 0 || !found.dlfo_link_map) return false;
    if (!IsProjectObject(found.dlfo_link_map->l_name)) return false;
    const uint64_t n = g_count.fetch_add(1) + 1;
    if (!IsArmed(n, caller, found.dlfo_link_map)) return false;
    g_failedCaller = reinterpret_cast<uintptr_t>(caller);
    // Said at once as well: a run that then hangs hands over no record.
    char line[256];
    const int length = std::snprintf(line, sizeof line, "failing allocation %llu at %s +0x%lx\n",
                                     static_cast<unsigned long long>(n), found.dlfo_link_map->l_name,
                                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(caller) -
                                                                found.dlfo_link_map->l_addr));
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    return true;
}

void* RealMalloc(size_t n) { return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n); }
void RealFree(void* p) { __interceptor_free ? __interceptor_free(p) : __libc_free(p); }
void* RealAligned(size_t alignment, size_t n)
{
    return __interceptor_memalign ? __interceptor_memalign(alignment, n) : __libc_memalign(alignment, n);
}

void* NewOrNull(size_t n, const void* caller) { return ShouldFail(caller) ? nullptr : RealMalloc(n ? n : 1); }
void* AlignedNewOrNull(size_t n, std::align_val_t a, const void* caller)
{
    return ShouldFail(caller) ? nullptr : RealAligned(static_cast<size_t>(a), n ? n : 1);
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
    return out;
}

}  // namespace alloc_failures

using alloc_failures::ShouldFail;

#define CALLER __builtin_return_address(0)

extern "C" {

void* malloc(size_t n)
{
    return ShouldFail(CALLER) ? nullptr : alloc_failures::RealMalloc(n);
}

void* calloc(size_t count, size_t n)
{
    if (ShouldFail(CALLER)) return nullptr;
    return __interceptor_calloc ? __interceptor_calloc(count, n) : __libc_calloc(count, n);
}

void* realloc(void* p, size_t n)
{
    if (n != 0 && ShouldFail(CALLER)) return nullptr;
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}

void free(void* p) { alloc_failures::RealFree(p); }

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (ShouldFail(CALLER)) return ENOMEM;
    if (__interceptor_posix_memalign) return __interceptor_posix_memalign(out, alignment, n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t n)
{
    if (ShouldFail(CALLER)) return nullptr;
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, n) : __libc_memalign(alignment, n);
}

void* memalign(size_t alignment, size_t n)
{
    return ShouldFail(CALLER) ? nullptr : alloc_failures::RealAligned(alignment, n);
}

void* valloc(size_t n)
{
    if (ShouldFail(CALLER)) return nullptr;
    return __interceptor_valloc ? __interceptor_valloc(n) : __libc_valloc(n);
}

// A thread's start takes memory (its stack) and can fail for want of it: counted like an
// allocation, it fails as pthread_create does when the system lacks the resources.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    if (ShouldFail(CALLER)) return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, routine, argument);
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
