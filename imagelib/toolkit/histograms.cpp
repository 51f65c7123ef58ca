// 256-bin histograms and the mean-of-two-means threshold.
#include "imagelib/toolkit/geometry_helpers.h"

namespace {

// Negative or zero sizes give 0, which turns the counting loops into no-ops that still succeed.
// The product is formed in 64 bits.
int64_t PlaneBytes(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? int64_t(width) * height : 0;
}

// ceil(weighted / count) for a part of the histogram.
int64_t MeanUp(int64_t weighted, int64_t count) { return (weighted + count - 1) / count; }

}  // namespace

// Both limits are inclusive, and low above high counts nothing.
ZRResult zrHistogramInRange(const uint8_t* bytes, int32_t width, int32_t height, int32_t* table,
                            uint8_t low, uint8_t high)
{
    if (!bytes || !table) return ZR_ERR_PARAM;
    const int64_t n = PlaneBytes(width, height);
    for (int64_t i = 0; i < n; ++i)
        if (bytes[i] >= low && bytes[i] <= high) ++table[bytes[i]];
    return ZR_SUCCESS;
}

ZRResult zrHistogramMasked(const uint8_t* bytes, const uint8_t* mask, int32_t key, int32_t width,
                           int32_t height, int32_t* table, int32_t* pixelCount)
{
    if (!bytes || !mask || !table || !pixelCount) return ZR_ERR_PARAM;
    const int64_t n = PlaneBytes(width, height);
    // The key is cut to its low 8 bits before comparing, so 261 selects mask bytes of 5. The pixel
    // count is added to, like the table, so the caller clears both.
    for (int64_t i = 0; i < n; ++i)
        if (mask[i] == uint8_t(key)) {
            ++table[bytes[i]];
            ++*pixelCount;
        }
    return ZR_SUCCESS;
}

ZRResult zrHistogramCount(const uint8_t* bytes, int32_t width, int32_t height, int32_t* table,
                          int32_t* pixelCount)
{
    if (!bytes || !table || !pixelCount) return ZR_ERR_PARAM;
    const int64_t n = PlaneBytes(width, height);
    for (int64_t i = 0; i < n; ++i) ++table[bytes[i]];
    *pixelCount += int32_t(n);
    return ZR_SUCCESS;
}

ZRResult zrHistogram256(const ZRImage* image, int32_t* table0, int32_t size0, int32_t* table1,
                        int32_t size1, int32_t* table2, int32_t size2)
{
    // Sizes are checked before the image, and the size of a null table is ignored.
    if ((table0 && size0 < 256) || (table1 && size1 < 256) || (table2 && size2 < 256))
        return ZR_ERR_SMALLBUF;
    if (!image || !image->ucpData) return ZR_ERR_PARAM;
    // Pixels are read as one run without padding between rows. Depths other than 8 and 24 count
    // nothing and still return success.
    const int64_t n = PlaneBytes(image->iWidth, image->iHeight);
    const uint8_t* p = image->ucpData;
    if (image->ucBitsPerPixel == 8) {
        if (!table0) return ZR_ERR_PARAM;
        for (int64_t i = 0; i < n; ++i) ++table0[p[i]];
    } else if (image->ucBitsPerPixel == 24) {
        // The third table alone is not enough: one of the first two must be given.
        if (!table0 && !table1) return ZR_ERR_PARAM;
        // Without the first table only channel 1 is counted; a missing table skips its channel.
        if (!table0) table2 = nullptr;
        for (int64_t i = 0; i < n; ++i, p += 3) {
            if (table0) ++table0[p[0]];
            if (table1) ++table1[p[1]];
            if (table2) ++table2[p[2]];
        }
    }
    return ZR_SUCCESS;
}

// Repeatedly replaces the threshold by the midpoint of the means below it and from it upward. With
// n = 10, three entries in bin 0 and one in bin 9, the overall mean rounds up to 3; the part means
// 0 and 9 then give 4, and the next pass gives 4 again and stops.
int32_t zrIterativeThreshold(const int32_t* histogram, int32_t n)
{
    if (!histogram || n <= 0) return 0;
    int64_t total = 0, weighted = 0;
    for (int32_t i = 0; i < n; ++i) {
        total += histogram[i];
        weighted += int64_t(i) * histogram[i];
    }
    if (total <= 0) return n / 2;
    int64_t t = MeanUp(weighted, total);
    // An overall mean that falls exactly on the middle bin is returned without any refinement.
    if (t == n / 2) return int32_t(t);
    // The step limit ends a search whose threshold keeps moving.
    for (int step = 0; step < 15; ++step) {
        int64_t lowCount = 0, lowWeighted = 0;
        for (int64_t i = 0; i < t && i < n; ++i) {
            lowCount += histogram[i];
            lowWeighted += i * histogram[i];
        }
        // The upper part is the remainder of the totals, so only the bins below t are summed in
        // each pass.
        const int64_t highCount = total - lowCount, highWeighted = weighted - lowWeighted;
        if (lowCount <= 0 || highCount <= 0) break;  // an empty part has no mean
        const int64_t next = (MeanUp(lowWeighted, lowCount) + MeanUp(highWeighted, highCount)) / 2;
        if (next == t) break;
        t = next;
    }
    return int32_t(t);
}
