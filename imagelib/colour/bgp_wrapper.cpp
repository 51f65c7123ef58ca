// bgpBackgroundProcess: the background module's entry with its checks and result codes.
#include "imagelib/colour/bgp_module.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

// Guards the entry to the background processing and translates its outcome into a message and a
// status. bgpBackgroundProcess checks the arguments, provides a destination if the caller has
// none, fills the parameter block, runs KZBGPBackgroundProcessing and maps its code through
// bgpMapResult. The result r is carried through all these stages: once it holds an error, the
// later ones are skipped and control falls through to the common clean-up and reporting at the
// end.
ImageResult bgpMapResult(int32_t rc)
{
    switch (rc) {
    // This code maps to a success message, so the destination is kept and the caller can tell the
    // case apart only by the status.
    case kBgpTooSmall: return {SS_SUCCESS, ERR_SPECIALRESULT};
    case kBgpMissingBuffer: return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    case kBgpNoMemory: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case kBgpNotSupported: return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    case kBgpFailedStep: return {SS_PROCESSFAIL, ERR_UNKNOWNFAIL};
    case kBgpWrongParameters: return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    default:
        // Codes without a case of their own are judged by sign: zero and above is success, below
        // is an unknown failure.
        if (rc >= 0) return {SS_SUCCESS, ERR_NONE};
        BGP_LOG(0x80000001, "Error!! Unknown.\n");
        return {SS_UNKNOWNFAIL, ERR_ILLEGALDATA};
    }
}

