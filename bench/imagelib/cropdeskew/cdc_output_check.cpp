// Outside checks of the engine's output on rendered deskew pages:
//   cdc_output_check [PAGES]
// 1. A page turned back by a known angle: RMSE against a double-precision bilinear
//    reference, beside OpenCV's warpAffine and ImageMagick's -distort SRT (bilinear).
// 2. Detection then output with the backing switched on PAGES deskew pages (default 16):
//    the output rectangle's corners against the page's truth, and the output pixels
//    still sampled although they lie on the backing, per backing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/imagelib/cropdeskew/output_turn.h"
#include "imagelib/cropdeskew/background_switch_output.h"
#include "imagelib/cropdeskew/detection_step.h"
#include "tests/pages/synth/page_families.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pelvox::synth::GeneratedPage;

// Pixels are stored row by row with no padding and the channels of a pixel side by side, so pixel
// (x, y) starts at (y * width + x) * channels. at() checks no bounds, so callers must stay inside
// the image. It returns double so that blends and differences are not cut to integers.
struct Image {
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> px;
    double at(int x, int y, int k) const { return px[(size_t(y) * width + x) * channels + k]; }
};

// Output (x, y) reads the page at (x c + y s, -x s + y c) for the angle a, s = sin a.
void SourceOf(double a, double x, double y, double* xs, double* ys)
{
    // The factor turns degrees into radians. At 3 degrees c is about 0.9986 and s about 0.0523, so
    // output (1000, 0) reads the page near (998.6, -52.3), which lies above its top edge.
    const double c = std::cos(a * 0.01745329), s = std::sin(a * 0.01745329);
    *xs = x * c + y * s, *ys = -x * s + y * c;
}

// Works backwards from the output: each output pixel asks SourceOf where it comes from and blends
// the four page pixels around that point, so the result has no holes.
Image Reference(const Image& page, double angle)
{
    Image out = page;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            double xs, ys;
            SourceOf(angle, x, y, &xs, &ys);
            // floor, not a plain cast: a source at -0.3 must give -1 and fail the test below,
            // while a cast would give 0 and let it pass.
            const int ix = int(std::floor(xs)), iy = int(std::floor(ys));
            for (int k = 0; k < page.channels; ++k) {
                double v = 255;
                // All four neighbours must exist, otherwise the pixel stays white. The outermost
                // source strip is therefore not blended with the fill, which other programs may do
                // differently; Rmse leaves that strip out.
                if (ix >= 0 && iy >= 0 && ix + 1 < page.width && iy + 1 < page.height) {
                    const double fx = xs - ix, fy = ys - iy;
                    v = (page.at(ix, iy, k) * (1 - fx) + page.at(ix + 1, iy, k) * fx) * (1 - fy) +
                        (page.at(ix, iy + 1, k) * (1 - fx) + page.at(ix + 1, iy + 1, k) * fx) * fy;
                }
                // The weights add up to 1, so v stays within 0 to 255 and fits a byte. Halves
                // round up: 10 and 20 with fx = 0.25 and fy = 0 give 12.5, stored as 13.
                out.px[(size_t(y) * page.width + x) * page.channels + k] = uint8_t(std::lround(v));
            }
        }
    return out;
}

// RMSE over the pixels whose source lies 2 pixels inside the page.
double Rmse(const Image& a, const Image& b, double angle)
{
    // Both images must have the same size and channel count, since b is read with a's coordinates.
    // Each channel counts as its own sample.
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            double xs, ys;
            SourceOf(angle, x, y, &xs, &ys);
            // Near the page's edge the programs differ in how they mix in the fill colour, which
            // would hide the interpolation error. For a width of 100, sources from 2 to 97 are
            // kept.
            if (xs < 2 || ys < 2 || xs > a.width - 3 || ys > a.height - 3) continue;
            for (int k = 0; k < a.channels; ++k) {
                const double d = a.at(x, y, k) - b.at(x, y, k);
                sum += d * d, ++n;
            }
        }
    // -1 tells that no pixel could be compared, as on a page too small for the margin.
    return n ? std::sqrt(sum / double(n)) : -1;
}

