// KZScaling: known answers of the position rules, every path against a plain reference
// of the closed forms on odd sizes, status codes and memory failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/helpers/scale_positions.h"
#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/helpers/scaling_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks KZScaling with hand-written answers for tiny inputs, with a sweep of layouts, shapes and
// methods against scalingref::Scale, and with an allocator that gives out. A separate test steps
// the position helpers alone, which tells a wrong weight from a wrong pixel loop. The table passes
// a null output pointer and frees the result, while the sweep passes its own buffer, so both kinds
// of ownership are covered. The memory test swaps the library's allocation functions and must undo
// that afterwards.
struct ScaleCase {
    std::string name;
    int32_t srcWidth, srcHeight, bits, srcMode, dstMode, dstWidth, dstHeight, method;
    Bytes src;       // tight rows
    int32_t status;
    Bytes expected;  // tight rows of the output, empty when nothing is compared
};

// Gives the bytes per output pixel: 32-bit input in mode 8 or 16 comes down to 3 for output mode
// 4, because the pad byte is dropped.
int32_t Bpp(int32_t bits, int32_t srcMode, int32_t dstMode)
{
    if (bits == 32 && dstMode == 4 && (srcMode == 8 || srcMode == 16)) return 3;
    return bits / 8;
}

class ScalingCases : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScalingCases, Output)
{
    const ScaleCase& c = GetParam();
    const int32_t srcStride = c.srcWidth * c.bits / 8;
    const int32_t dstStride = c.dstWidth * Bpp(c.bits, c.srcMode, c.dstMode);
    uint8_t* out = nullptr;
    const int32_t status = KZScaling(c.src.data(), c.srcWidth, c.srcHeight, srcStride, c.srcMode, &out, c.dstWidth,
                                     c.dstHeight, dstStride, c.dstMode, c.bits, c.method);
    EXPECT_EQ(status, c.status);
    // Returning here also covers an unexpected failure, where out could be null and the comparison
    // below would read through it.
    if (status != 0) {
        EXPECT_EQ(out, nullptr);  // refused before anything was allocated
        return;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out, out + c.expected.size()), c.expected);
    FreeMemory(out);
}

// One line of five or three pixels; expected values spelled out from the weights.
const Bytes kFive = {10, 50, 200, 30, 250};
const Bytes kThree = {10, 50, 200};
const Bytes kQuads = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // three pad-first pixels

// Mixes two samples whose weights add up to 2048, hence the shift by 11, and drops the remainder
// instead of rounding: Blend(50, 683, 200, 1365) is 307150 >> 11 = 149, though the exact quotient
// is nearly 150.
uint8_t Blend(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb)
{
    return uint8_t((a * wa + b * wb) >> 11);
}

