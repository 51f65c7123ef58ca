/*
 * Drives the orientation vote for CJK characters from a page and its region list down to the vote
 * table. Page draws pixels and collects the points of each region; Prepared sets up the buffers
 * and releases them in its destructor. Tests then turn regions one at a time and read the result
 * from plane 0, which the next turn overwrites. Others call AOChineseProc, which does the whole
 * run and adds to slots 0, 90, 180 and 270.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/orientation/cjk_orientation_entry.h"
#include "cjk_glyph_fixture.h"
#include "cjk_limited_allocator.h"
#include "imagelib/orientation/cjk_region_prepare.h"

namespace {

// An 8-bit page and its character regions, each made of the ink pixels in its box.
struct Page {
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<int32_t>> points;
    std::vector<AOCharRegion> regions;

    Page(int w, int h, uint8_t paper = 255) : width(w), height(h), pixels(size_t(w) * h, paper) {}

    // There is no range check, so the rectangle has to lie inside the page.
    void Fill(int top, int left, int rows, int cols, uint8_t v)
    {
        for (int r = top; r < top + rows; ++r)
            for (int c = left; c < left + cols; ++c) pixels[size_t(r) * width + c] = v;
    }
    // A region over the box; its points are the pixels darker than `below`.
    void Region(int left, int top, int right, int bottom, int below = 128)
    {
        // Right and bottom are inclusive. The box may reach past the page, where no point is
        // taken, and a `below` of 256 takes every pixel.
        std::vector<int32_t> p;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                if (r < height && c < width && pixels[size_t(r) * width + c] < below) {
                    p.push_back(c);
                    p.push_back(r);
                }
        points.push_back(std::move(p));
        regions.push_back(AOCharRegion{nullptr, 0, left, right, top, bottom, {}});
    }
    // Links regions to their points only now, because adding regions can move the vectors; fetch a
    // new list after each addition. Points are stored as x, y pairs, so the count is half the
    // length.
    AOCharRegionList List()
    {
        for (size_t i = 0; i < regions.size(); ++i) {
            regions[i].points = points[i].data();
            regions[i].count = int32_t(points[i].size() / 2);
        }
        return {regions.data(), int32_t(regions.size())};
    }
};

// Kind 2 reads the page's own 8-bit pixels; for another kind the test passes its image and row
// length. The result is kept in code for the test to assert.
struct Prepared {
    AOChineseBuffers b{};
    int32_t code;
    Prepared(Page& page, double degrees, int kind = 2, const uint8_t* image = nullptr, int bytesPerLine = 0)
    {
        code = PrepareChineseBuffers(image ? image : page.pixels.data(), page.width, page.height, bytesPerLine, kind,
                                     0, 0, degrees, page.List(), &b);
    }
    ~Prepared() { ReleaseChineseBuffers(&b); }
    uint8_t At(int r, int c) const { return b.Plane(0)[r * b.side + c]; }
};

TEST(CjkEntry, ElongatedRegionsAreSkipped)
{
    Page page(80, 40);
    page.Fill(5, 5, 11, 42, 0);
    page.Region(5, 5, 45, 15);  // 40 x 10: exactly 4:1
    page.Region(5, 5, 46, 15);  // 41 x 10
    page.Region(7, 7, 7, 7);    // a single pixel
    Prepared p(page, 0);
    ASSERT_EQ(p.code, 0);
    int32_t w, h;
    const AOCharRegionList list = page.List();
    // The result is 1 while further regions follow, 0 for the last one and -1 for a region that is
    // skipped.
    EXPECT_EQ(RotateChineseRegion(p.b, list, 0, &w, &h), 1);
    // Columns 5 to 45 are 41 pixels, and one pixel of margin on each side makes 43; the 11 rows
    // become 13 the same way.
    EXPECT_EQ(w, 43);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(RotateChineseRegion(p.b, list, 1, &w, &h), -1);
    EXPECT_EQ(RotateChineseRegion(p.b, list, 2, &w, &h), 0);
}

TEST(CjkEntry, ZeroAngleCopiesTheBoxAtHalfGray)
{
    Page page(30, 30);
    // At zero degrees the threshold is a fixed 128, so 127 is still ink. The rule for turned
    // regions would give (127 + 384) >> 2 = 127 and make these pixels paper.
    page.Fill(10, 10, 4, 4, 127);
    page.Fill(12, 12, 1, 1, 128);
    page.Region(10, 10, 13, 13);
    Prepared p(page, 0);
    int32_t w, h;
    ASSERT_EQ(RotateChineseRegion(p.b, page.List(), 0, &w, &h), 0);
    EXPECT_EQ(p.At(0, 0), 255);  // one pixel of margin: the page around the box
    EXPECT_EQ(p.At(1, 1), 0);
    EXPECT_EQ(p.At(3, 3), 255);  // 128 is paper at threshold 128
    EXPECT_EQ(p.At(h + 1, w + 1), 255);
}

// Tracing reads two rows and columns past a region: they hold paper, not the region
// turned before it.
TEST(CjkEntry, MarginAfterALargerRegionIsPaper)
{
    Page page(60, 60);
    // The large region is solid ink and is turned first, so whatever it leaves in the plane would
    // show up in the margin of the small one.
    page.Fill(5, 5, 30, 30, 0);
    page.Region(5, 5, 34, 34);
    page.Region(40, 40, 45, 45, 256);
    Prepared p(page, 0);
    int32_t w, h;
    const AOCharRegionList list = page.List();
    ASSERT_EQ(RotateChineseRegion(p.b, list, 0, &w, &h), 1);
    ASSERT_EQ(RotateChineseRegion(p.b, list, 1, &w, &h), 0);
    for (int r = 0; r < h + 2; ++r)
        for (int c = r < h ? w : 0; c < w + 2; ++c) ASSERT_EQ(p.At(r, c), 255) << r << "," << c;
}

TEST(CjkEntry, ThresholdFromTheLightestPoint)
{
    // Points of 100 give (100 + 384) >> 2 = 121: a background of 121 is paper.
    Page page(60, 60, 121);
    page.Fill(20, 20, 10, 10, 100);
    // The limit of 110 keeps the background out of the points. If it were included, the lightest
    // point would be 121, the threshold (121 + 384) >> 2 = 126, and the background would turn to
    // ink.
    page.Region(18, 18, 31, 31, 110);
    Prepared p(page, 10);
    int32_t w, h;
    ASSERT_EQ(RotateChineseRegion(p.b, page.List(), 0, &w, &h), 0);
    EXPECT_EQ(p.At(1, 1), 255);
    EXPECT_EQ(p.At(h / 2, w / 2), 0);
}

TEST(CjkEntry, AnglesAbove270TurnAsTheirRemainder)
{
    Page page(60, 60);
    page.Fill(20, 22, 14, 3, 0);
    // The bars cross off centre, so the figure looks different after each quarter turn and a wrong
    // turn would show.
    page.Fill(25, 18, 3, 14, 0);
    page.Region(18, 20, 31, 33);
    Prepared a(page, 30), b(page, 300 - 270);
    int32_t wa, ha, wb, hb;
    ASSERT_EQ(RotateChineseRegion(a.b, page.List(), 0, &wa, &ha), 0);
    ASSERT_EQ(RotateChineseRegion(b.b, page.List(), 0, &wb, &hb), 0);
    EXPECT_EQ(wa, wb);
    for (int r = 0; r < ha; ++r)
        for (int c = 0; c < wa; ++c) ASSERT_EQ(a.At(r, c), b.At(r, c));

    // Through the entry: 300 degrees and 30 degrees vote alike.
    int32_t votesA[360] = {}, votesB[360] = {};
    AOChineseProc(page.pixels.data(), 0, 0, page.List(), 60, 300.0, 60, 0, 2, votesA);
    AOChineseProc(page.pixels.data(), 0, 0, page.List(), 60, 30.0, 60, 0, 2, votesB);
    EXPECT_EQ(std::vector<int32_t>(votesA, votesA + 360), std::vector<int32_t>(votesB, votesB + 360));
}

TEST(CjkEntry, OneBitPageWorksOnWholeBytes)
{
    // 1203 bits need 151 bytes, but only the 150 full bytes are worked on, which gives 150 * 8 =
    // 1200 columns.
    const int width = 1203, height = 20, bpl = 151;
    std::vector<uint8_t> bits(size_t(bpl) * height, 0);
    Page page(width, height);
    // Set bits in columns 100..103 of rows 5..8.
    for (int r = 5; r < 9; ++r) bits[size_t(r) * bpl + 12] = 0x0F;
    // These points are entered by hand because Region() looks at the page's own pixels, which are
    // all paper here; the image under test is in bits.
    page.points.push_back({});
    for (int r = 5; r < 9; ++r)
        for (int c = 100; c < 104; ++c) page.points.back().insert(page.points.back().end(), {c, r});
    page.regions.push_back(AOCharRegion{nullptr, 0, 100, 103, 5, 8, {}});
    page.Region(1199, 5, 1202, 8, 256);  // past the worked width
    Prepared p(page, 5, 1, bits.data(), bpl);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.b.workWidth, 1200);
    int32_t w, h;
    ASSERT_EQ(RotateChineseRegion(p.b, page.List(), 0, &w, &h), 1);
    // Threshold (255 + 384) >> 2 = 159: the set bits read 255, the clear ones around 0.
    EXPECT_EQ(p.At(h / 2, w / 2), 255);
    EXPECT_EQ(p.At(1, 0), 0);
    ASSERT_EQ(RotateChineseRegion(p.b, page.List(), 1, &w, &h), 0);
    // Columns 1200 to 1202 have no source pixel within the worked width, so they read 128, neither
    // ink nor paper.
    EXPECT_EQ(p.At(h / 2, w - 2), 128);
}

TEST(CjkEntry, EmptyListAndBadInput)
{
    Page page(20, 20);
    int32_t votes[360] = {};
    // A vote set beforehand shows that an empty list, or one with a negative count, leaves the
    // table as it was.
    votes[90] = 5;
    EXPECT_EQ(AOChineseProc(page.pixels.data(), 0, 0, AOCharRegionList{nullptr, 0}, 20, 0.0, 20, 0, 2, votes), 0);
    EXPECT_EQ(AOChineseProc(page.pixels.data(), 0, 0, AOCharRegionList{page.regions.data(), -3}, 20, 0.0, 20, 0, 2,
                            votes),
              0);
    EXPECT_EQ(votes[90], 5);
    page.Region(2, 2, 5, 5);
    EXPECT_EQ(AOChineseProc(nullptr, 0, 0, page.List(), 20, 0.0, 20, 0, 2, votes), 0);
    // A one-bit row of 20 columns does not fit into the single byte given as row length.
    EXPECT_EQ(AOChineseProc(page.pixels.data(), 0, 0, page.List(), 20, 0.0, 20, 1, 1, votes), 0);  // short rows
    EXPECT_EQ(AOChineseProc(page.pixels.data(), 0, 0, page.List(), 20, std::nan(""), 20, 0, 2, votes), 0);
}

// Small regions turned near 45 degrees outgrow a plane sized from their boxes alone.
TEST(CjkEntry, SmallRegionsNearFortyFiveDegrees)
{
    Page page(40, 40);
    page.Fill(10, 10, 3, 3, 0);
    page.Region(10, 10, 10, 10);
    page.Region(10, 10, 11, 11);
    page.Region(10, 10, 12, 11);
    page.Region(10, 10, 12, 12);
    for (double angle : {45.0, 44.9, 135.0, 225.0, -45.0}) {
        int32_t votes[360] = {};
        EXPECT_GE(AOChineseProc(page.pixels.data(), 0, 0, page.List(), 40, angle, 40, 0, 2, votes), 0) << angle;
        Prepared p(page, angle);
        for (int n = 0; n < 4; ++n) {
            int32_t w, h;
            if (RotateChineseRegion(p.b, page.List(), n, &w, &h) < 0) continue;
            // The plane is a square of b.side, and tracing reads two rows and columns past the
            // region, so the turned size plus 2 must still fit.
            EXPECT_LE(w + 2, p.b.side) << angle;
            EXPECT_LE(h + 2, p.b.side) << angle;
        }
    }
}

TEST(CjkEntry, FailedAllocationsReleaseEverything)
{
    Page page(64, 64);
    page.Fill(10, 10, 20, 3, 0);
    page.Region(8, 8, 14, 31);
    std::vector<uint8_t> bits(8 * 64, 0);
    struct Case {
        // `allowed` is the number of requests that succeed before the first refusal. The third
        // request fails with a code that depends on the kind: -3000 for one-bit, -4000 for colour
        // and -5000 for gray. On a gray page, refusals at the fourth, seventh and eighth request
        // all give -6000.
        int kind, allowed, code;
    } cases[] = {
        {2, 0, -1000}, {2, 1, -2000}, {1, 2, -3000}, {4, 2, -4000}, {2, 2, -5000},
        {2, 3, -6000}, {2, 6, -6000}, {2, 7, -6000},
    };
    std::vector<uint8_t> rgb(64 * 64 * 3, 255);
    for (const Case& k : cases) {
        const uint8_t* image = k.kind == 1 ? bits.data() : k.kind == 4 ? rgb.data() : page.pixels.data();
        int32_t votes[360] = {};
        int32_t result;
        {
            // The inner scope limits the refusing allocator to this one call; its set of live
            // blocks outlasts it and is checked below.
            cjktest::LimitedAllocator limit(k.allowed);
            result = AOChineseProc(image, 0, 0, page.List(), 64, 10.0, 64, 8, k.kind, votes);
        }
        EXPECT_EQ(result, k.code) << k.kind << " " << k.allowed;
        EXPECT_TRUE(cjktest::LimitedAllocator::Live().empty()) << k.kind << " " << k.allowed;
        EXPECT_EQ(votes[0] + votes[90] + votes[180] + votes[270], 0);
    }
}

}  // namespace

namespace {

// Pages of copies of one rendered character, turned clockwise by a number of quarters.
struct GlyphPage {
    static constexpr int kSize = 64;
    Page page;
    explicit GlyphPage(int quarters, int copies = 1) : page(kSize * copies, kSize)
    {
        for (int k = 0; k < copies; ++k) {
            for (int y = 0; y < cjktest::kGlyphHeight; ++y)
                for (int x = 0; x < cjktest::kGlyphWidth; ++x) {
                    if (cjktest::kGlyph[y][x] != '#') continue;
                    int r = y, c = x, h = cjktest::kGlyphHeight, w = cjktest::kGlyphWidth;
                    for (int q = 0; q < quarters; ++q) {
                        // One clockwise quarter turn: with a height of 10, the top left pixel (0,
                        // 0) moves to (0, 9), the top right corner. Height and width are swapped
                        // afterwards because the next turn starts from the new extents.
                        const int nr = c, nc = h - 1 - r;
                        r = nr;
                        c = nc;
                        std::swap(h, w);
                    }
                    page.Fill(8 + r, k * kSize + 8 + c, 1, 1, 0);
                }
            // The box runs from 2 to 61 within its 64-pixel cell in both directions, so it is
            // square for every turn and never skipped as elongated.
            page.Region(k * kSize + 2, 2, k * kSize + kSize - 3, kSize - 3);
        }
    }
    int32_t Run(int32_t* votes) { return AOChineseProc(page.pixels.data(), 0, 0, page.List(), page.width, 0.0, kSize, 0, 2, votes); }
};

TEST(CjkEntry, RenderedCharacterVotesItsTurn)
{
    // A character turned clockwise by q quarters votes for slot 90 * q, with 3 votes, and for no
    // other slot.
    const int slotOfTurn[4] = {0, 90, 180, 270};
    for (int q = 0; q < 4; ++q) {
        GlyphPage g(q);
        int32_t votes[360] = {};
        EXPECT_GT(g.Run(votes), 0) << q;
        for (int slot : {0, 90, 180, 270}) EXPECT_EQ(votes[slot], slot == slotOfTurn[q] ? 3 : 0) << q << " " << slot;
    }
}

TEST(CjkEntry, VotingStopsAtTheLimit)
{
    // At 3 votes a copy, 32 copies bring 96 votes and reach the limit, so the last 8 add nothing.
    GlyphPage g(0, 40);
    int32_t votes[360] = {};
    EXPECT_EQ(g.Run(votes), 1);
    EXPECT_EQ(votes[0], kAOChineseVoteLimit);  // 32 of the 40 copies
    // A second call adds on top: its first region already reaches the limit.
    EXPECT_EQ(g.Run(votes), 1);
    // The limit is tested after a region has voted, which is why the total grows to 96 + 3 = 99
    // before the call stops.
    EXPECT_EQ(votes[0], kAOChineseVoteLimit + 3);
    EXPECT_EQ(votes[90] + votes[180] + votes[270], 0);
}

}  // namespace
