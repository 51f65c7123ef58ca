// The ability record built from inquiry bytes: every field for a full answer, the model
// features that override it, and inquiry offsets that point beyond the data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/api/device_ability.h"
#include "driver/api/job_context.h"
#include "driver/device/models/scanner.h"
#include "driver/support/memory_table.h"
#include "tests/driver/device/fake_io.h"

namespace {

// Checks how raw inquiry bytes become a DEVICEABILITY_VER200 record. SetInquiry puts chosen bytes
// into a CScanner hung on the fixture's item, and Inquiry2ToScannerDeviceAbility200 then turns
// that item into the record, either in memory of its own through Build or in storage the test
// supplies. The item, the fake port and the global pMemManager are shared by these steps, so the
// inquiry has to be set before the conversion runs. The tests cover a full answer, model features
// that replace device values, offsets outside the data, and capability bits.
class AbilityFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // The manager is a global that the conversion allocates from. A new one for each test
        // keeps blocks of an earlier test out of the GetUsedCount checks.
        pMemManager = new CLLDMemoryManager();
        InternalInitializeItem(&item);
        item.pIoObject = &io;
        io.SetPort("USB", "USB");
    }
    void TearDown() override
    {
        // The scanner was created with new in SetInquiry and is deleted separately here. The
        // manager goes last and its global pointer is cleared, so nothing can reach the old object
        // between tests.
        InternalDeleteItem(&item);
        delete item.pScanner;
        delete pMemManager;
        pMemManager = nullptr;
    }

    // Inquiry data of dwLength bytes (version 2) with the given bytes set.
    void SetInquiry(const std::vector<std::pair<int, BYTE>>& bytes, const Device_Features* pFeatures,
                    DWORD dwLength = 265)
    {
        // The buffer is larger than the announced length, and all 512 bytes are handed over. What
        // the scanner keeps is therefore decided by the length in bytes 3 and 4, high byte first:
        // 265 is 0x0109 and gives 1 and 9.
        std::vector<BYTE> data(512, 0);
        data[2] = 2;
        data[3] = static_cast<BYTE>(dwLength >> 8);
        data[4] = static_cast<BYTE>(dwLength);
        // Pairs are applied in order, so a later pair for the same position wins. A test can
        // append to FullInquiry to change one byte.
        for (const auto& b : bytes) data[b.first] = b.second;
        // The old pointer is overwritten without a delete, so a test that calls this more than
        // once must delete the previous scanner first.
        item.pScanner = new CScanner(pFeatures);
        ASSERT_TRUE(item.pScanner->SetInquiryData(data.data(), data.size()));
    }

    DEVICEABILITY_VER200* Build()
    {
        // A null pointer asks the conversion to allocate the record. The caller record test below
        // passes its own storage instead.
        void* pRecord = nullptr;
        EXPECT_EQ(Inquiry2ToScannerDeviceAbility200(&item, &pRecord), 0);
        return static_cast<DEVICEABILITY_VER200*>(pRecord);
    }

    FakeIo io;
    CScannerManagerScannerItem item;
};

// The list ends with 0, so this one holds no feature at all.
const Device_Features kNoFeatures[] = {0};

