// Sample rows and edge-map rows made from the look-ahead lines.
#include "imagelib/cropdeskew/lookahead_samples.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/edge_map.h"
#include "imagelib/cropdeskew/sample_resize.h"

namespace {

// Appends sample rows made from the look-ahead lines behind the side's existing sample and edge
// rows, then commits them by moving counts in the side's CDCInfo. Data runs from the source lines
// through a resize into the original and luminance samples, and from the new luminance rows
// through an edge detector into the edge map. Each stage writes past the current SampleHeight, so
// an early return leaves the new rows uncounted. Warn logs a recoverable failure and hands its
// code back to be stored as pending.
int Warn(int rc)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Can't get the line pairs background info of bottom image.\n");
    return rc;
}

}  // namespace

CdcLookAheadResult cdcExtendSamplesByLookAhead(const CdcOutputFrame& f)
{
    CdcLookAheadResult result;
    const CdcOutputArgs& a = f.args();
    const CdcOutputRecords& r = f.records();
    const CdcSide side = r.side();
    CDCInfo& info = r.info;
    const CDCBackground& bg = r.bg;
    const int32_t L = f.source().L;
    if (!f.lookAhead() || L < 1) return result;

    int32_t sw = 0, sh = 0, origin = 0;
    int rc = cdcGetResizeInfo(a.srcWidth, L, 0, &sw, &sh, &origin, info.fScaleX, info.fScaleY);
    // The comma expression stores the code in pending and then returns result, so fatal keeps its
    // initial 1.
    if (rc != kCdcOk) return result.pending = Warn(rc), result;
    // Only the spare rows counted by SmpHeightExtra may be filled: with 12 spare and sh at 20, 12
    // rows are added.
    const int32_t rows = std::min(info.SmpHeightExtra, sh);
    if (rows < 1) return result;

    // Zeros stand in when the side has no compensation line. ownComp owns that buffer and must
    // outlive the resize call, which reads it through comp.
    CdcWorkBuffer<int32_t> ownComp("pnBgPixelComp");
    const int32_t* comp = cdcHalf(side, bg.pBgPixelCompA, bg.pBgPixelCompB);
    if (!comp) {
        if (!ownComp.allocate(uint64_t(a.srcWidth))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                    unsigned(uint64_t(a.srcWidth) * 4));
            result.fatal = kCdcNoMemory, result.markFailed = true;
            return result;
        }
        std::fill(ownComp.p, ownComp.p + a.srcWidth, 0);
        comp = ownComp.p;
    }
    const CDCIn& in = r.in;
    // The table is passed on only when its length equals srcWidth; with any other length the
    // resize gets a null map.
    const uint16_t* map = (in.pPOIExtra && in.nPOILength == a.srcWidth)
                              ? reinterpret_cast<const uint16_t*>(in.pPOIExtra) : nullptr;
    // 64 bits wide so that the row offsets below cannot overflow when multiplied by the step.
    const int64_t first = info.SampleHeight;
    uint8_t* org = info.pSmpImageOrg + first * info.nSmpWidthStep;
    uint8_t* lum = info.pSmpImageLum + first * info.nSmpWidthStep;
    rc = cdcResizeFromTwoInputs(0, nullptr, f.lookAhead(), map, org, lum, info.fScaleX, info.fScaleY, nullptr, comp,
                                1, nullptr, nullptr, nullptr, nullptr,
                                cdcHalf(side, bg.backgroundWBCbStepA, bg.backgroundWBCbStepB),
                                cdcHalf(side, bg.backgroundWBCrStepA, bg.backgroundWBCrStepB), a.nBits,
                                a.srcChannels, a.srcSeq, a.srcWidth, 0, L, a.srcBytesPerLine, info.SampleWidth, rows,
                                info.nSmpWidthStep, info.SampleResolution);
    // Any positive code counts as success here, unlike the other steps, which must return exactly
    // kCdcOk.
    if (rc < 1) return result.pending = Warn(rc), result;

    uint8_t* edge = info.pEdgeOrigin + first * info.nEdgeWidthStep;
    for (int32_t y = 0; y < rows; ++y) std::memset(edge + int64_t(y) * info.nEdgeWidthStep, 0, size_t(info.SampleWidth));
    const int32_t isBgValid = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB);
    const int32_t value = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
    const int32_t lumDiff = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
    const int32_t linePair = cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB);
    const int32_t horizontal = cdcHalf(side, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB);
    // The vertical-only detector takes no horizontal or background-luminance arguments, so needing
    // either one selects the general detector.
    if (!horizontal && !bg.DoUseBackgroundLum) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetDocEdgesV\n");
        rc = cdcGetDocEdgesV(lum, info.SampleWidth, rows, info.nSmpWidthStep, edge, info.SampleWidth, rows,
                             info.nEdgeWidthStep, isBgValid, value, lumDiff, linePair);
    } else {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetDocEdges\n");
        rc = cdcGetDocEdges(bg.DoUseBackgroundLum, horizontal, cdcHalf(side, bg.IsBgUniformA, bg.IsBgUniformB), 0, lum,
                            info.SampleWidth, rows, info.nSmpWidthStep, edge, info.SampleWidth, rows,
                            info.nEdgeWidthStep, isBgValid, value, lumDiff,
                            cdcHalf(side, bg.BackgroundLumVDiffA, bg.BackgroundLumVDiffB),
                            cdcHalf(side, bg.backgroundValLA, bg.backgroundValLB),
                            cdcHalf(side, bg.backgroundValRA, bg.backgroundValRB), linePair, info.pnSmpLineBg,
                            info.pnSmpLineComBg);
    }
    if (rc != kCdcOk) return result.pending = Warn(rc), result;
    if (bg.doGetBackgroundRegionEdge) {
        // Window sizes scale with the sample resolution and are truncated: a SampleResolution of
        // 100 gives 50 and 8.
        const int32_t wide = int32_t(0.5 * info.SampleResolution), narrow = int32_t(0.08 * info.SampleResolution);
        rc = cdcGetDocBGRegionEdgesOnly(wide, narrow, wide, narrow, info.SampleWidth, rows, 0.7, 0.7, edge,
                                        info.nEdgeWidthStep, edge, info.nEdgeWidthStep);
        if (rc != kCdcOk) return result.fatal = rc, result;
    }
    // Committed only after every step has succeeded. The same amount leaves SmpHeightExtra, so the
    // sum of both stays constant and a later call cannot claim these rows again.
    info.SampleHeight += rows;
    info.SmpHeightExtra -= rows;
    return result;
}
