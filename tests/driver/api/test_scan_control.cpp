// The scan control calls against a scripted device: scan parameters, gamma tables,
// hardware image processing, sensors, paper eject, image information, and a job's pages
// through scripted job steps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "driver/api/page_mode_event.h"
#include "driver/api/scan_control.h"
#include "tests/driver/api/api_fixture.h"
#include "tests/driver/api/job_steps_script.h"

namespace {

// Calls the scan control functions directly and checks their return codes, the state they leave in
// the scanner item and the blocks they send. Device answers are queued in pIo->replies before a
// call and what was sent is read from pIo->exchanges, while gJobSteps replaces the steps of a job,
// counts them and can make them fail, wait or end the job. A test opens a device first, since the
// handle, the item and the scanner belong to it. Setting blScanning by hand puts the item into the
// state of a running job without starting one.
class ScanControl : public ApiFixture {
protected:
    // gJobSteps is global, so counts and switches left by one test would otherwise steer the next.
    void SetUp() override { gJobSteps.Reset(); }

    // Takes a copy, so the driver gets the address of a temporary request and the test's own one
    // stays fit for comparison.
    long SetParameter(SCANPARAMETER_VER200 p) { return QVSetParameter(0, &dwHandle, &p); }
    SCANPARAMETER_VER200 Stored() const
    {
        SCANPARAMETER_UNION u;
        pScanner->GetAPScanParameter(&u);
        return u.V200;
    }
    // Heads count from 1 and filters from 0. With a table size of 1024 and slots of 256 bytes,
    // head 2, filter 2 starts at 1024 + 512 = 1536. The size argument is the slot size, 512 for
    // 16-bit entries.
    const BYTE* GammaSlot(int head, int filter, int size) const
    {
        return pItem->pGammaTable + (head - 1) * pItem->wGammaTableSize + filter * size;
    }
};

TEST_F(ScanControl, UnknownHandleIsNotFound)
{
    OpenDevice(CapableInquiry());
    DWORD dwOther = 7;
    SCANPARAMETER_VER200 p = GrayRequest();
    EXPECT_EQ(QVSetParameter(0, &dwOther, &p), -2019);
    EXPECT_EQ(QVStopScan(0, &dwOther, 0), -2019);
    // A null handle pointer is answered like an unknown handle.
    EXPECT_EQ(QVGeneralOperation(0, nullptr, 1, 1, 7, 1, nullptr), -2019);
}

TEST_F(ScanControl, SetParameterStoresCheckedRequestBetweenJobs)
{
    OpenDevice(CapableInquiry());
    SCANPARAMETER_VER200 p = GrayRequest();
    EXPECT_EQ(SetParameter(p), 0);
    EXPECT_EQ(std::memcmp(&p, &pScanner->APScanParameter, sizeof p), 0);

    SCANPARAMETER_VER200 old = p;
    p.Version = 100;
    // Differs from the stored 300, so a refused request that was stored all the same would show.
    p.XRes = 150;
    EXPECT_EQ(SetParameter(p), -2005);
    EXPECT_EQ(+Stored().XRes, old.XRes);

    p = GrayRequest();
    // UV with IR added and IR with UV added are the same pair of images; the request is stored in
    // the second form, 0x9000006.
    p.ScanMode = 0x8000007;
    EXPECT_EQ(SetParameter(p), 0);
    EXPECT_EQ(+Stored().ScanMode, 0x9000006u);

    p = GrayRequest();
    p.XRes = p.YRes = 1200;
    EXPECT_EQ(SetParameter(p), -2005);
}

TEST_F(ScanControl, SetParameterDuringJobOnlyCompares)
{
    OpenDevice(CapableInquiry());
    const SCANPARAMETER_VER200 p = GrayRequest();
    ASSERT_EQ(SetParameter(p), 0);
    pItem->blScanning = 1;
    EXPECT_EQ(SetParameter(p), 0);
    SCANPARAMETER_VER200 other = p;
    // A valid but different request is answered with 0 during a job and still not stored, so
    // success here does not mean that the new values apply.
    other.XRes = other.YRes = 200;
    EXPECT_EQ(SetParameter(other), 0);
    EXPECT_EQ(+Stored().XRes, 300);
    // A job never takes the device lock here: the job's threads own the device.
    EXPECT_TRUE(pIo->exchanges.empty());
}

// Head 0 addresses both heads, and filter 0 stands for filters 1 to 3. Slot 0 of each head keeps
// its old content, which is why the table is saved beforehand.
TEST_F(ScanControl, GammaHeadZeroFilterZeroFillsTheThreeColourChannelsOfBothHeads)
{
    OpenDevice(CapableInquiry());
    ASSERT_EQ(pItem->wGammaTableSize, 1024);
    // 2048 bytes are two heads of 1024 each.
    std::vector<BYTE> before(pItem->pGammaTable, pItem->pGammaTable + 2048);
    std::vector<BYTE> table(256, 0x5A);
    EXPECT_EQ(QVSetGamma(0, &dwHandle, table.data(), 256, 8, 0, 0), 0);
    for (int head = 1; head <= 2; ++head) {
        EXPECT_EQ(std::memcmp(GammaSlot(head, 0, 256), &before[(head - 1) * 1024], 256), 0) << head;
        for (int filter = 1; filter <= 3; ++filter)
            EXPECT_EQ(std::memcmp(GammaSlot(head, filter, 256), table.data(), 256), 0) << head << filter;
    }
    EXPECT_EQ(pItem->blBackgroundCleared, 1u);
}

TEST_F(ScanControl, GammaSingleSlotAndJobTimeComparison)
{
    OpenDevice(CapableInquiry());
    std::vector<BYTE> table(256, 0x33);
    EXPECT_EQ(QVSetGamma(0, &dwHandle, table.data(), 256, 8, 2, 2), 0);
    EXPECT_EQ(std::memcmp(GammaSlot(2, 2, 256), table.data(), 256), 0);
    // The neighbouring slot shows that the write stayed inside head 2, filter 2.
    EXPECT_NE(GammaSlot(2, 1, 256)[5], 0x33);

    pItem->blScanning = 1;
    std::vector<BYTE> other(256, 0x44);
    // During a job a different table is answered with 0, but the stored one remains.
    EXPECT_EQ(QVSetGamma(0, &dwHandle, other.data(), 256, 8, 2, 2), 0);
    EXPECT_EQ(GammaSlot(2, 2, 256)[0], 0x33);
}

TEST_F(ScanControl, GammaRefusesHeadsFiltersAndSizesItCannotHold)
{
    OpenDevice(CapableInquiry());
    struct Case {
        int size, filter, head;
    };
    // Exact-size tables: a read past the caller's table shows under ASan.
    for (const Case& c : {Case{256, 1, 3}, Case{256, 4, 1}, Case{256, -1, 1}, Case{100, 1, 1}, Case{512, 1, 1},
                          Case{0, 1, 1}, Case{256, 7, 0}}) {
        // At least one byte is allocated, because an empty vector may return a null pointer and
        // the zero-size case would then test the null check instead.
        std::vector<BYTE> table(c.size > 0 ? c.size : 1, 0x11);
        EXPECT_EQ(QVSetGamma(0, &dwHandle, table.data(), c.size, 8, c.filter, c.head), -2005)
            << c.size << " " << c.filter << " " << c.head;
    }
    EXPECT_EQ(QVSetGamma(0, &dwHandle, nullptr, 256, 8, 1, 1), -2005);
    // None of the refused calls may leave the mark that a successful one sets.
    EXPECT_EQ(pItem->blBackgroundCleared, 0u);
}

TEST_F(ScanControl, GammaWidensToSixteenBitEntries)
{
    OpenDevice(InquiryAnswer({{120, 0x10}}));
    // Inquiry byte 120 with 0x10 doubles the table to 2048 bytes per head: four slots of 256
    // two-byte entries.
    ASSERT_EQ(pItem->wGammaTableSize, 2048);
    std::vector<BYTE> table(256);
    // A falling ramp gives every entry its own value, so a shifted or swapped entry is noticed.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
    EXPECT_EQ(QVSetGamma(0, &dwHandle, table.data(), 256, 8, 1, 1), 0);
    // Each input byte lands in the second byte of its entry and the first is zero. Input 0 is 255
    // and becomes 00 FF, input 1 becomes 00 FE.
    const BYTE* pSlot = GammaSlot(1, 1, 512);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pSlot[2 * i], 0) << i;
        ASSERT_EQ(pSlot[2 * i + 1], 255 - i) << i;
    }
    std::vector<BYTE> wide(512, 0x7E);
    // Tables that are already 16-bit are copied unchanged. The same 512 bytes given as 8-bit
    // entries are refused on a device with 256-byte slots.
    EXPECT_EQ(QVSetGamma(0, &dwHandle, wide.data(), 512, 16, 3, 2), 0);
    EXPECT_EQ(std::memcmp(GammaSlot(2, 3, 512), wide.data(), 512), 0);
}

