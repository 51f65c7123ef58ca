// OpenCV as a user would use it on the page set: the sheet as the largest Otsu contour
// with minAreaRect for deskew and crop, adaptive Gaussian threshold for binarisation.
//   peer_opencv PAGES ANSWERS
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <sstream>

#include "bench/pages/peer_pages.h"

namespace {

std::string Deskew(const cv::Mat& gray)
{
    cv::Mat bw;
    cv::threshold(gray, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return "";
    size_t best = 0;
    for (size_t i = 1; i < contours.size(); ++i)
        if (cv::contourArea(contours[i]) > cv::contourArea(contours[best])) best = i;
    const cv::RotatedRect box = cv::minAreaRect(contours[best]);
    cv::Point2f pts[4];
    box.points(pts);
    // The skew is the turn of the box edge nearest to horizontal.
    double angle = 90;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = pts[(i + 1) % 4] - pts[i];
        double a = std::atan2(d.y, d.x) * 180 / CV_PI;
        while (a > 45) a -= 90;
        while (a <= -45) a += 90;
        if (std::fabs(a) < std::fabs(angle)) angle = a;
    }
    std::ostringstream out;
    out << "angle " << angle << "\ncorners";
    for (const cv::Point2f& p : pts) out << ' ' << p.x << ' ' << p.y;
    out << "\n";
    return out.str();
}

// Every large bright outer contour is a document.
std::string Documents(const cv::Mat& gray, int dpi)
{
    cv::Mat bw;
    cv::threshold(gray, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::ostringstream out;
    int n = 0;
    for (const auto& contour : contours) {
        if (cv::contourArea(contour) < double(dpi) * dpi) continue;
        cv::Point2f pts[4];
        cv::minAreaRect(contour).points(pts);
        out << "document." << n++;
        for (const cv::Point2f& p : pts) out << ' ' << p.x << ' ' << p.y;
        out << "\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: peer_opencv PAGES ANSWERS\n");
        return 2;
    }
    const std::string answers = argv[2];
    std::filesystem::create_directories(answers);
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        const cv::Mat gray = cv::imread(p.image, cv::IMREAD_GRAYSCALE);
        pelvox::peers::Stopwatch clock;
        if (p.family == "deskew") {
            const std::string a = Deskew(gray);
            pelvox::peers::WriteAnswer(answers, p.name, a, clock.Milliseconds());
        } else if (p.family == "multi-document") {
            const int dpi = std::stoi(pelvox::synth::ReadKeyValues(std::string(argv[1]) + "/" + p.name + ".truth")["dpi"]);
            const std::string a = Documents(gray, dpi);
            pelvox::peers::WriteAnswer(answers, p.name, a, clock.Milliseconds());
        } else if (p.family == "binarise") {
            cv::Mat bw;
            cv::adaptiveThreshold(gray, bw, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 31, 10);
            const double ms = clock.Milliseconds();
            cv::imwrite(answers + "/" + p.name + ".ink.pgm", bw);
            pelvox::peers::WriteAnswer(answers, p.name, "", ms);
        }
    }
    return 0;
}
