// The projective warp beside OpenCV: the transform from findHomography on the four
// corner pairs, and the straightened image from remap with maps built from OpenCV's
// transform (nearest pixel, black outside). OpenCV's nearest pixel rounds; the maps are
// moved back by half a pixel so that it takes the pixel the warp's truncation takes. They
// part at positions that fall on whole numbers, where rounding noise decides, and just
// left of or above the image, where truncation toward zero still takes column or row 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "imagelib/utilkit/kit_projective.h"
#include "kit_buffers.h"

namespace {

struct Quad {
    const char* name;
    int p[8];  // source corners
    int q[8];  // where they land
};

const Quad kQuads[] = {
    {"inside the image", {30, 20, 210, 35, 200, 170, 15, 150}, {0, 0, 179, 0, 179, 139, 0, 139}},
    {"reaching past its edges", {-20, 10, 230, -15, 250, 190, 5, 170}, {0, 0, 199, 0, 199, 149, 0, 149}},
    {"keystone, moved off the origin", {41, 39, 203, 42, 235, 175, 5, 171}, {10, 20, 170, 20, 170, 150, 10, 150}},
};

std::vector<cv::Point2f> Corners(const int* c)
{
    std::vector<cv::Point2f> v;
    for (int k = 0; k < 4; ++k) v.emplace_back(float(c[2 * k]), float(c[2 * k + 1]));
    return v;
}

TEST(ProjectiveWarpBesideOpenCv, SamePixels)
{
    const int w = 240, h = 180;
    cv::theRNG() = cv::RNG(50);
    for (int channels : {1, 3}) {
        cv::Mat source(h, w, channels == 1 ? CV_8UC1 : CV_8UC3);
        cv::randu(source, cv::Scalar::all(0), cv::Scalar::all(256));
        for (const Quad& quad : kQuads) {
            SCOPED_TRACE(::testing::Message() << quad.name << ", channels " << channels);
            const int* p = quad.p;
            const int* q = quad.q;
            uint8_t* out = nullptr;
            int ow = 0, oh = 0;
            ASSERT_EQ(ikWarpPerspective(source.data, w, h, channels == 1 ? 2 : 4, p[0], p[1], p[2], p[3],
                                       p[4], p[5], p[6], p[7], q[0], q[1], q[2], q[3], q[4], q[5],
                                       q[6], q[7], &out, &ow, &oh),
                      0);
            const Bytes ours = TakeBlock(out, size_t(ow) * oh * channels);

            const cv::Mat m = cv::findHomography(Corners(q), Corners(p), 0);
            ikHomography t;
            ikSolveHomography(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], p[0], p[1], p[2], p[3],
                              p[4], p[5], p[6], p[7], &t);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(t.h[i], m.at<double>(i / 3, i % 3) / m.at<double>(2, 2), 1e-6 * (1 + std::abs(t.h[i])));

            // The output box starts at the smallest Q corner here (all Q lie inside the image).
            const int left = std::min({q[0], q[2], q[4], q[6]}), top = std::min({q[1], q[3], q[5], q[7]});
            cv::Mat mapX(oh, ow, CV_32F), mapY(oh, ow, CV_32F);
            for (int i = 0; i < oh; ++i)
                for (int j = 0; j < ow; ++j) {
                    const cv::Vec3d v = cv::Matx33d(m) * cv::Vec3d(j + left, i + top, 1);
                    mapX.at<float>(i, j) = float(v[0] / v[2] - 0.5);
                    mapY.at<float>(i, j) = float(v[1] / v[2] - 0.5);
                }
            cv::Mat theirs;
            cv::remap(source, theirs, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar::all(0));
            ASSERT_EQ(theirs.cols, ow);
            ASSERT_EQ(theirs.rows, oh);
            int equal = 0;
            for (int i = 0; i < oh; ++i)
                for (int j = 0; j < ow; ++j)
                    equal += std::memcmp(theirs.ptr(i, j), &ours[size_t(i * ow + j) * channels], size_t(channels)) == 0;
            const double share = double(equal) / (double(ow) * oh);
            std::printf("%s, %d channel(s): %.4f of %d x %d pixels equal\n", quad.name, channels, share, ow, oh);
            EXPECT_GE(share, 0.99);
        }
    }
}

}  // namespace
