// Mask steps: erosion and dilation, the colour-kind filter of the candidates and the
// colour numbers carried into the caller's region-of-interest mask.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/colour/bgp_regions.h"
#include "imagelib/colour/bgp_tables.h"

// Four separate mask steps that decide pixel by pixel. Erosion and dilation change a region's
// outline and read saved copies of the rows, so a result never feeds its own pass. The colour
// filter clears mask pixels by comparing the page's channels, and the last step carries colour
// numbers from the small mask up to the page-size one. Apart from erosion, which has its own
// destination, they edit the caller's mask in place and leave pixels that fail the test as they
// were.
int32_t bgpPatternErosion(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStride,
                          int32_t dstStride, uint8_t outside, uint8_t region, int32_t iterations)
{
    BGP_LOG(0x80000004, "In\n");
    if (!src || !dst || height < 1 || width < 1 || srcStride < 1 || dstStride < 1) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    if (iterations <= 0) {
        if (src != dst)
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(dst + int64_t(y) * dstStride, src + int64_t(y) * srcStride, size_t(width));
        return kBgpSuccess;
    }
    // Each pass reads a copy with an outside-valued margin.
    const int64_t stride = int64_t(width) + 16;
    std::vector<uint8_t> copy(size_t(stride) * (size_t(height) + 16), outside);
    const uint8_t* in = src;
    int64_t inStride = srcStride;
    for (int32_t pass = 0; pass < iterations; ++pass) {
        uint8_t* c = copy.data() + 8 * stride + 8;
        // The first pass reads the source and later ones the destination. Only the inner area of
        // the copy is refilled, so its margin keeps the outside value through all passes.
        for (int32_t y = 0; y < height; ++y) std::memcpy(c + y * stride, in + y * inStride, size_t(width));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* out = dst + int64_t(y) * dstStride;
            const uint8_t* p = c + y * stride;
            for (int32_t x = 0; x < width; ++x) {
                // Pixels on the image border always become outside, so a full 5 by 5 region
                // shrinks to 3 by 3 after one pass and to its centre after two.
                const bool edge = y == 0 || y == height - 1 || x == 0 || x == width - 1;
                // The four neighbours must equal the region value, but the pixel itself only has
                // to differ from outside. A stray third value enclosed by the region is therefore
                // turned into region.
                const bool keep = !edge && p[x] != outside && p[x - 1] == region && p[x + 1] == region &&
                                  p[x - stride] == region && p[x + stride] == region;
                out[x] = keep ? region : outside;
            }
        }
        in = dst, inStride = dstStride;
    }
    return kBgpSuccess;
}

// Spreads the value by one pixel to the left, right, above and below, not diagonally. Masks under
// 3 rows are refused.
int32_t bgpMaskDilation(uint8_t* mask, int32_t width, int32_t height, int32_t stride, uint8_t value)
{
    if (!mask || height < 3 || width < 1 || width > stride) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // Rows as they were before this step: above, current and below.
    std::vector<uint8_t> rows(size_t(width) * 3);
    uint8_t* above = rows.data();
    uint8_t* here = above + width;
    uint8_t* below = here + width;
    std::memcpy(here, mask, size_t(width));
    std::memcpy(above, mask, size_t(width));
    for (int32_t y = 0; y < height; ++y) {
        // The next row is saved before the current one is written. At the last row the clamp
        // repeats that row, so nothing beyond the mask is read.
        std::memcpy(below, mask + int64_t(std::min(y + 1, height - 1)) * stride, size_t(width));
        uint8_t* out = mask + int64_t(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            if (here[x] == value) continue;
            const uint8_t left = here[std::max(x - 1, 0)], right = here[std::min(x + 1, width - 1)];
            if (left == value || right == value || above[x] == value || below[x] == value) out[x] = value;
        }
        // The contents move here, not the pointers: current becomes above, below becomes current,
        // and the freed third is refilled at the next row.
        std::rotate(rows.begin(), rows.begin() + width, rows.end());
    }
    return kBgpSuccess;
}

