/*
 * Locates the page in the gray work image from counts of white pixels and then picks a brightness
 * threshold for its paper. CameraPageBox fills the mask and the row and column profiles in one
 * pass, and Span reduces each profile to a pair of ends. CameraBoxThreshold takes such a box with
 * the same gray image and reads histograms of the box centre and of the whole image.
 */
#include "imagelib/camera/camera_page_box.h"

#include <algorithm>
#include <vector>

#include "imagelib/helpers/histogram_peaks.h"

namespace {

constexpr int32_t kEmptyLine = 9;  // white pixels a line may hold and still be background

// One side of the box along a white profile v of n lines: {low, high} ends, inclusive.
// `highGuard` is 8 for rows and 7 for columns.
std::pair<int32_t, int32_t> Span(const std::vector<int32_t>& v, int32_t highGuard)
{
    const int32_t n = int32_t(v.size());
    int32_t u = 0, most = 0;
    for (int32_t i = (n >> 2) + 1; i < 3 * (n >> 2); ++i)
        if (v[i] > most) most = v[i], u = i;
    // An isolated strong line (or none at all) is no page: start from the middle. Lines
    // outside the image count as empty.
    const bool emptyAbove = u == 0 || v[u - 1] <= kEmptyLine;
    const bool emptyBelow = u + 1 >= n || v[u + 1] <= kEmptyLine;
    if (emptyAbove && emptyBelow) u = n >> 1;
    // Reads five lines from `from` on, so callers must keep it between 0 and n - 5; the bounds of
    // both loops below do that.
    auto emptyRun = [&](int32_t from) {
        for (int32_t k = from; k < from + 5; ++k)
            if (v[k] > kEmptyLine) return false;
        return true;
    };
    int32_t high = n - 1;
    if (u < n - 4) {
        int32_t p = -1;
        for (int32_t i = u; i < n - 4 && p < 0; ++i)
            if (emptyRun(i)) p = i;
        if (p <= 0) p = n - 1;
        // The end lies two lines beyond the empty run: a run from 350 to 354 gives 356. Close to
        // the far edge the guard takes the last line instead, which keeps p + 6 inside the image.
        high = p >= n - highGuard ? n - 1 : p + 6;
    }
    int32_t low = 0;
    if (u > 3)
        for (int32_t i = u; i > 3; --i)
            if (emptyRun(i - 4)) {
                // Mirror of the high end: with i = 50 the run is 46 to 50 and low becomes 44.
                low = i >= 7 ? i - 6 : 0;
                break;
            }
    if (low > high || high - low <= 99) return {0, n - 1};
    return {low, high};
}

}  // namespace

PageBox CameraPageBox(const uint8_t* gray, int32_t w, int32_t h, uint8_t* white)
{
    std::vector<int32_t> rows(size_t(h), 0), cols(size_t(w), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool paper = gray[int64_t(y) * w + x] >= 90;
            white[int64_t(y) * w + x] = paper ? 255 : 0;
            rows[y] += paper, cols[x] += paper;
        }
    const auto [top, bottom] = Span(rows, 8);
    const auto [left, right] = Span(cols, 7);
    return {left, top, right, bottom};
}

int32_t CameraBoxThreshold(const uint8_t* gray, int32_t w, int32_t h, const PageBox& box)
{
    int32_t h1[256] = {};
    for (int64_t i = 0; i < int64_t(w) * h; ++i) ++h1[gray[i]];
    SmoothHistogram5Tap(h1);
    SmoothHistogram5Tap(h1);
    // With no peak here or in the box centre, nb stays at -20 and the function returns 60.
    int32_t np = -20, mp = 0;
    // Going down from the bright end finds the brightest qualifying peak, not the tallest. The
    // limits 250 and 5 keep b + 3 and b - 3 inside the table.
    for (int b = 250; b >= 5; --b) {
        bool peak = h1[b] > 200;
        for (int k = 1; k <= 3 && peak; ++k) peak = h1[b] > h1[b - k] && h1[b] > h1[b + k];
        if (peak) {
            np = b - 20, mp = h1[b];
            break;
        }
    }

    const int32_t k = box.right - box.left + 1, n = box.bottom - box.top + 1;
    // Samples from three to five eighths of each side: top = 80 and n = 160 give rows 140 to 179.
    // A box that spans the whole image uses everything but a narrow margin instead.
    int32_t y0 = box.top + 3 * (n >> 3), y1 = box.top + 5 * (n >> 3);
    int32_t x0 = box.left + 3 * (k >> 3), x1 = box.left + 5 * (k >> 3);
    if (box.left == 0 && box.top == 0 && box.right == w - 1 && box.bottom == h - 1)
        y0 = 10, y1 = h - 11, x0 = 10, x1 = w - 11;
    int32_t h2[256] = {};
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) ++h2[gray[int64_t(y) * w + x]];
    // A quarter of the tallest count, taken before smoothing flattens it, so the demand grows with
    // the sampled area.
    const int32_t aj = *std::max_element(h2, h2 + 256) >> 2;
    SmoothHistogram5Tap(h2);
    SmoothHistogram5Tap(h2);
    int32_t nb = np, mb = mp;
    for (int e = 255; e >= 5; --e) {
        bool peak = h2[e] > aj;
        // Flat tops are accepted here. Above 250 the brighter neighbours are not compared, as e +
        // d could pass 255.
        for (int d = 1; d <= 3 && peak; ++d) peak = h2[e] >= h2[e - d] && (e > 250 || h2[e] >= h2[e + d]);
        if (peak) {
            nb = e, mb = h2[e];
            break;
        }
    }
    if (nb > 128) return nb - 60;
    if (nb <= 60) return 60;
    int32_t foot = 0;
    // Walks down the dark side of the peak to where three neighbouring levels hold no more than a
    // quarter of its height; the threshold is 30 below that foot, so a foot at 90 gives 60.
    for (int32_t i = nb - 1; i >= 4; --i)
        if (h2[i + 1] < (mb >> 2) && h2[i] <= (mb >> 2) && h2[i - 1] <= (mb >> 2)) {
            foot = i + 1;
            break;
        }
    return foot - 30;
}
