// Colours of interest: known patches found with their colour and area, shades merged,
// the table's last slot, small groups dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "imagelib/colour/bgp_detect.h"

namespace {

struct Patch {
    int x0, y0, x1, y1;
    uint8_t r, g, b;
};

// RGB and LCC planes and a mask (all 255 inside), each with an 8-pixel margin.
struct Planes {
    int w, h, stride;
    std::vector<uint8_t> store[7];
    uint8_t* At(int i) { return store[i].data() + 8 * stride + 8; }
    BgpPlaneSet Rgb() { return {{At(0), At(1), At(2)}}; }
    BgpPlaneSet Lcc() { return {{At(3), At(4), At(5)}}; }
    uint8_t* Mask() { return At(6); }

    Planes(int width, int height, uint8_t paperLevel, const std::vector<Patch>& patches)
        : w(width), h(height), stride(width + 16)
    {
        for (auto& s : store) s.assign(size_t(stride) * (h + 16), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t rgb[3] = {paperLevel, paperLevel, paperLevel};
                for (const Patch& p : patches)
                    if (x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1) rgb[0] = p.r, rgb[1] = p.g, rgb[2] = p.b;
                // A little noise so the histograms have width.
                const int n = (x * 7 + y * 13) % 5 - 2;
                for (int k = 0; k < 3; ++k) rgb[k] = uint8_t(std::clamp(rgb[k] + n, 0, 255));
                uint8_t lcc[3];
                bgpRGBToLCC_8u(rgb, lcc);
                const size_t at = size_t(y + 8) * stride + x + 8;
                for (int k = 0; k < 3; ++k) store[k][at] = rgb[k], store[3 + k][at] = lcc[k];
                store[6][at] = 255;
            }
    }
};

BgpDetectSettings Reporting(int32_t maxColours)
{
    return {0.0025, 0.0005, 100, 1, 1, 100, maxColours, maxColours, 8, 4, 16, {32, 16, 16}, {8, 6, 6}, 20, 4, 6, 2};
}

struct Found {
    int32_t rc, count, remaining;
    std::vector<BGPColorInfo> table;
};

Found Detect(Planes& p, const BgpDetectSettings& s)
{
    Found f{0, -1, p.w * p.h, std::vector<BGPColorInfo>(size_t(s.maxColorCount) + 2)};
    f.rc = bgpColorDetect(p.Rgb(), p.Lcc(), p.Mask(), 3, p.w, p.h, p.stride, p.stride, s, &f.count, f.table.data(),
                          &f.remaining);
    return f;
}

const BGPColorInfo* Nearest(const Found& f, int r, int g, int b)
{
    const BGPColorInfo* best = nullptr;
    int bestD = 1 << 30;
    for (int i = 1; i <= f.count; ++i) {
        const BGPColorInfo& c = f.table[size_t(i)];
        const int d = std::abs(c.R - r) + std::abs(c.G - g) + std::abs(c.B - b);
        if (d < bestD) bestD = d, best = &c;
    }
    return best;
}

TEST(BgpColorDetect, KnownPatchesWithColourAndArea)
{
    // 3 x 3 inches at 100 dpi: paper 60 %, a red and a blue band 20 % each.
    Planes p(300, 300, 235, {{0, 0, 300, 60, 200, 40, 40}, {0, 240, 300, 300, 40, 70, 200}});
    const Found f = Detect(p, Reporting(5));
    ASSERT_EQ(f.rc, 1);
    ASSERT_EQ(f.count, 3);
    const struct {
        int r, g, b, area;
    } expected[] = {{235, 235, 235, 60}, {200, 40, 40, 20}, {40, 70, 200, 20}};
    for (const auto& e : expected) {
        const BGPColorInfo* c = Nearest(f, e.r, e.g, e.b);
        ASSERT_NE(c, nullptr);
        EXPECT_LE(std::abs(c->R - e.r) + std::abs(c->G - e.g) + std::abs(c->B - e.b), 12) << e.r << "," << e.g;
        EXPECT_NEAR(c->lRegionSizeRatio, e.area, 2);
        EXPECT_EQ(c->lIndex, c->lColorIndex);
        // Every pixel of the patch carries the colour's number.
        int labelled = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) labelled += p.Mask()[y * p.stride + x] == c->lIndex;
        EXPECT_NEAR(labelled * 100 / (p.w * p.h), e.area, 2);
    }
    EXPECT_LT(f.remaining, p.w * p.h / 50);
}

