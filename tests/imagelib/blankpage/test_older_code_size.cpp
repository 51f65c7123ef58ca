// The older code-size steps: document area of pages and matrices, the simplified Group 4
// count of a matrix and the block statistics of a gray page.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "imagelib/blankpage/older_code_size.h"
#include "older_blank_fixture.h"

namespace {

// A matrix of rows x columns bytes with row pointers.
struct Matrix {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t*> ptrs;
    Matrix(size_t h, size_t w, uint8_t v) : rows(h, std::vector<uint8_t>(w, v))
    {
        for (auto& r : rows) ptrs.push_back(r.data());
    }
    uint8_t** get() { return ptrs.data(); }
};

using DocumentArea = OlderBlankTest;

TEST_F(DocumentArea, PagesAndMatrices)
{
    // 300 x 200, light in rows 50..150 and columns 100..250 (narrow: columns 100..130)
    std::vector<uint8_t> gray(300 * 200, 10), rgb(300 * 200 * 3, 10), dark(300 * 200, 5), dim(300 * 200 * 3, 20);
    Matrix m(200, 300, 0), narrow(200, 300, 0);
    for (int y = 50; y <= 150; ++y)
        for (int x = 100; x <= 250; ++x) {
            gray[size_t(y) * 300 + x] = 200;
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * 300 + x) * 3 + c] = 200;
            m.rows[size_t(y)][size_t(x)] = 1;
            narrow.rows[size_t(y)][size_t(x)] = x <= 130;
        }
    using Area4 = std::array<uint64_t, 4>;
    struct Case {
        const char* name;
        std::function<int32_t()> run;
        Area4 before, after;
    };
    const Case cases[] = {
        {"gray page", [&] { return crop(gray.data(), 300, 200, 300, 8, 30); }, {0, 0, 0, 0}, {54, 150, 100, 250}},
        {"colour page", [&] { return crop(rgb.data(), 300, 200, 300, 24, 30); }, {0, 0, 0, 0}, {54, 150, 100, 250}},
        {"matrix", [&] { return crop2D(m.get(), 300, 200, 300, 8, 30); }, {0, 0, 0, 0}, {54, 150, 100, 250}},
        // 31 ones a row are not above 36: the rows keep what they held
        {"narrow matrix", [&] { return crop2D(narrow.get(), 300, 200, 300, 8, 30); }, {5, 9, 0, 0},
         {5, 9, 100, 130}},
        {"matrix, other mode", [&] { return crop2D(m.get(), 300, 200, 300, 24, 30); }, {7, 7, 3, 3}, {7, 7, 3, 3}},
        // nothing found: the old values, then an empty range widened
        {"dark page, columns fixed", [&] { return crop(dark.data(), 300, 200, 300, 8, 30); }, {5, 9, 3, 3},
         {5, 9, 0, 299}},
        {"dark page, rows fixed", [&] { return crop(dark.data(), 300, 200, 300, 8, 30); }, {7, 7, 3, 9},
         {0, 199, 3, 9}},
        // 20 in every channel: no row counts (mean 20), every column does (sum 60)
        {"dim colour page", [&] { return crop(dim.data(), 300, 200, 300, 24, 30); }, {4, 4, 0, 0},
         {0, 199, 0, 290}},
        {"1-bit page: fix-up only", [&] { return crop(dim.data(), 300, 200, 300, 1, 30); }, {7, 7, 3, 3},
         {0, 199, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Area(c.before[0], c.before[1], c.before[2], c.before[3]);
        ASSERT_EQ(c.run(), 1);
        ExpectArea(c.after[0], c.after[1], c.after[2], c.after[3]);
    }
}

using OlderG4Count = OlderBlankTest;

TEST_F(OlderG4Count, SmallMatrices)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> rows;
        uint64_t bits;
    };
    std::vector<uint8_t> mixed(40, 1);
    for (int x = 10; x < 15; ++x) mixed[size_t(x)] = 0;
    std::vector<uint8_t> tail = mixed;
    tail[39] = 0;  // ends in a single 0: not counted
    const Case cases[] = {
        {"white 40 x 4", std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(40, 1)), 32},
        {"black 40 x 4", std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(40, 0)), 59},
        {"10 white, 5 black, 25 white", {mixed}, 16},
        // the middle row is left out and the last is coded against the first: 11 bits
        {"a row ending in one black pixel", {mixed, tail, std::vector<uint8_t>(40, 1)}, 16 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m(c.rows.size(), 40, 0);
        m.rows = c.rows;
        for (size_t i = 0; i < c.rows.size(); ++i) m.ptrs[i] = m.rows[i].data();
        Area(0, c.rows.size(), 0, 40);
        EXPECT_EQ(DoG4Coding(m.get(), 40, c.rows.size(), c.bits + 1), 1);
        EXPECT_EQ(DoG4Coding(m.get(), 40, c.rows.size(), c.bits), 0);
    }
}