// Texts at 200 ("VEND"), 210 ("MODEL"), 220 (""), a long-page index at 230, a halftone
// table with 12 entries at 235 and a diffusion table with 2 at 250.
std::vector<std::pair<int, BYTE>> FullInquiry()
{
    // Numbers of several bytes are stored high byte first: 0x01 and 0x2C at 16 and 17 give 0x012C,
    // which is 300. Texts and tables are reached indirectly: byte 9 holds 200, the position where
    // the vendor text starts, and a zero byte ends the text. The tables begin with their entry
    // count, as at 235 and 250.
    std::vector<std::pair<int, BYTE>> b = {
        {9, 200}, {11, 210}, {13, 220}, {16, 0x01}, {17, 0x2C},                  // offsets, base 300
        {18, 0x00}, {19, 0x0A}, {20, 0x00}, {21, 0x01}, {22, 0x02}, {23, 0x03},  // flatbed max
        {24, 0x04}, {25, 0x05}, {26, 0x06}, {27, 0x07}, {28, 0x08}, {29, 0x09},  // ADF max
        {30, 0x0A}, {31, 0x0B}, {32, 0x0C}, {33, 0x0D}, {34, 0x0E}, {35, 0x0F},  // XPA max
        {36, 0x10}, {37, 0x11}, {38, 0x12}, {39, 0x13}, {40, 0x14}, {41, 0x15},  // minima
        {42, 0x16}, {43, 0x17}, {44, 0x18}, {45, 0x19}, {46, 0x1A}, {47, 0x1B},
        {49, 230}, {230, 7},                                                     // long-page index
        {51, 0x01}, {52, 0x10}, {53, 0x55},                                      // image type
        {55, 0x21}, {57, 0x05}, {58, 0x02}, {59, 0x58}, {60, 0x01}, {61, 0x2C}, {63, 0x99},
        {65, 231}, {231, 4},                                                     // resolution index
        {67, 235}, {235, 12}, {236, 1}, {237, 2}, {238, 3}, {239, 4}, {240, 5}, {241, 6}, {242, 7},
        {243, 8}, {244, 9},                                                      // halftones (12 claimed)
        {69, 250}, {250, 2}, {251, 0x21}, {252, 0x22},                           // diffusion
        {70, 8}, {71, 2}, {72, 3}, {73, 16}, {74, 32}, {75, 4}, {76, 3}, {77, 2}, {93, 0x11},
        {94, 0x00}, {95, 50},                                                    // minimum res
        {103, 1}, {104, 2}, {105, 3}, {106, 4}, {107, 5}, {108, 6}, {109, 7}, {110, 8}, {111, 9},
        {97, 0x10}, {121, 0x12}, {122, 0x34},
        {200, 'V'}, {201, 'E'}, {202, 'N'}, {203, 'D'}, {210, 'M'}, {211, 'O'}, {212, 'D'}, {213, 'E'}, {214, 'L'},
    };
    return b;
}

