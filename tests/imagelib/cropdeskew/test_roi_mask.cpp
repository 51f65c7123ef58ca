// The background mask: marked out to the borders and grown up to a one-pixel outline
// without crossing it, carried over a shadow band, the lower corners traced along the
// bottom border, and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/bottom_corner.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/roi_mask.h"
#include "tests/imagelib/cropdeskew/edge_map_fixture.h"

namespace {

constexpr uint8_t kKeep = 255, kFill = 0;

struct Mask {
    EdgeMapFixture f;
    std::vector<uint8_t> mask;
    RoiPlanes planes;
    int32_t found[4] = {1, 1, 1, 1};

    Mask(int w, int h) : f(w, h), mask(size_t(w) * h, kKeep)
    {
        planes = {f.info.pEdgeOrigin, f.info.nEdgeWidthStep, mask.data(), w, w, h, 100};
    }
    uint8_t at(int x, int y) const { return mask[size_t(y) * f.width + x]; }
    // A one-pixel upright outline from (x0, y0) to (x1, y1).
    void outline(int x0, int y0, int x1, int y1)
    {
        for (int x = x0; x <= x1; ++x) f.mark(x, y0), f.mark(x, y1);
        for (int y = y0; y <= y1; ++y) f.mark(x0, y), f.mark(x1, y);
    }
    int set(const int32_t* bx, const int32_t* by)
    {
        return cdcSetROIBorders(0xF0, kFill, planes, 0.0, 0.02, found, bx, by);
    }
    int fillIn(const int32_t margins[4], int32_t limit = 0)
    {
        return cdcFillROIBorders(0xF0, kFill, f.lum.data(), f.width, planes, 0.02, 1, limit, margins);
    }
};

TEST(RoiMask, OutsideMarkedInsideKeptAcrossAOnePixelOutline)
{
    // Border points on the outline, and a few pixels out from it (a shadow's gap).
    for (int out : {0, 3}) {
        Mask m(300, 400);
        m.outline(50, 60, 250, 340);
        const int32_t bx[4] = {150, 50 - out, 250 + out, 150}, by[4] = {60 - out, 200, 200, 340 + out};
        ASSERT_EQ(m.set(bx, by), 1);
        const int32_t none[4] = {0, 0, 0, 0};
        ASSERT_EQ(m.fillIn(none), 1);
        int outsideKept = 0, insideFilled = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool outside = x < 49 || x > 251 || y < 59 || y > 341;
                const bool inside = x > 50 && x < 250 && y > 60 && y < 340;
                outsideKept += outside && m.at(x, y) != kFill;
                insideFilled += inside && m.at(x, y) != kKeep;
            }
        EXPECT_EQ(outsideKept, 0) << out;
        EXPECT_EQ(insideFilled, 0) << out;
    }
}

TEST(RoiMask, WithoutAnEdgeMapOnlyBeyondTheBorderLines)
{
    Mask m(300, 400);
    m.planes.edge = nullptr;
    const int32_t bx[4] = {150, 40, 260, 150}, by[4] = {50, 200, 200, 350};
    ASSERT_EQ(m.set(bx, by), 1);
    EXPECT_EQ(m.at(150, 49), kFill);
    EXPECT_EQ(m.at(150, 50), kKeep);
    EXPECT_EQ(m.at(39, 200), kFill);
    EXPECT_EQ(m.at(40, 200), kKeep);
    EXPECT_EQ(m.at(261, 200), kFill);
    EXPECT_EQ(m.at(260, 200), kKeep);
    EXPECT_EQ(m.at(150, 351), kFill);
    EXPECT_EQ(m.at(150, 350), kKeep);
    const int32_t none[4] = {0, 0, 0, 0};
    EXPECT_EQ(m.fillIn(none), 1);  // nothing to grow against
    EXPECT_EQ(m.at(150, 50), kKeep);
}

// A band as dark as the backing runs from a sheet's edge inwards, so no edge parts it from
// the backing there; or the sheet runs to the image's side. Either way nothing further
// inside the border lines than the edge's reach (0.02 in) is backing, and nothing at all
// along a side the sheet runs to: the band stays the document's, at each side.
TEST(RoiMask, ContentRunningToTheSheetsEdgeIsNotTakenForBacking)
{
    constexpr int kSize = 300, kNear = 50, kFar = kSize - 1 - kNear;
    for (int side = 0; side < 4; ++side)
        for (const bool atImageSide : {false, true}) {
            Mask m(kSize, kSize);
            // Drawn as for the top (u along the side, v inwards), then turned onto the side.
            auto mark = [&](int u, int v) {
                const int w = kSize - 1;
                side == 0 ? m.f.mark(u, v) : side == 1 ? m.f.mark(v, u) : side == 2 ? m.f.mark(w - v, u) : m.f.mark(u, w - v);
            };
            const int edge = atImageSide ? 0 : kNear;
            for (int u = kNear; u <= kFar; ++u) {
                if (!atImageSide && (u <= 140 || u >= 160)) mark(u, edge);  // the band's gap in the edge
                mark(u, kFar);
            }
            for (int v = edge; v <= kFar; ++v) mark(kNear, v), mark(kFar, v);
            for (int v = edge + 1; v <= 200; ++v) mark(140, v), mark(160, v);  // the band's sides
            for (int u = 140; u <= 160; ++u) mark(u, 200);
            int32_t bx[4] = {150, kNear, kFar, 150}, by[4] = {kNear, 150, 150, kFar};
            if (side == 0) by[0] = edge;
            if (side == 1) bx[1] = edge;
            if (side == 2) bx[2] = kSize - 1 - edge;
            if (side == 3) by[3] = kSize - 1 - edge;
            ASSERT_EQ(m.set(bx, by), 1);
            const int32_t none[4] = {0, 0, 0, 0};
            const RoiBorders borders{m.found, bx, by, 0.0};
            ASSERT_EQ(cdcFillROIBorders(0xF0, kFill, m.f.lum.data(), kSize, m.planes, 0.02, 1, 0, none, &borders), 1);
            // At the image's side, not even the reach.
            int in[4] = {2, 2, 2, 2};
            if (atImageSide) in[side] = -1;
            int insideFilled = 0, outsideKept = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool inside = x > bx[1] + in[1] && x < bx[2] - in[2] && y > by[0] + in[0] && y < by[3] - in[3];
                    const bool outside = x < bx[1] - 1 || x > bx[2] + 1 || y < by[0] - 1 || y > by[3] + 1;
                    insideFilled += inside && m.at(x, y) == kFill;
                    outsideKept += outside && m.at(x, y) != kFill;
                }
            EXPECT_EQ(insideFilled, 0) << "side " << side << (atImageSide ? " at the image's side" : "");
            EXPECT_EQ(outsideKept, 0) << "side " << side << (atImageSide ? " at the image's side" : "");
        }
}