TEST_F(ScanControl, HardwareProcessBySideAndCapability)
{
    OpenDevice(CapableInquiry());
    HWIMAGEPROCPARAMETER_VER200 h;
    std::memset(&h, 0, sizeof h);
    h.Version = 200;
    h.Size = sizeof h;
    h.Rotate = 1;
    EXPECT_EQ(QVSetHWProcess(0, &dwHandle, &h, 1), -2005);  // no hardware processing

    pItem->blHWProcessSet = 1;
    EXPECT_EQ(QVSetHWProcess(0, &dwHandle, &h, 3), -2005);
    // Side 2 is stored in element 1 and leaves element 0 untouched; side 3 does not exist. The
    // rotation also sets the flag that the page may change its shape, which later keeps the page
    // length open.
    EXPECT_EQ(QVSetHWProcess(0, &dwHandle, &h, 2), 0);
    EXPECT_EQ(+pScanner->APHWImageProcParm[1].V200.Rotate, 1);
    EXPECT_EQ(+pScanner->APHWImageProcParm[0].V200.Rotate, 0);
    EXPECT_EQ(pScanner->blHWProcessOn, 1);
    EXPECT_EQ(pScanner->blHWProcessMayDeform, 1);

    h.Version = 100;
    EXPECT_EQ(QVSetHWProcess(0, &dwHandle, &h, 0), -2005);
    h.Version = 200;
    h.Rotate = 0;
    h.Descreen = 2;
    pItem->blScanning = 1;
    // As with the scan parameters, a job in progress makes the call return 0 without storing the
    // change.
    EXPECT_EQ(QVSetHWProcess(0, &dwHandle, &h, 0), 0);
    EXPECT_EQ(+pScanner->APHWImageProcParm[0].V200.Descreen, 0);
}