bool WritePnm(const std::string& path, const Image& im)
{
    std::ofstream f(path, std::ios::binary);
    f << (im.channels == 3 ? "P6" : "P5") << "\n" << im.width << " " << im.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(im.px.data()), std::streamsize(im.px.size()));
    return bool(f);
}

bool ReadPnm(const std::string& path, Image* im)
{
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    // A header comment makes the number reads fail, so such a file is refused.
    if (!(f >> magic >> im->width >> im->height >> maxValue) || maxValue != 255) return false;
    // Exactly one whitespace byte separates the header from the pixels; leaving it in the stream
    // would shift all samples by one byte.
    f.get();
    im->channels = magic == "P6" ? 3 : 1;
    im->px.resize(size_t(im->width) * im->height * im->channels);
    // A file with too few pixel bytes sets the stream's fail state and so returns false.
    return bool(f.read(reinterpret_cast<char*>(im->px.data()), std::streamsize(im->px.size())));
}

Image PageImage(const GeneratedPage& g)
{
    Image im;
    im.width = g.width, im.height = g.height, im.channels = g.colour ? 3 : 1;
    im.px = g.pixels;
    return im;
}

void TurnCheck(const Image& page, double angle)
{
    const Image ref = Reference(page, angle);
    // The copy only gives the output its size and layout.
    Image ours = page;
    OutputTurn turn(page.width, page.height, page.channels, 300, angle);
    if (turn.run(page.px.data(), ours.px.data()) != 1) std::printf("engine output failed\n");
    std::printf("turn by %.1f deg of a %d x %d page (%d channels), RMSE against the double-precision reference:\n",
                angle, page.width, page.height, page.channels);
    std::printf("  ours (11-bit position, 7-bit weights)   %.3f\n", Rmse(ours, ref, angle));
#ifdef PELVOX_BENCH_OPENCV
    cv::setNumThreads(1);
    const int type = page.channels == 3 ? CV_8UC3 : CV_8UC1;
    // The Mat borrows the page's memory without copying it. The const_cast is needed by the
    // constructor, and warpAffine only reads its source.
    const cv::Mat src(page.height, page.width, type, const_cast<uint8_t*>(page.px.data()));
    const double c = std::cos(angle * 0.01745329), s = std::sin(angle * 0.01745329);
    // This is SourceOf as a matrix, from output to page. WARP_INVERSE_MAP makes OpenCV use it as
    // it stands; without the flag it would be inverted first and the page would turn the other
    // way.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << c, s, 0, -s, c, 0);
    cv::Mat warped;
    cv::warpAffine(src, warped, m, src.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(255));
    Image cvOut = page;
    // Copied row by row through ptr(), so the result does not depend on how the Mat spaces its
    // rows.
    for (int y = 0; y < page.height; ++y)
        std::copy(warped.ptr<uint8_t>(y), warped.ptr<uint8_t>(y) + size_t(page.width) * page.channels,
                  cvOut.px.begin() + ptrdiff_t(size_t(y) * page.width * page.channels));
    std::printf("  OpenCV warpAffine INTER_LINEAR          %.3f   (ours against it %.3f)\n", Rmse(cvOut, ref, angle),
                Rmse(ours, cvOut, angle));
#endif
    const std::string in = "/tmp/cdc_output_check_in.pnm", out = "/tmp/cdc_output_check_out.pnm";
    // ImageMagick's pixel centres lie at +0.5; its SRT angle turns clockwise as shown.
    std::ostringstream cmd;
    // Turning about (0.5, 0.5) in ImageMagick's coordinates is turning about the centre of the
    // first pixel, the same fixed point that SourceOf has at (0, 0).
    cmd << "convert " << in << " -virtual-pixel white -filter point -interpolate bilinear -distort SRT '0.5,0.5 1 "
        << angle << " 0.5,0.5' " << out << " 2>/dev/null";
    Image im;
    // The order matters: the file must be written before convert runs and read only if it
    // succeeded. Size and channels are compared before Rmse indexes both images. A failure at any
    // step, a missing convert included, ends as "not run".
    if (WritePnm(in, page) && std::system(cmd.str().c_str()) == 0 && ReadPnm(out, &im) && im.width == page.width &&
        im.height == page.height && im.channels == page.channels) {
        std::printf("  ImageMagick -distort SRT bilinear       %.3f   (ours against it %.3f)\n", Rmse(im, ref, angle),
                    Rmse(ours, im, angle));
    } else {
        std::printf("  ImageMagick: not run\n");
    }
    std::remove(in.c_str()), std::remove(out.c_str());
}

