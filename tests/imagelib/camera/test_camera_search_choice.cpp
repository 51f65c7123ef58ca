// Which skew-search pass becomes the best in both camera crops, in their pass order,
// and FindArea2's snap of the output size to the input size.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "imagelib/camera/camera_frame.h"
#include "imagelib/camera/camera_search_choice.h"

namespace {

// FindArea2's choice over all its passes, each pass's limit looked up by |d| and sign
// (tenths of a degree); unlisted passes score 50.
double BestStep(const std::map<int, int32_t>& limits)
{
    int32_t bestLimit = 1000000;
    double bestD = 0.0;
    for (double d : CameraSkewSteps()) {
        const auto it = limits.find(int(std::lround(d * 10)));
        const int32_t limit = it == limits.end() ? 50 : it->second;
        if (CameraBandPassWins(limit, d, bestLimit, bestD)) bestLimit = limit, bestD = d;
    }
    return bestD;
}

TEST(CameraSearchChoice, BandPassesPreferTheSmallerTurnOnATie)
{
    struct Case {
        const char* name;
        std::map<int, int32_t> limits;
        double best;
    };
    const Case cases[] = {
        {"all equal: no turn stays", {}, 0.0},
        {"a tie with no turn", {{0, 7}, {4, 7}, {-4, 7}}, 0.0},
        {"plus is tried first and keeps a tie", {{0, 9}, {4, 3}, {-4, 3}}, 0.4},
        {"minus wins when strictly lower", {{0, 9}, {4, 3}, {-4, 2}}, -0.4},
        {"the smaller turn of two equal ones", {{0, 9}, {-2, 3}, {18, 3}}, -0.2},
        {"the last pass can win", {{-48, 1}}, -4.8},
    };
    for (const Case& c : cases) EXPECT_NEAR(BestStep(c.limits), c.best, 1e-9) << c.name;
}

TEST(CameraSearchChoice, AnglesWinOnScoreThenOnTheirClassGap)
{
    // Angles in their order -10..10, each with its shares of classes 1, 2 and 3.
    struct Case {
        const char* name;
        std::vector<CameraAngleShares> angles;
        int best;  // index of the winner, -1 for none
    };
    const Case cases[] = {
        {"no score: no best", {{5, 0, 0}, {9, 0, 0}}, -1},
        {"the first scoring angle", {{5, 0, 0}, {10, 4, 1}, {10, 3, 2}}, 1},
        {"a higher score", {{10, 4, 1}, {10, 5, 1}}, 1},
        {"equal score, smaller gap", {{10, 4, 1}, {7, 4, 1}}, 1},
        {"equal score, equal gap", {{10, 4, 1}, {10, 4, 1}}, 0},
        {"equal score, smaller gap but no class 3", {{10, 4, 1}, {6, 5, 0}}, 0},
    };
    for (const Case& c : cases) {
        int32_t tempMax = 0;
        CameraAngleShares best{0, 0, 0};
        int winner = -1;
        for (size_t i = 0; i < c.angles.size(); ++i)
            if (CameraAngleWins(c.angles[i], tempMax, best))
                tempMax = c.angles[i].p2 + c.angles[i].p3, best = c.angles[i], winner = int(i);
        EXPECT_EQ(winner, c.best) << c.name;
    }
}

TEST(CameraSearchChoice, OutputSnapsToTheInputBelowOneDegree)
{
    struct Case {
        double d;
        int32_t w, h;
        bool snapped;
    };
    const int32_t iW = 1000, iH = 800;
    for (const Case& c : {Case{0.0, 991, 809, true}, Case{0.8, 1009, 791, true}, Case{-0.8, 995, 800, true},
                          Case{1.0, 1001, 800, false}, Case{-1.0, 1000, 801, false}, Case{0.2, 1010, 800, false},
                          Case{0.2, 1000, 790, false}}) {
        int32_t w = c.w, h = c.h;
        CameraSnapToInput(c.d, iW, iH, &w, &h);
        EXPECT_EQ(w, c.snapped ? iW : c.w) << c.d << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.snapped ? iH : c.h) << c.d << " " << c.w << "x" << c.h;
    }
}

}  // namespace