TEST_F(OlderG4Count, LongRunsAndAreasPastTheMatrix)
{
    // a 3000-sample white row: the make-up codes of 2560 (12 bits) and 384 (8 bits) and the
    // terminating code of 56 (8 bits)
    Matrix m(2, 3000, 1);
    Area(0, 1, 0, 3000);
    EXPECT_EQ(DoG4Coding(m.get(), 3000, 2, 29), 1);
    EXPECT_EQ(DoG4Coding(m.get(), 3000, 2, 28), 0);
    // counting from row 1 has no reference row; an area past the matrix is cut to it
    Area(1, 50, 0, 9000);
    EXPECT_EQ(DoG4Coding(m.get(), 3000, 2, 29), 1);
    EXPECT_EQ(DoG4Coding(m.get(), 3000, 2, 28), 0);
    Matrix stripes(3, 10, 0);
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 10; ++x) stripes.rows[y][x] = x % 4 < 2;
    Area(1, 3, 0, 10);
    EXPECT_EQ(DoG4Coding(stripes.get(), 10, 3, 1), 0);
}

using OlderStatistics = OlderBlankTest;

TEST_F(OlderStatistics, PlainPagesAndContent)
{
    const uint64_t w = 400;
    const int32_t h = 300;
    std::vector<uint8_t> paper(w * h, 230);
    EXPECT_EQ(statistics(paper.data(), &w, &h, 300, 8), 1);
    // black bars across the page: every row codes many changes
    std::vector<uint8_t> bars = paper;
    for (uint64_t y = 0; y < uint64_t(h); ++y)
        for (uint64_t x = 0; x < w; ++x)
            if ((x / 3 + y / 3) % 2) bars[y * w + x] = 10;
    EXPECT_EQ(statistics(bars.data(), &w, &h, 300, 8), 0);
}

TEST_F(OlderStatistics, TinyShortAndBitPages)
{
    // pages lower or narrower than a block, and bit streams that end inside a byte
    // (every row without dark pixels costs 1; small pages are blank below w x h / 10)
    const struct {
        uint64_t w;
        int32_t h;
        int32_t blank;
    } sizes[] = {{1, 1, 0}, {3, 2, 0}, {13, 5, 1}, {5, 13, 0}, {2630, 3, 1}};
    for (auto [w, h, blank] : sizes) {
        std::vector<uint8_t> gray(w * uint64_t(h), 40);
        EXPECT_EQ(statistics(gray.data(), &w, &h, 300, 8), blank) << w << "x" << h;
        std::vector<uint8_t> bits((w * uint64_t(h) + 7) / 8, 0xFF);
        EXPECT_EQ(statistics(bits.data(), &w, &h, 300, 1), blank) << w << "x" << h;
    }
    // under a dark row, 2625 light pixels then dark: a light run of 2626 takes the make-up
    // codes of 2560 and 64
    const uint64_t w = 2630;
    const int32_t h = 2;
    std::vector<uint8_t> bits((w * 2 + 7) / 8, 0);
    for (uint64_t i = w; i < w + 2625; ++i) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
    EXPECT_EQ(statistics(bits.data(), &w, &h, 300, 1), 1);
}

}  // namespace
