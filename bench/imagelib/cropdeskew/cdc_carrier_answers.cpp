// The carrier-sheet steps on a page set, for the scorer and beside OpenCV:
//   cdc_carrier_answers PAGES OUT [--deskew-again]
// reads the carrier-sheet pages of a make_pages folder, runs one side through the
// engine's detection in carrier-sheet mode, the pattern recognisers for the page's sheet
// type, the crop inside the sheet and the final geometry, and writes OUT/NAME.answer
// (carrier.type, carrier.invert, document.0, angle.0) for score_pages. It prints per page
// the pattern ends' error against the truth, ours and those OpenCV's matchTemplate finds
// for the band's ends, the document's corner error, the angle error, and the time of
// recognition and crop alone. The crop keeps the sheet's angle unless the skew is measured
// again, so the angle is held against the sleeve's truth, or the document's with
// --deskew-again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "tests/imagelib/cropdeskew/carrier_sheet_side.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/synth/page_files.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> out;
    for (double d; in >> d;) out.push_back(d);
    return out;
}

// The generator's pattern kind of a recognised sheet type (types 1 and 2 share a layout).
int Kind(int32_t isCarrierSheet)
{
    if (isCarrierSheet == 17) return 5;
    if (isCarrierSheet == 1 || isCarrierSheet == 2) return 1;
    if (isCarrierSheet == 5 || isCarrierSheet == 13) return 3;
    return isCarrierSheet ? 4 : 0;
}

