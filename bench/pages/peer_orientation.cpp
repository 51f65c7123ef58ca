// The library's own orientation detection: the DetectAngle hook in mode 0 asking for whole
// degrees (so that an undecided page shows as -1 rather than as upright), on the
// orientation pages (gray or colour as delivered), answered as the nearest quarter turn.
//   peer_orientation PAGES ANSWERS
#include "bench/pages/peer_pages.h"
#include "imagelib/orientation/orientation_entry.h"
#include "tests/pages/pnm_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: peer_orientation PAGES ANSWERS\n");
        return 2;
    }
    const std::string answers = argv[2];
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        if (p.family != "orientation") continue;
        pelvox::pages::PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img)) continue;
        pelvox::peers::Stopwatch clock;
        int64_t angle = -1;
        const long bpp = img.bitsPerPixel;
        const long r = AOMainProc(img.data.data(), &angle, bpp, img.width, img.height, img.width * bpp / 8, p.dpi,
                                  nullptr, nullptr, 1, 0, 0, 0, 0, 0);
        const double ms = clock.Milliseconds();
        // The hook answers the turn that puts the page upright (1/128 degree); undecided
        // pages get no orientation line.
        std::string line;
        if (r == 0 && angle >= 0) line = "orientation " + std::to_string((angle / 128 + 45) / 90 % 4 * 90) + "\n";
        pelvox::peers::WriteAnswer(answers, p.name, line, ms);
    }
    return 0;
}
