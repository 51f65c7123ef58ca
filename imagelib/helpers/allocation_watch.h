// Blocks an engine could not get. An engine whose steps go on without a block they could
// not get may then hand out another result, so each of its failed requests is noted here
// (on the thread that made it), and the call that holds a watch answers out of memory when
// one failed since the watch started, however the steps ended.
#pragma once

#include <cstdint>

// Returns block; NULL is noted as a failed request.
void* NoteAllocation(void* block);

class AllocationWatch {
public:
    AllocationWatch();
    // A request failed on this thread since the watch started.
    bool Failed() const;

private:
    uint64_t start_;
};
