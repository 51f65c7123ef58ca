// MultiStream's outputs and their hand-out through GetMultipleImage.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/exports/engine_resets.h"
#include "imagelib/exports/multi_stream_list.h"
#include "veltro/page_output_exports.h"
#include "veltro/threshold_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/multicrop/result_store.h"
#include "tests/imagelib/toolkit/counting_allocator.h"


namespace {

// Sends small synthetic pages, dark on the left and bright on the right, through MultiStream and
// draws the results out again with GetMultipleImage. MultiStream leaves its outputs in a list kept
// by the library and reports their number in status; each successful fetch hands out one and
// status then gives how many remain. OutMode matters twice: it chooses what is made from a colour
// page, and at the fetch it chooses which kind is accepted. Because the list outlives a call, the
// fixture empties it around each test.
NIDATA Page(uint8_t bits, uint32_t width, uint32_t lines, uint16_t outMode)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = bits == 24 ? kModeRGB : kModeGray;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits / 8;
    ni.InImage.Pixel = width;
    ni.InImage.Line = lines;
    // Rows are tight, with no padding: 64 pixels at 24 bits take 192 bytes.
    ni.InImage.BytesPerLine = width * bits / 8;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.Mode = 2;  // plain conversion to gray
    // Lies between the two grays HalfDark writes, 20 and 220, so the fixed threshold splits the
    // page exactly at its middle.
    ni.OutImage.BW.BWThreshold = 128;
    return ni;
}

// Left half dark, right half bright.
std::vector<uint8_t> HalfDark(const NIDATA& ni)
{
    const uint32_t bytes = ni.InImage.BitsPerPixel / 8;
    std::vector<uint8_t> px(size_t(ni.InImage.BytesPerLine) * ni.InImage.Line);
    // x runs over bytes, and x / bytes is the pixel, so the channels of a pixel are equal and a
    // plain gray conversion keeps 20 and 220. At width 64, pixels 0 to 31 are dark.
    for (uint32_t y = 0; y < ni.InImage.Line; ++y)
        for (uint32_t x = 0; x < ni.InImage.Pixel * bytes; ++x)
            px[y * ni.InImage.BytesPerLine + x] = x / bytes < ni.InImage.Pixel / 2 ? 20 : 220;
    return px;
}

class MultiStreamTest : public ::testing::Test {
protected:
    // The threshold engine keeps its work area between pages: release it before a test
    // installs its counting allocator, or that allocator sees a block it never gave out.
    void SetUp() override
    {
        Clear();
        ReleaseEngineCaches();
    }
    // A CountingAllocator declared in a test body is already gone when this runs, so tests that
    // use one must release their blocks themselves.
    void TearDown() override
    {
        FreeMemory(out);
        Clear();
    }
    static void Clear()
    {
        FreeMultiStreamList();
        McdFreeStore(&McdLibraryStore());
    }
    // The block from the previous fetch goes in again through `out`, and callers free only the
    // last one. EveryAllocationRefusedInTurn finds no live block after two fetches only if the
    // library deals with the earlier one.
    int64_t Fetch(NIDATA& ni) { return GetMultipleImage(nullptr, &out, &ni, nullptr, &status); }

    void* out = nullptr;
    // Starts negative so that a first call that never writes it cannot pass for a count of
    // outputs.
    int64_t status = -99;
};

TEST_F(MultiStreamTest, ColourPageGivesGrayThenOneBit)
{
    NIDATA ni = Page(24, 64, 10, 3);
    const std::vector<uint8_t> px = HalfDark(ni);
    ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    EXPECT_EQ(2, status);
    ASSERT_EQ(SS_SUCCESS, Fetch(ni));
    EXPECT_EQ(1, status);
    // The unary plus yields a copy, since EXPECT_EQ takes references and these record fields are
    // packed.
    EXPECT_EQ(64u, +ni.OutImage.ImageWidth);
    EXPECT_EQ(20, static_cast<uint8_t*>(out)[0]);
    EXPECT_EQ(220, static_cast<uint8_t*>(out)[63]);
    ASSERT_EQ(SS_SUCCESS, Fetch(ni));
    EXPECT_EQ(0, status);
    EXPECT_EQ(64u, +ni.OutImage.ImageWidth);
    // 64 pixels make 8 bytes per row: byte 0 holds pixels 0 to 7, byte 7 holds pixels 56 to 63,
    // and a set bit is white.
    EXPECT_EQ(0x00, static_cast<uint8_t*>(out)[0]);  // dark half black
    EXPECT_EQ(0xFF, static_cast<uint8_t*>(out)[7]);  // bright half white
    EXPECT_EQ(SS_ILLEGALDATA, Fetch(ni));  // nothing left, no documents either
}

