// Line-pair background lines: measured, compensated for drift, and the three-band
// compensation line.
#include "imagelib/cropdeskew/line_pair_background.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/backing_result.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/pixel_layout.h"

namespace {

// Measures the background brightness of each column as a mean over rows, and derives corrected
// lines from it. One entry point averages a given range of rows; the drift compensation scans down
// from the top for rows that differ from a known background and has that same function measure
// them again. The band compensation stands apart and turns the means into differences from a
// target. The averaging adds to what its array holds, so the line must be zero beforehand.
#define Finish(rc) cdcBackingResult(rc, kCdcLogCall, __func__)

// The product is formed in 64 bits so that it cannot overflow; a zero or negative step counts as
// short for a positive width.
bool ShortRows(int32_t step, int32_t width, int32_t channels) { return int64_t(step) < int64_t(width) * channels; }

// Sum of rows [from, to) into sums, then the mean of each column, limited to 0..255.
void ColumnMeans(const CdcPixelLayout& px, const uint8_t* image, int32_t step, int32_t width, int32_t from,
                 int32_t to, int32_t* sums)
{
    for (int32_t y = from; y < to; ++y) {
        const uint8_t* p = image + int64_t(y) * step;
        for (int32_t x = 0; x < width; ++x, p += px.channels) sums[x] += px.lumaRounded(p);
    }
    const int32_t n = to - from;
    // Adding n / 2 rounds to the nearest: a sum of 32 over 3 rows gives 11. The callers make sure
    // that n is above zero.
    for (int32_t x = 0; x < width; ++x) sums[x] = std::clamp((sums[x] + n / 2) / n, 0, 255);
}

}  // namespace

int cdcGetLinePairsBackground(int32_t* line, int32_t width, const uint8_t* image, int32_t depth, int32_t channels,
                              int32_t channelSeq, int32_t endRow, int32_t step, int32_t, int32_t yResolution,
                              int32_t startRow, int32_t lines)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcNotSupported);
    if (width <= 0 || !line || !image || endRow <= 0 || yResolution < 50 || ShortRows(step, width, channels) ||
        startRow < 0)
        return Finish(kCdcWrongParameters);
    // The sum is taken in 64 bits so that a large line count cannot wrap; endRow is exclusive from
    // here on.
    endRow = int32_t(std::min<int64_t>(endRow, int64_t(startRow) + lines));
    // At 300 dpi at least 12 rows are needed. The second test keeps the divisor of the mean
    // positive.
    if (endRow - startRow < cdcRoundF(0.04f * float(yResolution)) || endRow <= startRow) return Finish(kCdcNoBackground);
    ColumnMeans(px, image, step, width, startRow, endRow, line);
    return Finish(kCdcOk);
}

