// Label projection with edge counts: the same bins as the plain projection, and edge
// counts of line pixels that touch the label.
#include <gtest/gtest.h>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/form_line_edge_projection.h"
#include "imagelib/toolkit/projection.h"
#include "toolkit_test_images.h"

namespace {

struct Bufs {
    ZRBuf b[6] = {PlainBuf(), PlainBuf(), PlainBuf(), PlainBuf(), PlainBuf(), PlainBuf()};
    ~Bufs()
    {
        for (ZRBuf& x : b) FreeMemory(x.cpBuf);
    }
    ZRResult Run(const ZRImage& image, const ZRRect& box, int32_t angle, uint8_t label, int32_t parts = 3)
    {
        return flrProjectWithEdges(&image, &box, angle, label, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], parts);
    }
    std::vector<int32_t> Of(int i) const
    {
        const int32_t* p = static_cast<const int32_t*>(b[i].cpBuf);
        return std::vector<int32_t>(p, p + b[i].iDataNumber);
    }
};

TEST(FormLineEdgeProjection, BinsLikeThePlainProjectionAtEveryAngle)
{
    // Labels 0/1 only, so "equals 1" and "mask 1" count the same pixels.
    std::vector<uint8_t> pixels = RandomPlane(70, 50, 40, 3, 0x01, 0x00);
    const ZRImage image = GrayView(pixels, 70, 50);
    const ZRRect box{2, 65, 1, 47};
    for (int32_t angle : {0, 1500, 30000, 45000, 90000, 100000, 134999, 178000}) {
        Bufs e;
        ASSERT_EQ(e.Run(image, box, angle, 1), 0) << angle;
        ZRBuf p[4] = {PlainBuf(), PlainBuf(), PlainBuf(), PlainBuf()};
        ASSERT_EQ(zrProjectAlongAngle(1, &image, &box, angle, 1, 1, &p[0], &p[1], &p[2], &p[3], 3), 0);
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < 2; ++j) {
                const ZRBuf& plain = p[2 * k + j];
                const int32_t* q = static_cast<const int32_t*>(plain.cpBuf);
                EXPECT_EQ(e.Of(3 * k + j), std::vector<int32_t>(q, q + plain.iDataNumber)) << angle;
            }
            EXPECT_EQ(e.b[3 * k + 2].iDataNumber, e.b[3 * k].iDataNumber);
        }
        for (ZRBuf& x : p) FreeMemory(x.cpBuf);
    }
}

TEST(FormLineEdgeProjection, CountsLinePixelsTouchingTheLabel)
{
    // A 3 x 4 part of label 2 at columns 5..7, rows 3..6; column 8 holds 64 in rows 2..7,
    // of which rows 3..6 touch the part; a 32 at (5, 1) touches nothing.
    std::vector<uint8_t> pixels(12 * 10, 128);
    for (int y = 3; y <= 6; ++y)
        for (int x = 5; x <= 7; ++x) pixels[y * 12 + x] = 2;
    for (int y = 2; y <= 7; ++y) pixels[y * 12 + 8] = 64;
    pixels[1 * 12 + 5] = 32;
    pixels[2 * 12 + 5] = 32;  // above the part: touches it
    const ZRImage image = GrayView(pixels, 12, 10);
    Bufs e;
    ASSERT_EQ(e.Run(image, {4, 8, 1, 8}, 0, 2), 0);
    EXPECT_EQ(e.Of(0), (std::vector<int32_t>{0, 4, 4, 4, 0}));
    EXPECT_EQ(e.Of(2), (std::vector<int32_t>{0, 1, 0, 0, 4}));
    EXPECT_EQ(e.Of(3), (std::vector<int32_t>{0, 0, 3, 3, 3, 3, 0, 0}));
    EXPECT_EQ(e.Of(5), (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(FormLineEdgeProjection, RefusesMissingBuffersForeignKindsAndBoxesOutside)
{
    std::vector<uint8_t> pixels(8 * 8, 1);
    const ZRImage image = GrayView(pixels, 8, 8);
    Bufs e;
    const ZRRect whole{0, 7, 0, 7};
    EXPECT_EQ(flrProjectWithEdges(&image, &whole, 0, 1, nullptr, &e.b[1], &e.b[2], nullptr,
                                  nullptr, nullptr, 1),
              -4);
    EXPECT_EQ(e.Run(image, {0, 8, 0, 7}, 0, 1), -4);
    e.b[1].iStorageKind = 7;
    EXPECT_EQ(e.Run(image, {0, 7, 0, 7}, 0, 1, 1), -11);
    e.b[1].iStorageKind = ZR_STORAGE_PLAIN;
    e.b[5].iStorageKind = 7;  // an edge profile of another kind is grown plainly
    EXPECT_EQ(e.Run(image, {0, 7, 0, 7}, 0, 1), 0);
}

// A column of 2^30 lines needs 4 GiB of shifts: the request must be refused, not wrap
// to a small block that the shifts are then written past. The rows are never read.
TEST(FormLineEdgeProjection, RefusesTablesPastTheSizeABufferCanHold)
{
    std::vector<uint8_t> pixels(8, 1);
    ZRImage image = GrayView(pixels, 1, 8);
    image.iHeight = 1 << 30;
    const ZRRect column{0, 0, 0, (1 << 30) - 1};
    Bufs e;
    EXPECT_EQ(e.Run(image, column, 0, 1, 1), ZR_ERR_NOMEM);
    ZRBuf p[4] = {PlainBuf(), PlainBuf(), PlainBuf(), PlainBuf()};
    EXPECT_EQ(zrProjectAlongAngle(1, &image, &column, 0, 1, 1, &p[0], &p[1], &p[2], &p[3], 1), ZR_ERR_NOMEM);
    for (ZRBuf& x : p) FreeMemory(x.cpBuf);
}

}  // namespace
