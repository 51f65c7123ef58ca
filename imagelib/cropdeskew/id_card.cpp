// Identity-card detection: sampling, edge and colour profiles, the front check on the
// red mask, then the rear check on the dark mask.
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/id_card.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/id_card_checks.h"
#include "imagelib/cropdeskew/id_card_masks.h"
#include "imagelib/cropdeskew/laminator_sample.h"
#include "imagelib/cropdeskew/laminator_size.h"
#include "imagelib/cropdeskew/sample_resize.h"

namespace {

// The card on the sample: its sides and allowances along x and y.
struct CardFit {
    // All four are in pixels of the 100-dpi sample, not of the page.
    int32_t longSide, shortSide, border, pad;
    // Kept in inches because the sum is converted once in Search, apart from the rounded border
    // above.
    double borderInches;
};

bool Fits(int32_t sample, int32_t card, int32_t allowance)
{
    // The sample may be up to 4 pixels smaller than the card, and larger by the allowance on both
    // sides plus 7. A card of 300 with allowance 10 accepts 296 to 327.
    return sample >= card - 4 && sample < card + 2 * allowance + 8;
}

int Search(const LfsPage& page, const CardFit& card, IdCardFound& found)
{
    int32_t borderSum = 0;
    cdcLfsSamplePixels(card.borderInches, borderSum);
    // Leaves at least 12 pixels beyond the border sum: 12 becomes 27, is cut to 24, and ends as
    // 28.
    const int32_t margin = ((borderSum + 15) & ~7) + 4;
    LfsPlanes rgb(page, margin, "pScaledImageRGB", 3);
    LfsPlanes planes(page, margin, "pScaledImageLum");
    LfsPlanes masks(page, margin, "pEdgeImage");
    CdcWorkBuffer<int32_t> profiles("pnProfile");
    // Two profiles along the width and two along the height share one block.
    const uint64_t cells = 2 * (uint64_t(page.w100) + uint64_t(page.h100));
    if (!rgb.allocate(1) || !planes.allocate(2) || !masks.allocate(3)) return kCdcNoMemory;
    if (!profiles.allocate(cells)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(cells * 4));
        return kCdcNoMemory;
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageRGB=%p\n", static_cast<void*>(rgb.origin(0)));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageLum=%p\n", static_cast<void*>(planes.origin(0)));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageChr=%p\n", static_cast<void*>(planes.origin(1)));
    int32_t backing = 0;
    // The backing counts as dark just when its luminance could be obtained and is 63 or less;
    // otherwise the normal edge threshold applies.
    const bool darkBacking = cdcGetBackgroundLumInfo(&backing) && backing <= 63;