// The truncated rows pick source indexes 0, 2, 4 for five to three, so both ends of the line are
// hit. The rounded rows fit k * 5 / 3 instead: 0, 1.67, 3.33 become 0, 2, 3, and the last source
// pixel goes unused. An unknown method still reports success when the size changes, but leaves
// zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalingCases,
    ::testing::Values(
        ScaleCase{"BilinearFiveToThree", 5, 1, 8, 1, 1, 3, 1, 3, kFive, 0,
                  {10, Blend(50, 683, 200, 1365), Blend(30, 1366, 250, 682)}},
        ScaleCase{"BilinearThreeToFive", 3, 1, 8, 1, 1, 5, 1, 3, kThree, 0,
                  {10, Blend(10, 820, 50, 1228), Blend(50, 1639, 200, 409), 200, 200}},
        ScaleCase{"TruncatedFiveToThree", 5, 1, 8, 1, 1, 3, 1, 1, kFive, 0, {10, 200, 250}},
        ScaleCase{"TruncatedThreeToFive", 3, 1, 8, 1, 1, 5, 1, 1, kThree, 0, {10, 10, 50, 50, 200}},
        ScaleCase{"RoundedFiveToThree", 5, 1, 8, 1, 1, 3, 1, 2, kFive, 0, {10, 200, 30}},
        ScaleCase{"RoundedThreeToFive", 3, 1, 8, 1, 1, 5, 1, 2, kThree, 0, {10, 50, 50, 200, 200}},
        ScaleCase{"SameSizeCopiesWhateverTheMethod", 5, 1, 8, 1, 1, 5, 1, 7, kFive, 0, kFive},
        ScaleCase{"SameSizeMethodZero", 1, 3, 24, 4, 4, 1, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        ScaleCase{"PadFirstToRgbWidthChanged", 3, 1, 32, 16, 4, 1, 1, 1, kQuads, 0, {2, 3, 4}},
        ScaleCase{"PadFirstToRgbWidthKept", 3, 1, 32, 16, 4, 3, 2, 1, kQuads, 0,
                  {2, 3, 4, 6, 7, 8, 10, 11, 12, 2, 3, 4, 6, 7, 8, 10, 11, 12}},
        ScaleCase{"PadLastToRgbSameSize", 3, 1, 32, 8, 4, 3, 1, 3, kQuads, 0, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
        ScaleCase{"QuadKeptForMatchingModes", 3, 1, 32, 8, 8, 1, 1, 2, kQuads, 0, {1, 2, 3, 4}},
        ScaleCase{"OneLineGrownInHeight", 5, 1, 8, 1, 1, 3, 4, 3, kFive, 0,
                  [] {
                      const Bytes line = {10, Blend(50, 683, 200, 1365), Blend(30, 1366, 250, 682)};
                      Bytes all;
                      for (int i = 0; i < 4; ++i) all.insert(all.end(), line.begin(), line.end());
                      return all;
                  }()},
        ScaleCase{"UnknownMethodLeavesZeroFilledOutput", 5, 1, 8, 1, 1, 3, 2, 4, kFive, 0, Bytes(6, 0)},
        ScaleCase{"SixteenBitsRefused", 5, 1, 16, 1, 1, 3, 1, 3, Bytes(10), -1006, {}},
        ScaleCase{"QuadToOtherModeRefused", 3, 1, 32, 8, 2, 1, 1, 3, kQuads, -1007, {}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

// Position k lies at k * S / D, and the fraction is the part behind the point in 2048ths, cut off:
// 5 to 3 at k = 2 gives 3.33, so index 3 and 682. When growing, the last source sample takes over
// early: 3 to 5 at k = 3 lies at 1.8, yet the answer is index 2 with fraction 0, not a blend of 1
// and 2.
TEST(ScalePositions, BilinearWeightsAndGrowCutoff)
{
    struct Case {
        int64_t S, D, k, index;
        int32_t right;
        bool last;
    } cases[] = {{5, 3, 1, 1, 1365, false}, {5, 3, 2, 3, 682, false}, {3, 5, 1, 0, 1228, false},
                 {3, 5, 2, 1, 409, false},  {3, 5, 3, 2, 0, true},     {3, 5, 4, 2, 0, true}};
    for (const Case& c : cases) {
        const BilinearAxis axis = MakeBilinearAxis(c.S, c.D);
        PositionWalk w(c.S, c.D);
        // The walk carries its own position, so it must be advanced exactly as often as the k
        // handed to at() says.
        for (int64_t k = 0; k < c.k; ++k) w.next();
        const BlendPosition p = axis.at(w, c.k);
        EXPECT_EQ(p.index, c.index) << c.S << "->" << c.D << " k " << c.k;
        EXPECT_EQ(p.fraction, c.right) << c.S << "->" << c.D << " k " << c.k;
        EXPECT_EQ(p.last, c.last) << c.S << "->" << c.D << " k " << c.k;
    }
}

// Every path and pixel layout against the reference, on odd sizes; exact-size buffers
// let the address checker see any read before or after the source or past the output.
TEST(Scaling, MatchesClosedFormsOnOddSizes)
{
    struct LayoutCase {
        int32_t bits, srcMode, dstMode;
        scalingref::Layout layout;
    } layouts[] = {{8, 1, 1, {1, 1, 0}},
                   {24, 4, 4, {3, 3, 0}},
                   {32, 8, 8, {4, 4, 0}},
                   {32, 8, 4, {4, 3, 0}},
                   {32, 16, 4, {4, 3, 1}}};
    struct Shape {
        int32_t sw, sh, dw, dh;
    } shapes[] = {{35, 39, 17, 23}, {35, 39, 71, 80}, {35, 39, 35, 80}, {35, 39, 35, 13}, {35, 39, 20, 39},
                  {35, 39, 41, 20}, {39, 41, 41, 35}, {1, 39, 5, 50},   {1, 1, 4, 3},     {2, 41, 7, 1},
                  // 10 -> 11 lines: the rounded rule ends one line later when the width stays
                  {12, 10, 13, 11}, {12, 10, 12, 11}};
    for (const LayoutCase& l : layouts)
        for (const Shape& s : shapes)
            for (int method = 1; method <= 3; ++method) {
                // The three extra bytes make the stride differ from the row length, so code that
                // assumed tight source rows would pick shifted pixels.
                const int32_t srcStride = s.sw * l.layout.srcBytes + 3;  // padded rows
                Bytes src(size_t(srcStride) * s.sh);
                for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 37 + i / 7 * 11) % 251);
                const int32_t dstStride = s.dw * l.layout.channels;
                Bytes out(size_t(dstStride) * s.dh, 0xEE);
                uint8_t* dst = out.data();
                ASSERT_EQ(KZScaling(src.data(), s.sw, s.sh, srcStride, l.srcMode, &dst, s.dw, s.dh, dstStride,
                                    l.dstMode, l.bits, method),
                          0);
                EXPECT_EQ(out, scalingref::Scale(src.data(), s.sw, s.sh, srcStride, l.layout, s.dw, s.dh, method))
                    << l.bits << " bits " << l.srcMode << "->" << l.dstMode << ", " << s.sw << "x" << s.sh << " to "
                    << s.dw << "x" << s.dh << ", method " << method;
            }
}

// Application allocator that refuses from the n-th request on.
int gAllowed = 0;
// The comparison sees the count before the decrement: with gAllowed at 1 the first request
// succeeds and the second gets null, as do later ones while the count runs below zero.
void* LimitedAlloc(size_t size)
{
    return gAllowed-- > 0 ? std::malloc(size) : nullptr;
}
void* LimitedRealloc(void* block, size_t size)
{
    return std::realloc(block, size);
}
size_t UsableSize(void*)
{
    return 0;
}

class ScalingMemory : public ::testing::Test {
protected:
    // The functions outlive the fixture and gAllowed is used up by then, so leaving them in place
    // would starve the tests that follow.
    void TearDown() override { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }
    void Allow(int n)
    {
        gAllowed = n;
        SetAllocFunctions(LimitedAlloc, std::free, LimitedRealloc, UsableSize);
    }
};

TEST_F(ScalingMemory, FailedAllocationsLeaveNothingBehind)
{
    const Bytes src(5 * 5, 9);
    uint8_t* out = nullptr;
    Allow(0);  // the output itself
    EXPECT_EQ(KZScaling(src.data(), 5, 5, 5, 1, &out, 3, 3, 3, 1, 8, 3), -1012);
    EXPECT_EQ(out, nullptr);
    Allow(1);  // the output, then not the column table: the output goes back
    // out is still null from the first call, so the library must allocate the output itself, and
    // that request uses up the one allowed.
    EXPECT_EQ(KZScaling(src.data(), 5, 5, 5, 1, &out, 3, 3, 3, 1, 8, 3), -1012);
    EXPECT_EQ(out, nullptr);
    Allow(0);  // a caller's buffer stays the caller's
    Bytes mine(9);
    uint8_t* given = mine.data();
    // With a buffer supplied the output needs no request, so the refusal hits working memory
    // instead; the status is the same -1012 and the pointer must come back unchanged.
    EXPECT_EQ(KZScaling(src.data(), 5, 5, 5, 1, &given, 3, 3, 3, 1, 8, 1), -1012);
    EXPECT_EQ(given, mine.data());
}

}  // namespace
