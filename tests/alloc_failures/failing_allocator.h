// An allocator that fails one chosen call of the project's libraries: an allocation, a
// call that takes a descriptor, or a thread start.
//
// The test program defines malloc, calloc, realloc, the aligned allocators, every
// operator new, pthread_create (a thread's stack is memory too) and the calls that take
// a descriptor (open, fopen, tmpfile, pipe, eventfd, sem_init, dlopen) itself
// (failing_allocator.cpp), so the backend, driver and image library that it loads call
// these. A call counts when the code that asked for it lies in one of the project's
// shared objects (the SANE backend, a driver build, the image library); a call that the
// C or C++ runtime makes (through ASan's interceptors or not) counts for the first caller
// outside them, so getline's line, fopen's stream, a std::string's text and a
// std::thread's start asked for by the project count too. The loader's own allocations
// and the sanitizers' checks are never counted. The stand-in libusb with its emulator and the test
// itself are never counted, so a failure lands on the project's code alone. Once armed,
// the Nth counted call fails as the system fails it (NULL or -1 with errno ENOMEM for
// memory, EMFILE for descriptors; std::bad_alloc from a throwing operator new; EAGAIN
// from pthread_create); every other one goes to the real function (under ASan, ASan's).
#pragma once

#include <cstddef>
#include <cstdint>

namespace alloc_failures {

// A place in the project's code: a shared object's file name and an offset in it (for
// addr2line); an empty name names none.
struct FailedCaller {
    char object[96];
    uintptr_t offset;
    char call[16];  // "allocation", or the failed function's name
};

// Which allocation fails: the nth counted one, or, where `site` names a place, the nth
// one asked for there. The nth of a job whose threads run side by side is not the same
// allocation from run to run; the nth at a place is.
struct FailurePoint {
    uint64_t n;
    FailedCaller site;
};

// Starts counting the project's calls from zero; the point's call fails
// (none for n 0 and no site).
void Arm(const FailurePoint& point);
// Stops counting; the count stays readable.
void Disarm();
// Project calls counted since the last Arm.
uint64_t Counted();

// Where the failed call was asked for, or an empty name when none failed.
FailedCaller LastFailedCaller();

}  // namespace alloc_failures
