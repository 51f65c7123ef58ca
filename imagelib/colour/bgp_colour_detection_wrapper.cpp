// bgpColorDetection: the checked entry of the colour detection with its public records.
#include <algorithm>
#include <vector>

#include "imagelib/colour/bgp_detect.h"

namespace {

// Takes 64-bit arguments, refuses what the 32-bit engine cannot accept, runs KZBGPColorDetection
// and translates its answer. Check goes first because the narrowing casts in bgpColorDetection
// rely on the ranges it enforces. The engine fills a local table, and Publish turns its entries
// into the caller's records. The outcome travels twice, as the returned message and as the value
// in pStatus.
ImageResult Check(const int64_t* count, int64_t maxCount, const BGPColor* out, const uint8_t* src, int64_t bpp,
                  int64_t seq, int64_t w, int64_t h, int64_t bpl, int64_t mode, int64_t foregroundOnly,
                  int64_t perf, uint8_t fg, int64_t erosion, const uint8_t* roi, int64_t roiStride)
{
    const ImageResult wrong{SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    if (!out || !count || !src) return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    if (bpp != 8 && bpp != 24 && bpp != 32) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    // 65535 at most each way keeps the engine's sizes within 32 bits.
    if (h <= 0 || w <= 0 || w > 65535 || h > 65535 || bpl < (w * bpp + 7) / 8 || bpl > 0x7FFFFFFF || maxCount > 16 ||
        erosion < 0)
        return wrong;
    // Modes 0 to 5 are accepted here and become the engine's 3 to 8 by adding 3. The unsigned cast
    // also refuses negative modes.
    if (uint64_t(mode) > 5 || fg > 20) return wrong;
    // For foreground-only runs the ROI rule matches the engine's: a buffer with a stride of at
    // least w, or no buffer and a stride below w.
    if (foregroundOnly && (roi ? roiStride < w || roiStride > 0x7FFFFFFF : roiStride >= w)) return wrong;
    if (uint64_t(seq) > 5) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    if (uint64_t(perf) > 2) return wrong;
    return {SS_SUCCESS, ERR_NONE};
}

// Resets the record before filling it, so that no field keeps an old value.
void Publish(const BGPColorInfo& c, BGPColor* out)
{
    *out = BGPColor{};
    out->lIndex = c.lIndex, out->lColorIndex = c.lColorIndex, out->lFeatureType = c.lFeatureType;
    out->lRegionSizeRatio = c.lRegionSizeRatio, out->lC1C2Ratio = c.lC1C2Ratio;
    // Clamping comes before the cast to a byte, which would otherwise wrap: 260 is stored as 255,
    // not 4.
    out->R = uint8_t(std::clamp(c.R, 0, 255)), out->G = uint8_t(std::clamp(c.G, 0, 255));
    out->B = uint8_t(std::clamp(c.B, 0, 255));
    for (int k = 0; k < 3; ++k)
        out->LCC[k] = c.LCC[k], out->lLCCRangeL[k] = c.lLCCRangeL[k], out->lLCCRangeH[k] = c.lLCCRangeH[k];
}

}  // namespace

int64_t bgpColorDetection(int64_t* plColorCount, int64_t MaxColorCount, BGPColor* pColor, const uint8_t* pSrc,
                          int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                          int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                          int64_t DetectResolution, int64_t lMode, int64_t lDetectForegroundOnly,
                          int64_t lPerformanceMode, uint8_t byThreshold, uint8_t byForegroundSensitivity,
                          int64_t lColorDetectRange, int64_t lErosionIterations, uint8_t* pMaskROI,
                          int64_t lROIBytesPerLine, int64_t* pStatus)
{
    BGP_LOG(0x80000002, "In\n");
    BGP_ARG(MaxColorCount); BGP_ARG(lBitsPerPixel); BGP_ARG(lChannelSeq); BGP_ARG(lWidth); BGP_ARG(lHeight);
    BGP_ARG(lBytesPerLine); BGP_ARG(lXResolution); BGP_ARG(lYResolution); BGP_ARG(DetectResolution);
    BGP_ARG(lMode); BGP_ARG(lDetectForegroundOnly); BGP_ARG(lPerformanceMode); BGP_ARG(byThreshold);
    BGP_ARG(byForegroundSensitivity); BGP_ARG(lColorDetectRange); BGP_ARG(lErosionIterations);
    // A request for no colours succeeds before the other arguments are looked at, so even null
    // pointers are accepted here.
    if (MaxColorCount <= 0) {
        if (plColorCount) *plColorCount = 0;
        if (pStatus) *pStatus = 0;
        return SS_SUCCESS;
    }
    // Past this point pStatus is written without a test.
    if (!pStatus) return SS_BITSUNSUPPORTED;
    ImageResult r = Check(plColorCount, MaxColorCount, pColor, pSrc, lBitsPerPixel, lChannelSeq, lWidth, lHeight,
                          lBytesPerLine, lMode, lDetectForegroundOnly, lPerformanceMode, byForegroundSensitivity,
                          lErosionIterations, pMaskROI, lROIBytesPerLine);
    // An unsupported format is not logged as a wrong parameter.
    if (r.msg != SS_SUCCESS && r.status != ERR_BADSCANMODE) BGP_WRONG_PARAMETERS();
    int32_t count = 0;
    if (r.msg == SS_SUCCESS) {
        // A missing resolution counts as 200, since the engine refuses values below 50.
        if (lXResolution <= 0) lXResolution = 200;
        if (lYResolution <= 0) lYResolution = 200;
        BGPParameter p{};
        p.lPerformanceMode = int32_t(lPerformanceMode);
        p.byThreshold = byThreshold;
        p.byForegroundSensitivity = byForegroundSensitivity;
        // Out-of-range values are pinned to the 32-bit limits instead of wrapping into a valid
        // range, so 2^32 + 10 cannot pass as 10 and the engine can still refuse it.
        p.lColorDetectRange = int32_t(std::clamp<int64_t>(lColorDetectRange, INT32_MIN, INT32_MAX));
        p.lErosionIterations = int32_t(std::min<int64_t>(lErosionIterations, INT32_MAX));
        p.lMode = int32_t(3 + lMode);
        // Check has limited MaxColorCount to 16 and the test above has excluded zero, so the size
        // is 1 to 16.
        std::vector<BGPColorInfo> colours(static_cast<size_t>(MaxColorCount));
        const int32_t rc = KZBGPColorDetection(
            &p, &count, int32_t(MaxColorCount), colours.data(), pSrc, 8, int32_t(lBitsPerPixel / 8),
            int32_t(lChannelSeq), int32_t(lWidth), int32_t(lHeight), int32_t(lBytesPerLine),
            int32_t(std::min<int64_t>(lXResolution, INT32_MAX)), int32_t(std::min<int64_t>(lYResolution, INT32_MAX)),
            int32_t(std::clamp<int64_t>(DetectResolution, 0, INT32_MAX)), 0, nullptr, 0, lDetectForegroundOnly ? 1 : 0,
            pMaskROI, int32_t(lROIBytesPerLine));
        r = bgpMapResult(rc);
        // After these codes no colour is published. Other codes pass through the loop, which does
        // nothing while count is 0, as with kBgpTooSmall.
        const bool ended = rc == kBgpMissingBuffer || rc == kBgpNoMemory || rc == kBgpNotSupported ||
                           rc == kBgpFailedStep || rc == kBgpWrongParameters;
        for (int32_t i = 0; !ended && i < std::min<int32_t>(count, int32_t(MaxColorCount)); ++i) {
            Publish(colours[size_t(i)], &pColor[i]);
            BGP_LOG(0x80000003, "\tColor Count: ID=%d\n", i);
            BGP_LOG(0x80000003, "\t\tRGB=(%d, %d, %d)\n", pColor[i].R, pColor[i].G, pColor[i].B);
        }
    }
    // A call refused by Check reports 0 colours here, because count has not been changed.
    if (plColorCount) *plColorCount = count;
    *pStatus = r.status;
    BGP_LOG(0x80000002, "Out: *pStatus=%d\n", int(r.status));
    BGP_LOG(0x80000002, "MSGOut: %d\n", int(r.msg));
    return r.msg;
}
