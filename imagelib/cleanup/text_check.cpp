// CheckWord: does the work image carry text? Blocks with texture are binarised at their
// mean; dark pixels count with a weight that grows toward the middle of the page.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

// Decides whether a page carries text by counting dark pixels in textured blocks. CheckWord works
// on a copy in which pure black and pure white both become white, and walks it block by block.
// Measure supplies the statistics that tell texture from flat background; pixels below the mean of
// a textured block are dark, and Bands weighs them by their place on the page. The running totals
// can end the scan early with 1; otherwise they are judged after the last block. The result is 1
// or 0, or -1 when memory runs out.
struct Bands {
    int64_t h9, w9, He, h, w;
    bool InnerColumn(int64_t k) const { return w9 < k && k < w - w9; }
    // Weight of a dark pixel at row j, column k; inner is raised for the middle columns.
    int Weight(int64_t j, int64_t k, bool columnInside, uint64_t& inner) const
    {
        // Positions past the right edge repeat the last column; they are weighed by row alone and
        // do not raise inner.
        if (!columnInside) {
            for (int band = 1; band <= 4; ++band)
                if (j < band * h9 || j > He - band * h9) return 1 + 5 * (band - 1);
            return 21;
        }
        const bool middle = InnerColumn(k);
        // Leaves before inner is touched, so dark pixels in the outermost rows do not count as
        // central. With h = 900 and nothing inserted, a middle column weighs 1 at row 50, 6 at row
        // 150 and 21 at row 450.
        if (j < h9 || j > He - h9) return 1;
        if ((j < 2 * h9 || j > h - 2 * h9) && middle) return ++inner, 6;
        if ((j < 3 * h9 || j > h - 3 * h9) && middle) return ++inner, 11;
        if (j < 4 * h9 || j > h - 4 * h9) return middle ? (++inner, 16) : 21;
        if (middle) ++inner;
        return 21;
    }
};

struct BlockStats {
    int64_t mean;
    double deviation;
    int largest, smallest, p25, p75;
};

// Expects n > 0: the mean divides by it, and the scans for the extremes need one filled level to
// stop at.
BlockStats Measure(const uint8_t* block, int64_t n)
{
    uint64_t hist[256] = {};
    int64_t sum = 0, squares = 0;
    for (int64_t i = 0; i < n; ++i) {
        ++hist[block[i]];
        sum += block[i];
        squares += int64_t(block[i]) * block[i];
    }
    BlockStats s{};
    s.mean = sum / n;
    // The expanded sum of (value - mean)², taken about the truncated mean. Values 10 and 13 have
    // mean 11 and give 269 - 506 + 242 = 5, so the variance is 2.5.
    const double var = double(squares - 2 * sum * s.mean + s.mean * s.mean * n) / double(n);
    s.deviation = std::sqrt(std::max(var, 0.0));
    s.smallest = 0;
    while (hist[s.smallest] == 0) ++s.smallest;
    s.largest = 255;
    while (hist[s.largest] == 0) --s.largest;
    // Level 0 enters the running count but cannot be chosen, since 0 marks a quartile not yet
    // found. A block that is half zeros therefore has p25 = 1.
    uint64_t cumulative = hist[0];
    s.p25 = s.p75 = 0;
    for (int k = 1; k < 256; ++k) {
        cumulative += hist[k];
        if (!s.p25 && cumulative >= uint64_t(n / 4)) s.p25 = k;
        if (!s.p75 && cumulative >= uint64_t(3 * n / 4)) {
            s.p75 = k;
            break;
        }
    }
    return s;
}

}  // namespace

int CheckWord(const uint8_t* work, uint64_t w, uint64_t h, uint64_t insert_h, uint8_t top_highlight, int32_t option)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(6, "", kGrayTrace2, "[%s:%d] option=%d\n", GRAY_HERE, option);
    const uint64_t shorter = std::min(w, h);
    if (shorter == 0) return 0;
    // Block side: 10 for a shorter side up to 1000, then a 150th of it, so 3000 gives 20. It is
    // capped at the shorter side for tiny images.
    const int64_t bs = int64_t(std::min<uint64_t>(shorter <= 1000 ? 10 : shorter / 150, shorter));
    uint8_t* copy = nullptr;
    uint8_t* block = nullptr;
    if (!AllocByteVector(uint32_t(w * h), &copy)) {
        MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out(low memory)\n", VELTRO_HERE);
        return -1;
    }
    if (!AllocByteVector(uint32_t(bs * bs), &block)) {
        FreeByteVector(&copy);
        MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out(low memory) \n\n", VELTRO_HERE);
        return -1;
    }
    for (uint64_t i = 0; i < w * h; ++i) copy[i] = (work[i] == 0 || work[i] == 255) ? 255 : work[i];

    const Bands bands{h >= 9 ? int64_t(h / 9) : 1, w > 8 ? int64_t(w / 9) : 1, int64_t(h) - int64_t(insert_h),
                      int64_t(h), int64_t(w)};
    const int64_t W = int64_t(w), Hh = int64_t(h);
    uint64_t weighted = 0, inner = 0, countall = 0;
    // Blocks may hang over the right and bottom edges; the clamp repeats the last column or row.
    // Since it returns a reference, a dark edge pixel set to 0 stays below the mean and is counted
    // again at its repeats.
    auto at = [&](int64_t r, int64_t c) -> uint8_t& {
        return copy[std::min(r, Hh - 1) * W + std::min(c, W - 1)];
    };
    // -2 means undecided and keeps both loops running.
    int result = -2;
    for (int64_t R = 0; R < bands.He && result == -2; R += bs) {
        if (R == bands.He - 1) {
            std::memset(copy + R * W, 255, size_t(W));
            continue;
        }
        for (int64_t K = 0; K < W && result == -2; K += bs) {
            for (int64_t i = 0; i < bs; ++i)
                for (int64_t j = 0; j < bs; ++j) block[i * bs + j] = at(R + i, K + j);
            const BlockStats s = Measure(block, bs * bs);
            // Strong contrast, or a pixel near top_highlight, needs a deviation above 5; without
            // either it takes more than 10.
            const bool textured =
                ((s.largest - s.smallest + s.p75 - s.p25 > 100 || s.largest + 1 >= top_highlight) && s.deviation > 5) ||
                s.deviation > 10;
            for (int64_t i = 0; i < bs; ++i)
                for (int64_t j = 0; j < bs; ++j) {
                    uint8_t& px = at(R + i, K + j);
                    if (!textured || px >= s.mean) {
                        px = 255;
                        continue;
                    }
                    px = 0;
                    ++countall;
                    weighted += uint64_t(bands.Weight(R + i, K + j, K + j < W, inner));
                }
            // Early yes: enough weight, at least 2% of the page dark, the block above the last two
            // ninths and over a third of the dark pixels central. A 1000 x 1400 page needs weight
            // 48000 and 28000 dark pixels.
            if (textured && weighted >= 20 * (w + h) && countall >= w * h / 50 && R < Hh - 2 * bands.h9 &&
                inner > countall / 3)
                result = 1;
        }
    }
    if (result == -2) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] sum=%d, countall=%d\n", GRAY_HERE, int(weighted), int(countall));
        // With w + h = 2400, weight below 24000 gives 0. From there on 1 needs half of the dark
        // pixels to be central, or a weight above 480000.
        if (weighted < 10 * (w + h) || inner < countall / 2) result = weighted <= 200 * (w + h) ? 0 : 1;
        else result = 1;
    }
    FreeByteVector(&block);
    FreeByteVector(&copy);
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return result;
}
