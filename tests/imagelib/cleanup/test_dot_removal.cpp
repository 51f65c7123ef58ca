// One-bit dot removal against the plain column-wise window count, and its edge cases.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/cleanup/dot_removal.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/cleanup/cleanup_reference.h"

namespace {

// Runs bwDespeckle on small packed pages and compares the raster with a direct count of the black
// pixels around each position. Page builds the input and supplies the row layout that the
// reference, the wrapper and the assertions use to address bits. The noise test compares both
// routes byte for byte; the others pin hand-worked pixels, polarity, in-place output, a caller's
// block that is too small, and refusals. Blocks from the library's allocator go back through
// FreeMemory.
struct Page {
    uint32_t width, height;
    std::vector<uint8_t> bits;  // packed, 1 = white
    Page(uint32_t w, uint32_t h) : width(w), height(h), bits(size_t((w + 7) / 8) * h, 0xFF)
    {
        // Rasters are compared as whole bytes, so padding has to match too: width 13 gives 2-byte
        // rows ending in 0xFF << 3 = 0xF8.
        for (uint32_t y = 0; y < h; ++y)  // unused low bits of a partial byte are 0
            if (w % 8) bits[size_t(y) * Row() + Row() - 1] = uint8_t(0xFF << (8 - w % 8));
    }
    size_t Row() const { return (width + 7) / 8; }
    void Black(uint32_t x, uint32_t y) { bits[y * Row() + x / 8] &= uint8_t(~(0x80 >> (x % 8))); }
    // Takes the raster separately so that a result can be read with this page's layout.
    bool IsBlack(const uint8_t* raster, uint32_t x, uint32_t y) const
    {
        return !((raster[y * Row() + x / 8] >> (7 - x % 8)) & 1);
    }
};

// The literal rule: count black pixels of the clipped window on the unchanged input.
std::vector<uint8_t> ReferenceDotRemoval(const Page& page, int r, int dots)
{
    std::vector<uint8_t> out = page.bits;
    for (uint32_t x = 0; x < page.width; ++x)
        for (uint32_t y = 0; y < page.height; ++y) {
            int count = 0;
            for (int yy = std::max(0, int(y) - r); yy <= std::min(int(page.height) - 1, int(y) + r); ++yy)
                for (int xx = std::max(0, int(x) - r); xx <= std::min(int(page.width) - 1, int(x) + r); ++xx)
                    count += page.IsBlack(page.bits.data(), xx, yy);
            // The centre counts itself, so with dots 0 a black pixel has a count of at least 1 and
            // stays.
            if (count <= dots) out[y * page.Row() + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    return out;
}

std::vector<uint8_t> DotRemoval(const Page& page, int r, int dots, int zeroIsBlack = 1)
{
    uint8_t* out = nullptr;
    // A null output pointer makes the library allocate the raster. EXPECT is used because ASSERT
    // cannot return from a non-void function.
    EXPECT_EQ(bwDespeckle(page.bits.data(), &out, page.width, page.height, uint8_t(r), uint8_t(dots), 'b', zeroIsBlack), 0);
    std::vector<uint8_t> result(out, out + page.bits.size());
    FreeMemory(out);
    return result;
}

TEST(DotRemoval, EqualsWindowCountOnNoisyPages)
{
    struct Case { uint32_t width, height; int r, dots; } cases[] = {
        {13, 7, 1, 1}, {61, 40, 1, 2}, {33, 29, 2, 5}, {8, 1, 3, 2}, {1, 9, 1, 1}, {100, 3, 7, 20}, {17, 17, 0, 1},
    };
    uint32_t salt = 40;
    for (const auto& c : cases) {
        Page page(c.width, c.height);
        auto noise = RandomBytes(size_t(c.width) * c.height, salt++);
        // About 60 in 256 pixels turn black, and the new salt gives each case its own pattern.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                if (noise[y * c.width + x] < 60) page.Black(x, y);
        EXPECT_EQ(DotRemoval(page, c.r, c.dots), ReferenceDotRemoval(page, c.r, c.dots))
            << c.width << "x" << c.height << " r" << c.r << " d" << c.dots;
    }
}

TEST(DotRemoval, SmallCases)
{
    // Both pixels of a touching pair count 2, above the limit of 1, so neither goes. Radius 0 sees
    // just the pixel itself, so its count never passes 1.
    struct Case { const char* what; std::vector<std::pair<int, int>> black; int r, dots; size_t blackAfter; } cases[] = {
        {"lone pixel", {{5, 3}}, 1, 1, 0},
        {"touching pair", {{5, 3}, {6, 3}}, 1, 1, 2},
        {"radius 0 clears all", {{5, 3}, {6, 3}, {7, 3}}, 0, 1, 0},
        {"dotsNumber 0 keeps all", {{5, 3}}, 1, 0, 1},
        {"corner pixel, clipped window", {{0, 0}}, 3, 1, 0},
        {"width 13: pixel 12", {{12, 6}, {11, 6}}, 1, 1, 2},
    };
    for (const auto& c : cases) {
        Page page(13, 7);
        for (auto [x, y] : c.black) page.Black(x, y);
        auto out = DotRemoval(page, c.r, c.dots);
        size_t black = 0;
        for (uint32_t y = 0; y < 7; ++y) {
            for (uint32_t x = 0; x < 13; ++x) black += page.IsBlack(out.data(), x, y);
            EXPECT_EQ(out[y * 2 + 1] & 0x07, 0) << c.what;  // the three unused bits
        }
        EXPECT_EQ(black, c.blackAfter) << c.what;
    }
}

// Zero-is-black clear: 1 bits are black on input; the result has 0 for black.
TEST(DotRemoval, PolarityAndInPlace)
{
    // Width 16 fills whole bytes, so inverting every byte cannot set padding bits.
    Page page(16, 4);
    page.Black(2, 1);
    page.Black(9, 2);
    page.Black(10, 2);
    std::vector<uint8_t> inverted(page.bits);
    for (auto& b : inverted) b = uint8_t(~b);
    Page flipped(16, 4);
    flipped.bits = inverted;
    EXPECT_EQ(DotRemoval(flipped, 1, 1, 0), DotRemoval(page, 1, 1, 1));

    auto expected = DotRemoval(page, 1, 1);
    auto* buffer = static_cast<uint8_t*>(AllocateMemory(nullptr, page.bits.size(), 0));
    std::memcpy(buffer, page.bits.data(), page.bits.size());
    // Input and output share one block of exactly the raster's size, so the pointer must come back
    // unchanged.
    uint8_t* same = buffer;
    ASSERT_EQ(bwDespeckle(buffer, &same, 16, 4, 1, 1, 'b', 1), 0);
    EXPECT_EQ(same, buffer);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + page.bits.size()), expected);
    FreeMemory(buffer);
}

TEST(DotRemoval, CallerBlockGrownAndBadModeTouchesNothing)
{
    Page page(40, 30);
    page.Black(20, 20);
    // The raster needs 5 * 30 = 150 bytes, so the 4-byte block must be replaced and is read back
    // through the updated pointer.
    uint8_t* small = static_cast<uint8_t*>(AllocateMemory(nullptr, 4, 0));
    ASSERT_EQ(bwDespeckle(page.bits.data(), &small, 40, 30, 1, 1, 'b', 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(small, small + page.bits.size()), std::vector<uint8_t>(page.bits.size() / 5 * 5, 0xFF));
    FreeMemory(small);

    auto before = page.bits;
    uint8_t* same = page.bits.data();
    // Here the output is the vector's own storage, which the allocator does not own, so the mode
    // must be refused before any write.
    EXPECT_EQ(bwDespeckle(page.bits.data(), &same, 40, 30, 1, 1, 'x', 1), -4);
    EXPECT_EQ(page.bits, before);
}

// A page whose byte count does not fit the allocator fails for memory before reading.
TEST(DotRemoval, HugePageFailsForMemory)
{
    uint8_t tiny[8] = {};
    uint8_t* out = nullptr;
    // 62500 bytes a row times 70000 rows is 4375000000, above the 32-bit limit of 4294967296; the
    // input has just 8 bytes to read.
    EXPECT_EQ(bwDespeckle(tiny, &out, 500000, 70000, 1, 1, 'b', 1), -2);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
