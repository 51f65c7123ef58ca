// Shadow-removal outputs pinned on noisy spreads, so that faster inner loops cannot
// change a single byte: reduced and full-size work images, steep and flat bindings,
// gray, RGB with paper bright enough to need the hue-keeping gain, and the pad modes.
#include <gtest/gtest.h>

#include <vector>

#include "book_spreads.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

uint64_t Fnv(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The spread with +-8 of noise, repacked as mode (2 gray, 4 RGB, 8 RGBX, 16 XRGB).
std::vector<uint8_t> NoisySpread(const Spread& s, int mode)
{
    std::vector<uint8_t> px = MakeSpread(s);
    uint32_t state = 777;
    for (uint8_t& v : px) {
        state = state * 1103515245u + 12345u;
        const int n = v + int((state >> 16) % 17) - 8;
        v = uint8_t(n < 1 ? 1 : n > 255 ? 255 : n);
    }
    return ikBytesPerPixel(mode) == s.channels ? px : FourBytePixels(px, mode == kKitXRGB ? 1 : 0, 99);
}

TEST(BookScanOutputPins, ShadowRemovalIsByteForByteStable)
{
    struct Case {
        const char* name;
        int mode, dpi;
        bool flat;
        uint8_t paper[3];
        uint64_t want;
    } cases[] = {
        {"gray steep 300 dpi", kKitGray, 300, false, {215, 215, 215}, 0x4b6236dbea2116baull},
        {"RGB steep 300 dpi, bright red paper", kKitRGB, 300, false, {252, 228, 196}, 0xad6afafe1b615fb9ull},
        {"RGB flat 200 dpi", kKitRGB, 200, true, {230, 222, 210}, 0x59552e3e5555b97full},
        {"gray flat 100 dpi", kKitGray, 100, true, {215, 215, 215}, 0xd64483378df4008aull},
        {"RGBX steep 100 dpi", kKitRGBX, 100, false, {250, 236, 220}, 0x58981253c1d79f01ull},
        {"XRGB steep 150 dpi", kKitXRGB, 150, false, {244, 240, 226}, 0x2ccbcaa90d05f44aull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spread s;
        const double k = c.dpi > 100 ? c.dpi / 100.0 : 1;  // work images of 200 x 140
        s.width = int((c.flat ? 140 : 200) * k), s.height = int((c.flat ? 200 : 140) * k);
        s.binding = (c.flat ? s.height : s.width) / 2 + 0.5, s.reach = 12 * k, s.flat = c.flat;
        s.channels = c.mode == kKitGray ? 1 : 3;
        for (int i = 0; i < 3; ++i) s.paper[i] = c.paper[i];
        const std::vector<uint8_t> src = NoisySpread(s, c.mode);
        uint8_t* dest = nullptr;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(bscBookScanCorrection(src.data(), s.width, s.height, c.mode, c.mode, c.dpi, kBSCShadow, &dest, &w, &h),
                  0);
        EXPECT_NE(Fnv(dest, src.size()), Fnv(src.data(), src.size()));  // a line was found and used
        EXPECT_EQ(Fnv(dest, src.size()), c.want) << std::hex << Fnv(dest, src.size());
        FreeMemory(dest);
    }
}

}  // namespace
