// pcrPatchCodeCreator and pcrPatchCodeReader: argument checks, the buffer of a new
// sheet, and the engine codes turned into message and status.
#include <climits>
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/services/allocator.h"

namespace {

constexpr int kDefaultResolution = 200;

// Only zero and negative values are replaced. A small positive one such as 40 passes through and
// is refused by the engine, whose minimum is 50.
int resolutionOr200(long resolution) { return resolution <= 0 ? kDefaultResolution : int(resolution); }

// Tests the upper bound alone; callers reject zero and negative sizes in the same condition.
bool fitsInt(long value) { return value <= INT_MAX; }

// Logs the result and stores the status.
long finishFrontEnd(ImageResult r, long* pStatus)
{
    *pStatus = long(r.status);
    // Both front ends leave through here once pStatus is known to be non-null, so the stored
    // status and the logged one agree.
    MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s Out: *pStatus=%d\n", VELTRO_HERE, int(r.status));
    MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s MSGOut: %d\n", VELTRO_HERE, int(r.msg));
    return long(r.msg);
}

}  // namespace

// Validates in the order pointers, pixel layout, sizes and type, channel order, and only then
// allocates, so a refused argument never leaves a buffer to release. A caller's own block must
// hold lHeight rows of the computed row size; its length cannot be checked here.
long pcrPatchCodeCreator(long lType, uint8_t** pDst, long* plBytesPerLine, long lBitsPerPixel,
                         long lChannelSeq, long lWidth, long lHeight, long lXResolution,
                         long lYResolution, long* pStatus)
{
    CLEANUP_IN(kLogCleanupEntry);
    MDBG(kLogCleanupEntry, "", "",
         "[%s:%d] %s In: lType=%ld, pDst=%p, plBytesPerLine=%p, lBitsPerPixel=%ld, lChannelSeq=%ld, "
         "lWidth=%ld, lHeight=%ld, lXResolution=%ld, lYResolution=%ld, pStatus=%p\n",
         VELTRO_HERE, lType, static_cast<void*>(pDst), static_cast<void*>(plBytesPerLine), lBitsPerPixel,
         lChannelSeq, lWidth, lHeight, lXResolution, lYResolution, static_cast<void*>(pStatus));
    // With nowhere to store a status, the message code alone is returned and finishFrontEnd, which
    // writes through the pointer, is bypassed.
    if (!pStatus) {
        CLEANUP_OUT(kLogCleanupEntry, SS_BITSUNSUPPORTED);
        return SS_BITSUNSUPPORTED;
    }
    // An unknown type yields 0 here but is reported further down, after the pointer and layout
    // checks, which therefore take precedence.
    const int pattern = pcrPatternOfType(lType);
    if (!plBytesPerLine || !pDst) return finishFrontEnd({SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR}, pStatus);
    *plBytesPerLine = 0;
    int depth = 0, channels = 0;
    if (!pcrLayoutOfBits(lBitsPerPixel, &depth, &channels))
        return finishFrontEnd({SS_NOTSUPPORT, ERR_BADSCANMODE}, pStatus);
    // Rounds up to whole bytes: 1700 columns take 213 bytes at 1 bit and 5100 at 24 bits.
    const long rowBytes = (lBitsPerPixel * lWidth + 7) / 8;
    if (pattern == 0 || lWidth <= 0 || lHeight <= 0 || !fitsInt(lHeight) || !fitsInt(rowBytes))
        return finishFrontEnd({SS_BITSUNSUPPORTED, ERR_ILLEGALDATA}, pStatus);
    if (lChannelSeq < 0 || lChannelSeq > 5) return finishFrontEnd({SS_NOTSUPPORT, ERR_BADSCANMODE}, pStatus);
    // Must be noted before *pDst is filled in, because afterwards nothing tells a buffer made here
    // from the caller's.
    const bool ours = *pDst == nullptr;
    if (ours) {
        const uint64_t size = uint64_t(lHeight) * uint64_t(rowBytes);
        *pDst = static_cast<uint8_t*>(pcrAllocateRetryExt(nullptr, size));
        // *plBytesPerLine is still 0 on this way out, as on the argument failures above.
        if (!*pDst) return finishFrontEnd({SS_LOWMEMORY, ERR_LOWMEMORY}, pStatus);
        // A page too small for the bars is not drawn; it is handed out blank, not as the
        // heap held it. A caller's own block is left as it was.
        std::memset(*pDst, 0xFF, size_t(size));
    }
    const int code = KZPCRPatchCodeCreator(pattern, *pDst, depth, channels, int(lChannelSeq), int(lWidth),
                                           int(lHeight), int(rowBytes), resolutionOr200(lXResolution),
                                           resolutionOr200(lYResolution));
    // A page too small for the bars comes back as success with status -1024, so it passes the
    // failure branch below and its blank buffer stays with the caller.
    const ImageResult r = pcrResultOfEngineCode(code, 0);
    if (r.msg != SS_SUCCESS) {
        // Frees only a buffer allocated in this call, and clears the pointer so that the caller
        // does not release it again.
        if (ours) {
            FreeMemory(*pDst);
            *pDst = nullptr;
        }
        MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s Out: *pDst=%p\n", VELTRO_HERE, static_cast<void*>(*pDst));
    }
    *plBytesPerLine = rowBytes;
    // Engine failures get here too, so the row size is reported even when *pDst has been reset.
    MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s Out: *plBytesPerLine=%ld\n", VELTRO_HERE, rowBytes);
    return finishFrontEnd(r, pStatus);
}

