// Cell threshold kernel. The populations' counts and sums below a level are taken
// straight from the block pixels (at most four levels are asked per call), which
// gives the same numbers as a cumulative histogram at a fraction of the cost.
#include "imagelib/threshold/block_threshold.h"

namespace orvel {
namespace {

constexpr int kMaxIterations = 3;

struct Split {
    int count;  // pixels at or below the level
    int sum;    // their sum
};

template <int Pixels>
Split splitAt(const uint8_t (&block)[Pixels], int level)
{
    Split s{0, 0};
    for (uint8_t v : block) {
        const int below = v <= level;
        s.count += below;
        s.sum += below * v;
    }
    return s;
}

// The isodata split over the Side x Side block whose top left pixel lies two rows
// above and two columns left of `gamma`.
template <int Side>
int blockThreshold(const uint8_t* gamma, const uint8_t* reduced, int64_t cols, int64_t pixel,
                   ThresholdSet& set, int* gap = nullptr)
{
    constexpr int kPixels = Side * Side;
    const int start = FivePointMean(reduced, cols);
    set.centre = static_cast<uint8_t>(start);

    uint8_t block[kPixels];
    int total = 0;
    for (int r = 0; r < Side; ++r) {
        const uint8_t* row = gamma + (r - 2) * pixel - 2;
        for (int c = 0; c < Side; ++c) {
            block[r * Side + c] = row[c];
            total += row[c];
        }
    }

    int level = start;
    Split s = splitAt(block, level);
    if (s.count == 0 || s.count == kPixels)
        return 0;

    int mid = level;
    for (int iteration = 1;; ++iteration) {
        set.left = static_cast<uint8_t>(s.sum / s.count);
        set.right = static_cast<uint8_t>((total - s.sum) / (kPixels - s.count));
        if (set.right - set.left <= 5 || set.left == 0)
            return 0;
        if (gap)
            *gap = set.right - set.left;
        mid = (set.left + set.right) >> 1;
        set.top = static_cast<uint8_t>(mid);
        if (mid - level <= 4 && level - mid <= 4)
            break;
        set.centre = static_cast<uint8_t>(mid);
        level = mid;
        if (iteration == kMaxIterations)
            break;
        s = splitAt(block, level);
    }
    set.left = set.right = set.bottom = set.centre = static_cast<uint8_t>(mid);
    return 1;
}

}  // namespace

int ComputeBlockThreshold(const uint8_t* gamma, const uint8_t* reduced, int64_t cols,
                          int64_t pixel, ThresholdSet& set)
{
    return blockThreshold<6>(gamma, reduced, cols, pixel, set);
}

int BlockSplitGap(const uint8_t* gamma, const uint8_t* reduced, int64_t cols, int64_t pixel)
{
    ThresholdSet set;
    int gap = 0;
    return blockThreshold<6>(gamma, reduced, cols, pixel, set, &gap) ? gap : 0;
}

int ComputeBlockThreshold5x5(const uint8_t* gamma, const uint8_t* reduced, int64_t cols,
                             int64_t pixel, ThresholdSet& set)
{
    return blockThreshold<5>(gamma, reduced, cols, pixel, set);
}

}  // namespace orvel
