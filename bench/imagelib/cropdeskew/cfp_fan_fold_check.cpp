// Fan-fold paper at 300 dpi, 9.5 to 15 in wide with 0.156-in holes at 0.5-in pitch (and
// without holes), fed to the continuous-form front end in 1-line, 7-line, 1-in and 3-in
// strips: for every run the pages against the perforation rows, the largest cut error
// in printed lines (1/6 in), and the pages lost or added.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/imagelib/cropdeskew/fan_fold_feed.h"
#include "tests/pages/synth/fan_fold_stream.h"

int main(int argc, char** argv)
{
    const int salts = argc > 1 ? std::atoi(argv[1]) : 3;
    const int dpi = 300;
    int failures = 0;
    std::printf("%-6s %-6s %-6s %-5s %-6s %-12s\n", "width", "holes", "strip", "salt", "pages", "worst (lines)");
    for (double width : {9.5, 12.0, 15.0})
        for (bool holes : {true, false})
            for (long strip : {1L, 7L, long(dpi), long(3 * dpi)})
                for (int salt = 1; salt <= salts; ++salt) {
                    pelvox::synth::FanFoldRequest q;
                    q.dpi = dpi, q.widthInches = width, q.holes = holes, q.salt = uint64_t(salt);
                    const pelvox::synth::FanFoldStream s = pelvox::synth::MakeFanFoldStream(q);
                    pelvox::cfp::FeedRequest f;
                    f.stripLines = strip;
                    const pelvox::cfp::FeedResult r = pelvox::cfp::FeedStream(s, f);
                    const std::vector<long> cuts = pelvox::cfp::CutLines(s, r);
                    double worst = 0;
                    for (size_t i = 0; i < cuts.size() && i < s.perforations.size(); ++i)
                        worst = std::max(worst, std::labs(cuts[i] - s.perforations[i]) * 6.0 / dpi);
                    const bool ok = r.pages.size() == size_t(q.pages) && worst <= 1.0 && r.messages.empty();
                    failures += ok ? 0 : 1;
                    std::printf("%-6.1f %-6s %-6ld %-5d %zu/%-4d %.3f%s\n", width, holes ? "yes" : "no", strip, salt,
                                r.pages.size(), q.pages, worst, ok ? "" : "  FAIL");
                }
    std::printf("runs outside one printed line or with a page lost or added: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
