// Edge operators on a vertical step, and the Sobel marks of a patterned plane fixed once
// beside OpenCV's 3 x 3 Sobel derivatives (|dx| + |dy| above the threshold).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "imagelib/toolkit/edge_operators.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Runs the edge operators on small planes whose responses can be worked out by hand, with
// thresholds placed on both sides of a response to fix whether the comparison includes equality.
// An operator receives the address of an output pointer: when the pointer is null it supplies a
// plane under kEdgeTag, otherwise it writes into the plane given. Output releases the supplied
// planes by tag, so cleanup also happens when an ASSERT leaves a test early.
constexpr ZROwnerTag kEdgeTag = 0xED6E;
constexpr int32_t W = 10, H = 6;

struct Output {
    uint8_t* p = nullptr;
    // Releases by tag and not through p, so of two Outputs alive at once, the first to go would
    // take the other's plane with it.
    ~Output() { FreeOwnerBlocks(0, 0, kEdgeTag); }
};

// 0 in columns 0..4, 100 from column 5.
std::vector<uint8_t> Step()
{
    std::vector<uint8_t> p(W * H, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 5; x < W; ++x) p[y * W + x] = 100;
    return p;
}

// The columns marked in row y.
std::vector<int32_t> Columns(const uint8_t* out, int32_t y)
{
    std::vector<int32_t> c;
    for (int32_t x = 0; x < W; ++x)
        if (out[y * W + x] == 255) c.push_back(x);
    return c;
}

using Operator = ZRResult (*)(const uint8_t*, uint8_t**);

