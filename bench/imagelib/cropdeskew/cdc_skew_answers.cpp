// The engine's answers on a deskew page set, for the scorer beside the peers:
//   cdc_skew_answers OUT COUNT [SALT] [--small]
// makes the pages of make_pages --family deskew --per-family COUNT (the same pure function
// of salt and index) and writes OUT/NAME.answer with the skew, timing backing measurement,
// preprocessing and the vote.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/pages/peer_pages.h"
#include "tests/imagelib/cropdeskew/side_detection.h"
#include "tests/pages/synth/page_families.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cdc_skew_answers OUT COUNT [SALT] [--small]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int count = std::atoi(argv[2]);
    const uint64_t salt = argc > 3 && argv[3][0] != '-' ? std::strtoull(argv[3], nullptr, 10) : 1;
    const bool small = std::strcmp(argv[argc - 1], "--small") == 0;
    for (int i = 0; i < count; ++i) {
        const auto page = pelvox::synth::MakePage({pelvox::synth::Family::kDeskew, salt, i, small});
        const pelvox::peers::Stopwatch clock;
        const SideDetection side(page.pixels.data(), page.width, page.height, page.colour ? 3 : 1, page.dpi);
        const double angle = side.angle();
        // The set's angles turn clockwise as shown; the engine's the other way.
        pelvox::peers::WriteAnswer(out, page.name, "angle " + std::to_string(-angle) + "\n", clock.Milliseconds());
    }
    return 0;
}