TEST_F(ScanControl, FeederSensorAsksTheDeviceOnlyBetweenJobs)
{
    OpenDevice(CapableInquiry());
    long lSensor = 0;
    BYTE bStatus = 0xEE;
    // The status is the last of the five bytes received.
    pIo->replies.push_back({{0, 0, 1, 5, 0x05}});
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 1), 0);
    EXPECT_EQ(bStatus, 0x05);
    ASSERT_EQ(pIo->exchanges.size(), 1u);
    EXPECT_EQ(pIo->exchanges[0].bCommand[0], kOpcodeMediaCheck);
    EXPECT_EQ(pIo->exchanges[0].bCommand[9], 0);
    EXPECT_EQ(pIo->exchanges[0].dwReceive, 5u);

    pItem->blScanning = 1;
    // During a job the answer comes from this stored status. With a last argument of 1 it is
    // returned whole as 3, with 0 it is reduced to 1, and the exchange count stays at one.
    pItem->bADFStatus = 0x03;
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 0), 0);
    EXPECT_EQ(bStatus, 1);
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 1), 0);
    EXPECT_EQ(bStatus, 3);
    EXPECT_EQ(pIo->exchanges.size(), 1u);
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 2), -2005);
}

TEST_F(ScanControl, FlatbedOnlyDeviceAlwaysHasPaper)
{
    // Byte 55 with 0x80 alone describes a scanner without a feeder, so the call answers 1 without
    // asking the device.
    OpenDevice(InquiryAnswer({{55, 0x80}}));
    long lSensor = 0;
    BYTE bStatus = 0;
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 0), 0);
    EXPECT_EQ(bStatus, 1);
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(ScanControl, SelectionSenseAndUnknownSensors)
{
    OpenDevice(CapableInquiry());
    long lSensor = 2;
    BYTE bStatus = 0;
    std::vector<BYTE> answer(36, 0);
    // Here too the status is byte 4 of the answer, though the answer has 36 bytes. The request
    // differs from the feeder's in command byte 9, which is 3 instead of 0.
    answer[4] = 9;
    pIo->replies.push_back({answer});
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 0), 0);
    EXPECT_EQ(bStatus, 9);
    EXPECT_EQ(pIo->exchanges.back().bCommand[9], 3);
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 1), -2005);

    lSensor = 1;
    // A failed exchange is returned to the caller and also kept in lStatusCode.
    pIo->replies.push_back({{}, false, -2013});
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 0), -2013);
    EXPECT_EQ(pItem->lStatusCode, -2013);
    lSensor = 3;
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, &lSensor, &bStatus, 0), -2005);
    EXPECT_EQ(QVSensorStatus(0, &dwHandle, nullptr, &bStatus, 0), -2005);
}