// A 1-bit output is the page binarised: with the fixed threshold the dark half black and
// the bright half white, with the adaptive one what lThreshold makes of the page.
TEST_F(MultiStreamTest, OutputsFollowOutMode)
{
    struct Case {
        const char* name;
        uint8_t bits;
        uint16_t outMode;
        uint8_t bwMode;
        int64_t made;
        // The kind the first fetch must report in OutMode: 1 for 1-bit, 2 for gray.
        uint8_t firstType;
    } cases[] = {
        {"colour, gray only", 24, 2, 0, 1, 2},
        {"colour, 1-bit only", 24, 1, 0, 1, 1},
        {"colour, 1-bit only, adaptive", 24, 1, 1, 1, 1},
        {"colour, neither", 24, 0, 0, 0, 0},
        {"gray page, whatever OutMode", 8, 2, 0, 1, 1},
        {"gray page, whatever OutMode, adaptive", 8, 2, 1, 1, 1},
        {"gray page, OutMode 0, adaptive", 8, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = Page(c.bits, 64, 10, c.outMode);
        ni.OutImage.BW.Mode = c.bwMode;
        const std::vector<uint8_t> px = HalfDark(ni);
        ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
        EXPECT_EQ(c.made, status);
        // Zero accepts whatever comes first, so the kind checked below is the library's answer and
        // not the test's own request.
        ni.OutImage.OutMode = 0;
        if (!c.made) {
            EXPECT_EQ(SS_ILLEGALDATA, Fetch(ni));  // no empty node handed out
            continue;
        }
        ASSERT_EQ(SS_SUCCESS, Fetch(ni));
        EXPECT_EQ(c.firstType, +ni.OutImage.OutMode);
        if (c.firstType != 1) continue;
        const auto* bits = static_cast<const uint8_t*>(out);
        if (c.bwMode == 1) {
            // The adaptive result has no simple expected pattern, so the same page goes through
            // lThreshold alone and the two must match byte for byte: 8 bytes by 10 rows.
            NIDATA alone = Page(c.bits, 64, 10, 1);
            alone.OutImage.BW.Mode = 1;
            std::vector<uint8_t> want(8 * 10);
            void* dst = want.data();
            int64_t thresholdStatus = 0;
            ASSERT_EQ(SS_SUCCESS, lThreshold(px.data(), &dst, &alone, nullptr, &thresholdStatus));
            EXPECT_TRUE(std::equal(want.begin(), want.end(), bits));
            continue;
        }
        for (uint32_t y = 0; y < 10; ++y) {
            EXPECT_EQ(0x00, bits[y * 8]) << y;
            EXPECT_EQ(0xFF, bits[y * 8 + 7]) << y;
        }
    }
}

// The first fetch writes 2 into OutMode, so the second asks for gray while only the 1-bit output
// is left. That is refused with a different code from the one an empty list gives.
TEST_F(MultiStreamTest, OutModeZeroAtFetchTakesTheFirstAndKeepsItsKind)
{
    NIDATA ni = Page(24, 64, 10, 3);
    const std::vector<uint8_t> px = HalfDark(ni);
    ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    ni.OutImage.OutMode = 0;
    ASSERT_EQ(SS_SUCCESS, Fetch(ni));
    EXPECT_EQ(2, +ni.OutImage.OutMode);
    EXPECT_EQ(SS_BITSUNSUPPORTED, Fetch(ni));
    EXPECT_EQ(ERR_NODATA, status);
}

TEST_F(MultiStreamTest, OneBitLinesRoundDown)
{
    NIDATA ni = Page(8, 1001, 4, 0);
    const std::vector<uint8_t> px = HalfDark(ni);
    ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    // 1001 / 8 gives 125 whole bytes, so the last column is dropped and the output is 1000 pixels
    // wide.
    EXPECT_EQ(125, +ni.OutImage.BW.BytesPerLine);
    ASSERT_EQ(SS_SUCCESS, Fetch(ni));
    EXPECT_EQ(1000u, +ni.OutImage.ImageWidth);
    EXPECT_EQ(4u, +ni.OutImage.ImageHeight);
}

// The coded block is shorter than the raw image: exactly its length is handed out.
TEST_F(MultiStreamTest, GroupFourOutputHandsOutTheCodedLength)
{
    for (uint8_t compression : {1, 2}) {
        SCOPED_TRACE(int(compression));
        NIDATA ni = Page(24, 256, 200, 1);
        ni.OutImage.BW.Compression = compression;
        const std::vector<uint8_t> px = HalfDark(ni);
        ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
        const NIBWOutput& b = ni.OutImage.BW;
        // The coded length is spread over three bytes: 0, 1 and 44 would mean 256 + 44 = 300
        // bytes.
        const size_t coded = (size_t(b.G4SizeHighByte) << 16) | (size_t(b.G4SizeMedianByte) << 8) | b.G4SizeLowByte;
        ASSERT_GT(coded, 0u);
        // The raw 1-bit image would take 256 / 8 = 32 bytes for each of its 200 rows, 6400 in all.
        ASSERT_LT(coded, 32u * 200u);
        ASSERT_EQ(SS_SUCCESS, Fetch(ni));
        EXPECT_EQ(256u, +ni.OutImage.ImageWidth);
        if (compression == 1) { EXPECT_EQ('I', static_cast<char*>(out)[0]); }  // a TIFF file
    }
}

TEST_F(MultiStreamTest, Refusals)
{
    NIDATA ni = Page(24, 16, 4, 3);
    const std::vector<uint8_t> px = HalfDark(ni);
    EXPECT_EQ(SS_ILLEGALINPUTBUFFER, MultiStream(nullptr, nullptr, &ni, nullptr, &status));
    EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
    ni.InImage.ScanMode = kModeBW;
    EXPECT_EQ(SS_BITSUNSUPPORTED, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    EXPECT_EQ(ERR_NODATA, status);
    // A fresh record, so that the bit depth is the only thing wrong. Both refusals return the same
    // message, and only status tells them apart.
    ni = Page(24, 16, 4, 3);
    ni.InImage.BitsPerPixel = 32;
    EXPECT_EQ(SS_BITSUNSUPPORTED, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    EXPECT_EQ(ERR_BITSUNSUPPORTED, status);
}

// Unfetched outputs of one call are released by the next call and at closing.
TEST_F(MultiStreamTest, UnfetchedOutputsAreReleased)
{
    CountingAllocator counting;
    NIDATA ni = Page(24, 64, 10, 3);
    const std::vector<uint8_t> px = HalfDark(ni);
    ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    // Taken with both outputs unfetched; if the second call kept the first call's outputs, the
    // count would grow.
    const long live = CountingAllocator::Live();
    ASSERT_EQ(SS_SUCCESS, MultiStream(px.data(), nullptr, &ni, nullptr, &status));
    EXPECT_EQ(live, CountingAllocator::Live());
    ReleaseEngineCaches();
    EXPECT_EQ(0, CountingAllocator::Live());
    EXPECT_EQ(SS_ILLEGALDATA, Fetch(ni));
}

TEST_F(MultiStreamTest, EveryAllocationRefusedInTurn)
{
    CountingAllocator counting;
    NIDATA page = Page(24, 64, 40, 3);
    page.OutImage.BW.Compression = 2;
    const std::vector<uint8_t> px = HalfDark(page);
    const auto run = [&] {
        // Each run works on its own copy, because the calls write results back into the record.
        NIDATA ni = page;
        const int64_t msg = MultiStream(px.data(), nullptr, &ni, nullptr, &status);
        // Saved before the fetches overwrite status.
        const int64_t made = status;
        while (Fetch(ni) == SS_SUCCESS) {}
        FreeMultiStreamList();  // what a refused fetch left, as closing releases it
        FreeMemory(out);
        // The next run passes `out` in again, so it must not still point at the freed block.
        out = nullptr;
        return msg == SS_SUCCESS ? made : msg;
    };
    const long before = CountingAllocator::Allocations();
    ASSERT_EQ(2, run());
    // The undisturbed run gives the number of allocations, which bounds the loop so that each gets
    // its turn to fail.
    const long total = CountingAllocator::Allocations() - before;
    for (long n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        CountingAllocator::FailAfter(n);
        const int64_t result = run();
        CountingAllocator::FailAfter(-1);
        // A refusal during a fetch still gives 2, since the count was saved earlier; one inside
        // MultiStream must give SS_LOWMEMORY, never a count of 1.
        EXPECT_TRUE(result == 2 || result == SS_LOWMEMORY) << result;
        EXPECT_EQ(0, CountingAllocator::Live());
    }
}

}  // namespace
