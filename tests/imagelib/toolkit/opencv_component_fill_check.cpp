// The component fill beside OpenCV: every component of random bitmaps and of a spiral, started
// in scan order, has the area and box that connectedComponentsWithStats and floodFill
// (both 8-connected) give it.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "component_reference.h"
#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "toolkit_test_images.h"

namespace {

// Runs the toolkit's fill and two OpenCV routes, labelling and flood filling, over the same bitmap
// and demands equal areas and boxes. The plane arrives by value and is repainted from 1 to 2 as
// the scan meets each component, so the pixels themselves record what is done. Both frontier
// buffers carry kTag, and releasing that tag ends the comparison.
constexpr ZROwnerTag kTag = 0xC0C0;

void CompareWithOpenCv(std::vector<uint8_t> plane, int32_t w, int32_t h)
{
    cv::Mat bits(h, w, CV_8U, plane.data());
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(bits.clone(), labels, stats, centroids, 8, CV_32S);
    // bits shares the plane's storage, so floodFill needs its own copy; otherwise it would start
    // on pixels the toolkit has just painted 2.
    cv::Mat flood = bits.clone();
    ZRImage image = GrayView(plane, w, h);
    ZRBuf a{nullptr, 0, 0, kTag, ZR_STORAGE_TRACKED}, b{nullptr, 0, 0, kTag, ZR_STORAGE_TRACKED};
    int filled = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A filled component holds 2, so only its first pixel in scan order starts a fill, and
            // filled counts components rather than pixels.
            if (plane[size_t(y) * w + x] != 1) continue;
            ZRComponent c{};
            ASSERT_EQ(zrFillValueComponent(1, &image, x, y, 2, &c, &a, &b), 0);
            const int label = labels.at<int32_t>(y, x);
            EXPECT_EQ(c.iPixelCount, stats.at<int32_t>(label, cv::CC_STAT_AREA));
            EXPECT_EQ(c.iLeft, stats.at<int32_t>(label, cv::CC_STAT_LEFT));
            EXPECT_EQ(c.iTop, stats.at<int32_t>(label, cv::CC_STAT_TOP));
            EXPECT_EQ(c.iWidth, stats.at<int32_t>(label, cv::CC_STAT_WIDTH));
            EXPECT_EQ(c.iHeight, stats.at<int32_t>(label, cv::CC_STAT_HEIGHT));
            cv::Rect box;
            const int area = cv::floodFill(flood, cv::Point(x, y), cv::Scalar(2), &box, cv::Scalar(0), cv::Scalar(0), 8);
            EXPECT_EQ(c.iPixelCount, area);
            EXPECT_EQ(cv::Rect(c.iLeft, c.iTop, c.iWidth, c.iHeight), box);
            ++filled;
        }
    EXPECT_EQ(filled, count - 1);  // label 0 is the background
    // Both sides paint with 2, so comparing the whole planes would also reveal a pixel changed
    // outside the components.
    EXPECT_EQ(0, std::memcmp(flood.data, plane.data(), plane.size()));
    FreeOwnerBlocks(1, 0, kTag);
}

TEST(ComponentFillBesideOpenCv, RandomBitmaps)
{
    cv::setNumThreads(1);
    uint32_t salt = 100;
    for (int percent : {20, 45, 60, 80})
        for (auto [w, h] : {std::pair{97, 61}, std::pair{8, 200}, std::pair{300, 3}})
            CompareWithOpenCv(RandomPlane(w, h, percent, salt++), w, h);
}

TEST(ComponentFillBesideOpenCv, Spiral)
{
    CompareWithOpenCv(SpiralPlane(101), 101, 101);
}

}  // namespace
