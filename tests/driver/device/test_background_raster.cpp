// Background raster capture: read plans per duplex transfer mode, reuse and re-read,
// failure, and the padding values from the raster or from the gamma table.
#include <gtest/gtest.h>

#include <numeric>

#include "driver/job/background_capture.h"
#include "driver/device/transport/wire_bytes.h"
#include "tests/driver/device/fake_io.h"
#include "tests/driver/device/model_fixture.h"

namespace {

std::vector<BYTE> Bytes(size_t n, unsigned salt)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>((i * 13 + salt) & 0xFF);
    return bytes;
}

std::vector<BYTE> Range(const BYTE* p, size_t n)
{
    return std::vector<BYTE>(p, p + n);
}

// A job of a model with a scripted device and a held raster.
class BackgroundJob {
public:
    explicit BackgroundJob(const char* szClass, const SCANPARAMETER_UNION& request)
        : scanner(MakeModel(szClass, TestInquiry{8, 0, 0, {}})), job(scanner.get())
    {
        job.item.pIoObject = &io;
        Transform(request);
    }
    ~BackgroundJob() { job.item.pIoObject = nullptr; }

    void Transform(const SCANPARAMETER_UNION& request)
    {
        scanner->SetAPScanParameter(&request);
        scanner->TransformScanParameter(&job.item);
    }
    // Runs the capture with the given device answers, which it answers with `result`;
    // returns the reads it made.
    size_t Capture(std::vector<FakeReply> answers = {}, int result = 1)
    {
        const size_t nBefore = io.exchanges.size();
        for (FakeReply& answer : answers) io.replies.push_back(answer);
        EXPECT_EQ(GetBackgroundToBuffer(&job.item), result);
        return io.exchanges.size() - nBefore;
    }

    FakeIo io;
    std::unique_ptr<CScanner> scanner;
    JobItem job;
    const CBackgroundRaster& raster = scanner->BackgroundRaster;
};

SCANPARAMETER_UNION GrayRequest(DWORD dwPixels, WORD wMethod = 1, BYTE bLines = 2)
{
    SCANPARAMETER_UNION request = ScanRequest(2, 8, 300, dwPixels);
    request.V200.ScanMethod = wMethod;
    request.V200.byBackgroundLines = bLines;
    return request;
}

TEST(BackgroundRaster, ReadsOnceForTheSameRequestAndAgainAfterAFailure)
{
    BackgroundJob b("CFoxtrot", GrayRequest(1200));
    const std::vector<BYTE> raster = Bytes(2400, 1);
    EXPECT_EQ(b.Capture({FakeReply{raster}}), 1u);
    ASSERT_NE(b.raster.pBackgroundFront, nullptr);
    EXPECT_EQ(b.raster.dwBackgroundSize, 2400u);
    EXPECT_EQ(b.raster.pBackgroundRear, nullptr);
    EXPECT_EQ(Range(b.raster.pBackgroundFront, 2400), raster);
    EXPECT_EQ(GetBigEndian16(b.io.exchanges.back().bCommand + 3), kBackgroundRasterDataType);
    EXPECT_EQ(b.job.item.blBackgroundReady, 1);

    // Same resolution, mode, method, lines and pixels: nothing is read.
    EXPECT_EQ(b.Capture(), 0u);

    // Middle half of the first line: bytes 300 to 899, divided by 600.
    EXPECT_EQ(CountingPaddingValues(&b.job.item), 1);
    const unsigned sum = std::accumulate(raster.begin() + 300, raster.begin() + 900, 0u);
    EXPECT_EQ(b.job.item.bPaddingValue[0], sum / 600);

    // Another pixel count reads again; a failed read leaves zeros and reads next time.
    b.Transform(GrayRequest(1000));
    EXPECT_EQ(b.Capture({FakeReply{{}, false, -2013}}, 0), 1u);
    EXPECT_EQ(b.raster.dwBackgroundState, 1u);
    EXPECT_EQ(Range(b.raster.pBackgroundFront, 2000), std::vector<BYTE>(2000, 0));
    EXPECT_EQ(b.Capture({FakeReply{Bytes(2000, 3)}}), 1u);
    EXPECT_EQ(b.raster.dwBackgroundState, 0u);

    // A cleared raster is read again.
    DoClearBackground(&b.job.item);
    EXPECT_EQ(b.raster.pBackgroundFront, nullptr);
    EXPECT_EQ(b.job.item.dwBackgroundKeyXRes, 0xFFFFFFFFu);
    EXPECT_EQ(b.Capture({FakeReply{Bytes(2000, 3)}}), 1u);
}

