// The export frame: argument checks and their codes, the engine-result table, the
// debug dumps named by page, and engine exceptions kept inside the library.
#include <cstring>
#include <new>
#include <stdexcept>

#include "imagelib/services/export_frame.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// A small export in the frame's shape: it accepts gray and colour, copies the input
// into a library block and reports the engine result it is told to.
int64_t SampleExport(void* pSrc, void** pDes, NIDATA* pNi, int64_t engineResult, int64_t* pStatus)
{
    // KZS becomes the start of the dump names, as in KZS_2347_pSrc.tif.
    ExportFrame frame("SampleExport", "KZS", pSrc, pDes, pNi, pStatus);
    // Has to come first, because the lines below read through pNi.
    if (!frame.CheckRecord()) return frame.Finish();
    frame.DumpInput();
    frame.LogDetail();
    // A JPEG flag in ScanMode must not hide the colour mode: the JPEG test sends kModeJpegFlag
    // with kModeGray and expects the call to get as far as its output dump.
    uint8_t mode = ColorModeOf(pNi->InImage.ScanMode);
    // Each check is given the condition that must hold. The chain stops at the first failure, so
    // that check alone sets the codes, and *pDes has not been touched yet.
    if (!frame.CheckBuffers() || !frame.CheckScanMode(mode == kModeGray || mode == kModeRGB) ||
        !frame.CheckBits(pNi->InImage.BitsPerPixel == 8 || pNi->InImage.BitsPerPixel == 24))
        return frame.Finish();
    // The engine's work goes inside Run so that what it throws ends as a result code and does not
    // reach the caller.
    frame.Run([&] {
        // These two numbers belong to this sample only; they choose an exception and never reach
        // MapEngineResult.
        if (engineResult == -1000) throw std::bad_alloc();
        if (engineResult == -1001) throw std::runtime_error("engine fault");
        // The copy below reads this many bytes from pSrc, so the record must describe the caller's
        // buffer truly: 5 bytes by 3 lines is the 15 of the fixture's pixels.
        uint64_t size = StrideOf(pNi->InImage) * pNi->InImage.Line;
        *pDes = AllocateMemory(nullptr, size, 0);
        std::memcpy(*pDes, pSrc, size);
        // With true, special results such as 102 are kept as ERR_SPECIALRESULT with message 0.
        return MapEngineResult(engineResult, true);
    });
    // These become ImageWidth and ImageHeight of OutImage. Rejected calls return before this line,
    // which is why they leave both at zero.
    frame.WriteBack(pNi->InImage.Pixel, pNi->InImage.Line);
    frame.DumpOutput(pNi->InImage.BitsPerPixel, mode);
    return frame.Finish();
}

// Packed fields are compared by value: EXPECT_EQ would bind a misaligned reference.
uint32_t Val(uint32_t value) { return value; }

// Gives each test a fresh 5 by 3 gray page and releases whatever block the call left in out.
class ExportFrameTest : public LibraryStateTest {
protected:
    void SetUp() override
    {
        LibraryStateTest::SetUp();
        std::memset(&ni, 0, sizeof(ni));
        ni.InImage.ScanMode = kModeGray;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.SamplePerPixel = 1;
        ni.InImage.Pixel = 5;
        ni.InImage.Line = 3;
        ni.InImage.BytesPerLine = 5;
        ni.InImage.CurPages = 7;
        ni.InImage.XRes = ni.InImage.YRes = 200;
        for (int i = 0; i < 15; ++i) pixels[i] = uint8_t(i * 16);
    }
    void TearDown() override
    {
        // The block comes from the library's allocator, so it goes back through the library,
        // before the base class tears its state down.
        FreeMemory(out);
        LibraryStateTest::TearDown();
    }

    NIDATA ni;
    uint8_t pixels[15];
    void* out = nullptr;
    // Not 0, so that a test expecting 0 shows the export really wrote it.
    int64_t status = 99;
};

TEST_F(ExportFrameTest, MissingRecordIsAnsweredAndLogged)
{
    LogInto(kDebugTrace);
    EXPECT_EQ(SampleExport(pixels, &out, nullptr, 1, &status), SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_NULLDESCRIPTOR);
    std::string log = Log();
    EXPECT_NE(log.find("SampleExport In: pSrc="), std::string::npos) << log;
    EXPECT_NE(log.find("SampleExport Error!!Bad value: pNi=(nil)\n"), std::string::npos);
    EXPECT_NE(log.find("SampleExport Out: Msg=-4003, Status=-1013\n"), std::string::npos);
    // The log names the file where the frame was built, here this test, not the frame's own
    // source.
    EXPECT_NE(log.find("[test_export_frame.cpp:"), std::string::npos);
    // The status pointer is optional: without it the message is still returned.
    EXPECT_EQ(SampleExport(pixels, &out, nullptr, 1, nullptr), SS_BITSUNSUPPORTED);
}

