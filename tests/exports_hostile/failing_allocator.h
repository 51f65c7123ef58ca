// A test allocator in front of the process's own: while armed it numbers the image
// library's allocations from 1 and fails the one numbered `failAt`. It stands in for
// malloc, calloc and realloc called from the library and for operator new called from
// the library or from the C++ runtime on its behalf (a std::string the library builds),
// so the library's system path fails as a process under a memory limit sees it; the
// test's own allocations pass. In a program the library is linked into, every allocation
// of the program's own code while armed is the library's: arm it around the call alone.
// The blocks the library takes while armed are followed until they are released, so a
// call that leaves one behind is seen.
#pragma once

#include <cstdint>
#include <vector>

namespace failing {

struct Tally {
    uint64_t allocations = 0;  // the library's allocations while armed
    bool failed = false;       // the one numbered failAt came and failed
    uint64_t largest = 0;      // the largest single request among them, in bytes
};

// failAt 0: none fails, the allocations are only counted. A request larger than
// failAbove bytes fails too (and counts in `largest`): a table that bounds requests need
// not hand out the gigabytes it finds.
void Arm(uint64_t failAt, uint64_t failAbove = UINT64_MAX);
Tally Disarm();

// Blocks the library took while armed since the last Forget and has not released
// (released ones leave the count whether armed or not).
uint64_t LiveBlocks();
void Forget();

// Where the allocations come from. While recording, each allocation numbered is told by
// its call stack (the return addresses from the allocator up); the recording stays on
// across Arm and Disarm until turned off.
void RecordPlaces(bool on);
// The chain of calls that made this call, as one number (a hash of its return addresses).
uint64_t PlaceOfThisCall();
// The numbers a sweep fails of the allocations armed last while recording: the first and
// the last made from each place, the last allocation of all, and every allocation past
// the record's room; in order. A place's first failure meets its caller's failure path
// with nothing of that place taken yet, its last with every earlier one taken, one in
// between the same code with some of them taken; the call's last allocation is the
// latest point a failure can come, with the most of the call's work done.
std::vector<uint64_t> FirstAndLastOfEachPlace();
// Called with each number as the library's allocation is numbered, from inside the
// allocation (what it does is never numbered); nullptr: nothing is called.
void Observe(void (*numbered)(uint64_t index));

}  // namespace failing
