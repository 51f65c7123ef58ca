// Whole-document detection of one side on drawn edge maps: the border table (a turned
// document, one at the image side, a shadow band inside the top border, a white backing),
// a too-small document, the rear taking the front's angle and crop, carrier-sheet mode,
// and the corner still below.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/whole_document.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

constexpr float kScale = 3.0f;  // a 300-dpi source

struct Side {
    EdgeMapFixture f;
    CropDeskewSide side;
    int32_t request = -1;

    float scale;

    explicit Side(uint8_t backing = 230, float sourceScale = kScale) : f(900, 1300, backing), scale(sourceScale)
    {
        f.info.fScaleX = f.info.fScaleY = scale;
        side.isBgValid = 1, side.backgroundVal = backing, side.doDetectHorizontal = 1;
        side.doDetectCornerTop = side.doDetectCornerBottom = 0;
    }
    int run() { return cdcCropDeskew(side, &f.info, &request, int(900 * scale), int(1300 * scale)); }
    // The document's outline in the edge map and its paper in the luminance sample.
    void sheet(double cx, double cy, double w, double h, double degrees)
    {
        f.document(cx, cy, w, h, degrees);
        f.paper(cx, cy, w, h, degrees, side.backgroundVal > 128 ? 200 : 220);
    }
    const CroppingInfo& c() const { return f.info.CroppingInfo; }
};

// Source-pixel distance of a border point from a side of the drawn document.
double Off(int x, int y, std::pair<double, double> a, std::pair<double, double> b, float scale = kScale)
{
    return EdgeMapFixture::DistanceFromLine(x / scale, y / scale, a, b);
}

TEST(WholeDocument, BorderTable)
{
    struct Case {
        const char* what;
        double cx, cy, w, h, angle;
        uint8_t backing;
        float scale;     // source pixels per sample pixel
        bool rightOut;   // runs past the image's right side
    } cases[] = {
        {"turned on a white backing", 450, 640, 650, 900, 3.0, 230, kScale, false},
        {"turned the other way on a dark backing", 450, 640, 650, 900, -7.0, 30, kScale, false},
        {"upright", 450, 640, 650, 900, 0.0, 230, kScale, false},
        {"a 75-dpi page", 450, 640, 650, 900, -2.0, 230, 0.75f, false},
        {"touching the right side", 560, 640, 650, 900, 0.0, 230, kScale, true},
        {"turned past the right side", 560, 640, 650, 900, 1.5, 30, kScale, true},
    };
    for (const Case& k : cases) {
        Side s(k.backing, k.scale);
        s.sheet(k.cx, k.cy, k.w, k.h, k.angle);
        // Where the paper runs past the side the edge map marks the image's last columns,
        // and the luminance shows the paper up to them.
        for (int y = int(k.cy - k.h / 2); k.rightOut && y < int(k.cy + k.h / 2); ++y)
            for (int x = 896; x < 900; ++x) s.f.mark(x, y);
        if (k.rightOut) s.f.paper(k.cx + 50, k.cy, k.w + 100, k.h, k.angle, k.backing > 128 ? 200 : 220);
        ASSERT_EQ(s.run(), 1) << k.what;
        EXPECT_NEAR(s.f.info.dAngleLastA, k.angle, 0.1 + 1e-6) << k.what;
        const auto q = EdgeMapFixture::Corners(k.cx, k.cy, k.w, k.h, k.angle);
        // Within 0.05 inch of the sides they lie on (the border moves 0.02 inch out).
        EXPECT_LE(Off(s.c().nBorderPos_T_X, s.c().nBorderPos_T_Y, q[0], q[1], k.scale), 5) << k.what;
        EXPECT_LE(Off(s.c().nBorderPos_B_X, s.c().nBorderPos_B_Y, q[3], q[2], k.scale), 5) << k.what;
        EXPECT_LE(Off(s.c().nBorderPos_L_X, s.c().nBorderPos_L_Y, q[0], q[3], k.scale), 5) << k.what;
        if (k.rightOut) {
            EXPECT_GE(s.c().nBorderPos_R_X, int(895 * k.scale)) << k.what;
        } else {
            EXPECT_LE(Off(s.c().nBorderPos_R_X, s.c().nBorderPos_R_Y, q[1], q[2], k.scale), 5) << k.what;
        }
        EXPECT_EQ(s.f.info.nErrorA, 0) << k.what;
    }
}

