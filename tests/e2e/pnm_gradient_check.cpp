// Checks a page that scanimage wrote against the emulator's content when the page travelled
// as lossy JPEG: the image's size, and the mean difference of the samples. CONTENT is a
// sheet content as a profile writes it (gradient, flat:LEVEL, ...), gradient when left out.
//   pnm_gradient_check FILE WIDTH HEIGHT BITS MAX_MEAN_DIFFERENCE [CONTENT]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/pages/page_render.h"
#include "tests/pages/pnm_file.h"

int main(int argc, char** argv)
{
    pelvox::pages::ContentChoice content;
    content.kind = pelvox::pages::ContentKind::kGradient;
    if ((argc != 6 && argc != 7) || (argc == 7 && !pelvox::pages::ParseContent(argv[6], &content))) {
        std::fprintf(stderr, "usage: %s FILE WIDTH HEIGHT BITS MAX_MEAN_DIFFERENCE [CONTENT]\n", argv[0]);
        return 2;
    }
    pelvox::pages::Geometry geometry;
    geometry.pixels = std::strtoul(argv[2], nullptr, 10);
    geometry.lines = std::strtoul(argv[3], nullptr, 10);
    geometry.bitsPerPixel = std::strtoul(argv[4], nullptr, 10);
    const double maxMean = std::atof(argv[5]);
    pelvox::pages::PnmImage image;
    try {
        image = pelvox::pages::ReadPnm(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    if (image.width != geometry.pixels || image.height != geometry.lines ||
        image.bitsPerPixel != geometry.bitsPerPixel) {
        std::fprintf(stderr, "%s: %ux%u at %u bits, expected %ux%u at %u bits\n", argv[1],
                     image.width, image.height, image.bitsPerPixel, geometry.pixels,
                     geometry.lines, geometry.bitsPerPixel);
        return 1;
    }
    const std::vector<uint8_t> want = pelvox::pages::RenderPage(content, geometry, 1, 0);
    if (want.size() != image.data.size()) {
        std::fprintf(stderr, "%s: %zu bytes, expected %zu\n", argv[1], image.data.size(), want.size());
        return 1;
    }
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i) sum += std::abs(int(image.data[i]) - int(want[i]));
    const double mean = want.empty() ? 0 : sum / double(want.size());
    std::printf("%s: mean difference %.2f\n", argv[1], mean);
    if (mean > maxMean) {
        std::fprintf(stderr, "%s: mean difference %.2f is above %.2f\n", argv[1], mean, maxMean);
        return 1;
    }
    return 0;
}
