// KZBGPBackgroundProcessing: argument checks, the copy into the destination, the
// work image, the candidate mask, the 50-dpi planes, the background colours and the
// writer that cleans the background.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_regions.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Turns a page into its cleaned copy: the arguments are checked, the page is copied into the
// destination, and RunSteps then works from the source or its compact copy. RunSteps derives a
// full-size mask and a 50-dpi version of page and mask, finds the colours there, and hands mask,
// colours and page to one of two writers. A result below 1 ends the chain at that step. Because
// the destination is filled before any step runs, a page that is too small or has no detected
// colour still arrives there as a plain copy.
int32_t CheckArguments(const BGPParameter* p, const uint8_t* src, const uint8_t* dst, int32_t bits, int32_t ch,
                       int32_t seq, int32_t w, int32_t h, int32_t srcBpl, int32_t dstBpl, int32_t xRes, int32_t yRes)
{
    if (!src || !p || !dst || xRes <= 0 || yRes <= 0) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    if (bits != 8 || (ch != 1 && ch != 3 && ch != 4) || xRes < 50 || uint32_t(seq) > 5 || yRes < 50) {
        BGP_LOG(0x80000001, "Error!! Not support mode.\n");
        return kBgpNotSupported;
    }
    const int64_t row = int64_t(ch) * w;
    const bool fillOutside = p->lFillR < 0 || p->lFillR > 255 || p->lFillG < 0 || p->lFillG > 255 ||
                             p->lFillB < 0 || p->lFillB > 255;
    if (h < 1 || w < 1 || row > srcBpl || row > dstBpl || p->byForegroundSensitivity > 20 ||
        p->byBackgroundSensitivity > 20 || uint32_t(p->lMode) > 2 || (p->lMode != 0 && fillOutside) ||
        (p->lMode != 1 && (p->lDoRemoveAll || p->lPadWithBG)) || uint32_t(p->lPerformanceMode) > 2 ||
        p->lRegionSize100In2 < 50) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    return kBgpSuccess;
}

// Whether the height rows of row bytes at a and at b share a byte.
bool RowsOverlap(const uint8_t* a, int32_t aBytesPerLine, const uint8_t* b, int32_t bBytesPerLine, uint64_t row,
                 int32_t height)
{
    // Each region counts as one span from its first byte to the end of its last row, so two
    // regions side by side in one buffer also report an overlap. That only costs a copy. With 2
    // rows of 100 bytes and a stride of 300, offsets 0 and 100 give spans 0..400 and 100..500.
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const uint64_t aBytes = uint64_t(aBytesPerLine) * uint64_t(height - 1) + row;
    const uint64_t bBytes = uint64_t(bBytesPerLine) * uint64_t(height - 1) + row;
    return x < y + bBytes && y < x + aBytes;
}

