// Sheet types, bar patterns, the busy flag, allocation wrappers and the code map the
// creator and the reader share.
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/services/allocator.h"

namespace {
// Patterns of Patch 1 .. Patch 10.
constexpr int kSheetPatterns[10] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};
// Bit p is set for each pattern p in kSheetPatterns (3, 5, 6, 7, 9 to 14), so the mask and the
// table must change together.
constexpr unsigned kValidPatternMask = 0x7EE8;
}  // namespace

// Holds 0 or 1, not a count: a single pcrRelease clears it however often pcrAcquire ran.
int pcrBusyFlag = 0;

void pcrAcquire() { pcrBusyFlag = 1; }
void pcrRelease() { pcrBusyFlag = 0; }

int pcrPatternOfType(long type)
{
    // Type values descend from kPatchCodeFirstSheet, so the first sheet is the upper bound and
    // kPatchCodeFirstSheet - 2 reads index 2, pattern 10. The result 0 is no sheet's pattern.
    if (type > kPatchCodeFirstSheet || type < kPatchCodeLastSheet) return 0;
    return kSheetPatterns[kPatchCodeFirstSheet - type];
}

long pcrTypeOfPattern(int pattern)
{
    for (int n = 0; n < 10; ++n)
        if (kSheetPatterns[n] == pattern) return kPatchCodeFirstSheet - n;
    return kPatchCodeNone;
}

// Masking with 15 keeps the shift inside the mask's sixteen bits.
bool pcrIsValidPattern(int pattern) { return (kValidPatternMask >> (pattern & 15)) & 1u; }

void* pcrAllocateRetryExt(void* p, unsigned long size) { return AllocateMemory(p, size, 0); }

void* pcrAllocateRetry(void* p, int size)
{
    // A negative size must stop here, because the cast below would turn it into a huge unsigned
    // one.
    if (size < 0) return nullptr;
    return AllocateMemoryInternal(p, static_cast<uint64_t>(size), 0);
}

bool pcrLayoutOfBits(long bitsPerPixel, int* depth, int* channels)
{
    // On false both outputs stay unwritten; 24 bits gives depth 8 and 3 channels.
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    *depth = bitsPerPixel == 1 ? 1 : 8;
    *channels = bitsPerPixel == 1 ? 1 : int(bitsPerPixel / 8);
    return true;
}

ImageResult pcrResultOfEngineCode(int code, long successStatus)
{
    switch (code) {
    case 2: return {SS_SUCCESS, kPatchCodeTooSmall};
    case -2: return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    case -3: return {SS_PROCESSFAIL, ERR_UNKNOWNFAIL};
    case -4: return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    case -9: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case -10: return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    default: break;
    }
    // Reached by negative codes without a case above; remaining codes of 0 and up, except 2,
    // report the caller's successStatus.
    if (code < 0) return {SS_UNKNOWNFAIL, ERR_ILLEGALDATA};
    return {SS_SUCCESS, successStatus};
}