// Mask and page must share the same pixel grid, since a mask pixel is judged by the page pixel at
// the same coordinates. Only the area common to both is visited.
int32_t bgpCheckImageCOI(const BgpImage& page, int32_t bits, const BgpPlane& mask, int32_t mode, uint8_t cleared,
                         uint8_t fill, int32_t range)
{
    (void)fill;
    BGP_LOG(0x80000004, "In\n");
    if (!page.data || bits != 8 || (page.channels != 1 && page.channels != 3 && page.channels != 4) ||
        uint32_t(page.sequence) > 5 || page.height < 1 || page.width < 1 || page.bytesPerLine < 1 ||
        uint32_t(range) > 255 || mode < 3 || mode > 8) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // Without a mask nothing can change.
    if (mode == 3 || !mask.data || mask.width < 1 || mask.height < 1 || mask.bytesPerLine < 1) return kBgpSuccess;
    int32_t pos[4] = {0, 0, 0, 0};
    bgpGetRGBChannelSequence(page.channels, page.sequence, pos);
    // On a grey page all three values are the same sample. Modes 4 to 7 then see differences of 0
    // and clear every remaining pixel, while mode 8 still depends on the level.
    if (page.channels == 1) pos[1] = pos[2] = 0;
    const int32_t w = std::min(mask.width, page.width), h = std::min(mask.height, page.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = page.data + int64_t(y) * page.bytesPerLine;
        uint8_t* m = mask.data + int64_t(y) * mask.bytesPerLine;
        for (int32_t x = 0; x < w; ++x) {
            if (m[x] == cleared) continue;
            const uint8_t* px = row + int64_t(x) * page.channels;
            const int32_t c[3] = {px[pos[0]], px[pos[1]], px[pos[2]]};
            bool clear;
            if (mode == 8) {
                // Clears dark pixels; one channel above the range is enough to stay.
                clear = c[0] <= range && c[1] <= range && c[2] <= range;
            } else if (mode == 7) {
                // Clears near-grey pixels, where all three channels lie within the range of each
                // other.
                clear = std::abs(c[0] - c[1]) <= range && std::abs(c[1] - c[2]) <= range &&
                        std::abs(c[2] - c[0]) <= range;
            } else {
                // Modes 4, 5 and 6 pick red, green and blue. The pixel stays only if that channel
                // differs from both others by more than the range. With range 20, (200, 60, 50)
                // stays in mode 4, but mode 5 clears it because green and blue differ by 10.
                const int32_t k = mode - 4;
                clear = std::abs(c[k] - c[(k + 1) % 3]) <= range || std::abs(c[k] - c[(k + 2) % 3]) <= range;
            }
            if (clear) m[x] = cleared;
        }
    }
    return kBgpSuccess;
}

int32_t bgpMarkROIColor(int32_t count, const BgpPlane& reduced, uint8_t* roi, int32_t width, int32_t height,
                        int32_t roiStride, int32_t xRes)
{
    BGP_LOG(0x80000005, "In\n");
    // With no colours the call succeeds before the pointers are checked, so the masks may be null
    // in that case.
    if (count < 1) return kBgpSuccess;
    if (!roi || !reduced.data || reduced.height < 1 || reduced.width < 1 || reduced.res < 1 ||
        reduced.bytesPerLine < 1 || height < 1 || width < 1 || xRes < 1 || roiStride < 1) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // The reduced mask's rows and columns for each ROI pixel: from the reduced grid to the
    // page, hence tables of the page's length.
    BgpTable cols, rows;
    // Both axes use xRes, so the region-of-interest mask is taken to have square pixels.
    int32_t rc = cols.Build(xRes, reduced.res, width, reduced.width);
    if (rc == kBgpSuccess) rc = rows.Build(xRes, reduced.res, height, reduced.height);
    if (rc != kBgpSuccess) return rc;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* r = roi + int64_t(y) * roiStride;
        const uint8_t* m = reduced.data + int64_t(rows[y]) * reduced.bytesPerLine;
        // A pixel takes a number only if it is already marked and the reduced mask is nonzero
        // there. Unmarked pixels stay 0, and marked ones without a number keep their old value.
        for (int32_t x = 0; x < width; ++x)
            if (r[x] && m[cols[x]]) r[x] = m[cols[x]];
    }
    return kBgpSuccess;
}