struct CheckCase {
    const char* name;
    bool noSrc, noDes;
    uint8_t mode, bits;
    int64_t msg, status;
};

class ExportCheckTest : public ExportFrameTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ExportCheckTest, RejectedCallsLeaveTheOutputAlone)
{
    const CheckCase& c = GetParam();
    ni.InImage.ScanMode = c.mode;
    ni.InImage.BitsPerPixel = c.bits;
    // Any address that is not null will do; it is only compared, to show that a refused call did
    // not replace the pointer.
    void* sentinel = &status;
    out = sentinel;
    EXPECT_EQ(SampleExport(c.noSrc ? nullptr : pixels, c.noDes ? nullptr : &out, &ni, 1, &status), c.msg);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(Val(ni.OutImage.ImageWidth), 0u);
    // TearDown would otherwise hand the address of status to FreeMemory.
    out = nullptr;
}

// Each case breaks one check and keeps the others satisfied. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCheckTest,
    ::testing::Values(CheckCase{"NoSource", true, false, 2, 8, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                      CheckCase{"NoDestination", false, true, 2, 8, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                      CheckCase{"BlackAndWhiteMode", false, false, 1, 8, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
                      CheckCase{"ThirtyTwoBits", false, false, 2, 32, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineResultTest, UsualTranslation)
{
    struct Case {
        int64_t engine;
        bool special;
        int64_t msg, status;
    };
    // The flag decides for 2, 102 and -102: -102 is message 0 when special results are allowed and
    // an unknown failure otherwise. A number outside the table, such as -77, falls to that same
    // failure.
    for (const Case& c : {Case{1, false, 0, 0}, Case{0, false, 0, 0}, Case{2, false, 0, 0},
                          Case{2, true, 0, ERR_SPECIALRESULT}, Case{102, true, 0, ERR_SPECIALRESULT},
                          Case{-102, true, 0, ERR_SPECIALRESULT}, Case{-102, false, SS_UNKNOWNFAIL, ERR_ILLEGALDATA},
                          Case{-2, false, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
                          Case{-3, false, SS_PROCESSFAIL, ERR_UNKNOWNFAIL},
                          Case{-4, false, SS_NOTSUPPORT, ERR_NOTSUPPORT},
                          Case{-9, false, SS_LOWMEMORY, ERR_LOWMEMORY},
                          Case{-10, false, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
                          Case{-77, false, SS_UNKNOWNFAIL, ERR_ILLEGALDATA}}) {
        ImageResult r = MapEngineResult(c.engine, c.special);
        EXPECT_EQ(r.msg, c.msg) << c.engine;
        EXPECT_EQ(r.status, c.status) << c.engine;
    }
}

TEST_F(ExportFrameTest, SuccessWritesBackAndDumpsBothImagesByPage)
{
    LogInto(kDebugImages | 1);
    ni.InImage.CurPages = 12347;  // four digits: 2347
    // A special result still counts as success: the size is written back and both dumps are made.
    EXPECT_EQ(SampleExport(pixels, &out, &ni, 102, &status), 0);
    EXPECT_EQ(status, ERR_SPECIALRESULT);
    EXPECT_EQ(Val(ni.OutImage.ImageWidth), 5u);
    EXPECT_EQ(Val(ni.OutImage.ImageHeight), 3u);
    ASSERT_NE(out, nullptr);
    // The file is 168 bytes beside the raster, plus 5 * 3 pixel bytes.
    EXPECT_EQ(folder.read("KZS_2347_pSrc.tif").size(), 168u + 15u);
    EXPECT_EQ(folder.read("KZS_2347_pDes.tif").size(), 168u + 15u);
}

TEST_F(ExportFrameTest, NothingIsWrittenWithTheDebugWordOff)
{
    EXPECT_EQ(SampleExport(pixels, &out, &ni, 1, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(ExportFrameTest, JpegInputIsNotDumpedAsARaster)
{
    LogInto(kDebugImages | 1);
    ni.InImage.ScanMode = kModeJpegFlag | kModeGray;
    SampleExport(pixels, &out, &ni, 1, &status);
    EXPECT_FALSE(folder.exists("KZS_0007_pSrc.tif"));
    EXPECT_TRUE(folder.exists("KZS_0007_pDes.tif"));
}

TEST_F(ExportFrameTest, EngineExceptionsBecomeCodes)
{
    // Both exceptions are thrown before the sample allocates, so out stays null and can be used
    // again for the second call.
    EXPECT_EQ(SampleExport(pixels, &out, &ni, -1000, &status), SS_LOWMEMORY);
    EXPECT_EQ(status, ERR_LOWMEMORY);
    EXPECT_EQ(SampleExport(pixels, &out, &ni, -1001, &status), SS_UNKNOWNFAIL);
    EXPECT_EQ(status, ERR_UNKNOWNFAIL);
}

}  // namespace