TEST(WholeDocument, DocumentAtTheImageSide)
{
    Side s;
    s.sheet(300, 640, 700, 900, 0.0);
    for (int y = 190; y < 1090; ++y)
        for (int x = 0; x < 4; ++x) s.f.mark(x, y);
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.c().nBorderPos_L_X, 0);
}

TEST(WholeDocument, ShadowInsideTheTopBorderMovesItDown)
{
    int32_t top[2] = {0, 0};
    for (int shadow : {0, 1}) {
        Side s;
        s.f.info.DoKeepShadow = 0;
        s.sheet(450, 640, 650, 900, 0.0);
        for (int y = 190; y < 1090; ++y)
            for (int x = 125; x < 775; ++x)  // a band darkening over 7 rows, then the paper
                s.f.lum[size_t(y) * 900 + x] = uint8_t((shadow && y < 197) ? 195 - 10 * (y - 190) : 200);
        ASSERT_EQ(s.run(), 1);
        top[shadow] = s.c().nBorderPos_T_Y;
    }
    EXPECT_GE(top[1] - top[0], 5 * 3);
    EXPECT_LE(top[1] - top[0], 10 * 3);
}

TEST(WholeDocument, TooSmallFallsBackToTheBox)
{
    Side s;
    s.sheet(450, 640, 60, 50, 0.0);
    EXPECT_EQ(s.run(), 2);
    EXPECT_EQ(s.f.info.nErrorA, 1);
    EXPECT_EQ(s.f.info.dAngleLastA, 0);
    EXPECT_EQ(s.c().nBorderPos_T_X, 900 * 3 / 2);
    EXPECT_EQ(s.c().nBorderPos_T_Y, int(s.f.info.nDocPos_Top * kScale));
    EXPECT_EQ(s.c().nBorderPos_B_Y, int(s.f.info.nDocPos_Bottom * kScale));
    EXPECT_EQ(s.request, 0);
}

TEST(WholeDocument, RearTakesTheFrontsAngleMirrored)
{
    Side s;
    s.sheet(450, 640, 650, 900, -2.3);
    s.f.info.DoDeskewReferFront = 1;
    s.f.info.nFrontAngleFound = 1;
    s.f.info.nReferFrontState = 0;
    s.f.info.dAngleLastA = 2.3;
    s.side.isRearSide = 1;
    ASSERT_EQ(s.run(), 1);
    EXPECT_DOUBLE_EQ(s.f.info.dAngleLastB, -2.3);
    EXPECT_EQ(s.f.info.nFrontAngleFound, 0);
}

