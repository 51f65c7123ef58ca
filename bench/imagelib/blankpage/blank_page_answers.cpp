// Answers the blank family of a page set with blank_page2's histogram method, in the
// scorer's format, beside the peers of bench/pages (run-blank-peers.sh).
//   blank_page_answers PAGES OUT [SENSITIVITY]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/pages/peer_pages.h"
#include "imagelib/blankpage/blank_page.h"
#include "tests/pages/pnm_file.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PAGES OUT [SENSITIVITY]\n", argv[0]);
        return 2;
    }
    const double user = argc > 3 ? std::atof(argv[3]) : 10;
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        if (p.family != "blank") continue;
        pelvox::pages::PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img)) continue;
        const bool colour = img.bitsPerPixel == 24;
        const int channels = colour ? 3 : 1;
        const int32_t w = int32_t(img.width), h = int32_t(img.height);
        auto truth = pelvox::synth::ReadKeyValues(std::string(argv[1]) + "/" + p.name + ".truth");
        const int dpi = std::atoi(truth["dpi"].c_str());
        // The scanner knows its backing setting; the set does not say, the corners show it.
        uint32_t corners = 0;
        for (int32_t y : {0, h - 1})
            for (int32_t x : {0, w - 1}) corners += img.data[(size_t(y) * w + x) * channels];
        NIDATA ni{};
        ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
        ni.InImage.ScanMode = colour ? kModeRGB : kModeGray;
        ni.InImage.BackgroundColor = corners / 4 < 128 ? 0 : 255;
        const pelvox::peers::Stopwatch clock;
        const int32_t r = blank_page2(img.data.data(), 0, w, h, dpi, colour ? 24 : 8, user, 1.0, &ni);
        const double ms = clock.Milliseconds();
        pelvox::peers::WriteAnswer(argv[2], p.name, r == kBlankBlank || r == kBlankNotBlank
                                                        ? std::string("blank ") + (r == kBlankBlank ? "1" : "0") + "\n"
                                                        : std::string(), ms);
    }
    return 0;
}
