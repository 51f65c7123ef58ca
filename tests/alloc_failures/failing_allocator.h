// An allocator that fails one chosen allocation of the project's libraries.
//
// The test program defines malloc, calloc, realloc, the aligned allocators, every
// operator new and pthread_create (a thread's stack is memory too) itself
// (failing_allocator.cpp), so the backend, driver and image library that it loads call
// these. An allocation counts when the code that asked for it lies in
// one of the project's shared objects (the SANE backend, a driver build, the image
// library); the stand-in libusb with its emulator, the C++ runtime and the test itself are
// never counted, so a failure lands on the project's code alone. Once armed, the Nth
// counted allocation fails (NULL, std::bad_alloc from a throwing operator new, EAGAIN from
// pthread_create); every
// other one goes to the real allocator (under ASan, ASan's).
#pragma once

#include <cstddef>
#include <cstdint>

namespace alloc_failures {

// Starts counting the project's allocations from zero; the `failAt`th fails (0: none).
void Arm(uint64_t failAt);
// Stops counting; the count stays readable.
void Disarm();
// Project allocations counted since the last Arm.
uint64_t Counted();

// Where the failed allocation was asked for: the shared object's file name and the offset
// in it (for addr2line), or an empty name when none failed.
struct FailedCaller {
    char object[96];
    uintptr_t offset;
};
FailedCaller LastFailedCaller();

}  // namespace alloc_failures
