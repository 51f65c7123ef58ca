#include "imagelib/services/call_scope.h"

#include <atomic>
#include <cstdlib>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"

namespace {

std::atomic<uint64_t> gLastCall{0};
thread_local uint64_t tCurrentCall = 0;
thread_local uint64_t tFailedAllocations = 0;

constexpr int kMaxHooks = 4;
FailedCallHook gHooks[kMaxHooks] = {};
std::atomic<int> gHookCount{0};

}  // namespace

CallScope::CallScope() : id_(++gLastCall), outer_(tCurrentCall), failuresBefore_(tFailedAllocations)
{
    tCurrentCall = id_;
}

bool CallScope::AllocationFailed() const { return tFailedAllocations != failuresBefore_; }

CallScope::~CallScope()
{
    tCurrentCall = outer_;
    if (!failed_) {
        // Outside any call a block of an ended call is as good as kept: its id never recurs.
        if (outer_) MoveBlocksToCall(id_, outer_);
        return;
    }
    for (int i = 0; i < gHookCount; ++i) gHooks[i](id_);
    bool internal = false;
    while (void* block = AnyBlockOfCall(id_, &internal)) {
        ReleaseBlockFromCall(block);  // released or not, it is no block of the call's any more
        if (internal)
            FreeMemoryInternal(block);
        else
            FreeMemory(block);
    }
}

uint64_t CurrentCall() { return tCurrentCall; }

void NoteFailedAllocation() { ++tFailedAllocations; }

void KeepAcrossCalls(const void* block) { ReleaseBlockFromCall(block); }

void AddFailedCallHook(FailedCallHook hook)
{
    const int at = gHookCount;
    if (at == kMaxHooks) std::abort();  // a fixed few modules register
    gHooks[at] = hook;
    gHookCount = at + 1;
}
