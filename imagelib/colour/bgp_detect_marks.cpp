// Histograms, box marking and neighbourhood counts of the colour detection.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "imagelib/colour/bgp_detect.h"

// Holds the pixel-level steps that work on a label mask: counting plane values under a label,
// marking pixels inside a colour box, measuring which labels touch, and replacing one label by
// another. Masks and planes carry separate strides, and labels are compared as plain bytes.
// bgpLCCToRGB stands apart and converts a single colour; both chroma values are centred on 128 and
// the result is not clamped. For example, (100, 138, 158) gives d1 = 10, d2 = 30, e = -20 and so
// RGB (90, 140, 70).
void bgpLCCToRGB(int32_t l, int32_t c1, int32_t c2, int32_t* r, int32_t* g, int32_t* b)
{
    const int32_t d1 = c1 - 128, d2 = c2 - 128, e = -((2 * d2) / 3);
    *r = l + d1 + e;
    *g = l + (4 * d2) / 3;
    *b = l - d1 + e;
}

int32_t bgpGetHistogram(const uint8_t* plane, const uint8_t* mask, BgpHist* hist, uint8_t value, int32_t width,
                        int32_t height, int32_t planeStride, int32_t maskStride)
{
    if (!plane || !mask || !hist || width < 1 || height < 1 || planeStride < 1 || maskStride < 1)
        return kBgpWrongParameters;
    int32_t* bins = hist->bins();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = plane + int64_t(y) * planeStride;
        const uint8_t* m = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < width; ++x)
            if (m[x] == value) ++bins[p[x]];
    }
    return kBgpSuccess;
}

// Channels are finished one at a time, so a failure leaves earlier histograms complete and later
// ones untouched. Null sizes skips the blur and yields raw counts.
int32_t bgpGetImageHistogram(const BgpPlaneSet& planes, const uint8_t* mask, uint8_t value, BgpHist* hists,
                             int32_t channels, int32_t width, int32_t height, int32_t planeStride,
                             int32_t maskStride, const int32_t* sizes, bool smoothAll, int32_t floor)
{
    if ((channels != 1 && channels != 3) || width < 1 || height < 1 || planeStride < 1 || maskStride < 1)
        return kBgpWrongParameters;
    for (int32_t k = 0; k < channels; ++k) {
        // The side bins are cleared too, since the in-place blur reads past both ends of the 256
        // bins.
        std::fill(std::begin(hists[k].store), std::end(hists[k].store), 0);
        int32_t rc = bgpGetHistogram(planes.plane[k], mask, &hists[k], value, width, height, planeStride, maskStride);
        if (rc == kBgpSuccess && sizes)
            rc = bgpGaussianBlur(hists[k].bins(), hists[k].bins(), 256, 8, std::min(sizes[k], 8), smoothAll, floor);
        if (rc != kBgpSuccess) return rc;
    }
    return kBgpSuccess;
}

