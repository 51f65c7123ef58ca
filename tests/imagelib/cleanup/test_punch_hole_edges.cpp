// The most common Sobel energy of the punch-hole work image against a plain count.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "imagelib/cleanup/punch_hole_edges.h"
#include "tests/sampling/run_seed.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns 0 when the image has no inner pixel, as on the page two pixels wide. Border pixels are
// skipped because the 3 x 3 window would leave the image.
int64_t PlainMode(const Bytes& g, int w, int h)
{
    std::map<int64_t, int64_t> counts;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            auto at = [&](int dx, int dy) { return int(g[size_t(y + dy) * w + x + dx]); };
            const int gx = at(1, -1) + 2 * at(1, 0) + at(1, 1) - at(-1, -1) - 2 * at(-1, 0) - at(-1, 1);
            const int gy = at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1);
            ++counts[gx * gx + gy * gy];
        }
    int64_t mode = 0, best = 0;
    // The map runs in ascending energy and only a strictly larger count replaces the best, so the
    // lowest energy wins a tie.
    for (auto [e, n] : counts)
        if (n > best) mode = e, best = n;
    return mode;
}

TEST(PunchHoleEdges, EnergyModeEqualsAPlainCount)
{
    // The noise pages draw from this one generator in turn, so a page's pixels depend on the seed
    // and on the pages before it.
    std::mt19937 rng(run_seed::For(3));
    // In the stripes, columns two apart always differ by 255, so each energy is (4 * 255)² =
    // 1040400. On the ramp they differ by 6, giving 24² = 576, which outnumbers the striped rows
    // above it.
    const struct {
        const char* name;
        int w, h;
        std::function<uint8_t(int, int)> pixel;
    } pages[] = {
        {"flat", 30, 20, [](int, int) { return uint8_t(200); }},
        {"too small for inner pixels", 2, 9, [](int x, int) { return uint8_t(x * 90); }},
        {"paper noise", 60, 40, [&](int, int) { return uint8_t(200 + rng() % 12); }},
        {"fine stripes: every energy high", 41, 23, [](int x, int) { return uint8_t(x % 4 < 2 ? 0 : 255); }},
        {"black and white noise", 50, 50, [&](int, int) { return uint8_t(rng() & 1 ? 255 : 0); }},
        // Most energies high but each value rare: the low one still wins.
        {"full-range noise", 50, 50, [&](int, int) { return uint8_t(rng()); }},
        {"gentle ramp with stripes", 64, 16, [](int x, int y) { return uint8_t(y < 5 ? x % 4 < 2 ? 0 : 255 : x * 3); }},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        Bytes g(size_t(p.w) * p.h);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) g[size_t(y) * p.w + x] = p.pixel(x, y);
        EXPECT_EQ(phrEnergyMode(g.data(), p.w, p.h), PlainMode(g, p.w, p.h));
    }
}

}  // namespace
