// The patch-code reader: every sheet read back in every layout, the column plan, the
// runs of one column, the bar decoding rules and the votes across columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/cleanup/patch_code_runs.h"
#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/cleanup/patch_sheets.h"
#include "veltro/code_exports.h"

namespace {

// Describes the page in the input half of the record; the remaining fields stay zero from the
// initializer.
NIDATA pageRecord(uint8_t mode, uint8_t bits, uint32_t width, uint32_t height, uint16_t dpi)
{
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    // Rounds up to whole bytes with no wider alignment: 900 one-bit pixels take 907 / 8 = 113
    // bytes.
    ni.InImage.BytesPerLine = (uint32_t(bits) * width + 7) / 8;
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    return ni;
}

// Rows are packed, so the width doubles as the row length, and both resolutions are fixed at 200
// dpi to suit the bars that paintBars draws.
long readGray(const std::vector<uint8_t>& page, long width, long height, long* status)
{
    return pcrPatchCodeReader(page.data(), 8, 0, width, height, width, 200, 200, status);
}

// A white gray page with four bars of the pattern drawn as the creator does at
// 200 dpi, across the columns from x0 to x1.
void paintBars(std::vector<uint8_t>& page, long width, int pattern, long x0, long x1)
{
    for (int bar = 0; bar < 4; ++bar) {
        // Bit 3 is the top bar and bit 0 the last; a set bit means 25 rows, a clear one 13. Bars
        // start 38 rows apart, so the gap is 13 after a wide bar and 25 after a narrow one.
        // Pattern 12, binary 1100, gives wide, wide, narrow, narrow.
        const long top = 145 + bar * 38, rows = (pattern >> (3 - bar)) & 1 ? 25 : 13;
        // x1 is exclusive. The last bar can reach row 283, so the page must be taller than that.
        for (long r = top; r < top + rows; ++r) std::fill(&page[size_t(r * width + x0)], &page[size_t(r * width + x1)], 0);
    }
}

}  // namespace

TEST(PatchCodeReading, EverySheetReadsBackInEveryLayout)
{
    struct Layout {
        uint8_t mode, bits;
        uint16_t dpi;
    } layouts[] = {{kModeBW, 1, 200}, {kModeGray, 8, 150}, {kModeRGB, 24, 300}, {kModeRGBPad, 32, 200},
                   {kModePadRGB, 32, 200}};
    for (const Layout& l : layouts)
        for (int64_t type = -1025; type >= -1034; --type) {
            NIDATA ni = pageRecord(l.mode, l.bits, uint32_t(4.5 * l.dpi), uint32_t(5 * l.dpi), l.dpi);
            void* sheet = nullptr;
            int64_t create = type, status = 1;
            // With no source and an empty sheet pointer the call creates: the type goes in through
            // create, and the sheet it allocates is freed at the end of the pass.
            ASSERT_EQ(PatchCode(nullptr, &sheet, &ni, &create, &status), 0);
            ASSERT_EQ(status, 0);
            // The same entry reads when the sheet is the source and there is no destination; the
            // status then carries the type found instead of 0.
            EXPECT_EQ(PatchCode(sheet, nullptr, &ni, nullptr, &status), 0);
            EXPECT_EQ(status, type) << int(l.bits) << " bits at " << l.dpi << " dpi";
            FreeMemory(sheet);
        }
}

TEST(PatchCodeReading, OneColumnOfPatch1GivesItsBarsAsRuns)
{
    const DrawnSheet s = DrawSheet(-1025, 1, 1700, 2200, 200);
    std::vector<int> runs(920, 0);
    ASSERT_EQ(pcrGetLineProjectData(160, runs.data(), 920, 120, s.pixels.data(), 1, 1, 0, 1700, 2200, int(s.bytesPerLine), 200,
                                    200, 24, 80),
              1);
    // Positive runs are dark rows, negative ones light. The last bar ends at row 271 and the side
    // bar starts at row 345, which leaves 73 light rows between them.
    const std::vector<int> bars = {25, -13, 25, -13, 13, -25, 13, -73};
    // The bars are searched for because their index depends on how many runs the column yields
    // before them.
    auto at = std::search(runs.begin(), runs.end(), bars.begin(), bars.end());
    ASSERT_NE(at, runs.end());
    EXPECT_LT(at[-1], -10);  // light before the first bar
    EXPECT_GT(at[8], 0);     // the side bar follows
    int pattern = -1;
    EXPECT_EQ(pcrCheckPatchCode(&pattern, runs.data(), 920, 200, 10, 15, 6, 12), 1);
    EXPECT_EQ(pattern, 12);
}

