// Both engine generations against the caller's buffer: rows sized as the record says
// (BW.BytesPerLine 0 meaning Pixel / 8), every byte of a wider row written, and what
// working memory a run leaves behind.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "imagelib/services/allocator.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

constexpr int kWidth = 1001, kHeight = 700;  // rows of 125 whole bytes and one pixel over

class OrvelRows : public ::testing::TestWithParam<uint8_t> {
protected:
    NIDATA record(uint16_t bytesPerLine) const
    {
        NIDATA ni = LineartRecord(kWidth, kHeight, kWidth, 300);
        ni.OutImage.BW.Mode = GetParam();
        ni.OutImage.BW.BytesPerLine = bytesPerLine;
        return ni;
    }

    const TextPage page_ = RenderTextPage(kWidth, kHeight, 3, 235, 150, 1.5);
};

// A caller that sizes its buffer by Pixel / 8 gets exactly that many bytes a row
// (ASan reports any byte past the vector).
TEST_P(OrvelRows, ZeroBytesPerLineMeansPixelOverEight)
{
    NIDATA ni = record(0);
    std::vector<uint8_t> out(size_t(kWidth / 8) * kHeight);
    int64_t status = 0;
    ASSERT_EQ(DoOrvel(out.data(), page_.gray.data(), &ni, kHeight, &status, 0), 0);
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, kWidth / 8);
    EXPECT_EQ(+ni.OutImage.ImageWidth, uint32_t(kWidth / 8 * 8));
    EXPECT_GT(AgreementWithTruth(page_, out.data(), kWidth / 8, kWidth / 8 * 8), 0.95);
}

// Rows wider than the page: the same result whatever the buffer held before.
TEST_P(OrvelRows, EveryByteOfAWiderRowIsWritten)
{
    std::vector<uint8_t> results[2];
    const uint8_t fills[2] = {0x00, 0xFF};
    for (int k = 0; k < 2; ++k) {
        NIDATA ni = record(kWidth / 8 + 2);
        results[k].assign(size_t(kWidth / 8 + 2) * kHeight, fills[k]);
        int64_t status = 0;
        ASSERT_EQ(DoOrvel(results[k].data(), page_.gray.data(), &ni, kHeight, &status, 0), 0);
    }
    EXPECT_EQ(results[0], results[1]);
}

int64_t liveBytes = 0;
void* countedAlloc(size_t size)
{
    void* block = std::malloc(size);
    liveBytes += int64_t(malloc_usable_size(block));
    return block;
}
void countedFree(void* block)
{
    liveBytes -= int64_t(malloc_usable_size(block));
    std::free(block);
}
void* countedRealloc(void* block, size_t size)
{
    liveBytes -= int64_t(malloc_usable_size(block));
    void* grown = std::realloc(block, size);
    liveBytes += int64_t(malloc_usable_size(grown));
    return grown;
}
size_t usableSize(void* block) { return malloc_usable_size(block); }

// A driver binarises page after page for its whole life: the first engine keeps one
// block for a next page of the same size, never a larger page's block for a smaller
// one; the second keeps nothing.
TEST_P(OrvelRows, WorkingMemoryKeptOnlyForAPageOfTheSameSize)
{
    OrvelResetEngine();  // an earlier test's block goes back under the allocator it came from
    ASSERT_EQ(SetAllocFunctions(countedAlloc, countedFree, countedRealloc, usableSize), 1);
    liveBytes = 0;
    int64_t kept[2] = {};
    const int widths[2] = {kWidth, kWidth / 4};
    for (int k = 0; k < 2; ++k) {
        NIDATA ni = record(uint16_t(widths[k] / 8));
        ni.InImage.Pixel = uint32_t(widths[k]);
        std::vector<uint8_t> out(size_t(widths[k] / 8) * kHeight);
        int64_t status = 0;
        EXPECT_EQ(DoOrvel(out.data(), page_.gray.data(), &ni, kHeight, &status, 0), 0);
        kept[k] = liveBytes;
    }
    OrvelResetEngine();
    const int64_t afterReset = liveBytes;
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    if (GetParam() == 10) {
        EXPECT_EQ(kept[0], 0);
        EXPECT_EQ(kept[1], 0);
    } else {
        EXPECT_GT(kept[0], 2 * kWidth * kHeight);  // the page's working images
        EXPECT_LT(kept[1], kept[0] / 2);           // the small page's own block only
    }
    EXPECT_EQ(afterReset, 0);
}

INSTANTIATE_TEST_SUITE_P(Generations, OrvelRows, ::testing::Values(uint8_t(1), uint8_t(10)),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param == 10 ? std::string("Second") : std::string("First");
                         });

}  // namespace
