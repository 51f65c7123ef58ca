// Line-pair test and backing rows of a page's first strip.
#include "imagelib/cropdeskew/background_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/backing_result.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/pixel_layout.h"

namespace {

// Examines the top rows of a strip in two independent ways. cdcIsLinePairsBGImage sums the changes
// across and down per column and decides by how many columns look striped and how many look flat.
// cdcGetBackground measures per column how deep the backing reaches, smooths those depths to tell
// narrow dips from the document, takes the smallest remaining depth as the row count and has
// CopyBackground copy and repair the rows. Both clear their output before checking arguments and
// return through Finish, a macro so that __func__ names the function using it.
#define Finish(rc) cdcBackingResult(rc, kCdcLogInner, __func__)

int NoMemory(uint64_t size)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
    return Finish(kCdcNoMemory);
}

// The change between two pixels: gray |a - b|, colour |(Qa - Qb) >> 2| with Q = R + 2G + B.
inline int32_t Change(const CdcPixelLayout& px, const uint8_t* a, const uint8_t* b)
{
    if (px.channels == 1) return std::abs(int32_t(a[0]) - int32_t(b[0]));
    // The weights add up to 4, so the shift brings the change back to the 0 to 255 scale. It acts
    // before abs and rounds down, so a difference of 5 gives 1 but -5 gives 2.
    return std::abs((px.weightedSum(a) - px.weightedSum(b)) >> 2);
}

}  // namespace

int cdcIsLinePairsBGImage(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                          int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution, int32_t* isLinePairOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (isLinePairOut) *isLinePairOut = 0;
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcNotSupported);
    // Two columns are the least that allow a comparison across; they also keep the upper bound of
    // the clamp below at 1 or more.
    if (width < 2 || !image || !isLinePairOut || int64_t(step) < int64_t(width) * channels)
        return Finish(kCdcWrongParameters);
    // At 300 dpi this asks for 12 rows. The floor of 2 keeps the later division by lines - 1 from
    // dividing by zero.
    if (lines < std::max(2, cdcRoundF(0.04f * float(yResolution)))) return Finish(kCdcNoBackground);

    const uint64_t size = uint64_t(width) * 2 * sizeof(int32_t);
    auto* sums = static_cast<int32_t*>(cdcAllocateRetry(nullptr, size));
    if (!sums) return NoMemory(size);
    std::memset(sums, 0, size);
    int32_t* across = sums;
    int32_t* down = sums + width;
    // The stripes have a fixed pitch on the plate: above 300 dpi a line pair spans so many
    // pixels that neighbours differ little, so the change across is taken 1/300 inch apart.
    const int32_t apart = std::clamp(xResolution / 300, 1, width - 1);
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* row = image + int64_t(y) * step;
        for (int32_t x = apart; x < width; ++x)
            across[x] += Change(px, row + x * channels, row + (x - apart) * channels);
        // The first row has none above it, so down collects lines - 1 changes while across
        // collects lines.
        if (y == 0) continue;
        const uint8_t* above = row - step;
        for (int32_t x = 0; x < width; ++x) down[x] += Change(px, row + x * channels, above + x * channels);
    }
    int32_t flat = 0, striped = 0;
    // Judges each column's rounded average change. With 12 lines a down sum of 110 gives 116 / 11
    // = 10, still flat, and an across sum of 162 gives 168 / 12 = 14, striped. A width of 2550
    // then needs 2295 flat and 1020 striped columns.
    for (int32_t x = 0; x < width; ++x) {
        flat += (down[x] + lines / 2) / (lines - 1) <= 10;
        striped += (across[x] + lines / 2) / lines >= 14;
    }
    cdcFree(sums, "pnLineMem");
    *isLinePairOut = flat >= cdcRoundF(0.9f * float(width)) && striped >= cdcRoundF(0.4f * float(width));
    return Finish(kCdcOk);
}

