// Outputs of the crop engine pinned: a textured sheet fed through the strip and output
// entries in several strip heights, formats, fills and orientations, and the output
// producer turning a busy strip by several angles. Faster inner loops must not change a
// single byte or a reported size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cropdeskew/output_fixture.h"
#include "tests/imagelib/cropdeskew/strip_call.h"

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(int64_t v) { add(reinterpret_cast<const uint8_t*>(&v), sizeof v); }
};

// A 100-dpi side of `bytes` bytes a pixel: a dark backing, a 7 x 10 inch sheet turned
// by two degrees about its centre, with tinted ink and sensor noise.
struct TexturedSide {
    static constexpr int kWidth = 830, kHeight = 1170, kDpi = 100;
    int bytes;
    std::vector<uint8_t> px;

    explicit TexturedSide(int pixelBytes) : bytes(pixelBytes), px(size_t(kWidth) * kHeight * size_t(pixelBytes))
    {
        const double a = 2.0 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
        uint32_t noise = 77;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int n = int(noise >> 29);
                const double dx = x - 415.0, dy = y - 600.0, u = dx * c + dy * s, v = -dx * s + dy * c;
                const bool sheet = std::fabs(u) <= 350 && std::fabs(v) <= 500;
                const bool ink = sheet && ((int(u + 400) / 5 + int(v + 600) / 9) % 13 == 0);
                const int level = (sheet ? (ink ? 60 : 226) : 22) + n;
                uint8_t* p = &px[(size_t(y) * kWidth + x) * size_t(bytes)];
                p[0] = uint8_t(level);
                if (bytes > 1) p[1] = uint8_t(level - (ink ? 20 : 0)), p[2] = uint8_t(level + (ink ? 35 : 0));
                if (bytes > 3) p[3] = uint8_t(x);
            }
    }
    int64_t step() const { return int64_t(kWidth) * bytes; }
};

struct SideCase {
    const char* what;
    int bytes, srcSeq, dstSeq, padded, switchBg, orientation;
    uint64_t sum;
};

// The side through the entries as a feeder delivers it in strips of `strip` lines: each
// strip joins the lines already held and the detection looks at all of them; once the
// side is complete, one output read takes it. The checksum covers every output byte and
// every reported number, the image sum the output bytes alone.
struct SideRun {
    uint64_t sum, image;
};

SideRun RunSide(const TexturedSide& side, const SideCase& c, int strip)
{
    cdcResetCDC();
    Fnv sum, image;
    StripCall call;
    call.src = side.px.data();
    call.paddedColour = c.padded, call.switchBg = c.switchBg;
    call.bits = 8 * c.bytes, call.seq = c.srcSeq;
    call.width = TexturedSide::kWidth, call.bytesPerLine = side.step();
    call.xDpi = call.yDpi = TexturedSide::kDpi;
    call.unit = 100;
    call.orientation = c.orientation;
    int held = 0;
    do {
        held = std::min(held + strip, TexturedSide::kHeight);
        call.height = held;
        EXPECT_EQ(call.run(), 0) << "lines held " << held;
        int32_t angleBits = 0;
        std::memcpy(&angleBits, &call.angle, sizeof angleBits);
        for (const int64_t v : {call.status, call.lines, call.outWidth, call.outHeight, int64_t(angleBits)}) sum.add(v);
    } while (held < TexturedSide::kHeight);
    uint8_t* out = nullptr;
    int64_t width = 0, height = 0, status = 0;
    const int64_t message = cdcReadImage(side.px.data(), nullptr, &out, 8 * c.bytes, c.srcSeq, c.dstSeq,
                                         TexturedSide::kWidth, held, 0, side.step(), TexturedSide::kDpi,
                                         TexturedSide::kDpi, &width, &height, &status);
    for (const int64_t v : {message, status, width, height}) sum.add(v);
    if (message == 0 && out) {
        const int64_t channels = c.dstSeq == 0 ? 1 : (c.dstSeq == 1 || c.dstSeq == 3) ? 3 : 4;
        sum.add(out, size_t(width * height * channels));
        image.add(out, size_t(width * height * channels));
    }
    FreeMemory(out);
    cdcResetCDC();
    return {sum.h, image.h};
}

constexpr int kPage = TexturedSide::kHeight;

// The side of a pixel size, drawn when first asked for.
const TexturedSide& SideOf(int bytes)
{
    if (bytes == 1) {
        static const TexturedSide gray(1);
        return gray;
    }
    if (bytes == 3) {
        static const TexturedSide rgb(3);
        return rgb;
    }
    static const TexturedSide rgbx(4);
    return rgbx;
}

// Each case's side, looked at once it is complete, against its pinned checksum.
void ExpectPinnedSides(std::initializer_list<SideCase> cases)
{
    for (const SideCase& c : cases) EXPECT_EQ(RunSide(SideOf(c.bytes), c, kPage).sum, c.sum) << c.what;
}

TEST(CropDeskewOutputPins, SideInSeveralStripHeights)
{
    ExpectPinnedSides({{"colour", 3, 1, 1, 0, 0, 0, 0xab2a3c25e42ba6afull}});
    // Looks at the side's first strips leave no trace in the image of the last look.
    const SideCase colour{"colour", 3, 1, 1, 0, 0, 0, 0};
    const uint64_t image = RunSide(SideOf(3), colour, kPage).image;
    for (const int strip : {128, 300})
        EXPECT_EQ(RunSide(SideOf(3), colour, strip).image, image) << strip << "-line strips";
}

