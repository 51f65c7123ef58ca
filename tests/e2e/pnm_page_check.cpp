// Checks a page that scanimage wrote from one of the emulator's measuring sheets:
//   pnm_page_check FILE DPI flat LEVEL   every sample of the gray or colour page is LEVEL
//   pnm_page_check FILE DPI ruler        the ruler's lines lie a quarter inch apart at DPI,
//                                        each within one pixel, none that fits missing
//   pnm_page_check FILE DPI sheet PNM    the page is the top of the gray sheet PNM, placed
//                                        within a pixel across (the area's width rounds)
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

// The shift across (-1, 0 or 1) under which every sample the two share is equal.
bool CheckSheet(const PnmImage& image, const char* sheetPath)
{
    PnmImage sheet;
    if (!pelvox::pages::ReadPnmReporting(sheetPath, &sheet)) return false;
    if (image.bitsPerPixel != 8 || sheet.bitsPerPixel != 8 || image.height > sheet.height) {
        std::fprintf(stderr, "%ux%u at %u bits does not fit the %ux%u sheet\n", image.width, image.height,
                     image.bitsPerPixel, sheet.width, sheet.height);
        return false;
    }
    for (int shift = -1; shift <= 1; ++shift) {
        size_t differ = 0, shared = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                const int64_t sx = int64_t(x) + shift;
                if (sx < 0 || sx >= int64_t(sheet.width)) continue;
                ++shared;
                differ += image.data[size_t(y) * image.width + x] != sheet.data[size_t(y) * sheet.width + size_t(sx)];
            }
        if (differ == 0 && shared >= size_t(image.width - 1) * image.height) {
            std::printf("%ux%u, the sheet's own samples shifted by %d\n", image.width, image.height, shift);
            return true;
        }
    }
    std::fprintf(stderr, "%ux%u: not the sheet's samples within a pixel across\n", image.width, image.height);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool flat = argc == 5 && std::strcmp(argv[3], "flat") == 0;
    const bool ruler = argc == 4 && std::strcmp(argv[3], "ruler") == 0;
    const bool sheet = argc == 5 && std::strcmp(argv[3], "sheet") == 0;
    if (!flat && !ruler && !sheet) {
        std::fprintf(stderr, "usage: %s FILE DPI flat LEVEL | FILE DPI ruler | FILE DPI sheet PNM\n", argv[0]);
        return 2;
    }
    PnmImage image;
    if (!pelvox::pages::ReadPnmReporting(argv[1], &image))
        return 1;
    const uint32_t dpi = std::strtoul(argv[2], nullptr, 10);
    const bool good = flat    ? CheckFlat(image, std::strtoul(argv[4], nullptr, 10))
                      : sheet ? CheckSheet(image, argv[4])
                              : CheckRuler(image, dpi);
    if (!good)
        std::fprintf(stderr, "%s: the page at %u dpi is not the sheet's\n", argv[1], dpi);
    return good ? 0 : 1;
}
