// The older blank-page entry: how its setters route a call, the rule for small pages,
// refused depths, pages at the edge of its windows, and its small helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "../toolkit/counting_allocator.h"
#include "blank_test_pages.h"
#include "older_blank_fixture.h"

namespace {

using OlderBlankPage = OlderBlankTest;

int32_t Gray(GrayPage& g, uint16_t dpi, double user = 0.5, double gamma = 2.2)
{
    return blank_page(g.px.data(), 0, uint64_t(g.width), uint64_t(g.height), dpi, 8, user, gamma);
}

TEST_F(OlderBlankPage, SettersChooseTheRoute)
{
    GrayPage paper(600, 500, 240, 2, 11);
    // at load: the transition route, the area left as the whole page
    EXPECT_EQ(Gray(paper, 300), 1);
    ExpectArea(0, 499, 0, 599);
    // a reference of 1 bit: the code-size route, where any page costs more
    DoG4Processing(1);
    EXPECT_EQ(Gray(paper, 300), 0);
    DoG4Processing(1u << 30);
    EXPECT_EQ(Gray(paper, 300), 1);
    ExpectArea(0, 500, 0, 600);  // the matrix's ends
    DoG4Processing(0);
    EXPECT_EQ(Gray(paper, 300), 1);

    // a dark backing: the document area is searched first
    GrayPage framed(600, 500, 10, 0, 12);
    framed.fill(100, 100, 500, 400, 240);
    EXPECT_EQ(Gray(framed, 300), 1);
    ExpectArea(0, 499, 0, 599);
    BackgroundColor(0);
    Gray(framed, 300);
    ExpectArea(112, 384, 100, 480);

    // with gamma 1.0 the densities are multiples of the threshold: 0 finds content anywhere
    BackgroundColor(255);
    EXPECT_EQ(Gray(paper, 300, 0.5, 1.0), 1);
    ChangeThreshold(0.0);
    EXPECT_EQ(Gray(paper, 300, 0.5, 1.0), 0);
}

TEST_F(OlderBlankPage, SmallPagesByDarkAndLightShare)
{
    GrayPage page(150, 120, 230, 0, 1);
    EXPECT_EQ(Gray(page, 300, 1.0), 1);
    for (int32_t i = 0; i < 1000; ++i) page.px[size_t(i)] = 10;
    EXPECT_EQ(Gray(page, 300, 10.0), 1);  // 1000 dark within 3600
    for (int32_t i = 0; i < 4000; ++i) page.px[size_t(i)] = 10;
    EXPECT_EQ(Gray(page, 300, 10.0), 0);
    EXPECT_EQ(Gray(page, 300, 1.0), 1);
    EXPECT_EQ(blank_page(nullptr, 0, 0, 0, 300, 8, 0.5, 2.2), 1) << "a page of no rows is blank";
}

TEST_F(OlderBlankPage, DepthsOtherThan1_8_24AreRefused)
{
    std::vector<uint8_t> page(400 * 300 * 4, 240);
    for (uint64_t g4 : {uint64_t(0), uint64_t(1000)}) {
        DoG4Processing(g4);
        for (uint32_t mode : {32u, 16u, 2u}) {
            EXPECT_EQ(blank_page(page.data(), 0, 400, 300, 300, mode, 0.5, 2.2), 3) << mode;
            EXPECT_EQ(blank_page(page.data(), 0, 100, 50, 300, mode, 0.5, 2.2), 3) << mode;
        }
    }
    EXPECT_EQ(blank_page(nullptr, 0, 400, 300, 300, 8, 0.5, 2.2), 3);
}

TEST_F(OlderBlankPage, EveryDepthAndEdgeSizes)
{
    // 1-bit (clear bits are paper), colour at 1300 dpi (statistics on the full page)
    std::vector<uint8_t> bits(250 * 40 * 2, 0);
    EXPECT_EQ(blank_page(bits.data(), 80, 640, 200, 200, 1, 0.5, 2.2), 1);
    GrayPage paper(400, 300, 235, 2, 5);
    std::vector<uint8_t> rgb;
    for (uint8_t v : paper.px) rgb.insert(rgb.end(), {v, v, v});
    EXPECT_EQ(blank_page(rgb.data(), 0, 400, 300, 1300, 24, 0.5, 2.2), 2) << "h_ref 554 exceeds the rows";
    EXPECT_EQ(blank_page(rgb.data(), 0, 400, 300, 400, 24, 0.5, 2.2), 1);
    // the smallest large page at 1200 dpi: windows larger than the page
    GrayPage edge(200, 100, 235, 2, 6);
    EXPECT_EQ(Gray(edge, 1200), 2);
    // code-size route on tiny pages and a page wider than a run's tables
    DoG4Processing(50);
    GrayPage one(1, 1, 200, 0, 7);
    EXPECT_EQ(Gray(one, 300), 1);
    GrayPage wide(3000, 3, 200, 0, 8);
    EXPECT_EQ(Gray(wide, 300), 1);
    std::vector<uint8_t> wideBits(3000 / 8 * 3, 0xFF);
    EXPECT_EQ(blank_page(wideBits.data(), 375, 3000, 3, 300, 1, 0.5, 2.2), 1);
}

TEST_F(OlderBlankPage, RunningOutOfMemoryIsReportedOnEveryRoute)
{
    GrayPage text(600, 500, 235, 2, 21);
    text.text(3, 20, 30, 4);
    GrayPage paper(600, 500, 235, 2, 22);
    std::vector<uint8_t> rgb;
    for (uint8_t v : paper.px) rgb.insert(rgb.end(), {v, v, v});
    std::vector<uint8_t> bits(75 * 500, 0);
    struct Route {
        const char* name;
        uint64_t g4;
        int32_t background;
        std::function<int32_t()> run;
    };
    const Route routes[] = {
        {"code size, dark backing", 1u << 30, 0, [&] { return Gray(paper, 300); }},
        {"gray analyser, dark backing", 0, 0, [&] { return Gray(text, 300); }},
        {"gray candidate reduced", 0, 255, [&] { return Gray(paper, 300); }},
        {"colour candidate", 0, 255, [&] { return blank_page(rgb.data(), 0, 600, 500, 200, 24, 0.5, 2.2); }},
        {"1-bit copy", 0, 255, [&] { return blank_page(bits.data(), 75, 600, 500, 300, 1, 0.5, 2.2); }},
    };
    for (const Route& r : routes) {
        DoG4Processing(r.g4);
        BackgroundColor(r.background);
        const int32_t full = r.run();
        ASSERT_TRUE(full == 0 || full == 1) << r.name;
        bool reported = false;
        for (long n = 0; n < 6; ++n) {
            CountingAllocator alloc;
            CountingAllocator::FailAfter(n);
            const int32_t got = r.run();
            EXPECT_TRUE(got == 2 || got == full) << r.name << " after " << n << ": " << got;
            EXPECT_EQ(CountingAllocator::Live(), 0) << r.name << " after " << n;
            reported = reported || got == 2;
        }
        EXPECT_TRUE(reported) << r.name;
    }
}

TEST(OlderBlankHelpers, Comparators)
{
    const int32_t v[] = {5, 7, -1, 0, INT32_MIN, INT32_MAX};
    EXPECT_EQ(cmp_desc(&v[0], &v[1]), 2);
    EXPECT_EQ(cmp_desc(&v[1], &v[0]), -2);
    EXPECT_EQ(cmp_desc(&v[4], &v[5]), -1) << "wraps in 32 bits";
    EXPECT_EQ(cmp_int_less(&v[2], &v[3]), 1);
    EXPECT_EQ(cmp_int_less(&v[3], &v[2]), 0);
    EXPECT_EQ(constant_one(), 1);
    std::vector<int32_t> sorted = {3, 9, -4, 9, 0};
    std::qsort(sorted.data(), sorted.size(), sizeof(int32_t), cmp_desc);
    EXPECT_EQ(sorted, (std::vector<int32_t>{9, 9, 3, 0, -4}));
}

}  // namespace
