// Checks and output buffer of the whole-image entries.
#include "imagelib/cropdeskew/image_call_checks.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/sequence_copy.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"

namespace {

// Gray stays gray and colour stays colour.
int64_t dstBitsFor(int64_t bits, int64_t dstSeq)
{
    const int32_t dstChannels = cdcSequenceChannels(dstSeq);
    // An 8-bit source needs a one-channel output and a deeper source needs more than one. A
    // mismatch gives 0, which cdcCheckImageCall reports as a bad depth.
    return (bits == 8) == (dstChannels == 1) ? 8 * dstChannels : 0;
}

}  // namespace

// The first failing test decides the message. *dstBits is filled in only by the last test, so it
// stays 0 after any earlier failure.
CdcMessage cdcCheckImageCall(const CdcImageCall& c, int64_t* dstBits)
{
    // Bytes that one source row needs, rounded up: 10 pixels of 24 bits need 30.
    const int64_t rowBytes = (c.width * c.bits + 7) / 8;
    CdcMessage result{0, 0};
    *dstBits = 0;
    if ((c.bits != 8 && c.bits != 24 && c.bits != 32) || c.srcSeq < 0 || c.srcSeq > 5)
        result = kCdcBadDepth;
    else if (c.height <= 0 || c.width <= 0 || c.xResolution <= 0 || c.yResolution <= 0 ||
             c.srcBytesPerLine < rowBytes)
        result = kCdcBadArgument;
    else if (c.doSetDstBytesPerLine && c.setDstBytesPerLine < rowBytes)
        result = kCdcBadArgument;
    else if ((*dstBits = dstBitsFor(c.bits, c.dstSeq)) == 0)
        result = kCdcBadDepth;
    if (result.message != 0) CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return result;
}

int64_t cdcOutputBytesPerLine(const CdcImageCall& call, int64_t dstBits)
{
    // The default length follows call.width: 1000 pixels of 24 bits give 3000 bytes.
    return call.doSetDstBytesPerLine ? call.setDstBytesPerLine : dstBits * call.width / 8;
}

CdcMessage cdcProvideOutput(uint8_t** pDst, uint64_t size, bool* owned)
{
    *owned = false;
    uint64_t held = 0;
    // The size check works only for blocks the registry knows. For any other pointer the size
    // cannot be looked up, and the pointer is taken as it is.
    if (*pDst && FindLibraryBlock(*pDst, &held) && held < size) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Output buffer too small. Size=%u\n", unsigned(held));
        return kCdcSmallOutput;
    }
    // A buffer that was passed in is used with *owned false, so a later failure does not free it.
    if (*pDst) return {0, 0};
    *pDst = static_cast<uint8_t*>(cdcAllocateRetryExt(nullptr, size));
    if (!*pDst) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoOutputMemory;
    }
    *owned = true;
    return {0, 0};
}

void cdcReleaseOwnedOutput(uint8_t** pDst, bool owned)
{
    // A buffer the caller brought stays allocated and its pointer stays set.
    if (!owned) return;
    CDC_LOG(0x80000002, "[%s:%d] %s In: Free memory-*pDst=%p\n", static_cast<void*>(*pDst));
    FreeMemory(*pDst);
    *pDst = nullptr;
    CDC_LOG(0x80000002, "[%s:%d] %s Out: *pDst=%p\n", static_cast<void*>(*pDst));
}
