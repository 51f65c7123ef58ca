// Dark rims cut at the detected borders: depths, the 0.12-inch limit, turned documents,
// the side flags of mode 4, rims broken along the edge, and the small-sample warning.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/dark_border_cut.h"

namespace {

// A light document over the whole 100-dpi sample, its borders at the corners of the
// rectangle (100, 100) .. (500, 700) turned by `angle`, with dark rims drawn inside.
struct RimSample {
    int w = 600, h = 800;
    double angle = 0;
    std::vector<uint8_t> px;
    CDCInfo info;

    explicit RimSample(double degrees = 0, int height = 800) : h(height), angle(degrees), px(size_t(w) * h, 210)
    {
        info.SampleWidth = w, info.SampleHeight = h, info.SampleResolution = 100;
        info.nSmpWidthStep = w;
        info.pSmpImageOrg = px.data();
        CroppingInfo& c = info.CroppingInfo;
        // The extreme points; the cut's lines run through them at the angle.
        c.nBorderPos_T_X = 300, c.nBorderPos_T_Y = 100;
        c.nBorderPos_L_X = 100, c.nBorderPos_L_Y = 400;
        c.nBorderPos_R_X = 500, c.nBorderPos_R_Y = 400;
        c.nBorderPos_B_X = 300, c.nBorderPos_B_Y = 700;
    }
    // A rim `depth` rows deep inside one edge (0 top, 1 left, 2 right, 3 bottom), along
    // the edge line the cut follows, from `from` to `to` along it.
    void rim(int edge, int depth, int from = 0, int to = 100000)
    {
        const CroppingInfo& c = info.CroppingInfo;
        const double t = std::tan(-angle * 0.01745329);
        const bool rows = edge == 0 || edge == 3;
        const int refAlong = rows ? (edge == 0 ? c.nBorderPos_T_X : c.nBorderPos_B_X)
                                  : (edge == 1 ? c.nBorderPos_L_Y : c.nBorderPos_R_Y);
        const int refAcross = rows ? (edge == 0 ? c.nBorderPos_T_Y : c.nBorderPos_B_Y)
                                   : (edge == 1 ? c.nBorderPos_L_X : c.nBorderPos_R_X);
        const int dir = (edge == 0 || edge == 1) ? 1 : -1;
        const double slope = rows ? t : -t;
        for (int i = std::max(0, from); i < std::min(rows ? w : h, to); ++i) {
            const int line = refAcross + int(std::floor((i - refAlong) * slope + 0.5));
            for (int j = 0; j < depth; ++j) {
                const int a = line + j * dir;
                if (a < 0 || a >= (rows ? h : w)) continue;
                px[rows ? size_t(a) * w + i : size_t(i) * w + a] = 40;
            }
        }
    }
};

TEST(DarkBorderCut, DepthOfTheRimPerEdge)
{
    struct Case {
        const char* what;
        double angle;
        int rims[4];  // depth per edge
        int cuts[4];
    } cases[] = {
        {"0.05 inch rim on top", 0, {5, 0, 0, 0}, {6, 0, 0, 0}},
        {"deep rim hits the limit", 0, {0, 30, 0, 0}, {0, 12, 0, 0}},
        {"no rim", 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"rims of two depths", 0, {0, 0, 4, 7}, {0, 0, 5, 8}},
        {"a rim of the two skipped rows only", 0, {2, 0, 0, 0}, {0, 0, 0, 0}},
        {"turned document", 3.0, {5, 5, 5, 5}, {6, 6, 6, 6}},
        {"turned the other way", -6.0, {5, 0, 8, 0}, {6, 0, 9, 0}},
    };
    for (const Case& k : cases) {
        RimSample s(k.angle);
        for (int e = 0; e < 4; ++e)
            if (k.rims[e]) s.rim(e, k.rims[e]);
        int32_t cuts[4] = {-1, -1, -1, -1};
        ASSERT_EQ(cdcCutDarkBorder(0, &s.info, nullptr, cuts, 12, k.angle), 1) << k.what;
        for (int e = 0; e < 4; ++e) EXPECT_EQ(cuts[e], k.cuts[e]) << k.what << " edge " << e;
    }
}

TEST(DarkBorderCut, ModeFourMeasuresOnlyFlaggedEdges)
{
    RimSample s;
    for (int e = 0; e < 4; ++e) s.rim(e, 5);
    const int32_t sides[4] = {1, 0, 1, 1};
    int32_t cuts[4] = {0, 0, 0, 0};
    ASSERT_EQ(cdcCutDarkBorder(1, &s.info, sides, cuts, 12, 0), 1);
    EXPECT_EQ(cuts[0], 6);
    EXPECT_EQ(cuts[1], 0);
    EXPECT_EQ(cuts[2], 6);
    EXPECT_EQ(cuts[3], 6);
    EXPECT_EQ(cdcCutDarkBorder(1, &s.info, nullptr, cuts, 12, 0), -2);
}

TEST(DarkBorderCut, RimMustRunLongEnoughAndCornersAreLeftOut)
{
    // The document is 4 inches wide: a top rim needs a 0.7-inch run, and the 0.3 inch next
    // to each corner is not looked at.
    RimSample shortRim;
    shortRim.rim(0, 5, 200, 260);  // 0.6 inch
    int32_t cuts[4] = {0, 0, 0, 0};
    ASSERT_EQ(cdcCutDarkBorder(0, &shortRim.info, nullptr, cuts, 12, 0), 1);
    EXPECT_EQ(cuts[0], 0);
    RimSample longRim;
    longRim.rim(0, 5, 200, 275);  // 0.75 inch
    ASSERT_EQ(cdcCutDarkBorder(0, &longRim.info, nullptr, cuts, 12, 0), 1);
    EXPECT_EQ(cuts[0], 6);
    // A rim in the corner margins only, 0.3 inch at each end, is not seen.
    RimSample corners;
    corners.rim(0, 5, 100, 130);
    corners.rim(0, 5, 470, 500);
    ASSERT_EQ(cdcCutDarkBorder(0, &corners.info, nullptr, cuts, 12, 0), 1);
    EXPECT_EQ(cuts[0], 0);
}

TEST(DarkBorderCut, SmallSampleAndWrongArgumentsLeaveTheCutsAlone)
{
    RimSample low(0, 79);  // 0.79 inch high
    int32_t cuts[4] = {7, 7, 7, 7};
    EXPECT_EQ(cdcCutDarkBorder(0, &low.info, nullptr, cuts, 12, 0), 2);
    RimSample s;
    s.info.pSmpImageOrg = nullptr;
    EXPECT_EQ(cdcCutDarkBorder(0, &s.info, nullptr, cuts, 12, 0), 2);
    EXPECT_EQ(cdcCutDarkBorder(0, nullptr, nullptr, cuts, 12, 0), -2);
    EXPECT_EQ(cdcCutDarkBorder(0, &s.info, nullptr, nullptr, 12, 0), -2);
    for (int32_t c : cuts) EXPECT_EQ(c, 7);
}

TEST(DarkBorderCut, BandBeyondTheImageCountsAsDark)
{
    // The top border on the sample's last rows: the rows examined below it lie outside.
    DarkEdgeScan scan{nullptr, 0, 0, 0, 100, 0.0, 2, 1, 1, 100, 100, 10, 20, 12, 2, 70, 12};
    std::vector<uint8_t> px(100 * 10, 220);
    scan.image = px.data();
    scan.refAcross = 7;
    int32_t cut = -1;
    ASSERT_EQ(cdcCutBorderIndep(&cut, scan), 1);
    EXPECT_EQ(cut, 12);
    scan.begin = 50, scan.end = 50;
    ASSERT_EQ(cdcCutBorderIndep(&cut, scan), 1);
    EXPECT_EQ(cut, 0);
}

}  // namespace
