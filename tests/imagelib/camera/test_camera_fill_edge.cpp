/*
 * Runs the dark-edge cut on small made-up pages and checks the reported size, the bytes written
 * and the return codes. RunFillEdge gives each call a fresh destination as large as the source and
 * its own copy of the record, then hands the results back in a Cut. The cutting tests assert a
 * return of 0 first, so that a refused call stops them before they look at the size or the pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "camera_fixtures.h"
#include "imagelib/camera/camera_fill_edge.h"
#include "imagelib/services/allocator.h"

namespace {

using cameratest::FramedPage;
using cameratest::Record;

TEST(CameraFillEdge, ScaleRatioAimsAtThreeHundredPixels)
{
    struct Case {
        int32_t w, h, ratio;
    };
    // The shorter side divided by the target and truncated gives four of these: 3000 / 300 = 10,
    // 6299 / 300 = 20, 600 / 300 = 2, and 150 / 300 is raised to 1. The 9000 x 6500 page stays at
    // 10, not 21.
    const Case cases[] = {{4000, 3000, 10}, {9000, 6500, 10}, {200, 150, 1}, {6299, 7000, 20}, {600, 900, 2}};
    for (const Case& c : cases) EXPECT_EQ(CameraScaleRatio(c.w, c.h, 300), c.ratio) << c.w << "x" << c.h;
    EXPECT_EQ(CameraScaleRatio(4000, 3000, 600), 5);
}

struct Cut {
    int32_t rc;
    uint32_t w, h;
    std::vector<uint8_t> out;
};

Cut RunFillEdge(const std::vector<uint8_t>& img, int32_t w, int32_t h, NIDATA ni)
{
    // The 1 in every byte shows afterwards whether a refused call wrote anything.
    Cut cut{0, 0, 0, std::vector<uint8_t>(img.size(), 1)};
    cut.rc = CDFCFillEdge(img.data(), w, h, 300, cut.out.data(), &cut.w, &cut.h, &ni);
    return cut;
}

TEST(CameraFillEdge, CutsADarkFrameAwayAndStaysInsideTheImage)
{
    // 400 x 300, a page from column 40 to 359 and row 30 to 279: ratio 1.
    const int32_t w = 400, h = 300;
    for (int channels : {1, 3}) {
        // FramedPage counts both bounds as page, hence 359 - 40 + 1 = 320 columns and 279 - 30 + 1
        // = 250 rows.
        const std::vector<uint8_t> img = FramedPage(w, h, 40, 30, 359, 279, 220, 20, channels);
        NIDATA ni = channels == 1 ? Record(8, 2) : Record(24, 4);
        const Cut cut = RunFillEdge(img, w, h, ni);
        ASSERT_EQ(cut.rc, 0);
        // Nothing but background before the page: the page's own edge lines are the bounds.
        EXPECT_EQ(cut.w, 320u) << channels;
        EXPECT_EQ(cut.h, 250u) << channels;
        EXPECT_LE(cut.w, uint32_t(w));
        EXPECT_EQ(cut.out[0], 220);
    }
}

TEST(CameraFillEdge, AnAllPageImageIsReturnedWhole)
{
    const int32_t w = 330, h = 310;
    const std::vector<uint8_t> img(size_t(w) * h, 200);
    const Cut cut = RunFillEdge(img, w, h, Record(8, 2));
    ASSERT_EQ(cut.rc, 0);
    EXPECT_EQ(cut.w, uint32_t(w));
    EXPECT_EQ(cut.h, uint32_t(h));
    EXPECT_EQ(cut.out, img);
}

TEST(CameraFillEdge, NarrowEmptyEdgeIsCutByTheEdgeRule)
{
    // Three dark columns at the left, then page: cut from column 3 though the run is short.
    const int32_t w = 320, h = 300;
    const std::vector<uint8_t> img = FramedPage(w, h, 3, 0, w - 1, h - 1, 220, 20);
    const Cut cut = RunFillEdge(img, w, h, Record(8, 2));
    ASSERT_EQ(cut.rc, 0);
    EXPECT_EQ(cut.w, uint32_t(w - 3));
    EXPECT_EQ(cut.h, uint32_t(h));
}

TEST(CameraFillEdge, RefusalsLeaveTheDestinationAlone)
{
    const int32_t w = 40, h = 30;
    const std::vector<uint8_t> img(size_t(w) * h, 200);
    uint32_t ow = 0, oh = 0;
    NIDATA ni = Record(8, 2);
    EXPECT_EQ(CDFCFillEdge(img.data(), w, h, 300, nullptr, &ow, &oh, &ni), -4003);
    ni = Record(32, 8);
    const Cut cut = RunFillEdge(img, w, h, ni);
    EXPECT_EQ(cut.rc, -4002);
    EXPECT_EQ(cut.out, std::vector<uint8_t>(img.size(), 1));
}

}  // namespace
