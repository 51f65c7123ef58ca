// The 100-dpi sample images: sizes, the sampling grid, the colour weights, strip-size
// invariance against an independent integer reference, and argument failures. Buffers
// are exact-size so ASan sees any read or write past a row or plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/sample_resize.h"
#include "imagelib/cropdeskew/ycc_tables.h"
#include "tests/imagelib/cropdeskew/strip_sampler.h"

namespace {

// Checks the resizers on small synthetic pixel buffers by exact values, not by eye. Most image
// cases ask cdcGetResizeInfo for the sample's width and height, allocate planes of just that size
// and pass the same numbers and factors to a resizer, so the two calls must agree on the grid.
// Colour results are compared with ColourPage and Reference, which redo the arithmetic in plain
// integers on the whole page. Return codes carry the outcome: 1 is success and negative values are
// refusals. The failure case pre-fills its planes so that a stray write shows.
TEST(SampleResize, SizesFromTheScaleFactors)
{
    struct Case {
        int32_t w, h, carried;
        float xs, ys;
        int32_t rc, sw, sh, origin;
    };
    // Sizes are the floor of length over factor, less one if the last sample would lack a right or
    // lower neighbour: 2480 / 3 gives 826, while 100 / 1 gives 99. The last column is the row
    // where the carried lines end and is not a plain ceiling: 40 lines at factor 3 give 14, 8 at
    // factor 4 give 3, and 3 at factor 4 give 0.
    const Case cases[] = {
        {2480, 240, 40, 3.0f, 3.0f, 1, 826, 80, 14},  // 300 dpi strip of 200 lines with 40 carried
        {1240, 240, 0, 1.5f, 3.0f, 1, 826, 80, 0},    // 150 dpi across
        {100, 50, 0, 1.0f, 1.0f, 1, 99, 49, 0},       // factor 1 keeps a right and lower neighbour
        {100, 50, 8, 1.0f, 4.0f, 1, 99, 12, 3},
        {100, 50, 3, 1.0f, 4.0f, 1, 99, 12, 0},
        {2, 1, 0, 3.0f, 3.0f, -7, 0, 0, 0},           // nothing to sample: sizes still written
        {2000000000, 4, 0, 1.0f, 4.0f, 1, 1999999999, 1, 0},  // counts near the 32-bit limit
        {1000000000, 240, 0, 0.25f, 3.0f, -2, -1, -1, -1},     // 4e9 samples: refused, nothing written
        {2480, 240, 2000000000, 3.0f, 0.01f, -2, -1, -1, -1},  // carried rows beyond 32 bits
        {2480, 240, 0, 3.0e6f, 3.0f, -2, -1, -1, -1},          // a factor the grid cannot hold
    };
    for (const Case& c : cases) {
        // Start at -1, which no accepted size equals, so a refused call (-2) can be seen to leave
        // the outputs unwritten, while the -7 case must overwrite them with 0.
        int32_t sw = -1, sh = -1, origin = -1;
        EXPECT_EQ(cdcGetResizeInfo(c.w, c.h, c.carried, &sw, &sh, &origin, c.xs, c.ys), c.rc) << c.w;
        EXPECT_EQ(sw, c.sw) << c.w;
        EXPECT_EQ(sh, c.sh) << c.w;
        EXPECT_EQ(origin, c.origin) << c.w;
    }
    int32_t sw = -1, sh = -1;
    // The origin pointer is optional. In the next call 2480 / 0.001 is 2,480,000 columns, which
    // fits 32 bits, so it is the factor that is refused and not the count.
    EXPECT_EQ(cdcGetResizeInfo(2480, 240, 40, &sw, &sh, nullptr, 3.0f, 3.0f), 1);
    EXPECT_EQ(cdcGetResizeInfo(2480, 240, 40, &sw, &sh, nullptr, 0.001f, 3.0f), -2);
}

// A one-line-pair source whose value is ten times the column reads back the columns the
// grid picks: 150 dpi steps 1.5 pixels in 1/4096 units.
TEST(SampleResize, FractionalGridPicksColumns)
{
    const int32_t w = 20, h = 4;
    std::vector<uint8_t> src(size_t(w) * h);
    // The rows are identical, so only the choice of column can change a sample; the largest value,
    // 190, still fits a byte.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) src[size_t(y) * w + x] = uint8_t(10 * x);
    int32_t sw = 0, sh = 0;
    ASSERT_EQ(cdcGetResizeInfo(w, h, 0, &sw, &sh, nullptr, 1.5f, 1.5f), 1);
    std::vector<uint8_t> org(size_t(sw) * sh), lum(org.size());
    ASSERT_EQ(cdcResizeFromTwoInputs(0, nullptr, src.data(), nullptr, org.data(), lum.data(), 1.5f, 1.5f, nullptr,
                                     nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, 8, 1, 0, w, 0, h, w, sw,
                                     sh, sw, 100),
              1);
    // Column j is floor(1.5 j): the step is 6144 / 4096, so j = 3 gives 18432 >> 12 = 4. The exact
    // multiples of ten also show that the right neighbour is not averaged in with this call's flag
    // of 1; it would add 5.
    const int expected[] = {0, 1, 3, 4, 6, 7, 9, 10, 12};
    for (int j = 0; j < 9; ++j) EXPECT_EQ(org[j], 10 * expected[j]) << j;
}

TEST(SampleResize, ColourWeightsAndChromaLimit)
{
    const CdcYccTables rgb(CdcPixelLayout{3, 0, 1, 2});
    const uint8_t white[3] = {255, 255, 255}, blue[3] = {0, 0, 255};
    // The luminance weights sum to 1023, not 1024, so white gives 260865 >> 10 = 254. For blue,
    // -82 × 255 = -20910 shifts down to -21, since the shift rounds towards minus infinity.
    EXPECT_EQ(rgb.y(white), 254);
    EXPECT_EQ(rgb.cb(blue), 127);
    EXPECT_EQ(rgb.cr(blue), -21);
    const CdcYccTables bgr(CdcPixelLayout{4, 2, 1, 0});
    // Blue comes first in this layout, and the fourth byte, 9, must not affect the result.
    const uint8_t blueBgrx[4] = {255, 0, 0, 9};
    EXPECT_EQ(bgr.cb(blueBgrx), 127);

    const uint8_t* sqrtTable = cdcSqrtTable();
    // The root is truncated: 127² + 21² = 16570, whose root is about 128.7. Above 182 the result
    // is held at 182.
    EXPECT_EQ(cdcChromaMagnitude(sqrtTable, 127, -21), 128);
    EXPECT_EQ(cdcChromaMagnitude(sqrtTable, 181, 0), 181);
    EXPECT_EQ(cdcChromaMagnitude(sqrtTable, 182, 0), 182);
    EXPECT_EQ(cdcChromaMagnitude(sqrtTable, 183, 0), 182);
    EXPECT_EQ(cdcChromaMagnitude(sqrtTable, 300, 300), 182);

    // A blue page with a large white-balance offset: the chroma plane holds 182.
    const int32_t w = 9, h = 9;
    std::vector<uint8_t> src(size_t(w) * h * 3);
    for (size_t i = 0; i < src.size(); i += 3) src[i + 2] = 255;
    int32_t sw = 0, sh = 0;
    ASSERT_EQ(cdcGetResizeInfo(w, h, 0, &sw, &sh, nullptr, 3.0f, 3.0f), 1);
    std::vector<uint8_t> org(size_t(sw) * sh), chr(org.size());
    // The offset of 100 raises blue's 127 to 227, and with -21 the magnitude is about 228, well
    // past the limit. Both luminance pointers name one buffer, which holds plain luminance here
    // because no compensation is passed.
    ASSERT_EQ(cdcResizeFromTwoInputs(1, nullptr, src.data(), nullptr, org.data(), org.data(), 3.0f, 3.0f, chr.data(),
                                     nullptr, 0, nullptr, nullptr, nullptr, nullptr, 100, 0, 8, 3, 1, w, 0, h, w * 3,
                                     sw, sh, sw, 100),
              1);
    EXPECT_EQ(chr, std::vector<uint8_t>(chr.size(), 182));
    EXPECT_EQ(org, std::vector<uint8_t>(org.size(), 28));  // (116 × 255) >> 10
}

// A colour page with texture, seen through an independent integer reference.
struct ColourPage {
    // The order of declaration matters: px is sized from step, so step must be initialised first.
    // Rows end in five padding bytes, so code that takes width × 3 for the step reads the wrong
    // pixels from the second row on.
    int32_t w, h, step;
    std::vector<uint8_t> px;
    ColourPage(int32_t width, int32_t height) : w(width), h(height), step(width * 3 + 5), px(size_t(step) * height)
    {
        uint32_t salt = 7;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // A fixed start value makes the page the same on each run. Unsigned wrap-around is
                // intended, and the top byte is used because the low bits of such a generator
                // repeat quickly.
                salt = salt * 1664525u + 1013904223u;
                uint8_t* p = &px[size_t(y) * step + size_t(x) * 3];
                p[0] = uint8_t((x * 7 + y) & 255);
                p[1] = uint8_t(salt >> 24);
                p[2] = uint8_t((y * 3) ^ x);
            }
    }
    const uint8_t* at(int32_t y, int32_t x) const { return &px[size_t(y) * step + size_t(x) * 3]; }
};

