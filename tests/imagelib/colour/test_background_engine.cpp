// Background processing from end to end: tinted paper with black text cleaned to itself,
// replaced by the fill colour, removed to one colour, and pages left as they were.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/bgp_module.h"
#include "imagelib/services/allocator.h"

namespace {

constexpr int kW = 300, kH = 300, kRes = 100;

// Tinted paper with a little noise, dark text bars on every sixth and seventh row of
// the middle, and a red stamp.
std::vector<uint8_t> TintedPage()
{
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* px = &p[(size_t(y) * kW + x) * 3];
            const int n = (x * 5 + y * 3) % 5 - 2;
            px[0] = uint8_t(230 + n), px[1] = uint8_t(222 + n), px[2] = uint8_t(196 + n);
            if (y > 40 && y < 260 && x > 30 && x < 270 && y % 7 < 2) px[0] = px[1] = px[2] = 25;
            if (x >= 200 && x < 260 && y >= 200 && y < 240) px[0] = 200, px[1] = 30, px[2] = 40;
        }
    return p;
}

bool IsText(const uint8_t* px) { return px[0] == 25 && px[1] == 25; }
bool IsPaper(const uint8_t* px) { return px[0] >= 228 && px[0] <= 232 && px[2] >= 194 && px[2] <= 198; }

// Paper with paper on all four sides: the grown foreground rim is left out.
bool InPaper(const std::vector<uint8_t>& page, int x, int y)
{
    if (x < 1 || y < 1 || x >= kW - 1 || y >= kH - 1) return false;
    const auto at = [&](int u, int v) { return &page[(size_t(v) * kW + u) * 3]; };
    return IsPaper(at(x, y)) && IsPaper(at(x - 1, y)) && IsPaper(at(x + 1, y)) && IsPaper(at(x, y - 1)) &&
           IsPaper(at(x, y + 1));
}

struct Result {
    int64_t msg = 1, status = 1;
    std::vector<uint8_t> out;
};

Result Process(const std::vector<uint8_t>& page, int64_t mode, int64_t removeAll, int64_t pad, int64_t perf,
            uint8_t threshold = 80)
{
    uint8_t* out = nullptr;
    Result r;
    r.msg = bgpBackgroundProcess(page.data(), &out, 24, 1, kW, kH, kW * 3, kRes, kRes, mode, removeAll, pad, 0, perf,
                                 threshold, 100, 10, 10, 255, 255, 255, &r.status);
    if (out) r.out.assign(out, out + page.size());
    FreeMemory(out);
    return r;
}

TEST(BackgroundEngine, PaperCleanedTextKept)
{
    const std::vector<uint8_t> page = TintedPage();
    const struct {
        const char* what;
        int64_t mode, removeAll, pad, perf;
    } cases[] = {{"cleaned to itself", 0, 0, 0, 1},  {"fill colour", 1, 0, 0, 1},
                 {"remove all, fill", 1, 2, 0, 1},    {"remove all, paper colour", 1, 2, 1, 1},
                 {"dynamic threshold", 1, 0, 0, 0},   {"detected threshold", 1, 0, 0, 2}};
    for (const auto& c : cases) {
        const Result r = Process(page, c.mode, c.removeAll, c.pad, c.perf);
        ASSERT_EQ(r.msg, 0) << c.what;
        ASSERT_EQ(r.status, 0) << c.what;
        int64_t paper = 0, white = 0, firstPaperValue = -1, samePaper = 0;
        for (size_t i = 0; i < page.size(); i += 3) {
            const uint8_t* in = &page[i];
            const uint8_t* out = &r.out[i];
            if (IsText(in)) {
                // Text and its one-pixel rim stay as they were.
                ASSERT_TRUE(out[0] == in[0] && out[1] == in[1] && out[2] == in[2]) << c.what << " at " << i / 3;
                continue;
            }
            const int x = int(i / 3 % kW), y = int(i / 3 / kW);
            if (!InPaper(page, x, y)) continue;
            ++paper;
            white += out[0] == 255 && out[1] == 255 && out[2] == 255;
            const int64_t v = out[0] << 16 | out[1] << 8 | out[2];
            if (firstPaperValue < 0) firstPaperValue = v;
            samePaper += v == firstPaperValue;
        }
        // Paper away from the text turns into one colour.
        EXPECT_GT(samePaper, paper * 95 / 100) << c.what;
        if (c.mode == 1 && !c.pad) {
            EXPECT_GT(white, paper * 95 / 100) << c.what;
        }
        if (c.mode == 0 || c.pad) {
            EXPECT_EQ(white, 0) << c.what;
            EXPECT_GE(firstPaperValue >> 16, 230) << c.what;  // light paper a little lighter
        }
    }
}

TEST(BackgroundEngine, NothingFoundLeavesThePage)
{
    // All dark: no background candidate, no colour, the output is the page.
    std::vector<uint8_t> dark(size_t(kW) * kH * 3, 20);
    Result r = Process(dark, 0, 0, 0, 1);
    EXPECT_EQ(r.msg, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, dark);

    // Detected threshold on white paper above its accepted range: the given threshold is
    // used and the run completes.
    std::vector<uint8_t> white(size_t(kW) * kH * 3, 250);
    r = Process(white, 1, 0, 0, 2, 80);
    EXPECT_EQ(r.msg, 0);
    EXPECT_EQ(r.status, 0);
}

TEST(BackgroundEngine, InPlaceMatchesSeparateOutput)
{
    const std::vector<uint8_t> page = TintedPage();
    const Result separate = Process(page, 1, 0, 0, 1);
    std::vector<uint8_t> inPlace = page;
    uint8_t* out = inPlace.data();
    int64_t status = 1;
    ASSERT_EQ(bgpBackgroundProcess(inPlace.data(), &out, 24, 1, kW, kH, kW * 3, kRes, kRes, 1, 0, 0, 0, 1, 80, 100,
                                   10, 10, 255, 255, 255, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inPlace, separate.out);
}

}  // namespace
