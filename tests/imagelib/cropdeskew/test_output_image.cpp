// The output image: exact copies and quarter turns, a turn by a known angle against a
// float reference, strips split differently, padding and noise, the mask, the
// calibration line and bad columns, in-place output and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/rotation.h"
#include "output_fixture.h"

namespace {

std::vector<uint8_t> Rect(const OutputFixture& f, int x0, int y0, int w, int h)
{
    std::vector<uint8_t> r;
    for (int y = y0; y < y0 + h; ++y) {
        const uint8_t* p = f.line(y) + size_t(x0) * f.channels;
        r.insert(r.end(), p, p + size_t(w) * f.channels);
    }
    return r;
}

TEST(OutputImage, AngleZeroIsAnExactCopyOfTheRectangle)
{
    OutputFixture f(120, 90, 3, SmoothValue);
    f.rect(7, 5, 100, 80);
    ASSERT_EQ(f.run(), 1);
    EXPECT_EQ(f.dst, Rect(f, 7, 5, 100, 80));
    EXPECT_EQ(f.info.IsDocFailedA, 0);
}

TEST(OutputImage, QuarterTurnsEqualTheImageRotation)
{
    // Orientation 90 turns clockwise, that is 270 degrees counter-clockwise.
    for (const auto& [orientation, rotation] : {std::pair{90, 34560}, std::pair{270, 11520}, std::pair{180, 23040}}) {
        SCOPED_TRACE(orientation);
        OutputFixture f(64, 40, 3, SmoothValue);
        f.rect(0, 0, 64, 40, 0, orientation);
        ASSERT_EQ(f.run(), 1);
        uint8_t* turned = nullptr;
        int64_t bpl = 0, w = 0, h = 0;
        ASSERT_EQ(RotateImage(f.strip.data(), &turned, 24, 64, 40, 64 * 3, &bpl, &w, &h, rotation), 0);
        ASSERT_EQ(w, f.out.OutWidth);
        ASSERT_EQ(h, f.out.OutHeight);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(f.dst.data() + size_t(y) * w * 3, turned + y * bpl, size_t(w) * 3)) << y;
        FreeMemory(turned);
    }
}

