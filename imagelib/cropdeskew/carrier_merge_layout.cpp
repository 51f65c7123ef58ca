/*
 * Works out the geometry of a page that joins two images side by side or one above the other,
 * without touching pixels. cdcsGetCSSize checks its input, swaps width and height of images that
 * stand across, has composedLayout build and turn the page, and stores a placement per image and
 * the page size in the output record. setWalk turns the total rotation of an image into a start
 * pixel and two byte steps, so the source can be read rotated without a rotated copy.
 * cdcsMatchIntoMargin changes the image slots themselves, so it has to run before cdcsGetCSSize to
 * affect the layout.
 */
#include "imagelib/cropdeskew/carrier_merge_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"

CDCSPlacement cdcsPlacementOf(const CDCSImageOut& out, int which)
{
    CDCSPlacement placement;
    // One placement is 12 values of 32 bits, so the second image's record starts at element 12.
    // The static_assert in the header ties the struct to the array; a new field needs both the
    // array and this offset changed.
    std::memcpy(static_cast<void*>(&placement), out.placement + (which ? 12 : 0), sizeof placement);
    return placement;
}

void cdcsSetPlacement(CDCSImageOut& out, int which, const CDCSPlacement& placement)
{
    std::memcpy(out.placement + (which ? 12 : 0), &placement, sizeof placement);
}

namespace {

// An angle off the quadrants, such as 45, -90 or 360, counts as no rotation, whereas cdcsGetCSSize
// refuses such a value as orientation.
int quadrant(int32_t angle) { return angle == 90 || angle == 180 || angle == 270 ? angle : 0; }

// 64-bit values, so that sums and products of 32-bit image sizes are exact when the page size is
// tested.
struct Rect {
    int64_t x, y, w, h;
};

struct PageLayout {
    int64_t width, height;
    // The two regions tile the page; a region is larger than its window where the images differ in
    // the shared dimension.
    Rect region[2];
    Rect window[2];  // relative to its region
};

// Turns a rectangle of a page (or region) of the given height clockwise by 90 degrees.
Rect turned(const Rect& r, int64_t pageHeight) { return {pageHeight - r.y - r.h, r.x, r.h, r.w}; }

// The unturned page (both images top- or left-aligned), then turned by the orientation.
PageLayout composedLayout(int64_t w1, int64_t h1, int64_t w2, int64_t h2, bool vertical, int orientation)
{
    PageLayout page;
    if (vertical) {
        page.width = std::max(w1, w2);
        page.height = h1 + h2;
        page.region[0] = {0, 0, page.width, h1};
        page.region[1] = {0, h1, page.width, h2};
    } else {
        page.width = w1 + w2;
        page.height = std::max(h1, h2);
        page.region[0] = {0, 0, w1, page.height};
        page.region[1] = {w1, 0, w2, page.height};
    }
    page.window[0] = {0, 0, w1, h1};
    page.window[1] = {0, 0, w2, h2};
    // The order matters: a window turns by its region's old height and a region by the page's old
    // height, so the swap comes last. Example: images 100x200 and 50x150 side by side give a
    // 150x200 page with second region {100,0,50,200} and window {0,0,50,150}; one turn makes them
    // {0,100,200,50} and {50,0,150,50} on a 200x150 page.
    for (int turn = 0; turn < orientation / 90; ++turn) {
        for (int i = 0; i < 2; ++i) {
            page.window[i] = turned(page.window[i], page.region[i].h);
            page.region[i] = turned(page.region[i], page.height);
        }
        std::swap(page.width, page.height);
    }
    return page;
}

// Start and steps that walk a source turned clockwise by the total rotation.
void setWalk(CDCSPlacement& p, const CDCSImage& slot, int rotation, int32_t channels)
{
    const int32_t ch = channels, bpl = slot.nBytesPerLine;
    const int32_t lastX = slot.nWidth - 1, lastY = slot.nHeight - 1;
    // For 90 degrees the first output pixel is the source's bottom left: one pixel to the right on
    // the page is one source line up (-bpl), and one page line down is one source pixel to the
    // right (ch). Start values are pixels and lines, steps are bytes.
    switch (rotation) {
    case 90: p.nSrcX = 0, p.nSrcY = lastY, p.nSrcStepPixel = -bpl, p.nSrcStepLine = ch; break;
    case 180: p.nSrcX = lastX, p.nSrcY = lastY, p.nSrcStepPixel = -ch, p.nSrcStepLine = -bpl; break;
    case 270: p.nSrcX = lastX, p.nSrcY = 0, p.nSrcStepPixel = bpl, p.nSrcStepLine = -ch; break;
    default: p.nSrcX = 0, p.nSrcY = 0, p.nSrcStepPixel = ch, p.nSrcStepLine = bpl; break;
    }
}

CDCSPlacement placementOf(const Rect& region, const Rect& window)
{
    CDCSPlacement p;
    p.nDstX = int32_t(region.x), p.nDstY = int32_t(region.y);
    p.nRegionWidth = int32_t(region.w), p.nRegionHeight = int32_t(region.h);
    // End column and end row are exclusive and, like the begins, count from the region's corner,
    // not from the page's.
    p.nColBegin = int32_t(window.x), p.nColEnd = int32_t(window.x + window.w);
    p.nRowBegin = int32_t(window.y), p.nRowEnd = int32_t(window.y + window.h);
    return p;
}

int wrongParameters()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return kCdcsNoOutputSize;
}

}  // namespace