// The rear is the front's mirror image: its crop is the front's mirrored across the
// width and moved by how far its own top-left corner lies from there; a front that failed
// leaves the rear on its rough box.
TEST(WholeDocument, RearCroppedFromTheFront)
{
    Side front;
    front.f.info.DoCropReferFront = 1;
    front.sheet(400, 640, 650, 900, 3.0);
    ASSERT_EQ(front.run(), 1);
    for (int frontError : {0, 1}) {
        Side rear;
        CDCInfo& in = rear.f.info;
        in.DoCropReferFront = 1, in.nReferFrontState = 0;
        in.FrontCroppingInfo = front.f.info.FrontCroppingInfo;
        in.dTopOffsetFront = front.f.info.dTopOffsetFront;
        in.nErrorA = frontError;
        rear.side.isRearSide = 1;
        // Mirrored and lying 5 sample rows lower.
        rear.sheet(900 - 400, 645, 650, 900, -3.0);
        EXPECT_EQ(rear.run(), 1);
        EXPECT_EQ(in.nErrorB, frontError);
        if (frontError) {
            EXPECT_EQ(rear.c().nBorderPos_T_X, 900 * 3 / 2);
            continue;
        }
        const auto q = EdgeMapFixture::Corners(500, 645, 650, 900, -3.0);
        EXPECT_LE(Off(rear.c().nBorderPos_T_X, rear.c().nBorderPos_T_Y, q[0], q[1]), 5);
        EXPECT_LE(Off(rear.c().nBorderPos_B_X, rear.c().nBorderPos_B_Y, q[3], q[2]), 5);
        EXPECT_LE(Off(rear.c().nBorderPos_L_X, rear.c().nBorderPos_L_Y, q[0], q[3]), 5);
        EXPECT_LE(Off(rear.c().nBorderPos_R_X, rear.c().nBorderPos_R_Y, q[1], q[2]), 5);
        // The front's bottom, mirrored and carried down by the rear's own offset; each
        // side's borders then lie on its own sheet edge in the source, a sample pixel or
        // so from the mirror.
        EXPECT_NEAR(rear.c().nBorderPos_B_Y - in.FrontCroppingInfo.nBorderPos_B_Y, 5 * kScale, 2 * kScale);
        EXPECT_NEAR(rear.c().nBorderPos_B_X, 900 * 3 - in.FrontCroppingInfo.nBorderPos_B_X, 3 * kScale);
    }
}

// Carrier-sheet mode: the result stays in sample pixels, each stage's side positions are
// kept, the caller's edge map comes back as it was after the clutter removal below the
// document, and the least top-bottom extent is 0.9 inch instead of 0.8.
TEST(WholeDocument, CarrierSheetMode)
{
    Side s;
    s.side.carrierSheet = 1;
    s.side.gap = 0.6;  // clears the gap below the document
    s.sheet(450, 600, 650, 900, 2.0);
    for (int x = 100; x < 800; ++x) s.f.mark(x, 1290);  // clutter in that gap
    const std::vector<uint8_t> map = s.f.map;
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.f.map, map);
    const auto q = EdgeMapFixture::Corners(450, 600, 650, 900, 2.0);
    auto off = [](int x, int y, auto a, auto b) { return EdgeMapFixture::DistanceFromLine(x, y, a, b); };
    EXPECT_LE(off(s.c().nBorderPos_T_X, s.c().nBorderPos_T_Y, q[0], q[1]), 4);
    EXPECT_LE(off(s.c().nBorderPos_B_X, s.c().nBorderPos_B_Y, q[3], q[2]), 4);
    EXPECT_LE(off(s.c().nBorderPos_L_X, s.c().nBorderPos_L_Y, q[0], q[3]), 4);
    EXPECT_LE(off(s.c().nBorderPos_R_X, s.c().nBorderPos_R_Y, q[1], q[2]), 4);
    const int32_t* k = s.f.info.nSideBorderCandidates;
    for (int left : {k[0], k[2], k[6]}) EXPECT_NEAR(left, 125, 25);
    for (int right : {k[1], k[4], k[8]}) EXPECT_NEAR(right, 775, 25);

    for (int carrier : {0, 1}) {
        Side small;
        small.side.carrierSheet = carrier;
        small.sheet(450, 640, 650, 85, 0.0);
        EXPECT_EQ(small.run(), carrier ? 2 : 1) << carrier;
        if (carrier) {
            EXPECT_EQ(small.c().nBorderPos_T_Y, small.f.info.nDocPos_Top);
        }
    }
}

TEST(WholeDocument, LowestCornerBelowTheStrip)
{
    // Turned 6 degrees with its lower left corner past the strip's last sample row.
    Side s;
    s.sheet(450, 800, 650, 1000, 6.0);
    ASSERT_EQ(s.run(), 1);
    EXPECT_GT(s.request, 0);
    Side inside;
    inside.sheet(450, 640, 650, 900, 6.0);
    ASSERT_EQ(inside.run(), 1);
    EXPECT_EQ(inside.request, 0);
}

}  // namespace