#ifdef PELVOX_BENCH_OPENCV
// The band's left and right ends on the sample by matching a light-to-dark step (and its
// mirror) in the rows below the sheet's top: sample columns of the two ends, or -1.
void MatchBandEnds(const CDCInfo& info, double* left, double* right)
{
    *left = *right = -1;
    const int r = info.SampleResolution, top = info.CroppingInfo.nBorderPos_T_Y;
    const int y0 = std::max(0, top - r / 5), y1 = std::min(info.SampleHeight, top + r);
    if (y1 - y0 < r / 2) return;
    const cv::Mat lum(info.SampleHeight, info.SampleWidth, CV_8U, info.pSmpImageLum, size_t(info.nSmpWidthStep));
    const cv::Mat roi = lum(cv::Range(y0, y1), cv::Range::all());
    const int tw = r / 2, th = r * 3 / 10;
    cv::Mat step(th, tw, CV_8U, cv::Scalar(200));
    step(cv::Range::all(), cv::Range(tw / 2, tw)).setTo(cv::Scalar(20));
    cv::Mat mirrored;
    cv::flip(step, mirrored, 1);
    const int half = info.SampleWidth / 2;
    for (int side = 0; side < 2; ++side) {
        const cv::Mat area = side == 0 ? roi(cv::Range::all(), cv::Range(0, half)) : roi(cv::Range::all(), cv::Range(half, info.SampleWidth));
        cv::Mat score;
        cv::matchTemplate(area, side == 0 ? step : mirrored, score, cv::TM_CCOEFF_NORMED);
        cv::Point best;
        cv::minMaxLoc(score, nullptr, nullptr, nullptr, &best);
        (side == 0 ? *left : *right) = (side == 0 ? 0 : half) + best.x + tw / 2;
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cdc_carrier_answers PAGES OUT [--deskew-again]\n");
        return 2;
    }
    const int deskewAgain = argc > 3 && std::strcmp(argv[3], "--deskew-again") == 0;
    const char* angleKey = deskewAgain ? "angle.0" : "angle";
    int pages = 0, recognised = 0, ordered = 0;
    double endSum = 0, endMax = 0, ocvSum = 0, ocvMax = 0, ocvOursSum = 0, msSum = 0, msMax = 0;
    int ocvCount = 0, endCount = 0, docCount = 0;
    double cornerSum = 0, cornerMax = 0, angleSum = 0, angleMax = 0;
    std::printf("%-20s kind found mirrored  end_err_in  ocv_err_in  corner_in  angle_deg  ms\n", "page");
    for (const auto& page : pelvox::peers::ListPages(argv[1])) {
        if (page.family != "carrier-sheet") continue;
        auto truth = pelvox::synth::ReadKeyValues(std::string(argv[1]) + "/" + page.name + ".truth");
        pelvox::pages::PnmImage image;
        if (!pelvox::pages::ReadPnmReporting(page.image, &image)) continue;
        const int w = int(image.width), h = int(image.height), channels = image.bitsPerPixel == 24 ? 3 : 1;
        const int kind = std::atoi(truth["carrier.type"].c_str()), invert = std::atoi(truth["carrier.invert"].c_str());
        const std::vector<double> ends = Numbers(truth["carrier.pattern"]);

        const pelvox::peers::Stopwatch total;
        CarrierSheetSide side(image.data.data(), w, h, channels, page.dpi);
        const pelvox::peers::Stopwatch added;
        side.recognise(CarrierSheetSide::TypeBits(kind));
        side.crop(deskewAgain);
        const double ms = added.Milliseconds(), totalMs = total.Milliseconds();

        ++pages;
        const bool found = Kind(side.isCS) == kind;
        recognised += found;
        // Type 5 reports its stored order as inverted; the truth says whether the bars are mirrored.
        const int mirrored = kind == 5 ? !side.invert : side.invert;
        ordered += found && mirrored == invert;
        double endErr = -1;
        if (found && ends.size() == 4) {
            const auto l = side.source(side.leftX, side.leftY), r = side.source(side.rightX, side.rightY);
            endErr = std::max(std::hypot(l[0] - ends[0], l[1] - ends[1]), std::hypot(r[0] - ends[2], r[1] - ends[3])) /
                     page.dpi;
            endSum += endErr, endMax = std::max(endMax, endErr), ++endCount;
        }
        // The held document's corners (top left, top right, bottom right, bottom left) and the angle.
        const std::vector<double> doc = Numbers(truth["document.0"]);
        const auto c = side.corners();
        double cornerErr = -1, angleErr = -1;
        if (found && doc.size() == 8) {
            cornerErr = 0;
            for (int i = 0; i < 4; ++i)
                cornerErr = std::max(cornerErr, std::hypot(c[2 * i] - doc[2 * i], c[2 * i + 1] - doc[2 * i + 1]) / page.dpi);
            angleErr = std::fabs(-side.angle() - std::atof(truth[angleKey].c_str()));
            cornerSum += cornerErr, cornerMax = std::max(cornerMax, cornerErr);
            angleSum += angleErr, angleMax = std::max(angleMax, angleErr), ++docCount;
        }
        double ocvErr = -1;
#ifdef PELVOX_BENCH_OPENCV
        double ol = -1, orr = -1;
        MatchBandEnds(side.detected, &ol, &orr);
        if (ol >= 0 && ends.size() == 4) {
            const double sx = side.detected.fScaleX;
            ocvErr = std::max(std::fabs(ol * sx - ends[0]), std::fabs(orr * sx - ends[2])) / page.dpi;
            ocvSum += ocvErr, ocvMax = std::max(ocvMax, ocvErr), ++ocvCount;
            if (found)
                ocvOursSum += std::max(std::fabs(ol - side.leftX), std::fabs(orr - side.rightX)) / side.detected.SampleResolution;
        }
#endif
        msSum += ms, msMax = std::max(msMax, ms);
        std::printf("%-20s %4d %5d %8d  %10.3f  %10.3f  %9.3f  %8.2f  %.2f (side %.1f)\n", page.name.c_str(), kind,
                    found ? 1 : 0, mirrored, endErr, ocvErr, cornerErr, angleErr, ms, totalMs);

        std::ostringstream out;
        out << "carrier.type " << Kind(side.isCS) << "\ncarrier.invert " << mirrored << "\n";
        out << "documents 1\ndocument.0";
        for (double v : c) out << ' ' << v;
        // The set's angles turn clockwise as shown; the engine's the other way.
        out << "\nangle.0 " << -side.angle() << "\n";
        pelvox::peers::WriteAnswer(argv[2], page.name, out.str(), totalMs);
    }
    if (!pages) return 1;
    std::printf("pages %d recognised %d (%.1f %%) order right %d\n", pages, recognised, 100.0 * recognised / pages,
                ordered);
    if (endCount) std::printf("pattern ends: mean %.3f in, max %.3f in\n", endSum / endCount, endMax);
    if (ocvCount)
        std::printf("opencv band ends: mean %.3f in, max %.3f in; ours against opencv mean %.3f in\n",
                    ocvSum / ocvCount, ocvMax, ocvOursSum / std::max(1, recognised));
    if (docCount)
        std::printf("document in the sheet: corner mean %.3f in, max %.3f in; angle against %s mean %.2f, max %.2f degrees\n",
                    cornerSum / docCount, cornerMax, angleKey, angleSum / docCount, angleMax);
    std::printf("recognition + crop inside the sheet: mean %.2f ms, max %.2f ms\n", msSum / pages, msMax);
    return 0;
}
