// The kit's iterated 3 x 3 smoothing: element types, the 32-bit wrap, output modes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_smoothing.h"

namespace {

using Values = std::vector<int64_t>;

// T has to be the element type that the type code names, since the kit is handed only a pointer
// and the code. The null last argument asks for smoothing in place, so m holds the result when the
// call returns.
template <typename T>
Values SmoothAs(const Values& in, int w, int h, int passes, int type, int* result)
{
    std::vector<T> m(in.begin(), in.end());
    *result = ikSmooth3x3(m.data(), w, h, passes, type, nullptr);
    // Widening keeps the sign of a signed T and zero-extends a narrower unsigned one. A uint64
    // with all its bits set comes back as -1, which is how the table below writes it.
    return Values(m.begin(), m.end());
}

// Smooths in place with the element type's own width; elements come back as int64.
Values Smooth(const Values& in, int w, int h, int passes, int type, int* result)
{
    switch (type) {
    case kIkInt8: return SmoothAs<int8_t>(in, w, h, passes, type, result);
    case kIkInt16: return SmoothAs<int16_t>(in, w, h, passes, type, result);
    case kIkInt32: return SmoothAs<int32_t>(in, w, h, passes, type, result);
    case kIkInt64: return SmoothAs<int64_t>(in, w, h, passes, type, result);
    case kIkUnsigned | kIkInt8: return SmoothAs<uint8_t>(in, w, h, passes, type, result);
    case kIkUnsigned | kIkInt16: return SmoothAs<uint16_t>(in, w, h, passes, type, result);
    case kIkUnsigned | kIkInt32: return SmoothAs<uint32_t>(in, w, h, passes, type, result);
    // Any code not listed above lands here too, so a new element type needs its own case or it is
    // smoothed as 8-byte elements.
    default: return SmoothAs<uint64_t>(in, w, h, passes, type, result);
    }
}

// The round brackets choose the count-and-value constructor; braces would mean a list of two
// elements.
Values Fill(int n, int64_t v)
{
    return Values(size_t(n), v);
}

// Expected values of the 4 x 5 matrix come from scipy.ndimage.convolve with the weights
// [[1,2,1],[2,4,2],[1,2,1]] and zero outside, the sums wrapped to int32, divided by 16
// (floor) inside, 12 on the edges and 9 in the corners (both truncating).
const Values kMixed = {2000000000, -7, 123456789, -2000000000, 5,
                       -1, 1900000000, 33, -150000000, 1999999999,
                       77, -2147483648LL, 2147483647, 8, -9,
                       1000000000, 1000000000, -1000000000, 13, 0};

TEST(MatrixSmoothing, IntegerTypes)
{
    // With every weight inside the matrix the sum is 2^28 * 16 = 2^32, which wraps to 0. On an
    // edge 3221225472 wraps to -1073741824, and / 12 gives -89478485; in a corner 2415919104 wraps
    // to -1879048192, and / 9 gives -208783132.
    const int64_t e = -89478485, c = -208783132;  // 2^28 * 12 and * 9 wrap negative
    // Small cases can be checked by hand. The first uint8 corner is (4*10 + 2*20 + 2*30 + 40) / 9
    // = 20. The int8 dip gives -4 / 16, floored to -1 inside, while -2 / 12 and -1 / 9 truncate to
    // 0 around it. For uint32, 0x80000000 * 9 wraps to -2147483648, and / 9 gives -238609294,
    // stored as 4056358002.
    struct {
        const char* name;
        int type, w, h, passes;
        Values in, expected;
    } cases[] = {
        {"int32 against scipy, 1 pass", kIkInt32, 5, 4, 1, kMixed,
         {145562821, -45251750, -146347732, -146509923, -16666664, 113129099, -63372583,
          -25035622, 104433782, 117086058, 50419417, 94064555, 46875005, 43750004, -37080608,
          -49161198, 154376369, 12290306, 12290308, 1}},
        {"int32 against scipy, 3 passes", kIkInt32, 5, 4, 3, kMixed,
         {43237425, -2475430, -39672766, -26585058, -2023093, 45739255, 16815486, -5680641,
          3131075, 17670409, 47984070, 41761289, 31420313, 24594296, 22434628, 47373322,
          53211465, 44632460, 24092917, 11948211}},
        {"int32 2^28 wraps", kIkInt32, 4, 3, 1, Fill(12, 1 << 28), {c, e, e, c, e, 0, 0, e, c, e, e, c}},
        {"int8 dip floors inside", kIkInt8, 3, 3, 1, {0, 0, 0, 0, -1, 0, 0, 0, 0}, {0, 0, 0, 0, -1, 0, 0, 0, 0}},
        {"uint8 2x2 corners only", kIkUnsigned | kIkInt8, 2, 2, 1, {10, 20, 30, 40}, {20, 23, 26, 30}},
        {"int16 constant", kIkInt16, 3, 4, 5, Fill(12, -300), Fill(12, -300)},
        {"int64 low word", kIkInt64, 3, 2, 1, Fill(6, (int64_t(7) << 32) - 4), Fill(6, -4)},
        {"uint32 read signed", kIkUnsigned | kIkInt32, 3, 3, 1, Fill(9, 0x80000000LL),
         {4056358002, 0, 4056358002, 0, 0, 0, 4056358002, 0, 4056358002}},
        {"uint64 -1 fills the high word", kIkUnsigned | kIkInt64, 2, 3, 1, Fill(6, 0xFFFFFFFFLL), Fill(6, -1)},
        {"uint64 keeps the low word", kIkUnsigned | kIkInt64, 3, 3, 2, Fill(9, (int64_t(1) << 32) + 5), Fill(9, 5)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts at a value other than 0, so that the 0 expected below has to come from the call.
        int result = 1;
        EXPECT_EQ(Smooth(k.in, k.w, k.h, k.passes, k.type, &result), k.expected);
        EXPECT_EQ(result, 0);
    }
}

TEST(MatrixSmoothing, FloatsComeBackWhole)
{
    std::vector<float> f(12, 1.7f);
    ASSERT_EQ(ikSmooth3x3(f.data(), 4, 3, 1, kIkFloat, nullptr), 0);
    EXPECT_EQ(f, std::vector<float>(12, 1.0f));
    // Only the return value is checked for this matrix: 1e300 fits no integer type, so the cells
    // it touches have no value to hold the kit to.
    std::vector<double> d = {-2.5, -2.5, -2.5, -2.5, 1e300, -2.5};
    ASSERT_EQ(ikSmooth3x3(d.data(), 3, 2, 1, kIkDouble, nullptr), 0);  // no trap out of range
    // A constant matrix should keep its value, so -2 in place of -2.5 shows the fraction cut
    // towards zero, where a floor would give -3. At 2 x 3 there are only corners and edges, no
    // inside cell.
    d.assign(6, -2.5);
    ASSERT_EQ(ikSmooth3x3(d.data(), 2, 3, 1, kIkDouble, nullptr), 0);
    EXPECT_EQ(d, std::vector<double>(6, -2.0));
}

// One pass at a time in place: the reference for the longer runs.
std::vector<int32_t> Passes(std::vector<int32_t> m, int n)
{
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. With n = 0 the input comes back as it was.
    for (int i = 0; i < n; ++i) EXPECT_EQ(ikSmooth3x3(m.data(), 5, 4, 1, kIkInt32, nullptr), 0);
    return m;
}

TEST(MatrixSmoothing, OutputModes)
{
    const std::vector<int32_t> input(kMixed.begin(), kMixed.end());
    // The modes differ in the last argument: no address at all, an address holding the matrix
    // itself, one holding another buffer, and one holding null, which asks the kit to allocate.
    enum Mode { kInPlace, kOutIsMatrix, kSeparate, kNewBuffer };
    for (Mode mode : {kInPlace, kOutIsMatrix, kSeparate, kNewBuffer}) {
        for (int passes : {0, 1, 2, 3, 4, -1, -2, -3}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", passes " << passes);
            // A pass count of zero or less runs only its lowest bit: -1 and -3 act as one pass, 0
            // and -2 as none.
            const int n = passes > 0 ? passes : passes & 1;
            std::vector<int32_t> m = input, separate(input.size(), 99);
            // The in-place and new-buffer modes both get null here; the call below tells them
            // apart by whether it passes the address of out.
            int32_t* target = mode == kOutIsMatrix ? m.data() : mode == kSeparate ? separate.data() : nullptr;
            void* out = target;
            ASSERT_EQ(ikSmooth3x3(m.data(), 5, 4, passes, kIkInt32, mode == kInPlace ? nullptr : &out), 0);
            std::vector<int32_t> result = m;
            if (mode == kSeparate) result = separate;
            if (mode == kNewBuffer) {
                ASSERT_NE(out, nullptr);
                const int32_t* block = static_cast<int32_t*>(out);
                // The block belongs to the caller once the kit hands it out, so it is copied
                // before it is freed.
                result.assign(block, block + input.size());
                FreeMemory(out);
            }
            EXPECT_EQ(result, Passes(input, n));
            // The input is the result in place, untouched beside a separate output, and
            // the even-pass half of the work when a new buffer is handed out.
            const int inputPasses = mode == kSeparate ? 0 : mode == kNewBuffer ? n / 2 * 2 : n;
            // With a new buffer, 3 passes leave the input as 2 passes would, and 1 pass leaves it
            // untouched.
            EXPECT_EQ(m, Passes(input, inputPasses));
        }
    }
}

TEST(MatrixSmoothing, Refusals)
{
    // The first three rows pair a refused type code with a size that is accepted elsewhere; the
    // others pair a valid type with a width or height below 2.
    struct {
        int type, w, h;
    } cases[] = {{7, 3, 3},      {kIkUnsigned | 5, 3, 3}, {0, 3, 3},      {kIkInt32, 1, 5},
                 {kIkInt32, 5, 1}, {kIkInt32, 0, 0},        {kIkInt8, -2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.w << "x" << c.h);
        // Sixteen int64 are more than the largest case could touch, so a write by a call that
        // should refuse shows up as a changed element and stays within the vector.
        std::vector<int64_t> m(16, 1234);
        void* out = nullptr;
        EXPECT_EQ(ikSmooth3x3(m.data(), c.w, c.h, 1, c.type, &out), -4003);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(m, std::vector<int64_t>(16, 1234));
    }
}

}  // namespace
