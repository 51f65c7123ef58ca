// The second generation's work images for the reductions 2, 3 and 4 against a plain
// per-pixel reference: the gray page with replicated side margins, and the thumbnail of
// its block means with margins of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imagelib/threshold/orvel2_work_image.h"

namespace {

using namespace orvel2;

// Neither 2, 3 nor 4 divides 11, so each reduction leaves columns that fill no whole cell; 9 lines
// leave a spare row for 2 and 4 but none for 3.
constexpr uint64_t kPixel = 11, kLine = 9, kMargin = 2;
// Prefilled into expected and actual images alike, so the margin rows above and below, which
// putRow is never called for, must come back still holding it.
constexpr uint8_t kUntouched = 7;

using Builder = void (*)(uint8_t*, const ColourSource&, uint8_t*, const Geometry&, int);

struct SourceCase {
    std::string name;
    int bitsPerPixel;
    bool padFirst;
    // 0 takes the weighted mean of three colour bytes; otherwise a 1-based colour byte, counted
    // after the pad byte if there is one.
    int channel;
};

const SourceCase kSources[] = {
    {"Gray", 8, false, 0},
    {"Luminance", 24, false, 0},
    {"SecondByte", 24, false, 2},
    {"PadFirstLastByte", 32, true, 3},
};

Geometry geometryOf(uint64_t r)
{
    Geometry g;
    g.pixel = kPixel, g.line = kLine, g.m = kMargin, g.r = r;
    g.W = kPixel + 2 * kMargin, g.H = kLine + 2 * kMargin;
    // The thumbnail's margin is not divided by r: for r = 4 it is 11 / 4 + 4 = 6 wide and 9 / 4 +
    // 4 = 6 high.
    g.TW = kPixel / r + 2 * kMargin, g.TH = kLine / r + 2 * kMargin;
    return g;
}

uint8_t grayOf(const uint8_t* px, const SourceCase& s)
{
    if (s.bitsPerPixel == 8)
        return px[0];
    const uint8_t* c = px + (s.padFirst ? 1 : 0);
    // Integer weights 3:6:1, truncated: bytes 100, 200, 50 give 1550 / 10 = 155.
    return s.channel ? c[s.channel - 1] : uint8_t((3 * c[0] + 6 * c[1] + c[2]) / 10);
}

// Row `y` of an image of stride `w`: m copies of the first value, the values, m copies
// of the last.
void putRow(std::vector<uint8_t>& image, uint64_t w, uint64_t y, const std::vector<uint8_t>& values)
{
    uint8_t* row = &image[y * w];
    // Needs a non-empty `values`. With 11 values and w = 15, i = 0 and 1 take values[0], 2 to 12
    // the row itself, 13 and 14 values[10]. The margin test comes first because i - kMargin is
    // unsigned and would wrap.
    for (uint64_t i = 0; i < w; ++i)
        row[i] = values[i < kMargin ? 0 : i - kMargin < values.size() ? i - kMargin : values.size() - 1];
}

TEST(Orvel2WorkImages, ReducedBuildersMatchTheReference)
{
    const Builder builders[] = {BuildWorkImage2, BuildWorkImage3, BuildWorkImage4};
    for (const SourceCase& s : kSources)
        for (uint64_t r = 2; r <= 4; ++r) {
            const Geometry g = geometryOf(r);
            const int bytes = s.bitsPerPixel / 8;
            const uint64_t stride = kPixel * bytes + 3;  // spare bytes that never reach the images
            std::vector<uint8_t> source(stride * kLine, 0x77);
            // Reseeded for each combination, so a failure repeats with the same pixels.
            uint32_t noise = 99;
            for (uint64_t y = 0; y < kLine; ++y)
                for (uint64_t i = 0; i < kPixel * bytes; ++i) {
                    noise = noise * 1103515245u + 12345u;
                    source[y * stride + i] = uint8_t(noise >> 16);
                }

            std::vector<uint8_t> gray(kPixel * kLine);
            for (uint64_t y = 0; y < kLine; ++y)
                for (uint64_t x = 0; x < kPixel; ++x)
                    gray[y * kPixel + x] = grayOf(&source[y * stride + x * bytes], s);
            std::vector<uint8_t> wantBuffer(g.W * g.H, kUntouched), wantThumb(g.TW * g.TH, kUntouched);
            for (uint64_t y = 0; y < kLine; ++y)
                putRow(wantBuffer, g.W, kMargin + y,
                       std::vector<uint8_t>(gray.begin() + long(y * kPixel), gray.begin() + long((y + 1) * kPixel)));
            // Only whole cells count: for r = 4, columns 8 to 10 and row 8 reach the gray page but
            // no mean.
            for (uint64_t i = 0; i < kLine / r; ++i) {
                std::vector<uint8_t> cells(kPixel / r);
                for (uint64_t j = 0; j < cells.size(); ++j) {
                    uint32_t sum = 0;
                    for (uint64_t dy = 0; dy < r; ++dy)
                        for (uint64_t dx = 0; dx < r; ++dx)
                            sum += gray[(i * r + dy) * kPixel + j * r + dx];
                    // The mean is truncated, not rounded: a 2 x 2 sum of 403 gives 100.
                    cells[j] = uint8_t(sum / (r * r));
                }
                putRow(wantThumb, g.TW, kMargin + i, cells);
            }

            ColourSource src;
            src.data = source.data();
            src.stride = stride;
            src.bitsPerPixel = s.bitsPerPixel;
            src.padFirst = s.padFirst;
            std::vector<uint8_t> buffer(g.W * g.H, kUntouched), thumb(g.TW * g.TH, kUntouched);
            // The table starts at reduction 2, so its order must follow r.
            builders[r - 2](buffer.data(), src, thumb.data(), g, s.channel);
            EXPECT_EQ(buffer, wantBuffer) << s.name << " r=" << r;
            EXPECT_EQ(thumb, wantThumb) << s.name << " r=" << r;
        }
}

}  // namespace
