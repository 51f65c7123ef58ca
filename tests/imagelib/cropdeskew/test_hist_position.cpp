// The two-edge pattern search over an edge profile: forwards, reversed, a pattern that
// starts before the profile, nothing to find, and wrong arguments.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/hist_position.h"

namespace {

// Places a two-edge pattern on profiles with a few single peaks and compares the whole result
// record with the expected one. The pattern is empty but for its first and last bins, so the
// position follows from the peaks by simple arithmetic. The second test changes one argument at a
// time and expects -2.
TEST(HistPosition, ShiftOfTheTwoEdges)
{
    std::vector<int32_t> pattern(100, 0);
    pattern.front() = pattern.back() = 50;
    struct Case {
        const char* what;
        // Peaks 40 and 139 are 99 bins apart, like the pattern's ends, so it starts at 40.
        // Reversed, the position counts from the far end: 299 - 139 = 160. A lone peak at 59
        // matched to the end edge puts the start at 59 - 99 = -40.
        std::vector<int> peaks;
        int direction;
        HistPosition want;
    } cases[] = {
        {"both edges", {40, 139}, 1, {1, 1, 40, 100}},
        {"both edges, reversed", {40, 139}, -1, {1, -1, 160, 100}},
        {"end edge only, pattern starts before", {59}, 1, {1, 1, -40, 100}},
        {"nothing either way", {}, 0, {0, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> profile(300, 0);
        for (int p : c.peaks) profile[size_t(p)] = 80;
        HistPosition out{-1, -1, -1, -1};
        ASSERT_EQ(cdcDetectHistPosition(profile.data(), nullptr, 300, c.direction, pattern.data(), 100, 0, 10, 100,
                                        &out),
                  1)
            << c.what;
        EXPECT_EQ(out.found, c.want.found) << c.what;
        EXPECT_EQ(out.seq, c.want.seq) << c.what;
        EXPECT_EQ(out.pos, c.want.pos) << c.what;
        EXPECT_EQ(out.size, c.want.size) << c.what;
    }
}

TEST(HistPosition, WrongArguments)
{
    std::vector<int32_t> profile(300, 0), pattern(100, 50);
    HistPosition out{-1, -1, -1, -1};
    // Here the limit is 49 instead of 100. The refusal still resets the record: found is 0 and
    // size is the pattern length.
    EXPECT_EQ(cdcDetectHistPosition(profile.data(), nullptr, 300, 1, pattern.data(), 100, 0, 10, 49, &out), -2);
    EXPECT_EQ(out.found, 0);
    EXPECT_EQ(out.size, 100);
    EXPECT_EQ(cdcDetectHistPosition(profile.data(), nullptr, 300, 2, pattern.data(), 100, 0, 10, 100, &out), -2);
    // The profile of 80 bins is shorter than the pattern of 100.
    EXPECT_EQ(cdcDetectHistPosition(profile.data(), nullptr, 80, 1, pattern.data(), 100, 0, 10, 100, &out), -2);
    EXPECT_EQ(cdcDetectHistPosition(nullptr, nullptr, 300, 1, pattern.data(), 100, 0, 10, 100, &out), -2);
}

}  // namespace
