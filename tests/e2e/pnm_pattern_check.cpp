// Checks a page that scanimage wrote against what the emulated scanner sent: the image's
// size, and every sample against the pattern content of that sheet and side.
//   pnm_pattern_check FILE WIDTH HEIGHT BITS SALT SHEET SIDE [LINES]
// BITS is 1 (lineart), 8 (gray) or 24 (colour); SHEET counts from 1, SIDE is 0 front, 1 rear.
// LINES: a sheet shorter than the page, whose rows past LINES are white padding.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/pages/page_render.h"
#include "tests/pages/pnm_file.h"

int main(int argc, char** argv)
{
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: %s FILE WIDTH HEIGHT BITS SALT SHEET SIDE [LINES]\n", argv[0]);
        return 2;
    }
    const uint32_t width = std::strtoul(argv[2], nullptr, 10);
    const uint32_t height = std::strtoul(argv[3], nullptr, 10);
    const uint32_t bits = std::strtoul(argv[4], nullptr, 10);
    const uint32_t salt = std::strtoul(argv[5], nullptr, 10);
    const int sheet = std::atoi(argv[6]);
    const int side = std::atoi(argv[7]);
    const uint32_t lines = argc == 9 ? std::strtoul(argv[8], nullptr, 10) : height;
    pelvox::pages::PnmImage image;
    try {
        image = pelvox::pages::ReadPnm(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    // A lineart file reads as gray samples of 0 (black) and 255.
    const uint32_t readBits = bits == 1 ? 8 : bits;
    if (image.width != width || image.height != height || image.bitsPerPixel != readBits) {
        std::fprintf(stderr, "%s: %ux%u at %u bits, expected %ux%u at %u bits\n", argv[1],
                     image.width, image.height, image.bitsPerPixel, width, height, bits);
        return 1;
    }
    const uint32_t channels = readBits / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t got = image.data[(size_t(y) * width + x) * channels + c];
                const uint8_t want =
                    y >= lines  ? 255
                    : bits == 1 ? (pelvox::pages::PatternBit(salt, sheet, side, x, y) ? 0 : 255)
                                : pelvox::pages::PatternSample(salt, sheet, side, x, y, static_cast<int>(c));
                if (got != want) {
                    std::fprintf(stderr, "%s: sample (%u, %u, %u) is %u, the scanner sent %u\n",
                                 argv[1], x, y, c, got, want);
                    return 1;
                }
            }
    return 0;
}
