// KZBGPColorDetection: candidates (given, the foreground, or the whole page), thinned
// and filtered by kind, reduced to the detection resolution, and the colours found there
// handed out largest first.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/colour/bgp_regions.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Runs one colour detection over a page, with the page, settings and optional foreground and ROI
// buffers gathered in a Request. KZBGPColorDetection goes on to Detect only when Check and the
// size test pass, so Detect and Candidates use their input without testing it again. Candidates
// fills a page-sized mask, 255 for a pixel to be searched, and Detect narrows that mask before it
// is scaled down. A step that returns less than 1 ends the run with that code. The caller's ROI
// first receives the unthinned foreground and is marked by colour at the very end.
struct Request {
    const BGPParameter* p;
    BgpImage page;
    int32_t detectRes, foregroundGiven;
    const uint8_t* foreground;
    int32_t foregroundStride, foregroundOnly;
    uint8_t* roi;
    int32_t roiStride;
};

// Separates two kinds of refusal: broken arguments give kBgpWrongParameters, while a bit depth,
// channel count, sequence or resolution that is not handled gives kBgpNotSupported. The first
// failing group decides the code.
int32_t Check(const Request& q, const int32_t* count, int32_t maxCount, const BGPColorInfo* out, int32_t bits)
{
    const BgpImage& s = q.page;
    if (!count || !q.p || !out || maxCount < 1 || maxCount > 16 || !s.data || s.yRes <= 0 || s.xRes <= 0 ||
        q.detectRes < 50) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // The unsigned cast turns a negative sequence into a huge number, so one comparison enforces 0
    // to 5. The detect range and performance mode are tested the same way below.
    if (bits != 8 || (s.channels != 1 && s.channels != 3 && s.channels != 4) || s.xRes < 50 ||
        uint32_t(s.sequence) > 5 || s.yRes < 50) {
        BGP_LOG(0x80000001, "Error!! Not support mode.\n");
        return kBgpNotSupported;
    }
    // A given ROI needs a stride of at least the page width, a null one a stride below it, such as
    // 0. The result counts only for foreground-only runs.
    const bool roiAgrees = q.roi ? q.roiStride >= s.width : q.roiStride < s.width;
    const BGPParameter& p = *q.p;
    // The row size is worked out in 64 bits because channels times width could overflow 32.
    // Sensitivity is held to 20 only when the foreground must be computed, and the detect range to
    // 0 to 255 only from mode 4 up.
    if (s.height < 1 || s.width < 1 || int64_t(s.channels) * s.width > s.bytesPerLine ||
        (q.foregroundGiven && (!q.foreground || q.foregroundStride < s.width)) ||
        (q.foregroundOnly && ((!q.foregroundGiven && p.byForegroundSensitivity > 20) || !roiAgrees)) ||
        p.lMode < 3 || p.lMode > 8 || (p.lMode >= 4 && uint32_t(p.lColorDetectRange) > 255) ||
        uint32_t(p.lPerformanceMode) > 2 || p.lRegionSize100In2 < 0) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    return kBgpSuccess;
}

void CopyRows(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, size_t(width));
}

// The mask's source is picked by priority: the caller's foreground, then the whole page if
// foregroundOnly is off, and otherwise a foreground computed here.
int32_t Candidates(const Request& q, const BgpPlane& mask)
{
    const BGPParameter& p = *q.p;
    const BgpImage& s = q.page;
    const int32_t w = s.width, h = s.height;
    if (q.foregroundGiven) {
        CopyRows(q.foreground, q.foregroundStride, mask.data, mask.bytesPerLine, w, h);
        if (q.foregroundOnly && q.roi) CopyRows(mask.data, mask.bytesPerLine, q.roi, q.roiStride, w, h);
        return kBgpSuccess;
    }
    if (!q.foregroundOnly) {
        for (int32_t y = 0; y < h; ++y) std::memset(mask.data + int64_t(y) * mask.bytesPerLine, 255, size_t(w));
        return kBgpSuccess;
    }
    int32_t rc;
    // Mode 0 takes its level from the sensitivity, capped at 100. Modes 1 and 2 both threshold the
    // page and differ only in where the level comes from.
    if (p.lPerformanceMode == 0) {
        BGP_LOG(0x80000004, "bgpExtractForegroundDT\n");
        rc = bgpExtractForegroundDT(s, 8, mask, 0, 255, std::min(bgpForegroundLevel(p.byForegroundSensitivity), 100),
                                    127);
    } else {
        uint8_t level = p.byThreshold;
        if (p.lPerformanceMode == 2) {
            int32_t found = 0;
            const BgpDocThreshold d{p.lMode == 8, p.lColorDetectRange, 0.2, 100, p.byThreshold, 224, 32, 16};
            rc = bgpDetectDocThreshold(d, s, 8, &found, &level);
            if (rc < 1) return rc;
            // Without a detected threshold the caller's level applies again, whatever the call
            // left in it.
            if (!found) level = p.byThreshold;
        }
        BGP_LOG(0x80000004, "bgpThreshold\n");
        rc = bgpThreshold(s, 8, mask, 0, 255, level);
    }
    // The copy is made here because Detect erodes and filters the mask afterwards.
    if (rc >= 1 && q.roi) CopyRows(mask.data, mask.bytesPerLine, q.roi, q.roiStride, w, h);
    return rc;
}

