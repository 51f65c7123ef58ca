// The transition analysers on plain and marked pages, the quadrant walk on its own, and
// pages too narrow or too low for their windows.
#include <gtest/gtest.h>

#include <vector>

#include "blank_test_pages.h"
#include "imagelib/blankpage/transition_analysis.h"
#include "older_blank_fixture.h"

namespace {

constexpr uint64_t kRef = 128;  // h_ref and w_ref at 300 dpi

struct Analysis : OlderBlankTest {
    // The area blank_page presets for a page.
    static void WholePage(uint64_t w, uint64_t h) { Area(0, h - 1, 0, w - 1); }
};

std::vector<uint8_t> Rgb(const GrayPage& g)
{
    std::vector<uint8_t> rgb;
    for (uint8_t v : g.px) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

TEST_F(Analysis, PlainPagesAreCandidatesAndMarkedPagesAreNot)
{
    // 150 dpi: windows of 20 rows by 40 columns, 10 pixels left unchecked at the edges
    const int32_t w = 500, h = 600;
    const uint64_t hr = 20, wr = 40;
    GrayPage plain(w, h, 225, 3, 1);
    WholePage(w, h);
    for (double gamma : {1.0, 2.2}) {
        EXPECT_EQ(gray(plain.px.data(), w, h, 150, 8, 10, 0.5, gamma, 0.01, hr, wr, hr * wr), 1) << gamma;
        EXPECT_EQ(color(Rgb(plain).data(), w, h, 150, 24, 10, 0.5, gamma, 0.01, hr, wr, hr * wr), 1) << gamma;
    }
    EXPECT_NEAR(OlderBlank().groundLevel, 225, 3);

    GrayPage text = plain;
    text.text(6, 16, 20, 7);
    for (double gamma : {1.0, 2.2}) {
        EXPECT_EQ(gray(text.px.data(), w, h, 150, 8, 10, 0.5, gamma, 0.01, hr, wr, hr * wr), 0) << gamma;
        EXPECT_EQ(color(Rgb(text).data(), w, h, 150, 24, 10, 0.5, gamma, 0.01, hr, wr, hr * wr), 0) << gamma;
    }
}

TEST_F(Analysis, QuadrantWalk)
{
    // a checked patch where the central cross of the lower-right quadrant meets it
    const uint64_t w = 1000, h = 1000;
    std::vector<uint8_t> page(w * h, 230);
    for (uint64_t y = 400; y < 480; ++y)
        for (uint64_t x = 380; x < 480; ++x) page[y * w + x] = ((x / 4 + y / 4) % 2) ? 20 : 230;
    WholePage(w, h);
    auto ask = [&](const std::vector<uint8_t>& p, int32_t mode, uint64_t width, uint64_t ref) {
        return GrayCountTransitionNumber(p.data(), width, h, 230, 137, 25, 0.01, mode, 1, 30, 135, ref, ref,
                                         ref * ref, 2, 0, h - 1, 0, width - 1, 0);
    };
    EXPECT_EQ(ask(page, 1, w, kRef), 0);
    const std::vector<uint8_t> plain(w * h, 230);
    for (int32_t mode = 1; mode <= 4; ++mode) EXPECT_EQ(ask(plain, mode, w, kRef), 1) << mode;
    // narrower than two windows: the walk stops before its first level
    for (int32_t mode = 1; mode <= 4; ++mode) EXPECT_EQ(ask(page, mode, 200, 150), 1) << mode;
    // the release call answers 1 without reading the page
    EXPECT_EQ(GrayCountTransitionNumber(nullptr, w, h, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1), 1);
}

TEST_F(Analysis, PagesTooSmallForTheirWindows)
{
    // fewer rows than h_ref: the strips cannot be had
    std::vector<uint8_t> low(400 * 100, 200);
    WholePage(400, 100);
    EXPECT_EQ(gray(low.data(), 400, 100, 1200, 8, 180, 0.5, 1.0, 0.01, 512, 512, 512 * 512), 2);
    // narrower than the windows, strips near the edges: every read stays inside the page
    for (auto [w, h] : {std::pair<uint64_t, uint64_t>{60, 300}, {300, 140}, {3, 130}}) {
        GrayPage g(int32_t(w), int32_t(h), 200, 40, 3);
        WholePage(w, h);
        const int32_t r = gray(g.px.data(), w, h, 300, 8, 30, 0.0, 2.2, 0.01, kRef, kRef, kRef * kRef);
        EXPECT_TRUE(r == 0 || r == 1) << w << "x" << h;
        const int32_t c = color(Rgb(g).data(), w, h, 300, 24, 30, -0.3, 1.0, 0.0, kRef, kRef, 0);
        EXPECT_TRUE(c == 0 || c == 1) << w << "x" << h;
    }
}

}  // namespace