// A key that is absent gives an empty list, which DetectAndSwitch uses to pass over pages without
// the truth it needs.
std::vector<double> TruthNumbers(const GeneratedPage& g, const std::string& key)
{
    std::vector<double> v;
    for (const auto& [k, values] : g.truth)
        if (k == key) {
            std::istringstream s(values);
            for (double d; s >> d;) v.push_back(d);
        }
    return v;
}

// Inside the quadrilateral q (four corners in order) by more than `margin` pixels.
double SignedInside(const std::vector<double>& q, double x, double y)
{
    // For each edge the cross product divided by the edge's length is the signed distance to its
    // line, and the smallest of the four decides. In the rectangle (0,0) (100,0) (100,50) (0,50),
    // the point (10, 20) has 20, 90, 30 and 10, so the result is 10; (10, -3) gives -3.
    double least = 1e9;
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the outline: for i = 3 the end point is taken from q[0] and q[1].
        const double ax = q[2 * i], ay = q[2 * i + 1], bx = q[(2 * i + 2) % 8], by = q[(2 * i + 3) % 8];
        const double len = std::hypot(bx - ax, by - ay);
        least = std::min(least, ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len);
    }
    return least;  // positive inside for clockwise-as-shown corners
}

// One row of the final table. pages also counts pages whose detection failed, whereas corners
// grows by four only after a successful detection, so the mean is taken over corners.
struct BackingTally {
    int pages = 0;
    double cornerSum = 0, cornerMax = 0;
    int corners = 0;
    long long backingPixels = 0, left = 0;
};