namespace {

// The checks before any allocation, in their order; {0, 0} when all pass.
ImageResult CheckArguments(const uint8_t* pSrc, uint8_t** pDst, int64_t bpp, int64_t w, int64_t h, int64_t bpl,
                           int64_t mode, int64_t removeAll, int64_t region, uint8_t fg, uint8_t bg)
{
    const ImageResult wrong{SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    // The pointers come first, so a null pointer is reported as such even when other arguments are
    // wrong as well.
    if (!pDst || !pSrc) return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    if (bpp != 8 && bpp != 24 && bpp != 32) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    // 65535 at most each way keeps every size of the engine within 32 bits.
    if (h <= 0 || w <= 0 || w > 65535 || h > 65535 || bpl < (w * bpp + 7) / 8 || bpl > 0x7FFFFFFF) return wrong;
    // The region size matters only outside mode 0; with mode 0 even a region of 0 passes.
    if (region < 50 && mode != 0) return wrong;
    // The unsigned cast turns negative values into very large ones, so one comparison refuses both
    // ends.
    if (uint64_t(removeAll) > 2) return wrong;
    if (bg > 20 || fg > 20) return wrong;
    return {SS_SUCCESS, ERR_NONE};
}

}  // namespace

int64_t bgpBackgroundProcess(const uint8_t* pSrc, uint8_t** pDst, int64_t lBitsPerPixel, int64_t lChannelSeq,
                             int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution,
                             int64_t lYResolution, int64_t lMode, int64_t lDoRemoveAll, int64_t lPadWithBG,
                             int64_t lDisableHatchRemoval, int64_t lPerformanceMode, uint8_t byThreshold,
                             int64_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                             uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                             int64_t* pStatus)
{
    BGP_LOG(0x80000002, "In\n");
    BGP_LOG(0x80000002, "In: pSrc=%p\n", static_cast<const void*>(pSrc));
    BGP_LOG(0x80000002, "In: pDst=%p\n", static_cast<void*>(pDst));
    BGP_ARG(lBitsPerPixel); BGP_ARG(lChannelSeq); BGP_ARG(lWidth); BGP_ARG(lHeight);
    BGP_ARG(lBytesPerLine); BGP_ARG(lXResolution); BGP_ARG(lYResolution); BGP_ARG(lMode);
    BGP_ARG(lDoRemoveAll); BGP_ARG(lPadWithBG); BGP_ARG(lDisableHatchRemoval);
    BGP_ARG(lPerformanceMode); BGP_ARG(byThreshold); BGP_ARG(lRegionSize100In2);
    BGP_ARG(byForegroundSensitivity); BGP_ARG(byBackgroundSensitivity); BGP_ARG(byFillR);
    BGP_ARG(byFillG); BGP_ARG(byFillB);
    BGP_LOG(0x80000002, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    // Without a place for the status nothing further is done, and the message alone reports the
    // refusal.
    if (!pStatus) return SS_BITSUNSUPPORTED;

    ImageResult r = CheckArguments(pSrc, pDst, lBitsPerPixel, lWidth, lHeight, lBytesPerLine, lMode, lDoRemoveAll,
                                   lRegionSize100In2, byForegroundSensitivity, byBackgroundSensitivity);
    // Records who made the destination, because the clean-up may free a buffer allocated here but
    // not one the caller passed in.
    bool allocated = false;
    if (r.msg == SS_SUCCESS) {
        // Missing or negative resolutions are replaced rather than refused, each direction by
        // itself.
        if (lXResolution <= 0) lXResolution = 200;
        if (lYResolution <= 0) lYResolution = 200;
        // A null *pDst asks for a buffer of the source's row length times its height. After a
        // success it stays with the caller, who then has to release it.
        if (!*pDst) {
            const uint64_t size = uint64_t(lBytesPerLine) * uint64_t(lHeight);
            *pDst = static_cast<uint8_t*>(bgpAllocateRetryExt(nullptr, size));
            if (!*pDst) {
                BGP_LOG(0x80000001, "Error!! - Memory allocated. AllocatedSize=%d\n", int(size));
                r = {SS_LOWMEMORY, ERR_LOWMEMORY};
            }
            allocated = *pDst != nullptr;
        }
    } else {
        BGP_WRONG_PARAMETERS();
    }
    // The block starts as zeros, so in mode 0 the remove-all and padding settings stay off
    // whatever the caller passed.
    BGPParameter param{};
    if (r.msg == SS_SUCCESS) {
        param.lDisableHatchRemoval = lDisableHatchRemoval ? 1 : 0;
        param.byThreshold = byThreshold;
        param.lFillR = byFillR, param.lFillG = byFillG, param.lFillB = byFillB;
        param.lRegionSize100In2 = int32_t(lRegionSize100In2);
        param.byForegroundSensitivity = byForegroundSensitivity;
        param.byBackgroundSensitivity = byBackgroundSensitivity;
        param.lPerformanceMode = int32_t(lPerformanceMode);
        param.lMode = int32_t(lMode);
        if (lMode == 1) {
            param.lDoRemoveAll = int32_t(lDoRemoveAll);
            // Padding takes effect only together with remove-all.
            param.lPadWithBG = (lDoRemoveAll && lPadWithBG) ? 1 : 0;
        }
        // These checks run after the allocation, so a refusal here must pass through the clean-up
        // below. They test the 64-bit arguments, so a value that was cut down to 32 bits above
        // cannot slip through.
        if (uint64_t(lChannelSeq) > 5)
            r = {SS_NOTSUPPORT, ERR_BADSCANMODE};
        else if (uint64_t(lPerformanceMode) > 2 || uint64_t(lMode) > 1) {
            BGP_WRONG_PARAMETERS();
            r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
        }
    }
    // Source and destination share one row length, and the bit depths 8, 24 and 32 become 1, 3 and
    // 4 channels.
    if (r.msg == SS_SUCCESS)
        r = bgpMapResult(KZBGPBackgroundProcessing(
            &param, pSrc, *pDst, 8, int32_t(lBitsPerPixel / 8), int32_t(lChannelSeq), int32_t(lWidth),
            int32_t(lHeight), int32_t(lBytesPerLine), int32_t(lBytesPerLine), int32_t(lXResolution),
            int32_t(lYResolution)));
    if (r.msg != SS_SUCCESS) {
        // A buffer made here is freed and the caller's pointer set back to null, so no dangling
        // address is left; a buffer from the caller stays as it is.
        if (allocated) {
            FreeMemory(*pDst);
            *pDst = nullptr;
        }
        // pDst itself can be null here, since that is one of the refused cases that reach this
        // point.
        if (pDst) BGP_LOG(0x80000002, "Out: *pDst=%p\n", static_cast<void*>(*pDst));
    }
    *pStatus = r.status;
    BGP_LOG(0x80000002, "Out: *pStatus=%d\n", int(r.status));
    BGP_LOG(0x80000002, "MSGOut: %d\n", int(r.msg));
    return r.msg;
}
