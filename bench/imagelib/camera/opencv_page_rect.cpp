/*
 * Wraps the caller's gray buffer without copying it, so rows must be packed at w bytes each; when
 * no contour has a positive area, the default zero-size rectangle is returned.
 */
#include "opencv_page_rect.h"

#include <vector>

#include <opencv2/imgproc.hpp>

cv::RotatedRect OpenCvPageRect(const uint8_t* gray, int32_t w, int32_t h)
{
    const cv::Mat src(h, w, CV_8UC1, const_cast<uint8_t*>(gray));
    cv::Mat bw;
    cv::threshold(src, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::RotatedRect box;
    double most = 0;
    for (const auto& c : contours) {
        const double a = cv::contourArea(c);
        if (a > most) most = a, box = cv::minAreaRect(c);
    }
    return box;
}