// RMS difference of a gray output (rectangle at x0, y0 turned by angle) from a
// double-precision bilinear turn, over output pixels from (u0, v0) on; n counts them.
double RmsAgainstFloatTurn(const OutputFixture& f, int x0, int y0, double angle, int u0, int v0, int* n)
{
    const int w = f.out.OutWidth, h = f.out.OutHeight;
    const double a = -angle * 0.01745329, s = std::sin(a), c = std::cos(a);
    auto at = [&](int x, int y) { return double(f.strip[size_t(y) * f.width + x]); };
    double sum = 0;
    *n = 0;
    for (int v = v0; v < h; ++v)
        for (int u = u0; u < w; ++u) {
            const double x = x0 + u, y = y0 + v;
            const double xs = x * c - y * s, ys = x * s + y * c;
            const int ix = int(std::floor(xs)), iy = int(std::floor(ys));
            if (ix < 0 || iy < 0 || ix + 1 >= f.width || iy + 1 >= f.height) continue;
            const double fx = xs - ix, fy = ys - iy;
            const double ref = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                               (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
            const double d = f.dst[size_t(v) * w + u] - ref;
            sum += d * d, ++*n;
        }
    return *n ? std::sqrt(sum / *n) : 0;
}

TEST(OutputImage, KnownAngleTurnFollowsAFloatReference)
{
    OutputFixture f(300, 260, 1, SmoothValue);
    f.rect(20, 20, 240, 200, 3.0);
    ASSERT_EQ(f.run(), 1);
    int n = 0;
    EXPECT_LE(RmsAgainstFloatTurn(f, 20, 20, 3.0, 0, 0, &n), 2.0);
    EXPECT_GT(n, 40000);
}

// A measured angle comes as a float's multiple of a tenth of a degree or as a double's;
// the two turned a page by steps a unit apart, so a page and its transpose, measured
// each way, were sampled apart by a unit a pixel (a level off here and there).
TEST(OutputImage, AnAngleTurnsAlikeAsAFloatOrADouble)
{
    const auto busy = [](int x, int y, int) { return (x * 37 + y * 91 + x * y) & 255; };
    for (const int tenths : {-24, 7, 17, 29}) {
        OutputFixture a(420, 380, 1, busy), b(420, 380, 1, busy);
        a.rect(20, 20, 380, 340, double(float(tenths) * 0.1f));
        b.rect(20, 20, 380, 340, tenths * 0.1);
        ASSERT_EQ(a.run(), 1);
        ASSERT_EQ(b.run(), 1);
        EXPECT_EQ(a.dst, b.dst) << tenths << " tenths";
    }
}

TEST(OutputImage, TurnDoesNotDriftAcrossAPage)
{
    // Sharp lines every 8 pixels; far from the strip's origin a position off by a pixel
    // shows at once.
    OutputFixture f(1700, 1700, 1, [](int x, int y, int) { return (x % 8 == 0 || y % 8 == 0) ? 20 : 230; });
    f.rect(0, 0, 1600, 1600, 2.7);
    ASSERT_EQ(f.run(), 1);
    int n = 0;
    EXPECT_LE(RmsAgainstFloatTurn(f, 0, 0, 2.7, 1300, 1300, &n), 3.0);
    EXPECT_GT(n, 50000);
}

TEST(OutputImage, SamePageSplitIntoDifferentStripsGivesTheSameImage)
{
    OutputFixture whole(160, 200, 3, SmoothValue);
    whole.rect(10, 30, 140, 150, 2.5);
    ASSERT_EQ(whole.run(), 1);
    const std::vector<uint8_t> expected = whole.dst;
    // The same strip origin with its lines split between the strip and the look-ahead lines.
    for (int lines : {200, 120, 31}) {
        SCOPED_TRACE(lines);
        OutputFixture f(160, 200, 3, SmoothValue);
        f.rect(10, 30, 140, 150, 2.5);
        f.keep(nullptr, 0, f.line(lines), 200 - lines);
        ASSERT_EQ(f.run(f.strip.data(), lines), 1);
        EXPECT_EQ(f.dst, expected);
        f.release();
    }
    // Unturned, the first lines may also come as kept lines above a later strip.
    OutputFixture straight(160, 200, 3, SmoothValue);
    straight.rect(10, 30, 140, 150);
    ASSERT_EQ(straight.run(), 1);
    OutputFixture later(160, 200, 3, SmoothValue);
    later.rect(10, 30 - 70, 140, 150);
    later.keep(later.line(0), 70, later.line(150), 50);
    ASSERT_EQ(later.run(later.line(70), 80), 1);
    EXPECT_EQ(later.dst, straight.dst);
    later.release();
}

TEST(OutputImage, EmptyStripIsAllPadding)
{
    OutputFixture f(50, 40, 3, SmoothValue);
    f.rect(0, 0, 50, 40, 1.0);
    f.bg.DoPadColor = 1;
    f.bg.PaddedColorR = 10, f.bg.PaddedColorG = 20, f.bg.PaddedColorB = 30;
    ASSERT_EQ(f.run(nullptr, 40), 1);
    for (size_t i = 0; i < f.dst.size(); i += 3) ASSERT_TRUE(f.dst[i] == 10 && f.dst[i + 1] == 20 && f.dst[i + 2] == 30);
    // Fill mode 0 with a known backing pads with the backing value in every channel.
    f.bg.DoPadColor = 0;
    f.bg.IsBgValidA = 1, f.bg.backgroundValA = 77;
    ASSERT_EQ(f.run(f.strip.data(), 0), 1);
    EXPECT_EQ(f.dst, std::vector<uint8_t>(f.dst.size(), 77));
}

TEST(OutputImage, InPlaceOutputEqualsSeparateBuffers)
{
    OutputFixture f(120, 100, 3, SmoothValue);
    f.rect(5, 8, 110, 80, -2.0);
    ASSERT_EQ(f.run(), 1);
    const std::vector<uint8_t> separate = f.dst;
    ASSERT_EQ(f.run(f.strip.data(), f.height, f.strip.data()), 1);
    // The output's lines, one after the other, begin the strip's buffer.
    EXPECT_EQ(0, std::memcmp(f.strip.data(), separate.data(), separate.size()));
}

TEST(OutputImage, ChannelOrdersAreKeptOrConvertedAndTheFourthByteIsZero)
{
    // Byte positions of red, green, blue and the fourth byte per sequence code.
    const int kPos[6][4] = {{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
    struct Case {
        int srcChannels, srcSeq, dstChannels, dstSeq;
    };
    for (const Case& c : {Case{3, 1, 4, 5}, Case{4, 5, 4, 5}, Case{4, 2, 3, 3}, Case{3, 3, 3, 3}, Case{4, 4, 4, 2}}) {
        SCOPED_TRACE(testing::Message() << c.srcChannels << "/" << c.srcSeq << " -> " << c.dstChannels << "/" << c.dstSeq);
        OutputFixture f(40, 30, c.srcChannels, SmoothValue);
        f.srcSeq = c.srcSeq, f.dstChannels = c.dstChannels, f.dstSeq = c.dstSeq;
        f.rect(-4, 0, 48, 30);  // four padded columns each side
        f.bg.DoPadColor = 1, f.bg.PaddedColorR = 200, f.bg.PaddedColorG = 201, f.bg.PaddedColorB = 202;
        ASSERT_EQ(f.run(), 1);
        const int* in = kPos[c.srcSeq];
        const int* out = kPos[c.dstSeq];
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint8_t* px = f.dst.data() + (size_t(y) * 48 + x) * c.dstChannels;
                if (c.dstChannels == 4) { ASSERT_EQ(px[out[3]], 0); }
                const uint8_t* src = (x < 4 || x >= 44) ? nullptr : f.line(y) + (x - 4) * c.srcChannels;
                for (int k = 0; k < 3; ++k) ASSERT_EQ(px[out[k]], src ? src[in[k]] : 200 + k) << x << "," << y;
            }
    }
}

TEST(OutputImage, MaskMarksPaddingDarkBackingAndDocument)
{
    OutputFixture f(40, 20, 1, [](int x, int, int) { return x < 20 ? 30 : 200; });
    f.bg.IsBgValidA = 1, f.bg.backgroundValA = 35, f.bg.BackgroundLumDiffA = 10;
    f.info.doDetectDocCutCorners = 1;
    f.rect(-2, 0, 44, 20);
    ASSERT_EQ(f.run(), 1);
    ASSERT_NE(f.out.pbyOutMaskROI, nullptr);
    ASSERT_EQ(f.out.nOutMaskROIWidthStep, 44);
    const uint8_t* m = f.out.pbyOutMaskROI;
    EXPECT_EQ(m[0], 0);     // padded
    EXPECT_EQ(m[5], 128);   // near the dark backing
    EXPECT_EQ(m[30], 255);  // document
    EXPECT_EQ(m[43], 0);
}

TEST(OutputImage, CalibrationLineIsToneDownByItsStrength)
{
    // Row marks: row 2 weak (128), row 4 strong; column 6 has strength 2.
    OutputFixture f(16, 8, 1, [](int, int, int) { return 200; });
    std::vector<uint8_t> cal(64, 0);
    f.in.pCalLLOI = cal.data(), f.in.pCalLLOIData = cal.data(), f.in.pCalLLOIExtra = cal.data() + 32;
    f.in.nPOILength = 16, f.in.nScannedHeight = 8;
    cal[2] = 128, cal[4] = 1, cal[32 + 6] = 2;
    f.rect(0, 0, 16, 8);
    ASSERT_EQ(f.run(), 1);
    EXPECT_EQ(f.dst[2 * 16 + 6], 200 - (200 >> 3));
    EXPECT_EQ(f.dst[4 * 16 + 6], 200 - (200 >> 2));
    EXPECT_EQ(f.dst[4 * 16 + 5], 200);
    EXPECT_EQ(f.dst[3 * 16 + 6], 200);
}

TEST(OutputImage, TurnedDocumentReadsBadColumnsFromTheirReplacement)
{
    OutputFixture f(64, 64, 1, [](int x, int, int) { return x == 30 ? 255 : 100; });
    const int32_t pad = 300;
    std::vector<uint16_t> map(64 + 2 * pad);
    for (int x = -pad; x < 64 + pad; ++x) map[x + pad] = uint16_t(std::min(63, std::max(0, x)));
    map[30 + pad] = 29;
    f.in.pPOI = reinterpret_cast<uint8_t*>(map.data());
    f.in.pPOIExtra = reinterpret_cast<uint8_t*>(map.data() + pad);
    f.in.nPOILength = 64;
    f.rect(8, 8, 48, 48, 1.0);  // turned by a degree: the side's column table is used
    ASSERT_EQ(f.run(), 1);
    for (uint8_t v : f.dst) ASSERT_EQ(v, 100);
    // A straight document of the strip's height reads every column as it is.
    f.rect(8, 8, 48, 48, 0.0);
    f.doc.nDocHeight = 64;
    ASSERT_EQ(f.run(), 1);
    EXPECT_EQ(f.dst[22], 255);
}

TEST(OutputImage, NoisePaddingFollowsTheDocumentColour)
{
    // A 1.2-inch page of one colour; the output reaches a quarter inch past its right edge.
    OutputFixture f(360, 360, 3, [](int, int, int k) { return k == 0 ? 180 : k == 1 ? 120 : 60; });
    f.bg.DoPadColor = 2;
    f.rect(0, 0, 435, 360);
    cdcSrand(7);
    ASSERT_EQ(f.run(), 1);
    ASSERT_EQ(f.bg.IsBgColorMeasured, 1);
    const int want[3] = {f.bg.BgColorR, f.bg.BgColorG, f.bg.BgColorB};
    EXPECT_NEAR(want[0], 180, 4);
    EXPECT_NEAR(want[1], 120, 4);
    EXPECT_NEAR(want[2], 60, 4);
    bool varied = false;
    for (int y = 0; y < 360; ++y)
        for (int x = 360; x < 435; ++x)
            for (int k = 0; k < 3; ++k) {
                const int v = f.dst[(size_t(y) * 435 + x) * 3 + k];
                ASSERT_LE(std::abs(v - want[k]), 6);
                varied |= v != want[k];
            }
    EXPECT_TRUE(varied);
    // Under dark-border erosion the fill colour pads, yet the mask is still written.
    f.info.DoErodeDarkBorder = 1;
    f.bg.PaddedColorR = 1;
    ASSERT_EQ(f.run(), 1);
    EXPECT_EQ(f.dst[size_t(400) * 3], 1);
    ASSERT_NE(f.out.pbyOutMaskROI, nullptr);
    EXPECT_EQ(f.out.pbyOutMaskROI[10], 255);
}

TEST(OutputImage, FailuresMarkTheSideAndStillMoveTheBottomPositions)
{
    struct Case {
        const char* name;
        void (*change)(OutputFixture&);
        int result;
    };
    const Case cases[] = {
        {"no output wanted", [](OutputFixture& f) { f.info.IsNoOutput = 1; }, -102},
        {"no output size", [](OutputFixture& f) { f.out.OutHeight = 0; }, -7},
        {"no source width", [](OutputFixture& f) { f.width = 0; }, -2},
        {"three bytes in a four-byte order", [](OutputFixture& f) { f.srcSeq = 2; }, -4},
        {"gray into colour", [](OutputFixture& f) { f.dstChannels = 1, f.dstSeq = 0; }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFixture f(40, 30, 3, SmoothValue);
        f.rect(0, 0, 40, 30);
        f.keep(nullptr, 0, f.line(20), 10);
        f.info.nLastImageBottomPosA = 50, f.info.nLastImageBottomLeftPosA = 45;
        c.change(f);
        EXPECT_EQ(f.run(f.strip.data(), 20), c.result);
        EXPECT_EQ(f.info.IsDocFailedA, 1);
        EXPECT_EQ(f.info.nLastImageBottomPosA, 40);
        EXPECT_EQ(f.info.nLastImageBottomLeftPosA, 35);
        f.release();
    }
    OutputFixture f(40, 30, 1, SmoothValue);
    f.rect(0, 0, 40, 30);
    EXPECT_EQ(cdcGetOutputImage(&f.bg, &f.in, &f.info, &f.doc, &f.out, f.strip.data(), nullptr, 8, 1, 0, 1, 0, 40,
                                30, 40, 40),
              -2);
}

}  // namespace
