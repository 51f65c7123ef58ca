// Checks a lineart page that scanimage wrote against the text page the emulated scanner
// sent: a 1-bit file (P4, a set bit black) of the expected size whose black pixels lie on
// the text's strokes and cover them, each within one pixel.
//   pbm_text_check FILE WIDTH HEIGHT SCAN_DPI DPI SHEET SIDE
// SCAN_DPI is the resolution the scanner scanned at, DPI the one delivered (lower when
// the asked resolution is below the scanner's minimum); SHEET counts from 1, SIDE is 0
// front, 1 rear.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <vector>

#include "tests/pages/page_render.h"
#include "tests/pages/pnm_file.h"

namespace {

using pelvox::pages::ContentKind;
using pelvox::pages::ContentChoice;
using pelvox::pages::Geometry;

struct Mask {
    uint32_t width, height;
    std::vector<uint8_t> black;
    bool At(int64_t x, int64_t y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && black[size_t(y) * width + x];
    }
    bool Near(uint32_t x, uint32_t y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(int64_t{x} + dx, int64_t{y} + dy))
                    return true;
        return false;
    }
};

// How well the scanned black pixels and the text's pixels meet, each within one pixel.
struct Score {
    uint64_t inkPixels = 0, inkFound = 0, scanBlack = 0, scanOnInk = 0;
    double Worst() const
    {
        if (!inkPixels || !scanBlack)
            return 0.0;
        return std::min(double(inkFound) / inkPixels, double(scanOnInk) / scanBlack);
    }
};

Score Compare(const Mask& scan, const Mask& ref, uint32_t lines)
{
    Score s;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < scan.width; ++x) {
            if (ref.At(x, y)) {
                ++s.inkPixels;
                s.inkFound += scan.Near(x, y);
            }
            if (scan.At(x, y)) {
                ++s.scanBlack;
                s.scanOnInk += ref.Near(x, y);
            }
        }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s FILE WIDTH HEIGHT SCAN_DPI DPI SHEET SIDE\n", argv[0]);
        return 2;
    }
    const uint32_t width = std::strtoul(argv[2], nullptr, 10);
    const uint32_t height = std::strtoul(argv[3], nullptr, 10);
    const uint32_t scanDpi = std::strtoul(argv[4], nullptr, 10);
    const uint32_t dpi = std::strtoul(argv[5], nullptr, 10);
    const int sheet = std::atoi(argv[6]);
    const int side = std::atoi(argv[7]);

    char magic[2] = {};
    std::ifstream(argv[1], std::ios::binary).read(magic, 2);
    if (magic[0] != 'P' || magic[1] != '4') {
        std::fprintf(stderr, "%s: not a 1-bit page (P4)\n", argv[1]);
        return 1;
    }
    pelvox::pages::PnmImage image;
    try {
        image = pelvox::pages::ReadPnm(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    if (image.width != width || image.height != height) {
        std::fprintf(stderr, "%s: %ux%u, expected %ux%u\n", argv[1], image.width, image.height,
                     width, height);
        return 1;
    }
    Mask scan{width, height, std::vector<uint8_t>(size_t(width) * height)};
    for (size_t i = 0; i < scan.black.size(); ++i)
        scan.black[i] = image.data[i] == 0;

    // The text as the scanner rendered it. Its last text row depends on the scanned
    // length, so the bottom row pitch is left out. A page the driver scaled may be
    // stretched a little across; the best stretch within 4 % is the one compared.
    ContentChoice text;
    text.kind = ContentKind::kText;
    const Geometry g{width * scanDpi / dpi * 105 / 100 + 16, height * scanDpi / dpi + 16, 8, scanDpi};
    const std::vector<uint8_t> gray = pelvox::pages::RenderPage(text, g, sheet, side);
    const uint32_t pitch = 12 * std::max<uint32_t>(1, scanDpi / 100) * dpi / scanDpi + 2;
    const uint32_t compared = height > pitch ? height - pitch : 0;

    Score best;
    double bestStretch = 1.0;
    for (int i = 0; i <= 32; ++i) {
        const int step = (i + 1) / 2 * (i % 2 ? -1 : 1);  // 0, -1, 1, -2, ...: unstretched first
        const double stretch = 1.0 + step * 0.0025;
        Mask ref{width, height, std::vector<uint8_t>(size_t(width) * height)};
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const auto sx = static_cast<uint32_t>(x * stretch * scanDpi / dpi);
                ref.black[size_t(y) * width + x] = gray[size_t(y * scanDpi / dpi) * g.pixels + sx] < 128;
            }
        const Score score = Compare(scan, ref, compared);
        if (score.Worst() > best.Worst()) {
            best = score;
            bestStretch = stretch;
        }
    }
    std::printf("%s: stretch %.4f: %llu of %llu text pixels found, %llu of %llu black pixels on "
                "the text\n",
                argv[1], bestStretch, static_cast<unsigned long long>(best.inkFound),
                static_cast<unsigned long long>(best.inkPixels),
                static_cast<unsigned long long>(best.scanOnInk),
                static_cast<unsigned long long>(best.scanBlack));
    if (best.inkPixels < 1000 || best.Worst() < 0.99) {
        std::fprintf(stderr, "%s: the text is not readable\n", argv[1]);
        return 1;
    }
    return 0;
}
