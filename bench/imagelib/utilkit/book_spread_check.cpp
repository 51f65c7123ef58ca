// Book spreads of a page set (family book): the binding line we find against the truth,
// beside OpenCV's darkest column; and how evenly the paper comes out of our shadow
// removal, beside leptonica's pixBackgroundNormSimple and the scan itself.
//   book_spread_check PAGES
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_pixels.h"
#include "tests/pages/synth/page_files.h"

namespace {

struct Truth {
    double top[2], bottom[2];  // the binding line's ends
    double left, right;        // the shadow's tenth lines at mid-height
};

double AtRow(const double* a, const double* b, double y) { return a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]); }

Truth ReadTruth(const std::string& path)
{
    pelvox::synth::KeyValues kv = pelvox::synth::ReadKeyValues(path);
    Truth t{};
    const std::vector<double> b = pelvox::synth::Numbers(kv["binding"]), l = pelvox::synth::Numbers(kv["shadow.left"]),
                              r = pelvox::synth::Numbers(kv["shadow.right"]);
    t.top[0] = b[0], t.top[1] = b[1], t.bottom[0] = b[2], t.bottom[1] = b[3];
    const double mid = (b[1] + b[3]) / 2;
    t.left = AtRow(&l[0], &l[2], mid), t.right = AtRow(&r[0], &r[2], mid);
    return t;
}

// Our binding line, found as the engine finds it (100-dpi work image), as a column at y.
// Work pixel i samples the page at i x W / w (the resize takes its taps from the top left
// corner), so it stands for the point i x k + 0.5 of the page, not (i + 0.5) x k.
// found: 0 none, 1 the steep line, 2 a line running left to right (a sheet edge).
int OurBinding(const cv::Mat& gray, int dpi, double y, double* x)
{
    const int w = dpi > 100 ? gray.cols * 100 / dpi : gray.cols, h = dpi > 100 ? gray.rows * 100 / dpi : gray.rows;
    uint8_t* work = nullptr;
    if (ikResizeBilinear(gray.data, gray.cols, gray.rows, kKitGray, w, h, kKitGray, &work)) return 0;
    BSCLine l{};
    const int found = bscDetectBindingLine(work, w, h, &l) ? 0 : l.steep ? 1 : 2;
    FreeMemory(work);
    const double k = double(gray.cols) / w, yw = (y - 0.5) / k;
    if (found == 1) *x = (-double(l.b) * yw - l.c) / l.a * k + 0.5;
    return found;
}

// OpenCV: the darkest column of the middle half after a median over the rows.
double DarkestColumn(const cv::Mat& gray)
{
    cv::Mat col;
    cv::reduce(gray, col, 0, cv::REDUCE_AVG, CV_32F);
    cv::GaussianBlur(col, col, cv::Size(9, 1), 0);
    const int from = gray.cols / 4, to = gray.cols * 3 / 4;
    double best = 1e9;
    int at = from;
    for (int x = from; x < to; ++x)
        if (col.at<float>(0, x) < best) best = col.at<float>(0, x), at = x;
    return at + 0.5;
}

// Paper level per column (90th percentile over the middle rows) across the shaded band
// and as far again beyond it; the spread is max - min, the binding's own 3 columns left out.
double PaperSpread(const cv::Mat& gray, const Truth& t)
{
    const double bind = (t.top[0] + t.bottom[0]) / 2, reachL = bind - t.left, reachR = t.right - bind;
    const int y0 = int(t.top[1] + (t.bottom[1] - t.top[1]) * 0.2), y1 = int(t.top[1] + (t.bottom[1] - t.top[1]) * 0.8);
    double lo = 255, hi = 0;
    std::vector<uint8_t> column;
    for (int x = std::max(0, int(bind - 2 * reachL)); x < std::min(gray.cols, int(bind + 2 * reachR)); ++x) {
        if (std::fabs(x + 0.5 - bind) < 2) continue;
        column.clear();
        for (int y = std::max(0, y0); y < std::min(gray.rows, y1); ++y) column.push_back(gray.at<uint8_t>(y, x));
        if (column.empty()) continue;
        std::nth_element(column.begin(), column.begin() + column.size() * 9 / 10, column.end());
        const double level = column[column.size() * 9 / 10];
        lo = std::min(lo, level), hi = std::max(hi, level);
    }
    return hi - lo;
}

cv::Mat OurCorrection(const cv::Mat& gray, int dpi)
{
    cv::Mat out = gray.clone();
    uint8_t* dest = out.data;
    uint32_t w = 0, h = 0;
    bscBookScanCorrection(gray.data, gray.cols, gray.rows, kKitGray, kKitGray, dpi, kBSCShadow, &dest, &w, &h);
    return out;
}

