// The scanner base class: features, inquiry and NVM data, transfer unit, and the
// device-side request (background lines, pixel alignment, line padding).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/device/models/model_lima.h"
#include "driver/device/models/scanner.h"

namespace {

// Checks how a bare scanner and the CLima model turn their inputs into state: a feature list into
// flags, inquiry and NVM blocks into bounded copies, and a caller's request into the one for the
// device. Request tests store the caller's values with SetAPScanParameter, then
// InitializeNewScanParameter derives NewScanParameter from them. Boundaries come from the inquiry
// bytes, so SetInquiryData has to run before that derivation. Helpers build a valid inquiry answer
// and a plain request, and each test changes just the bytes or fields it is about.
const Device_Features kTestFeatures[] = {8, 28, 0};

class TestScanner : public CScanner {
public:
    TestScanner() : CScanner(kTestFeatures) {}
};

// A version-2 inquiry answer of 265 bytes with the given bytes set.
std::vector<BYTE> Inquiry(std::initializer_list<std::pair<int, BYTE>> bytes)
{
    std::vector<BYTE> data(265, 0);
    data[2] = 2;
    // Bytes 3 and 4 give the answer's length, high byte first: 0x0109 is 265.
    data[3] = 0x01;
    data[4] = 0x09;
    // Applied last, so a test can also replace the version or length set above.
    for (const auto& b : bytes) data[b.first] = b.second;
    return data;
}

// Builds a zeroed request at 300 dpi, where Width and Length in 1/300 inch equal the pixel and
// line counts. BytesPerLine stays 0; a test that changes the resolution must keep the window in
// step if it matters there.
SCANPARAMETER_UNION Request(DWORD dwMode, BYTE bBits, DWORD dwPixels, DWORD dwLines)
{
    SCANPARAMETER_UNION p;
    std::memset(&p, 0, sizeof p);
    p.V200.Version = 200;
    p.V200.Size = 116;
    p.V200.ScanMode = dwMode;
    p.V200.BitsPerPixel = bBits;
    p.V200.PixelNum = dwPixels;
    p.V200.LineNum = dwLines;
    p.V200.XRes = p.V200.YRes = 300;
    p.V200.Width = dwPixels;
    p.V200.Length = dwLines;
    p.V200.ScanMethod = 1;
    p.V200.byBackgroundLines = 1;
    return p;
}

TEST(ScannerFeatures, ListSetsExactlyItsBits)
{
    // The list need not be sorted; the 0 ends it and is not itself a feature, so GetFeature(0) is
    // expected to be false.
    const Device_Features list[] = {9, 8, 19, 0};
    CScanner scanner(list);
    for (DWORD f = 0; f < 72; ++f) EXPECT_EQ(scanner.GetFeature(f), f == 8 || f == 9 || f == 19) << f;
    // A number far beyond the listed range reads as absent.
    EXPECT_FALSE(scanner.GetFeature(200));
    CScanner none;
    for (DWORD f = 0; f < 72; ++f) EXPECT_FALSE(none.GetFeature(f));
}

TEST(ScannerFeatures, ReferenceModelList)
{
    CScanner* pScanner = CLima::Create();
    for (DWORD f : {8, 9, 10, 12, 15, 19, 25, 28, 29, 60, 61, 64, 65, 67}) EXPECT_TRUE(pScanner->GetFeature(f)) << f;
    EXPECT_FALSE(pScanner->GetFeature(41));
    EXPECT_EQ(pScanner->dwTransferSize, 262144u);
    EXPECT_EQ(pScanner->GetDuplexMode(), 7u);
    EXPECT_EQ(pScanner->GetJPEGSizeBoundary(), 32u);
    delete pScanner;
}

TEST(ScannerInquiry, KeepsVersionTwoWithinLengthAndArrivedBytes)
{
    TestScanner scanner;
    std::vector<BYTE> data = Inquiry({{2, 1}, {10, 7}});
    // A version 1 answer is refused and leaves the stored data empty.
    EXPECT_FALSE(scanner.SetInquiryData(data.data(), data.size()));
    EXPECT_EQ(scanner.InquiryLength(), 0u);
    EXPECT_EQ(scanner.InquiryBytes()[10], 0);

    std::vector<BYTE> big(512, 0xAB);
    big[2] = 2;
    big[3] = 0x01;
    big[4] = 0x2C;  // 300 bytes claimed
    ASSERT_TRUE(scanner.SetInquiryData(big.data(), big.size()));
    // Both limits apply: 300 bytes are claimed and 512 arrived, but 265 are kept.
    EXPECT_EQ(scanner.InquiryLength(), 265u);

    // Never more than the bytes that arrived.
    ASSERT_TRUE(scanner.SetInquiryData(big.data(), 100));
    EXPECT_EQ(scanner.InquiryLength(), 100u);
    // The longer answer before this one had 0xAB here, so a shorter answer must also clear the old
    // tail.
    EXPECT_EQ(scanner.InquiryBytes()[100], 0);
}

TEST(ScannerNvm, VersionFromTypeAndSizeWithinBlock)
{
    TestScanner scanner;
    std::vector<BYTE> block(300, 0x5A);
    // The arguments are data, type and size. Type 100 fills NVMData100 and leaves NVMData200
    // alone; type 250 below selects version 2.
    EXPECT_TRUE(scanner.SetNVMData(block.data(), 100, 200));
    EXPECT_EQ(scanner.bNVMVersion, 1);
    EXPECT_EQ(scanner.NVMData100[131], 0x5A);
    EXPECT_EQ(scanner.NVMData200[0], 0);
    EXPECT_TRUE(scanner.SetNVMData(block.data(), 250, 300));
    EXPECT_EQ(scanner.bNVMVersion, 2);
    EXPECT_EQ(scanner.NVMData200[260], 0x5A);
    EXPECT_FALSE(scanner.SetNVMData(block.data(), 50, 10));
}

TEST(ScannerTransferSize, ByModeAndContinuousScan)
{
    // Gray at 8 bits gets a third of the 262144-byte unit, rounded down to 87381. With CtrlMode
    // 0x4 the unit is one inch of data if that is smaller: 1 byte times 75 lines is 75. The
    // 0x1000000-pixel case makes 2^32 bytes, which would wrap to 0 in 32 bits.
    struct {
        DWORD dwMode;
        BYTE bBits;
        DWORD dwPixels;
        WORD wYRes;
        WORD wCtrlMode;
        DWORD dwExpected;
    } cases[] = {
        {2, 8, 2480, 300, 0, 87381},
        {0x3000004, 24, 2480, 300, 0, 262144},
        {4, 24, 2480, 300, 0x4, 262144},  // continuous: one inch is larger than the unit
        {2, 8, 1, 75, 0x4, 75},           // continuous: one inch of 1-pixel lines
        {2, 8, 0x1000000, 256, 0x4, 262144},  // continuous: an inch of 4 GB is no smaller unit
        {2, 8, 1, 75, 0x5, 87381},        // page by page is not continuous
    };
    for (const auto& c : cases) {
        CScanner* pScanner = CLima::Create();
        SCANPARAMETER_UNION p = Request(c.dwMode, c.bBits, c.dwPixels, 100);
        p.V200.YRes = c.wYRes;
        p.V200.CtrlMode = c.wCtrlMode;
        // Set directly, so no alignment or line padding alters the case's numbers.
        pScanner->NewScanParameter = p;
        EXPECT_EQ(pScanner->GetTransferSize(), c.dwExpected) << std::hex << c.dwMode;
        delete pScanner;
    }
}

TEST(ScannerRequest, PadsLinesToTheBoundary)
{
    TestScanner scanner;
    std::vector<BYTE> data = Inquiry({{113, 16}});
    ASSERT_TRUE(scanner.SetInquiryData(data.data(), data.size()));
    SCANPARAMETER_UNION p = Request(2, 8, 2480, 1000);
    scanner.SetAPScanParameter(&p);
    scanner.InitializeNewScanParameter();
    // 1000 lines round up to the next multiple of 16, 1008, and the 8 added lines are counted
    // apart.
    EXPECT_EQ(scanner.dwScanLines, 1008u);
    EXPECT_EQ(scanner.dwPadLines, 8u);
    // The unary plus makes a temporary, so EXPECT_EQ does not bind a reference to the structure's
    // field.
    EXPECT_EQ(+scanner.NewScanParameter.V200.LineNum, 1008u);

    // An open length stays open.
    p = Request(2, 8, 2480, 0xFFFFFFFF);
    // Rounding this value up to 16 would wrap a 32-bit count to 0. The scanner is reused, so the
    // earlier 8 pad lines must go too.
    p.V200.Length = 0xFFFFFFFF;
    scanner.SetAPScanParameter(&p);
    scanner.InitializeNewScanParameter();
    EXPECT_EQ(+scanner.NewScanParameter.V200.LineNum, 0xFFFFFFFFu);
    EXPECT_EQ(+scanner.NewScanParameter.V200.Length, 0xFFFFFFFFu);
    EXPECT_EQ(scanner.dwPadLines, 0u);
}

TEST(ScannerRequest, NormalisesBackgroundLines)
{
    struct {
        DWORD dwMode;
        BYTE bLines;
        BYTE bExpected;
    } cases[] = {{0x1000004, 0, 2}, {4, 0, 1}, {0x4000004, 0, 0}, {0x8000004, 0, 1}, {4, 150, 100}, {4, 7, 7}};
    // A count of 0 is replaced by a default that depends on the mode's high byte, except in mode
    // 0x4000004, where it stays 0. Counts above 100 are capped and others kept.
    for (const auto& c : cases) {
        TestScanner scanner;
        SCANPARAMETER_UNION p = Request(c.dwMode, 24, 16, 16);
        p.V200.byBackgroundLines = c.bLines;
        scanner.SetAPScanParameter(&p);
        scanner.InitializeNewScanParameter();
        EXPECT_EQ(+scanner.NewScanParameter.V200.byBackgroundLines, c.bExpected) << std::hex << c.dwMode;
    }
}

TEST(ScannerRequest, AlignsPixelsToTheDeviceBoundary)
{
    TestScanner scanner;
    std::vector<BYTE> data = Inquiry({{70, 8}});
    ASSERT_TRUE(scanner.SetInquiryData(data.data(), data.size()));
    SCANPARAMETER_UNION p = Request(0, 1, 1001, 100);
    scanner.SetAPScanParameter(&p);
    scanner.InitializeNewScanParameter();
    EXPECT_EQ(+scanner.NewScanParameter.V200.PixelNum, 1008u);
    // At 1 bit per pixel, 1008 pixels take 126 bytes.
    EXPECT_EQ(+scanner.NewScanParameter.V200.BytesPerLine, 126u);

    // A boundary byte of 0 puts no condition on the count.
    data = Inquiry({});
    ASSERT_TRUE(scanner.SetInquiryData(data.data(), data.size()));
    scanner.InitializeNewScanParameter();
    // The derivation starts again from the caller's 1001 pixels, not from the 1008 of the previous
    // run.
    EXPECT_EQ(+scanner.NewScanParameter.V200.PixelNum, 1001u);
}

TEST(ScannerStages, UnknownSelectorHasNoList)
{
    TestScanner scanner;
    // The count and pointer start non-zero, so the test proves that the call overwrites both.
    DWORD dwCount = 7;
    const CImageProcess_InitializeParameter* pList = &scanner.ImageStages.Entries[0];
    scanner.GetImageProcessVariable(5, &dwCount, &pList);
    EXPECT_EQ(dwCount, 0u);
    EXPECT_EQ(pList, nullptr);
}

}  // namespace