int32_t RefY(const uint8_t* p) { return (306 * p[0] + 601 * p[1] + 116 * p[2]) >> 10; }
// These weights sum to zero, so a gray pixel gives exactly 0. Negative sums round down, as in the
// tables under test, so a division in place of the shift would differ by one.
int32_t RefCb(const uint8_t* p) { return (-172 * p[0] - 338 * p[1] + 510 * p[2]) >> 10; }
int32_t RefCr(const uint8_t* p) { return (512 * p[0] - 429 * p[1] - 82 * p[2]) >> 10; }

// Works only for whole factors k and has no notion of strips. The neighbour correction to the
// sizes takes effect only at k = 1; from k = 2 the last block always fits, as with 1001 columns at
// 3: 333 samples, the last at column 996.
SamplePlanes Reference(const ColourPage& page, int32_t k, const std::vector<int32_t>& comp, int32_t cbStep)
{
    SamplePlanes r;
    r.width = int32_t(page.w / k);
    if ((r.width - 1) * k >= page.w - 1) --r.width;
    r.height = int32_t(page.h / k);
    if ((r.height - 1) * k >= page.h - 1) --r.height;
    for (int32_t i = 0; i < r.height; ++i)
        for (int32_t j = 0; j < r.width; ++j) {
            const int32_t y = i * k, x = j * k;
            const int32_t s = RefY(page.at(y, x + 1)) + RefY(page.at(y, x)) + RefY(page.at(y + 1, x)) +
                              RefY(page.at(y + 1, x + 1));
            r.org.push_back(uint8_t(s >> 2));
            // Each column supplies two of the block's four pixels, so its compensation counts
            // twice before the division by 4. The plain plane above needs no clamp, as four lumas
            // of at most 254 average to at most 254.
            r.lum.push_back(uint8_t(std::clamp((s + 2 * (comp[x] + comp[x + 1])) >> 2, 0, 255)));
            // Chrominance takes only the left column of the block, two pixels one above the other.
            // The offset is doubled because the sum is then halved.
            const int32_t cb = (RefCb(page.at(y, x)) + RefCb(page.at(y + 1, x)) + 2 * cbStep) >> 1;
            const int32_t cr = (RefCr(page.at(y, x)) + RefCr(page.at(y + 1, x))) >> 1;
            r.chr.push_back(uint8_t(std::min(int32_t(std::sqrt(double(cb * cb + cr * cr))), 182)));
        }
    return r;
}

