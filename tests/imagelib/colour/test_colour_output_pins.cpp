// Outputs of background processing and the automatic dropout pinned on small, busy
// pages, so that faster inner loops cannot change a single byte.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/services/allocator.h"

namespace {

// Runs background processing and the automatic dropout on synthetic pages and compares a 64-bit
// hash of each output with a recorded sum. BusyPage draws the same pixels on every run, and GrayOf
// derives the one-byte page from the three-byte one. The hash folds the bytes in order, and each
// step is reversible, so a single changed byte always gives another sum. The output buffers come
// from the called functions and go back through FreeMemory once hashed. The sums depend on
// BusyPage as much as on the tested code: a change to its seed, colours or drawing order
// invalidates them.
uint64_t Fnv(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Tinted, noisy paper with a hatched band, a red stamp, blue and black writing; pixels
// of `step` bytes, the colour at `lead`.
std::vector<uint8_t> BusyPage(int w, int h, int step, int lead)
{
    // Bytes that receive no colour stay 0, which fixes the spare byte of four-byte pixels and
    // keeps the hashes repeatable.
    std::vector<uint8_t> p(size_t(w) * h * step, 0);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The generator advances once for each pixel, whatever is drawn there, so pages of the
            // same size carry the same colours for every step and lead.
            noise = noise * 1103515245u + 12345u;
            // The noise is -3 to 3. Channel values therefore run from 25 - 3 = 22 to 236 + 3 =
            // 239, and the later cast to a byte cannot wrap.
            const int n = int((noise >> 16) % 7) - 3;
            int c[3] = {236 + n, 232 + n, 214 + n};
            // The order of drawing matters: the hatch darkens the paper, while the stamp and then
            // the writing replace whatever is below them.
            if (y > h / 3 && y < h / 2 && (x + y) % 6 < 2) c[0] -= 40, c[1] -= 40, c[2] -= 30;
            const int dx = x - w * 2 / 3, dy = y - h * 2 / 3;
            // The stamp is a ring. On the 330 pixel wide page its centre is at x = 220, with an
            // outer radius of 55 and an inner one of 41.
            if (dx * dx + dy * dy < (w / 6) * (w / 6) && (dx * dx + dy * dy) > (w / 8) * (w / 8))
                c[0] = 200 + n, c[1] = 40 + n, c[2] = 50 + n;
            // Text lines are 9 rows high, repeat every 30 rows and consist of strokes 4 pixels
            // wide, 17 apart; blue and black lines alternate, starting with black.
            if (y % 30 > 12 && y % 30 < 22 && x % 17 < 4 && x > 20 && x < w - 20) {
                const bool blue = (y / 30) % 2;
                c[0] = blue ? 30 + n : 25 + n, c[1] = blue ? 50 + n : 25 + n, c[2] = blue ? 170 + n : 30 + n;
            }
            uint8_t* px = &p[(size_t(y) * w + x) * step + lead];
            for (int k = 0; k < 3 && k < step; ++k) px[k] = uint8_t(c[k]);
        }
    return p;
}

// Takes the green byte as the gray level and accepts only pages of three bytes a pixel, as both
// the size and the index rely on that.
std::vector<uint8_t> GrayOf(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> g(rgb.size() / 3);
    for (size_t i = 0; i < g.size(); ++i) g[i] = rgb[i * 3 + 1];
    return g;
}

TEST(ColourOutputPins, BackgroundProcess)
{
    constexpr int w = 330, h = 360;
    const std::vector<uint8_t> rgb = BusyPage(w, h, 3, 0), rgbx = BusyPage(w, h, 4, 0), gray = GrayOf(rgb);
    struct Case {
        const char* what;
        // The cases refer to the pages instead of copying them, so the pages must outlive the
        // array.
        const std::vector<uint8_t>& page;
        int64_t bpp, seq, mode, removeAll, pad, noHatch, perf;
        uint64_t sum;
    } cases[] = {
        {"dynamic threshold, hatch removal", rgb, 24, 1, 0, 0, 0, 0, 0, 0xf4ff443743c2415full},
        {"fixed threshold, plain work image", rgb, 24, 1, 0, 0, 0, 1, 1, 0x4e39015015f5c725ull},
        {"detected threshold, four-byte pixels", rgbx, 32, 2, 0, 0, 0, 0, 2, 0xa5fd901810a2a9deull},
        {"fill colour, padded", rgb, 24, 1, 1, 0, 1, 0, 1, 0x7570c3ec09d78ab6ull},
        {"remove all", rgb, 24, 1, 1, 2, 0, 0, 1, 0xc5cac0aeb340e6b3ull},
        {"gray", gray, 8, 0, 0, 0, 0, 0, 1, 0x32267912e69ade09ull},
    };
    for (const Case& c : cases) {
        uint8_t* out = nullptr;
        int64_t status = 0;
        const int64_t bytes = c.bpp / 8;
        ASSERT_EQ(bgpBackgroundProcess(c.page.data(), &out, c.bpp, c.seq, w, h, w * bytes, 300, 300, c.mode,
                                       c.removeAll, c.pad, c.noHatch, c.perf, 150, 100, 14, 7, 250, 250, 250,
                                       &status),
                  0)
            << c.what;
        const uint64_t sum = Fnv(out, size_t(w) * h * bytes);
        // Input and output have the same length in every case, so equal sums would mean that the
        // page came back unchanged.
        EXPECT_NE(sum, Fnv(c.page.data(), c.page.size())) << c.what << ": the background stayed";
        EXPECT_EQ(sum, c.sum) << c.what;
        FreeMemory(out);
    }
}

TEST(ColourOutputPins, AutomaticDropout)
{
    constexpr int w = 400, h = 400;
    const std::vector<uint8_t> rgb = BusyPage(w, h, 3, 0), xrgb = BusyPage(w, h, 4, 1);
    // The first two cases differ only in speed, 2 against 0, and expect the same sum: both speeds
    // must agree on this page.
    struct Case {
        const char* what;
        bool fourBytes;
        uint8_t outMode;
        int32_t mode, speed;
        uint8_t dropThreshold, advDrop;
        uint64_t sum;
    } cases[] = {
        {"red, fast, 1-bit", false, 1, 1, 2, 10, 0, 0x802faa9bc37f09faull},
        {"red, quality, 1-bit", false, 1, 1, 0, 10, 0, 0x802faa9bc37f09faull},
        {"dominant colour, quality, gray", false, 2, 5, 0, 30, 0, 0xb078be41a5f84bceull},
        {"blue, fast, gray, plain levels", false, 2, 3, 2, 10, 0x20, 0x877d245e7444fd57ull},
        {"red, fast, four-byte pixels, gray", true, 2, 1, 2, 30, 0, 0x6a017c9ca6257784ull},
    };
    for (const Case& c : cases) {
        NIDATA ni{};
        ni.InImage.ScanMode = c.fourBytes ? kModePadRGB : kModeRGB;
        ni.InImage.BitsPerPixel = c.fourBytes ? 32 : 24;
        // The sample count remains 3 for 32-bit pixels because the spare byte carries no colour;
        // here it leads, matching the lead of 1 given to BusyPage.
        ni.InImage.SamplePerPixel = 3;
        ni.InImage.Pixel = w;
        ni.InImage.Line = h;
        ni.InImage.BytesPerLine = w * (c.fourBytes ? 4 : 3);
        ni.InImage.XRes = ni.InImage.YRes = 100;
        ni.OutImage.OutMode = c.outMode;
        ni.OutImage.BW.DropThreshold = ni.OutImage.Gray.DropThreshold = c.dropThreshold;
        ni.OutImage.Gray.AdvDrop = c.advDrop;
        uint8_t* out = nullptr;
        int64_t status = 0;
        ASSERT_EQ(AutoColorDropout((c.fourBytes ? xrgb : rgb).data(), w, h, 100, c.mode, c.speed, nullptr, &out,
                                   &ni, &status),
                  0)
            << c.what;
        // Gray output has one byte a pixel, 160000 in all. One-bit output packs eight pixels to a
        // byte, 50 bytes a row and 20000 in all; the width of 400 leaves no partial byte.
        const size_t bytes = c.outMode == 2 ? size_t(w) * h : size_t(w / 8) * h;
        const uint64_t sum = Fnv(out, bytes);
        EXPECT_EQ(sum, c.sum) << c.what;
        FreeMemory(out);
    }
}

}  // namespace
