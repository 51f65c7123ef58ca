// The continuous-form front end: its codes, the page buffer it provides, the channel
// re-ordering of the page, and fan-fold paper fed in strips of several heights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/cropdeskew/fan_fold_feed.h"

namespace {

using pelvox::cfp::FeedRequest;
using pelvox::cfp::FeedResult;
using pelvox::cfp::FeedStream;
using pelvox::synth::FanFoldRequest;
using pelvox::synth::FanFoldStream;
using pelvox::synth::MakeFanFoldStream;

struct FrontCall {
    long side = 0, bits = 8, seq = 0, dstSeq = 0, width = 300, height = 50, holes = 22;
    float length = 11, top = 0, bottom = 0;
    long status = 99, doGet = 0, w = 0, h = 0, bpl = 0;
    uint8_t* page = nullptr;
    bool withStatus = true;

    long Run(long finished = 0)
    {
        std::vector<uint8_t> strip(size_t(width * bits / 8) * size_t(std::max(height, 1L)), 230);
        const long msg = cfpContFormPaper(side, finished, 0, 0, strip.data(), &page, bits, seq, dstSeq, width, height,
                                          width * bits / 8, 100, 100, &doGet, &w, &h, &bpl, length, holes, top, bottom,
                                          withStatus ? &status : nullptr);
        return msg;
    }
    ~FrontCall() { FreeMemory(page); }
};

class CfpFrontEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        cfpReset(0, nullptr);
        cfpReset(1, nullptr);
    }
};

