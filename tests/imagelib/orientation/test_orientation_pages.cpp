// A page of CI's small set (DejaVu text at 150 dpi: a font the glyph templates were not
// made from), fed upright and turned by each quarter turn: the hook names every turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/interface/exports/orientation_entry.h"
#include "tests/pages/synth/page_families.h"

namespace {

// The page turned clockwise by a quarter turn, pixel by pixel.
void TurnClockwise(std::vector<uint8_t>& pixels, int& width, int& height, int bytes)
{
    std::vector<uint8_t> out(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bytes; ++b)
                out[(size_t(x) * height + (height - 1 - y)) * bytes + b] = pixels[(size_t(y) * width + x) * bytes + b];
    pixels.swap(out);
    std::swap(width, height);
}

TEST(OrientationPages, EveryQuarterTurnOfASmallPage)
{
    using namespace pelvox::synth;
    const GeneratedPage page = MakePage({Family::kOrientation, 1, 0, true});  // index 0 is upright
    const int bytes = page.colour ? 3 : 1;
    std::vector<uint8_t> pixels = page.pixels;
    int width = page.width, height = page.height;
    for (int quarters = 0; quarters < 4; ++quarters) {
        int64_t angle = -1;
        const long r = AOMainProc(pixels.data(), &angle, 8 * bytes, width, height, width * bytes, page.dpi, nullptr,
                                  nullptr, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(r, 0) << quarters;
        EXPECT_EQ(angle, quarters * 90 * 128) << quarters;
        TurnClockwise(pixels, width, height, bytes);
    }
}

}  // namespace