TEST(SampleResize, StripSizesGiveThePagesOwnPlanes)
{
    for (const int32_t width : {1001, 998}) {  // odd and even widths
        const ColourPage page(width, 700);
        std::vector<int32_t> comp(static_cast<size_t>(width), 0);
        for (int32_t x = 0; x < width; ++x) comp[x] = (x % 13) * 9 - 40;  // drives both clamps
        // 300 dpi against the 100-dpi sample is the factor 3 given to Reference; the chrominance
        // offset 11 must match too.
        const PageView view{page.px.data(), width, page.h, page.step, 3, 1, 300, 300};
        const SamplePlanes expected = Reference(page, 3, comp, 11);
        // Neither 1, 128 nor 512 is a multiple of 3, so the grid's phase must carry over from
        // strip to strip, and some line pairs straddle a seam. 700 is the whole page in one call.
        for (const int32_t lines : {1, 128, 512, 700}) {
            const SamplePlanes got = SampleInStrips(view, lines, comp.data(), true, 11, 0);
            EXPECT_TRUE(got == expected) << width << " in strips of " << lines << ": " << got.width << "x"
                                         << got.height << " against " << expected.width << "x" << expected.height;
        }
    }
}

TEST(SampleResize, CarriedLinesAndSharedPlanes)
{
    // Three carried lines without a pointer repeat the strip's first line.
    const int32_t w = 12, h = 6;
    std::vector<uint8_t> src(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) src[size_t(y) * w + x] = uint8_t(40 * y + x);
    int32_t sw = 0, sh = 0;
    // The height counts carried and new lines together: 9 lines at factor 1 give 8 rows, and 12
    // columns give 11.
    ASSERT_EQ(cdcGetResizeInfo(w, h + 3, 3, &sw, &sh, nullptr, 1.0f, 1.0f), 1);
    std::vector<uint8_t> org(size_t(sw) * sh), lum(org.size());
    std::vector<int32_t> comp(size_t(w), 8);
    ASSERT_EQ(cdcResizeFromTwoInputs(0, nullptr, src.data(), nullptr, org.data(), lum.data(), 1.0f, 1.0f, nullptr,
                                     comp.data(), 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 8, 1, 0, w, 3, h, w,
                                     sw, sh, sw, 100),
              1);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(org[size_t(r) * sw], 0) << r;  // (0 + 1 + 0 + 1) >> 2
    EXPECT_EQ(org[size_t(3) * sw], (0 + 1 + 40 + 41) >> 2);
    EXPECT_EQ(lum[size_t(3) * sw], (0 + 1 + 40 + 41 + 32) >> 2);

    // One buffer for both planes keeps the compensated values; a gray source with the
    // chrominance flag and no chrominance plane is no error.
    std::vector<uint8_t> both(org.size());
    ASSERT_EQ(cdcResizeFromTwoInputs(1, nullptr, src.data(), nullptr, both.data(), both.data(), 1.0f, 1.0f, nullptr,
                                     comp.data(), 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 8, 1, 0, w, 3, h, w,
                                     sw, sh, sw, 100),
              1);
    // Had the plain average been written last, row 3 would start with 20 instead of the
    // compensated 28.
    EXPECT_EQ(both, lum);
}

