// Binarisation of a page window into the tracing bitmap, checked pixel by pixel against
// the plain rule (a sample is marked when its gray lies strictly inside the band, or
// outside it for the inverted polarity) over page kinds, sampling steps and bands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/orientation/region_binarize.h"

namespace {

// The page view points into px, so px must live as long as the view and must not be resized.
// Moving a Page keeps the buffer and the pointer valid, while a copy's view would still point at
// the source's buffer.
struct Page {
    std::vector<uint8_t> px;
    AOPage page;
};

// A page whose pixels run through every gray, so each band cuts somewhere.
Page MakePage(int32_t kind, int32_t w, int32_t h)
{
    const int32_t bytes = kind == 1 ? 0 : kind == 2 ? 1 : kind == 4 ? 3 : 4;
    // Bilevel rows are rounded up to whole bytes: 700 pixels take 88 bytes, the last with 4 spare
    // bits. The other kinds have no row padding.
    const int32_t bpl = kind == 1 ? (w + 7) / 8 : w * bytes;
    Page p;
    p.px.resize(size_t(bpl) * h);
    // 37 is odd, so its multiples modulo 256 pass through every byte value, and i / 101 shifts the
    // sequence as it goes.
    for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = uint8_t(i * 37 + i / 101);
    p.page = {p.px.data(), w, h, kind, bpl};
    return p;
}

TEST(RegionBinarize, EverySampleFollowsTheBandRule)
{
    const int32_t w = 700, h = 650;
    std::vector<uint8_t> bitmap(kAOBitmapSide * kAOBitmapSide);
    for (int32_t kind : {1, 2, 4, 16})
        for (int32_t s : {1, 2})
            for (auto band : {std::pair<int32_t, int32_t>{-1, 128}, {90, 256}, {40, 200}, {-1, 256}, {120, 121}})
                for (uint8_t polarity : {0, 1}) {
                    Page p = MakePage(kind, w, h);
                    AORegion r{};
                    r.left = 30, r.top = 20, r.right = w + 50, r.bottom = 640;  // reaches past the page's right edge
                    // Set by hand, not counted from the page: for the band -1..128, bin 10 lies
                    // inside and bin 200 outside.
                    r.histogram[10] = r.histogram[200] = 100;
                    // 77 is neither 0 nor 255, so a pixel left unwritten counts as bad, as would a
                    // leftover of the previous combination without this refill.
                    std::memset(bitmap.data(), 77, bitmap.size());
                    const int rc = AOBinarizeRegion(p.page, s, r, bitmap.data(), band.first, band.second, polarity);
                    if (rc == 3) continue;  // one side of the band is empty: nothing to compare
                    const int32_t rows = std::min((639 - 20 + 1) / s, kAOBitmapSide);
                    // Columns end at the page's last pixel, 699, not at r.right: 670 at step 1,
                    // 335 at step 2, before the cap.
                    const int32_t cols = std::min((w - 1 - 30 + 1) / s, kAOBitmapSide);
                    int bad = 0;
                    for (int32_t y = 0; y < kAOBitmapSide; ++y)
                        for (int32_t x = 0; x < kAOBitmapSide; ++x) {
                            const bool border = y == 0 || x == 0 || y == kAOBitmapSide - 1 || x == kAOBitmapSide - 1;
                            // Positions beyond the sampled area stay unmarked, so the inverted
                            // polarity expects 255 there.
                            bool marked = false;
                            if (y < rows && x < cols) {
                                const int32_t g = AOGrayAt(p.page, 30 + x * s, 20 + y * s);
                                // Bilevel pages ignore the band: black is marked.
                                marked = kind == 1 ? g == 0 : (g > band.first && g < band.second);
                            }
                            const uint8_t want = border ? 0 : (marked != (polarity == 1)) ? 255 : 0;
                            bad += bitmap[size_t(y) * kAOBitmapSide + x] != want;
                        }
                    EXPECT_EQ(bad, 0) << "kind " << kind << " step " << s << " band " << band.first << ".."
                                      << band.second << " polarity " << int(polarity);
                }
}

struct PeakBoundsCase {
    // Becomes the test's name suffix, so it must be unique and hold no spaces or punctuation.
    const char* name;
    int32_t peak;
    std::vector<std::pair<int, int32_t>> bins;  // the rest of the histogram is 0
    std::vector<int32_t> valleys;
    int32_t left, right;
};

class PeakBounds : public ::testing::TestWithParam<PeakBoundsCase> {};

TEST_P(PeakBounds, FeetOfTheHighestPeak)
{
    const PeakBoundsCase& c = GetParam();
    int32_t h[256] = {};
    for (const auto& [bin, value] : c.bins) h[bin] = value;
    // -1 is no bin, so an output left unset cannot pass.
    int32_t left = -1, right = -1;
    AOPeakBounds(h, c.peak, c.valleys.data(), int32_t(c.valleys.size()), &left, &right);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
}

// A foot on an empty bin is expected to stay; otherwise the figures are midpoints, rounded down,
// towards the valley or the histogram's end. From feet 99 and 101, valleys 90 and 130 give 94 and
// 115; without valleys, 0 and 255 give 49 and 178.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeakBounds,
    ::testing::Values(
        PeakBoundsCase{"PeakAtTheDarkEnd", 1, {{1, 100}, {2, 50}}, {}, 0, 3},
        PeakBoundsCase{"PeakAtTheLightEnd", 254, {{254, 100}, {253, 60}}, {}, 252, 255},
        PeakBoundsCase{"RisingNeighboursStopTheFeetWhichMoveToTheValleys", 100,
                       {{98, 70}, {99, 60}, {100, 80}, {101, 50}, {102, 55}}, {90, 130}, 94, 115},
        PeakBoundsCase{"NoValleysMovesTheFeetToTheEnds", 100,
                       {{98, 70}, {99, 60}, {100, 80}, {101, 50}, {102, 55}}, {}, 49, 178},
        PeakBoundsCase{"FlatLowTailEndsTheFootAnEmptyBinStays", 50, {{47, 30}, {48, 30}, {49, 30}, {50, 100}}, {},
                       24, 51}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
