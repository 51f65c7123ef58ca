#include <gtest/gtest.h>

#include <vector>

#include "imagelib/orientation/path_match.h"
#include "imagelib/orientation/template_db.h"

namespace {

// One-step outline through the given chain of grid points, closed back to its start.
struct Outline {
    std::vector<int32_t> x, y;
    int n() const { return int(x.size()); }
};
Outline Through(const std::vector<std::pair<int, int>>& chain)
{
    Outline o;
    for (size_t i = 0; i < chain.size(); ++i) {
        const auto [x0, y0] = chain[i];
        const auto [x1, y1] = chain[(i + 1) % chain.size()];
        const int dx = x1 - x0, dy = y1 - y0, d = std::max(std::abs(dx), std::abs(dy));
        for (int s = 0; s < d; ++s) {
            o.x.push_back(x0 + s * dx / d);
            o.y.push_back(y0 + s * dy / d);
        }
    }
    return o;
}
std::vector<std::pair<int, int>> Centres(int index, bool turned)
{
    std::vector<std::pair<int, int>> c;
    const CPRTemplateSource& src = CPRTemplateSourceAt(index);
    for (int k = 0; k < kCPRPathWindows - 1; ++k)
        c.emplace_back(turned ? 99 - src.centres[k][0] : src.centres[k][0],
                       turned ? 99 - src.centres[k][1] : src.centres[k][1]);
    return c;
}

class PathMatch : public ::testing::Test {
protected:
    void SetUp() override { db = CPRTemplateDb(0); }
    void TearDown() override { CPRTemplateDb(1); }
    const CPRTemplate* db = nullptr;
};

TEST_F(PathMatch, OutlineThroughTheCentresMatchesItsPathUprightAndTurned)
{
    for (int index : {int(kArial2), int(kArialA), int(kMicr8)}) {
        const Outline up = Through(Centres(index, false)), down = Through(Centres(index, true));
        EXPECT_EQ(CPRPathMatch(up.x.data(), up.y.data(), up.n(), db[index].aPath[0]), 1) << index;
        EXPECT_EQ(CPRPathMatch(down.x.data(), down.y.data(), down.n(), db[index].aPath[1]), 1) << index;
        EXPECT_EQ(CPRPathMatch(up.x.data(), up.y.data(), up.n(), db[index].aPath[1]), 0) << index;
    }
    // A template whose chain is not known yet matches nothing.
    const Outline a = Through(Centres(kArialA, false));
    EXPECT_EQ(CPRPathMatch(a.x.data(), a.y.data(), a.n(), db[kArial3].aPath[0]), 0);
}

// Window 0 centred at (50, 50) with 21 tight windows all there: a start point at squared
// distance 200 may begin the walk, one at 201 may not.
TEST_F(PathMatch, StartPointDistance)
{
    int8_t centres[kCPRPathWindows][2];
    for (auto& c : centres) c[0] = 50, c[1] = 0;
    CPRTemplate t{};
    CPRFillPaths(t, centres);
    for (auto [dx, dy, expected] : {std::tuple{10, 10, 1}, std::tuple{10, 11, 0}}) {
        // Even-index points only at the probe, odd ones walk 21 points inside window 0.
        std::vector<int32_t> x, y;
        for (int i = 0; i < 42; ++i) {
            x.push_back(i % 2 ? 45 + i % 5 : 50 + dx);
            y.push_back(i % 2 ? 3 : dy);
        }
        EXPECT_EQ(CPRPathMatch(x.data(), y.data(), int(x.size()), t.aPath[0]), expected) << dy;
    }
}

TEST_F(PathMatch, LeavingTheLooseWindowFails)
{
    Outline o = Through(Centres(kArial2, false));
    o.x[o.n() / 2] = 0;  // one point jumps far outside the loose window it walks in
    o.y[o.n() / 2] = 0;
    EXPECT_EQ(CPRPathMatch(o.x.data(), o.y.data(), o.n(), db[kArial2].aPath[0]), 0);
}

TEST_F(PathMatch, FiveVetoes)
{
    const int32_t one = 5;
    EXPECT_EQ(CPRUprightFiveVeto(&one, &one, 1), 0);
    EXPECT_EQ(CPRInvertedFiveVeto(&one, &one, 1), 0);
    // The pattern: a hook climbing right and back up-left, a tail at the far left, then the
    // middle line crossed at x = 50 with a point up and to the left after it.
    const std::vector<std::pair<int, int>> five = {{20, 0}, {60, 30}, {55, 10}, {5, 60}, {50, 40}, {30, 30}};
    std::vector<std::pair<int, int>> turned;
    for (auto [x, y] : five) turned.emplace_back(99 - x, 99 - y);
    const Outline up = Through(five), down = Through(turned);
    EXPECT_EQ(CPRUprightFiveVeto(up.x.data(), up.y.data(), up.n()), 1);
    EXPECT_EQ(CPRInvertedFiveVeto(down.x.data(), down.y.data(), down.n()), 1);
    const Outline a = Through(Centres(kArialA, false));
    EXPECT_EQ(CPRUprightFiveVeto(a.x.data(), a.y.data(), a.n()), 0);
}

}  // namespace
