// The background module's busy mark and allocation wrappers.
#include "imagelib/colour/bgp_module.h"
#include "imagelib/services/allocator.h"

namespace {

int32_t gBusy = 0;  // written around every run; nothing reads it to decide anything

}  // namespace

void bgpAcquire() { gBusy = 1; }
void bgpRelease() { gBusy = 0; }
int32_t bgpBusyMark() { return gBusy; }

void* bgpAllocateRetryExt(void* p, uint64_t size) { return AllocateMemory(p, size, 0); }
void* bgpAllocateRetry(void* p, uint64_t size) { return AllocateMemoryInternal(p, size, 0); }
void bgpFreeScratch(void* p) { FreeMemoryInternal(p); }