TEST(SampleResize, LinePairProfilesFollowTheColumnMap)
{
    const int32_t w = 12, h = 4;
    std::vector<uint8_t> src(size_t(w) * h, 100);
    std::vector<uint16_t> map(size_t(w) + 16);
    // The 16 entries beyond the width repeat the last column, so a lookup past the row's end still
    // names a real pixel.
    for (int32_t x = 0; x < int32_t(map.size()); ++x) map[x] = uint16_t(std::min(x, w - 1));
    map[4] = 5;  // a bad column read from its right neighbour
    std::vector<int32_t> line(w), lineCom(w);
    for (int32_t x = 0; x < w; ++x) line[x] = x, lineCom[x] = 100 + x;
    int32_t sw = 0, sh = 0;
    ASSERT_EQ(cdcGetResizeInfo(w, h, 0, &sw, &sh, nullptr, 2.0f, 2.0f), 1);
    std::vector<uint8_t> org(size_t(sw) * sh);
    std::vector<int32_t> smp(sw), smpCom(sw);
    ASSERT_EQ(cdcResizeFromTwoInputs(0, nullptr, src.data(), map.data(), org.data(), org.data(), 2.0f, 2.0f, nullptr,
                                     nullptr, 1, line.data(), smp.data(), lineCom.data(), smpCom.data(), 0, 0, 8, 1,
                                     0, w, 0, h, w, sw, sh, sw, 100),
              1);
    // Factor 2 picks columns 0, 2, 4, 6, 8 and 10, and the map turns 4 into 5. Both profiles go
    // through the same map, hence 105 in the second.
    EXPECT_EQ(smp, (std::vector<int32_t>{0, 2, 5, 6, 8, 10}));
    EXPECT_EQ(smpCom[2], 105);
}

