// Channel-sequence table and the common module's allocation wrappers.
#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/services/allocator.h"

namespace {
// Maps a sequence code to byte positions within a pixel through one table, and passes allocations
// on to the library allocator. The two lookups differ on codes above 5: ChannelPositionsOf falls
// back to row 0, while comGetRGBChannelSequence returns -2.
constexpr ChannelPositions kPositions[6] = {
    {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0},
};
}  // namespace

ChannelPositions ChannelPositionsOf(unsigned sequence)
{
    return kPositions[sequence <= 5 ? sequence : 0];
}

int comGetRGBChannelSequence(int channels, unsigned sequence, int* order)
{
    MDBG(kLogCleanupCommon, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    if ((channels != 1 && channels != 3 && channels != 4) || !order || sequence > 5) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return -2;
    }
    for (int k = 0; k < channels; ++k) order[k] = k;
    // One channel keeps just order[0] = 0. Three channels write order[3] as well, so code 3 yields
    // 2, 1, 0, 0.
    if (channels != 1) {
        ChannelPositions p = kPositions[sequence];
        order[0] = p.r;
        order[1] = p.g;
        order[2] = p.b;
        order[3] = p.fourth;
    }
    MDBG(kLogCleanupCommon, "", "", "[%s:%d] %s Out\n", VELTRO_HERE);
    return 1;
}

void* comAllocateRetryExt(void* block, uint64_t size) { return AllocateMemory(block, size, 0); }

void* comAllocateRetry(void* block, int size)
{
    // Cast to 64 bits, a size of -1 would become an enormous request.
    if (size < 0) return nullptr;
    return AllocateMemoryInternal(block, static_cast<uint64_t>(size), 0);
}
