// Model classes: feature lists and initial variables of every class, and the device-side
// request each model derives from an application request.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/support/debug_config.h"
#include "tests/driver/device/model_fixture.h"
#include "tests/driver/support/temp_folder.h"

namespace {

// Checks the model classes at two levels: what a fresh scanner reports about itself, and how it
// turns an application request into the request for the device. The second path is the same
// throughout: MakeModel builds the scanner with an inquiry answer, SetAPScanParameter stores the
// request, and InitializeNewScanParameter derives NewScanParameter together with the cut, padding
// and scaling values. Tables hold one row per class or request, so a changed rule shows up as a
// named row. The remaining tests cover line counts, the raw scan switch in the debug file and the
// inquiry bytes one model masks.
struct ModelCase {
    const char* szClass;
    std::set<DWORD> features;
    DWORD dwDuplexMode;
    DWORD dwJpegBoundary;
    int nCCDType;
};

// Shared by six rows of kModels, so a change here changes what all six classes must report. The
// order of the numbers has no meaning in a set. These lists have to stay above kModels, which
// copies them while the objects of this file are initialized from top to bottom.
const std::set<DWORD> kCharlieList = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28};
// Differs from kCharlieList by having 38 and 63 in place of 64 and 65.
const std::set<DWORD> kIRUVList = {9, 8, 19, 38, 12, 60, 10, 25, 29, 61, 67, 28, 63, 15};
const std::set<DWORD> kBravoList = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 67, 68, 61};

const ModelCase kModels[] = {
    {"CFoxtrot", {8, 9, 10, 12, 19, 36, 37, 48, 59, 60}, 0, 16, 3},
    {"CKilo", {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 61, 62}, 0, 16, 3},
    {"CHotel", {8, 9, 10, 12, 19, 36, 37, 48, 60, 61}, 0, 16, 3},
    {"CFoxtrot_TallowindColorDrop", {8, 9, 10, 12, 19, 36, 37, 48, 27, 59, 60}, 0, 16, 3},
    {"CCharlie", kCharlieList, 7, 32, 0},
    {"CCharlie_DPI200with300X200", kCharlieList, 7, 32, 0},
    {"CNovember", {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 28}, 7, 32, 0},
    {"CDelta", kIRUVList, 7, 32, 0},
    {"CGolf", kIRUVList, 7, 32, 0},
    {"CEcho", {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 59, 67, 64, 65, 28}, 7, 32, 0},
    {"CIndia", {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 67, 64, 65, 28}, 7, 32, 0},
    {"CJuliett", kCharlieList, 7, 32, 0},
    {"CLima", kCharlieList, 7, 32, 0},
    {"CMike", kCharlieList, 7, 32, 0},
    {"CAlfa", kCharlieList, 7, 32, 0},
    {"CBravo", kBravoList, 0, 16, 3},
    {"COscar", kBravoList, 0, 16, 3},
};

TEST(ModelClasses, EveryClassHasItsFeaturesAndInitialVariables)
{
    for (const ModelCase& model : kModels) {
        SCOPED_TRACE(model.szClass);
        std::unique_ptr<CScanner> scanner = MakeModel(model.szClass);
        ASSERT_TRUE(scanner);
        // Compares in both directions: a feature missing from the row must be reported as absent,
        // so an extra feature fails as well. A number of 72 or more in a row would go unchecked.
        for (DWORD f = 0; f < 72; ++f) EXPECT_EQ(scanner->GetFeature(f), model.features.count(f) == 1) << f;
        EXPECT_EQ(scanner->dwTransferSize, 262144u);
        EXPECT_TRUE(scanner->GetQualityMode());
        EXPECT_EQ(scanner->IsR2EOPStyle(), 0);
        EXPECT_EQ(scanner->GetDuplexMode(), model.dwDuplexMode);
        EXPECT_EQ(scanner->GetJPEGSizeBoundary(), model.dwJpegBoundary);
        EXPECT_EQ(scanner->GetFlashRAMCCDType(), model.nCCDType);
        // One call has to set both the flag and the value. The outputs start at 0, so a getter
        // that leaves them alone fails.
        scanner->SetDeMuxDuplex(6);
        BYTE blDeMux = 0;
        DWORD dwValue = 0;
        scanner->GetDeMuxDuplexInformation(&blDeMux, &dwValue);
        EXPECT_EQ(blDeMux, 1);
        EXPECT_EQ(dwValue, 6u);
    }
    // The base class name and a null name both give no factory instead of a default model.
    EXPECT_EQ(FindModelFactory("CScanner"), nullptr);
    EXPECT_EQ(FindModelFactory(nullptr), nullptr);
}

