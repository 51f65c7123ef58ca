// Sampling, edge marks and mark counts of the fixed-size document searches.
#include "imagelib/cropdeskew/laminator_sample.h"

#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/edge_map.h"
#include "imagelib/cropdeskew/sample_resize.h"

// Turns a page into margined 100-dpi planes and counts the edge marks in them. The sample size
// must be computed first, because the LfsPlanes constructor takes its width, height and stride
// from w100 and h100. Allocation comes next, then luminance and chrominance are resampled, the
// edge step reads those planes and ORs its marks into another, and the counter adds them up by
// column and row.
bool cdcLfsSamplePixels(double inches, int32_t& pixels)
{
    // Far below int32 so that sums of sizes and borders stay exact.
    const double v = 100.0 * inches + 0.5;
    // The negated test also rejects NaN, and pixels stays untouched on failure. In range, 3.14
    // inches give 314.5 and so 314.
    if (!(std::fabs(v) < double(1 << 26))) return false;
    pixels = int32_t(v);
    return true;
}

int cdcLfsSampleSize(LfsPage& page, int32_t xResolution, int32_t yResolution)
{
    page.fx = float(xResolution) / 100.0f;
    page.fy = float(yResolution) / 100.0f;
    return cdcGetResizeInfo(page.width, page.height, 0, &page.w100, &page.h100, nullptr, page.fx, page.fy);
}

bool LfsPlanes::allocate(int32_t planes)
{
    const uint64_t bytes = uint64_t(planes) * planeBytes();
    if (!block.allocate(bytes)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
        return false;
    }
    // Edge marks are ORed in, so a plane that did not start at zero would show marks no edge made.
    std::memset(block.p, 0, bytes);
    count = planes;
    return true;
}

int cdcLfsLumChr(const LfsPage& page, const LfsPlanes& planes, int32_t lum, int32_t chr, int32_t cbStep,
                 int32_t crStep)
{
    return cdcResizeFromTwoInputs(1, nullptr, page.pixels, nullptr, planes.origin(lum), planes.origin(lum), page.fx,
                                  page.fy, planes.origin(chr), nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                  cbStep, crStep, 8, page.channels, page.channelSeq, page.width, 0, page.height,
                                  page.bytesPerLine, planes.w, planes.h, int32_t(planes.stride), 100);
}

int cdcLfsEdgeMap(const LfsPage& page, const LfsPlanes& planes, int32_t lum, int32_t chr, uint8_t* map,
                  int32_t strength, int32_t chrThreshold)
{
    const int32_t s = int32_t(planes.stride);
    int rc = cdcGetDocEdges(0, 1, 0, 0, planes.origin(lum), planes.w, planes.h, s, map, planes.w,
                            planes.h, s, 0, 0, strength, strength, 0, 0, 0, nullptr, nullptr);
    // A one-channel page has no colour, so its map holds luminance marks alone.
    if (rc == kCdcOk && page.channels != 1)
        rc = cdcGetDocEdgesChrominance(planes.origin(chr), planes.w, planes.h, s, map, planes.w,
                                       planes.h, s, chrThreshold);
    return rc;
}

void cdcLfsCountMarks(const LfsPlanes& planes, const uint8_t* map, uint8_t flag, int32_t* columns, int32_t* rows)
{
    // The pointer moves by the full stride while x stops at w, which steps over the margins.
    // Counts are added to what the arrays hold, so the caller clears them first.
    const uint8_t* m = map;
    for (int32_t y = 0; y < planes.h; ++y, m += planes.stride)
        for (int32_t x = 0; x < planes.w; ++x)
            if (m[x] & flag) ++columns[x], ++rows[y];
}

int cdcLfsLogResult(int32_t doGetDoc, int32_t x, int32_t y, int32_t sizeX, int32_t sizeY, int rc)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: DoGetDoc=%d\n", doGetDoc);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: X=%d\n", x);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: Y=%d\n", y);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: SizeX=%d\n", sizeX);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: SizeY=%d\n", sizeY);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