TEST(EdgeOperators, VerticalStep)
{
    const std::vector<uint8_t> step = Step();
    struct Case {
        const char* name;
        Operator run;
        std::vector<int32_t> top, middle, bottom;  // rows 0, 2 and H - 1
    };
    // Braces choose the initializer-list constructor: four{4} holds the single value 4, not four
    // zeros.
    const std::vector<int32_t> none, four{4}, fourFive{4, 5};
    // The 2x2 window reaches right and down, so only column 4 straddles the step, row 0 can be
    // marked and the last row cannot. The Sobel window is centred, so columns 4 and 5 both see the
    // step, with a response of (1 + 2 + 1) * 100 = 400: marked at 399, not at 400.
    const Case cases[] = {
        {"2x2 at 150", [](const uint8_t* s, uint8_t** o) { return zrEdge2x2(0, s, W, H, o, 150, kEdgeTag); },
         four, four, none},
        {"2x2 at 250", [](const uint8_t* s, uint8_t** o) { return zrEdge2x2(0, s, W, H, o, 250, kEdgeTag); },
         none, none, none},
        {"2x2 in 150..250",
         [](const uint8_t* s, uint8_t** o) { return zrEdge2x2InRange(0, s, W, H, o, 150, 250, kEdgeTag); }, four, four,
         none},
        {"Sobel at 399", [](const uint8_t* s, uint8_t** o) { return zrSobelEdge(0, s, W, H, o, 399, kEdgeTag); }, none,
         fourFive, none},
        {"Sobel at 400", [](const uint8_t* s, uint8_t** o) { return zrSobelEdge(0, s, W, H, o, 400, kEdgeTag); }, none,
         none, none},
        {"2x2 kernel, scale 2, 99",
         [](const uint8_t* s, uint8_t** o) {
             // Each of the two rows adds a difference of 100, and scale 2 brings the 200 down to
             // 100: marked at 99 here, unmarked at 100 in the next case.
             const int16_t k[4] = {1, -1, 1, -1};
             return zrEdgeKernel2x2(0, s, W, H, o, k, 2, 99, kEdgeTag);
         },
         four, four, none},
        {"2x2 kernel, scale 2, 100",
         [](const uint8_t* s, uint8_t** o) {
             const int16_t k[4] = {1, -1, 1, -1};
             return zrEdgeKernel2x2(0, s, W, H, o, k, 2, 100, kEdgeTag);
         },
         none, none, none},
        {"3x3 side kernel, 399",
         [](const uint8_t* s, uint8_t** o) {
             const int16_t k[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
             return zrEdgeKernel3x3(0, s, W, H, o, k, 1, 399, kEdgeTag);
         },
         none, fourFive, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out;
        ASSERT_EQ(c.run(step.data(), &out.p), 0);
        EXPECT_EQ(Columns(out.p, 0), c.top);
        EXPECT_EQ(Columns(out.p, 2), c.middle);
        EXPECT_EQ(Columns(out.p, H - 1), c.bottom);
    }
}

TEST(EdgeOperators, SobelOnAPatternedPlane)
{
    constexpr int32_t w = 9, h = 7;
    std::vector<uint8_t> plane(w * h);
    // At x = 1, y = 1 the window rows are 0 37 74, 91 141 191 and 182 245 52 (308 wrapped). So dx
    // = 508 - 364 = 144, dy = 724 - 148 = 576, and their sum 720 exceeds both thresholds.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) plane[y * w + x] = uint8_t((x * 37 + y * 91 + x * y * 13) % 256);
    const std::vector<std::string> at300 = {".........", ".##....#.", "......##.", ".....#.#.",
                                            "....#.#..", ".#####.#.", "........."};
    const std::vector<std::string> at600 = {".........", ".#.......", ".........", ".........",
                                            ".........", ".........", "........."};
    for (auto [threshold, expected] : {std::pair{300, at300}, std::pair{600, at600}}) {
        Output out;
        ASSERT_EQ(zrSobelEdge(0, plane.data(), w, h, &out.p, threshold, kEdgeTag), 0);
        std::vector<std::string> got(h, std::string(w, '.'));
        for (int32_t i = 0; i < w * h; ++i)
            if (out.p[i] == 255) got[size_t(i / w)][size_t(i % w)] = '#';
        EXPECT_EQ(got, expected) << threshold;
    }
}

TEST(EdgeOperators, ThresholdZeroAndKeptValues)
{
    const std::vector<uint8_t> flat(W * H, 7);
    Output out;
    // A flat plane has response 0, so marks at threshold 0 show that the 2x2 comparison includes
    // equality.
    ASSERT_EQ(zrEdge2x2(0, flat.data(), W, H, &out.p, 0, kEdgeTag), 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) EXPECT_EQ(out.p[y * W + x], (x < W - 1 && y < H - 1) ? 255 : 0);

    // Sobel at threshold 0 must leave the 3 both on the border and where the response is 0: its
    // comparison is strict, and unmarked pixels of a given plane are not cleared.
    std::vector<uint8_t> pre(W * H, 3);
    uint8_t* given = pre.data();
    ASSERT_EQ(zrSobelEdge(0, Step().data(), W, H, &given, 0, kEdgeTag), 0);
    EXPECT_EQ(pre[0], 3);
    EXPECT_EQ(pre[2 * W + 1], 3);
    EXPECT_EQ(pre[2 * W + 4], 255);
}

TEST(EdgeOperators, Refusals)
{
    const std::vector<uint8_t> src(W * H, 0);
    const int16_t k[9] = {};
    uint8_t* out = nullptr;
    EXPECT_EQ(zrEdge2x2(0, src.data(), W, H, nullptr, 0, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrEdge2x2(0, nullptr, W, H, &out, 0, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrEdge2x2InRange(0, nullptr, W, H, &out, 0, 1, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrSobelEdge(0, src.data(), W, H, nullptr, 0, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrEdgeKernel3x3(0, src.data(), W, H, &out, nullptr, 1, 0, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrEdgeKernel2x2(0, src.data(), 0, H, &out, k, 1, 0, kEdgeTag), ZR_ERR_PARAM);
    EXPECT_EQ(out, nullptr);
    // one-pixel planes have no full window: nothing marked, nothing read outside
    std::vector<uint8_t> one(1, 9);
    // The first call supplies the plane and the next two reuse it through o.p. These thresholds
    // would mark even a zero response, so a final 0 means that no window was evaluated.
    Output o;
    ASSERT_EQ(zrSobelEdge(0, one.data(), 1, 1, &o.p, -1, kEdgeTag), 0);
    ASSERT_EQ(zrEdgeKernel3x3(0, one.data(), 1, 1, &o.p, k, 1, -1, kEdgeTag), 0);
    ASSERT_EQ(zrEdge2x2(0, one.data(), 1, 1, &o.p, 0, kEdgeTag), 0);
    EXPECT_EQ(o.p[0], 0);
}

}  // namespace