int cdcCompensateLinePairsBg(const int32_t* lineBg, int32_t* lineOut, const uint8_t* image, int32_t depth,
                             int32_t channels, int32_t channelSeq, int32_t width, int32_t height, int32_t step,
                             int32_t xResolution, int32_t yResolution, int32_t maxLines, int32_t diff)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (!lineBg || !lineOut || height < maxLines) return Finish(kCdcNoBackground);
    if (!image || (channels != 1 && channels != 3 && channels != 4) || width <= 0 || depth != 8 ||
        xResolution < 50 || yResolution < 50 || ShortRows(step, width, channels) || height <= 0)
        return Finish(kCdcWrongParameters);
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcNotSupported);
    // The known background is the default answer, kept whenever the scan finds no drift or too few
    // rows to measure.
    std::memcpy(lineOut, lineBg, sizeof(int32_t) * size_t(width));

    const float yr = float(yResolution);
    const int32_t window = int32_t(0.2f * yr);     // D: rows summed for the trigger
    const int32_t needRows = cdcRoundF(0.2f * yr);       // R
    const int32_t docColumns = cdcRoundF(0.4f * float(xResolution));  // E
    const int32_t trigger = cdcRoundF(0.1f * float(width));            // F
    const int32_t minRows = cdcRoundF(0.14f * yr);
    const int32_t colourSkip = cdcRoundF(0.06f * yr);
    const uint64_t size = (uint64_t(width) + uint64_t(height)) * sizeof(int32_t);
    auto* counters = static_cast<int32_t*>(cdcAllocateRetry(nullptr, size));
    if (!counters) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return Finish(kCdcNoMemory);
    }
    std::memset(counters, 0, size);
    int32_t* rowCount = counters;
    int32_t* changes = counters + height;

    auto luma = [&](int32_t y, int32_t x) { return px.lumaRounded(image + int64_t(y) * step + int64_t(x) * channels); };
    int32_t changed = 0, running = 0, start = 0, collected = 0;
    bool triggered = false, measure = false;
    for (int32_t y = 0; y + 1 < height && !measure; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // A column that has jumped three times is dropped, so its content no longer adds to
            // the row counts.
            if (changes[x] >= 3) continue;
            const int32_t here = luma(y, x);
            // Only where a pixel and the one below agree does a difference from lineBg count as
            // drift; a jump between them is taken as content, and each column enters changed once.
            if (std::abs(luma(y + 1, x) - here) < diff) {
                if (std::abs(lineBg[x] - here) >= diff) ++rowCount[y];
            } else if (changes[x]++ == 0) {
                ++changed;
            }
        }
        if (changed >= docColumns) {  // the document has started
            measure = triggered && collected >= minRows;
            break;
        }
        if (!triggered) {
            // A sliding sum: with a window of 60, row 60 comes in as row 0 goes out. At width 2500
            // the trigger is 250 drifted pixels within the window.
            running += rowCount[y] - (y >= window ? rowCount[y - window] : 0);
            if (running < trigger) continue;
            triggered = true;
            if (channels == 1) {
                start = y;
                // collected is the number of rows from start through y + 1, hence 2 at once for a
                // one-channel page.
                collected = 2;
                measure = needRows <= 2;
                continue;
            }
            start = y + colourSkip;
            // Negative so that the skipped rows must pass first: at 300 dpi it becomes -16 on this
            // row and reaches the needed 60 after 76 more.
            collected = 1 - colourSkip;
        }
        measure = ++collected >= needRows;
    }
    cdcFree(counters, "pnLineMem");
    if (!measure) return Finish(kCdcOk);
    // The copied background must go, or the new row sums would be added on top of it.
    std::memset(lineOut, 0, sizeof(int32_t) * size_t(width));
    const int rc = cdcGetLinePairsBackground(lineOut, width, image, depth, channels, channelSeq, height, step,
                                             xResolution, yResolution, start, std::min(maxLines, collected));
    return Finish(rc);
}

int cdcGetBgCompensatedLine(int32_t* lineOut, int32_t width, const uint8_t* image, int32_t depth, int32_t channels,
                            int32_t channelSeq, int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution,
                            int32_t target)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcNotSupported);
    if (width <= 0 || lines <= 0 || !lineOut || !image || xResolution < 50 || yResolution < 50 ||
        ShortRows(step, width, channels))
        return Finish(kCdcWrongParameters);
    const float xr = float(xResolution);
    int32_t n = cdcRoundF(0.7f * xr);
    int32_t s = width - n;
    // On a narrow page the side bands would overlap, so they meet in the middle and cover all
    // columns: at 300 dpi a width of 400 gives 210 and 190, and both become 200.
    if (n >= s) n = s = width / 2;
    const int32_t half = cdcRoundF(0.5f * xr);
    // At 300 dpi and width 2500 the bands are 0 to 209, 1175 to 1324 and 2290 to 2499. The limits
    // keep the middle band off the side bands.
    const int32_t c0 = std::max(n, (width >> 1) - (half >> 1));
    const int32_t c1 = std::min(s, (width >> 1) - (half >> 1) + half);

    std::memset(lineOut, 0, sizeof(int32_t) * size_t(width));
    ColumnMeans(px, image, step, width, 0, lines, lineOut);
    for (int32_t x = 0; x < width; ++x) {
        const bool band = x < n || x >= s || (x >= c0 && x < c1);
        lineOut[x] = band ? target - lineOut[x] : 0;
    }
    // Without a middle band the gap runs from one side band to the other. Where bands touch there
    // is no gap and so no fade.
    const int32_t afterLeft = c0 < c1 ? c0 : s;
    const int32_t beforeRight = c0 < c1 ? c1 : n;
    if (afterLeft > n)
        for (int32_t i = 1; i <= 63 && n - i >= 0; ++i) lineOut[n - i] = (i * lineOut[n - i]) >> 6;
    // Mirrors the left fade: the weight is 1/64 at s and grows to 63/64 at s + 62, so the
    // correction does not start with a step. The middle band is not faded.
    if (s > beforeRight)
        for (int32_t i = 0; i <= 62 && s + i < width; ++i) lineOut[s + i] = ((i + 1) * lineOut[s + i]) >> 6;
    return Finish(kCdcOk);
}
