// Histogram analysis of the gray-quality work image: counts, peaks, the populated range
// and the labelled slopes of MarkOnIt.
#include <cstring>

#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/services/logger.h"

namespace {

// Rows at the bottom whose every pixel equals c.
uint64_t UniformBottomRows(const uint8_t* work, uint64_t w, uint64_t h, uint8_t c)
{
    uint64_t rows = 0;
    // Testing before the decrement lets the unsigned index reach row 0 and stop there without
    // wrapping.
    for (uint64_t y = h; y-- > 0;) {
        const uint8_t* row = work + y * w;
        // The two end pixels reject most mixed rows before the full scan. The width must be at
        // least 1, which the caller's size test ensures.
        if (row[w - 1] != c || row[0] != c) break;
        uint64_t x = 0;
        while (x < w && row[x] == c) ++x;
        // The first mixed row ends the count, so the result is one unbroken block from the bottom
        // edge.
        if (x < w) break;
        ++rows;
    }
    return rows;
}

}  // namespace

// Needs a freshly constructed levels for the first analysis: its start values 255 and 0 take part
// in the range tests below. A re-analysis starts from the range and peaks already there.
void Initial(uint8_t* table, uint64_t* nr, uint8_t* work, uint64_t w, uint64_t h, GrayLevels& levels, int32_t option)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    const uint64_t size = w * h;
    // The samples reach back 15 pixels from the end, so a smaller image skips this block.
    if (option == 0 && size >= 15) {
        const uint8_t c = work[size - 12];
        // Five pixels near the end must agree before whole rows are compared; if they differ,
        // insert_h keeps the value it came with.
        if (work[size - 10] == c && work[size - 13] == c && work[size - 14] == c && work[size - 15] == c)
            levels.insert_h = UniformBottomRows(work, w, h, c);
        uint64_t top = 0, down = 0, left = 0, right = 0;
        uint8_t main = 0, marked = 0;
        CheckEdge(work, h, w, &top, &down, &left, &right, &main, &marked);
        MDBG(9, "", kGrayTrace2,
             "[%s:%d] ShiftPixelTop=%d,ShiftPixelDown=%d,ShiftPixelLeft=%d,\n%20s\t\tShiftPixelRight=%d,MainColor=%d,"
             "MarkedColor=%d\n",
             GRAY_HERE, 0, 0, 0, "", 0, main, marked);
        // Limiting the rows to h keeps the start offset from wrapping. Whitening comes before the
        // count, which ignores 255, so the uniform rows add nothing to the histogram.
        const uint64_t whiten = levels.insert_h < h ? levels.insert_h : h;
        std::memset(work + (h - whiten) * w, 255, whiten * w);
    }
    for (int i = 0; i < 256; ++i) {
        table[i] = uint8_t(i);
        nr[i] = 0;
    }
    for (uint64_t i = 0; i < size; ++i) {
        const uint8_t v = work[i];
        // Pure black and pure white are left out, so neither can become a peak or set the range.
        if (v != 0 && v != 255) ++nr[v];
    }
    uint64_t maxAll = 0, maxHigh = 0;
    for (int i = 0; i < 256; ++i) {
        if (nr[i] != 0) {
            if (levels.LevelBeg >= i && levels.top_highlight >= i) levels.LevelBeg = uint8_t(i);
            // top_highlight is still being updated while this runs. From fresh levels it is 255
            // until the first populated level from 174 up has been handled, so LevelEnd starts to
            // follow at the next one: with 180, 200 and 230 populated it becomes 200, then 230.
            if (levels.LevelEnd <= i && levels.top_highlight <= i) levels.LevelEnd = uint8_t(i);
            // The strict comparison keeps the lowest level on a tie, here and for the highlight
            // peak.
            if (nr[i] > maxAll) {
                levels.top = levels.OriTop = uint8_t(i);
                maxAll = nr[i];
            }
        }
        if (i >= 174 && nr[i] > maxHigh) {
            levels.top_highlight = levels.OriTopHigh = uint8_t(i);
            maxHigh = nr[i];
        }
    }
    if (levels.LevelBeg == 255) levels.LevelBeg = 0;
    // From fresh levels, fewer than two populated levels from 174 up leave LevelEnd at 0, and the
    // range is then taken to reach 255.
    if (levels.LevelEnd == 0) levels.LevelEnd = 255;
    MDBG(9, "", kGrayTrace2, "[%s:%d] LevelBeg=%d,LevelEnd=%d\n", GRAY_HERE, levels.LevelBeg, levels.LevelEnd);
    // Smoothing starts only after the peaks are taken from the raw counts. From here on the
    // entries no longer add up to the number of pixels.
    if (nr[0] == 0) nr[0] = nr[1] / 2;
    nr[0] = (nr[0] + nr[1]) / 2;
    for (int k = 1; k <= 254; ++k) {
        // Works upwards in place, so the left neighbour is already smoothed and the right one is
        // still raw. An empty level between 40 and 20 is filled with 30 and then averaged with 20
        // to 25.
        if (nr[k] == 0) nr[k] = (nr[k - 1] + nr[k + 1]) / 2;
        nr[k] = (nr[k] + nr[k + 1]) / 2;
    }
    if (nr[255] == 0) nr[255] = nr[254] / 2;
    MDBG(9, "", kGrayTrace2,
         "[%s:%d] talbe[128]=%d\n%24snr[128]=%d\n%24stop=%d\n%20s\ttop_highlight=%d\n%24sLevelBeg=%d\n%24sLevelEnd=%d\n"
         "%24sOriTopHigh=%d\n%20s\tOriTop=%d\n%24sinsert_h=%d\n",
         GRAY_HERE, table[128], "", int(nr[128]), "", levels.top, "", levels.top_highlight, "", levels.LevelBeg, "",
         levels.LevelEnd, "", levels.OriTopHigh, "", levels.OriTop, "", int(levels.insert_h));
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
}