cv::Mat LeptonicaCorrection(const cv::Mat& gray)
{
    PIX* pix = pixCreate(gray.cols, gray.rows, 8);
    for (int y = 0; y < gray.rows; ++y)
        for (int x = 0; x < gray.cols; ++x) pixSetPixel(pix, x, y, gray.at<uint8_t>(y, x));
    PIX* norm = pixBackgroundNormSimple(pix, nullptr, nullptr);
    cv::Mat out = gray.clone();
    for (int y = 0; norm && y < gray.rows; ++y)
        for (int x = 0; x < gray.cols; ++x) {
            l_uint32 v = 0;
            pixGetPixel(norm, x, y, &v);
            out.at<uint8_t>(y, x) = uint8_t(v);
        }
    pixDestroy(&norm);
    pixDestroy(&pix);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: book_spread_check PAGES\n");
        return 2;
    }
    setMsgSeverity(L_SEVERITY_NONE);
    // Within a work pixel: the engine sees the page at 100 dpi, so on a 600-dpi page 3 px
    // is half of one of its pixels.
    int pages = 0, oursWithin3 = 0, cvWithin3 = 0, oursFound = 0, edgeLines = 0, oursWithinWork = 0, cvWithinWork = 0;
    double oursErr = 0, oursWorst = 0, cvErr = 0, cvWorst = 0, spread[3] = {}, worst[3] = {}, ms[2] = {};
    std::printf("%-28s %8s %8s %8s | %6s %6s %6s\n", "page", "truth", "ours", "opencv", "scan", "ours", "lept");
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        if (p.family != "book") continue;
        const cv::Mat gray = cv::imread(p.image, cv::IMREAD_GRAYSCALE);
        if (gray.empty()) continue;
        const Truth t = ReadTruth(std::string(argv[1]) + "/" + p.name + ".truth");
        const double mid = (t.top[1] + t.bottom[1]) / 2, truth = AtRow(t.top, t.bottom, mid);
        double ours = -1;
        const int found = OurBinding(gray, p.dpi, mid, &ours);
        const double workPixel = p.dpi > 100 ? p.dpi / 100.0 : 1;
        edgeLines += found == 2;
        const double peer = DarkestColumn(gray);
        ++pages;
        if (found == 1) {
            ++oursFound;
            const double e = std::fabs(ours - truth);
            oursErr += e, oursWorst = std::max(oursWorst, e), oursWithin3 += e <= 3, oursWithinWork += e <= workPixel;
        } else {
            oursWorst = 1e9;
        }
        const double e = std::fabs(peer - truth);
        cvErr += e, cvWorst = std::max(cvWorst, e), cvWithin3 += e <= 3, cvWithinWork += e <= workPixel;
        pelvox::peers::Stopwatch c0;
        const cv::Mat mine = OurCorrection(gray, p.dpi);
        ms[0] += c0.Milliseconds();
        pelvox::peers::Stopwatch c1;
        const cv::Mat lept = LeptonicaCorrection(gray);
        ms[1] += c1.Milliseconds();
        const double s[3] = {PaperSpread(gray, t), PaperSpread(mine, t), PaperSpread(lept, t)};
        for (int i = 0; i < 3; ++i) spread[i] += s[i], worst[i] = std::max(worst[i], s[i]);
        std::printf("%-28s %8.1f %8.1f %8.1f | %6.0f %6.0f %6.0f\n", p.name.c_str(), truth, ours, peer, s[0], s[1], s[2]);
    }
    if (!pages) return 1;
    std::printf("\nbinding, %d pages: ours found %d (a sheet edge instead on %d), within 3 px %d, within a work pixel %d, "
                "mean error %.2f px, worst %.1f px\n",
                pages, oursFound, edgeLines, oursWithin3, oursWithinWork, oursErr / std::max(oursFound, 1), oursWorst);
    std::printf("binding, OpenCV darkest column: within 3 px %d, within a work pixel %d, mean error %.2f px, worst %.1f px\n",
                cvWithin3, cvWithinWork, cvErr / pages, cvWorst);
    std::printf("paper-level spread across the gutter (mean / worst): scan %.1f / %.0f, ours %.1f / %.0f, "
                "leptonica %.1f / %.0f\n",
                spread[0] / pages, worst[0], spread[1] / pages, worst[1], spread[2] / pages, worst[2]);
    std::printf("ms per page (gray, in process): ours %.0f, leptonica %.0f\n", ms[0] / pages, ms[1] / pages);
    return 0;
}