TEST(CropDeskewOutputPins, SideInSeveralPixelFormats)
{
    ExpectPinnedSides({
        {"colour to blue-first four bytes", 3, 1, 4, 0, 0, 0, 0xa7cd31ac973ce8c9ull},
        {"colour to blue-first three bytes", 3, 1, 3, 0, 0, 0, 0xd43c382dd1942cf7ull},
        {"four bytes in, kept order", 4, 2, 2, 0, 0, 0, 0xd9b73e50b37a3929ull},
        {"gray", 1, 0, 0, 0, 0, 0, 0x7c5f5b9d3fcf9e42ull},
    });
}

TEST(CropDeskewOutputPins, SideWithFillsAndQuarterTurns)
{
    ExpectPinnedSides({
        {"gray page padded with noise", 1, 0, 0, 2, 0, 0, 0x7c5f5b9d3fcf9e42ull},
        {"colour with the backing switched", 3, 1, 1, 0, 1, 0, 0xab2a3c25e42ba6afull},
        {"colour turned a quarter", 3, 1, 1, 0, 0, 90, 0x9f726fa481ffd975ull},
        {"colour page turned half", 3, 1, 1, 0, 0, 180, 0xde104ab2eccb25c7ull},
        {"gray turned three quarters", 1, 0, 0, 0, 0, 270, 0x3b37670333a40b12ull},
    });
}

struct TurnCase {
    const char* what;
    int channels, srcSeq, dstChannels, dstSeq;
    double angle;
    int orientation, pad;
    bool keepLines;
    uint64_t sum;
};

// A busy strip turned by the producer alone: its output bytes and mask, every sample
// position near a pixel edge somewhere on the strip.
uint64_t RunTurn(const TurnCase& c)
{
    OutputFixture f(301, 157, c.channels, [](int x, int y, int k) { return (x * 37 + y * 91 + k * 53 + x * y) & 255; });
    f.srcSeq = c.srcSeq, f.dstChannels = c.dstChannels, f.dstSeq = c.dstSeq;
    f.bg.DoPadColor = c.pad;
    f.bg.PaddedColorR = 250, f.bg.PaddedColorG = 240, f.bg.PaddedColorB = 10;
    f.rect(-7, -5, 290, 150, c.angle, c.orientation);
    std::vector<uint8_t> above(size_t(f.width) * 12 * f.channels), below(size_t(f.width) * 9 * f.channels);
    for (size_t i = 0; i < above.size(); ++i) above[i] = uint8_t(i * 7);
    for (size_t i = 0; i < below.size(); ++i) below[i] = uint8_t(i * 13);
    if (c.keepLines) f.keep(above.data(), 12, below.data(), 9);
    Fnv sum;
    sum.add(int64_t(f.run()));
    sum.add(f.dst.data(), f.dst.size());
    if (f.out.pbyOutMaskROI) sum.add(f.out.pbyOutMaskROI, size_t(f.out.OutWidth) * size_t(f.out.OutHeight));
    return sum.h;
}

TEST(CropDeskewOutputPins, StripTurnedByTheProducer)
{
    const TurnCase cases[] = {
        {"colour at 3 degrees", 3, 1, 3, 1, 3.0, 0, 1, false, 0xcd5144571562d507ull},
        {"colour at -7 degrees with kept lines", 3, 1, 3, 1, -7.0, 0, 1, true, 0xd592d1185aad8a96ull},
        {"colour straight", 3, 1, 3, 1, 0.0, 0, 1, true, 0xabc41e1f665753c5ull},
        {"colour at 3 degrees turned a quarter", 3, 1, 3, 1, 3.0, 90, 1, true, 0xeb8352c52eb46f8dull},
        {"colour at 2 degrees turned half", 3, 1, 3, 1, 2.0, 180, 1, true, 0x0a6a470b4e1a3dedull},
        {"colour at 30 degrees turned three quarters", 3, 1, 3, 1, 30.0, 270, 1, true, 0x2333f6ab9782de44ull},
        {"colour reordered", 3, 1, 3, 3, 3.0, 0, 1, true, 0xb6b5f148c37c18a3ull},
        {"colour to four bytes", 3, 1, 4, 4, -3.0, 0, 1, true, 0x2fbf8e4bebde123bull},
        {"four bytes kept", 4, 2, 4, 2, 3.0, 0, 1, true, 0x42809360e8f2b31cull},
        {"four bytes to three", 4, 5, 3, 1, 3.0, 0, 1, true, 0xbaa68202b7425e02ull},
        {"colour with a mask and noise", 3, 1, 3, 1, 3.0, 0, 2, true, 0xdf9772274fcd2f30ull},
        {"gray at 3 degrees", 1, 0, 1, 0, 3.0, 0, 1, true, 0xbb8bfae4d5a1a63cull},
        {"gray with a mask and noise", 1, 0, 1, 0, -1.5, 0, 2, true, 0x2d422717b1b9343aull},
    };
    for (const TurnCase& c : cases) {
        const uint64_t sum = RunTurn(c);
        EXPECT_EQ(sum, c.sum) << c.what;
    }
}

}  // namespace