void FindMax(const uint64_t* nr, uint8_t* top, uint8_t* top_highlight)
{
    // Starting from 0 means that an empty histogram leaves the caller's peaks unchanged. Level 255
    // is not searched, as Initial fills that slot with an estimate.
    uint64_t best = 0, bestHigh = 0;
    for (int i = 0; i <= 254; ++i) {
        if (nr[i] > best) best = nr[i], *top = uint8_t(i);
        if (i >= 174 && nr[i] > bestHigh) bestHigh = nr[i], *top_highlight = uint8_t(i);
    }
    MDBG(9, "", kGrayTrace2, "[%s:%d] *top=%d\n%23s*top_highlight=%d\n", GRAY_HERE, *top, "", *top_highlight);
}

void ScaleSum(const uint64_t* nr, uint64_t* tmp, uint64_t* tmp2)
{
    uint64_t low = 0, all = 0;
    for (int i = 0; i < 256; ++i) {
        // Splits at the same border as the highlight peak, which starts at 174. Both sums include
        // the filled-in slots, so callers should use them as a ratio and not as pixel counts.
        if (i <= 173) low += nr[i];
        all += nr[i];
    }
    *tmp = low;
    *tmp2 = all;
    MDBG(9, "", kGrayTrace2, "[%s:%d] *tmp =%d\n%23s*tmp2 =%d\n", GRAY_HERE, int(low), "", int(all));
}

namespace {

// The strongest level of a window, starting from `start` and moving up only to a
// strictly larger count.
int StrongestIn(const uint64_t* nr, int start, int lo, int hi)
{
    int best = start;
    for (int i = lo; i <= hi; ++i)
        if (nr[i] > nr[best]) best = i;
    return best;
}

void SetLabels(int* label, int from, int to, int value)
{
    for (int i = from; i <= to; ++i) label[i] = value;
}

// Rules 4 to 10 that peaks and valleys share.
void CleanShared(int* label, int l)
{
    // Reads three labels to each side, so l must lie in 3 to 252. The first match wins: 1 at both
    // l - 2 and l + 2 turns the three between into 1, making one unbroken rise.
    const int m3 = label[l - 3], m2 = label[l - 2], p2 = label[l + 2], p3 = label[l + 3];
    if (m2 == 1 && p2 == 1) SetLabels(label, l - 1, l + 1, 1);
    else if (m2 == 1 && p3 == 1) SetLabels(label, l - 1, l + 2, 1);
    else if (m2 == -1 && p2 == -1) SetLabels(label, l - 1, l + 1, -1);
    else if (m2 == -1 && p3 == -1) SetLabels(label, l - 1, l + 2, -1);
    else if (p2 == 1 && m3 == 1) SetLabels(label, l - 2, l + 1, 1);
    else if (p2 == -1 && m3 == -1) SetLabels(label, l - 2, l + 1, -1);
}

}  // namespace

