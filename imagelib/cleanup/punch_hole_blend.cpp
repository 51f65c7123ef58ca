// Inverse-distance blends of a hole pixel's neighbours.
#include "imagelib/cleanup/punch_hole_blend.h"

namespace {

// Blends neighbouring values with integer weights that fall as distance grows, without dividing by
// a distance. The four-way forms get their weights from FourWeights and pass them to Mean4, while
// the two- and three-way forms compute theirs in place. Divisions truncate, and a distance of 0
// for two neighbours could leave a total of 0.
struct Weights4 {
    uint64_t w[4];
    uint64_t total;
};

Weights4 FourWeights(const uint32_t d[4])
{
    // Distances 1, 2, 4, 4 give weights 32, 16, 8, 8 with total 64, so the nearest supplies half.
    Weights4 r{{uint64_t(d[1]) * d[2] * d[3], uint64_t(d[0]) * d[2] * d[3], uint64_t(d[0]) * d[1] * d[3],
                uint64_t(d[0]) * d[1] * d[2]},
               0};
    // Rounding up keeps a nonzero weight at 1 or more, so the total cannot fall to 0. Four
    // distances of 100 start at 1000000 and stop at 62500 after four halvings.
    while (r.w[0] > 0xFFFF || r.w[1] > 0xFFFF || r.w[2] > 0xFFFF || r.w[3] > 0xFFFF)
        for (uint64_t& w : r.w) w = (w + 1) >> 1;
    r.total = r.w[0] + r.w[1] + r.w[2] + r.w[3];
    return r;
}

uint8_t Mean4(const Weights4& k, uint8_t a, uint8_t b, uint8_t c, uint8_t e)
{
    return uint8_t((k.w[0] * a + k.w[1] * b + k.w[2] * c + k.w[3] * e) / k.total);
}

}  // namespace

uint8_t phrBlend3(uint32_t dA, uint32_t dB, uint32_t dC, uint8_t a, uint8_t b, uint8_t c)
{
    const uint64_t wa = uint64_t(dB) * dC, wb = uint64_t(dA) * dC, wc = uint64_t(dA) * dB;
    return uint8_t((wa * a + wb * b + wc * c) / (wa + wb + wc));
}

uint8_t phrBlend4(const uint32_t d[4], const uint8_t v[4])
{
    return Mean4(FourWeights(d), v[0], v[1], v[2], v[3]);
}

void phrBlend2RGB(uint32_t dA, uint32_t dB, const uint8_t* a, const uint8_t* b, uint8_t* out)
{
    // Each value takes the other's distance as weight: distances 1 and 3 give (3a + b) / 4.
    const uint64_t total = uint64_t(dA) + dB;
    for (int c = 0; c < 3; ++c) out[c] = uint8_t((uint64_t(dB) * a[c] + uint64_t(dA) * b[c]) / total);
}

void phrBlend3RGB(uint32_t dA, uint32_t dB, uint32_t dC, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                  uint8_t* out)
{
    for (int k = 0; k < 3; ++k) out[k] = phrBlend3(dA, dB, dC, a[k], b[k], c[k]);
}

void phrBlend4RGB(const uint32_t d[4], const uint8_t* const v[4], uint8_t* out)
{
    // The weights depend on distance alone, so one set serves the three channels.
    const Weights4 k = FourWeights(d);
    for (int c = 0; c < 3; ++c) out[c] = Mean4(k, v[0][c], v[1][c], v[2][c], v[3][c]);
}
