/*
 * Each operator slides a small window over an 8-bit plane and writes 255 where its measure of
 * local contrast passes the caller's test. All go through MarkPlane, which gets the output block,
 * walks the positions whose window fits and asks a small function object for the verdict. The two
 * kernel operators add KernelMarks in between, which works out the limit once and compares
 * strictly above it. Marks are only added, so several operators run on the same output block
 * combine their results.
 */
#include "imagelib/toolkit/edge_operators.h"

#include <cstdlib>

#include "imagelib/toolkit/plane_output.h"

namespace {

// A view of the source with no bounds check; the loops in MarkPlane keep the coordinates inside.
// The offset is formed in 64 bits so that a large plane does not overflow it.
struct Window {
    const uint8_t* p;
    int32_t w;
    int32_t at(int32_t x, int32_t y) const { return p[int64_t(y) * w + x]; }
};

// Runs mark(window, x, y) for every output position whose window lies inside the plane:
// `reach` pixels on each side of it (1 for 3 x 3 windows) or the 2 x 2 block from it (0).
template <typename Marks>
ZRResult MarkPlane(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                   ZROwnerTag tag, int32_t reach, Marks marks)
{
    // This runs before the source is read, so its failure ends the call with no marks written.
    const ZRResult r = zrMarkingOutput(pool, source, output, w, h, tag);
    if (r != ZR_SUCCESS) return r;
    const Window s{source, w};
    // The last position is h - 2 for both window sizes, since both read row y + 1. With w = 5, x
    // runs from 1 to 3 for reach 1 and from 0 to 3 for reach 0; a plane too small for one window
    // gets no marks.
    for (int32_t y = reach; y <= h - 2; ++y)
        for (int32_t x = reach; x <= w - 2; ++x)
            if (marks(s, x, y)) (*output)[int64_t(y) * w + x] = 255;
    return ZR_SUCCESS;
}

// The three differences of the 2 x 2 block from (x, y), in their order of test.
template <typename Pass>
bool AnyBlockDifference(const Window& s, int32_t x, int32_t y, Pass pass)
{
    const int32_t a = s.at(x, y), b = s.at(x + 1, y), c = s.at(x, y + 1), d = s.at(x + 1, y + 1);
    // Rows of 10, 10 over 50, 50 give |20 - 100| = 80 for the first test and |60 - 60| = 0 for the
    // other two. The tests stop at the first that passes.
    return pass(std::abs(a + b - c - d)) || pass(std::abs(a + c - b - d)) || pass(std::abs(a + d - b - c));
}

// Keeps the low 16 bits read as signed: 70000 becomes 4464 and 40000 becomes -25536.
int32_t Low16(int32_t v)
{
    return int16_t(uint16_t(uint32_t(v)));
}

// The wrap comes before the absolute value, so a sum of 40000 counts as 25536. The value is
// widened first, so -32768 gives 32768.
int32_t Wrap16(int32_t sum)
{
    return std::abs(int32_t(int16_t(uint16_t(uint32_t(sum)))));
}

// Both factors are cut to 16 bits, so the product is at most 2^30 in size and fits. Threshold 300
// with scale 4 gives 1200.
int32_t Limit(int32_t threshold, int32_t scale)
{
    const int32_t t = Low16(threshold), k = Low16(scale);
    return k == 1 ? t : int32_t(uint32_t(t) * uint32_t(k));
}

// The kernel operators: 255 where strength(window, x, y, kernel) exceeds threshold x scale.
template <typename Strength>
ZRResult KernelMarks(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                     const int16_t* kernel, int32_t scale, int32_t threshold, ZROwnerTag tag, int32_t reach,
                     Strength strength)
{
    if (!kernel) return ZR_ERR_PARAM;
    const int32_t limit = Limit(threshold, scale);
    return MarkPlane(pool, source, w, h, output, tag, reach, [=](const Window& s, int32_t x, int32_t y) {
        return strength(s, x, y, kernel) > limit;
    });
}

}  // namespace

