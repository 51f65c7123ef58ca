// The stand-in driver and image libraries are thin: every export reports to hooks that
// the test program exports, and takes its result and its records from them.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

extern "C" {
// Records the call; returns the result the test injected for it (0 by default).
long FakeLibraryCall(const char* name);
// Bytes of a record the library hands out ("ability", "nvm", "ability_ex", "older_nvm").
const void* FakeLibraryRecord(const char* name, size_t* size);
// Reads a general tag into buffer (count bytes or elements as the tag asks); the result.
long FakeLibraryTagRead(unsigned tag, void* buffer, unsigned count);
// Records the image library's debug settings.
void FakeLibraryDebugMode(uint32_t level, const char* path);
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

inline long TagRead(unsigned tag, void* buffer, unsigned count)
{
    auto hook = Find<decltype(&FakeLibraryTagRead)>("FakeLibraryTagRead");
    return hook ? hook(tag, buffer, count) : 0;
}

}  // namespace fake
