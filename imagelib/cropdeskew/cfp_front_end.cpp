// The continuous-form front end.
#include "imagelib/cropdeskew/cfp_front_end.h"

#include <cstdint>

#include "imagelib/cropdeskew/cfp_cutter.h"
#include "imagelib/cropdeskew/cfp_log.h"
#include "imagelib/cropdeskew/cfp_side_state.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

// One call's arguments.
struct CfpStripCall {
    // The values stay in the types the caller passed, so Check can judge them in full before Cut
    // narrows them to the cutter's 32-bit fields.
    long side, finished, crop, disableCutting;
    const uint8_t* src;
    uint8_t** dst;
    long bits, seq, dstSeq, width, height, bytesPerLine, xRes, yRes;
    float paperLength;
    long holes;
    float overlapTop, overlapBottom;
};

// Turns the cutter's return code into a message and status pair. Zero and the negative codes not
// listed reach the default branch, which logs them and answers with an unknown failure.
ImageResult ResultOf(int cutter)
{
    // Tested before the range below, which would otherwise take 2 for a plain success and lose the
    // notice.
    if (cutter == 2) return {SS_SUCCESS, -1024};  // the notice of a success with a remark
    if (cutter >= 1) return {SS_SUCCESS, ERR_NONE};
    switch (cutter) {
    case -2: return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    case -3: return {SS_PROCESSFAIL, ERR_UNKNOWNFAIL};
    case -4: return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    case -9: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case -10: return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    default:
        CFP_LOG(kCfpLogError, "Error!! Unknown.\n");
        return {SS_UNKNOWNFAIL, ERR_ILLEGALDATA};
    }
}

// A NaN fails both comparisons and comes back unchanged, so LengthsAccepted can still detect it. A
// negative overlap becomes 0 and an infinite one 1 inch.
float ClampedOverlap(float inches)
{
    if (inches < 0.0f) return 0.0f;
    return inches >= 1.0f ? 1.0f : inches;
}

// The page length and the clamped overlaps the cutter may count in lines: a length above
// 0 and all three 16 inches at most, so no NaN, infinity or huge value reaches LinesOf.
bool LengthsAccepted(float paperLength, float overlapTop, float overlapBottom)
{
    const float top = ClampedOverlap(overlapTop), bottom = ClampedOverlap(overlapBottom);
    // A NaN differs from itself, which is what top == top tests; a NaN paper length already fails
    // the comparison with 0. For example, 14.5 inches with overlaps of 1 and 0.5 gives 16 and
    // passes, while 15 inches with the same overlaps is refused.
    return paperLength > 0.0f && top == top && bottom == bottom && paperLength + top + bottom <= 16.0f;
}

int LinesOf(float inches, long resolution)
{
    // Adding a half before the truncation rounds to the nearest line: 0.125 inch at 300 lines per
    // inch is 37.5 and becomes 38. At the accepted limits the result is at most 16 * 65535 =
    // 1048560, which fits an int.
    return int(inches * float(resolution) + 0.5f);
}

