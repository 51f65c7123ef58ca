// An image library with the lifecycle exports the backend calls at open and close.
#include <cstdint>
#include <cstdlib>

#include "tests/backend/fakes/fake_hooks.h"

extern "C" {

int64_t InitializeLib(const char*) { return fake::Call("InitializeLib"); }

int64_t TerminateLib() { return fake::Call("TerminateLib"); }

int64_t SetDebugMode(uint32_t level, const char* path)
{
    auto hook = fake::Find<decltype(&FakeLibraryDebugMode)>("FakeLibraryDebugMode");
    if (hook)
        hook(level, path);
    return 0;
}

int64_t FreeMemory(void* block)
{
    std::free(block);
    return fake::Call("FreeMemory");
}

}  // extern "C"
