// A histogram drawn as an 8-bit bar chart for the raw-dump slot.
#include <cstring>

#include "imagelib/toolkit/debug_output.h"
#include "imagelib/toolkit/text_conversion.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Starts from the first entry, not from 0, so an all-negative histogram gives a negative height,
// which zrPlotHistogram refuses. Null or empty values give 0, refused as well.
int32_t LargestValue(const ZRHistogramPlot& p)
{
    int32_t largest = 0;
    for (int32_t i = 0; p.values && i < p.valueCount; ++i)
        if (i == 0 || p.values[i] > largest) largest = p.values[i];
    return largest;
}

// Picks a grid spacing: the fixed 100 wins over 10, then an extent of 110 or more is split into
// tenths (256 gives 25), and the given step counts only for smaller extents.
int32_t GridStep(int32_t mode, int32_t bit100, int32_t bit10, int32_t extent, int32_t given)
{
    if (mode & bit100) return 100;
    if (mode & bit10) return 10;
    if (extent >= 110) return extent / 10;
    return given;
}

// Rows are counted from the bottom edge, where the bars stand. A step of 0 or less draws no lines
// in that direction, which also keeps the loops finite.
void DrawGrid(uint8_t* pixels, int32_t w, int32_t h, int32_t columnStep, int32_t rowStep, uint8_t grey)
{
    if (columnStep > 0)
        for (int32_t x = 0; x < w; x += columnStep)
            for (int32_t y = 0; y < h; ++y) pixels[int64_t(y) * w + x] = grey;
    if (rowStep > 0)
        for (int32_t y = h - 1; y >= 0; y -= rowStep) std::memset(pixels + int64_t(y) * w, grey, size_t(w));
}

void DrawBars(uint8_t* pixels, int32_t w, int32_t h, const ZRHistogramPlot& p, int32_t lowIndex,
              int32_t highIndex, int32_t lowCount, int32_t highCount)
{
    // Both count limits are inclusive, so 0 to 99 spans 100.
    const int64_t countSpan = int64_t(highCount) + 1 - lowCount;
    if (countSpan == 0 || !p.values) return;
    const int64_t indexSpan = int64_t(highIndex) - lowIndex + 1;
    for (int32_t i = 0; i < w; ++i) {
        const int64_t index = (w / 2 + int64_t(i) * indexSpan) / w;
        // A column without a matching value keeps its background and grid.
        if (index < 0 || index >= p.valueCount) continue;
        // With h = 100 and counts 0 to 99, a value of 40 gives 40 pixels and 250 is cut to 100.
        // The cut keeps the row index from going negative; a value below lowCount gives a negative
        // bar and draws nothing.
        int64_t bar = (int64_t(p.values[index]) - lowCount) * h / countSpan;
        if (bar > h) bar = h;
        for (int64_t k = 0; k < bar; ++k) pixels[(h - 1 - k) * int64_t(w) + i] = 0;
    }
}

}  // namespace

int32_t zrPlotHistogram(int32_t enabled, int32_t pool, const ZRHistogramPlot& p, const char* name)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    if (!enabled) return ZR_ERR_DISABLED;
    // An extent of 1001 with a step of 100 puts grid lines on both the first and the last pixel.
    int32_t w = (p.sizeMode & 1) ? 1001 : (p.sizeMode & 4) ? p.valueCount : p.width;
    int32_t h = (p.sizeMode & 8) ? 1001 : (p.sizeMode & 0x20) ? LargestValue(p) : p.height;
    const int32_t columnStep = GridStep(p.gridMode, 1, 4, w, p.columnStep);
    const int32_t rowStep = GridStep(p.gridMode, 8, 0x20, h, p.rowStep);
    int32_t lowIndex = p.lowIndex, highIndex = p.highIndex, lowCount = p.lowCount, highCount = p.highCount;
    // With these limits the index span equals w and each column i shows value i; the count limits
    // below likewise make one count one pixel.
    if (p.indexRangeMode & (1 | 4)) lowIndex = 0, highIndex = w - 1;
    if (p.countRangeMode & (8 | 0x20)) lowCount = 0, highCount = h - 1;
    if (w <= 0 || h <= 0) return ZR_ERR_RANGE;
    // This limit also keeps the int product w * h in the allocation from overflowing.
    if (int64_t(w) * h > INT32_MAX) return ZR_ERR_NOMEM;
    auto* pixels = static_cast<uint8_t*>(ZR_ALLOC(pool, nullptr, uint32_t(w * h), kZrZeroFill, tag));
    if (!pixels) return ZR_ERR_NOMEM;
    std::memset(pixels, 255, size_t(w) * size_t(h));
    // The grid goes first so that the black bars cover it.
    DrawGrid(pixels, w, h, columnStep, rowStep, p.gridGrey);
    DrawBars(pixels, w, h, p, lowIndex, highIndex, lowCount, highCount);
    // The pixels are freed right after the call, so a callback must not keep the pointer.
    zrFileDumpCallback()(pixels, w, h, 100, 8, 4, 0, name);
    TrackedFree(pool, pixels);
    return ZR_SUCCESS;
}

// The name is converted before enabled is looked at, so a conversion error is returned even when
// plotting is disabled.
int32_t zrPlotHistogramBig5(int32_t enabled, int32_t pool, const ZRHistogramPlot& plot,
                            const char* big5Name)
{
    char name[1040];
    const int32_t r = zrConvertText("UTF-8", "BIG5", big5Name, big5Name ? std::strlen(big5Name) : 0,
                                    name, sizeof(name));
    if (r != ZR_SUCCESS) return r;
    return zrPlotHistogram(enabled, pool, plot, name);
}