// A flat backing pads with its own level whatever the width: the middle half of a line
// holds more than half the width when the width mod 4 is 2 or 3.
TEST(BackgroundRaster, FlatBackingPadsWithItsLevelAtEveryWidth)
{
    for (const DWORD dwPixels : {354u, 118u, 590u, 1203u, 1200u}) {
        for (const BYTE bLevel : {BYTE{255}, BYTE{200}}) {
            BackgroundJob b("CFoxtrot", GrayRequest(dwPixels, 1, 1));
            ASSERT_EQ(b.Capture({FakeReply{std::vector<BYTE>(dwPixels, bLevel)}}), 1u);
            CountingPaddingValues(&b.job.item);
            EXPECT_EQ(b.job.item.bPaddingValue[0], bLevel) << dwPixels << " pixels";
        }
    }
}

struct DuplexPlanCase {
    const char* szName;
    DWORD dwDuplexMode;
    size_t nReads;
};

class BackgroundDuplex : public ::testing::TestWithParam<DuplexPlanCase> {};

TEST_P(BackgroundDuplex, SplitsTheSidesByTransferMode)
{
    const DuplexPlanCase& c = GetParam();
    BackgroundJob b("CFoxtrot", GrayRequest(64, 4, 4));
    b.scanner->SetDuplexMode(c.dwDuplexMode);
    b.scanner->SetDeMuxDuplex(2);  // units of two lines in mode 1
    const std::vector<BYTE> front = Bytes(256, 5), rear = Bytes(256, 7);
    std::vector<FakeReply> answers;
    if (c.nReads == 2) {
        answers = {FakeReply{front}, FakeReply{rear}};
    } else {
        std::vector<BYTE> both;
        const size_t nUnit = c.dwDuplexMode == 1 ? 128 : 256;
        for (size_t at = 0; at < 256; at += nUnit) {
            both.insert(both.end(), front.begin() + at, front.begin() + at + nUnit);
            both.insert(both.end(), rear.begin() + at, rear.begin() + at + nUnit);
        }
        answers = {FakeReply{both}};
    }
    EXPECT_EQ(b.Capture(answers), c.nReads);
    ASSERT_NE(b.raster.pBackgroundRear, nullptr);
    EXPECT_EQ(b.raster.pBackgroundRear, b.raster.pBackgroundFront + 256);
    EXPECT_EQ(Range(b.raster.pBackgroundFront, 256), front);
    EXPECT_EQ(Range(b.raster.pBackgroundRear, 256), rear);

    CountingPaddingValues(&b.job.item);
    const unsigned frontSum = std::accumulate(front.begin() + 16, front.begin() + 48, 0u);
    const unsigned rearSum = std::accumulate(rear.begin() + 16, rear.begin() + 48, 0u);
    EXPECT_EQ(b.job.item.bPaddingValue[0], frontSum / 32);
    EXPECT_EQ(b.job.item.bPaddingValue[3], rearSum / 32);
}

INSTANTIATE_TEST_SUITE_P(Modes, BackgroundDuplex,
                         ::testing::Values(DuplexPlanCase{"TwoReads", 0, 2}, DuplexPlanCase{"Units", 1, 1},
                                           DuplexPlanCase{"WholeSides", 2, 1}, DuplexPlanCase{"Mode7", 7, 2}),
                         [](const ::testing::TestParamInfo<DuplexPlanCase>& info) { return info.param.szName; });

TEST(BackgroundRaster, ColourRasterIsPlanarAndPadsPerChannel)
{
    SCANPARAMETER_UNION request = ScanRequest(4, 24, 300, 16);
    request.V200.byBackgroundLines = 1;
    BackgroundJob b("CFoxtrot", request);
    std::vector<BYTE> line;
    for (BYTE i = 0; i < 16; ++i) line.insert(line.end(), {static_cast<BYTE>(i), static_cast<BYTE>(100 + i), 200});
    EXPECT_EQ(b.Capture({FakeReply{line}}), 1u);
    std::vector<BYTE> planar;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i) planar.push_back(line[3 * i + c]);
    EXPECT_EQ(Range(b.raster.pBackgroundFront, 48), planar);

    CountingPaddingValues(&b.job.item);
    // Pixels 4 to 11 of each plane, divided by 8.
    EXPECT_EQ(b.job.item.bPaddingValue[0], (4 + 11) * 8 / 2 / 8);
    EXPECT_EQ(b.job.item.bPaddingValue[1], (104 + 111) * 8 / 2 / 8);
    EXPECT_EQ(b.job.item.bPaddingValue[2], 200);
}