// Labels each level as weak (0), rising (1), falling (-1), peak (2) or valley (-2), removes small
// kinks, measures the slopes beside the remaining peaks and valleys, and then searches down from
// white for the first one that is long enough.
int MarkOnIt(const uint64_t* nr, int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark, uint8_t top_highlight,
             uint8_t top)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    const int T = top, H = top_highlight;
    // Smoothing can move a peak by a level: raw counts 60, 100, 40 become 80 and 70 for the first
    // two. The peak is therefore searched again within two levels, with the window cut at 0 and
    // 255.
    const int t = T < 3 ? StrongestIn(nr, T, 0, T + 2) : T <= 253 ? StrongestIn(nr, T, T - 2, T + 2) : StrongestIn(nr, T, T - 2, 255);
    int h = H;
    // For a highlight peak under 176 the window starts at 174, so it cannot slip below the
    // highlight range.
    if (H + 2 >= 174) h = H < 176 ? StrongestIn(nr, H, 174, H + 2) : H <= 253 ? StrongestIn(nr, H, H - 2, H + 2) : StrongestIn(nr, H, H - 2, 255);
    const uint64_t a = nr[h];
    *MarkLow = 0;
    *MarkTop = 0;
    MDBG(6, "", kGrayTrace2, "[%s:%d] top_highlight =%d\n%24stop =%d\n", GRAY_HERE, h, "", t);

    int label[256];
    for (int i = 0; i < 256; ++i) {
        // The end levels use themselves as the missing neighbour. Since a peak or valley needs a
        // strict difference on both sides, 0 and 255 can be neither.
        const uint64_t v = nr[i], prev = nr[i > 0 ? i - 1 : 0], next = nr[i < 255 ? i + 1 : 255];
        // Levels under a sixteenth of the highlight peak count as noise: with a = 800, anything
        // below 50 gets 0. Equal neighbours fall through to the last line and count as falling.
        if (v < a / 16) label[i] = 0;
        else if (v < next) label[i] = v < prev ? -2 : 1;
        else label[i] = (prev < v && next < v) ? 2 : -1;
    }
    // Labels are rewritten in place from left to right, so a change made for one level is seen
    // when the next is judged.
    for (int l = 3; l <= 252; ++l) {
        const int m2 = label[l - 2], m1 = label[l - 1], p1 = label[l + 1], p2 = label[l + 2];
        if (label[l] == 2) {
            if (m1 == 1 && p1 == -1) continue;
            // A one-level dent in a rise is smoothed over: 1, 2, -2, 1 becomes 1, 1, 1, 1.
            if (m1 == 1 && p2 == 1) SetLabels(label, l, l + 1, 1);
            else if (m1 != 1 && p1 == -1 && m2 == -1) SetLabels(label, l - 1, l, -1);
            else CleanShared(label, l);
        } else if (label[l] == -2) {
            if (m1 == -1 && m2 == 1) continue;
            if (m1 == 1 && p2 == 1) SetLabels(label, l, l + 1, 1);
            else if (p1 == -1 && m2 == -1) SetLabels(label, l - 1, l, -1);
            else CleanShared(label, l);
        }
    }
    uint64_t up[256] = {}, down[256] = {};
    int tops = 0;
    for (int i = 0; i < 256; ++i) {
        if (label[i] == 2) {
            if (i >= t) {
                // For a peak above t the left slope is counted no further down than t, and for t
                // itself down to 0. Peaks below t keep an up count of 0.
                const int floor = i == t ? 0 : t;
                for (int k = i - 1; k >= floor && (label[k] == 1 || nr[k] < nr[i]); --k) ++up[i];
            }
            for (int k = i + 1; k <= 255 && (label[k] == -1 || nr[k] > nr[i]); ++k) ++down[i];
            ++tops;
        } else if (label[i] == -2) {
            for (int k = i - 1; k >= 0 && (label[k] == -1 || nr[k] > nr[i]); --k) ++down[i];
            for (int k = i + 1; k <= 255 && (label[k] == 1 || nr[k] < nr[i]); ++k) ++up[i];
        }
    }
    MDBG(9, "", kGrayTrace2, "[%s:%d] CountUp=%d,CountDown=%d,CountTops=%d\n", GRAY_HERE, int(up[255]),
         int(down[255]), tops);
    int result = 0;
    if (!(t == h && t == 255)) {
        // With one common peak everything above it is searched, otherwise only the upper half
        // between h and white: h = 215 gives a bound of 234, so 235 is the last level tried.
        const int bound = t == h ? t : (h + 255) / 2 - 1;
        for (int j = 255; j > bound && j >= 0; --j) {
            const uint64_t runs = up[j] + down[j];
            // A peak needs slopes of 20 levels in total with more than 2 on each side. From 252 up
            // at most three levels remain to the right, so there the total alone decides.
            if (label[j] == 2 && runs >= 20 && ((up[j] > 2 && down[j] > 2) || j >= 252)) {
                *MarkTop = 1, *MarkLow = 0, result = j;
                break;
            }
            if (label[j] == -2 && runs >= 8 && up[j] > 2 && down[j] > 2) {
                *MarkLow = 1, *MarkTop = 0, result = j;
                break;
            }
        }
    }
    // Set only when nothing was marked and exactly two peaks survived the clean-up. It is not
    // cleared here, so the caller must supply a starting value.
    if (*MarkTop == 0 && *MarkLow == 0 && tops == 2) *WhiteMark = 1;
    MDBG(9, "", kGrayTrace2, "[%s:%d] nr[128]=%d\n%25sMarkLow=%d\n%25sMarkTop=%d\n%25sWhiteMark=%d\n", GRAY_HERE,
         int(nr[128]), "", *MarkLow, "", *MarkTop, "", *WhiteMark);
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return result;
}