// Needs a page that has passed the caller's checks: at least one inch each way, and rows without
// padding.
int32_t RunSteps(const BGPParameter& p, const BgpImage& work, uint8_t* dst, int32_t dstBpl)
{
    const int32_t w = work.width, h = work.height, ch = work.channels;
    const int32_t fgLevel = bgpForegroundLevel(p.byForegroundSensitivity);
    const bool removeAll = p.lDoRemoveAll == 2 && p.lMode == 1;
    const int32_t rw = removeAll ? work.xRes : 150;
    // Scaling the height by yRes and the width by xRes gives the work image square pixels even
    // when the page's are not. A 2550 by 3300 page at 300 dpi becomes 1275 by 1650; the products
    // are taken in 64 bits.
    const int32_t workW = int32_t(int64_t(w) * rw / work.xRes), workH = int32_t(int64_t(h) * rw / work.yRes);
    const int32_t nCh = ch == 1 ? 1 : 3;
    BgpScratch workBlock, maskBlock;
    uint8_t* workImage = workBlock.Take(uint64_t(workW) * workH * nCh, false);
    const int64_t maskStride = int64_t(w) + 16;
    // The mask block has 8 spare pixels on every side, hence 16 more columns and rows. It is
    // requested only once the work image exists, so one null test covers both blocks.
    uint8_t* maskBase = workImage ? maskBlock.Take(uint64_t(maskStride) * (uint64_t(h) + 16), false) : nullptr;
    if (!maskBase) return kBgpNoMemory;
    ClearMaskMargin(maskBase, maskStride, w, h);
    // The plane points at pixel (0, 0), 8 rows and 8 columns into the block, so a step may read up
    // to 8 pixels outside the page and stay within the block.
    const BgpPlane mask{maskBase + 8 * maskStride + 8, w, h, int32_t(maskStride), work.xRes};

    const bool hatch = !p.lDisableHatchRemoval;
    int32_t rc = bgpScaleRGB(work, workImage, 8, nCh, nCh == 1 ? 0 : 1, workW, workH, workW * nCh, rw, !hatch);
    if (rc < 1) return rc;
    const BgpImage workPage{workImage, nCh, nCh == 1 ? 0 : 1, workW, workH, workW * nCh, rw, rw};
    switch (p.lPerformanceMode) {
    case 0:
        BGP_LOG(0x80000004, "bgpExtractForegroundDT\n");
        // With hatch removal on, the foreground comes from the rescaled work page, otherwise from
        // the page itself. The mask has page size in both cases.
        rc = bgpExtractForegroundDT(hatch ? workPage : work, 8, mask, 255, 0, std::min(fgLevel, 100), 127);
        break;
    case 1:
        BGP_LOG(0x80000004, "bgpThreshold\n");
        rc = bgpThreshold(work, 8, mask, 255, 0, p.byThreshold);
        break;
    default: {
        int32_t found = 0;
        uint8_t level = p.byThreshold;
        // Both outputs start with usable values, and the caller's threshold is used when the
        // detection succeeds without finding one.
        rc = bgpDetectDocThreshold({false, 0, 0.2, 100, p.byThreshold, 224, 32, 16}, work, 8, &found, &level);
        if (rc < 1) return rc;
        BGP_LOG(0x80000004, "bgpThreshold\n");
        rc = bgpThreshold(work, 8, mask, 255, 0, found ? level : p.byThreshold);
        break;
    }
    }
    if (rc < 1) return rc;
    MDBG_IMG(5, mask.data, w, h, int32_t(maskStride), 2, uint32_t(work.xRes), uint32_t(work.xRes),
             "KZBGP_A_ForeROI.tif");

    BgpReducedPlanes planes;
    if (!planes.Take(w, h, work.xRes, work.yRes, 50)) return kBgpNoMemory;
    const BgpPlane& reduced = planes.mask;
    const int32_t w50 = reduced.width, h50 = reduced.height, stride50 = planes.stride;
    int32_t candidates = 0;
    BGP_LOG(0x80000004, "bgpScaleToRGBLCC\n");
    rc = bgpScaleToRGBLCC(workPage, mask, planes.rgb, planes.lcc, reduced, stride50, {true, 1, 2, 1, 80},
                          &candidates);
    if (rc < 1) return rc;

    BGPColorInfo table[17] = {};
    int32_t count = 0;
    const int32_t background = p.byBackgroundSensitivity;
    // The region size is in hundredths of a square inch and becomes a pixel count at 50 dpi,
    // reduced to 88 percent: 50 gives 1100 pixels. The next value falls as background sensitivity
    // rises, from 114 at 0 to 86 at 20.
    const BgpDetectSettings detect{0.05, 0.01, 50, 5, int32_t(p.lRegionSize100In2 * 0.88 * 50 * 50 / 100),
                                   86 + int32_t((20 - background) * 1.4 + 0.5), 4, 6, 8, 4, 16, {32, 16, 16},
                                   {8, 6, 6}, 20, 4, 6, 2};
    BGP_LOG(0x80000004, "bgpColorDetect\n");
    rc = bgpColorDetect(planes.rgb, planes.lcc, reduced.data, nCh, w50, h50, stride50, stride50, detect, &count,
                        table, &candidates);
    // No colour found is a success: the destination keeps the copy of the page.
    if (rc < 1 || count == 0) return rc;
    // From here on only the reduced mask is read, so the colour planes can go before the writers
    // run. The mask must outlive this call.
    planes.ReleaseColourPlanes();

    int32_t level = (10 * background) >> 3;
    const BgpPadding padding{p.lMode, p.lDoRemoveAll, true, true, p.lPadWithBG != 0, {p.lFillR, p.lFillG, p.lFillB},
                             1, {90, 80, 0}, {-4, -2, 0}};
    BGP_LOG(0x80000004, "bgpSetPaddingColor\n");
    // Count, table and level are passed by address, so the writers must read them after this call.
    // The level starts at 1.25 times the sensitivity, rounded down: 10 gives 12.
    rc = bgpSetPaddingColor(padding, &count, table, &level, reduced);
    if (rc < 1) return rc;
    BGP_LOG(0x80000004, "bgpMaskDilation\n");
    // Growing the value 0 shrinks the candidate areas by one pixel. Both masks get this only after
    // the detection has read the unshrunk reduced mask.
    rc = bgpMaskDilation(mask.data, w, h, int32_t(maskStride), 0);
    if (rc < 1) return rc;
    BGP_LOG(0x80000004, "bgpMaskDilation\n");
    rc = bgpMaskDilation(reduced.data, w50, h50, stride50, 0);
    if (rc < 1) return rc;

    if (removeAll) {
        // The padding colour is record 1 of the table, not record 0, and the caller's fill colour
        // stands in when padding is off.
        const bool pad = p.lPadWithBG && count >= 1;
        const int32_t colour[3] = {pad ? table[1].R : p.lFillR, pad ? table[1].G : p.lFillG,
                                   pad ? table[1].B : p.lFillB};
        BGP_LOG(0x80000004, "bgpRemoveAllRegion\n");
        return bgpRemoveAllRegion(colour, work, dst, dstBpl, mask);
    }
    BGP_LOG(0x80000004, "bgpColorSnap\n");
    const BgpSnapSettings snap{0.8f, 6, 2, level, {{16, 4, 4}, {24, 4, 4}}, 64, 6};
    return bgpColorSnap(count, table, work, dst, dstBpl, workPage, mask, reduced, snap);
}

}  // namespace

