// Punch-hole removal on rendered punch-hole pages beside OpenCV's Hough-circle search
// and blob detector. Each page's sheet is cut out by its true corners and turned upright
// first, as the scan pipeline hands it over. Holes found, missed and false go through the
// page scorer; for ours also the pixels changed away from the holes. With "box" the sheet
// is cut out by the upright box around its corners instead, skew and backing wedges kept.
// Usage: punch_hole_peer_checks [pages] [salt] [box]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/imagelib/cleanup/changed_regions.h"
#include "bench/imagelib/cleanup/sheet_crop.h"
#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/services/allocator.h"
#include "tests/pages/score/page_score.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#endif

using pelvox::score::Circle;
using pelvox::score::FamilyTable;
using pelvox::synth::GeneratedPage;

namespace {

// Gives the first value stored under the key, or an empty string. ParseCorners turns the empty
// string into false, and atoi turns it into 0.
std::string TruthOf(const GeneratedPage& page, const std::string& key)
{
    for (const auto& [k, value] : page.truth)
        if (k == key) return value;
    return {};
}

// Moves the true hole centres from page to sheet coordinates, so they can be compared with what is
// found on the crop. The radius is kept as it is, because CropSheet sizes the sheet by its edge
// lengths and so leaves the scale at about 1.
std::vector<Circle> SheetHoles(const GeneratedPage& page, const SheetCrop& sheet)
{
    std::vector<Circle> holes;
    for (const auto& [key, value] : page.truth)
        if (key.rfind("hole.", 0) == 0) {
            SheetPoint c;
            double r = 0;
            std::istringstream(value) >> c.x >> c.y >> r;
            const SheetPoint s = sheet.ToSheet(c);
            holes.push_back({{s.x, s.y}, r});
        }
    return holes;
}

// The backing's mean level as the caller would pass it.
int BackingLevel(const GeneratedPage& page)
{
    static const int kLevels[] = {22, 128, 238, 115};
    const int b = std::atoi(TruthOf(page, "backing").c_str());
    // The truth holds an index into the table: 1 gives 128. Values outside 0 to 3 fall back to
    // 238, while a missing entry reads as index 0 and gives 22.
    return b >= 0 && b < 4 ? kLevels[b] : 238;
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

#ifdef PELVOX_BENCH_OPENCV
std::vector<Circle> HoughHoles(const cv::Mat& gray, int dpi)
{
    cv::Mat blurred;
    // Removes specks that would add false edges to the circle vote.
    cv::medianBlur(gray, blurred, 5);
    std::vector<cv::Vec3f> found;
    const double mm = dpi / 25.4;
    // Centres must lie 10 mm apart and radii between 2 and 5 mm. At 300 dpi a millimetre is 11.8
    // pixels, which gives 118 pixels and radii of 23 to 59.
    cv::HoughCircles(blurred, found, cv::HOUGH_GRADIENT, 1, 10 * mm, 100, 30, int(2 * mm), int(5 * mm));
    std::vector<Circle> out;
    for (const cv::Vec3f& c : found) out.push_back({{c[0], c[1]}, c[2]});
    return out;
}

// Round blobs of 4-10 mm across, dark or light.
std::vector<Circle> BlobHoles(const cv::Mat& gray, int dpi)
{
    const double mm = dpi / 25.4;
    cv::SimpleBlobDetector::Params p;
    // Colour filtering is on by default and would keep just dark blobs, but holes can show a light
    // backing.
    p.filterByColor = false;
    p.filterByArea = true;
    // Circle areas for radii of 2 and 5 mm, the same range as the Hough search: about 1752 to
    // 10951 pixels at 300 dpi.
    p.minArea = float(3.14 * 4 * mm * mm), p.maxArea = float(3.14 * 25 * mm * mm);
    p.filterByCircularity = true, p.minCircularity = 0.8f;
    p.filterByConvexity = true, p.minConvexity = 0.9f;
    p.filterByInertia = true, p.minInertiaRatio = 0.6f;
    std::vector<cv::KeyPoint> found;
    cv::SimpleBlobDetector::create(p)->detect(gray, found);
    std::vector<Circle> out;
    // The keypoint size is a diameter, while Circle holds a radius.
    for (const cv::KeyPoint& k : found) out.push_back({{k.pt.x, k.pt.y}, k.size / 2});
    return out;
}
#endif

// A contestant with its running totals; main prints one table row for each that has answers.
struct Tool {
    const char* name;
    FamilyTable table;
};

void Score(Tool& tool, const std::vector<Circle>& truth, const std::vector<Circle>& answers, int dpi, double ms)
{
    tool.table.AddPage();
    // A quarter inch in pixels, 75 at 300 dpi, so the matching is equally strict at each
    // resolution. The per-page printout in main must use the same value to agree with the table.
    tool.table.AddHoles(pelvox::score::MatchHoles(truth, answers, 0.25 * dpi));
    tool.table.AddTime(ms);
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 8;
    const uint64_t salt = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // Arguments go by position, so "box" needs the page count and salt before it.
    const bool box = argc > 3 && std::string(argv[3]) == "box";
    Tool ours{"ours", {}}, hough{"opencv-hough", {}}, blob{"opencv-blob", {}};
    long outsideTotal = 0;
    for (int i = 0; i < pages; ++i) {
        const GeneratedPage page = pelvox::synth::MakePage({pelvox::synth::Family::kPunchHoles, salt, i, false});
        std::array<SheetPoint, 4> corners;
        // Pages without four readable corners are dropped before any tool sees them, which keeps
        // the tools compared on the same pages.
        if (!ParseCorners(TruthOf(page, "corners"), &corners)) continue;
        if (box) corners = BoundingCorners(corners);
        const int channels = page.colour ? 3 : 1;
        const SheetCrop sheet = CropSheet(page.pixels.data(), page.width, page.height, channels, corners);
        const std::vector<Circle> holes = SheetHoles(page, sheet);
        const int level = BackingLevel(page);

        uint8_t* out = nullptr;
        auto start = std::chrono::steady_clock::now();
        // The mode is 4 for three-channel pages and 2 for gray ones. The backing is a neutral
        // gray, so one level serves for all three colour values.
        const int rc = phrPunchHoleRemoval(sheet.pixels.data(), sheet.width, sheet.height, uint16_t(page.dpi),
                                           page.colour ? 4 : 2, uint8_t(level), uint8_t(level), uint8_t(level), 50, &out);
        const double ms = Milliseconds(start);
        // Stays empty when the removal fails, so such a page scores all its holes as missed and
        // none as false.
        ChangedRegions changed;
        if (rc == 0)
            changed = FindChangedRegions(sheet.pixels.data(), out, sheet.width, sheet.height, channels, page.dpi, holes);
        FreeMemory(out);
        Score(ours, holes, changed.circles, page.dpi, ms);
        outsideTotal += changed.outsideHoles;
        // Matched again because Score only adds to the totals and the line below needs this page's
        // counts.
        const pelvox::score::HoleMatch m = pelvox::score::MatchHoles(holes, changed.circles, 0.25 * page.dpi);
        std::printf("%-22s %3d dpi %s backing %s holes %zu  ours found %d false %d missed %d outside-px %ld (rc %d)",
                    page.name.c_str(), page.dpi, page.colour ? "colour" : "gray  ", TruthOf(page, "backing").c_str(),
                    holes.size(), m.found, m.falseFound, m.missed, changed.outsideHoles, rc);
#ifdef PELVOX_BENCH_OPENCV
        // The matrix uses the sheet's pixels in place, without a copy. OpenCV wants a non-const
        // pointer, but src is only read here.
        cv::Mat src(sheet.height, sheet.width, page.colour ? CV_8UC3 : CV_8UC1, const_cast<uint8_t*>(sheet.pixels.data()));
        cv::Mat gray;
        if (page.colour) cv::cvtColor(src, gray, cv::COLOR_RGB2GRAY);
        else gray = src;
        // Both peers get the same gray image, converted beforehand so that the conversion is not
        // part of their times.
        for (Tool* peer : {&hough, &blob}) {
            start = std::chrono::steady_clock::now();
            const std::vector<Circle> found = peer == &hough ? HoughHoles(gray, page.dpi) : BlobHoles(gray, page.dpi);
            Score(*peer, holes, found, page.dpi, Milliseconds(start));
            const pelvox::score::HoleMatch pm = pelvox::score::MatchHoles(holes, found, 0.25 * page.dpi);
            std::printf("  %s %d/%d/%d", peer->name, pm.found, pm.falseFound, pm.missed);
        }
#endif
        std::printf("\n");
    }
    std::printf("%s\n", FamilyTable::Header().c_str());
    // Tools without answers get no row, as happens to the two peers in a build without OpenCV.
    for (Tool* tool : {&ours, &hough, &blob})
        if (tool->table.AnyAnswer()) std::printf("%s\n", tool->table.Row(tool->name).c_str());
    std::printf("ours: pixels changed farther than 2 mm from every hole: %ld\n", outsideTotal);
    return 0;
}