int32_t Detect(const Request& q, int32_t* plColorCount, int32_t maxCount, BGPColorInfo* out)
{
    const BGPParameter& p = *q.p;
    const BgpImage& s = q.page;
    const int32_t w = s.width, h = s.height, nCh = s.channels == 1 ? 1 : 3, rd = q.detectRes;
    // Eight spare pixels surround the mask on each side. A 100 by 50 page takes 66 rows of 116
    // bytes, and its pixel (0, 0) lies at 8 * 116 + 8 = 936.
    const int64_t maskStride = int64_t(w) + 16;
    BgpScratch maskBlock;
    uint8_t* maskBase = maskBlock.Take(uint64_t(maskStride) * (uint64_t(h) + 16), false);
    if (!maskBase) return kBgpNoMemory;
    ClearMaskMargin(maskBase, maskStride, w, h);
    const BgpPlane mask{maskBase + 8 * maskStride + 8, w, h, int32_t(maskStride), s.xRes};
    int32_t rc = Candidates(q, mask);
    if (rc < 1) return rc;
    MDBG_IMG(5, maskBase + 8 * maskStride, int32_t(maskStride), h, int32_t(maskStride), 2, uint32_t(s.xRes),
             uint32_t(s.xRes), "KZBGP_A_ForeROI.tif");
    BGP_LOG(0x80000004, "bgpPatternErosion\n");
    // Erosion works in place, and a negative iteration count is taken as zero.
    rc = bgpPatternErosion(mask.data, mask.data, w, h, mask.bytesPerLine, mask.bytesPerLine, 0, 255,
                           std::max(p.lErosionIterations, 0));
    if (rc < 1) return rc;
    BGP_LOG(0x80000004, "bgpCheckImageCOI\n");
    rc = bgpCheckImageCOI(s, 8, mask, p.lMode, 0, 255, p.lColorDetectRange);
    if (rc < 1) return rc;

    BgpReducedPlanes planes;
    if (!planes.Take(w, h, s.xRes, s.yRes, rd)) return kBgpNoMemory;
    const BgpPlane& reduced = planes.mask;
    const int32_t wd = reduced.width, hd = reduced.height, stride = planes.stride;
    int32_t candidates = 0;
    BGP_LOG(0x80000004, "bgpScaleToRGBLCC\n");
    rc = bgpScaleToRGBLCC(s, mask, planes.rgb, planes.lcc, reduced, stride, {false, 1, 2, 1, 80}, &candidates);
    if (rc < 1) return rc;

    // The smallest colour area shrinks with the share of the reduced page that is searched. At 100
    // dpi a region size of 5 gives 100 * 100 * 5 / 100 = 500 pixels; with half the pixels as
    // candidates the minimum is 250. It never drops below 1.
    const float inch = float((int64_t(rd) * rd * p.lRegionSize100In2) / 100);
    const int32_t minimum = std::max(1, int32_t(inch * (float(candidates) / float(int64_t(hd) * wd)) + 0.5f));
    const BgpDetectSettings detect{0.0025, 0.0005, rd, 1, minimum, 100, maxCount, maxCount, 8, 4, 16, {32, 16, 16},
                                   {8, 6, 6}, 20, 4, 6, 2};
    // Room for the colour that follows the last permitted one.
    std::vector<BGPColorInfo> table(size_t(maxCount) + 2);
    int32_t count = 0;
    BGP_LOG(0x80000004, "bgpColorDetect\n");
    rc = bgpColorDetect(planes.rgb, planes.lcc, reduced.data, nCh, wd, hd, stride, stride, detect, &count,
                        table.data(), &candidates);
    if (rc < 1) return rc;
    BGP_LOG(0x80000004, "bgpSetColor\n");
    rc = bgpSetColor(count, plColorCount, maxCount, table.data(), out);
    // Marking needs the final count, so it follows bgpSetColor, and it applies only when
    // Candidates has put a foreground into the ROI.
    if (rc < 1 || !q.foregroundOnly || !q.roi) return rc;
    BGP_LOG(0x80000004, "bgpMarkROIColor\n");
    return bgpMarkROIColor(*plColorCount, reduced, q.roi, w, h, q.roiStride, s.xRes);
}

}  // namespace

// The count and colours are written only from the bgpSetColor step on, so a caller should preset
// plColorCount to have a defined value after an early failure.
int32_t KZBGPColorDetection(const BGPParameter* pParam, int32_t* plColorCount, int32_t MaxColorCount,
                            BGPColorInfo* pColor, const uint8_t* pSrc, int32_t bits, int32_t channels,
                            int32_t sequence, int32_t width, int32_t height, int32_t bytesPerLine, int32_t xRes,
                            int32_t yRes, int32_t detectRes, int32_t foregroundGiven, const uint8_t* foreground,
                            int32_t foregroundBytesPerLine, int32_t foregroundOnly, uint8_t* pMaskROI,
                            int32_t roiBytesPerLine)
{
    BGP_LOG(0x80000003, "In\n");
    const Request q{pParam, {pSrc, channels, sequence, width, height, bytesPerLine, xRes, yRes}, detectRes,
                    foregroundGiven, foreground, foregroundBytesPerLine, foregroundOnly, pMaskROI, roiBytesPerLine};
    int32_t rc = Check(q, plColorCount, MaxColorCount, pColor, bits);
    // A page must measure at least one inch each way, that is xRes by yRes pixels. Sides above
    // 65535 get the same code.
    if (rc == kBgpSuccess && (width < xRes || height < yRes || width > 65535 || height > 65535)) {
        BGP_LOG(0x80000001, "Too small document.\n");
        rc = kBgpTooSmall;
    } else if (rc == kBgpSuccess) {
        rc = Detect(q, plColorCount, MaxColorCount, pColor);
    }
    BGP_LOG(0x80000003, "MSGOut: %d\n", rc);
    return rc;
}
