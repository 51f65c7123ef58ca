// The output-pointer rule of the kit.
#include "imagelib/utilkit/kit_output.h"

#include "imagelib/services/allocator.h"

uint8_t* ikResolveOutput(uint8_t* source, uint8_t** out, uint64_t bytes, bool zeroFill)
{
    if (!out) return source;
    if (*out) return *out;
    // A zero-sized image still gets a real block so the caller's pointer is never empty.
    void* block = AllocateMemory(nullptr, bytes ? bytes : 1, zeroFill ? kAllocZeroFill : 0);
    *out = static_cast<uint8_t*>(block);
    return *out;
}
