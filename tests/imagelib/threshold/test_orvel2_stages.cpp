// Stages of the second-generation engine on small fixtures: resolution classes, paper
// levels, map passes, the flood fill's stack, packing and the local-mean decision.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "imagelib/threshold/orvel.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"
#include "imagelib/threshold/orvel2_labelling.h"
#include "imagelib/threshold/orvel2_region_levels.h"
#include "imagelib/threshold/orvel2_levels.h"
#include "imagelib/threshold/orvel2_local_mean.h"
#include "imagelib/threshold/orvel2_pack.h"
#include "imagelib/threshold/orvel2_plan.h"
#include "imagelib/threshold/orvel2_region_fill.h"

namespace {

using namespace orvel2;

TEST(Orvel2Plan, ResolutionClassBoundaries)
{
    const struct {
        uint32_t res, cell, m, r;
    } cases[] = {{199, 8, 4, 1},   {200, 12, 6, 2},  {349, 16, 8, 3},  {350, 18, 9, 3},
                 {449, 18, 9, 3},  {450, 20, 10, 4}, {749, 20, 10, 4}, {750, 20, 10, 6}};
    for (const auto& c : cases) {
        const ResolutionClass rc = ResolutionClassOf(c.res);
        EXPECT_EQ(rc.cell, c.cell) << c.res;
        EXPECT_EQ(rc.m, c.m) << c.res;
        EXPECT_EQ(rc.r, c.r) << c.res;
    }
}

// Whole page for 200-dpi Letter, strips for 300-dpi A4, and at least r strip lines for
// a tall narrow page even when the block has to grow for them.
TEST(Orvel2Plan, PlansLeaveRoomForAStrip)
{
    const struct {
        uint64_t pixel, line;
        uint32_t res;
        bool strips;
    } cases[] = {{1700, 2200, 200, false}, {2480, 3508, 300, true}, {40, 20000, 300, false},
                 {40, 2000000, 300, true}, {8, 8, 150, false}};
    for (const auto& c : cases) {
        const Geometry g = GeometryOf(c.pixel, c.line, ResolutionClassOf(c.res));
        const BlockPlan p = PlanBlock(g);
        EXPECT_EQ(p.strips, c.strips) << c.pixel << "x" << c.line;
        EXPECT_GE(p.flat, p.longArea) << c.pixel << "x" << c.line;
        EXPECT_GE(StripLines(g, p.size - p.longArea), g.r) << c.pixel << "x" << c.line;
    }
}

// 50 MiB: the last page of a growing height whose whole-page block fits in it keeps
// the whole-page plan, the next one goes in strips.
TEST(Orvel2Plan, StripsBeginPastTheWorkingMemoryLimit)
{
    EXPECT_EQ(WorkingMemoryLimit(), 52428800u);
    auto wholePageBytes = [](const Geometry& g) { return g.pixel * g.line + g.W * g.H + 4 * g.T + 4 * g.W * g.H; };
    uint64_t line = 1000;
    while (wholePageBytes(GeometryOf(2000, line + 1, ResolutionClassOf(300))) <= WorkingMemoryLimit())
        ++line;
    const Geometry last = GeometryOf(2000, line, ResolutionClassOf(300));
    const Geometry next = GeometryOf(2000, line + 1, ResolutionClassOf(300));
    ASSERT_LE(wholePageBytes(last), WorkingMemoryLimit());
    EXPECT_FALSE(PlanBlock(last).strips);
    EXPECT_TRUE(PlanBlock(next).strips);
}

struct LevelCase {
    const char* name;
    std::vector<std::array<int, 3>> ramps;  // foot, half width, height: linear up to the top, down again
    uint8_t gray, background;
    int32_t A0, A1, B0, B9, B8;
    uint8_t absBlack;
};

TEST(Orvel2Levels, PaperHistogramLevels)
{
    const LevelCase cases[] = {
        {"text and paper", {{50, 10, 2000}, {190, 10, 5000}}, 160, 255, 60, 200, 70, 135, 50, 50},
        {"paper only, light backing", {{180, 20, 3000}}, 160, 255, 200, 256, 220, 128, 127, 127},
        {"paper only, dark backing", {{180, 20, 3000}}, 160, 0, 200, 256, 220, 128, 180, 127},
    };
    for (const LevelCase& c : cases) {
        OrvelResetEngine();
        LevelHistogram H = {};
        uint32_t N = 0;
        for (const auto& [foot, half, height] : c.ramps)
            for (int k = 0; k <= 2 * half; ++k)
                H[foot + k] = uint32_t(height) * uint32_t(k <= half ? k : 2 * half - k) / uint32_t(half);
        N = c.ramps.size() == 2 ? 70000 : 60000;
        LevelList A = {}, B = {};
        PaperLevels lv;
        lv.grayLevel = c.gray;
        HistogramLevels(H, N, A, B, c.background, lv);
        EXPECT_EQ(A[0], c.A0) << c.name;
        EXPECT_EQ(A[1], c.A1) << c.name;
        EXPECT_EQ(B[0], c.B0) << c.name;
        EXPECT_EQ(B[9], c.B9) << c.name;
        EXPECT_EQ(B[8], c.B8) << c.name;
        EXPECT_EQ(+lv.absBlack, +c.absBlack) << c.name;
    }
}

TEST(Orvel2FlatMap, PassTableAndGrayPlane)
{
    EXPECT_EQ(FlatMapPassTable(255), 0);
    EXPECT_EQ(FlatMapPassTable(24), 1);

    // A white cell with dark cells only left and right turns flat.
    std::vector<uint8_t> map(25, kFlatWhite), scratch(25);
    map[11] = map[13] = 40;
    FlatMapPass(map.data(), scratch.data(), 5, 5);
    EXPECT_EQ(map[12], kFlatFlat);

    // Plane 2 cell from the 2 x 2 thumbnail block (10, 200 / 30, 40): (10 + 30) / 2.
    OrvelResetEngine();
    const Geometry g = GeometryOf(24, 24, ResolutionClassOf(150));  // m 4, r 1
    std::vector<uint8_t> thumb(g.TW * g.TH, 200);
    uint8_t* t = thumb.data() + g.m * g.TW + g.m;
    t[0] = 10, t[1] = 200, t[g.TW] = 30, t[g.TW + 1] = 40;
    t[2] = 128, t[3] = 128, t[g.TW + 2] = 128, t[g.TW + 3] = 128;  // 128 is kept off background
    const uint64_t fw = 12, fh = 12;
    std::vector<uint8_t> plane2(fw * fh, 100), plane1(fw * fh);
    LevelList A = {}, B = {};
    A[0] = 30;
    B[0] = 200;
    B[9] = 128;
    BackgroundSeparation(plane2.data(), plane1.data(), thumb.data(), g, A, B, 60, 255);
    EXPECT_EQ(plane2[0], 20);
    EXPECT_EQ(plane2[1], 129);
}

// Paper levels without one above 127 whose first level is split in two (A[1] above
// 163): a dark cell still takes the first level, which keeps the look-up inside the
// ten levels (UBSan reports a read past them).
TEST(Orvel2FlatMap, LevelsWithoutALightOneStayInTheList)
{
    OrvelResetEngine();
    const Geometry g = GeometryOf(24, 24, ResolutionClassOf(150));
    const std::vector<uint8_t> thumb(g.TW * g.TH, 40);
    const uint64_t fw = 12, fh = 12;
    std::vector<uint8_t> plane2(fw * fh, 100), plane1(fw * fh);
    const LevelList A = {100, 170, 180, 190, 200, 210, 220, 230, 240, 250};
    const LevelList B = {50, 60, 70, 80, 90, 100, 110, 115, 120, 125};
    BackgroundSeparation(plane2.data(), plane1.data(), thumb.data(), g, A, B, 60, 255);
    for (uint64_t y = 1; y + 1 < fh; ++y)
        for (uint64_t x = 0; x < fw; ++x)
            ASSERT_EQ(plane1[y * fw + x], 50) << x << "," << y;
}

// The class map turns a centre flat when its bit is clear or at most one of its 24
// neighbours is set; the isolated-cell table says the same for every group count.
TEST(Orvel2Gradient, IsolatedCellTableMatchesNeighbourCount)
{
    auto code = [](int n) { return n == 0 ? 0 : n == 1 ? 1 : 3; };
    for (int b = 0; b <= 1; ++b)
        for (int n1 = 0; n1 <= 8; ++n1)
            for (int n2 = 0; n2 <= 8; ++n2)
                for (int n3 = 0; n3 <= 8; ++n3) {
                    const int index = (code(n1) << 4) | (b << 6) | (code(n2) << 2) | code(n3);
                    EXPECT_EQ(IsolatedCell(index) != 0, b == 0 || n1 + n2 + n3 <= 1) << b << n1 << n2 << n3;
                }
}

TEST(Orvel2Pack, GraySubArea)
{
    const struct {
        int64_t inBytes, outBytes;
    } cases[] = {{1000, 125}, {1000, 130}, {1001, 126}};
    for (const auto& c : cases) {
        std::vector<uint8_t> gray(size_t(c.inBytes) * 2);
        for (size_t i = 0; i < gray.size(); ++i)
            gray[i] = (i % size_t(c.inBytes)) % 3 == 0 ? 0 : 200;  // each line from its own start
        std::vector<uint8_t> out(size_t(c.outBytes) * 2, 0x5A);
        EXPECT_EQ(GraySubArea2BW(out.data(), gray.data(), 2, c.inBytes, c.outBytes, 128, 255, 0), 0);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t b = 0; b < c.outBytes; ++b) {
                // Every byte of the row is written: past the page's pixels the bits are white.
                uint8_t want = 0;
                for (int k = 0; k < 8; ++k) {
                    const int64_t x = 8 * b + k;
                    want = uint8_t((want << 1) | (x >= c.inBytes || x % 3 ? 1 : 0));
                }
                ASSERT_EQ(out[size_t(y * c.outBytes + b)], want) << c.inBytes << "/" << c.outBytes << " line " << y;
            }
    }
}