// The request's checks in their order; {0, 0} when it may go on.
ImageResult Check(const CfpStripCall& c)
{
    // The first and third refusals share a message code, so only the status tells a bad side or
    // null pDst from bad image data.
    const ImageResult wrong{SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR}, unsupported{SS_NOTSUPPORT, ERR_NOTSUPPORT};
    const ImageResult illegal{SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    // The cast turns a negative side into a huge value, so one comparison refuses both ends of the
    // range. The pointer must be set because Cut reads *c.dst after the cutter returns.
    if (static_cast<unsigned long>(c.side) > 1 || !c.dst) return wrong;
    if (c.bits != 8 && c.bits != 24 && c.bits != 32) return unsupported;
    if (static_cast<unsigned long>(c.seq) > 5 || c.dstSeq < 0 || c.dstSeq > 5) return unsupported;
    // Sequence 0 pairs only with 0: 0 to 0 and 2 to 3 pass, 0 to 3 is refused.
    if (!((c.seq != 0 && c.dstSeq != 0) || c.seq == c.dstSeq)) return unsupported;
    // The row size is rounded up to whole bytes: 100 pixels at 24 bits need (2400 + 7) / 8 = 300.
    // A height of 0 passes this check.
    if (c.height < 0 || c.width <= 0 || c.bytesPerLine < (c.width * c.bits + 7) / 8) return illegal;
    // The cutter counts in 32 bits: lines, line bytes and lengths at these resolutions fit.
    if (c.height > INT32_MAX || c.bytesPerLine > INT32_MAX / 2 || c.xRes > 65535 || c.yRes > 65535) return illegal;
    if (!LengthsAccepted(c.paperLength, c.overlapTop, c.overlapBottom) || c.holes < 5 || c.holes > 49) return illegal;
    return {SS_SUCCESS, ERR_NONE};
}

// Runs before Check, so the values may be unusable; that is why pDst is logged as a pointer and
// not followed.
void LogCall(const CfpStripCall& c)
{
    CFP_LOG(kCfpLogEntry, "In\n");
    CFP_LOG(kCfpLogEntry, "In: lSide=%ld, lDoFinished=%ld, lDoCrop=%ld, lDisableCutting=%ld\n", c.side, c.finished,
            c.crop, c.disableCutting);
    CFP_LOG(kCfpLogEntry, "In: pSrc=%p, pDst=%p\n", static_cast<const void*>(c.src), static_cast<void*>(c.dst));
    CFP_LOG(kCfpLogEntry, "In: lBitsPerPixel=%ld, lChannelSeq=%ld, lDstChannelSeq=%ld\n", c.bits, c.seq, c.dstSeq);
    CFP_LOG(kCfpLogEntry, "In: lWidth=%ld, lHeight=%ld, lBytesPerLine=%ld, lXResolution=%ld, lYResolution=%ld\n",
            c.width, c.height, c.bytesPerLine, c.xRes, c.yRes);
    CFP_LOG(kCfpLogEntry, "In: fPaperLength=%f, lHolesNum=%ld, fOverlappedT=%f, fOverlappedB=%f\n",
            double(c.paperLength), c.holes, double(c.overlapTop), double(c.overlapBottom));
}

struct PageOutputs {
    long *doGet, *width, *height, *bytesPerLine;
};

// Runs the cutter on a checked call; a page leaves through the outputs.
ImageResult Cut(const CfpStripCall& c, const PageOutputs& outs)
{
    // A NULL *dst is left to the cutter, which allocates the page at its size only when
    // it cuts one: no buffer is made and dropped again on the calls without a page.
    const float top = ClampedOverlap(c.overlapTop), bottom = ClampedOverlap(c.overlapBottom);
    // The flags are reduced to 0 or 1, so a caller may pass any nonzero long, even one whose low
    // 32 bits are zero.
    CFPInfo info{uint32_t(c.side), c.finished ? 1u : 0u, LinesOf(c.paperLength, c.yRes), int32_t(c.holes),
                 LinesOf(top, c.yRes), LinesOf(bottom, c.yRes), c.crop ? 1u : 0u, c.disableCutting ? 1u : 0u};
    const CfpStrip strip{c.src, 8, int(c.bits / 8), int(c.seq), int(c.width), int(c.height),
                         int(c.bytesPerLine), int(c.xRes), int(c.yRes)};
    // Starting from zero makes outputs the cutter leaves alone read as "no page" in the test
    // below.
    int doGet = 0, width = 0, height = 0, step = 0;
    const int rc = KZCFPContFormPaper(&info, strip, {int(c.dstSeq), &doGet, c.dst, &width, &height, &step});
    // The caller's outputs are written as a set, and only for a complete page. The result code is
    // returned separately, so a success without a page is possible and callers must look at the
    // page flag.
    if (doGet && *c.dst && width > 0 && height > 0 && step > 0) {
        if (outs.doGet) *outs.doGet = doGet;
        if (outs.width) *outs.width = width;
        if (outs.height) *outs.height = height;
        if (outs.bytesPerLine) *outs.bytesPerLine = step;
    }
    return ResultOf(rc);
}

}  // namespace