TEST(SampleResize, SingleImageResizers)
{
    const ColourPage page(31, 20);
    int32_t sw = 0, sh = 0;
    ASSERT_EQ(cdcGetResizeInfo(page.w, page.h, 0, &sw, &sh, nullptr, 3.0f, 3.0f), 1);
    const std::vector<int32_t> noComp(size_t(page.w), 0);
    const SamplePlanes ref = Reference(page, 3, noComp, 5);
    std::vector<uint8_t> lum(size_t(sw) * sh), rgb(size_t(sw) * sh * 3), chr(size_t(sw) * sh, 77);
    ASSERT_EQ(cdcResize(page.px.data(), nullptr, lum.data(), 8, 3, 1, 3.0f, 3.0f, page.w, page.h, page.step, sw, sh,
                        sw, 100),
              1);
    // With zero compensation the single-image result is the reference's plain average.
    EXPECT_EQ(lum, ref.org);
    ASSERT_EQ(cdcResizeRGB(page.px.data(), nullptr, rgb.data(), 8, 3, 1, 3.0f, 3.0f, page.w, page.h, page.step, sw,
                           sh, sw * 3, 100),
              1);
    const uint8_t* p00 = page.at(3, 3);
    const uint8_t* p11 = page.at(4, 4);
    // Sample (1, 1) at factor 3 starts at pixel (3, 3) and covers the block to (4, 4); each
    // channel is averaged by itself. The output row is sw × 3 bytes, so this index is that
    // sample's first channel.
    EXPECT_EQ(rgb[size_t(sw) * 3 + 3], (p00[0] + page.at(3, 4)[0] + page.at(4, 3)[0] + p11[0]) >> 2);
    // Single pixels with the offsets added, no halving.
    ASSERT_EQ(cdcResizeChrominance(page.px.data(), nullptr, chr.data(), 5, -3, 8, 3.0f, 3.0f, 3, 1, page.w, page.h,
                                   page.step, sw, sh, sw, 100),
              1);
    const int32_t cb = RefCb(page.at(3, 3)) + 5, cr = RefCr(page.at(3, 3)) - 3;
    EXPECT_EQ(chr[size_t(sw) + 1], std::min(int32_t(std::sqrt(double(cb * cb + cr * cr))), 182));
    // A gray source has no chrominance: the plane stays as it was.
    std::vector<uint8_t> untouched(chr.size(), 77);
    // The finished luminance plane serves as a gray source; at factor 1 its sample is one column
    // and one row smaller, while the pitch stays sw.
    EXPECT_EQ(cdcResizeChrominance(lum.data(), nullptr, untouched.data(), 0, 0, 8, 1.0f, 1.0f, 1, 0, sw, sh, sw, sw - 1,
                                   sh - 1, sw, 100),
              1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(chr.size(), 77));
}

TEST(SampleResize, FailuresLeaveThePlanesAlone)
{
    const ColourPage page(31, 20);
    // The sizes a 31 × 20 page has at factor 3, written out so that the refusals below depend on
    // the varied argument alone.
    const int32_t sw = 10, sh = 6;
    std::vector<uint8_t> org(size_t(sw) * sh, 9), lum(org.size(), 9);
    auto call = [&](int32_t channels, int32_t seq, uint8_t* chr, int32_t pitch, int32_t step) {
        return cdcResizeFromTwoInputs(1, nullptr, page.px.data(), nullptr, org.data(), lum.data(), 3.0f, 3.0f, chr,
                                      nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 8, channels, seq, page.w,
                                      0, page.h, step, sw, sh, pitch, 100);
    };
    std::vector<uint8_t> chr(org.size(), 9);
    EXPECT_EQ(call(3, 1, nullptr, sw, page.step), -2);     // colour without a chrominance plane
    EXPECT_EQ(call(3, 1, chr.data(), 0, page.step), -2);   // no pitch
    EXPECT_EQ(call(2, 1, chr.data(), sw, page.step), -2);  // two channels
    EXPECT_EQ(call(3, 4, chr.data(), sw, page.step), -4);  // a four-byte sequence on three bytes
    // A row of 31 three-byte pixels needs 93 bytes.
    EXPECT_EQ(call(3, 1, chr.data(), sw, 40), -2);         // rows shorter than their pixels
    cdcFailWorkAllocation(1);
    EXPECT_EQ(call(3, 1, chr.data(), sw, page.step), -9);
    // The forced failure stays on until cleared, so this must run even if the check above fails;
    // an ASSERT there would return first and leave it set for later tests.
    cdcFailWorkAllocation(0);
    // Checked once after all the calls, so a write by any one of the refused calls shows here.
    EXPECT_EQ(org, std::vector<uint8_t>(org.size(), 9));
    EXPECT_EQ(lum, std::vector<uint8_t>(lum.size(), 9));
    EXPECT_EQ(chr, std::vector<uint8_t>(chr.size(), 9));
}

}  // namespace