// Takes the page as it is and allocates nothing itself. On success the message is the success code
// and the status is a negative sheet type such as -1025, so callers must look at the message
// before treating a negative status as a failure.
long pcrPatchCodeReader(const uint8_t* pSrc, long lBitsPerPixel, long lChannelSeq, long lWidth,
                        long lHeight, long lBytesPerLine, long lXResolution, long lYResolution,
                        long* pStatus)
{
    CLEANUP_IN(kLogCleanupEntry);
    MDBG(kLogCleanupEntry, "", "",
         "[%s:%d] %s In: pSrc=%p, lBitsPerPixel=%ld, lChannelSeq=%ld, lWidth=%ld, lHeight=%ld, "
         "lBytesPerLine=%ld, lXResolution=%ld, lYResolution=%ld, pStatus=%p\n",
         VELTRO_HERE, static_cast<const void*>(pSrc), lBitsPerPixel, lChannelSeq, lWidth, lHeight,
         lBytesPerLine, lXResolution, lYResolution, static_cast<void*>(pStatus));
    if (!pStatus) {
        CLEANUP_OUT(kLogCleanupEntry, SS_BITSUNSUPPORTED);
        return SS_BITSUNSUPPORTED;
    }
    if (!pSrc) return finishFrontEnd({SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR}, pStatus);
    int depth = 0, channels = 0;
    if (!pcrLayoutOfBits(lBitsPerPixel, &depth, &channels))
        return finishFrontEnd({SS_NOTSUPPORT, ERR_BADSCANMODE}, pStatus);
    // A stride larger than the packed row is accepted, which admits padded rows: 1700 one-bit
    // columns need at least 213 bytes.
    if (lHeight <= 0 || lWidth <= 0 || lBytesPerLine < (lBitsPerPixel * lWidth + 7) / 8 || !fitsInt(lHeight) ||
        !fitsInt(lBytesPerLine))
        return finishFrontEnd({SS_BITSUNSUPPORTED, ERR_ILLEGALDATA}, pStatus);
    if (lChannelSeq < 0 || lChannelSeq > 5) return finishFrontEnd({SS_NOTSUPPORT, ERR_BADSCANMODE}, pStatus);
    // The engine does not write the pattern when it fails, so it needs a defined value for the
    // lookup below.
    int found = 0;
    const int code = KZPCRPatchCodeReader(&found, pSrc, depth, channels, int(lChannelSeq), int(lWidth),
                                          int(lHeight), int(lBytesPerLine), resolutionOr200(lXResolution),
                                          resolutionOr200(lYResolution));
    // Pattern 0 belongs to no sheet and maps to status 0, the answer for a page without a code.
    // The looked-up type is used only if the engine code is not a failure.
    return finishFrontEnd(pcrResultOfEngineCode(code, pcrTypeOfPattern(found)), pStatus);
}
