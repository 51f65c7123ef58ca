// The continuous-form cutter: its request checks, the document's fixed geometry (a call
// that changes it refused, the document kept), the choice between the two margins' holes,
// and the end of a short document.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cfp_cutter.h"
#include "imagelib/cropdeskew/cfp_side_state.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cropdeskew/fan_fold_feed.h"

namespace {

constexpr int kDpi = 100;

struct CutterCall {
    CFPInfo info{0, 0, 1100, 22, 0, 0, 0, 0};
    int channels = 1, sequence = 0, sequenceDes = 0, width = 400, resolution = kDpi;
    int doGet = 0, w = 0, h = 0, step = 0;

    // A strip of white paper of the given height.
    int Run(int lines)
    {
        std::vector<uint8_t> strip(size_t(width) * channels * size_t(std::max(lines, 1)), 230);
        uint8_t* page = nullptr;
        const CfpStrip s{strip.data(), 8, channels, sequence, width, lines, width * channels, resolution, resolution};
        const int rc = KZCFPContFormPaper(&info, s, {sequenceDes, &doGet, &page, &w, &h, &step});
        FreeMemory(page);
        return rc;
    }
};

class CfpCutter : public ::testing::Test {
protected:
    void TearDown() override
    {
        KZCFPReset(0);
        KZCFPReset(1);
    }
};

TEST_F(CfpCutter, PageLengthUpToFourteenInches)
{
    CutterCall c;
    c.info.nPaperLength = 1400;
    EXPECT_EQ(c.Run(50), 1);
    EXPECT_EQ(KZCFPCheckImage(0), 1);
    c.info.nPaperLength = 1401;
    EXPECT_EQ(c.Run(50), -2);
    EXPECT_EQ(cfpSideOf(0)->nLines, 50);  // a refused call leaves the document as it was
    c.info.nPaperLength = 99;
    EXPECT_EQ(c.Run(50), -2);
}

TEST_F(CfpCutter, ChannelCountMustMatchTheLayout)
{
    struct Case {
        int channels, sequence, sequenceDes, result;
    };
    const Case cases[] = {{1, 0, 0, 1}, {3, 1, 2, 1}, {3, 3, 5, 1}, {4, 2, 1, 1}, {4, 5, 4, 1},
                          {1, 2, 2, -4}, {1, 1, 1, -4}, {3, 2, 2, -4}, {4, 3, 3, -4}, {3, 0, 0, -4}, {1, 0, 2, -4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, layout " << k.sequence);
        CutterCall c;
        c.channels = k.channels;
        c.sequence = k.sequence;
        c.sequenceDes = k.sequenceDes;
        EXPECT_EQ(c.Run(20), k.result);
        KZCFPReset(0);
    }
}

TEST_F(CfpCutter, ACallThatChangesTheDocumentsGeometryIsRefused)
{
    struct Case {
        const char* name;
        void (*change)(CutterCall&);
    };
    const Case cases[] = {
        {"width", [](CutterCall& c) { c.width += 8; }},
        {"layout", [](CutterCall& c) { c.channels = 3, c.sequence = c.sequenceDes = 1; }},
        {"resolution", [](CutterCall& c) { c.resolution = 2 * kDpi; }},
        {"top overlap", [](CutterCall& c) { c.info.nOverlappedT = 50; }},
        {"bottom overlap", [](CutterCall& c) { c.info.nOverlappedB = 50; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CutterCall c;
        ASSERT_EQ(c.Run(200), 1);
        k.change(c);
        EXPECT_EQ(c.Run(200), -2);
        // The refused call leaves the document as it was.
        EXPECT_EQ(KZCFPCheckImage(0), 1);
        EXPECT_EQ(cfpSideOf(0)->nLines, 200);
        KZCFPReset(0);
    }
    // The strip's own line stride may change.
    CutterCall c;
    ASSERT_EQ(c.Run(200), 1);
    std::vector<uint8_t> wider(size_t(c.width + 16) * 200, 230);
    const CfpStrip s{wider.data(), 8, 1, 0, c.width, 200, c.width + 16, kDpi, kDpi};
    uint8_t* page = nullptr;
    EXPECT_EQ(KZCFPContFormPaper(&c.info, s, {0, &c.doGet, &page, &c.w, &c.h, &c.step}), 1);
}

TEST_F(CfpCutter, ANarrowFirstStripLeavesTheSideIdle)
{
    CutterCall c;
    c.width = kDpi - 1;
    EXPECT_EQ(c.Run(200), -2);
    EXPECT_EQ(KZCFPCheckImage(0), 0);
}

TEST_F(CfpCutter, ADocumentUnderOneInchEndsWithoutAPage)
{
    CutterCall c;
    EXPECT_EQ(c.Run(60), 1);
    c.info.nIsFinished = 1;
    EXPECT_EQ(c.Run(30), 1);
    EXPECT_EQ(c.doGet, 0);
    EXPECT_EQ(KZCFPCheckImage(0), 1);
    EXPECT_EQ(c.Run(0), 1);
    EXPECT_EQ(c.doGet, 0);
    EXPECT_EQ(KZCFPCheckImage(0), 0);
}

// Holes 0.1 in lower on the left margin and 0.1 in higher on the right: both margins
// find the fold equally far from the page length, and the right one wins.
TEST_F(CfpCutter, AHoleTieTakesTheRightMargin)
{
    pelvox::synth::FanFoldRequest q;
    q.pages = 2;
    q.leadInches = 0;
    q.leftHoleShiftInches = 0.1;
    q.rightHoleShiftInches = -0.1;
    const pelvox::synth::FanFoldStream s = pelvox::synth::MakeFanFoldStream(q);
    pelvox::cfp::FeedRequest f;
    f.disableCutting = 1;
    const pelvox::cfp::FeedResult r = pelvox::cfp::FeedStream(s, f);
    ASSERT_GE(r.pages.size(), 1u);
    EXPECT_EQ(r.pages[0].height, 1100 - 10);
}

}  // namespace