TEST_F(AbilityFixture, EveryFieldFromTheInquiry)
{
    SetInquiry(FullInquiry(), kNoFeatures);
    DEVICEABILITY_VER200* a = Build();
    ASSERT_NE(a, nullptr);
    // The unary plus makes a promoted copy of the field, so gtest binds no reference into the
    // record and prints a BYTE as a number.
    EXPECT_EQ(+a->Version, 200);
    EXPECT_EQ(+a->Size, 242);
    EXPECT_STREQ(a->pVendorName, "VEND");
    EXPECT_STREQ(a->pModelName, "MODEL");
    EXPECT_STREQ(a->pFWVersion, "");
    EXPECT_STREQ(a->pPortType, "USB");
    EXPECT_STREQ(a->pPortAddress, "USB");
    EXPECT_EQ(+a->BaseRes, 300);
    EXPECT_EQ(+a->FlatbedMaxWidth, 0x000A00u);
    // Three bytes per value, high byte first: 0x01, 0x02 and 0x03 at 21 to 23 become 0x010203.
    EXPECT_EQ(+a->FlatbedMaxLength, 0x010203u);
    EXPECT_EQ(+a->ADFMaxWidth, 0x040506u);
    EXPECT_EQ(+a->ADFMaxLength, 0x070809u);
    EXPECT_EQ(+a->XPAMaxWidth, 0x0A0B0Cu);
    EXPECT_EQ(+a->XPAMaxLength, 0x0D0E0Fu);
    EXPECT_EQ(+a->FlatbedMinWidth, 0x1011);
    EXPECT_EQ(+a->FlatbedMinLength, 0x1213);
    EXPECT_EQ(+a->ADFMinWidth, 0x1415);
    EXPECT_EQ(+a->ADFMinLength, 0x1617);
    EXPECT_EQ(+a->XPAMinWidth, 0x1819);
    EXPECT_EQ(+a->XPAMinLength, 0x1A1B);
    EXPECT_EQ(+a->LongPageLengthIndex, 7);
    EXPECT_EQ(+a->ImageType, 0x011055u);
    EXPECT_EQ(+a->DeviceType, 0x21u);
    EXPECT_EQ(+a->ScanMethod, 0x05u);
    // 0x02 and 0x58 at 58 and 59 form 0x0258, which is 600.
    EXPECT_EQ(+a->OpticalRes, 600);
    EXPECT_EQ(+a->ADFMotorRes, 300);
    EXPECT_EQ(+a->FlatbedMotorRes, 0x99);
    EXPECT_EQ(+a->ResolutionIndex, 4);
    // Twelve halftones claimed: eight are kept (and only nine lie in the data anyway).
    EXPECT_EQ(+a->HalftoneNum, 8);
    const BYTE halftones[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(a->HalftoneIndex, halftones, 8));
    EXPECT_EQ(+a->ErrorDiffusionNum, 2);
    EXPECT_EQ(+a->DiffusionIndex[1], 0x22);
    EXPECT_EQ(+a->LineartPixelBound, 8);
    EXPECT_EQ(+a->GrayPixelBound, 2);
    EXPECT_EQ(+a->ColorPixelBound, 3);
    EXPECT_EQ(+a->HalftonePixelBound, 16);
    EXPECT_EQ(+a->DiffusionPixelBound, 32);
    EXPECT_EQ(+a->Gray4bitsPixelBound, 4);
    EXPECT_EQ(+a->ButtonFunctionNumber, 3);
    EXPECT_EQ(+a->UltraSonicSensorCount, 2);
    EXPECT_EQ(+a->YCbCrCapability, 0x11);
    EXPECT_EQ(+a->MinimumRes, 50);
    EXPECT_EQ(+a->FrontADFBackground_R, 1);
    EXPECT_EQ(+a->RearADFBackground_G, 5);
    EXPECT_EQ(+a->FlatbedBackground_B, 9);
    EXPECT_EQ(+a->ApplyLearningData, 1);
    // The two reserved inquiry bytes 0x12 and 0x34 come back as one host word 0x1234, not as a
    // plain byte copy, which on a little-endian machine would read 0x3412.
    WORD wReserved = 0;
    std::memcpy(&wReserved, a->Reserved1, 2);
    EXPECT_EQ(wReserved, 0x1234);
    // Each text has a buffer of its own, exactly as long as the text.
    EXPECT_EQ(pMemManager->GetUsedCount(), 6u);
}

TEST_F(AbilityFixture, ModelFeaturesOverrideTheInquiry)
{
    const Device_Features features[] = {28, 35, 65, 67, 0};
    SetInquiry(FullInquiry(), features);
    io.SetPort("virtual-x", "elsewhere");
    DEVICEABILITY_VER200* a = Build();
    EXPECT_EQ(+a->ImageType, 0x000055u);  // no device JPEG for the caller
    EXPECT_EQ(+a->MinimumRes, 75);
    EXPECT_EQ(+a->ResolutionIndex, 0);
    const BYTE bounds[6] = {8, 1, 1, 8, 8, 2};
    // Compares six bytes in one go from LineartPixelBound on, so the check also depends on the
    // bound fields lying next to each other in the record.
    EXPECT_EQ(0, std::memcmp(&a->LineartPixelBound, bounds, 6));
    // The port type loses its suffix, and the address is reported as USB although the port says
    // "elsewhere".
    EXPECT_STREQ(a->pPortType, "virtual");
    EXPECT_STREQ(a->pPortAddress, "USB");
}

TEST_F(AbilityFixture, OffsetsBeyondTheKeptDataAreAbsent)
{
    // 100 bytes kept: every offset (200 and up) points outside; a text at 90 runs to the
    // end of the data without a terminator.
    std::vector<std::pair<int, BYTE>> bytes = FullInquiry();
    // Replaces the vendor offset 200 from FullInquiry, because the later pair wins. The loop below
    // also overwrites bytes 93 to 95 and 97, so this test looks at no field taken from them.
    bytes.push_back({9, 90});
    for (int i = 90; i < 100; ++i) bytes.push_back({i, 'X'});
    SetInquiry(bytes, kNoFeatures, 100);
    DEVICEABILITY_VER200* a = Build();
    EXPECT_STREQ(a->pVendorName, "XXXXXXXXXX");
    EXPECT_STREQ(a->pModelName, "");
    EXPECT_EQ(+a->LongPageLengthIndex, 0);
    EXPECT_EQ(+a->ResolutionIndex, 0);
    EXPECT_EQ(+a->HalftoneNum, 0);
    EXPECT_EQ(+a->ErrorDiffusionNum, 0);
    // Fixed bytes beyond the data read as 0.
    EXPECT_EQ(+a->FrontADFBackground_R, 0);
}

