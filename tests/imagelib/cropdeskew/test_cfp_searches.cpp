// The continuous-form cutter's profile searches and line profiles.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cfp_profiles.h"
#include "imagelib/cropdeskew/cfp_searches.h"

namespace {

struct Found {
    int found = -1, start = -1, end = -1;
};

// A profile with `pad` zero entries on both sides, as the cutter pads it.
struct Padded {
    std::vector<int> all;
    int pad;
    Padded(std::vector<int> v, int p) : pad(p)
    {
        all.assign(size_t(p), 0);
        all.insert(all.end(), v.begin(), v.end());
        all.insert(all.end(), size_t(p), 0);
    }
    const int* at0() const { return all.data() + pad; }
    int count() const { return int(all.size()) - 2 * pad; }
};

Found Position(const std::vector<int>& v, int halfWindow, int threshold, int minimum)
{
    const Padded p(v, halfWindow);
    Found f;
    EXPECT_EQ(cfpGetPosition(p.at0(), p.count(), halfWindow, threshold, minimum, &f.found, &f.start, &f.end), 1);
    return f;
}

TEST(CfpGetPosition, FindsTheWindowedStretchOrReportsTheWholeProfile)
{
    std::vector<int> v(30, 0);
    for (int i = 10; i <= 13; ++i) v[size_t(i)] = 5;
    Found f = Position(v, 0, 5, 0);
    EXPECT_EQ(f.found, 1);
    EXPECT_EQ(f.start, 10);
    EXPECT_EQ(f.end, 14);
    // The window of one entry each side widens the stretch.
    f = Position(v, 1, 5, 0);
    EXPECT_EQ(f.start, 9);
    EXPECT_EQ(f.end, 15);
    for (auto [threshold, minimum] : {std::pair{6, 0}, std::pair{5, 5}}) {
        f = Position(v, 0, threshold, minimum);
        EXPECT_EQ(f.found, 0);
        EXPECT_EQ(f.start, 0);
        EXPECT_EQ(f.end, 30);
    }
    int found = 7, start = 7, end = 7;
    EXPECT_EQ(cfpGetPosition(v.data(), 30, 0, -1, 0, &found, &start, &end), -2);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(end, 30);
}

// Runs of the given lengths at the given starts in a profile of count entries.
std::vector<int> Runs(int count, const std::vector<std::pair<int, int>>& runs)
{
    std::vector<int> v(size_t(count), 0);
    for (auto [a, n] : runs)
        for (int i = a; i < a + n; ++i) v[size_t(i)] = 1;
    return v;
}

struct HoleCase {
    const char* name;
    std::vector<std::pair<int, int>> runs;  // start, length
    int holes;
    int found, position;
};

TEST(CfpSeekHolePos, NeedsTheHoleAfterThePageAndEvenSpacing)
{
    auto even = [](int n, int length) {
        std::vector<std::pair<int, int>> r;
        for (int k = 0; k < n; ++k) r.push_back({10 + 40 * k, length});
        return r;
    };
    // Centres 12 + 40k for runs of 4 at 10 + 40k.
    std::vector<std::pair<int, int>> wide = even(4, 4);
    wide.push_back({10 + 120 + 60, 4});  // a spacing of 60 against a mean of 40: exactly half again
    std::vector<std::pair<int, int>> tooWide = even(4, 4);
    tooWide.push_back({10 + 120 + 61, 4});
    std::vector<std::pair<int, int>> withLongRun = even(7, 4);
    withLongRun[2].second = 8;  // the maximum length is passed over
    const HoleCase cases[] = {
        {"six holes are not enough for six", even(6, 4), 6, 0, 0},
        {"the seventh gives the midpoint", even(7, 4), 6, 1, (212 + 252) >> 1},
        {"minimum length counts", even(7, 3), 6, 1, (212 + 252) >> 1},
        {"fifty percent off the mean is kept", wide, 4, 1, (132 + 192) >> 1},
        {"more than fifty percent ends the walk", tooWide, 4, 0, 0},
        {"a run of the maximum is no hole", withLongRun, 5, 1, (212 + 252) >> 1},
    };
    for (const HoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> v = Runs(400, c.runs);
        int found = 0, position = 0, length = 0;
        EXPECT_EQ(cfpSeekHolePos(v.data(), 400, c.holes, 1, 3, 8, &found, &position, &length), 1);
        EXPECT_EQ(found, c.found);
        if (c.found) { EXPECT_EQ(position, c.position); }
    }
    int found = 0, position = 0, length = 0;
    const std::vector<int> v(10, 0);
    EXPECT_EQ(cfpSeekHolePos(v.data(), 10, 5, 1, 8, 8, &found, &position, &length), -2);
}

TEST(CfpLineFilters, IteratedMinimumAndMaximumOfThreeNeighbours)
{
    const std::vector<int> v{5, 1, 7, 7, 2, 9};
    std::vector<int> out(6);
    EXPECT_EQ(cfpDilateLine(v.data(), out.data(), 6, 1), 1);
    EXPECT_EQ(out, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(cfpErodeLine(v.data(), out.data(), 6, 2), 1);
    EXPECT_EQ(out, (std::vector<int>{7, 7, 7, 9, 9, 9}));
    EXPECT_EQ(cfpErodeLine(nullptr, out.data(), 6, 1), -2);
}

TEST(CfpProfiles, HoleChordsAndEdgesOnAGrayLine)
{
    // Backing, paper, a hole of 5 dark pixels, paper.
    std::vector<uint8_t> line{10, 10, 200, 200, 20, 20, 20, 20, 20, 200, 200, 200, 200, 200};
    const int width = int(line.size());
    int chord = 0;
    const CfpRect rect{line.data(), 8, 1, 0, width, 1, width};
    EXPECT_EQ(cfpHolesHistogram(rect, {1, 10, 64, 48, 12, 2, 8}, &chord), 1);
    EXPECT_EQ(chord, 5);
    // Without paper the scan starts at the first pixel: the backing is one long dark run.
    std::vector<uint8_t> dark(14, 10);
    int none = 0;
    EXPECT_EQ(cfpHolesHistogram({dark.data(), 8, 1, 0, width, 1, width}, {1, 6, 64, 48, 12, 2, 6}, &none), 1);
    EXPECT_EQ(none, 0);  // the run of 6 is not below the maximum
    EXPECT_EQ(cfpHolesHistogram({dark.data(), 8, 1, 0, width, 1, width}, {1, 6, 64, 48, 12, 2, 7}, &none), 1);
    EXPECT_EQ(none, 6);

    // Edges inside the paper; a paper start beyond its end counts nothing.
    int edges = 0;
    EXPECT_EQ(cfpEdgeHistogram({line.data() + 1, 8, 1, 0, width - 2, 1, width}, {64, 0, 1, 24, 24}, &edges), 1);
    EXPECT_GT(edges, 0);
    int inset = 0;
    EXPECT_EQ(cfpEdgeHistogram({line.data() + 1, 8, 1, 0, width - 2, 1, width}, {64, 6, 1, 24, 24}, &inset), 1);
    EXPECT_EQ(inset, 0);
    EXPECT_EQ(cfpPositionHistogram({line.data(), 8, 2, 0, width, 1, width}, &edges, nullptr), -2);
}

}  // namespace
