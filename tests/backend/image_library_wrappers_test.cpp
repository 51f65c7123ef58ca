// The image-library wrappers: a missing entry point, and what each fills in first.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/acquisition/qv_image_proc.h"
#include "backend/binding/library_binding.h"
#include "tests/backend/packed_field.h"

namespace {

// Keeps the page description as it stood when the wrapper called the library, so a test checks
// what was filled in before the call.
NIDATA g_seen;

// Stands in for the library's lThreshold. It reports through the status whether an extra argument
// arrived: -1 for a non-null pointer, 0 for null.
int64_t RecordThreshold(const void*, void**, NIDATA* pNi, void* pExtra, int64_t* pStatus)
{
    g_seen = *pNi;
    *pStatus = pExtra ? -1 : 0;
    return 0;
}

class Wrappers : public testing::Test {
protected:
    // Each test starts from an empty table, so a wrapper finds only the entry point that the test
    // itself sets.
    void SetUp() override { g_Veltro = ImageLibTable{}; }
    void TearDown() override { g_Veltro = ImageLibTable{}; }
};

TEST_F(Wrappers, MissingEntryPointGivesMinus4005WithoutACall)
{
    NIDATA ni{};
    int64_t status = 0;
    void* out = nullptr;
    unsigned long size = 10;
    EXPECT_EQ(KZ_InitializeLib(), -4005);
    EXPECT_EQ(KZ_TerminateLib(), -4005);
    EXPECT_EQ(KZ_FreeMemory(nullptr), -4005);
    EXPECT_EQ(KZ_lThreshold(nullptr, &out, &ni, 20, &status), -4005);
    EXPECT_EQ(KZ_JpegDecoder(nullptr, &size, &out, JPEGRAWINFO{}, &status), -4005);
    EXPECT_EQ(Field(ni.OutImage.OutMode), 0);  // nothing filled without a call
}

TEST_F(Wrappers, ThresholdDescribesLineartOutput)
{
    g_Veltro.lThreshold = RecordThreshold;
    NIDATA ni{};
    // The low 16 bits hold 1005, and 1005 / 8 gives the 125 whole bytes per line expected below,
    // with the last 5 pixels dropped. The full value would give 8317.
    ni.InImage.Pixel = 0x10000 + 1005;  // only the low 16 bits count
    // Starts non-zero, so the 0 checked afterwards must have been written during the call.
    int64_t status = 5;
    void* out = nullptr;
    EXPECT_EQ(KZ_lThreshold(nullptr, &out, &ni, 17, &status), 0);
    EXPECT_EQ(status, 0);  // the extra argument is passed as 0
    EXPECT_EQ(Field(g_seen.OutImage.OutMode), 1);
    EXPECT_EQ(Field(g_seen.OutImage.BW.Mode), 1);
    EXPECT_EQ(Field(g_seen.OutImage.BW.ColorFilter), 0);
    EXPECT_EQ(Field(g_seen.OutImage.BW.BWThreshold), 128);
    EXPECT_EQ(Field(g_seen.OutImage.BW.DyThreshold), 17);
    EXPECT_EQ(Field(g_seen.OutImage.BW.BytesPerLine), 125);
}

TEST(JpegPageDescription, DepthGivesModeBitsAndSamples)
{
    // Depths 1 and 8 share one description of 8 bits and one sample. 16 is not a depth the
    // description knows, so its mode, bits and samples stay 0.
    struct Case {
        uint32_t bpp;
        uint8_t mode, bits, samples;
    } cases[] = {{1, 2, 8, 1}, {8, 2, 8, 1}, {24, 4, 24, 3}, {16, 0, 0, 0}};
    for (const Case& c : cases) {
        // Bytes per line is handed through, not worked out from the depth: it stays 1920 even at 8
        // bits, where 640 pixels need only 640 bytes.
        const NIDATA ni = DescribeJpegPage(JPEGRAWINFO{640, 480, 1920, 300, c.bpp});
        EXPECT_EQ(Field(ni.InImage.ScanMode), c.mode) << c.bpp;
        EXPECT_EQ(Field(ni.InImage.BitsPerPixel), c.bits) << c.bpp;
        EXPECT_EQ(Field(ni.InImage.SamplePerPixel), c.samples) << c.bpp;
        EXPECT_EQ(Field(ni.InImage.Pixel), 640u);
        EXPECT_EQ(Field(ni.InImage.Line), 480u);
        EXPECT_EQ(Field(ni.InImage.BytesPerLine), 1920u);
        EXPECT_EQ(Field(ni.InImage.XRes), 300);
        EXPECT_EQ(Field(ni.InImage.YRes), 300);
        EXPECT_EQ(Field(ni.OutImage.InternalUse), 0);
    }
}

}  // namespace
