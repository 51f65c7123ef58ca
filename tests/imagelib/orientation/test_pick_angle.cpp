#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "imagelib/orientation/hook_angle.h"
#include "imagelib/orientation/pick_angle.h"

namespace {

struct Case {
    std::initializer_list<std::pair<int, int>> bins;
    int angle, count;
};

TEST(PickAngle, Cases)
{
    const Case cases[] = {
        {{}, -1, 0},
        {{{90, 100}}, 90, 100},
        {{{10, 70}, {200, 70}}, 10, 70},                        // an equal count never replaces the best
        {{{10, 70}, {200, 60}, {201, 20}}, 200, 61},  // the larger sum wins, 60 reported as 61
        {{{10, 70}, {16, 60}, {17, 20}}, 10, 70},       // a runner-up 6 degrees away never wins
        {{{10, 70}, {17, 60}, {18, 20}}, 17, 61},       // 7 degrees away can
        {{{0, 70}, {354, 60}, {355, 20}}, 0, 70},        // distance taken around the circle
        {{{10, 70}, {200, 59}, {201, 20}}, 10, 70},  // a runner-up needs 60 votes
    };
    for (const Case& k : cases) {
        std::array<int32_t, 360> h{};
        for (auto [bin, v] : k.bins) h[bin] = v;
        int32_t angle = 7;
        EXPECT_EQ(AOPickAngle(h.data(), &angle), k.count) << k.angle;
        EXPECT_EQ(angle, k.angle);
    }
}

TEST(PickAngle, HookUnits)
{
    struct Unit { int32_t type; double degree; int64_t angle; } units[] = {
        {0, 44, 0},     {0, 45, 11520}, {0, 180, 23040}, {0, 314, 34560}, {0, 315, 0},
        {0, -1, 0},     {1, 93, 11904}, {1, -1, -128},   {7, 359, 45952},
    };
    for (const Unit& u : units) EXPECT_EQ(AOHookAngle(u.type, u.degree), u.angle) << u.type << " " << u.degree;
}

}  // namespace
