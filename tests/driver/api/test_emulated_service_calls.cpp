// The service, send-back, push-button and reset calls through the built driver library
// against the scanner emulator, as a service tool drives them.
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>

#include "driver/api/service_records.h"
#include "tests/driver/pipeline/delivery/caller_session.h"

namespace {

using delivery::CallerSession;
using delivery::kCallerId;
using delivery::SessionCall;
namespace emu = pelvox::emulator_control;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class EmulatedService : public ::testing::Test {
protected:
    void Open(const std::string& profile)
    {
        ASSERT_TRUE(session.Open(profile)) << profile;
        emu::ClearLog();
    }
    void TearDown() override { session.Close(); }
    void* Handle() { return &session.dwHandle; }

    CallerSession session;
};

// Busy, busy, finished: one start for the three polls; the call after the end starts a
// new calibration.
TEST_F(EmulatedService, CalibrationRunsUntilFinishedThenStartsAnew)
{
    Open("device serial=CAL calibration_polls=2 calibration_passes=1\n");
    DWORD dwPasses = 99;
    ASSERT_EQ(QV(QVResetCalibrationData)(kCallerId, Handle(), &dwPasses), 0);
    EXPECT_EQ(dwPasses, 1u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(QV(QVDoCalibrationData)(kCallerId, Handle()), 0) << i;
    std::string log = emu::Log();
    EXPECT_EQ(Count(log, "cmd=AA ctrl=0x2468 code=0x0060"), 1u) << log;
    EXPECT_EQ(Count(log, "code=0x006D"), 3u) << log;
    ASSERT_EQ(QV(QVResetCalibrationData)(kCallerId, Handle(), &dwPasses), 0);
    EXPECT_EQ(dwPasses, 0u);
    ASSERT_EQ(QV(QVDoCalibrationData)(kCallerId, Handle()), 0);
    EXPECT_EQ(Count(emu::Log(), "cmd=AA ctrl=0x2468 code=0x0060"), 2u);
    DWORD dwUnknown = 7;
    EXPECT_EQ(QV(QVDoCalibrationData)(kCallerId, &dwUnknown), -2019);
}

TEST_F(EmulatedService, CalibrationStartRefusedLeavesNoCalibrationRunning)
{
    Open("device serial=CALF calibration_polls=5\nfault sense at=send code=0x0060 key=5 asc=0x2400\n");
    EXPECT_EQ(QV(QVDoCalibrationData)(kCallerId, Handle()), -2020);
    // Not left marked as started: the next call sends the start again.
    ASSERT_EQ(QV(QVDoCalibrationData)(kCallerId, Handle()), 0);
    EXPECT_EQ(Count(emu::Log(), "code=0x0060"), 2u);
}

// The shading result's first value sizes the flash data by the stored mode: 800 is 100
// bytes at mode 1 and 2400 at mode 4.
TEST_F(EmulatedService, ShadingResultSizesTheFlashData)
{
    Open("device serial=FLASH\n");
    for (const auto& c : {std::pair<BYTE, DWORD>{1, 100}, {4, 2400}, {2, 800}}) {
        RAWDATACONTROL_VER200 settings{};
        settings.Version = 200;
        settings.Value = 800;
        settings.Mode = c.first;
        ASSERT_EQ(QV(QVSendRawDataControl)(kCallerId, Handle(), &settings), 0);
        ASSERT_EQ(QV(QVShadingCalibration)(kCallerId, Handle(), 5), 0);
        FLASHRAMINFO_VER200 info{};
        ASSERT_EQ(QV(QVReadFlashRAMInfo)(kCallerId, Handle(), &info), 0);
        EXPECT_EQ(+info.DataSize, c.second) << "mode " << int(c.first);
        EXPECT_EQ(+info.Version, 200);
        EXPECT_EQ(+info.Size, 44);
        EXPECT_EQ(+info.Identifier, 11189196u);
    }
    // Refused settings leave the stored ones (mode 2) in place.
    RAWDATACONTROL_VER200 old{};
    old.Version = 100;
    old.Mode = 1;
    EXPECT_EQ(QV(QVSendRawDataControl)(kCallerId, Handle(), &old), -2005);
    FLASHRAMINFO_VER200 info{};
    ASSERT_EQ(QV(QVReadFlashRAMInfo)(kCallerId, Handle(), &info), 0);
    EXPECT_EQ(+info.DataSize, 800u);
}

TEST_F(EmulatedService, ControlExchangeAndDataReadsCarryTheDeviceBytes)
{
    Open("device serial=RAW\n");
    CONTROLRAWDATA_VER200 control{};
    control.Version = 200;
    control.Size = 20;
    control.Value = 0x1234;
    for (int i = 0; i < 6; ++i) control.Settings[i] = static_cast<BYTE>(10 + i);
    RAWDATARESULT_VER200 result{};
    ASSERT_EQ(QV(QVSendControlRawData)(kCallerId, Handle(), &control, &result), 0);
    EXPECT_EQ(result.Version, 200);
    EXPECT_EQ(result.Size, 20);
    EXPECT_EQ(result.Values[0], 0x1234);  // the value went big-endian and came back
    EXPECT_EQ(result.Values[1], 10);

    std::vector<BYTE> flash(4096, 0xEE), sonic(64, 0xEE);
    ASSERT_EQ(QV(QVReadFlashRAMData)(kCallerId, Handle(), flash.data(), static_cast<DWORD>(flash.size())), 0);
    ASSERT_EQ(QV(QVReadUltraSonicRawData)(kCallerId, Handle(), sonic.data(), static_cast<DWORD>(sonic.size())), 0);
    for (size_t i = 0; i < flash.size(); ++i) ASSERT_EQ(flash[i], static_cast<BYTE>((i * 7 + 3) & 0xFF)) << i;
    for (size_t i = 4; i < sonic.size(); ++i) ASSERT_EQ(sonic[i], static_cast<BYTE>((i * 7 + 3) & 0xFF)) << i;

    QVUSBBYPASS_PARAM bypass{};
    bypass.PipeType = 1;
    BYTE bBuffer[8] = {};
    EXPECT_EQ(QV(QVUSBBypass)(kCallerId, Handle(), nullptr, bypass), -2005);
    bypass.PipeType = 7;
    emu::ClearLog();
    EXPECT_EQ(QV(QVUSBBypass)(kCallerId, Handle(), bBuffer, bypass), 0);
    QVSCSICOMMAND_PARAM command{};
    command.pCmd = bBuffer;
    command.CmdLength = 6;
    EXPECT_EQ(QV(QVSCSICommand)(kCallerId, Handle(), command), 0);
    EXPECT_EQ(emu::Log().find("cmd="), std::string::npos) << "pass-through moved data";
}

// A read-back page, collected from the call-back.
struct ReadBack {
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<BYTE> bytes;
    bool blEnded = false;

    static inline ReadBack* pCurrent = nullptr;
    static long OnImage(DWORD, void*, BYTE* pData, DWORD dwSize, long, long, STATUSLIST_VER200* pList)
    {
        std::lock_guard<std::mutex> lock(pCurrent->mutex);
        if (pData && dwSize != 0xFFFFFFFF) pCurrent->bytes.insert(pCurrent->bytes.end(), pData, pData + dwSize);
        for (long long llCode : pList->Status)
            if (llCode) pCurrent->blEnded = true;
        if (dwSize == 0xFFFFFFFF) pCurrent->blEnded = true;
        pCurrent->condition.notify_all();
        return 0;
    }
};

TEST_F(EmulatedService, SentImageReadsBackByteForByte)
{
    constexpr DWORD kWidth = 400, kHeight = 120;
    Open("device serial=BACK\nsheets count=1 front=white\n");
    ASSERT_EQ(session.SetParameter(delivery::Request(1, kWidth, kHeight, 8)), 0);
    ASSERT_EQ(session.StartJob(), 0);
    SENDIMAGEINFORMATION_VER200 info{};
    info.Version = 200;
    info.Size = sizeof info;
    info.ImageMode = 2;
    info.ImageWidth = kWidth;
    info.ImageHeight = kHeight;
    info.BitsPerPixel = 8;
    ASSERT_EQ(QV(QVSendImageInfo)(kCallerId, Handle(), &info), 0);
    std::vector<BYTE> image(kWidth * kHeight);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<BYTE>(i * 13 + i / kWidth);
    ASSERT_EQ(QV(QVStartSend)(kCallerId, Handle()), 0);
    const DWORD dwHalf = static_cast<DWORD>(image.size() / 2);
    ASSERT_EQ(QV(QVSendImageData)(kCallerId, Handle(), image.data(), dwHalf), 0);
    ASSERT_EQ(QV(QVSendImageData)(kCallerId, Handle(), image.data() + dwHalf, static_cast<DWORD>(image.size()) - dwHalf), 0);
    ASSERT_EQ(QV(QVStopSend)(kCallerId, Handle()), 0);

    ReadBack page;
    ReadBack::pCurrent = &page;
    ASSERT_EQ(QV(QVStartRead)(kCallerId, Handle(), &ReadBack::OnImage, 0), 0);
    {
        std::unique_lock<std::mutex> lock(page.mutex);
        page.condition.wait_for(lock, std::chrono::seconds(20), [&] { return page.blEnded; });
    }
    EXPECT_EQ(QV(QVStopRead)(kCallerId, Handle()), 0);
    EXPECT_EQ(session.StopJob(), 0);
    ReadBack::pCurrent = nullptr;
    const std::string log = emu::Log();
    EXPECT_NE(log.find("send-image mode=16 width=400 height=120 size=48000"), std::string::npos) << log;
    EXPECT_NE(log.find("cmd=E6 ctrl=0x2468 arg=3"), std::string::npos) << log;
    EXPECT_EQ(page.bytes, image);
    // The feeder's sheet stayed where it was: the read-back took the sent image.
    auto* pSheetsLeft = emu::Find<int(const char*)>("pelvox_emulator_sheets_left");
    ASSERT_NE(pSheetsLeft, nullptr);
    EXPECT_EQ(pSheetsLeft("BACK"), 1);
}

// One press is read once; the next read finds no report and answers 0 with zero bytes.
TEST_F(EmulatedService, PushButtonPressReadsOnce)
{
    Open("device serial=BTN\nbutton 11 22 33 44 55 66 77 88\n");
    void* pRecord = nullptr;
    ASSERT_EQ(QV(QVReadPushButton)(kCallerId, Handle(), &pRecord), 0);
    ASSERT_NE(pRecord, nullptr);
    const auto* pStatus = static_cast<const BUTTONSTATUS_VER200*>(pRecord);
    EXPECT_EQ(pStatus->Version, 200);
    EXPECT_EQ(pStatus->Size, 20);
    EXPECT_EQ(std::vector<BYTE>(pStatus->Report, pStatus->Report + 7),
              (std::vector<BYTE>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    ASSERT_EQ(QV(QVReadPushButton)(kCallerId, Handle(), &pRecord), 0);
    EXPECT_EQ(std::vector<BYTE>(pStatus->Report, pStatus->Report + 7), std::vector<BYTE>(7, 0));
    EXPECT_EQ(session.qv->MemFree(kCallerId, pRecord), 0);
}

// A job owns the device: a read during it answers an empty record and leaves the press
// for the read after the job. A record of the caller's is filled in place.
TEST_F(EmulatedService, PushButtonWaitsForTheJobToEnd)
{
    Open("device serial=BTNJOB\nbutton 01 02 03 04 05 06 07 08\nsheets count=2 sides=simplex front=white\n");
    ASSERT_EQ(session.SetParameter(delivery::Request(1, 400, 100, 8)), 0);
    ASSERT_EQ(session.StartJob(), 0);
    delivery::Page page;
    long lStop = 0;
    ASSERT_EQ(session.ScanPage(0, &page, &lStop), 0);
    BUTTONSTATUS_VER200 record;
    std::memset(&record, 0xEE, sizeof record);
    void* pRecord = &record;
    ASSERT_EQ(QV(QVReadPushButton)(kCallerId, Handle(), &pRecord), 0);
    EXPECT_EQ(pRecord, &record);
    const std::vector<BYTE> zeros(sizeof record, 0);
    EXPECT_EQ(std::memcmp(&record, zeros.data(), sizeof record), 0);
    // Stopped with a sheet still to come: whether the device was being read then decides
    // the stop's own result, which is not what this test is about.
    session.StopJob();
    ASSERT_EQ(QV(QVReadPushButton)(kCallerId, Handle(), &pRecord), 0);
    EXPECT_EQ(record.Report[0], 0x01);
    EXPECT_EQ(record.Report[6], 0x07);
}

}  // namespace
