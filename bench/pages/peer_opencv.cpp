// OpenCV as a user would use it on the page set: the sheet as the largest Otsu contour
// with minAreaRect for deskew and crop, every large contour for multi-document, adaptive
// Gaussian threshold for binarisation, dark pixels inside the sheet for blank pages and
// HoughCircles for punch holes.
//   peer_opencv PAGES ANSWERS [OTSU_ANSWERS]
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <sstream>

#include "bench/pages/peer_pages.h"

namespace {

// The turn of the box edge nearest to horizontal.
double BoxAngle(const cv::Point2f (&pts)[4])
{
    double angle = 90;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = pts[(i + 1) % 4] - pts[i];
        double a = std::atan2(d.y, d.x) * 180 / CV_PI;
        while (a > 45) a -= 90;
        while (a <= -45) a += 90;
        if (std::fabs(a) < std::fabs(angle)) angle = a;
    }
    return angle;
}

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
    std::ostringstream out;
    out << "angle " << BoxAngle(pts) << "\ncorners";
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
        out << "document." << n;
        for (const cv::Point2f& p : pts) out << ' ' << p.x << ' ' << p.y;
        out << "\nangle." << n++ << ' ' << BoxAngle(pts) << "\n";
    }
    return out.str();
}

// Blank when almost nothing inside the sheet's middle is much darker than the paper.
std::string Blank(const cv::Mat& gray)
{
    const cv::Rect middle(gray.cols / 5, gray.rows / 10, gray.cols * 3 / 5, gray.rows * 8 / 10);
    cv::Mat inside = gray(middle), bw;
    cv::Scalar mean = cv::mean(inside);
    cv::threshold(inside, bw, mean[0] * 0.6, 255, cv::THRESH_BINARY_INV);
    const double dark = cv::countNonZero(bw) / double(inside.total());
    return std::string("blank ") + (dark < 0.0005 ? "1" : "0") + "\n";
}

// Holes as circles of office-punch size: their mask, and `hole.N x y radius` lines.
cv::Mat Holes(const cv::Mat& gray, int dpi, std::string* lines)
{
    cv::Mat blurred;
    cv::medianBlur(gray, blurred, 5);
    std::vector<cv::Vec3f> circles;
    const double mm = dpi / 25.4;
    cv::HoughCircles(blurred, circles, cv::HOUGH_GRADIENT, 1, 20 * mm, 100, 30, int(2 * mm), int(4 * mm));
    cv::Mat mask(gray.size(), CV_8U, cv::Scalar(255));
    std::ostringstream out;
    for (size_t i = 0; i < circles.size(); ++i) {
        const cv::Vec3f& c = circles[i];
        cv::circle(mask, cv::Point2f(c[0], c[1]), int(c[2]), cv::Scalar(0), cv::FILLED);
        out << "hole." << i << ' ' << c[0] << ' ' << c[1] << ' ' << c[2] << "\n";
    }
    *lines = out.str();
    return mask;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: peer_opencv PAGES ANSWERS [OTSU_ANSWERS]\n");
        return 2;
    }
    const std::string answers = argv[2];
    // A global Otsu threshold on the binarisation pages, the simplest choice a user has.
    const std::string otsuAnswers = argc == 4 ? argv[3] : "";
    std::filesystem::create_directories(answers);
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        const cv::Mat gray = cv::imread(p.image, cv::IMREAD_GRAYSCALE);
        const int dpi = p.dpi;
        pelvox::peers::Stopwatch clock;
        if (p.family == "deskew") {
            const std::string a = Deskew(gray);
            pelvox::peers::WriteAnswer(answers, p.name, a, clock.Milliseconds());
        } else if (p.family == "blank") {
            const std::string a = Blank(gray);
            pelvox::peers::WriteAnswer(answers, p.name, a, clock.Milliseconds());
        } else if (p.family == "punch-holes") {
            std::string lines;
            const cv::Mat mask = Holes(gray, dpi, &lines);
            const double ms = clock.Milliseconds();
            cv::imwrite(answers + "/" + p.name + ".holes.pgm", mask);
            pelvox::peers::WriteAnswer(answers, p.name, lines, ms);
        } else if (p.family == "multi-document") {
            const std::string a = Documents(gray, dpi);
            pelvox::peers::WriteAnswer(answers, p.name, a, clock.Milliseconds());
        } else if (p.family == "binarise") {
            cv::Mat bw;
            cv::adaptiveThreshold(gray, bw, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 31, 10);
            const double ms = clock.Milliseconds();
            cv::imwrite(answers + "/" + p.name + ".ink.pgm", bw);
            pelvox::peers::WriteAnswer(answers, p.name, "", ms);
            if (!otsuAnswers.empty()) {
                pelvox::peers::Stopwatch otsuClock;
                cv::threshold(gray, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
                const double otsuMs = otsuClock.Milliseconds();
                pelvox::peers::WriteAnswer(otsuAnswers, p.name, "", otsuMs);
                cv::imwrite(otsuAnswers + "/" + p.name + ".ink.pgm", bw);
            }
        }
    }
    return 0;
}