namespace {

// Per-column work of the backing depth search.
struct DepthColumns {
    // Nonzero marks a column whose short depth is taken for a spot or line. The three arrays are
    // parts of one block and are not freed singly.
    uint8_t* unusable;
    int32_t* depth;
    int32_t* smoothed;
};

// Depth of the backing in every column: the first row whose luminance differs from the
// row `distance` below by more than lumDiff + 12, moved up by `offset` rows.
void MeasureDepths(const CdcPixelLayout& px, const uint8_t* image, int32_t step, int32_t width, int32_t height,
                   int32_t searchDepth, int32_t lumDiff, int32_t distance, int32_t offset, int32_t* depth)
{
    // searchDepth doubles as the mark for "no change found yet".
    std::fill(depth, depth + width, searchDepth);
    // The search runs offset rows further because that much is taken off the result; the second
    // limit keeps the compared row inside the image.
    const int32_t lastRow = std::min(searchDepth + offset, height - distance);
    for (int32_t r = 0; r < lastRow; ++r) {
        const uint8_t* a = image + int64_t(r) * step;
        const uint8_t* b = a + int64_t(distance) * step;
        for (int32_t x = 0; x < width; ++x) {
            if (depth[x] != searchDepth) continue;
            const int32_t d = px.lumaTruncated(a + x * px.channels) - px.lumaTruncated(b + x * px.channels);
            // The margin keeps rows near the edge out of the backing: with distance 4 and offset
            // 6, an edge first seen in row 54 is found at r = 50 and gives depth 44.
            if (std::abs(d) > lumDiff + 12) depth[x] = std::max(r - offset, 0);
        }
    }
}

// Mean depth of the k neighbours on each side, the column itself left out.
void SmoothDepths(const int32_t* depth, int32_t width, int32_t k, int32_t* smoothed)
{
    // Leaving the column out stops a dip from lowering its own reference: in 60, 60, 5, 60, 60
    // with k = 2 the middle gets 60. Near the page's sides fewer neighbours count.
    for (int32_t x = 0; x < width; ++x) {
        int32_t sum = 0, n = 0;
        for (int32_t i = 1; i <= k; ++i) {
            if (x - i >= 0) sum += depth[x - i], ++n;
            if (x + i < width) sum += depth[x + i], ++n;
        }
        smoothed[x] = n ? sum / n : depth[x];
    }
}

// Copies rows, repeats them backwards up to `wanted`, and repairs marked columns from
// their left neighbour (the first unmarked column for column 0).
void CopyBackground(const uint8_t* image, int32_t step, uint8_t* background, int32_t backgroundStep,
                    int32_t rowBytes, int32_t rows, int32_t wanted, const DepthColumns& c, int32_t width,
                    int32_t channels)
{
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(background + int64_t(y) * backgroundStep, image + int64_t(y) * step, size_t(rowBytes));
    for (int32_t y = rows; y < wanted; ++y) {
        // Needs rows of at least 1. With 4 rows, row 4 repeats row 3 and row 5 repeats row 2.
        const int32_t from = rows - 1 - ((y - rows) % rows);
        std::memcpy(background + int64_t(y) * backgroundStep, background + int64_t(from) * backgroundStep,
                    size_t(rowBytes));
    }
    const int32_t pixelBytes = std::min(channels, 3);
    const int32_t columns = std::min(width, rowBytes / channels);
    int32_t firstGood = 0;
    while (firstGood < columns && c.unusable[firstGood]) ++firstGood;
    // With every column marked there is nothing to repair from, and the rows stay as copied.
    if (firstGood >= columns) return;
    // Must run left to right: in a run of marked columns each one copies a neighbour that has just
    // been repaired.
    for (int32_t x = 0; x < columns; ++x) {
        if (!c.unusable[x]) continue;
        const int32_t from = x == 0 ? firstGood : x - 1;
        for (int32_t y = 0; y < wanted; ++y) {
            uint8_t* row = background + int64_t(y) * backgroundStep;
            std::memcpy(row + x * channels, row + from * channels, size_t(pixelBytes));
        }
    }
}

}  // namespace

int cdcGetBackground(const uint8_t* image, uint8_t* background, int32_t width, int32_t height, int32_t depth,
                     int32_t channels, int32_t channelSeq, int32_t step, int32_t xResolution, int32_t yResolution,
                     int32_t maxLines, int32_t backgroundStep, int32_t lumDiff, int32_t* linesOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (linesOut) *linesOut = 0;
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcNotSupported);
    if (!image || !background || !linesOut || width <= 0 || height <= 0 || backgroundStep <= 0 ||
        xResolution <= 0 || yResolution <= 0 || int64_t(step) < int64_t(width) * channels)
        return Finish(kCdcWrongParameters);
    const int32_t minLines = cdcRoundF(0.04f * float(yResolution));
    const int32_t searchDepth = std::min(std::max(maxLines, minLines), height);
    // The strip itself is shorter than the least usable backing.
    if (searchDepth < minLines) return Finish(kCdcNoBackground);

    const uint64_t size = uint64_t(width) * (1 + 2 * sizeof(int32_t));
    auto* block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!block) return NoMemory(size);
    // The int32_t arrays come first in the block and the byte flags last, so the flags cannot
    // upset the alignment of the integers.
    const DepthColumns c{block + 2 * sizeof(int32_t) * size_t(width), reinterpret_cast<int32_t*>(block),
                         reinterpret_cast<int32_t*>(block) + width};
    const bool fine = yResolution >= 300;
    MeasureDepths(px, image, step, width, height, searchDepth, lumDiff, fine ? 4 : 2, fine ? 6 : 3, c.depth);
    SmoothDepths(c.depth, width, xResolution >= 300 ? 4 : 2, c.smoothed);

    // Isolated dips are spots or lines, not the document.
    const int32_t dip = cdcRoundF(0.1f * float(yResolution));
    int32_t marked = 0, found = -1;
    for (int32_t x = 0; x < width; ++x) {
        // Both tests must hold. At 200 dpi, minLines is 8 and dip 20, so depth 5 among neighbours
        // averaging 60 is marked; a wide shallow area has a low average too and stays unmarked.
        c.unusable[x] = c.depth[x] < minLines && c.smoothed[x] - c.depth[x] > dip;
        marked += c.unusable[x];
        if (c.unusable[x]) continue;
        // Shallow columns are passed over until the first deep enough one; after that any unmarked
        // column can lower the result. With minLines 12, depths 3, 40, 35 give 35, but 40, 3 give
        // 3 and no backing.
        if (found < 0 && c.depth[x] < minLines) continue;
        found = found < 0 ? c.depth[x] : std::min(found, c.depth[x]);
    }
    int rc = kCdcNoBackground;
    // found is still -1 when no column qualified, which fails here as well. The floor of 6 rows
    // matters at low resolutions, where minLines is smaller.
    if (found >= std::max(minLines, 6) && marked <= cdcRoundF(0.3f * float(width))) {
        const int32_t rows = std::min(found, searchDepth);
        const int32_t wanted = std::max(rows, minLines);
        // The smallest of the three lengths keeps the copy inside both the source row and the
        // destination row.
        const int32_t rowBytes = int32_t(std::min<int64_t>({int64_t(channels) * width, step, backgroundStep}));
        CopyBackground(image, step, background, backgroundStep, rowBytes, rows, wanted, c, width, channels);
        *linesOut = wanted;
        rc = kCdcOk;
    }
    // Success and failure both pass here, so the block is released once on either path.
    cdcFree(block, "pBgPosY");
    return Finish(rc);
}
