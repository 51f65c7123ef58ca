/*
 * Runs the whole orientation detection on synthetic pages and checks its return code and the angle
 * it reports. Detect fixes the arguments that do not vary here. A test presets the angle with a
 * marker, so that a refused or failed run can be told from one that wrote a result. Angles come in
 * 1/128 degree, so 180 degrees is 23040.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../toolkit/counting_allocator.h"
#include "glyph_page.h"
#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/orientation/template_db.h"

namespace {

// Differs from the results expected below, 0, -128 and 23040, so finding it again proves that
// nothing was written.
constexpr int64_t kUntouched = 0x5A5A;

long Detect(const void* pixels, int64_t* angle, long bpp, long width, long height, long bytes, long angleType = 1,
            long mode = 0)
{
    return AOMainProc(pixels, angle, bpp, width, height, bytes, 300, nullptr, nullptr, angleType, mode, 0, 0, 0, 0);
}

class DetectAngle : public ::testing::Test {
protected:
    // The template table outlives a single call, so each test ends by calling with 1.
    void TearDown() override { CPRTemplateDb(1); }
};

TEST_F(DetectAngle, BadArgumentsAreRefusedWithoutTouchingTheAngle)
{
    std::vector<uint8_t> page(64 * 64, 255);
    // The page has only 64 * 64 bytes, too few for the 16-bit case, so a refusal has to come
    // before pixels are read. In the last case 64 one-bit pixels need 8 bytes a row, not 7.
    struct Case { long bpp, width, height, bytes; } cases[] = {
        {16, 64, 64, 128}, {0, 64, 64, 64}, {264, 64, 64, 64},  // unsupported depths (264: 8 in its low byte)
        {8, 0, 64, 64},    {8, 64, 0, 64},  {8, -5, 64, 64},   {8, 64, -1, 64},
        {1, 64, 64, 7},  // 1-bit rows shorter than their pixels
    };
    for (const Case& k : cases) {
        int64_t angle = kUntouched;
        EXPECT_EQ(Detect(page.data(), &angle, k.bpp, k.width, k.height, k.bytes), -4003) << k.bpp << " " << k.width;
        EXPECT_EQ(angle, kUntouched);
    }
    int64_t angle = kUntouched;
    EXPECT_EQ(Detect(nullptr, &angle, 8, 64, 64, 64), -4003);
    EXPECT_EQ(angle, kUntouched);
}

TEST_F(DetectAngle, BlankPageHasNoEvidence)
{
    std::vector<uint8_t> page(700 * 700, 240);
    for (long type : {0L, 1L}) {
        int64_t angle = kUntouched;
        EXPECT_EQ(Detect(page.data(), &angle, 8, 700, 700, 700, type), 0);
        // Type 1 marks missing evidence with -128, minus one degree; type 0 gives 0, the same
        // value as an upright page.
        EXPECT_EQ(angle, type ? -128 : 0);
    }
}

// Digits upright read 0 degrees; the page turned by 180 degrees reads 180, in every mode.
TEST_F(DetectAngle, DigitPageUprightAndTurned)
{
    for (long mode : {0L, 1L, 6L}) {
        for (bool turned : {false, true}) {
            const std::vector<uint8_t> page = DigitPage(900, 900, turned);
            int64_t degrees = kUntouched, quarter = kUntouched;
            ASSERT_EQ(Detect(page.data(), &degrees, 8, 900, 900, 900, 1, mode), 0);
            ASSERT_EQ(Detect(page.data(), &quarter, 8, 900, 900, 900, 0, mode), 0);
            EXPECT_EQ(degrees, turned ? 180 * 128 : 0) << "mode " << mode;
            EXPECT_EQ(quarter, turned ? 23040 : 0) << "mode " << mode;
        }
    }
}

TEST_F(DetectAngle, ColourAndPaddedRows)
{
    const std::vector<uint8_t> gray = DigitPage(700, 700, true);
    // The buffer is packed at 2100 bytes a row although the call below names 2116. Stepping by
    // 2116 would shear the page and run past the end of the buffer.
    std::vector<uint8_t> rgb(gray.size() * 3);
    for (size_t i = 0; i < gray.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray[i];
    int64_t angle = kUntouched;
    // Colour rows are read packed whatever the bytes per row says.
    ASSERT_EQ(Detect(rgb.data(), &angle, 24, 700, 700, 700 * 3 + 16), 0);
    EXPECT_EQ(angle, 180 * 128);
}

// Every allocation of a run can fail: -4001, the angle untouched, nothing left behind.
TEST_F(DetectAngle, EachAllocationFailureReleasesEverything)
{
    const std::vector<uint8_t> page = DigitPage(300, 300, false);
    CountingAllocator alloc;
    // Requests the template table before a failure is armed, so that its first use does not fall
    // inside a counted run.
    CPRTemplateDb(0);
    // Each round lets one more allocation succeed than the last; the loop has no bound of its own
    // and ends with the first run that completes.
    for (long n = 0;; ++n) {
        CountingAllocator::FailAfter(n);
        int64_t angle = kUntouched;
        const long result = Detect(page.data(), &angle, 8, 300, 300, 300);
        // Disarmed before the checks, so that the failure stays confined to the run.
        CountingAllocator::FailAfter(-1);
        EXPECT_EQ(CountingAllocator::Live(), 0) << n;
        if (result == 0) {
            // Guards against a loop that ends at once: at least 11 different allocations must have
            // failed before.
            EXPECT_GT(n, 10);
            EXPECT_EQ(angle, 0);
            break;
        }
        EXPECT_EQ(result, -4001) << n;
        EXPECT_EQ(angle, kUntouched) << n;
    }
}

}  // namespace
