// Nearest-neighbour position tables and the colour-aware rescale built on them.
#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/services/allocator.h"

namespace {
constexpr unsigned kScaleGuard = 16;
// Fixed-point precision: one source pixel is 1 << 12 = 4096 units.
constexpr unsigned kScaleShift = 12;
}  // namespace

// table must point into a larger block, with guard entries available both before table[0] and
// after table[count - 1], because both sides are written.
int comGetPosition(int* table, int destinationScale, int sourceScale, int count, int sourceLength,
                   unsigned guard, unsigned shift)
{
    MDBG(kLogCleanupCommon, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    if (count < 1 || !table || int(guard) < 0 || sourceLength <= 0 || shift > 30) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return -2;
    }
    if (destinationScale == sourceScale && destinationScale != 0 && count == sourceLength) {
        for (int i = 0; i < count; ++i) table[i] = i;
    } else {
        int64_t one = int64_t(1) << shift;
        // The step is the source distance per destination entry, taken from the resolutions when
        // both are given and otherwise from the lengths. Resolutions of 300 to 200 with shift 12
        // give 6144, so the entries run 0, 2, 3.
        int64_t step = (destinationScale != 0 && sourceScale != 0)
                           ? one * sourceScale / destinationScale
                           : one * sourceLength / count;
        // Starts in the middle of the first source pixel, so that dropping the fraction picks the
        // nearest one.
        int64_t position = one / 2;
        for (int i = 0; i < count; ++i, position += step) {
            int64_t index = position >> shift;
            // The resolution ratio need not match the lengths, so positions can run past the
            // source. A ratio of 1.5 over 80 entries passes 100 source pixels, and the rest repeat
            // index 99.
            table[i] = int(index < sourceLength - 1 ? index : sourceLength - 1);
        }
    }
    for (unsigned g = 1; g <= guard; ++g) {
        // The edge entries are repeated outwards. g is unsigned, so it is widened to a signed type
        // before the minus sign.
        table[-int64_t(g)] = table[0];
        table[int64_t(count) - 1 + g] = table[count - 1];
    }
    MDBG(kLogCleanupCommon, "", "", "[%s:%d] %s Out\n", VELTRO_HERE);
    return 1;
}

int comScaleRGB(const uint8_t* source, uint8_t* destination, int depth, int sourceChannels,
                int sourceSequence, int sourceWidth, int sourceHeight, int sourceBytesPerLine,
                int sourceXRes, int sourceYRes, int destinationChannels, int destinationSequence,
                int destinationWidth, int destinationHeight, int destinationBytesPerLine,
                int destinationXRes, int destinationYRes)
{
    CLEANUP_IN(kLogCleanupKernel);
    bool valid = destination && source && depth == 8 &&
                 (sourceChannels == 1 || sourceChannels == 3 || sourceChannels == 4) &&
                 unsigned(sourceSequence) <= 5 && (destinationChannels == 1 || destinationChannels == 3) &&
                 unsigned(destinationSequence) <= 1 && sourceHeight > 0 && sourceWidth > 0 &&
                 sourceBytesPerLine > 0 && destinationHeight > 0 && destinationWidth > 0 &&
                 destinationBytesPerLine > 0;
    // Rows must hold their pixels, and a colour source must hold its sequence's bytes;
    // mixed one- and three-channel sides are refused, their result being undefined.
    valid = valid && (sourceChannels != 1 ? destinationChannels == 3 : destinationChannels == 1);
    valid = valid && int64_t(sourceBytesPerLine) >= int64_t(sourceWidth) * sourceChannels &&
            int64_t(destinationBytesPerLine) >= int64_t(destinationWidth) * destinationChannels &&
            !(sourceChannels == 3 && sourceSequence == 5);
    int in[4], out[4];
    // The sequence lookups run only after the other checks have passed; they fill in and out with
    // the byte positions used in the copy loop.
    if (!valid || comGetRGBChannelSequence(sourceChannels, unsigned(sourceSequence), in) != 1 ||
        comGetRGBChannelSequence(destinationChannels, unsigned(destinationSequence), out) != 1) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return -2;
    }
    // One block holds both tables, each with 16 guard entries on either side. A 100 x 50
    // destination takes 214 entries: columns start at 16 and rows at 148.
    uint64_t entries = uint64_t(destinationWidth) + destinationHeight + 4 * kScaleGuard;
    int* block = static_cast<int*>(AllocateMemoryInternal(nullptr, entries * sizeof(int), 0));
    if (!block) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", VELTRO_HERE,
             unsigned(entries * sizeof(int)));
        return -9;
    }
    int* columns = block + kScaleGuard;
    // Skips the columns, their trailing guard and the leading guard of the rows.
    int* rows = columns + destinationWidth + 2 * kScaleGuard;
    int r = comGetPosition(columns, destinationXRes, sourceXRes, destinationWidth, sourceWidth, kScaleGuard, kScaleShift);
    if (r == 1)
        r = comGetPosition(rows, destinationYRes, sourceYRes, destinationHeight, sourceHeight, kScaleGuard, kScaleShift);
    if (r == 1) {
        for (int i = 0; i < destinationHeight; ++i) {
            // Widened to 64 bits before multiplying, as the byte offset of a row in a large image
            // can exceed an int.
            const uint8_t* srow = source + int64_t(rows[i]) * sourceBytesPerLine;
            uint8_t* drow = destination + int64_t(i) * destinationBytesPerLine;
            for (int j = 0; j < destinationWidth; ++j) {
                const uint8_t* sp = srow + int64_t(columns[j]) * sourceChannels;
                if (sourceChannels == 1) {
                    drow[j] = sp[0];
                } else {
                    uint8_t* dp = drow + int64_t(j) * destinationChannels;
                    // Copies colour by colour from the source order to the destination order
                    // without blending. The checks above ensure three destination channels here.
                    dp[out[0]] = sp[in[0]];
                    dp[out[1]] = sp[in[1]];
                    dp[out[2]] = sp[in[2]];
                }
            }
        }
    }
    // Reached after a failed table as well, so the block is released on both paths. It must be
    // block itself, as columns and rows point inside it.
    FreeMemoryInternal(block);
    CLEANUP_OUT(kLogCleanupKernel, r);
    return r;
}