// A five-row shadow below the top border: the dark pixels below the marked area take the
// fill for four rows at most; the left and right margins carry it sideways the same way.
TEST(RoiMask, ShadowBandFilledForAtMostWidthLessOne)
{
    Mask m(200, 200);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 200; ++x) m.mask[size_t(y) * 200 + x] = kFill;
    for (int x = 0; x < 200; ++x) m.f.mark(x, 10);  // the document's edge stops the growing
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) m.f.lum[size_t(y) * 200 + x] = y < 30 ? 20 : 200;
    const int32_t top[4] = {-5, 0, 0, 0};
    ASSERT_EQ(m.fillIn(top, 39), 1);
    for (int y = 10; y < 14; ++y) EXPECT_EQ(m.at(100, y), kFill) << y;
    EXPECT_EQ(m.at(100, 14), kKeep);

    // Too light a limit, or no shadow: nothing is carried.
    Mask n(200, 200);
    for (int x = 0; x < 200; ++x) n.mask[x] = kFill, n.f.mark(x, 1);
    const int32_t wide[4] = {-20, 0, 0, 0};
    ASSERT_EQ(n.fillIn(wide, 23), 1);
    EXPECT_EQ(n.at(100, 1), kKeep);
}

TEST(RoiMask, RefusalsLeaveTheMaskAlone)
{
    Mask m(120, 120);
    m.outline(20, 20, 100, 100);
    const int32_t bx[4] = {60, 20, 100, 60}, by[4] = {20, 60, 60, 100};
    const int32_t none[4] = {0, 0, 0, 0};
    const std::vector<uint8_t> before = m.mask;

    m.planes.res = 49;
    EXPECT_EQ(m.set(bx, by), 2);
    EXPECT_EQ(m.fillIn(none), 2);
    m.planes.res = 100;
    EXPECT_EQ(cdcSetROIBorders(0xF0, kFill, m.planes, 0.0, 0.02, nullptr, bx, by), -2);
    EXPECT_EQ(cdcSetROIBorders(0xF0, kFill, m.planes, 0.0, 0.02, m.found, bx, nullptr), -2);
    RoiPlanes noMask = m.planes;
    noMask.mask = nullptr;
    EXPECT_EQ(cdcSetROIBorders(0xF0, kFill, noMask, 0.0, 0.02, m.found, bx, by), 2);
    cdcFailWorkAllocation(1);
    EXPECT_EQ(m.fillIn(none), -9);
    cdcFailWorkAllocation(0);
    EXPECT_EQ(m.mask, before);
}

// The bottom border traced to its ends: a run of hits along the line sets the side
// points that were not found and moves found ones only outwards.
TEST(BottomCorners, RunAlongTheBottomLine)
{
    struct Case {
        int32_t found, leftX, rightX;  // before
        int32_t wantLeft, wantRight;
    } cases[] = {
        {0, 300, 500, 100, 701},  // not found: the run's ends
        {1, 50, 800, 50, 800},    // found further out: kept
        {1, 300, 500, 100, 701},  // found further in: moved out
    };
    for (const Case& k : cases) {
        EdgeMapFixture f(900, 1200);
        for (int x = 100; x <= 700; ++x) f.mark(x, 900);
        CroppingInfo& c = f.info.CroppingInfo;
        c.nBorderPos_B_X = 400, c.nBorderPos_B_Y = 902;
        c.nBorderPos_L_X = k.leftX, c.nBorderPos_L_Y = 600;
        c.nBorderPos_R_X = k.rightX, c.nBorderPos_R_Y = 600;
        int32_t found[4] = {1, k.found, k.found, 1};
        ASSERT_EQ(cdcDetectBottomCorner(0xF0, &f.info, found, f.info.pEdgeOrigin, 900, 1200, 0.0,
                                        f.info.nEdgeWidthStep, 12, 8, 30),
                  1);
        EXPECT_EQ(c.nBorderPos_L_X, k.wantLeft) << k.found << " " << k.leftX;
        EXPECT_EQ(c.nBorderPos_R_X, k.wantRight) << k.found << " " << k.rightX;
        EXPECT_EQ(found[1], 1);
        EXPECT_EQ(found[2], 1);
    }
    EdgeMapFixture f(100, 100);
    int32_t found[4] = {};
    EXPECT_EQ(cdcDetectBottomCorner(0xF0, &f.info, found, nullptr, 100, 100, 0.0, 132, 12, 8, 30), -2);
}

}  // namespace