// One application request and the device request expected from it. The width counts 1/300 inch,
// not pixels at the requested resolution: 2482 at 150 dpi is 1241 pixels in FoxtrotBase.
struct RequestCase {
    const char* szName;
    const char* szClass;
    DWORD dwMode;
    BYTE bBits;
    WORD wRes;
    DWORD dwWidth;
    WORD wMethod;
    TestInquiry inquiry;
    BYTE bDither;
    // Expected device side.
    WORD wXRes, wYRes;
    DWORD dwDeviceMode;
    BYTE bDeviceBits;
    DWORD dwPixels;
    WORD wCompression;
    // Pixels the alignment added on each side, to be cut off again. V1Aligns widens 2482 to 2496
    // and cuts 14 on the right; V4AlignsLeft cuts the same 14 on the left.
    DWORD dwCutLeft, dwCutRight;
    BYTE blScale;
};

// Each of these two answers sets a single capability bit, 0x10 for colour or 0x01 for gray, so a
// row can show that one doesn't enable JPEG for the other.
const TestInquiry kJpegColour{16, 0x00, 0x10, {}};
const TestInquiry kJpegGray{16, 0x01, 0x00, {}};

// 2480 units at 200 dpi are 1653 pixels, aligned to 1664. V1At200 scans at the requested
// resolution and cuts the 11 extra pixels, while V1At150 is scaled from 200 dpi and cuts none.
const RequestCase kRequests[] = {
    // Native resolutions per variant; the aligned width of a resized scan is not cut.
    {"V1At150", "CLima", 4, 24, 150, 2480, 1, {}, 0, 200, 200, 4, 24, 1664, 0, 0, 0, 1},
    {"V1At200", "CLima", 4, 24, 200, 2480, 1, {}, 0, 200, 200, 4, 24, 1664, 0, 0, 11, 0},
    {"V1At250", "CJuliett", 2, 8, 250, 2480, 1, {}, 0, 300, 300, 2, 8, 2480, 0, 0, 0, 1},
    {"V1At400", "CCharlie", 4, 24, 400, 2480, 1, {}, 0, 600, 600, 4, 24, 4960, 0, 0, 0, 1},
    {"V2At200", "CCharlie_DPI200with300X200", 4, 24, 200, 2480, 1, {}, 0, 300, 200, 4, 24, 2480, 0, 0, 0, 1},
    {"V2At150", "CNovember", 4, 24, 150, 2480, 1, {}, 0, 300, 200, 4, 24, 2480, 0, 0, 0, 1},
    {"V3At200", "CEcho", 4, 24, 200, 2480, 1, {}, 0, 200, 200, 4, 24, 1664, 0, 0, 0, 1},
    {"V3At300", "CEcho", 4, 24, 300, 2480, 1, {}, 0, 300, 300, 4, 24, 2480, 0, 0, 0, 0},
    {"V4At200", "CMike", 4, 24, 200, 2480, 1, {}, 0, 300, 300, 4, 24, 2480, 0, 0, 0, 1},
    {"V4At1200", "CMike", 4, 24, 1200, 2480, 1, {}, 0, 600, 600, 4, 24, 4960, 0, 0, 0, 1},
    // Width alignment to a boundary of 16: the extra pixels go to the variant's side.
    {"V1Aligns", "CLima", 4, 24, 300, 2482, 1, {}, 0, 300, 300, 4, 24, 2496, 0, 0, 14, 0},
    {"V4AlignsLeft", "CMike", 4, 24, 300, 2482, 1, {}, 0, 300, 300, 4, 24, 2496, 0, 14, 0, 0},
    {"V5FeederAlignsLeft", "CAlfa", 4, 24, 300, 2482, 1, {}, 0, 300, 300, 4, 24, 2496, 0, 14, 0, 0},
    {"V5FlatbedAlignsRight", "CAlfa", 4, 24, 300, 2482, 0, {}, 0, 300, 300, 4, 24, 2496, 0, 0, 14, 0},
    {"V5ResizedCutsAlignment", "CAlfa", 4, 24, 200, 2482, 1, {}, 0, 300, 200, 4, 24, 2496, 0, 14, 0, 1},
    {"V6RoundsDown", "CBravo", 4, 24, 250, 2482, 1, {}, 0, 300, 300, 4, 24, 2480, 0, 0, 0, 1},
    {"V6RoundsUp", "COscar", 4, 24, 250, 2482, 1, {}, 0, 300, 300, 4, 24, 2496, 0, 0, 0, 1},
    {"V6KeepsUnchangedWidth", "CBravo", 4, 24, 300, 2482, 1, {}, 0, 300, 300, 4, 24, 2482, 0, 0, 0, 0},
    // Device JPEG by capability.
    {"JpegColour", "CLima", 4, 24, 300, 2480, 1, kJpegColour, 0, 300, 300, 0x4000004, 24, 2480, 0x84, 0, 0, 0},
    {"JpegGray", "CLima", 2, 8, 300, 2480, 1, kJpegGray, 0, 300, 300, 0x6000002, 8, 2480, 0x84, 0, 0, 0},
    {"NoJpegColourWithGrayBit", "CLima", 4, 24, 300, 2480, 1, kJpegGray, 0, 300, 300, 4, 24, 2480, 0, 0, 0, 0},
    {"NoJpegWithoutFeature65", "CNovember", 4, 24, 300, 2480, 1, kJpegColour, 0, 300, 300, 4, 24, 2480, 0, 0, 0, 0},
    // Screened modes scanned as gray.
    {"EchoHalftoneAsGray", "CEcho", 1, 1, 300, 2480, 1, {}, 3, 300, 300, 2, 8, 2480, 0, 0, 0, 0},
    {"LimaHalftoneStays", "CLima", 1, 1, 300, 2480, 1, {}, 3, 300, 300, 1, 1, 2480, 0, 0, 0, 0},
    {"DeltaErrorDiffusionAsGray", "CDelta", 5, 1, 300, 2480, 1, {}, 2, 300, 300, 2, 8, 2480, 0, 0, 0, 0},
    // IR/UV formats scanned as colour with the channels, aligned to the caller's format.
    {"DeltaGrayIR", "CDelta", 0x8000002, 8, 300, 2482, 1, {}, 0, 300, 300, 0x8000004, 24, 2482, 0, 0, 0, 0},
    {"GolfIRUV", "CGolf", 0x9000006, 8, 150, 2480, 1, {}, 0, 300, 300, 0xA000004, 24, 2480, 0, 0, 0, 1},
    // The base request keeps the resolution and, without feature 28, the width.
    {"FoxtrotBase", "CFoxtrot", 4, 24, 150, 2482, 1, {}, 0, 150, 150, 4, 24, 1241, 0, 0, 0, 0},
};

class ModelRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ModelRequest, DerivesTheDeviceSide)
{
    const RequestCase& c = GetParam();
    std::unique_ptr<CScanner> scanner = MakeModel(c.szClass, c.inquiry);
    ASSERT_TRUE(scanner);
    SCANPARAMETER_UNION request = ScanRequest(c.dwMode, c.bBits, c.wRes, c.dwWidth);
    request.V200.ScanMethod = c.wMethod;
    request.V200.DitherIndex = c.bDither;
    // The application request must be stored before the next call, which derives the device side
    // from it.
    scanner->SetAPScanParameter(&request);
    scanner->InitializeNewScanParameter();

    const SCANPARAMETER_VER200& d = scanner->NewScanParameter.V200;
    EXPECT_EQ(Field(d.XRes), c.wXRes);
    EXPECT_EQ(Field(d.YRes), c.wYRes);
    // What the driver tells the backend it reads such a request at (TAG_SCANNED_RESOLUTIONS).
    EXPECT_EQ(scanner->DeviceYResolution(c.wRes), c.wYRes);
    EXPECT_EQ(Field(d.ScanMode), c.dwDeviceMode);
    EXPECT_EQ(Field(d.BitsPerPixel), c.bDeviceBits);
    EXPECT_EQ(Field(d.PixelNum), c.dwPixels);
    // Follows the aligned width and the device's bit depth, not the caller's: 1664 pixels at 24
    // bits are 4992 bytes, and 2480 pixels at 1 bit are 310.
    EXPECT_EQ(Field(d.BytesPerLine), c.dwPixels * c.bDeviceBits / 8);
    EXPECT_EQ(Field(d.Compression), c.wCompression);
    EXPECT_EQ(scanner->dwCutLeft, c.dwCutLeft);
    EXPECT_EQ(scanner->dwCutRight, c.dwCutRight);
    EXPECT_EQ(scanner->blSoftwareScale, c.blScale);
    // Picks the rows whose screened mode was replaced by gray. The dither index of the request, 3
    // for CEcho and 2 for CDelta, must not reach the device with it.
    if (c.dwDeviceMode == 2 && c.dwMode != 2) {
        EXPECT_EQ(Field(d.DitherIndex), 0);
    }
    // The application's copy is never touched.
    EXPECT_EQ(Field(scanner->APScanParameter.V200.ScanMode), c.dwMode);
}

// The row name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Variants, ModelRequest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.szName; });

