// Candidate line tests: continuity, stroke blocks, longest run, mass in a window, edge
// profiles on both sides and removal labels at both ends.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/toolkit/form_line_candidate_tests.h"

namespace {

ZRBuf Bytes(std::vector<uint8_t>& v)
{
    ZRBuf b;
    zrInitBuf(&b, v.data(), int32_t(v.size()), int32_t(v.size()), 0, 3);
    return b;
}

ZRBuf Ints(std::vector<int32_t>& v)
{
    ZRBuf b;
    zrInitBuf(&b, v.data(), int32_t(v.size() * 4), int32_t(v.size()), 0, 3);
    return b;
}

TEST(FormLineCandidateTests, ContinuityCountsOnlyStretchesLongerThanEightMillimetres)
{
    FLRParam param;
    flrParamInit(&param, 300);  // reach 94 at angle 0
    struct Case {
        int32_t from, to, want;
    };
    // A vertical candidate over columns 2..3 of a 10 x 200 object; rows from..to inked.
    for (const Case& c : {Case{50, 79, 0}, Case{50, 149, 1}, Case{100, 199, 1}, Case{150, 199, 0}}) {
        std::vector<uint8_t> px(10 * 200, 128);
        for (int32_t y = c.from; y <= c.to; ++y) px[size_t(y) * 10 + 3] = 1;
        ZRImage image{};
        image.ucpData = px.data();
        image.iWidth = 10;
        image.iHeight = 200;
        FLRObject o{};
        o.iLeft = 0, o.iTop = 0;
        std::vector<int32_t> shift(200, 0);
        ZRBuf s = Ints(shift);
        const int32_t run[2] = {2, 3};
        EXPECT_EQ(flrCandidateContinuity(&image, &o, run, 0, 1, &s, 1, &param), c.want) << c.from;
        // Shifted far off the plane: nothing read outside it, nothing covered.
        for (auto& v : shift) v = -1000;
        EXPECT_EQ(flrCandidateContinuity(&image, &o, run, 0, 1, &s, 1, &param), 0);
    }
}

TEST(FormLineCandidateTests, LongestRunAndMassInWindow)
{
    const struct {
        std::vector<uint8_t> bits;
        int32_t want;
    } runs[] = {{{1, 1, 0, 1, 1, 1}, 3}, {{1, 1, 1, 0, 1}, 3}, {{0, 1, 1, 1, 1}, 4}, {{0, 0}, 0}};
    for (auto c : runs) {
        ZRBuf b = Bytes(c.bits);
        EXPECT_EQ(flrLongestMarkedRun(&b), c.want);
    }
    const struct {
        std::vector<int32_t> p;
        int32_t window, want;
    } masses[] = {{{0, 0, 10, 10, 10, 1}, 3, 1}, {{5, 0, 0, 5}, 2, 0}, {{5, 0, 0, 5}, 4, 1}, {{1, 2}, 0, 0}};
    for (auto c : masses) {
        ZRBuf b = Ints(c.p);
        EXPECT_EQ(flrMassInWindow(&b, c.window), c.want);
    }
}

TEST(FormLineCandidateTests, StrokeBlockNeedsCloseRunsAndAShortExtent)
{
    FLRParam param;
    flrParamInit(&param, 300);  // break length 35
    struct Case {
        bool secondWide;
        int32_t shortExtent;
        bool want;
    };
    // Runs of 10 bins at 5..14 and 25..34, 10 bins apart; a wide bin reaches 180.
    // One wide run: close enough whatever the short extent (up to 12 x 10). Two: only
    // when the short extent is under 10 x 10.
    for (const Case& c : {Case{false, 50, true}, Case{false, 110, true}, Case{true, 50, true},
                          Case{true, 110, false}, Case{false, 121, false}}) {
        std::vector<uint8_t> bits(40, 0);
        std::vector<int32_t> proj(40, 0);
        for (int i = 5; i <= 14; ++i) bits[size_t(i)] = 1;
        for (int i = 25; i <= 34; ++i) bits[size_t(i)] = 1;
        proj[9] = 190;
        proj[30] = c.secondWide ? 190 : 20;
        FLRObject o{};
        o.zr_s_BitmapOfCandidateLinePixLocation_Hor = Bytes(bits);
        o.zr_s_ProjectToHorAxis = Ints(proj);
        o.iExtent_Hor = c.shortExtent;
        o.iExtent_Ver = 200;
        o.iNumOfCandidateLines_ProjectToHorAxis = 2;
        o.iNumOfWideRuns_Hor = c.secondWide ? 2 : 1;
        EXPECT_EQ(flrIsStrokeBlock(&o, &param), c.want) << c.secondWide << " " << c.shortExtent;
    }
    FLRObject none{};
    none.iExtent_Ver = 200;
    EXPECT_FALSE(flrIsStrokeBlock(&none, &param));
}

TEST(FormLineCandidateTests, EdgesOnBothSidesAndRemovalLabelsAtBothEnds)
{
    FLRParam param;
    flrParamInit(&param, 300);
    FLRObject o{};
    o.iExtent_Hor = 20, o.iExtent_Ver = 30;
    std::vector<int32_t> edges = {0, 28, 3, 0, 0, 0, 0, 27};
    ZRBuf e = Ints(edges);
    EXPECT_EQ(flrEdgesBothSides(300, &e, &e, &o, &param, 1), 1);  // 28 + 12 and 27 + 12 > 30
    edges[7] = 10;
    EXPECT_EQ(flrEdgesBothSides(300, &e, &e, &o, &param, 1), 0);
    EXPECT_EQ(flrEdgesBothSides(300, &e, &e, &o, &param, 2), 1);  // against the other extent, 20
    edges[7] = 27;
    o.iExtent_Hor = 50;
    EXPECT_EQ(flrEdgesBothSides(300, &e, &e, &o, &param, 1), 0);  // 2 x 50 > 94: not narrow

    std::vector<uint8_t> px = {64, 1, 32, 1, 1, 32};
    ZRImage image{};
    image.ucpData = px.data();
    image.iWidth = 3;
    image.iHeight = 2;
    ZRRect box{0, 2, 0, 1};
    EXPECT_EQ(flrLineLabelAtBothEnds(&image, &box, 1), 0);
    px[5] = 64;
    EXPECT_EQ(flrLineLabelAtBothEnds(&image, &box, 1), 1);
    ZRRect past{0, 5, -3, 9};
    EXPECT_EQ(flrLineLabelAtBothEnds(&image, &past, 1), 0);
    EXPECT_EQ(flrLineLabelAtBothEnds(&image, &box, 3), 0);
}

}  // namespace
