// This file finds a page's content range: the counters of content pixels per column and
// per line, strip by strip, and the windowed threshold that turns them into a range.
#include "imagelib/jpegcrop/content_range.h"

#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_tables.h"
#include "imagelib/services/call_scope.h"

#include <cstdlib>
#include <new>

namespace {

// Turns strips of page pixels into the rectangle that holds content. ContentRangeDetector clears
// one shared word array in start, addStrip adds to its column and line counters through
// jpgPositionHistogram, and finish runs jpgGetPosition over each set. The background levels are
// measured on the strip with y0 0 and reused by later strips, so that strip has to come first.
// contentRangeSettings supplies the thresholds, and its halfWidth serves both as the vertical
// comparison distance and as the half-width of the summing window.
constexpr int32_t kSmoothBandSpread = 139;  // largest spread of a band of backing
constexpr int32_t kBandMeanGap = 23;        // both bands agree / a column is backing
constexpr int32_t kBackgroundGap = 39;      // a pixel differs from its column's backing
constexpr int32_t kNeighbourGap = 19;       // a pixel differs from the one d lines below

// Gray of every pixel of a line.
void grayLine(const uint8_t* p, int32_t channels, const int32_t pos[4], int32_t width, uint8_t* gray)
{
    if (channels == 1) {
        for (int32_t x = 0; x < width; ++x) gray[x] = p[x];
        return;
    }
    // The weights are 1, 2 and 1 for R, G and B, so the shift by 2 divides by their sum: 100, 150
    // and 200 give 600 >> 2 = 150. The result stays within 0..255, which the cast relies on.
    for (int32_t x = 0; x < width; ++x, p += channels) gray[x] = uint8_t((p[pos[0]] + p[pos[2]] + 2 * p[pos[1]]) >> 2);
}

struct Band {
    int32_t mean, spread;
};

Band bandOf(const int32_t* levels, int32_t from, int32_t to)
{
    const int32_t k = to - from;
    int64_t sum = 0;
    for (int32_t x = from; x < to; ++x) sum += levels[x];
    const int32_t mean = int32_t((sum + k / 2) / k);
    // The spread is a mean squared deviation, so the limit of 139 allows a typical deviation of
    // nearly 12 gray levels. Both divisions need k above 0, which the width test in
    // measureBackground ensures.
    int64_t spread = 0;
    for (int32_t x = from; x < to; ++x) spread += int64_t(levels[x] - mean) * (levels[x] - mean);
    return {mean, int32_t((spread + k / 2) / k)};
}

// The page's background levels from the top lines of its first strip; columns that are
// not backing get -1.
void measureBackground(const uint8_t* gray, int32_t width, int32_t n, int32_t xRes, int32_t* levels)
{
    // The sums are added to what levels already holds, so the array must be zero on entry; start
    // clears it.
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < width; ++x) levels[x] += gray[size_t(y) * size_t(width) + size_t(x)];
    for (int32_t x = 0; x < width; ++x) levels[x] = (levels[x] + n / 2) / n;
    const int32_t a = int32_t(0.8 * xRes + 0.5), c = int32_t(0.6 * xRes + 0.5);
    // The bands leave out 0.8 inch at each edge and 0.6 inch on either side of the middle. At 100
    // dpi a is 80 and c is 60, so a page of 440 columns or fewer stops here and each column keeps
    // its own mean; at 441 the left band is columns 80 to 159.
    if (2 * (2 * a + c) >= width) return;
    const Band left = bandOf(levels, a, width / 2 - c), right = bandOf(levels, width / 2 + c, width - a);
    int32_t reference;
    if (left.spread <= kSmoothBandSpread) {
        reference = left.mean;
        if (right.spread <= kSmoothBandSpread && std::abs(left.mean - right.mean) <= kBandMeanGap)
            reference = (left.mean + right.mean) >> 1;
    } else if (right.spread <= kSmoothBandSpread) {
        reference = right.mean;
    } else {
        // Neither half is even enough to give a reference, so the columns keep their own means and
        // none is marked -1.
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        if (std::abs(levels[x] - reference) > kBandMeanGap) levels[x] = -1;
}

}  // namespace