TEST(BackgroundRaster, GammaTableTooSmallForLevel220LeavesThePadding)
{
    BackgroundJob b("CLima", ScanRequest(0, 1, 300, 64));
    b.job.item.pGammaTable = new BYTE[256]();
    b.job.item.wGammaTableSize = 256;  // four tables of 64 levels
    CountingPaddingValues(&b.job.item);
    EXPECT_EQ(Range(b.job.item.bPaddingValue, 6), (std::vector<BYTE>{220, 220, 220, 220, 0, 0}));
}

// Four channel tables of 256 levels: level 220 reads 10, 40, 100 and 160. Their weighted
// level is (40 + 3 x 100 + 2 x 160) / 6 = 110.
void StoreGammaTable(CScannerManagerScannerItem* pItem)
{
    pItem->pGammaTable = new BYTE[1024]();
    pItem->pGammaTable[220] = 10;
    pItem->pGammaTable[220 + 256] = 40;
    pItem->pGammaTable[220 + 512] = 100;
    pItem->pGammaTable[220 + 768] = 160;
    pItem->wGammaTableSize = 1024;
}

struct FailedReadCase {
    const char* szName;
    WORD wMethod;
    DWORD dwDuplexMode;
    size_t nFailingRead;  // 1-based
};

class FailedBackgroundRead : public ::testing::TestWithParam<FailedReadCase> {};

// A read the device fails is reported to the caller, and the zeros it leaves never become
// padding: the sides pad from the gamma table as without a raster.
TEST_P(FailedBackgroundRead, IsReportedAndPadsFromTheGammaTable)
{
    const FailedReadCase& c = GetParam();
    BackgroundJob b("CFoxtrot", GrayRequest(64, c.wMethod, 4));
    b.scanner->SetDuplexMode(c.dwDuplexMode);
    StoreGammaTable(&b.job.item);
    std::vector<FakeReply> answers(c.nFailingRead - 1, FakeReply{std::vector<BYTE>(256, 255)});
    answers.push_back(FakeReply{{}, false, -2013});
    EXPECT_EQ(b.Capture(answers, 0), c.nFailingRead);
    EXPECT_EQ(b.raster.dwBackgroundState, 1u);
    EXPECT_EQ(b.job.item.blBackgroundReady, 1);
    CountingPaddingValues(&b.job.item);
    EXPECT_EQ(Range(b.job.item.bPaddingValue, 6), (std::vector<BYTE>{110, 220, 220, 110, 220, 220}));
}

INSTANTIATE_TEST_SUITE_P(Plans, FailedBackgroundRead,
                         ::testing::Values(FailedReadCase{"Simplex", 1, 0, 1}, FailedReadCase{"TwoReadsFront", 4, 0, 1},
                                           FailedReadCase{"TwoReadsRear", 4, 0, 2},
                                           FailedReadCase{"BothSidesInOne", 4, 3, 1}),
                         [](const ::testing::TestParamInfo<FailedReadCase>& info) { return info.param.szName; });

struct GammaPaddingCase {
    const char* szName;
    const char* szClass;
    DWORD dwMode;
    BYTE bBits;
    BYTE bFilter;
    std::vector<BYTE> padding;
};

class GammaPadding : public ::testing::TestWithParam<GammaPaddingCase> {};

TEST_P(GammaPadding, FromTheTableAtLevel220)
{
    const GammaPaddingCase& c = GetParam();
    SCANPARAMETER_UNION request = ScanRequest(c.dwMode, c.bBits, 300, 64);
    request.V200.ColorFilter = c.bFilter;
    request.V200.Compression = c.dwMode == 4 ? 0x0084 : 0;  // a compressed colour page has no raster
    BackgroundJob b(c.szClass, request);
    EXPECT_EQ(b.Capture({FakeReply{Bytes(64 * 3, 1)}}), c.dwMode == 4 ? 1u : 0u);
    StoreGammaTable(&b.job.item);
    CountingPaddingValues(&b.job.item);
    EXPECT_EQ(Range(b.job.item.bPaddingValue, 6), c.padding);
}

// With filter 3 the B table's 160.
INSTANTIATE_TEST_SUITE_P(Modes, GammaPadding,
                         ::testing::Values(
                             GammaPaddingCase{"LineartDark", "CLima", 0, 1, 0, {0xFF, 220, 220, 0xFF, 220, 220}},
                             GammaPaddingCase{"LineartInverted", "CFoxtrot", 0, 1, 0, {0x00, 220, 220, 0x00, 220, 220}},
                             GammaPaddingCase{"LineartLightFilter", "CLima", 0, 1, 3, {0x00, 220, 220, 0x00, 220, 220}},
                             GammaPaddingCase{"CompressedColour", "CLima", 4, 24, 0, {40, 100, 160, 40, 100, 160}}),
                         [](const ::testing::TestParamInfo<GammaPaddingCase>& info) { return info.param.szName; });

}  // namespace