void DetectAndSwitch(const GeneratedPage& g, std::map<std::string, BackingTally>& tallies)
{
    static const char* kBackings[] = {"black", "gray", "white", "line pairs"};
    const std::vector<double> truth = TruthNumbers(g, "corners"), backing = TruthNumbers(g, "backing");
    if (truth.size() != 8 || backing.empty()) return;
    // The mask keeps the index within the four names. Pages are grouped by backing and resolution,
    // with keys such as "white @300".
    BackingTally& t = tallies[std::string(kBackings[int(backing[0]) & 3]) + " @" + std::to_string(g.dpi)];
    const int ch = g.colour ? 3 : 1, seq = ch == 3 ? 1 : 0;
    KZResetCDC();
    CDCRequest request;
    request.options = CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::DoUseBackgroundLum |
                      CDCOptions::DoSwitchBackground | CDCOptions::doDetectDocCutCorners | CDCOptions::IsPageMode;
    request.lResolutionUnit = 1000, request.nIsFirstDoc = 1, request.nDoSetPaddedColor = 1;
    request.byFillR = request.byFillG = request.byFillB = 255;
    CDCSideRequest side;
    int64_t lines = 0, ox = 0, oy = 0, w = 0, h = 0;
    float angle = 0;
    const int rc = KZCropDeskewCont(&request, &side, g.pixels.data(), 8, ch, seq, g.width, g.height, g.width * ch,
                                    g.dpi, g.dpi, nullptr, &angle, &lines, &ox, &oy, &w, &h);
    ++t.pages;
    if (rc != 1) return;
    // The corner and mask figures below are taken from the record set, not from the values the
    // call returned through its pointers.
    CDCRecordSet& rs = cdcSelectedRecordSet();
    const CDCOut& out = rs.out;
    const double a = out.dOutAngleA;
    // The rectangle's corners (pixel edges) against the truth's, any order.
    const double ex[4] = {out.CropPosX_Beg - 0.5, out.CropPosX_End - 0.5, out.CropPosX_End - 0.5, out.CropPosX_Beg - 0.5};
    // Together with ex this gives the corners in the order top left, top right, bottom right,
    // bottom left. End is taken as one past the last pixel: Beg = 10 and End = 20 give edges at
    // 9.5 and 19.5, a length of 10.
    const double ey[4] = {out.CropPosY_Beg - 0.5, out.CropPosY_Beg - 0.5, out.CropPosY_End - 0.5, out.CropPosY_End - 0.5};
    for (int i = 0; i < 4; ++i) {
        double xs, ys;
        SourceOf(a, ex[i], ey[i], &xs, &ys);
        double best = 1e9;
        // SourceOf works with pixel centres at whole numbers, the truth with the page's edge at 0,
        // hence the added half pixel. Each corner takes its nearest truth corner, so the order
        // does not matter.
        for (int j = 0; j < 4; ++j) best = std::min(best, std::hypot(xs + 0.5 - truth[2 * j], ys + 0.5 - truth[2 * j + 1]));
        t.cornerSum += best, t.cornerMax = std::max(t.cornerMax, best), ++t.corners;
    }
    std::vector<uint8_t> img(size_t(out.OutWidth) * out.OutHeight * ch);
    // If the output fails or leaves no mask, the page keeps its corner errors but adds nothing to
    // the backing counts.
    if (cdcGetOutputImageWithBgSwitch(&rs.bg, &rs.in, &rs.info, &rs.doc, &rs.out, g.pixels.data(), img.data(), 8, ch,
                                      seq, ch, seq, g.width, g.height, g.width * ch, out.OutWidth * ch) < 1 ||
        !out.pbyOutMaskROI)
        return;
    for (int y = 0; y < out.OutHeight; ++y)
        for (int x = 0; x < out.OutWidth; ++x) {
            double xs, ys;
            // The crop's offset is added before turning back, because the rotation is about the
            // page's origin and not the crop's.
            SourceOf(a, out.CropPosX_Beg + x, out.CropPosY_Beg + y, &xs, &ys);
            // Output pixels from beyond the scan show neither sheet nor backing and are left out
            // of the share.
            if (xs < 0 || ys < 0 || xs >= g.width || ys >= g.height) continue;
            // Only pixels more than 1.5 pixels outside the sheet count as backing, so small corner
            // errors and blended edge pixels do not add to the tally.
            if (SignedInside(truth, xs + 0.5, ys + 0.5) > -1.5) continue;  // on the sheet or its edge
            ++t.backingPixels;
            // A nonzero mask value is counted as a pixel still sampled from the page. The mask has
            // its own row step, which need not equal OutWidth.
            t.left += out.pbyOutMaskROI[size_t(y) * out.nOutMaskROIWidthStep + x] != 0;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    // An argument that is not a number gives 0, which leaves only the turn check and an empty
    // table.
    const int count = argc > 1 ? std::atoi(argv[1]) : 16;
    pelvox::synth::PageRequest first;
    first.index = 6;  // a listed skew on a white backing
    TurnCheck(PageImage(pelvox::synth::MakePage(first)), 3.0);

    std::map<std::string, BackingTally> tallies;
    for (int i = 0; i < count; ++i) {
        pelvox::synth::PageRequest req;
        req.index = i;
        DetectAndSwitch(pelvox::synth::MakePage(req), tallies);
    }
    std::printf("\ndetection, then the output with the backing switched (%d deskew pages):\n", count);
    std::printf("  backing @dpi       pages  corner error mean/max (px)  backing pixels  still sampled\n");
    // The map is sorted by key, so the rows come out in alphabetical order. A mean of -1 marks a
    // group in which no page was detected.
    for (const auto& [name, t] : tallies)
        std::printf("  %-17s  %5d  %10.2f / %-10.2f      %12lld  %8lld (%.2f%%)\n", name.c_str(), t.pages,
                    t.corners ? t.cornerSum / t.corners : -1.0, t.cornerMax, t.backingPixels, t.left,
                    t.backingPixels ? 100.0 * double(t.left) / double(t.backingPixels) : 0.0);
    return 0;
}
