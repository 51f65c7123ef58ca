// The stand-in driver and image libraries are thin: every export reports to hooks that
// the test program exports, and takes its result and its records from them.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
// Records the call; returns the result the test injected for it (0 by default).
long FakeLibraryCall(const char* name);
// Bytes of a record the library hands out ("ability", "nvm", "ability_ex", "older_nvm").
const void* FakeLibraryRecord(const char* name, size_t* size);
// Reads a general tag into buffer (count bytes or elements as the tag asks); the result.
long FakeLibraryTagRead(unsigned tag, void* buffer, unsigned count);
// Records the image library's debug settings.
void FakeLibraryDebugMode(uint32_t level, const char* path);
// Records a call with its arguments ("QVStopScan" "1" as "QVStopScan 1"); the result
// the test injected for the call's name.
long FakeLibraryCallWith(const char* name, const char* args);
// Keeps a copy of a record the caller handed in ("parameter", "gamma 1", ...).
void FakeLibraryRecordIn(const char* name, const void* bytes, size_t size);
// Whether the feeder holds paper.
int FakeLibraryFeederHasPaper(void);
}

// One call of the image call-back, as the stand-in driver's delivery thread makes it.
struct FakeDelivery {
    const uint8_t* data;  // null: a status-only call
    uint32_t size;
    long lines;
    long pixels;
    long long status[6];
};

extern "C" {
// The deliveries of the next page (*deliveries stays valid until the next call).
size_t FakeLibraryNextPage(const FakeDelivery** deliveries);
}

namespace fake {

template <class Hook>
Hook Find(const char* name)
{
    return reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, name));
}

inline long Call(const char* name)
{
    auto hook = Find<decltype(&FakeLibraryCall)>("FakeLibraryCall");
    return hook ? hook(name) : 0;
}

inline const void* Record(const char* name, size_t* size)
{
    *size = 0;
    auto hook = Find<decltype(&FakeLibraryRecord)>("FakeLibraryRecord");
    return hook ? hook(name, size) : nullptr;
}

inline long CallWith(const char* name, long arg)
{
    // snprintf, not std::to_string: its unique symbols would keep the library loaded.
    auto hook = Find<decltype(&FakeLibraryCallWith)>("FakeLibraryCallWith");
    char args[24];
    std::snprintf(args, sizeof args, "%ld", arg);
    return hook ? hook(name, args) : 0;
}

inline void RecordIn(const char* name, const void* bytes, size_t size)
{
    auto hook = Find<decltype(&FakeLibraryRecordIn)>("FakeLibraryRecordIn");
    if (hook)
        hook(name, bytes, size);
}

inline bool FeederHasPaper()
{
    auto hook = Find<decltype(&FakeLibraryFeederHasPaper)>("FakeLibraryFeederHasPaper");
    return hook ? hook() != 0 : true;
}

inline size_t NextPage(const FakeDelivery** deliveries)
{
    *deliveries = nullptr;
    auto hook = Find<decltype(&FakeLibraryNextPage)>("FakeLibraryNextPage");
    return hook ? hook(deliveries) : 0;
}

inline long TagRead(unsigned tag, void* buffer, unsigned count)
{
    auto hook = Find<decltype(&FakeLibraryTagRead)>("FakeLibraryTagRead");
    return hook ? hook(tag, buffer, count) : 0;
}

}  // namespace fake
