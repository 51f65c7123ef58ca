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

// A place in the project's code: a shared object's file name and an offset in it (for
// addr2line); an empty name names none.
struct FailedCaller {
    char object[96];
    uintptr_t offset;
};

// Which allocation fails: the nth counted one, or, where `site` names a place, the nth
// one asked for there. The nth of a job whose threads run side by side is not the same
// allocation from run to run; the nth at a place is.
struct FailurePoint {
    uint64_t n;
    FailedCaller site;
};

// Starts counting the project's allocations from zero; the point's allocation fails
// (none for n 0 and no site).
void Arm(const FailurePoint& point);
// Stops counting; the count stays readable.
void Disarm();
// Project allocations counted since the last Arm.
uint64_t Counted();

// Where the failed allocation was asked for, or an empty name when none failed.
FailedCaller LastFailedCaller();

}  // namespace alloc_failures