// A serpentine region of far more than 2000 cells filled on a 256 KiB thread stack.
struct ChainFill {
    uint64_t filled = 0;
    bool ok = false;
};

void* fillChain(void* arg)
{
    auto* res = static_cast<ChainFill*>(arg);
    const int64_t w = 101, h = 101;
    std::vector<uint8_t> flat(w * h, kFlatWhite), gray(w * h, 60), cls(size_t(2 * w + 8) * (2 * h + 8), kClassFlat);
    for (int64_t y = 0; y < h; y += 2)
        for (int64_t x = 0; x < w; ++x)
            flat[y * w + x] = 50;
    for (int64_t y = 1; y < h; y += 2)
        flat[y * w + ((y / 2) % 2 ? 0 : w - 1)] = 50;
    std::vector<uint8_t> scratch = flat;
    FlatMaps maps{flat.data(), gray.data(), scratch.data(), cls.data(), w, h, 2 * w + 8, 4};
    RegionStats st;
    CellStack stack;
    res->ok = RegionFill(maps, {0, 0, w, h}, 0, 0, 77, st, stack);
    for (uint8_t v : flat)
        res->filled += v == 77;
    return nullptr;
}

TEST(Orvel2Fill, LongChainOnSmallStack)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    ChainFill res;
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, &attr, fillChain, &res), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.filled, 51u * 101u + 50u);
}