// Three straight pieces that steepen as sensitivity drops and meet at their ends: 20 gives 2, 10
// gives 23, 5 gives 46 and 0 gives 84. The input must already be within 0..20.
int32_t bgpForegroundLevel(int32_t sensitivity)
{
    const int d = 20 - sensitivity;
    if (d <= 10) return int(d * 2.1 + 0.5) + 2;
    if (d <= 15) return int((d - 10) * 4.5 + 0.5) + 23;
    return int((d - 15) * 7.5 + 0.5) + 46;
}

int32_t KZBGPBackgroundProcessing(const BGPParameter* pParam, const uint8_t* pSrc, uint8_t* pDst, int32_t bits,
                                  int32_t channels, int32_t sequence, int32_t width, int32_t height,
                                  int32_t srcBytesPerLine, int32_t dstBytesPerLine, int32_t xRes, int32_t yRes)
{
    BGP_LOG(0x80000003, "In\n");
    int32_t rc = CheckArguments(pParam, pSrc, pDst, bits, channels, sequence, width, height, srcBytesPerLine,
                                dstBytesPerLine, xRes, yRes);
    if (rc != kBgpSuccess) {
        BGP_LOG(0x80000003, "MSGOut: %d\n", rc);
        return rc;
    }
    const uint64_t row = uint64_t(channels) * width;
    // The steps read a compact copy of the page where the destination overlaps it (in
    // place, also a region that starts inside the caller's buffer), taken before anything
    // is written; so they do for padded rows, which the dynamic threshold would refuse
    // and the others should not see.
    BgpScratch compact;
    // This starts as a view of the caller's rows. Once readCompact succeeds, it points into the
    // compact block, which therefore has to live until RunSteps returns.
    BgpImage work{pSrc, channels, sequence, width, height, srcBytesPerLine, xRes, yRes};
    const auto readCompact = [&] {
        uint8_t* copy = compact.Take(row * uint64_t(height), false);
        if (!copy) return false;
        for (int64_t y = 0; y < height; ++y) std::memcpy(copy + y * row, pSrc + y * srcBytesPerLine, row);
        work.data = copy;
        work.bytesPerLine = int32_t(row);
        return true;
    };
    const bool overlapping = RowsOverlap(pSrc, srcBytesPerLine, pDst, dstBytesPerLine, row, height);
    if (overlapping && !readCompact()) return kBgpNoMemory;
    // In place with equal strides the rows are already where they belong. Otherwise they come from
    // the work view, which is the compact copy on overlap, so memcpy never gets overlapping
    // ranges.
    if (pDst != pSrc || dstBytesPerLine != srcBytesPerLine)
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(pDst + y * dstBytesPerLine, work.data + y * work.bytesPerLine, row);
    // This test follows the copy on purpose: a page 299 pixels wide at 300 dpi returns 2 with its
    // pixels already delivered.
    if (width < xRes || height < yRes || width > 65535 || height > 65535) {
        BGP_LOG(0x80000001, "Too small document.\n");
        BGP_LOG(0x80000003, "MSGOut: %d\n", kBgpTooSmall);
        return kBgpTooSmall;
    }
    if (!overlapping && uint64_t(srcBytesPerLine) != row && !readCompact()) return kBgpNoMemory;
    rc = RunSteps(*pParam, work, pDst, dstBytesPerLine);
    BGP_LOG(0x80000003, "MSGOut: %d\n", rc);
    return rc;
}