// All three words are compared in every case, so a case also proves that its bytes set no further
// bits. Some bytes hold a selector, not independent bits: 0xC0 at 98 gives 0x8 alone, not 0x8 with
// the 0x4 that 0x40 gives. Byte 92 with all eight bits set fills bits 21 to 28 of the second word,
// 0x1FE00000.
TEST_F(AbilityFixture, CapabilityBitsWithSelectors)
{
    struct {
        std::vector<std::pair<int, BYTE>> bytes;
        DWORD dwCap0, dwCap1, dwCap2;
    } cases[] = {
        {{{98, 0xC0}}, 0x8, 0, 0},
        {{{98, 0x40}}, 0x4, 0, 0},
        {{{89, 0x01}, {90, 0x10}, {101, 0x28}}, 0x1 | 0x2 | 0x10000000 | 0x40000000, 0, 0},
        {{{91, 0x64}}, 0, 0x8000, 0x10},
        {{{91, 0x20}}, 0, 0x10000, 0},
        {{{92, 0xFF}}, 0, 0x200000 | 0x400000 | (0x3Fu << 23), 0},
        {{{88, 0xE6}, {97, 0xEF}}, 0, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0xE0000000, 0xF000},
        {{{90, 0x07}, {102, 0xA8}, {120, 0x0F}, {101, 0x02}, {100, 0x05}},
         0,
         0,
         0x7 | 0xA00 | 0x10000 | 0x20000 | 0x40000 | 0x200000 | 0x100000 | 0x800000},
    };
    for (const auto& c : cases) {
        // SetInquiry overwrites the pointer, so the scanner of the previous case has to go first.
        // The last one is left to TearDown.
        delete item.pScanner;
        SetInquiry(c.bytes, kNoFeatures);
        DEVICEABILITY_VER200* a = Build();
        EXPECT_EQ(+a->ScannerCapability0, c.dwCap0) << std::hex << c.dwCap0;
        EXPECT_EQ(+a->ScannerCapability1, c.dwCap1) << std::hex << c.dwCap1;
        EXPECT_EQ(+a->ScannerCapability2, c.dwCap2) << std::hex << c.dwCap2;
    }
}

TEST_F(AbilityFixture, CallerRecordKeepsItsTextPointers)
{
    SetInquiry(FullInquiry(), kNoFeatures);
    char texts[5][32];
    DEVICEABILITY_VER200 record;
    // The fill makes fields that the conversion leaves alone show up as 0x77, which gives the
    // checks for 0 below their meaning. The text pointers must be set after it, since the
    // conversion writes through them. It is given no buffer sizes, so the caller has to make each
    // buffer large enough.
    std::memset(&record, 0x77, sizeof record);
    record.pVendorName = texts[0];
    record.pModelName = texts[1];
    record.pFWVersion = texts[2];
    record.pPortType = texts[3];
    record.pPortAddress = texts[4];
    void* pRecord = &record;
    ASSERT_EQ(Inquiry2ToScannerDeviceAbility200(&item, &pRecord), 0);
    EXPECT_EQ(pRecord, &record);
    EXPECT_EQ(+record.pVendorName, texts[0]);
    EXPECT_STREQ(texts[0], "VEND");
    EXPECT_STREQ(texts[4], "USB");
    EXPECT_EQ(+record.ScannerCapability3, 0u);
    EXPECT_EQ(+record.Reserved0[0], 0);
    // With storage supplied for the record and all five texts, nothing is taken from the memory
    // manager.
    EXPECT_EQ(pMemManager->GetUsedCount(), 0u);
}

}  // namespace