ZRResult zrEdge2x2InRange(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                          int32_t low, int32_t high, ZROwnerTag ownerTag)
{
    return MarkPlane(pool, source, w, h, output, ownerTag, 0, [=](const Window& s, int32_t x, int32_t y) {
        // One difference in the range is enough. With the range 20 to 60, a block whose row
        // difference is 80 is still marked if its column difference is 30.
        return AnyBlockDifference(s, x, y, [=](int32_t d) { return d >= low && d <= high; });
    });
}

ZRResult zrEdge2x2(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                   int32_t threshold, ZROwnerTag ownerTag)
{
    return MarkPlane(pool, source, w, h, output, ownerTag, 0, [=](const Window& s, int32_t x, int32_t y) {
        // The differences are absolute values, so a threshold of 0 or less marks each block.
        return AnyBlockDifference(s, x, y, [=](int32_t d) { return d >= threshold; });
    });
}

ZRResult zrSobelEdge(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                     int32_t threshold, ZROwnerTag ownerTag)
{
    const int32_t t = Low16(threshold);
    // Each gradient is at most 4 x 255 = 1020 in size, so the sum needs no wrapping here. A step
    // from a column of 0 to one of 100 gives gx = -400 and gy = 0, hence 400. A threshold that
    // turns negative in 16 bits, such as 40000, marks all inner pixels.
    return MarkPlane(pool, source, w, h, output, ownerTag, 1, [=](const Window& s, int32_t x, int32_t y) {
        const int32_t gy = s.at(x - 1, y - 1) + 2 * s.at(x, y - 1) + s.at(x + 1, y - 1) -
                           (s.at(x - 1, y + 1) + 2 * s.at(x, y + 1) + s.at(x + 1, y + 1));
        const int32_t gx = s.at(x - 1, y - 1) + 2 * s.at(x - 1, y) + s.at(x - 1, y + 1) -
                           (s.at(x + 1, y - 1) + 2 * s.at(x + 1, y) + s.at(x + 1, y + 1));
        return std::abs(gx) + std::abs(gy) > t;
    });
}

ZRResult zrEdgeKernel3x3(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                         const int16_t* kernel, int32_t scale, int32_t threshold, ZROwnerTag ownerTag)
{
    return KernelMarks(pool, source, w, h, output, kernel, scale, threshold, ownerTag, 1,
                       [](const Window& s, int32_t x, int32_t y, const int16_t* k) {
                           const int32_t tl = s.at(x - 1, y - 1), tc = s.at(x, y - 1), tr = s.at(x + 1, y - 1);
                           const int32_t ml = s.at(x - 1, y), mr = s.at(x + 1, y);
                           const int32_t bl = s.at(x - 1, y + 1), bc = s.at(x, y + 1), br = s.at(x + 1, y + 1);
                           const int32_t j = k[0] * tl + k[2] * tr + k[3] * ml + k[5] * mr + k[6] * bl + k[8] * br;
                           const int32_t kk = k[0] * tl + k[1] * tc + k[2] * tr + k[6] * bl + k[7] * bc + k[8] * br;
                           // Each sum is wrapped by itself before the two are added, so their
                           // total can reach 65536 but not wrap again.
                           return Wrap16(j) + Wrap16(kk);
                       });
}

ZRResult zrEdgeKernel2x2(int32_t pool, const uint8_t* source, int32_t w, int32_t h, uint8_t** output,
                         const int16_t* kernel, int32_t scale, int32_t threshold, ZROwnerTag ownerTag)
{
    return KernelMarks(pool, source, w, h, output, kernel, scale, threshold, ownerTag, 0,
                       [](const Window& s, int32_t x, int32_t y, const int16_t* k) {
                           // The kernel 1, 1, -1, -1 gives the row difference of zrEdge2x2, but
                           // here the value must exceed the limit, not just reach it.
                           return Wrap16(k[0] * s.at(x, y) + k[1] * s.at(x + 1, y) + k[2] * s.at(x, y + 1) +
                                         k[3] * s.at(x + 1, y + 1));
                       });
}