TEST_F(ScanControl, ReleasePaperSendsTheEjectBlock)
{
    // 0xEF has every bit of byte 92 except 0x10. That bit is needed when the last argument is 1,
    // and the refusal comes before anything is sent; with 0 the same device accepts the call.
    OpenDevice(InquiryAnswer({{92, 0xEF}}));
    EXPECT_EQ(QVReleasePaper(0, &dwHandle, 2, 5, 1), -2005);
    EXPECT_TRUE(pIo->exchanges.empty());
    EXPECT_EQ(QVReleasePaper(0, &dwHandle, 2, 5, 0), 0);

    OpenDevice(InquiryAnswer({{92, 0x10}}));
    EXPECT_EQ(QVReleasePaper(0, &dwHandle, 3, 1, 1), 0);
    ASSERT_EQ(pIo->exchanges.size(), 1u);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0099);
    EXPECT_EQ(pIo->exchanges[0].sent, (std::vector<BYTE>{0, 0, 1, 3, 1, 0, 0}));
}

TEST_F(ScanControl, ImageInformationTranslatesTheDeviceModeBit)
{
    OpenDevice(CapableInquiry());
    pItem->dwImageWidth = 2480;
    pItem->dwImageHeight = 3508;
    pItem->dwImageSize = 2480 * 3508;
    pItem->dwImageBytesPerLine = 2480;
    pItem->wImageJPEGDRI = 12;
    // Pairs of device mode and expected ScanMode. Several device values share one result: 8 and 32
    // give gray (2), 64 and 512 give colour (4). In the value 3, bits 1 and 2 are both set and bit
    // 1 wins, giving 0.
    const DWORD kBits[][2] = {{1, 0}, {2, 1}, {3, 0}, {4, 5}, {8, 2}, {32, 2}, {64, 4}, {512, 4}, {1024, 6}, {2048, 7}, {4096, 0}};
    for (const auto& bit : kBits) {
        pItem->dwImageScanMode = bit[0];
        // A null pointer makes the driver allocate the block, which the loop frees after copying
        // it out. A non-null pointer, as used after the loop, is filled in place, so the used
        // count must end at 0.
        void* pInfo = nullptr;
        ASSERT_EQ(QVRequestImageInfo(0, &dwHandle, &pInfo), 0);
        IMAGEINFORMATION_VER200 info;
        std::memcpy(&info, pInfo, sizeof info);
        EXPECT_EQ(+info.ScanMode, bit[1]) << bit[0];
        EXPECT_EQ(+info.Version, 200);
        EXPECT_EQ(+info.Size, 64);
        EXPECT_EQ(+info.Width, 2480u);
        EXPECT_EQ(+info.Height, 3508u);
        EXPECT_EQ(+info.JPEGDRI, 12);
        QVMemFree(0, pInfo);
    }
    IMAGEINFORMATION_VER200 own;
    void* pOwn = &own;
    EXPECT_EQ(QVRequestImageInfo(0, &dwHandle, &pOwn), 0);
    EXPECT_EQ(+own.BytesPerLine, 2480u);
    EXPECT_EQ(pMemManager->GetUsedCount(), 0u);
}

