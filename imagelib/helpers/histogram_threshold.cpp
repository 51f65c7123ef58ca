// Automatic thresholds of the gray and colour samplers. The histogram of the grid is split
// into four quarters of the levels; the quarter with the most samples decides the
// direction, and the answer is the first nearly empty bin (under 0.16 % of the samples)
// from that quarter's mean outwards: upwards when the dark quarter dominates (ties
// included), downwards otherwise.
#include <cstdint>

#include "imagelib/helpers/image_sampling.h"

namespace {

constexpr double kNearlyEmpty = 0.0016;
constexpr int32_t kEmptyGridThreshold = 64;  // the dark quarter's answer when nothing is found

struct Quarter {
    uint64_t count = 0, moment = 0;
};

// thirdStart: the first level of the third quarter (129 colour, 128 gray).
int32_t PickThreshold(const uint64_t (&h)[256], int thirdStart)
{
    const int bounds[5] = {0, 64, thirdStart, 192, 256};
    Quarter q[4];
    uint64_t total = 0;
    for (int i = 0; i < 4; ++i)
        for (int b = bounds[i]; b < bounds[i + 1]; ++b) {
            q[i].count += h[b];
            q[i].moment += uint64_t(b) * h[b];
        }
    for (const Quarter& x : q) total += x.count;
    if (total == 0) return kEmptyGridThreshold;
    const double T = double(total);

    if (q[0].count >= q[1].count && q[0].count >= q[2].count && q[0].count >= q[3].count) {
        const uint64_t mean = q[0].moment / q[0].count;
        uint64_t cumulative = 0;
        double previous = 0;
        for (int j = 0; j < 256; ++j) {
            cumulative += h[j];
            const double share = double(cumulative) / T;
            if (uint64_t(j) >= mean && share - previous < kNearlyEmpty) return j;
            previous = share;
        }
        return kEmptyGridThreshold;
    }
    int dominant = 2;
    int32_t fallback = 127;
    if (q[1].count >= q[2].count && q[1].count >= q[3].count) {
        dominant = 1;
        fallback = 63;
    } else if (q[3].count > q[2].count) {
        dominant = 3;
        fallback = 191;
    }
    const uint64_t mean = q[dominant].moment / q[dominant].count;
    uint64_t cumulative = 0;
    double previous = 0;
    for (int j = 255; j >= 0; --j) {
        cumulative += h[j];
        const double share = double(cumulative) / T;
        if (uint64_t(j) <= mean && share - previous < kNearlyEmpty) return j;
        previous = share;
    }
    return fallback;
}

template <class Level>
int32_t GridThreshold(uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep, int thirdStart,
                      Level level)
{
    uint64_t h[256] = {};
    if (vStep != 0 && hStep != 0)
        for (uint64_t y = 0; y < height; y += vStep)
            for (uint64_t x = 0; x < width; x += hStep) ++h[level(y, x)];
    return PickThreshold(h, thirdStart);
}

}  // namespace

int32_t ColorHistogramThreshold(const uint8_t* src, uint64_t width, uint64_t height, uint16_t vStep,
                                uint16_t hStep)
{
    return GridThreshold(width, height, vStep, hStep, 129, [&](uint64_t y, uint64_t x) {
        const uint8_t* p = src + (y * width + x) * 3;
        return (p[0] + p[1] + p[2]) / 3;
    });
}

int32_t GrayHistogramThreshold(const uint8_t* src, uint64_t width, uint64_t height, uint16_t vStep,
                               uint16_t hStep)
{
    return GridThreshold(width, height, vStep, hStep, 128,
                         [&](uint64_t y, uint64_t x) { return src[y * width + x]; });
}
