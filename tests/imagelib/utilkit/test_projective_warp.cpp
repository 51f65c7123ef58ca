// Straightening a quadrilateral of an image: the output box, truncation and the modes.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/utilkit/kit_projective.h"
#include "kit_buffers.h"

namespace {

// The sizes start at -1, which no successful warp gives, so a call that leaves them unset is
// noticed.
struct Warped {
    int result = 0, w = -1, h = -1;
    Bytes pixels;
};

// Corners as {P1x, P1y, .., P4x, P4y, Q1x, Q1y, .., Q4x, Q4y}.
Warped Warp(const Bytes& image, int width, int height, int mode, const std::vector<int>& c)
{
    Warped r;
    uint8_t* out = nullptr;
    r.result = ikWarpPerspective(image.data(), width, height, mode, c[0], c[1], c[2], c[3], c[4], c[5],
                                c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15],
                                &out, &r.w, &r.h);
    // The low byte of the mode gives the layout: 4 has three bytes per pixel, and the other modes
    // used here have one. This has to match the kit's own output, since it sizes the block that is
    // taken.
    const int bpp = (mode & 0xff) == 4 ? 3 : 1;
    if (out) r.pixels = TakeBlock(out, size_t(r.w) * size_t(r.h) * bpp);
    return r;
}

TEST(ProjectiveWarp, OutputBox)
{
    const Bytes image(20 * 10, 1);
    const std::vector<int> p = {2, 1, 15, 2, 17, 9, 1, 8};
    // Both ends of the box count, so x from 3 to 9 is 7 wide. A box beyond the image is stretched
    // back to it: 25 to 30 beside a width of 20 gives 30 - 20 + 1 = 11, and rows -9 to -4 give 0 +
    // 9 + 1 = 10.
    struct {
        const char* name;
        std::vector<int> q;
        int w, h;
    } cases[] = {
        {"upright 8 x 6", {0, 0, 7, 0, 7, 5, 0, 5}, 8, 6},
        {"inside: the box of Q", {3, 2, 9, 2, 9, 6, 3, 6}, 7, 5},
        {"right of the image starts at its width", {25, 2, 30, 2, 30, 6, 25, 6}, 11, 5},
        {"above row 0 ends at row 0", {3, -9, 9, -9, 9, -4, 3, -4}, 7, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> corners = p;
        corners.insert(corners.end(), c.q.begin(), c.q.end());
        const Warped r = Warp(image, 20, 10, 2, corners);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.w, c.w);
        EXPECT_EQ(r.h, c.h);
    }
}

TEST(ProjectiveWarp, NearestPixelTruncatedTowardZero)
{
    // Every row alike, each column its own value; source columns -3 .. 4 land on 0 .. 20.
    const int w = 8, h = 5;
    for (int mode : {2, 4, 0x102}) {
        SCOPED_TRACE(mode);
        const int bpp = mode == 4 ? 3 : 1;
        Bytes image;
        // Values run from 10 to 217, so none wraps in a byte and none equals the 0 expected
        // outside the image.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < bpp; ++b) image.push_back(uint8_t(10 + x + 100 * b));
        // Seven source columns spread over 20 output steps, so output column j reads source x = -3
        // + 0.35 * j. Rows map onto themselves.
        const Warped r = Warp(image, w, h, mode, {-3, 0, 4, 0, 4, 4, -3, 4, 0, 0, 20, 0, 20, 4, 0, 4});
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.w, 21);
        ASSERT_EQ(r.h, 5);
        for (int i = 0; i < r.h; ++i) {
            auto at = [&](int j, int b) { return int(r.pixels[size_t(i * r.w + j) * bpp + b]); };
            for (int b = 0; b < bpp; ++b) {
                EXPECT_EQ(at(5, b), 0);            // source x -1.25: outside, black
                EXPECT_EQ(at(6, b), 10 + 100 * b); // -0.9 truncates to column 0
                EXPECT_EQ(at(9, b), 10 + 100 * b); // 0.15
                // Rounding to the nearest column would read column 2 and give 12 in the first
                // channel.
                EXPECT_EQ(at(13, b), 11 + 100 * b); // 1.55
            }
        }
    }
}

TEST(ProjectiveWarp, RefusedModes)
{
    const Bytes image(16, 0);
    for (int mode : {8, 16, 0, 3, 0x104 + 1}) {
        SCOPED_TRACE(mode);
        // A recognisable non-null address that is only compared. With the odd sizes below, it
        // shows that a refused call leaves all three outputs as they were.
        uint8_t* out = reinterpret_cast<uint8_t*>(&mode);
        int ow = -5, oh = -6;
        EXPECT_EQ(ikWarpPerspective(image.data(), 4, 4, mode, 0, 0, 3, 0, 3, 3, 0, 3, 0, 0, 3, 0, 3, 3,
                                   0, 3, &out, &ow, &oh),
                  -4002);
        EXPECT_EQ(out, reinterpret_cast<uint8_t*>(&mode));
        EXPECT_EQ(ow, -5);
        EXPECT_EQ(oh, -6);
    }
}

}  // namespace