TEST_F(ScanControl, StartJobResetsJobStateAndHardwareProcessing)
{
    OpenDevice(CapableInquiry());
    pItem->blHWProcessSet = 1;
    // Settings from an earlier job are planted here to show that a new job clears them.
    pScanner->blHWProcessOn = pScanner->blHWProcessMayDeform = 1;
    pScanner->APHWImageProcParm[1].V200.Rotate = 3;
    pItem->blReadMode = 1;
    EXPECT_EQ(QVStartJob(0, &dwHandle), 0);
    EXPECT_EQ(pItem->bJobStatusBytes[0], 0xFF);
    EXPECT_EQ(pItem->bJobStatusBytes[199], 0xFF);
    EXPECT_EQ(pItem->blReadMode, 0);
    EXPECT_EQ(pScanner->blHWProcessOn, 0);
    EXPECT_EQ(pScanner->blHWProcessMayDeform, 0);
    EXPECT_EQ(+pScanner->APHWImageProcParm[1].V200.Rotate, 0);
    ASSERT_EQ(pIo->exchanges.size(), 1u);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0098);
    // The block is zero apart from byte 2 with 100 and byte 3 with 68, its own length.
    std::vector<BYTE> expected(68, 0);
    expected[2] = 100;
    expected[3] = 68;
    EXPECT_EQ(pIo->exchanges[0].sent, expected);

    pIo->replies.push_back({{}, false, -2013});
    EXPECT_EQ(QVStartJob(0, &dwHandle), -2013);
}

TEST_F(ScanControl, FailedJobStartEndsTheJobAndClearsThePageCounts)
{
    OpenDevice(CapableInquiry());
    // The job start fails before a page exists, so the job end must run once and the page start
    // not at all. The counts are preset to 4 to show the clearing, and no read thread may be left
    // behind.
    gJobSteps.blStartJobSucceeds = false;
    gJobSteps.lStartJobStatus = -2015;
    pItem->dwPageCount = pItem->dwPageEndCount = 4;
    EXPECT_EQ(QVStartScan(0, &dwHandle, nullptr, 65536), -2015);
    EXPECT_EQ(gJobSteps.nEndJob, 1);
    EXPECT_EQ(gJobSteps.nStartPage, 0);
    EXPECT_EQ(pItem->dwPageCount, 0u);
    EXPECT_EQ(pItem->dwPageEndCount, 0u);
    EXPECT_FALSE(IsValidQvThread(pItem->hAPReadThread));
}

