/*
 * Matches glyph outlines against the contour templates and checks which angle bins of a 360-entry
 * histogram receive votes. The fixture copies the template table, and Run derives the other three
 * directions from the upright angle before it calls CPRMatch with the fixture's scratch buffers. A
 * result of 0 means that matches counted, 1 that none did. Votes add up in hist until a test
 * clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "glyph_fixtures.h"
#include "imagelib/orientation/contour_matcher.h"
#include "imagelib/orientation/glyph_outline.h"

namespace {

class Matcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CPRTemplate* built = CPRTemplateDb(0);
        ASSERT_NE(built, nullptr);
        // The tests change weights in this copy, so the built table keeps its own values.
        db.assign(built, built + kCPRTemplateCount);
    }
    void TearDown() override { CPRTemplateDb(1); }

    int Run(GlyphList& list, int upright, int threshold, int direction = 0)
    {
        const AOGlyph* glyphs = list.Build();
        // With upright 30 the angles passed are 30, 210, 300 and 120; the modulo keeps them inside
        // the histogram.
        return CPRMatch(direction, upright, (upright + 180) % 360, (upright + 270) % 360, (upright + 90) % 360, glyphs,
                        int(list.glyphs.size()), threshold, ox.data(), oy.data(), tx.data(), ty.data(), db.data(),
                        hist.data());
    }

    std::vector<CPRTemplate> db;
    std::array<int32_t, 360> hist{};
    std::vector<int32_t> ox = std::vector<int32_t>(kCPRMaxOutlinePoints), oy = ox;
    std::vector<int32_t> tx = std::vector<int32_t>(kCPRMaxContourPoints), ty = tx;
};

TEST_F(Matcher, NoGlyphsCastNothing)
{
    GlyphList none;
    EXPECT_EQ(Run(none, 0, 60), 1);
    EXPECT_EQ(std::count(hist.begin(), hist.end(), 0), 360);
}

// A digit 2 votes its weight for the upright bin, a turned one for the opposite bin; the
// glyph outline is turned by the line direction before the test.
TEST_F(Matcher, DigitTwoVotesUprightAndTurned)
{
    GlyphList list;
    list.Add(ChainContour(kArial2, false), 0);
    list.Add(ChainContour(kArial2, true), 0);
    EXPECT_EQ(Run(list, 30, 60), 0);
    EXPECT_EQ(hist[30], 15);
    EXPECT_EQ(hist[210], 15);
    // The total shows that no other bin got a vote: 15 + 15 = 30.
    EXPECT_EQ(std::accumulate(hist.begin(), hist.end(), 0), 30);
}

TEST_F(Matcher, FollowsTheLineDirection)
{
    GlyphList list;  // the digit drawn on a text line that runs at 90 degrees
    std::vector<int32_t> pts = ChainContour(kArial2, false);
    // Turns each point (x, y) into (600 - y, x), a quarter turn; (100, 50) becomes (550, 100).
    for (size_t i = 0; i < pts.size(); i += 2) pts[i + 1] = 600 - pts[i + 1], std::swap(pts[i], pts[i + 1]);
    list.Add(pts, 0);
    EXPECT_EQ(Run(list, 270, 60, 90), 0);
    EXPECT_EQ(hist[270] + hist[90], 15);
}

// Once a bin passes the threshold the call ends: later glyphs add nothing.
TEST_F(Matcher, StopsWhenABinPassesTheThreshold)
{
    GlyphList list;
    list.Add(ChainContour(kArial2, false), 0);
    list.Add(ChainContour(kArial2, false), 0);
    list.Add(ChainContour(kArial2, true), 0);
    // One glyph gives 15, not above 20; the second gives 30 and ends the call, so the turned third
    // glyph never reaches bin 180.
    EXPECT_EQ(Run(list, 0, 20), 0);
    EXPECT_EQ(hist[0], 30);
    EXPECT_EQ(hist[180], 0);
}

TEST_F(Matcher, WeightZeroMatchCountsButVotesNothing)
{
    db[kArial2].iWeight = 0;
    GlyphList list;
    list.Add(ChainContour(kArial2, false), 0);
    // The result reports that a match was found, not that a vote was cast, so it is 0 with an
    // empty histogram.
    EXPECT_EQ(Run(list, 0, 60), 0);
    EXPECT_EQ(std::accumulate(hist.begin(), hist.end(), 0), 0);
}

// Deferred matches count only when more than three were found and their weights together
// pass the threshold.
TEST_F(Matcher, DeferredVotesNeedFourAndTheThreshold)
{
    // Both conditions are strict. Three glyphs of 30 total 90 but are too few, and four of 15
    // total exactly 60, which does not pass 60; a fifth makes 75 and all of it goes to the bin.
    struct Case { int glyphs, weight, threshold, expectedResult, expectedBin; } cases[] = {
        {3, 30, 60, 1, 0},  {4, 15, 60, 1, 0}, {5, 15, 60, 0, 75}, {4, 20, 60, 0, 80},
        {5, 15, 10000000, 1, 0},
    };
    for (const Case& k : cases) {
        // The histogram outlives a case, so without this the previous votes would add to the next
        // total.
        hist.fill(0);
        db[kMicr8].iWeight = k.weight;
        GlyphList list;
        for (int i = 0; i < k.glyphs; ++i) list.Add(ChainContour(kMicr8, false), 2);
        EXPECT_EQ(Run(list, 0, k.threshold), k.expectedResult) << k.glyphs << " x " << k.weight;
        EXPECT_EQ(hist[0], k.expectedBin) << k.glyphs << " x " << k.weight;
    }
}

TEST_F(Matcher, GlyphsWithThreeHolesOrOversizedArePassedOver)
{
    GlyphList list;
    // The same outline with no holes votes 15 in the tests above, so here the hole count alone
    // keeps it out.
    list.Add(ChainContour(kArial2, false), 3);
    std::vector<int32_t> big;
    for (int i = 0; i < 1001; ++i) big.insert(big.end(), {i, i % 7});
    list.Add(big, 0);
    EXPECT_EQ(Run(list, 0, 60), 1);
    EXPECT_EQ(std::accumulate(hist.begin(), hist.end(), 0), 0);
}

}  // namespace
