// Outside check of the camera crop on photographed pages with a known turn and
// keystone. For each photo it prints the skew error in degrees against the page's
// mean edge angle and the crop IoU, beside OpenCV's contours with minAreaRect.
//
// The entries give back only the cut image, not where it lies in the photo, so their
// IoU compares the cut size with the page's true size (mean opposite edge lengths),
// both boxes centred on each other; their skew is the turn left in the cut, found from
// the text rows, taken back through the angle of the page's middle row in the photo.
// OpenCV's box is known in the photo, so it gets both that size IoU and the true
// area IoU of its rectangle against the page quadrilateral.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/imagelib/camera/photo_scene.h"
#include "imagelib/camera/camera_entries.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include "bench/imagelib/camera/opencv_page_rect.h"
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Entry = int32_t (*)(const uint8_t*, int32_t, int32_t, uint16_t, uint8_t**, int32_t*, int32_t*, NIDATA*);

// Angle in degrees of the text rows in a gray image: the slant whose row profile of
// dark pixels is sharpest. Every row is sampled: skipping rows would favour level.
double TextRowDegrees(const uint8_t* g, int32_t w, int32_t h)
{
    std::vector<std::pair<int32_t, int32_t>> ink;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; x += 4)
            if (g[size_t(y) * w + x] < 45) ink.emplace_back(x, y);  // text is 30, both desks 60 and up
    double best = 0, bestScore = -1;
    std::vector<int64_t> bins;
    for (double a = -10; a <= 10.0001; a += 0.05) {
        const double t = std::tan(a * M_PI / 180);
        const int32_t off = int32_t(std::ceil(std::fabs(t) * w)) + 1;
        bins.assign(size_t(h + 2 * off), 0);
        for (const auto& [x, y] : ink) ++bins[size_t(std::lround(y - x * t) + off)];
        double score = 0;
        for (int64_t b : bins) score += double(b) * double(b);
        if (score > bestScore) bestScore = score, best = a;
    }
    return best;
}

double SizeIoU(double w, double h, double tw, double th)
{
    const double both = std::min(w, tw) * std::min(h, th);
    return both / (w * h + tw * th - both);
}

struct Outcome {
    bool ok = false;
    double skewError = 0, sizeIoU = 0, areaIoU = -1, cutW = 0, cutH = 0;
};

Outcome RunEntry(Entry entry, const PhotoScene& s, const Photo& p)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.ScanMode = 2;
    ni.OutImage.AutoCrop = 1;
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    Outcome o;
    if (entry(p.gray.data(), s.photoW, s.photoH, 300, &out, &w, &h, &ni) != 0 || !out) return o;
    const double applied = MiddleRowDegrees(s) - TextRowDegrees(out, w, h);
    FreeMemory(out);
    o.ok = true;
    o.skewError = applied - MeanEdgeDegrees(p.corners);
    o.sizeIoU = SizeIoU(w, h, MeanWidth(p.corners), MeanHeight(p.corners));
    o.cutW = w, o.cutH = h;
    return o;
}

#ifdef PELVOX_BENCH_OPENCV
Outcome RunOpenCv(const PhotoScene& s, const Photo& p)
{
    const cv::RotatedRect box = OpenCvPageRect(p.gray.data(), s.photoW, s.photoH);
    // minAreaRect names its angle for either side; fold it to the one nearest level.
    double angle = box.angle, w = box.size.width, h = box.size.height;
    while (angle > 45) angle -= 90, std::swap(w, h);
    while (angle < -45) angle += 90, std::swap(w, h);
    Outcome o;
    o.ok = true;
    o.skewError = angle - MeanEdgeDegrees(p.corners);
    o.sizeIoU = SizeIoU(w, h, MeanWidth(p.corners), MeanHeight(p.corners));
    o.cutW = w, o.cutH = h;
    cv::Point2f rect[4];
    box.points(rect);
    std::vector<cv::Point2f> quad, both;
    for (const PhotoPoint& c : p.corners) quad.emplace_back(float(c.x), float(c.y));
    const double inter = cv::intersectConvexConvex(std::vector<cv::Point2f>(rect, rect + 4), quad, both);
    o.areaIoU = inter / (box.size.area() + cv::contourArea(quad) - inter);
    return o;
}
#endif

void Print(const char* who, const Outcome& o)
{
    if (!o.ok) {
        std::printf("  %-8s failed\n", who);
        return;
    }
    std::printf("  %-8s skew error %+6.2f deg  cut %4.0f x %4.0f  size IoU %.4f", who, o.skewError, o.cutW, o.cutH,
                o.sizeIoU);
    if (o.areaIoU >= 0) std::printf("  area IoU %.4f", o.areaIoU);
    std::printf("\n");
}

}  // namespace

int main()
{
    const PhotoScene scenes[] = {
        {4000, 3000, 3000, 2200, -7.6, 0.00, 0}, {4000, 3000, 3000, 2200, -4.7, 0.02, 1},
        {4000, 3000, 3000, 2200, -2.3, 0.04, 0}, {4000, 3000, 3000, 2200,0.4, 0.06, 1},
        {4000, 3000, 3000, 2200, 1.8, 0.00, 1},  {4000, 3000, 3000, 2200, 3.5, 0.03, 0},
        {4000, 3000, 3000, 2200, 5.9, 0.05, 1},  {4000, 3000, 3000, 2200, 7.7, 0.06, 0},
    };
    for (const PhotoScene& s : scenes) {
        const Photo p = MakePhoto(s);
        std::printf("turn %+.1f deg, keystone %.0f %%, desk %d (true mean edge %+.2f deg, %.0f x %.0f)\n",
                    s.degrees, s.keystone * 100, s.desk, MeanEdgeDegrees(p.corners), MeanWidth(p.corners),
                    MeanHeight(p.corners));
        Print("Area", RunEntry(CropDeskewForCameraFindArea, s, p));
        Print("Area2", RunEntry(CropDeskewForCameraFindArea2, s, p));
#ifdef PELVOX_BENCH_OPENCV
        Print("OpenCV", RunOpenCv(s, p));
#endif
    }
    return 0;
}
