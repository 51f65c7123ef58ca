// The second punch-hole path on small gray pages at 100 dpi (map pixel = page pixel):
// which dark squares are taken for holes, the fill, the list capacity and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/cleanup/punch_hole_fill_path.h"
#include "imagelib/services/allocator.h"

namespace {

constexpr uint8_t kPaper = 230, kHole = 20;

struct Page {
    int w, h;
    std::vector<uint8_t> px;
    Page(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), kPaper) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }

    // A dark square of the given side at (x0, y0) of which `light` pixels, filled from
    // the bottom-right corner row by row, stay paper; its box with the bounding light
    // pixels is side + 2.
    void Hole(int x0, int y0, int side, int light = 0)
    {
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x) at(x, y) = kHole;
        const int blockWidth = std::max(1, side * 2 / 5);
        for (int i = 0; i < light; ++i) at(x0 + side - 1 - i % blockWidth, y0 + side - 1 - i / blockWidth) = kPaper;
    }
};

// FPHRMain into a new buffer.
std::vector<uint8_t> RemoveHoles(const Page& page, int result = 0)
{
    uint8_t* out = nullptr;
    EXPECT_EQ(FPHRMain(page.px.data(), page.w, page.h, 100, 100, 2, 0, &out), result);
    std::vector<uint8_t> copy;
    if (out) copy.assign(out, out + page.px.size());
    FreeMemory(out);
    return copy;
}

bool SquareFilled(const std::vector<uint8_t>& out, int w, int x0, int y0, int side)
{
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            if (std::abs(out[size_t(y * w + x)] - kPaper) > 8) return false;  // noise 5, mean shifted by earlier fills
    return true;
}

TEST(PunchHoleFillPath, WhichSquaresAreHoles)
{
    const struct {
        const char* name;
        int side;      // dark square; the box is side + 2
        double dark;   // share of the box interior that is dark
        bool filled;
    } cases[] = {
        {"15 x 15 box, 85 % dark: a known hole size", 13, 0.85, true},
        {"40 x 40 box, 85 % dark", 38, 0.85, false},
        {"40 x 40 box, 95 % dark", 38, 0.95, true},
        {"64 x 64 box: too large", 62, 1.0, false},
    };
    for (const auto& c : cases) {
        Page page(300, 200);
        page.Hole(100, 20, c.side, int(std::lround(c.side * c.side * (1 - c.dark))));
        const std::vector<uint8_t> out = RemoveHoles(page);
        EXPECT_EQ(SquareFilled(out, page.w, 100, 20, c.side), c.filled) << c.name;
        if (!c.filled) { EXPECT_EQ(out, page.px) << c.name; }
        // Nothing outside the box and its one-pixel margin changes.
        for (int y = 0; y < page.h; ++y)
            for (int x = 0; x < page.w; ++x)
                if (x < 98 || x > 101 + c.side || y < 18 || y > 21 + c.side) {
                    ASSERT_EQ(out[size_t(y * page.w + x)], page.px[size_t(y * page.w + x)]) << c.name;
                }
    }
}

TEST(PunchHoleFillPath, PageOutlineAndLightPagesStay)
{
    Page light(300, 200);
    EXPECT_EQ(RemoveHoles(light), light.px);
    // A dark band along the left edge (the backing beside the page) reaches the map's edge.
    Page backing(300, 200);
    for (int y = 0; y < backing.h; ++y)
        for (int x = 0; x < 20; ++x) backing.at(x, y) = kHole;
    EXPECT_EQ(RemoveHoles(backing), backing.px);
}

TEST(PunchHoleFillPath, NoiseDiffersFromRunToRun)
{
    Page page(300, 200);
    page.Hole(100, 20, 13);
    const std::vector<uint8_t> first = RemoveHoles(page), second = RemoveHoles(page);
    ASSERT_TRUE(SquareFilled(first, page.w, 100, 20, 13));
    ASSERT_TRUE(SquareFilled(second, page.w, 100, 20, 13));
    EXPECT_NE(first, second);
}

TEST(PunchHoleFillPath, ListsStopAtTheirCapacity)
{
    // 150 holes in the edge band that only the rectangle test takes (15 x 15 boxes, 85 %
    // dark, too ragged for a round hole): the first 100 are repaired.
    Page holes(1520, 100);
    int repaired = 0;
    const int sides = 13;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 75; ++i) holes.Hole(10 + i * 20, 10 + row * 40, sides, 25);
    const std::vector<uint8_t> out = RemoveHoles(holes);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 75; ++i) repaired += SquareFilled(out, holes.w, 10 + i * 20, 10 + row * 40, sides);
    EXPECT_EQ(repaired, 100);
}

TEST(PunchHoleFillPath, BadInputAndOneBitPages)
{
    Page page(300, 200);
    uint8_t* out = nullptr;
    EXPECT_EQ(FPHRMain(page.px.data(), page.w, page.h, 0, 100, 2, 0, &out), -2);
    EXPECT_EQ(FPHRMain(page.px.data(), page.w, page.h, 100, 0, 2, 0, &out), -2);
    EXPECT_EQ(FPHRMain(nullptr, page.w, page.h, 100, 100, 2, 0, &out), -2);
    EXPECT_EQ(out, nullptr);

    std::vector<uint8_t> bits(size_t(300 / 8 + 1) * 200, 0x5A);
    ASSERT_EQ(FPHRMain(bits.data(), 300, 200, 100, 100, 1, 0, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + bits.size()), bits);
    FreeMemory(out);

    EXPECT_EQ(FPHRHoleRepair(0, 0, 3, 3, page.px.data(), page.w, page.h, 1), -1);
    EXPECT_EQ(FPHRHoleRepair(-20, -20, -10, -10, page.px.data(), page.w, page.h, 8), -1);  // no sample
}

TEST(PunchHoleFillPath, DiscTables)
{
    std::vector<int32_t> offsets(25 * 25 + 2);
    FPHRDiscTable large{0, 0, 0, offsets.data()};
    fphrFillDiscTable(12, 300, 200, &large);
    EXPECT_EQ(large.discCount, 441);
    EXPECT_EQ(large.cornerCount, 184);
    EXPECT_EQ(offsets[0], 287);
    EXPECT_EQ(offsets[1], 187);
    EXPECT_EQ(offsets[2], -12 * 300);  // (0, -12), the top of the disc
    EXPECT_EQ(offsets[443], -12 - 12 * 300);  // the first corner offset
    FPHRDiscTable small{0, 0, 0, offsets.data()};
    fphrFillDiscTable(8, 300, 200, &small);
    EXPECT_EQ(small.discCount, 197);
    EXPECT_EQ(small.cornerCount, 92);
}

}  // namespace