uint64_t cfpPageBufferBytes(long lWidth, long lDstBitsPerPixel, long lYResolution, float fPaperLength,
                            long lHolesNum, float fOverlappedT, float fOverlappedB)
{
    // A request the cutter refuses needs no room: it is refused before anything is written.
    if (!LengthsAccepted(fPaperLength, fOverlappedT, fOverlappedB) || lYResolution < 0 || lYResolution > 65535)
        return 0;
    // Uses the same clamping and rounding as Cut, so the size is based on the line counts the
    // cutter will receive. Change both places together.
    const int64_t lines = cfpTallestPage(LinesOf(fPaperLength, lYResolution), int(lHolesNum),
                                         LinesOf(ClampedOverlap(fOverlappedT), lYResolution),
                                         LinesOf(ClampedOverlap(fOverlappedB), lYResolution), int(lYResolution));
    return uint64_t((lWidth * lDstBitsPerPixel) >> 3) * uint64_t(lines);
}

// Logs the request, clears the page flag, checks, and runs the cutter only when the checks pass.
// Both outcomes then share one exit that logs, stores the status and returns the message.
long cfpContFormPaper(long lSide, long lDoFinished, long lDoCrop, long lDisableCutting, const uint8_t* pSrc,
                      uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lDstChannelSeq, long lWidth,
                      long lHeight, long lBytesPerLine, long lXResolution, long lYResolution,
                      long* plDoGetDstImage, long* plDstWidth, long* plDstHeight, long* plDstBytesPerLine,
                      float fPaperLength, long lHolesNum, float fOverlappedT, float fOverlappedB, long* pStatus)
{
    const CfpStripCall call{lSide, lDoFinished, lDoCrop, lDisableCutting, pSrc, pDst, lBitsPerPixel, lChannelSeq,
                            lDstChannelSeq, lWidth, lHeight, lBytesPerLine, lXResolution, lYResolution,
                            fPaperLength, lHolesNum, fOverlappedT, fOverlappedB};
    LogCall(call);
    // Cleared ahead of the first return, so a stale flag from an earlier call can't pass for a
    // page.
    if (plDoGetDstImage) *plDoGetDstImage = 0;
    // Without a place for the status the call ends here, before the cutter runs or the side's
    // document is touched.
    if (!pStatus) return SS_BITSUNSUPPORTED;
    ImageResult r = Check(call);
    if (r.msg != SS_SUCCESS)
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
    else
        r = Cut(call, {plDoGetDstImage, plDstWidth, plDstHeight, plDstBytesPerLine});
    CFP_LOG(kCfpLogEntry, "Out: plDoGetDstImage[0]=%ld\n", plDoGetDstImage ? *plDoGetDstImage : 0L);
    // A null pDst has been refused by Check but still reaches this line, hence the guard.
    CFP_LOG(kCfpLogEntry, "Out: *pDst=%p\n", pDst ? static_cast<void*>(*pDst) : nullptr);
    CFP_LOG(kCfpLogEntry, "Out: *pStatus=%ld\n", long(r.status));
    CFP_LOG(kCfpLogEntry, "MSGOut: %ld\n", long(r.msg));
    *pStatus = r.status;
    return long(r.msg);
}

int cfpCheckImage(int side)
{
    // A negative side becomes a large unsigned value, which the cutter answers with 0.
    const int out = KZCFPCheckImage(uint32_t(side));
    CFP_LOG(kCfpLogEntry, "CFPCheckImage: Side=%d, Out=%d\n", side, out);
    return out;
}

long cfpReset(long lSide, long* pStatus)
{
    CFP_LOG(kCfpLogEntry, "In: lSide=%ld\n", lSide);
    ImageResult r{SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    // The range is tested on the full long, before the narrowing: with a 64-bit long, 4294967296
    // would become 0 and drop side 0's document.
    if (static_cast<unsigned long>(lSide) > 1)
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
    else
        r = ResultOf(KZCFPReset(uint32_t(lSide)));
    // The status pointer is optional here; the reset happens without it.
    if (pStatus) *pStatus = r.status;
    CFP_LOG(kCfpLogEntry, "MSGOut: %ld\n", long(r.msg));
    return long(r.msg);
}
