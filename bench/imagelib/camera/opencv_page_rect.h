// The OpenCV peer of the camera crop: Otsu threshold, outer contours, and the
// minimum-area rectangle of the largest one.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

cv::RotatedRect OpenCvPageRect(const uint8_t* gray, int32_t w, int32_t h);
