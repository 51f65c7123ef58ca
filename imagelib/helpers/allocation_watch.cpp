// Failed requests counted per thread: the engine's steps run on the caller's thread.
#include "imagelib/helpers/allocation_watch.h"

namespace {
thread_local uint64_t tFailedRequests = 0;
}

void* NoteAllocation(void* block)
{
    if (!block) ++tFailedRequests;
    return block;
}

AllocationWatch::AllocationWatch() : start_(tFailedRequests) {}

bool AllocationWatch::Failed() const { return tFailedRequests != start_; }