TEST(PatchCodeReading, BarDecodingRules)
{
    // Each list is the light lead-in, four bars with their three gaps, and the light after them. A
    // rejected column still returns 1 and reports pattern 0. In the pitch case 13 + 40 makes 53
    // samples where 38 are expected.
    struct Case {
        std::vector<int> runs;
        int pattern;
    } cases[] = {
        {{-30, 25, -13, 25, -13, 13, -25, 13, -73}, 12},
        {{-9, 25, -13, 25, -13, 13, -25, 13, -73}, 0},    // lead-in of 9 samples
        {{-30, 25, -13, 25, -13, 13, -25, 13, -9}, 0},    // light after the bars too short
        {{-30, 13, -25, 13, -25, 25, -13, 25, -40}, 3},
        {{-30, 25, -13, 25, -13, 13, -25, 26, -40}, 13},  // a wide fourth bar
        {{-30, 25, -13, 25, -13, 13, -40, 13, -40}, 0},   // one pitch too long
        {{-30, 9, -20, 25, -13, 13, -25, 13, -40}, 0},    // a narrow run under 10
    };
    for (const Case& c : cases) {
        std::vector<int> runs = c.runs;
        // Zeros fill the list up to the 920 entries that the call announces.
        runs.resize(920, 0);
        int pattern = -1;
        EXPECT_EQ(pcrCheckPatchCode(&pattern, runs.data(), 920, 200, 10, 15, 6, 12), 1);
        EXPECT_EQ(pattern, c.pattern) << c.runs[0] << " " << c.runs[1] << " " << c.runs[8];
    }
    int pattern = -1;
    // Missing runs give code 2 and still clear the pattern to 0, whereas a missing pattern pointer
    // is refused with -10.
    EXPECT_EQ(pcrCheckPatchCode(&pattern, nullptr, 920, 200, 10, 15, 6, 12), 2);
    EXPECT_EQ(pattern, 0);
    std::vector<int> runs(920, 0);
    EXPECT_EQ(pcrCheckPatchCode(nullptr, runs.data(), 920, 200, 10, 15, 6, 12), -10);
}

TEST(PatchCodeReading, TheColumnPlanNeedsRoomForAGroupOfFour)
{
    // One pixel decides: 440 is too narrow and 441 is read. The narrow pages report -1024 through
    // the status while the call itself returns 0.
    struct Case {
        long width, status;
    } cases[] = {{199, -1024}, {440, -1024}, {441, -1025}};
    for (const Case& c : cases) {
        std::vector<uint8_t> page(size_t(c.width * 400), 255);
        // The bars span the full width, so whichever columns are sampled meet the same code and
        // only the width can change the outcome.
        paintBars(page, c.width, 12, 0, c.width);
        long status = 1;
        EXPECT_EQ(readGray(page, c.width, 400, &status), 0);
        EXPECT_EQ(status, c.status) << c.width;
    }
}

TEST(PatchCodeReading, AlternatingCodesSettleOnTheFirstSeenFourTimes)
{
    // Columns 160, 240, ... 720 alternate between Patch 3 (10) and Patch 5 (5).
    const long width = 900, height = 600;
    std::vector<uint8_t> page(size_t(width * height), 255);
    // Each strip is 40 pixels wide, centred on its column. Pattern 10 falls on 160, 320, 480 and
    // 640, pattern 5 on 240, 400, 560 and 720, so 10 reaches its fourth sighting one column
    // earlier and the answer is -1027.
    for (int k = 0; k < 8; ++k) paintBars(page, width, k % 2 ? 5 : 10, 160 + 80 * k - 20, 160 + 80 * k + 20);
    long status = 1;
    EXPECT_EQ(readGray(page, width, height, &status), 0);
    EXPECT_EQ(status, -1027);
}

TEST(PatchCodeReading, BlankPagesAndRefusals)
{
    long status = 1;
    // The integer division gives 212 bytes per row, which is why the call states a width of 1696
    // pixels.
    std::vector<uint8_t> white(size_t(1700 / 8 * 2200), 0xFF);
    EXPECT_EQ(pcrPatchCodeReader(white.data(), 1, 0, 1696, 2200, 212, 200, 200, &status), 0);
    EXPECT_EQ(status, 0);
    std::vector<uint8_t> gray(size_t(900 * 900), 180);
    EXPECT_EQ(readGray(gray, 900, 900, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readGray(gray, 900, 900, nullptr), -4003);
    EXPECT_EQ(pcrPatchCodeReader(nullptr, 8, 0, 900, 900, 900, 200, 200, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(pcrPatchCodeReader(gray.data(), 8, 0, 900, 900, 899, 200, 200, &status), -4003);
    EXPECT_EQ(status, -1007);
    // 450 pixels of 16 bits fill the 900-byte row exactly, so the depth is the only reason left to
    // refuse.
    EXPECT_EQ(pcrPatchCodeReader(gray.data(), 16, 0, 450, 900, 900, 200, 200, &status), -4002);
    EXPECT_EQ(status, -1006);
    // Only the second resolution is too low, which shows that both axes are checked.
    EXPECT_EQ(pcrPatchCodeReader(gray.data(), 8, 0, 900, 900, 900, 200, 40, &status), -4002);
    EXPECT_EQ(status, -1014);
}