TEST_F(ScanControl, PagesRunFromStartScanToStopScan)
{
    OpenDevice(CapableInquiry());
    SCANPARAMETER_VER200 p = GrayRequest();
    p.CtrlMode = 2;  // fixed length
    ASSERT_EQ(SetParameter(p), 0);
    // Without a job, stopping succeeds and does not reach the page end.
    EXPECT_EQ(QVStopScan(0, &dwHandle, 0), 0);  // no job yet
    EXPECT_EQ(gJobSteps.nEndPage, 0);

    ASSERT_EQ(QVStartScan(42, &dwHandle, nullptr, 8192), 0);
    EXPECT_EQ(gJobSteps.nStartJob, 1);
    EXPECT_EQ(pItem->dwPageCount, 1u);
    EXPECT_EQ(pItem->dwJobCallerID, 42u);
    EXPECT_EQ(pItem->dwAPBufferSize, 8192u);
    EXPECT_EQ(pItem->blPageLengthOpen, 0);
    // Ending a page also ends its delivery thread, as the invalid thread handle shows, but the job
    // itself goes on.
    EXPECT_EQ(QVStopScan(0, &dwHandle, 0), 0);
    EXPECT_EQ(gJobSteps.nDeliveryThreads.load(), 1);
    EXPECT_FALSE(IsValidQvThread(pItem->hAPReadThread));
    EXPECT_EQ(gJobSteps.nEndJob, 0);

    // The second page reuses the running job; its page end finishes the job.
    pItem->blAPBufferSizeFixed = 1;
    ASSERT_EQ(QVStartScan(42, &dwHandle, nullptr, 100), 0);
    EXPECT_EQ(gJobSteps.nStartJob, 1);
    // With the buffer size marked as fixed, the 100 passed for the second page is ignored and 8192
    // stays.
    EXPECT_EQ(pItem->dwAPBufferSize, 8192u);
    gJobSteps.blEndPageEndsJob = true;
    EXPECT_EQ(QVStopScan(0, &dwHandle, 0), 0);
    EXPECT_EQ(gJobSteps.nEndJob, 1);
    EXPECT_EQ(pItem->blScanning, 0u);
}

// A cancel from a second thread (a front end's signal relay) while the page end waits on a
// device that no longer answers: it only cancels and returns at once; the waiting call is
// woken and ends the page itself, once.
TEST_F(ScanControl, CancelFromAnotherThreadOnlyWakesTheCallInProgress)
{
    OpenDevice(CapableInquiry());
    ASSERT_EQ(SetParameter(GrayRequest()), 0);
    ASSERT_EQ(QVStartScan(0, &dwHandle, nullptr, 8192), 0);
    gJobSteps.blEndPageWaitsForCancel = true;
    // Written by the second thread and read only after join, so it needs no lock. The start value
    // -1 cannot be mistaken for success.
    long lStop = -1;
    std::thread stopper([&] { lStop = QVStopScan(0, &dwHandle, 0); });
    while (!gJobSteps.blEndPageWaiting) usleep(1000);
    // Sent only once the other call is known to wait in the page end; an earlier cancel would not
    // test the waking.
    EXPECT_EQ(QVStopScan(0, &dwHandle, 1), 0);
    stopper.join();
    EXPECT_TRUE(gJobSteps.blEndPageSawCancel);
    EXPECT_EQ(gJobSteps.nEndPage, 1);
    EXPECT_EQ(lStop, 0);
}

TEST_F(ScanControl, PageLengthIsOpenUnlessFixedAndPlain)
{
    OpenDevice(CapableInquiry());
    struct Case {
        WORD wCtrlMode;
        DWORD dwMode;
        BYTE bMayDeform;
        BYTE bOpen;
    };
    // The length is fixed only with CtrlMode 2, no possible deformation and a mode that is not
    // JPEG or JBIG. So mode 2 and mode 0x8000002 give 0, while 0x3000004 and 0x7000000 give 1, as
    // does plain gray once the page may deform.
    for (const Case& c : {Case{0, 2, 0, 1}, Case{2, 2, 0, 0}, Case{2, 0x3000004, 0, 1}, Case{2, 0x7000000, 0, 1},
                          Case{2, 0x8000002, 0, 0}, Case{2, 2, 1, 1}}) {
        // Written straight into the scanner, past the checks of QVSetParameter, so the rows test
        // the page length rule alone.
        pScanner->APScanParameter.V200.CtrlMode = c.wCtrlMode;
        pScanner->APScanParameter.V200.ScanMode = c.dwMode;
        pScanner->blHWProcessMayDeform = c.bMayDeform;
        ASSERT_EQ(QVStartScan(0, &dwHandle, nullptr, 4096), 0);
        EXPECT_EQ(pItem->blPageLengthOpen, c.bOpen) << c.wCtrlMode << " " << c.dwMode;
        ASSERT_EQ(QVStopScan(0, &dwHandle, 0), 0);
    }
}