TEST(Orvel2LocalMean, DecisionCodes)
{
    const struct {
        uint8_t s, region, cls, tone, out;
    } cases[] = {
        {96, 0x7F, kClassFlat, 0, 164},  {95, 0x7F, kClassFlat, 0, 64},
        {96, 0x7F, kClassWeakEdge, 50, 129}, {95, 0x7F, kClassWeakEdge, 50, 32},
        {49, 0x7F, kClassStrongEdge, 50, 0}, {77, 0xFE, kClassStrongEdge, 200, 77},
        {140, 0x80, kClassFlat, 0, 140},  {10, 0xFF, kClassFlat, 0, 255},
        {60, 60, kClassFlat, 0, 164},     {59, 60, 16, 0, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(+DecidePixel(c.s, c.region, c.cls, c.tone), +c.out)
            << int(c.s) << " " << int(c.region) << " " << int(c.cls);
}

}  // namespace

namespace {

// Whatever the histogram, a decided threshold lies within 16..116; a large region
// with nothing in the levels the search looks at keeps its own value.
TEST(Orvel2Regions, ThresholdsStayWithinTheirBand)
{
    uint32_t salt = 12345;
    auto next = [&] {
        salt = salt * 1664525u + 1013904223u;
        return salt >> 8;
    };
    const RegionOffsets off{20, 10, 40};
    for (int round = 0; round < 400; ++round) {
        uint32_t h[256] = {};
        const int peaks = 1 + int(next() % 3);
        for (int p = 0; p < peaks; ++p) {
            const int at = int(next() % 250), width = 1 + int(next() % 12), height = int(next() % 400);
            for (int k = -width; k <= width; ++k)
                if (at + k >= 0 && at + k < 256)
                    h[at + k] += uint32_t(height * (width + 1 - std::abs(k)) / (width + 1));
        }
        TextRegionFacts facts;
        facts.cells = 37 + next() % 2000;
        facts.linked = next() % 3 ? 0 : next() % 500;
        facts.threshold = int(next() % 256);
        const int t = RegionThresholdFromHistogram(h, facts, off);
        EXPECT_TRUE((t >= 16 && t <= 116) || t == facts.threshold) << round << " gave " << t;
    }
    uint32_t light[256] = {};
    light[200] = light[201] = 500;
    EXPECT_EQ(RegionThresholdFromHistogram(light, {400, 0, 140}, off), 140);
}

// Labelled regions: a small text component keeps its least flat value, a large one
// gets a decided threshold, and cells without text write background or white.
TEST(Orvel2Regions, RegionMapFromLabels)
{
    OrvelResetEngine();
    const Geometry g = GeometryOf(240, 240, ResolutionClassOf(150));  // flat map 120 x 121
    std::vector<uint8_t> flat(g.F, kFlatWhite), gray(g.F, 220), scratch(g.F);
    auto put = [&](uint64_t x, uint64_t y, uint8_t f, uint8_t v) {
        flat[y * g.flatW + x] = f;
        gray[y * g.flatW + x] = v;
    };
    for (uint64_t y = 20; y < 60; ++y)  // large stroke-like block, dark core and lighter rim
        for (uint64_t x = 20; x < 60; ++x)
            put(x, y, 70, (x + y) % 5 ? 40 : 90);
    for (uint64_t y = 80; y < 84; ++y)  // 16 cells
        for (uint64_t x = 80; x < 84; ++x)
            put(x, y, 90, 90);
    for (uint64_t x = 0; x < g.flatW; ++x)
        flat[x] = kFlatBackground;
    const uint64_t nh = g.F >> 7;
    std::vector<uint8_t> room(LabellingBytes(g, nh));
    std::vector<uint8_t> region(g.T, 0xAA);
    LabellingInput in{flat.data(), gray.data(), scratch.data(), room.data(), room.size(), nh};
    ASSERT_TRUE(RegionAnalysis(in, g, region.data()));
    auto at = [&](uint64_t fx, uint64_t fy) { return region[(g.m + 2 * fy) * g.TW + g.m + 2 * fx]; };
    EXPECT_EQ(at(81, 81), 90);
    EXPECT_GE(at(40, 40), 16);
    EXPECT_LE(at(40, 40), 116);
    EXPECT_EQ(at(100, 100), kFlatWhite);
    EXPECT_EQ(at(5, 0), kFlatBackground);

    // Too little room for the labels: nothing written, the caller fills regions instead.
    std::vector<uint8_t> small(64), untouched(g.T, 0xAA);
    LabellingInput tight{flat.data(), gray.data(), scratch.data(), small.data(), small.size(), nh};
    EXPECT_FALSE(RegionAnalysis(tight, g, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(g.T, 0xAA));
}

}  // namespace
