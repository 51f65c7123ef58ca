// Checks a page that scanimage wrote from one of the emulator's measuring sheets:
//   pnm_page_check FILE DPI flat LEVEL   every sample of the gray or colour page is LEVEL
//   pnm_page_check FILE DPI ruler        the ruler's lines lie a quarter inch apart at DPI,
//                                        each within one pixel, none that fits missing
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pages/page_render.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/ruler_measure.h"

namespace {

using pelvox::pages::PnmImage;

bool CheckFlat(const PnmImage& image, unsigned level)
{
    size_t off = 0;
    unsigned lowest = 255, highest = 0;
    for (uint8_t v : image.data) {
        off += v != level;
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
    }
    std::printf("%ux%u, samples %u to %u\n", image.width, image.height, lowest, highest);
    if (off)
        std::fprintf(stderr, "%zu of %zu samples differ from the sheet's level %u\n", off, image.data.size(), level);
    return off == 0;
}

std::string Inches(const std::vector<double>& centres, uint32_t dpi)
{
    std::string text;
    char one[16];
    for (double c : centres) {
        std::snprintf(one, sizeof one, " %.3f", c / dpi);
        text += one;
    }
    return text;
}

bool CheckRuler(const PnmImage& image, uint32_t dpi)
{
    const std::vector<uint8_t> gray =
        pelvox::pages::ConvertRaster(image.data, image.bitsPerPixel, image.width, image.height, 8);
    const pelvox::pages::RulerLines lines = pelvox::pages::MeasureRuler(gray, image.width, image.height);
    std::printf("%ux%u, lines down at%s inch, across at%s inch\n", image.width, image.height,
                Inches(lines.down, dpi).c_str(), Inches(lines.across, dpi).c_str());
    const std::string down = pelvox::pages::CheckRulerLines(lines.down, dpi, image.width, 1.0);
    const std::string across = pelvox::pages::CheckRulerLines(lines.across, dpi, image.height, 1.0);
    if (!down.empty() || !across.empty())
        std::fprintf(stderr, "down: %s; across: %s\n", down.empty() ? "right" : down.c_str(),
                     across.empty() ? "right" : across.c_str());
    return down.empty() && across.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool flat = argc == 5 && std::strcmp(argv[3], "flat") == 0;
    const bool ruler = argc == 4 && std::strcmp(argv[3], "ruler") == 0;
    if (!flat && !ruler) {
        std::fprintf(stderr, "usage: %s FILE DPI flat LEVEL | FILE DPI ruler\n", argv[0]);
        return 2;
    }
    PnmImage image;
    if (!pelvox::pages::ReadPnmReporting(argv[1], &image))
        return 1;
    const uint32_t dpi = std::strtoul(argv[2], nullptr, 10);
    const bool good = flat ? CheckFlat(image, std::strtoul(argv[4], nullptr, 10)) : CheckRuler(image, dpi);
    if (!good)
        std::fprintf(stderr, "%s: the page at %u dpi is not the sheet's\n", argv[1], dpi);
    return good ? 0 : 1;
}