// Without copy, work keeps what earlier calls marked, so several boxes can add to the same mark.
// The mask itself is only read.
int32_t bgpMarkTargetColor(bool copy, const BgpPlaneSet& planes, uint8_t* mask, uint8_t* work, uint8_t value,
                           const BGPTargetRange& box, uint8_t mark, int32_t width, int32_t height,
                           int32_t planeStride, int32_t maskStride, int32_t workStride, int32_t least,
                           int32_t* count)
{
    if (!planes.plane[0] || !planes.plane[1] || !planes.plane[2] || !mask || !work || !count || width < 1 ||
        height < 1 || planeStride < 1 || maskStride < 1 || workStride < 1 || least < 1 || uint32_t(box.sel) > 3)
        return kBgpWrongParameters;
    const uint64_t size = uint64_t(height) * workStride;
    auto* backup = static_cast<uint8_t*>(bgpAllocateRetry(nullptr, size));
    if (!backup) {
        BGP_NO_MEMORY(size);
        return kBgpNoMemory;
    }
    int32_t lo[3], hi[3];
    // Both ends are inclusive: value 100 with rangeL 10 and rangeH 5 accepts 90 to 105. Limits
    // below 0 or above 255 are harmless because they are compared as int32_t.
    for (int k = 0; k < 3; ++k) lo[k] = box.value[k] - box.rangeL[k], hi[k] = box.value[k] + box.rangeH[k];
    const auto inBox = [&](int64_t at) {
        for (int k = 0; k < 3; ++k) {
            if (box.sel != 3 && box.sel != k) continue;
            const int32_t v = planes.plane[k][at];
            if (v < lo[k] || v > hi[k]) return false;
        }
        return true;
    };
    int64_t marked = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* m = mask + int64_t(y) * maskStride;
        uint8_t* w = work + int64_t(y) * workStride;
        if (copy) std::memcpy(w, m, size_t(width));
        // The backup is taken after the optional copy, so undoing returns the copied mask row and
        // not what work held before the call.
        std::memcpy(backup + int64_t(y) * workStride, w, size_t(width));
        for (int32_t x = 0; x < width; ++x) {
            if (m[x] != value) continue;
            // A pixel that already carries the mark is counted even if it lies outside this box,
            // so count and least refer to the total under this mask value, not just to new marks.
            if (w[x] == mark || inBox(int64_t(y) * planeStride + x)) {
                w[x] = mark;
                ++marked;
            }
        }
    }
    if (marked < least) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(work + int64_t(y) * workStride, backup + int64_t(y) * workStride, size_t(width));
        marked = 0;
    }
    bgpFreeScratch(backup);
    *count = int32_t(marked);
    return kBgpSuccess;
}

// Gives each pixel of the colour at most one count in each total, and an adjacent pixel is also a
// boundary pixel, so adjacent never exceeds boundary. An empty list returns zeros before the mask
// is looked at, and the border is then not written.
int32_t bgpColorMergeAreaRatio(int32_t colour, int32_t listLength, const int32_t* list, uint8_t* mask,
                               int32_t width, int32_t height, int32_t stride, int32_t* adjacent, int32_t* boundary)
{
    if (!list || listLength < 1) {
        if (adjacent) *adjacent = 0;
        if (boundary) *boundary = 0;
        return kBgpSuccess;
    }
    if (!mask || !adjacent || !boundary || width < 1 || height < 1 || stride < 1) return kBgpWrongParameters;
    // Edge rows and columns stand in for the neighbours outside the page.
    std::memcpy(mask - stride, mask, size_t(width));
    // The mask needs a writable byte on every side and a stride of at least width + 2, otherwise
    // the border writes land on pixels. The loop from -1 to height also fills the corners.
    std::memcpy(mask + int64_t(height) * stride, mask + int64_t(height - 1) * stride, size_t(width));
    for (int32_t y = -1; y <= height; ++y) {
        uint8_t* row = mask + int64_t(y) * stride;
        row[-1] = row[0];
        row[width] = row[width - 1];
    }
    const auto listed = [&](uint8_t v) { return std::find(list, list + listLength, int32_t(v)) != list + listLength; };
    int64_t adj = 0, bound = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = mask + int64_t(y) * stride + x;
            if (*p != colour) continue;
            const uint8_t around[4] = {p[-stride], p[stride], p[-1], p[1]};
            bool counted = false;
            // With colour 3, list {5} and neighbours 7, 5, 3, 3, the 7 raises boundary and the 5
            // then raises only adjacent and ends the search. An unlisted 0 counts for neither,
            // while an unlisted 255 counts as another colour.
            for (uint8_t v : around) {
                if (listed(v)) {
                    ++adj;
                    if (!counted) ++bound;
                    break;
                }
                if (v != 0 && v != colour && !counted) ++bound, counted = true;
            }
        }
    *adjacent = int32_t(adj);
    *boundary = int32_t(bound);
    return kBgpSuccess;
}

// src and dst may be the same mask, as in bgpSetPaddingColor, because each byte is tested before
// it is written and is not visited again.
int32_t bgpMaskFillValue(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStride,
                         int32_t dstStride, uint8_t value, uint8_t newValue)
{
    if (!src || !dst || height < 1 || width < 1 || width > srcStride || width > dstStride)
        return kBgpWrongParameters;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < width; ++x)
            if (s[x] == value) d[x] = newValue;
    }
    return kBgpSuccess;
}