int32_t jpgPositionHistogram(const uint8_t* image, int32_t bitsPerSample, int32_t channels, int32_t channelSeq,
                             int32_t width, int32_t pageHeight, int32_t bytesPerLine, int32_t xResolution,
                             int32_t yResolution, int32_t y0, int32_t lines, int32_t linesBelow, int32_t distance,
                             int32_t* columns, int32_t* lineCounts, int32_t* levels)
{
    JPG_LOG_INNER("In\n");
    if (y0 >= pageHeight) return 1;
    if (!image || bitsPerSample != 8 || (channels != 1 && channels != 3 && channels != 4) || width < 1 ||
        pageHeight < 1 || xResolution < 1 || yResolution < 1 || lines < 1 || linesBelow < 0 || distance < 1 ||
        y0 < 0 || int64_t(bytesPerLine) < int64_t(channels) * width || !columns || !lineCounts) {
        JPG_LOG_INNER("MSGOut: %d\n", -2);
        return -2;
    }
    int32_t pos[4];
    const int32_t lookup = jpgGetRGBChannelSequence(channels, channelSeq, pos);
    if (lookup != JPGMsg_Ok) return lookup;
    if (y0 + lines > pageHeight) lines = pageHeight - y0;
    // The lines below the strip that its last lines are compared with.
    int32_t held = lines + (linesBelow < distance ? linesBelow : distance);
    if (y0 + held > pageHeight) held = pageHeight - y0;
    uint8_t* gray = new (std::nothrow) uint8_t[size_t(held) * size_t(width)];
    if (!gray) return JPGMsg_Memory;
    for (int32_t y = 0; y < held; ++y)
        grayLine(image + size_t(y) * size_t(bytesPerLine), channels, pos, width, gray + size_t(y) * size_t(width));
    // The levels are averaged over 0.05 inch of lines, 15 at 300 dpi. Below 10 dpi this rounds to
    // 0, and the background test is switched off.
    const int32_t nRef = int32_t(0.05 * yResolution + 0.5);
    const bool useLevels = levels && nRef >= 1;
    if (useLevels && y0 == 0) measureBackground(gray, width, nRef < lines ? nRef : lines, xResolution, levels);
    for (int32_t l = 0; l < lines; ++l) {
        const bool below = l < held - distance;
        if (!below && !useLevels) continue;
        const uint8_t* g = gray + size_t(l) * size_t(width);
        const uint8_t* d = below ? g + size_t(distance) * size_t(width) : nullptr;
        int32_t count = 0;
        for (int32_t x = 0; x < width; ++x) {
            const bool off = useLevels && levels[x] != -1 && std::abs(levels[x] - g[x]) > kBackgroundGap;
            // A pixel that passes both tests still counts once.
            if (off || (d && std::abs(d[x] - g[x]) > kNeighbourGap)) {
                ++columns[x];
                ++count;
            }
        }
        lineCounts[y0 + l] += count;
    }
    delete[] gray;
    JPG_LOG_INNER("MSGOut: %d\n", 1);
    return 1;
}

int32_t jpgGetPosition(const int32_t* counters, int32_t n, int32_t w, int32_t threshold, int32_t minLength,
                       int32_t* first, int32_t* end)
{
    JPG_LOG_INNER("In\n");
    if (n <= 0 || !counters || threshold < 0 || w < 0 || minLength <= 0 || !first || !end) {
        if (first) *first = 0;
        if (end) *end = n;
        JPG_LOG_INNER("MSGOut: %d\n", -2);
        return -2;
    }
    int32_t lo = -1, hi = -1;
    for (int32_t k = 0; k < n; ++k) {
        int64_t sum = 0;
        // The window is cut off at both ends of the array. It also widens the range by up to w on
        // each side: a lone counter of 4 at index 5 with w 1 and threshold 4 gives [4, 7). Gaps
        // between the first and last hit stay inside the range.
        for (int32_t j = k - w; j <= k + w; ++j)
            if (j >= 0 && j < n) sum += counters[j];
        if (sum < threshold) continue;
        if (lo < 0) lo = k;
        hi = k + 1;
    }
    if (lo < 0 || hi - lo < minLength) lo = 0, hi = n;
    *first = lo;
    *end = hi;
    JPG_LOG_INNER("nPos1=%d, nPos2=%d\n", lo, hi);
    JPG_LOG_INNER("MSGOut: %d\n", 1);
    return 1;
}

ContentRangeSettings contentRangeSettings(int32_t xResolution, int32_t yResolution)
{
    // The vertical resolution alone picks the window and the factor. A page of 300 by 300 dpi gets
    // halfWidth 3, both thresholds 720 and both minimum lengths 300.
    const int32_t w = yResolution <= 150 ? 1 : yResolution <= 400 ? 3 : 5;
    const double f = yResolution <= 150 ? 0.8 : yResolution <= 400 ? 2.4 : 4.0;
    const int32_t x = int32_t(xResolution + 0.5), y = int32_t(yResolution + 0.5);
    return {w, int32_t(x * f + 0.5), int32_t(y * f + 0.5), x, y};
}

bool ContentRangeDetector::start(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution)
{
    width_ = width, height_ = height, xRes_ = xResolution, yRes_ = yResolution;
    settings_ = contentRangeSettings(xResolution, yResolution);
    try {
        // The 96 extra words are the margins: 16 before the columns, 32 before the line counters,
        // 32 before the levels and 16 at the end. The offsets in columns(), lineCounts() and
        // levels() must change together with this size.
        words_.assign(size_t(height) + 2 * size_t(width) + 96, 0);
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        return false;
    }
    return true;
}

int32_t ContentRangeDetector::addStrip(const uint8_t* lines, int32_t channels, int32_t channelSeq,
                                       int32_t bytesPerLine, int32_t y0, int32_t count, int32_t below)
{
    return jpgPositionHistogram(lines, 8, channels, channelSeq, width_, height_, bytesPerLine, xRes_, yRes_, y0, count,
                                below, settings_.halfWidth, columns(), lineCounts(), levels());
}

int32_t ContentRangeDetector::finish(ContentRect* rect)
{
    // Columns are settled first; if that fails, top and bottom are left unset.
    int32_t r = jpgGetPosition(columns(), width_, settings_.halfWidth, settings_.columnThreshold,
                               settings_.minColumns, &rect->left, &rect->right);
    if (r == 1)
        r = jpgGetPosition(lineCounts(), height_, settings_.halfWidth, settings_.lineThreshold,
                           settings_.minLines, &rect->top, &rect->bottom);
    if (r != 1) JPG_LOG_ERROR("Error!!Failed: nMsg=%d\n", r);
    return r;
}