TEST(ModelRequestLines, FollowTheDeviceResolutionAndItsLineBoundary)
{
    TestInquiry inquiry;
    // Puts 16 into inquiry byte 114, the line boundary. 2200 lines are 137.5 blocks of 16, so the
    // count goes up to 138 blocks.
    inquiry.extra = {{114, 16}};
    std::unique_ptr<CScanner> scanner = MakeModel("CLima", inquiry);
    SCANPARAMETER_UNION request = ScanRequest(4, 24, 150, 2480, 3300);
    scanner->SetAPScanParameter(&request);
    scanner->InitializeNewScanParameter();
    // 3300/300 inch at 200 dpi is 2200 lines, padded to 2208.
    EXPECT_EQ(scanner->dwScanLines, 2208u);
    EXPECT_EQ(scanner->dwPadLines, 8u);
    EXPECT_EQ(Field(scanner->NewScanParameter.V200.LineNum), 2208u);
    // Length stays in the application's 1/300 inch units; only LineNum follows the device
    // resolution and the padding.
    EXPECT_EQ(Field(scanner->NewScanParameter.V200.Length), 3300u);

    // A page of unknown length stays unknown through the resize and the padding.
    request = ScanRequest(4, 24, 150, 2480, 0xFFFFFFFF);
    // The same scanner takes a second request, so the values of the first must be replaced.
    // Scaling 0xFFFFFFFF by 200/300 would make it an ordinary count, and rounding it up to 16
    // would wrap in 32 bits.
    scanner->SetAPScanParameter(&request);
    scanner->InitializeNewScanParameter();
    EXPECT_EQ(scanner->dwScanLines, 0xFFFFFFFFu);
    EXPECT_EQ(Field(scanner->NewScanParameter.V200.LineNum), 0xFFFFFFFFu);
    EXPECT_EQ(Field(scanner->NewScanParameter.V200.Length), 0xFFFFFFFFu);
}

class ScanRealRaw : public ::testing::Test {
protected:
    // Points the debug folders at this test's own temporary folder. The setting lives outside the
    // fixture, so TearDown has to put it back or later tests would look in a folder that is gone.
    void SetUp() override { SetDebugFoldersForTesting(DebugFolders{folder.root + "/", folder.root, folder.root}); }
    void TearDown() override { ResetDebugFolders(); }

    DWORD DeviceModeFor(DWORD dwMode, BYTE bBits)
    {
        // Both JPEG bits are set, so without the raw switch colour becomes 0x4000004 and gray
        // 0x6000002. A plain 4 or 2 can then only come from the debug file.
        TestInquiry inquiry{16, 0x01, 0x10, {}};
        std::unique_ptr<CScanner> scanner = MakeModel("CLima", inquiry);
        SCANPARAMETER_UNION request = ScanRequest(dwMode, bBits, 300, 2480);
        scanner->SetAPScanParameter(&request);
        scanner->InitializeNewScanParameter();
        return scanner->NewScanParameter.V200.ScanMode;
    }

    TempFolder folder;
};

TEST_F(ScanRealRaw, DebugFileKeepsRawScansAndIsReadEveryTime)
{
    EXPECT_EQ(DeviceModeFor(4, 24), 0x4000004u);  // no file
    WriteTextFile(folder.path("Debug.conf"), "DebugLevel 0\nLLDScanRealRaw 1\n");
    EXPECT_EQ(DeviceModeFor(4, 24), 4u);
    EXPECT_EQ(DeviceModeFor(2, 8), 2u);
    // Rewriting the file is enough to bring JPEG back for the next scanner, with no reset between
    // the calls; a value kept from the first read would fail here.
    WriteTextFile(folder.path("Debug.conf"), "LLDScanRealRaw 0\n");
    EXPECT_EQ(DeviceModeFor(2, 8), 0x6000002u);
    // A file others may write is not trusted.
    WriteTextFile(folder.path("Debug.conf"), "LLDScanRealRaw 1\n", 0666);
    EXPECT_EQ(DeviceModeFor(4, 24), 0x4000004u);
}

// Only the bits 0x01 of byte 51 and 0x10 of byte 52 are cleared, the same masks that enable gray
// and colour JPEG above. Byte 53 shows that its neighbour passes through whole.
TEST(OscarInquiry, HidesTheJpegCapabilities)
{
    TestInquiry inquiry{16, 0xFF, 0xFF, {{53, 0xFF}}};
    std::unique_ptr<CScanner> scanner = MakeModel("COscar", inquiry);
    EXPECT_EQ(scanner->InquiryBytes()[51], 0xFE);
    EXPECT_EQ(scanner->InquiryBytes()[52], 0xEF);
    EXPECT_EQ(scanner->InquiryBytes()[53], 0xFF);

    std::vector<BYTE> answer = InquiryAnswer(inquiry);
    // Byte 2 is the only change to the answer, so it alone causes the refusal. Storing the answer
    // before checking it would leave unmasked bytes behind.
    answer[2] = 1;
    EXPECT_FALSE(scanner->SetInquiryData(answer.data(), answer.size()));
    EXPECT_EQ(scanner->InquiryBytes()[52], 0xEF);  // the refused answer changed nothing
}

}  // namespace
