// Segment classification: single long lines, absorbed neighbours and the settle step,
// joins of short segments, walk marks, and the probe bands of pass 2.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/form_line_classification.h"
#include "toolkit_test_images.h"

namespace {

// A row of nodes along one band, given as (start, end); all straight, even, thickness
// 4/4/4, angle 0, class 4; the line list runs longest first.
struct Band {
    FLRSegmentStore store{};
    std::vector<FLRSegmentNode> nodes;
    FLRParam param;
    FLRLineRequest request{1, -1};
    FLRProbeBand a{}, b{};
    explicit Band(std::vector<std::pair<int32_t, int32_t>> spans) : nodes(spans.size())
    {
        flrParamInit(&param, 300);
        for (size_t i = 0; i < spans.size(); ++i) {
            FLRSegmentNode& n = nodes[i];
            n.iInUse = 1;
            n.iStart = spans[i].first;
            n.iEnd = spans[i].second;
            n.iLength = n.iEnd - n.iStart + 1;
            n.iStraightFirst = n.iStraightLast = 100;
            n.iThickA = n.iThickB = n.iThickMean = 4;
            n.wFlags = 0x0003;
            n.byClass = 4;
            n.pPrevAlong = i ? &nodes[i - 1] : nullptr;
            n.pNextAlong = i + 1 < spans.size() ? &nodes[i + 1] : nullptr;
        }
        for (FLRProbeBand* p : {&a, &b}) p->iStorageKind = ZR_STORAGE_PLAIN;
    }
    ~Band()
    {
        FreeMemory(a.piEntries);
        FreeMemory(b.piEntries);
    }
    void Classify(int32_t axis = 1, const ZRImage* image = nullptr)
    {
        std::vector<FLRSegmentNode*> order;
        for (FLRSegmentNode& n : nodes) order.push_back(&n);
        std::stable_sort(order.begin(), order.end(),
                         [](const FLRSegmentNode* x, const FLRSegmentNode* y) { return x->iLength > y->iLength; });
        for (size_t i = 0; i < order.size(); ++i) order[i]->pNextInList = i + 1 < order.size() ? order[i + 1] : nullptr;
        store.pLineHead = store.pCursor = order[0];
        ZRImage none{};
        ASSERT_EQ(flrClassifySegments(image ? image : &none, &store, &param, &request, axis, &a, &b), 0);
        EXPECT_EQ(store.pCursor, nullptr);
    }
    uint16_t Line(size_t i) const { return nodes[i].wFlags & 0x03e0; }
};

TEST(FormLineClassification, LongLineDecidesAloneAndPassesItsFlagToAbsorbedNeighbours)
{
    struct Case {
        uint8_t mask;
        int32_t minimum;
        int32_t lastEnd;  // the forward neighbour's end sets the joined span
        uint16_t flag;
        int32_t mark;
    };
    // The line holds 100..399; neighbours 0..99 and 400..lastEnd. Request 500 at angle 0.
    for (const Case& c : {Case{1, -1, 499, 0x0080, 2}, Case{2, -1, 499, 0x0200, 16}, Case{1, 500, 519, 0x0080, 16},
                          Case{1, 500, 479, 0x0100, 16}}) {
        Band band({{0, 99}, {100, 399}, {400, c.lastEnd}});
        band.request = {c.mask, c.minimum};
        band.Classify();
        EXPECT_EQ(band.Line(1), c.flag) << c.lastEnd;
        EXPECT_EQ(band.nodes[1].iMark, c.mark);
        for (size_t i : {0u, 2u}) {
            EXPECT_EQ(band.nodes[i].iMark, 16);
            EXPECT_EQ(band.Line(i), c.flag) << i;
        }
    }
}

TEST(FormLineClassification, WalkMarksOtherClassesAndStopsAtAGap)
{
    // 0..49 another class, then the line, then a one-position gap before 351..400.
    Band band({{0, 49}, {50, 349}, {351, 400}});
    band.nodes[0].byClass = 8;
    band.nodes[0].iStraightFirst = 50;  // neither outer node is decided on its own
    band.nodes[2].wFlags = 0x0001;
    band.Classify();
    EXPECT_EQ(band.Line(1), 0x0080);
    EXPECT_EQ(band.nodes[0].iMark, 32);
    EXPECT_EQ(band.nodes[2].iMark, 64);
    EXPECT_EQ(band.Line(0) | band.Line(2), 0);
}

TEST(FormLineClassification, ShortSegmentsJoinOnlyWhenLongAndThinEnough)
{
    // Two adjacent short straight segments of 30 and 20 (50 joined) at thickness 4: joined
    // and wanted, but 50 falls short of the span limit, so the flag is withdrawn.
    Band joined({{0, 29}, {30, 49}});
    joined.Classify();
    EXPECT_EQ(joined.Line(0), 0);
    // Joined length 40 at mean thickness 6: 400 <= 480 fails the coverage test.
    Band thick({{0, 19}, {20, 39}});
    for (FLRSegmentNode& n : thick.nodes) n.iThickA = n.iThickB = n.iThickMean = 6;
    thick.param.iMinLineLength = 30;
    thick.Classify();
    EXPECT_EQ(thick.nodes[0].wFlags & 0x03e0, 0);
    // A short segment beside a line already flagged to erase takes the flag at once.
    Band beside({{0, 29}, {30, 59}});
    beside.nodes[0].wFlags |= 0x0080 | 0x0008;
    beside.Classify();
    EXPECT_EQ(beside.Line(1), 0x0080);
}

TEST(FormLineClassification, PassTwoProbesBothEndsOfAnIsolatedSegment)
{
    // A horizontal segment at columns 20..49, rows 30..33; line strokes cross its ends.
    // The far band is built only when the near one met ink.
    struct Case {
        bool nearStroke, farStroke;
        uint16_t flag;
        bool farBuilt;
    };
    for (const Case& c : {Case{true, true, 0x0080, true}, Case{true, false, 0, true}, Case{false, true, 0, false}}) {
        std::vector<uint8_t> pixels(80 * 120, 128);
        for (int y = 0; y < 120; ++y) {
            if (c.nearStroke) pixels[y * 80 + 20] = 32;
            if (c.farStroke) pixels[y * 80 + 49] = 32;
        }
        const ZRImage image = GrayView(pixels, 80, 120);
        Band band({{20, 49}});
        band.store.wPass = 2;
        std::vector<int32_t> runs(2 * 80);
        for (int i = 0; i < 80; ++i) runs[i] = 30, runs[80 + i] = 33;
        band.store.piRunFirst = runs.data();
        band.store.iPositionCapacity = band.store.iNumOfPositions = 80;
        band.nodes[0].wFlags = 0x0013;
        band.nodes[0].iThickMean = 0;
        band.Classify(1, &image);
        EXPECT_EQ(band.Line(0), c.flag) << c.nearStroke << c.farStroke;
        EXPECT_EQ(band.b.piEntries != nullptr, c.farBuilt);
    }
}

}  // namespace