int cdcsGetCSSize(const CDCSSettings* settings, const CDCSImage* first, const CDCSImage* second,
                  CDCSImageOut* out, int nIsVerticalMerge)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!settings || !first || !second || !out) return wrongParameters();
    // Cleared before the remaining checks, so a null argument is the one refusal that leaves the
    // record untouched.
    out->nWidth = out->nHeight = 0;
    const bool inverted = settings->CSRecognition.IsCSInvert != 0;
    // On an inverted sheet the first slot holds the rear image, so the angles are swapped along
    // with the slots.
    const int rho1 = quadrant(inverted ? settings->nRearRotateAngle : settings->nFrontRotateAngle);
    const int rho2 = quadrant(inverted ? settings->nFrontRotateAngle : settings->nRearRotateAngle);
    const int32_t orientation = settings->nOrientationAngle;
    if (!first->nIsReady || !second->nIsReady) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Wait rear side.\n");
        return kCdcsWaitRearSide;
    }
    if (first->nWidth < 1 || first->nHeight < 1 || second->nWidth < 1 || second->nHeight < 1)
        return wrongParameters();
    if (orientation != 0 && orientation != 90 && orientation != 180 && orientation != 270) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong oriented angle.\n");
        return kCdcsNoOutputSize;
    }
    const bool across1 = rho1 == 90 || rho1 == 270, across2 = rho2 == 90 || rho2 == 270;
    const int64_t w1 = across1 ? first->nHeight : first->nWidth, h1 = across1 ? first->nWidth : first->nHeight;
    const int64_t w2 = across2 ? second->nHeight : second->nWidth, h2 = across2 ? second->nWidth : second->nHeight;
    const bool vertical = nIsVerticalMerge != 0;
    const PageLayout page = composedLayout(w1, h1, w2, h2, vertical, orientation);
    // The page is handed out with 32-bit sizes.
    const int64_t channels = std::max<int32_t>(settings->nChannels, 1);
    // A channel count below 1 is counted as 1 in this test.
    if (page.width * page.height * channels >= (int64_t(1) << 32)) return wrongParameters();

    // The extra half turn leaves width and height as they are, so the sizes taken from rho1 above
    // stay right. The sum can pass a full turn: 90 + 180 + 270 = 540 becomes 180.
    const bool flipFirst = vertical && !settings->nFrontVerticalNoFlip;
    const int tau1 = (rho1 + (flipFirst ? 180 : 0) + orientation) % 360;
    const int tau2 = (rho2 + orientation) % 360;
    CDCSPlacement p1 = placementOf(page.region[0], page.window[0]);
    CDCSPlacement p2 = placementOf(page.region[1], page.window[1]);
    setWalk(p1, *first, tau1, settings->nChannels);
    setWalk(p2, *second, tau2, settings->nChannels);
    cdcsSetPlacement(*out, 0, p1);
    cdcsSetPlacement(*out, 1, p2);
    out->nWidth = int32_t(page.width);
    out->nHeight = int32_t(page.height);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: ImageOut->nWidth=%d\n", out->nWidth);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: ImageOut->nHeight=%d\n", out->nHeight);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", kCdcsLayoutMade);
    return kCdcsLayoutMade;
}

void cdcsMatchIntoMargin(CDCSImage* first, CDCSImage* second, int nIsVerticalMerge, int channels)
{
    if (!first || !second || !first->nIsReady || !second->nIsReady) return;
    if (!nIsVerticalMerge) {
        // With equal heights the choice has no effect, since d is then 0. Heights 1000 and 1030
        // with a margin of 20 give 1020 and 1030.
        CDCSImage* shorter = first->nHeight <= second->nHeight ? first : second;
        const int32_t d = std::min(std::abs(first->nHeight - second->nHeight), shorter->nMarginY);
        // The margin field is not reduced, so this must run once per image pair; a further call
        // would draw on the same margin again.
        shorter->nHeight += d;
        return;
    }
    const bool firstWider = first->nWidth > second->nWidth;
    CDCSImage* grower = firstWider ? second : first;
    const int32_t d = std::min(std::abs(first->nWidth - second->nWidth), grower->nMarginX);
    grower->nWidth += d;
    // Growing to the left moves the start back by d pixels, so the old pixels keep their place and
    // the new columns come from the margin in front of them. At equal widths d is 0 and the
    // pointer stays.
    if (!firstWider) grower->pData -= std::ptrdiff_t(d) * channels;
}
