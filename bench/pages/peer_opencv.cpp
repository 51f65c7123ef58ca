// OpenCV as a user would use it on the page set: the sheet as the largest Otsu contour
// with minAreaRect for deskew and crop, every large contour for multi-document, adaptive
// Gaussian threshold for binarisation, dark pixels inside the sheet for blank pages,
// HoughCircles for punch holes, long-kernel opening for form lines, small round connected
// components for spots, and saturation for colour dropout.
//   peer_opencv PAGES ANSWERS [OTSU_ANSWERS]
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <sstream>
#include <utility>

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

// Dark marks as 255 on 0, by the Gaussian adaptive threshold of the binarisation answer.
cv::Mat Ink(const cv::Mat& gray)
{
    cv::Mat bw;
    cv::adaptiveThreshold(gray, bw, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV, 31, 10);
    return bw;
}

// A page answered by masks alone; the scorer reads dark as set, so each is written inverted.
void AnswerMasks(const std::string& answers, const std::string& name, double ms,
                 std::initializer_list<std::pair<const char*, const cv::Mat*>> masks)
{
    for (const auto& [mask, set] : masks) {
        cv::Mat out;
        cv::bitwise_not(*set, out);
        cv::imwrite(answers + "/" + name + "." + mask + ".pgm", out);
    }
    pelvox::peers::WriteAnswer(answers, name, "", ms);
}

// Rules are what survives an opening with a third-of-an-inch line either way.
void FormLines(const cv::Mat& gray, int dpi, cv::Mat* lines, cv::Mat* text)
{
    const cv::Mat ink = Ink(gray);
    cv::Mat across, down;
    cv::morphologyEx(ink, across, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(dpi / 3, 1)));
    cv::morphologyEx(ink, down, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, dpi / 3)));
    cv::bitwise_or(across, down, *lines);
    cv::subtract(ink, *lines, *text);
}

// Spots are dark components no larger than a disc of 0.45 mm radius that nearly fill their
// box; everything else dark is ink.
void Spots(const cv::Mat& gray, int dpi, cv::Mat* spots, cv::Mat* ink)
{
    cv::Mat bw, labels, stats, centroids;
    cv::threshold(gray, bw, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const int n = cv::connectedComponentsWithStats(bw, labels, stats, centroids, 8, CV_32S);
    const double mm = dpi / 25.4, largest = CV_PI * 0.45 * mm * 0.45 * mm;
    std::vector<uint8_t> isSpot(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
        const int area = stats.at<int>(i, cv::CC_STAT_AREA), w = stats.at<int>(i, cv::CC_STAT_WIDTH),
                  h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        isSpot[size_t(i)] = area <= largest && area >= 0.6 * w * h && std::max(w, h) <= 2 * std::min(w, h);
    }
    *spots = cv::Mat::zeros(gray.size(), CV_8U);
    *ink = cv::Mat::zeros(gray.size(), CV_8U);
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            if (const int l = labels.at<int>(y, x); l > 0) (isSpot[size_t(l)] ? *spots : *ink).at<uint8_t>(y, x) = 255;
}

// The printed form is what is clearly coloured; the entries are dark and gray.
void Dropout(const cv::Mat& colour, cv::Mat* drop, cv::Mat* ink)
{
    cv::Mat hsv, gray;
    cv::cvtColor(colour, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(0, 60, 60), cv::Scalar(180, 255, 255), *drop);
    cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
    cv::Mat dark;
    cv::threshold(gray, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::subtract(dark, *drop, *ink);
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
        } else if (p.family == "ruled-forms") {
            cv::Mat lines, text;
            FormLines(gray, dpi, &lines, &text);
            AnswerMasks(answers, p.name, clock.Milliseconds(), {{"lines", &lines}, {"text", &text}});
        } else if (p.family == "spots") {
            cv::Mat spots, ink;
            Spots(gray, dpi, &spots, &ink);
            AnswerMasks(answers, p.name, clock.Milliseconds(), {{"spots", &spots}, {"ink", &ink}});
        } else if (p.family == "colour-dropout") {
            const cv::Mat colour = cv::imread(p.image, cv::IMREAD_COLOR);
            const pelvox::peers::Stopwatch dropClock;   // the colour page was read outside the clock
            cv::Mat drop, ink;
            Dropout(colour, &drop, &ink);
            AnswerMasks(answers, p.name, dropClock.Milliseconds(), {{"drop", &drop}, {"ink", &ink}});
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