TEST_F(CfpFrontEnd, RequestChecksAndTheirCodes)
{
    struct Case {
        const char* name;
        void (*set)(FrontCall&);
        long msg, status;
    };
    const Case cases[] = {
        {"accepted", [](FrontCall&) {}, 0, 0},
        {"side 2", [](FrontCall& c) { c.side = 2; }, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
        {"16 bits", [](FrontCall& c) { c.bits = 16; }, SS_NOTSUPPORT, ERR_NOTSUPPORT},
        {"gray to colour", [](FrontCall& c) { c.dstSeq = 1; }, SS_NOTSUPPORT, ERR_NOTSUPPORT},
        {"8 bits as four-byte colour", [](FrontCall& c) { c.seq = c.dstSeq = 2; }, SS_NOTSUPPORT, ERR_NOTSUPPORT},
        {"49 holes", [](FrontCall& c) { c.holes = 49; }, 0, 0},
        {"50 holes", [](FrontCall& c) { c.holes = 50; }, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"4 holes", [](FrontCall& c) { c.holes = 4; }, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"overlaps clamped to one inch",
         [](FrontCall& c) { c.length = 14, c.top = 1.5f, c.bottom = 1.5f; }, 0, 0},
        {"negative overlap taken as 0", [](FrontCall& c) { c.length = 16, c.top = -0.5f; }, SS_BITSUNSUPPORTED,
         ERR_ILLEGALDATA},  // 16 in passes this check, the cutter refuses over 14 in
        {"over 16 inches", [](FrontCall& c) { c.length = 14.5f, c.top = 1, c.bottom = 1; }, SS_BITSUNSUPPORTED,
         ERR_ILLEGALDATA},
        {"first strip under one inch", [](FrontCall& c) { c.width = 99; }, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FrontCall c;
        k.set(c);
        EXPECT_EQ(c.Run(), k.msg);
        EXPECT_EQ(c.status, k.status);
        EXPECT_EQ(cfpCheckImage(0), k.msg == 0 ? 1 : 0);
        EXPECT_EQ(c.page, nullptr);
        cfpReset(0, nullptr);
    }
    FrontCall c;
    c.withStatus = false;
    EXPECT_EQ(c.Run(), SS_BITSUNSUPPORTED);
    EXPECT_EQ(c.status, 99);
    long status = 0;
    EXPECT_EQ(cfpReset(2, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_NULLDESCRIPTOR);
}

// A strip in B, G, R order cut into an R, G, B, pad page.
TEST_F(CfpFrontEnd, ThePageTakesTheRequestedChannelOrder)
{
    FrontCall c;
    c.bits = 24, c.seq = 3, c.dstSeq = 2, c.height = 150, c.length = 3;
    std::vector<uint8_t> strip(size_t(c.width) * 3 * 150);
    for (size_t i = 0; i < strip.size(); i += 3) strip[i] = 90, strip[i + 1] = 160, strip[i + 2] = 250;
    const long msg = cfpContFormPaper(0, 1, 0, 0, strip.data(), &c.page, 24, 3, 2, c.width, 150, c.width * 3, 100, 100,
                                      &c.doGet, &c.w, &c.h, &c.bpl, 3, 22, 0, 0, &c.status);
    ASSERT_EQ(msg, 0);
    ASSERT_EQ(c.doGet, 1);
    EXPECT_EQ(c.bpl, c.width * 4);
    const uint8_t* px = c.page + c.bpl * (c.h / 2) + 4 * 10;
    EXPECT_EQ(px[0], 250);
    EXPECT_EQ(px[1], 160);
    EXPECT_EQ(px[2], 90);
}

// Holes at 1.18 times the pitch of 14-inch pages put the cut near 16.5 in; with an inch
// of overlap below, the page no longer fits 16 in and 32 lines.
TEST_F(CfpFrontEnd, APageCutFromFarHolesFitsTheBufferItIsGiven)
{
    FanFoldRequest q;
    q.pageInches = 14;
    q.pages = 2;
    q.holePitchInches = 3.3;
    const FanFoldStream s = MakeFanFoldStream(q);
    FeedRequest f;
    f.pageInches = 14, f.holes = 5, f.overlapTop = 1, f.overlapBottom = 1, f.stripLines = 500;
    for (uint64_t given : {uint64_t(0), cfpPageBufferBytes(s.width, 8, 100, 14, 5, 1, 1)}) {
        SCOPED_TRACE(given ? "the caller's buffer" : "a buffer of the cutter");
        f.callerBufferBytes = given;
        const FeedResult r = FeedStream(s, f);
        ASSERT_GE(r.pages.size(), 1u);
        EXPECT_GT(r.pages[0].height, 16 * 100 + 32);
        EXPECT_TRUE(r.sideIdleAfter);
    }
}

// A caller that gives the buffer of its first page back for the next ones: the first
// page is the shortest (it starts at the paper's top, with no overlap above), so each
// later page must still fit the buffer the front end made.
TEST_F(CfpFrontEnd, ABufferHandedBackHoldsEveryLaterPage)
{
    FanFoldRequest q;
    q.pages = 4;
    const FanFoldStream s = MakeFanFoldStream(q);
    FeedRequest f;
    f.overlapTop = 1, f.overlapBottom = 1, f.stripLines = 300, f.handBack = true, f.keepPixels = true;
    const FeedResult r = FeedStream(s, f);
    ASSERT_GE(r.pages.size(), 3u);
    EXPECT_GT(r.pages[1].height, r.pages[0].height);
    EXPECT_TRUE(r.messages.empty());
}

struct FeedCase {
    const char* name;
    double widthInches;
    bool holes;
    long stripLines;
    double leadInches = 0.4;
};

// Every cut within one printed line (1/6 in) of its perforation, no page lost or added,
// and the side idle after the flush.
TEST_F(CfpFrontEnd, FanFoldPaperIsCutAtItsPerforations)
{
    const FeedCase cases[] = {
        {"holes, 1-line strips", 9.5, true, 1},   {"holes, 7-line strips", 15, true, 7},
        {"holes, 1-inch strips", 9.5, true, 100}, {"no holes, 3-inch strips", 9.5, false, 300},
        {"no holes, 7-line strips", 15, false, 7}, {"3 in of backing first, 1-line strips", 9.5, true, 1, 3},
    };
    for (const FeedCase& k : cases) {
        SCOPED_TRACE(k.name);
        FanFoldRequest q;
        q.widthInches = k.widthInches;
        q.holes = k.holes;
        q.leadInches = k.leadInches;
        const FanFoldStream s = MakeFanFoldStream(q);
        FeedRequest f;
        f.stripLines = k.stripLines;
        const FeedResult r = FeedStream(s, f);
        EXPECT_TRUE(r.messages.empty());
        ASSERT_EQ(r.pages.size(), size_t(q.pages));
        const std::vector<long> cuts = pelvox::cfp::CutLines(s, r);
        for (size_t i = 0; i < cuts.size(); ++i) EXPECT_LE(std::labs(cuts[i] - s.perforations[i]), 100 / 6);
        EXPECT_TRUE(r.sideIdleAfter);
    }
}

}  // namespace