TEST(BgpColorDetect, ShadesMergeAndSmallGroupsGo)
{
    // A blue that darkens step by step across the upper half: two colours of one group,
    // the darker one carrying the group's colour.
    std::vector<Patch> ramp;
    for (int i = 0; i < 30; ++i)
        ramp.push_back({i * 10, 0, i * 10 + 10, 150, uint8_t(60 + 2 * i), uint8_t(60 + 2 * i), uint8_t(170 + 2 * i)});
    Planes p(300, 300, 235, ramp);
    const Found f = Detect(p, Reporting(5));
    ASSERT_EQ(f.rc, 1);
    ASSERT_EQ(f.count, 3);
    const BGPColorInfo& shade = f.table[3];
    const BGPColorInfo& group = f.table[size_t(shade.lColorIndex)];
    EXPECT_NE(shade.lColorIndex, shade.lIndex);
    EXPECT_EQ(group.lIndex, group.lColorIndex);
    EXPECT_EQ(shade.R, group.R);
    EXPECT_EQ(shade.B, group.B);
    EXPECT_LT(shade.LCC[0], group.LCC[0]);

    // A group minimum of 25 % leaves the paper alone in the table; the mask keeps the
    // removed colours' numbers.
    Planes q(300, 300, 235, {{0, 0, 300, 60, 200, 40, 40}, {0, 240, 300, 300, 40, 70, 200}});
    BgpDetectSettings large = Reporting(5);
    large.groupMin = 25;
    const Found g = Detect(q, large);
    ASSERT_EQ(g.rc, 1);
    ASSERT_EQ(g.count, 1);
    EXPECT_GT(g.table[1].R, 220);
    EXPECT_EQ(g.table[1].lRegionSizeRatio, 60);
    EXPECT_NE(q.Mask()[0], 255);
    EXPECT_NE(q.Mask()[0], g.table[1].lIndex);
}

TEST(BgpColorDetect, NothingToFind)
{
    Planes p(200, 200, 235, {});
    std::fill(p.store[6].begin(), p.store[6].end(), 0);
    Found f = Detect(p, Reporting(5));
    EXPECT_EQ(f.rc, 1);
    EXPECT_EQ(f.count, 0);

    BgpDetectSettings none = Reporting(5);
    none.colourMin = 0;
    Planes q(200, 200, 235, {});
    f = Detect(q, none);
    EXPECT_EQ(f.rc, 1);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(q.Mask()[0], 255);  // untouched

    BgpDetectSettings bad = Reporting(5);
    bad.rangeScale = 0;
    f = Detect(q, bad);
    EXPECT_EQ(f.rc, -2);
    EXPECT_EQ(f.remaining, q.w * q.h);
}

TEST(BgpColorDetect, LastSlotTakesTheRejectedCandidate)
{
    // More colours than allowed: the table is written up to MaxColorCount + 1 and the
    // rejected colour's pixels return to 255.
    Planes p(400, 300, 235,
             {{0, 0, 80, 300, 200, 40, 40}, {80, 0, 160, 300, 40, 160, 60}, {160, 0, 240, 300, 40, 70, 200},
              {240, 0, 320, 300, 220, 200, 40}});
    const Found f = Detect(p, Reporting(2));
    ASSERT_EQ(f.rc, 1);
    EXPECT_EQ(f.count, 2);
    int unassigned = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t v = p.Mask()[y * p.stride + x];
            EXPECT_TRUE(v == 255 || v == 1 || v == 2) << int(v);
            unassigned += v == 255;
        }
    EXPECT_EQ(unassigned, f.remaining);
}

}  // namespace
