// Punch-hole removal on rendered punch-hole pages beside OpenCV's Hough-circle search:
// holes found, false holes and pixels changed away from the holes. Prints one line per
// page and the totals. Usage: punch_hole_peer_checks [pages] [salt]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/interface/services/allocator.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using pelvox::synth::Family;
using pelvox::synth::GeneratedPage;

namespace {

struct Truth {
    double x, y, r;
};

std::vector<Truth> Holes(const GeneratedPage& page)
{
    std::vector<Truth> holes;
    for (const auto& [key, value] : page.truth)
        if (key.rfind("hole.", 0) == 0) {
            Truth t{};
            std::istringstream(value) >> t.x >> t.y >> t.r;
            holes.push_back(t);
        }
    return holes;
}

int Backing(const GeneratedPage& page)
{
    for (const auto& [key, value] : page.truth)
        if (key == "backing") return std::atoi(value.c_str()) == 0 ? 0 : (std::atoi(value.c_str()) == 1 ? 128 : 255);
    return 255;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 8;
    const uint64_t salt = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    int truthTotal = 0, oursFound = 0, oursFalse = 0, peerFound = 0, peerFalse = 0;
    long changedOutside = 0;
    for (int i = 0; i < pages; ++i) {
        const GeneratedPage page = pelvox::synth::MakePage({Family::kPunchHoles, salt, i, false});
        const std::vector<Truth> holes = Holes(page);
        const int bpp = page.colour ? 3 : 1;
        uint8_t* out = nullptr;
        if (phrPunchHoleRemoval(page.pixels.data(), page.width, page.height, uint16_t(page.dpi), page.colour ? 4 : 2,
                                Backing(page), Backing(page), Backing(page), 50, &out) != 0)
            continue;
        // A hole counts as found when most of its pixels changed; changed pixels farther
        // than 2 mm from every hole are collateral and, in clusters, false holes.
        std::vector<uint8_t> changed(size_t(page.width) * page.height, 0);
        for (size_t p = 0; p < changed.size(); ++p)
            for (int c = 0; c < bpp; ++c) changed[p] |= out[p * bpp + c] != page.pixels[p * bpp + c];
        FreeMemory(out);
        int found = 0;
        for (const Truth& t : holes) {
            long inside = 0, hit = 0;
            for (int y = int(t.y - t.r); y <= int(t.y + t.r); ++y)
                for (int x = int(t.x - t.r); x <= int(t.x + t.r); ++x)
                    if (x >= 0 && y >= 0 && x < page.width && y < page.height && std::hypot(x - t.x, y - t.y) <= t.r)
                        ++inside, hit += changed[size_t(y) * page.width + x];
            found += inside && hit * 10 >= inside * 8;
        }
        const double margin = page.dpi * 2 / 25.4;
        long outside = 0;
        std::vector<uint8_t> stray(changed.size(), 0);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                if (!changed[size_t(y) * page.width + x]) continue;
                bool near = false;
                for (const Truth& t : holes) near |= std::hypot(x - t.x, y - t.y) <= t.r + margin;
                if (!near) ++outside, stray[size_t(y) * page.width + x] = 1;
            }
        // Stray clusters: count 4 mm cells holding stray pixels, merged per cell.
        const int cell = int(page.dpi * 4 / 25.4) + 1;
        std::vector<uint8_t> cells(size_t((page.width / cell + 1) * (page.height / cell + 1)), 0);
        int falseHoles = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (stray[size_t(y) * page.width + x]) {
                    uint8_t& c = cells[size_t(y / cell) * (page.width / cell + 1) + x / cell];
                    falseHoles += !c, c = 1;
                }
        int pFound = 0, pFalse = 0;
#ifdef PELVOX_BENCH_OPENCV
        cv::Mat src(page.height, page.width, page.colour ? CV_8UC3 : CV_8UC1, const_cast<uint8_t*>(page.pixels.data()));
        cv::Mat gray;
        if (page.colour) cv::cvtColor(src, gray, cv::COLOR_RGB2GRAY);
        else gray = src;
        cv::medianBlur(gray, gray, 5);
        std::vector<cv::Vec3f> circles;
        const double mm = page.dpi / 25.4;
        cv::HoughCircles(gray, circles, cv::HOUGH_GRADIENT, 1, 10 * mm, 100, 30, int(2 * mm), int(5 * mm));
        std::vector<char> matched(holes.size(), 0);
        for (const cv::Vec3f& c : circles) {
            bool hit = false;
            for (size_t k = 0; k < holes.size(); ++k)
                if (std::hypot(c[0] - holes[k].x, c[1] - holes[k].y) <= holes[k].r / 2) hit = true, matched[k] = 1;
            pFalse += !hit;
        }
        for (char m : matched) pFound += m;
#endif
        for (const Truth& t : holes) std::printf("  hole at %.0f, %.0f r %.1f\n", t.x, t.y, t.r);
        for (const auto& [key, value] : page.truth)
            if (key == "corners") std::printf("  sheet corners %s (page %d x %d)\n", value.c_str(), page.width, page.height);
        std::printf("%-28s %5d dpi holes %d  ours found %d false %d outside-px %ld  opencv found %d false %d\n",
                    page.name.c_str(), page.dpi, int(holes.size()), found, falseHoles, outside, pFound, pFalse);
        truthTotal += int(holes.size()), oursFound += found, oursFalse += falseHoles, changedOutside += outside;
        peerFound += pFound, peerFalse += pFalse;
    }
    std::printf("total holes %d  ours found %d false %d outside-px %ld  opencv found %d false %d\n", truthTotal,
                oursFound, oursFalse, changedOutside, peerFound, peerFalse);
    return 0;
}
