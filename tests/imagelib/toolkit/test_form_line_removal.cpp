// Form-line removal of whole pages: paper stays paper, rules go by the requested
// direction and minimum length, hatching stays, in place or into a new page, and the
// result dump only under the debug-image bit.
#include <gtest/gtest.h>

#include <filesystem>

#include "bilevel_page.h"
#include "counting_allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/toolkit/form_line_removal.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

struct Removal {
    uint8_t* out = nullptr;
    uint16_t outBpl = 0;
    ~Removal() { FreeMemory(out); }
    int32_t Run(const BilevelPage& p, uint8_t mask, int16_t minimum = -1, uint16_t dpi = 300)
    {
        return flrFormLinesRemoval(p.bytes.data(), p.w, p.h, p.bpl, dpi, &out, &outBpl, mask, minimum);
    }
    int64_t Ink(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        return BilevelPage::InkIn(out, outBpl, x0, y0, x1, y1);
    }
};

TEST(FormLineRemoval, AnEmptyPageComesBackAllPaperPaddingIncluded)
{
    BilevelPage p(20, 6, 2);
    for (uint8_t& b : p.bytes) b = 0x00;
    p = BilevelPage(20, 6, 2);
    p.bytes[3] = 0x00;  // padding bits and bytes beyond the width are not pixels
    Removal r;
    ASSERT_EQ(r.Run(p, 3), 0);
    EXPECT_EQ(r.outBpl, 5);
    for (int i = 0; i < 5 * 6; ++i) EXPECT_EQ(r.out[i], 0xFF) << i;
}

TEST(FormLineRemoval, TheRequestedDirectionGoesAndTheOtherStays)
{
    // 2 px wide, 100 mm long rules at 300 dpi, standing apart.
    BilevelPage p(1300, 1400);
    p.Ink(100, 50, 101, 1230);
    p.Ink(50, 1300, 1230, 1301);
    Removal r;
    ASSERT_EQ(r.Run(p, 1), 0);
    EXPECT_EQ(r.Ink(100, 50, 101, 1230), 2 * 1181);
    EXPECT_EQ(r.Ink(50, 1300, 1230, 1301), 0);
}

TEST(FormLineRemoval, TheMinimumLengthIsScaledFromThreeHundredDpi)
{
    // A 250 px rule at 200 dpi: the minimum of 300 px at 300 dpi is 200 px here.
    struct Case {
        int16_t minimum;
        bool removed;
    };
    for (const Case& c : {Case{-1, true}, Case{300, true}, Case{400, false}}) {
        BilevelPage p(400, 100);
        p.Ink(50, 40, 299, 41);
        Removal r;
        ASSERT_EQ(r.Run(p, 1, c.minimum, 200), 0);
        EXPECT_EQ(r.Ink(50, 40, 299, 41), c.removed ? 0 : 500) << c.minimum;
    }
}

TEST(FormLineRemoval, TwentyStackedStrokesAreKeptAsInk)
{
    // Hatching: staggered strokes of 250 x 3 px, 10 px apart, each a short line alone.
    // Twenty are a dense stack and stay; nineteen are not and go.
    for (int strokes : {20, 19}) {
        BilevelPage p(500, 400);
        for (int k = 0; k < strokes; ++k) p.Ink(100 + 3 * k, 50 + 10 * k, 349 + 3 * k, 52 + 10 * k);
        Removal r;
        ASSERT_EQ(r.Run(p, 3), 0);
        EXPECT_EQ(r.Ink(0, 0, 499, 399), strokes == 20 ? 20 * 250 * 3 : 0) << strokes;
    }
}

TEST(FormLineRemoval, WritesInPlaceAndRefusesWhatItCannotDescribe)
{
    CountingAllocator counting;
    BilevelPage p(300, 60);
    p.Ink(10, 20, 289, 21);
    std::vector<uint8_t> given(p.bytes.size(), 0x00);
    uint8_t* out = given.data();
    uint16_t outBpl = 0;
    ASSERT_EQ(flrFormLinesRemoval(p.bytes.data(), p.w, p.h, p.bpl, 300, &out, &outBpl, 1, -1), 0);
    EXPECT_EQ(out, given.data());
    EXPECT_EQ(outBpl, p.bpl);
    EXPECT_EQ(BilevelPage::InkIn(out, outBpl, 0, 0, 299, 59), 0);
    EXPECT_EQ(CountingAllocator::Live(), 0);  // every working block is gone again

    uint8_t* none = nullptr;
    EXPECT_EQ(flrFormLinesRemoval(nullptr, 8, 8, 1, 300, &none, &outBpl, 3, -1), -4);
    EXPECT_EQ(flrFormLinesRemoval(p.bytes.data(), p.w, p.h, p.bpl, 300, nullptr, &outBpl, 3, -1), -4);
    EXPECT_EQ(flrFormLinesRemoval(p.bytes.data(), p.w, p.h, 30, 300, &none, &outBpl, 3, -1), -4);
    EXPECT_EQ(flrFormLinesRemoval(p.bytes.data(), 0, p.h, p.bpl, 300, &none, &outBpl, 3, -1), -4);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(FormLineRemoval, AFailureAfterTheOutputWasTakenLeavesNoBlock)
{
    BilevelPage p(300, 60);
    p.Ink(10, 20, 289, 21);
    for (long n : {1L, 2L, 5L, 20L}) {
        CountingAllocator counting;
        CountingAllocator::FailAfter(n);
        Removal r;
        const int32_t rc = r.Run(p, 3);
        if (rc == 0) continue;
        EXPECT_EQ(rc, -2) << n;
        EXPECT_EQ(r.out, nullptr);
        EXPECT_EQ(CountingAllocator::Live(), 0) << n;
    }
}

TEST(FormLineRemoval, TheResultIsDumpedOnlyUnderTheDebugImageBit)
{
    TempFolder folder;
    SetDebugPath(folder.path().c_str());
    BilevelPage p(40, 20);
    for (uint32_t word : {0u, kDebugImages | 1u}) {
        SetDebugLevel(word);
        Removal r;
        ASSERT_EQ(r.Run(p, 3), 0);
        EXPECT_EQ(std::filesystem::exists(folder.file("0000__Result.tif")), word != 0) << word;
    }
    SetDebugLevel(0);
}

}  // namespace