TEST_F(ScanControl, StopScanReportsAMultifeedLeftByThePageEnd)
{
    OpenDevice(CapableInquiry());
    ASSERT_EQ(QVStartScan(0, &dwHandle, nullptr, 4096), 0);
    gJobSteps.blEndPageReportsMultifeed = true;
    // The multifeed is returned by the stop call itself, and the job stays open afterwards.
    EXPECT_EQ(QVStopScan(0, &dwHandle, 0), -3101);
    EXPECT_EQ(pItem->blScanning, 1u);
}

TEST_F(ScanControl, StopJobCancelsAndStopsTheRunningPage)
{
    OpenDevice(CapableInquiry());
    ASSERT_EQ(QVStartScan(0, &dwHandle, nullptr, 4096), 0);
    gJobSteps.blEndPageEndsJob = true;
    EXPECT_EQ(QVStopJob(0, &dwHandle), 0);
    EXPECT_EQ(pItem->blCancel, 1);
    EXPECT_EQ(gJobSteps.nDeliveryThreads.load(), 1);
    EXPECT_EQ(gJobSteps.nEndJob, 1);
    // A second stop finds no job and returns 0 without another page end.
    EXPECT_EQ(QVStopJob(0, &dwHandle), 0);
    EXPECT_EQ(gJobSteps.nEndPage, 1);
}

// An I/O thread that waits between pages.
void WaitForNextPage(CScannerManagerScannerItem* pItem, bool* pblReleased)
{
    // Blocks until the next page start lets it go, so the flag set afterwards shows that the wait
    // really ended. The test reads it only after joining the thread.
    WaitForPageStart(pItem);
    *pblReleased = true;
}

// On a model with the page-mode feature and on one without it, as the I/O thread waits
// on both.
TEST_F(ScanControl, PageByPageStartScanReleasesTheWaitingIOThread)
{
    // Feature lists end with a zero, so this one holds the single code 60.
    static constexpr Device_Features kPageMode[] = {60, 0};
    for (const Device_Features* pFeatures : {kPageMode, kNoFeatures}) {
        SCOPED_TRACE(pFeatures[0]);
        OpenDevice(CapableInquiry(), {}, pFeatures);
        pScanner->APScanParameter.V200.CtrlMode = 1;
        pScanner->APScanParameter.V200.ScanMethod = 1;
        // The first page opens the job, so the later start is a following page of a running job,
        // the situation in which an I/O thread waits.
        ASSERT_EQ(QVStartScan(0, &dwHandle, nullptr, 4096), 0);
        ASSERT_EQ(QVStopScan(0, &dwHandle, 0), 0);

        // Set before the thread is created, so the thread is sure to find it. Whether the thread
        // or the next start comes first is left open, and the release has to work in both orders.
        pItem->blPageModeWait = 1;
        bool blReleased = false;
        std::thread ioThread(WaitForNextPage, pItem, &blReleased);
        EXPECT_EQ(QVStartScan(0, &dwHandle, nullptr, 4096), 0);
        ioThread.join();
        EXPECT_TRUE(blReleased);
        EXPECT_EQ(pItem->blIOThreadAck, 0);
        EXPECT_EQ(QVStopScan(0, &dwHandle, 0), 0);

        // An I/O thread that has ended is not waited for.
        pItem->blIOThreadEnded = 1;
        // With the thread marked as ended, a stop that waited for its answer would hang here.
        EXPECT_EQ(QVStopScan(0, &dwHandle, 1), 0);
    }
}

}  // namespace