    const int32_t rgbStride = int32_t(rgb.stride), stride = int32_t(planes.stride);
    int rc = cdcResizeRGB(page.pixels, nullptr, rgb.origin(0), 8, page.channels, page.channelSeq, page.fx, page.fy,
                          page.width, page.height, page.bytesPerLine, page.w100, page.h100, rgbStride, 100);
    // Plane 0 receives the luminance and plane 1 the colour plane, which the edge map below reads
    // in that order.
    if (rc == kCdcOk) rc = cdcLfsLumChr(page, planes, 0, 1, 0, 0);
    if (rc != kCdcOk) return rc;
    MDBG_IMG(5, rgb.origin(0), page.w100, page.h100, rgbStride, 4, 100, 100, "KZCDC_LFS_ScaledImageRGB.tif");
    MDBG_IMG(5, planes.origin(0), page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_ScaledImageLum.tif");
    MDBG_IMG(5, planes.origin(1), page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_ScaledImageChr.tif");

    // The three mask planes have changing roles: the edge map stays for the whole search, while
    // the other two hold the red mask first and the dark masks later.
    uint8_t* edges = masks.origin(0);
    uint8_t* source = masks.origin(1);
    uint8_t* pattern = masks.origin(2);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pEdgeImage=%p\n", static_cast<void*>(edges));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pPtnSrcImage=%p\n", static_cast<void*>(source));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pPtnImage=%p\n", static_cast<void*>(pattern));
    // A dark backing lowers the last threshold from 10 to 6.
    rc = cdcLfsEdgeMap(page, planes, 0, 1, edges, 12, darkBacking ? 6 : 10);
    if (rc != kCdcOk) return rc;
    MDBG_IMG(5, edges, page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_edge.tif");
    std::fill(profiles.p, profiles.p + cells, 0);
    // The four profiles lie end to end. For a sample of 330 by 200 they start at 0, 330, 530 and
    // 860, filling the 1060 cells.
    int32_t* columnEdges = profiles.p;
    int32_t* rowEdges = columnEdges + page.w100;
    int32_t* columnColour = rowEdges + page.h100;
    int32_t* rowColour = columnColour + page.w100;
    // Both pairs come from the same edge map and differ in the flag counted: 0x40 for strong
    // edges, 0x10 for colour marks. They must be ready before either check, which takes the card's
    // extent from them.
    cdcLfsCountMarks(masks, edges, 0x40, columnEdges, rowEdges);
    cdcLfsCountMarks(masks, edges, 0x10, columnColour, rowColour);

    // The sample only points into the buffers of this function, so it must not outlive them. The
    // mask it names is filled by the next step, before the front check reads it.
    IdCardSample sample{page.w100,    page.h100,   int64_t(stride), pattern,         0x10,
                        columnEdges,  rowEdges,    columnColour,    rowColour,       100,
                        card.longSide, card.shortSide, card.border + card.pad, card.border + card.pad, card.border};
    const IdCardMaskPlanes maskPlanes{rgb.origin(0), rgbStride, page.w100, page.h100, stride};
    rc = cdcIdCardRedMask(maskPlanes, pattern);
    if (rc != kCdcOk) return rc;
    MDBG_IMG(5, pattern, page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_Red.tif");
    rc = cdcCheckTaiwanIDCardFront(sample, found);
    // The rear is tried when the front check ran without failure and found no card.
    if (rc != kCdcOk || found.isCard) return rc;

    // Clears the second and third planes in full, margins included, so nothing of the red mask
    // remains for the dark mask step. The first plane is spared because it holds the edge map.
    std::fill(masks.block.p + masks.planeBytes(), masks.block.p + 3 * masks.planeBytes(), uint8_t(0));
    rc = cdcIdCardBlackMask(maskPlanes, source, pattern);
    if (rc != kCdcOk) return rc;
    MDBG_IMG(5, pattern, page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_Blk.tif");
    MDBG_IMG(5, source, page.w100, page.h100, stride, 2, 100, 100, "KZCDC_LFS_BlkOut.tif");
    // The rear check reads the other plane and another flag, but the same profiles and card sizes
    // as the front.
    sample.mask = source;
    sample.maskFlag = 0x40;
    return cdcCheckTaiwanIDCardRear(sample, found);
}

}  // namespace

int cdcTaiwanIDCard(const uint8_t* pixels, int32_t channels, int32_t channelSeq, int32_t width, int32_t height,
                    int32_t bytesPerLine, int32_t xRes, int32_t yRes, int32_t withBorder, int32_t* doGetDoc,
                    int32_t* x, int32_t* y, int32_t* sizeX, int32_t* sizeY)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    // The answer without a card, with the whole image as rectangle. It stays in force until a card
    // is found.
    int32_t out[5] = {0, 0, 0, width, height};
    // The work sits in a lambda so that each early return still passes through the writing of the
    // outputs below.
    const int rc = [&]() -> int {
        // Tested first, so a page that is not colour gives this result even if other arguments are
        // wrong too.
        if (channelSeq < 1 || channelSeq > 5 || (channels != 3 && channels != 4)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Wrong parameters.\n");
            return kCdcRectangleOutOfImage;
        }
        // The row length is compared in 64 bits, as width times channels could overflow 32.
        if (width < 1 || height < 1 || bytesPerLine < 1 || !pixels || !doGetDoc || !x || !y || !sizeX || !sizeY ||
            int64_t(bytesPerLine) < int64_t(width) * channels) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            return kCdcWrongParameters;
        }
        if (xRes < 50 || yRes < 50) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
            return kCdcNotSupported;
        }
        double sides[4];
        int rc = cdcGetLFSDocSize(1, nullptr, &sides[0], &sides[1], &sides[2], &sides[3], 0, 0, 0, 0);
        if (rc != kCdcOk) return rc;
        CardFit card{};
        cdcLfsSamplePixels(sides[0], card.longSide);
        cdcLfsSamplePixels(sides[1], card.shortSide);
        cdcLfsSamplePixels(sides[2], card.border);
        // The sum of both allowances sets the plane margins, while the fit tests use the border
        // alone plus pad.
        card.borderInches = sides[2] + sides[3];
        card.pad = withBorder ? 8 : 4;
        LfsPage page{pixels, channels, channelSeq, width, height, bytesPerLine, 0, 0, 0, 0};
        rc = cdcLfsSampleSize(page, xRes, yRes);
        // Results of 1 and above go on; the sample size and the scale factors in page are used
        // from here.
        if (rc < 1) return rc;
        const bool landscape = width >= height;
        const int32_t cardX = landscape ? card.longSide : card.shortSide;
        const int32_t cardY = landscape ? card.shortSide : card.longSide;
        const int32_t allowance = card.border + card.pad;
        // A page of the wrong size leaves here, before any plane is allocated or sampled.
        if (!Fits(page.w100, cardX, allowance) || !Fits(page.h100, cardY, allowance)) return kCdcRectangleOutOfImage;
        IdCardFound found{};
        rc = Search(page, card, found);
        if (rc != kCdcOk || !found.isCard) return rc;
        out[0] = 1;
        // Back from sample to page pixels, rounded: x 20 at a factor of 3 gives 60.
        out[1] = int32_t(float(found.x) * page.fx + 0.5f);
        out[2] = int32_t(float(found.y) * page.fy + 0.5f);
        out[3] = int32_t(float(found.w) * page.fx + 0.5f);
        out[4] = int32_t(float(found.h) * page.fy + 0.5f);
        if (withBorder) {
            // The size grows by twice what the origin moves, so the card stays centred. At 300 dpi
            // the origin moves by 24 and the size grows by 48.
            const int32_t dx = int32_t(0.08 * xRes + 0.5), dy = int32_t(0.08 * yRes + 0.5);
            out[1] -= dx, out[2] -= dy, out[3] += 2 * dx, out[4] += 2 * dy;
        }
        return kCdcOk;
    }();
    if (rc != kCdcOk) out[0] = 0, out[1] = 0, out[2] = 0, out[3] = width, out[4] = height;
    int32_t* const targets[5] = {doGetDoc, x, y, sizeX, sizeY};
    for (int k = 0; k < 5; ++k)
        if (targets[k]) *targets[k] = out[k];
    return cdcLfsLogResult(out[0], out[1], out[2], out[3], out[4], rc);
}
