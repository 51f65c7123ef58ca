// The dark one-percent level of a block of rows: the level just above the darkest
// hundredth, with its byte form (256 wraps to 0, never found gives 257 and byte 1).
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/threshold/dark_level.h"

namespace {

TEST(DarkLevel, OnePercentOfTheBlock)
{
    const struct {
        const char* name;
        int64_t m, n;
        std::vector<std::pair<uint8_t, int>> runs;  // value, count, in order
        int level;
        uint8_t byte;
    } cases[] = {
        {"flat block", 10, 10, {{200, 100}}, 201, 201},
        {"one dark byte is not more than 1 %", 10, 10, {{0, 1}, {255, 99}}, 256, 0},
        {"two dark bytes are", 10, 10, {{0, 2}, {255, 98}}, 1, 1},
        {"under 100 bytes any byte counts", 9, 11, {{7, 1}, {90, 98}}, 8, 8},
        {"cumulative over levels", 20, 10, {{10, 1}, {11, 1}, {12, 1}, {250, 197}}, 13, 13},
        {"empty block never passes", 0, 5, {}, 257, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rows;
        for (const auto& run : c.runs) rows.insert(rows.end(), size_t(run.second), run.first);
        ASSERT_EQ(int64_t(rows.size()), c.m * c.n);
        uint8_t out = 0xAA;
        EXPECT_EQ(orvel::DarkOnePercentLevel(rows.data(), c.m, c.n, &out), c.level);
        EXPECT_EQ(out, c.byte);
        EXPECT_EQ(orvel::DarkOnePercentLevel(rows.data(), c.m, c.n, nullptr), c.level);
    }
}

}  // namespace
