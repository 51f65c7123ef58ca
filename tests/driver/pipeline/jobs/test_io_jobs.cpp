// Scan jobs against the emulated scanner: what job start and the I/O thread send to the
// device, and the packets they leave in the job's pipes.
#include "tests/driver/pipeline/jobs/job_harness.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "driver/api/job_steps.h"
#include "driver/api/page_mode_event.h"
#include "driver/pipeline/delivery/read_handover.h"
#include "driver/support/status_codes.h"

namespace jobs {
namespace {

constexpr DWORD kPixels = 64;
constexpr DWORD kLines = 40;

// Job start, then per sheet: reserve, image reads, release, media check; from the second
// sheet on the window, fine-tune values, gamma and calibration come first again. The job's
// set-up reads the backing (9B) once, after the gamma tables.
TEST_F(EmulatedJob, SimplexRawJobSendsTheSetUpAndReadsEachSheetIntoTheFrontPipe)
{
    Open("device serial=PVX1\nsheets count=2 sides=simplex front=pattern salt=3\n");
    ASSERT_TRUE(Start(Request(1, kPixels, kLines))) << pItem->lStatusCode;
    EXPECT_EQ(pItem->bThreadPlan, 0);
    EXPECT_EQ(pItem->pFrontReadPipe, pItem->pFrontIOPipe);
    EXPECT_EQ(pItem->pRearIOPipe, nullptr);
    const std::vector<Packet> s1 = Sheet();
    const std::vector<Packet> s2 = Sheet();
    const std::string calibration = "A8/0060 A8/0061 AA/0082";
    const std::string gamma = "AA/0081 AA/0081 AA/0081";
    EXPECT_EQ(Join(Commands()),
              "E6/2 A8/0069 A8/0069 E8 A8/00A0 E4 AA/0095 AA/0096 " + calibration + " " + gamma +
                  " A8/009B E6/0 A8/0000 E7/0 E8 E4 AA/0095 AA/0096 " + gamma + " " + calibration + " E6/0 A8/0000 E7/0 E8");

    // A sheet of exactly the window's length ends by size: one last image packet, a page
    // boundary without page information, the release unit.
    for (int sheet = 1; sheet <= 2; ++sheet) {
        const std::vector<Packet>& s = sheet == 1 ? s1 : s2;
        SCOPED_TRACE(sheet);
        ASSERT_EQ(Types(s), "0 3 4");
        EXPECT_TRUE(s[0].h.blLastImagePacket);
        EXPECT_EQ(s[0].h.dwEffectiveSize, kPixels * kLines);
        EXPECT_EQ(ImageBytes(s), PatternSide(3, kPixels, kLines, 8, sheet, 0));
        EXPECT_EQ(s[2].h.lStatusLong, 0);
        EXPECT_EQ(s[2].h.blJobFinished, sheet == 2 ? 1 : 0) << "only the last release unit ends the job";
        EXPECT_EQ(s[0].h.bADFStatus & 1, 1) << "paper was in the feeder while the sheet was read";
    }
    EXPECT_EQ(s2[2].h.bADFStatus & 1, 0) << "the media check after the last sheet found the feeder empty";
}

TEST_F(EmulatedJob, EndOfPageClosesThePageWithPageInformation)
{
    Open("device serial=PVX1\nsheets count=1 sides=simplex length=30\n");
    ASSERT_TRUE(Start(Request(1, kPixels, kLines)));
    const std::vector<Packet> s = Sheet();
    ASSERT_EQ(Types(s), "0 6 3 4");
    EXPECT_EQ(s[0].h.dwSize, kPixels * 30);
    EXPECT_TRUE(s[0].h.blLastImagePacket);
    EXPECT_EQ(ImageBytes(s), PatternSide(0, kPixels, 30, 8, 1, 0));
    ASSERT_EQ(s[1].payload.size(), kPageInfoSize);
    const PageInformation info = DecodePageInformation(s[1].payload.data());
    EXPECT_EQ(info.dwHeight, 30u);
    EXPECT_EQ(info.dwBytesPerLine, kPixels);
    EXPECT_EQ(s[2].h.lMessageStatusLong, 0);
    EXPECT_EQ(s[3].h.blJobFinished, 1);
}

// An end-of-page mark inside a line: the page keeps whole lines only.
TEST_F(EmulatedJob, EndOfPageCutsThePageToWholeLines)
{
    Open("device serial=PVX1\nsheets count=1 sides=simplex\nfault sense asc=0x8004 at=read sheet=1 offset=1000\n");
    ASSERT_TRUE(Start(Request(1, kPixels, kLines)));
    const std::vector<Packet> s = Sheet();
    ASSERT_EQ(Types(s), "0 6 3 4");
    EXPECT_EQ(s[0].h.dwSize, 960u);
    EXPECT_EQ(s[0].h.dwEffectiveSize, 960u);
    const std::vector<BYTE> page = PatternSide(0, kPixels, kLines, 8, 1, 0);
    EXPECT_EQ(ImageBytes(s), std::vector<BYTE>(page.begin(), page.begin() + 960));
}

// The scanner's end marks and warnings, as they reach the front pipe.
struct MarkCase {
    const char* name;
    const char* fault;
    DWORD dwExtParam0;
    const char* types;      // the packet types of the first sheet
    int32_t lBoundaryMessage;  // of the page boundary that follows page information
    int32_t lImageMessage;     // of the first image packet
    int32_t lReleaseStatus;
    int32_t lReleaseMessage;
    bool blJobEnds;
};

class MarkJob : public EmulatedJob, public testing::WithParamInterface<MarkCase> {};

TEST_P(MarkJob, MarksAndWarningsTravelAsTheJobIsSetToReportThem)
{
    const MarkCase& c = GetParam();
    Open(std::string("device serial=PVX1\nsheets count=2 sides=simplex length=30\nfault ") + c.fault + "\n");
    SCANPARAMETER_VER200 request = Request(1, kPixels, kLines);
    request.ExtParam0 = c.dwExtParam0;
    ASSERT_TRUE(Start(request));
    const std::vector<Packet> s = Sheet();
    ASSERT_EQ(Types(s), c.types);
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1].h.dwType == PIPE_PACKET_PAGE_INFO) {
            EXPECT_EQ(s[i].h.lMessageStatusLong, c.lBoundaryMessage);
        }
    EXPECT_EQ(s[0].h.lMessageStatusLong, c.lImageMessage);
    EXPECT_EQ(s.back().h.lStatusLong, c.lReleaseStatus);
    EXPECT_EQ(s.back().h.lMessageStatusLong, c.lReleaseMessage);
    EXPECT_EQ(s.back().h.blJobFinished, c.blJobEnds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MarkJob,
    testing::Values(
        MarkCase{"blank", "blank sheet=1", 0, "0 6 3 4", QV_STATUS_BLANK_PAGE, 0, 0, 0, false},
        // End of scan: a type-2 boundary, then the closing type-3 boundary of the sheet.
        MarkCase{"end_of_scan", "eos sheet=1", 0, "0 6 2 3 4", 0, 0, 0, 0, false},
        // A multifeed the job reports rides on the page's last data; the job goes on.
        MarkCase{"eop_multifeed_reported", "eop_multifeed sheet=1", 0x00, "0 6 3 4", 0, -MOKU_MULTI_FEED, 0, 0, false},
        // A multifeed that stops the job ends the data with its status, in the data and
        // in the release unit.
        MarkCase{"multifeed_stops", "multifeed sheet=1 offset=640", 0x10, "0 3 4", 0, 0, -MOKU_MULTI_FEED, 0, true},
        // Warnings of the release and the media check ride on the sheet's release unit
        // when the job reports them, and end the job with their status otherwise.
        MarkCase{"multifeed_at_release_reported", "multifeed at=release sheet=1", 0x00, "0 6 3 4", 0, 0, 0,
                 -MOKU_MULTI_FEED, false},
        MarkCase{"skew_at_media_check_reported", "skew at=media sheet=1", 0x40, "0 6 3 4", 0, 0, 0, -MOKU_SKEW_ERROR,
                 false},
        MarkCase{"skew_at_media_check_stops", "skew at=media sheet=1", 0x00, "0 6 3 4", 0, 0, -MOKU_SKEW_ERROR, 0,
                 true}),
    [](const testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

TEST_F(EmulatedJob, EndOfScanGoesOnWithoutMediaCheck)
{
    Open("device serial=PVX1\nsheets count=2 sides=simplex length=30\nfault eos sheet=1\n");
    ASSERT_TRUE(Start(Request(1, kPixels, kLines)));
    Sheet();
    Sheet();
    const std::string log = Join(Commands());
    const size_t first = log.find("E7/0");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.compare(first, 8, "E7/0 E4 "), 0) << "no media check after an end-of-scan mark: " << log;
}

TEST_F(EmulatedJob, SkewWithDetectionOnMarksTheNextPacketAndTheDataGoOn)
{
    Open("device serial=PVX1\nsheets count=1 sides=simplex\nfault skew sheet=1 offset=640\n");
    SCANPARAMETER_VER200 request = Request(1, kPixels, kLines);
    request.ExtParam0 = 0x40;
    ASSERT_TRUE(Start(request));
    const std::vector<Packet> s = Sheet();
    int32_t lMessages = 0;
    for (const Packet& p : s) lMessages += p.h.lMessageStatusLong == -MOKU_SKEW_ERROR;
    EXPECT_EQ(lMessages, 1) << Types(s);
    EXPECT_EQ(s.back().h.lStatusLong, 0);
    EXPECT_EQ(ImageBytes(s).size(), kPixels * kLines);
}

TEST_F(EmulatedJob, FailedReserveBeforeTheSecondSheetEndsTheJobInThePipe)
{
    Open("device serial=PVX1\nsheets count=2 sides=simplex\nfault cover_open sheet=2\n");
    ASSERT_TRUE(Start(Request(1, kPixels, kLines)));
    Sheet();
    const std::vector<Packet> s = Sheet();
    ASSERT_EQ(Types(s), "0 3 4");
    EXPECT_EQ(s[0].h.dwSize, 0u);
    EXPECT_EQ(s[0].h.lStatusLong, -MOKU_ADF_COVER_OPEN);
    EXPECT_EQ(s[2].h.blJobFinished, 1);
}

// Duplex transfer mode 0: both sides in one read; the rear bytes follow in the rear pipe
// without headers.
TEST_F(EmulatedJob, DuplexBothBuffersJobCarriesTheRearBytesInTheRearPipe)
{
    Open("device serial=PVX1 duplex_mode=0\nsheets count=1 sides=duplex salt=9\n");
    ASSERT_TRUE(Start(Request(4, kPixels, kLines)));
    EXPECT_EQ(pItem->bThreadPlan, 4);
    ASSERT_NE(pItem->pRearIOPipe, nullptr);
    EXPECT_EQ(pItem->pRearReadPipe, pItem->pRearIOPipe);
    const std::vector<Packet> s = Sheet(true);
    ASSERT_EQ(Types(s), "0 3 4");
    EXPECT_EQ(ImageBytes(s), PatternSide(9, kPixels, kLines, 8, 1, 0));
    EXPECT_EQ(ImageBytes(s, true), PatternSide(9, kPixels, kLines, 8, 1, 1));
    EXPECT_EQ(Join(Commands()), "E6/2 A8/0069 A8/0069 E8 A8/00A0 E4 A8/00B2 AA/0095 AA/0096 A8/0060 A8/0061 AA/0082 "
                                "AA/0081 AA/0081 AA/0081 A8/009B A8/009B E6/0 A8/0000 A8/0000 E7/0 E8");
    EXPECT_EQ(s.back().h.blJobFinished, 1);
}

// Duplex transfer modes 6 and 7 switch sides at end marks (7 also alternates transfers):
// each side's packets go to its own pipe, and both pipes end the job.
class SideSwitchingJob : public EmulatedJob, public testing::WithParamInterface<int> {};

TEST_P(SideSwitchingJob, WritesEachSideToItsOwnPipe)
{
    Open("device serial=PVX1 duplex_mode=" + std::to_string(GetParam()) +
         "\nsheets count=1 sides=duplex length=10 salt=4\n");
    ASSERT_TRUE(Start(Request(4, kPixels, kLines)));
    EXPECT_EQ(pItem->bThreadPlan, 4);
    const std::vector<Packet> front = Sheet();
    std::vector<Packet> rear;
    do {
        Packet p;
        pItem->pRearIOPipe->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(&p.h));
        p.payload.resize(p.h.dwSize);
        if (p.h.dwSize) pItem->pRearIOPipe->Read(p.h.dwSize, p.payload.data());
        rear.push_back(p);
    } while (rear.back().h.dwType != PIPE_PACKET_RELEASE);
    EXPECT_EQ(ImageBytes(front), PatternSide(4, kPixels, 10, 8, 1, 0));
    EXPECT_EQ(ImageBytes(rear), PatternSide(4, kPixels, 10, 8, 1, 1));
    EXPECT_EQ(Types(front).substr(Types(front).size() - 5), "6 3 4");
    EXPECT_EQ(Types(rear).substr(Types(rear).size() - 5), "6 3 4");
    EXPECT_EQ(front.back().h.blJobFinished, 1);
    EXPECT_EQ(rear.back().h.blJobFinished, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SideSwitchingJob, testing::Values(6, 7),
                         [](const testing::TestParamInfo<int>& i) { return "mode" + std::to_string(i.param); });

// Duplex transfer mode 1: one interleaved stream, pages counted per sheet, so a job of
// three pages reads two sheets.
TEST_F(EmulatedJob, InterleavedDuplexJobStopsAtItsPageCountInSheets)
{
    Open("device serial=PVX1 duplex_mode=1 demux=4\nsheets count=4 sides=duplex salt=2\n");
    SCANPARAMETER_VER200 request = Request(4, kPixels, kLines);
    request.JobPages = 3;
    ASSERT_TRUE(Start(request));
    EXPECT_EQ(pItem->bThreadPlan, 6);
    EXPECT_EQ(pItem->dwDeMuxDuplexUnit, 4 * kPixels);
    const std::vector<Packet> s1 = Sheet(true);
    const std::vector<Packet> s2 = Sheet(true);
    EXPECT_EQ(ImageBytes(s1), PatternSide(2, kPixels, kLines, 8, 1, 0));
    EXPECT_EQ(ImageBytes(s1, true), PatternSide(2, kPixels, kLines, 8, 1, 1));
    EXPECT_EQ(ImageBytes(s2, true), PatternSide(2, kPixels, kLines, 8, 2, 1));
    EXPECT_EQ(s1.back().h.blJobFinished, 0);
    EXPECT_EQ(s2.back().h.blJobFinished, 1) << "till max scan count";
    const std::vector<std::string> c = Commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), "E6/0"), 2);
}

// Duplex transfer modes 1 to 3 with a unit of 3 lines that does not divide the sheets:
// the last unit of each side is short (mode 3 pads the front's to a whole unit; in mode 2
// the next sheet begins in the transfer that ends a page), and both sides reach the read
// pipes whole, whether the sheet ends by size or with end of page.
struct InterleavedCase {
    int nMode;
    DWORD dwSheetLines;  // kLines: the window's length, no end mark
};

class InterleavedDuplexJob : public EmulatedJob, public testing::WithParamInterface<InterleavedCase> {};

TEST_P(InterleavedDuplexJob, SplitsEverySheetIntoWholeSides)
{
    const InterleavedCase& c = GetParam();
    Open("device serial=PVX1 duplex_mode=" + std::to_string(c.nMode) + " demux=3\nsheets count=2 sides=duplex salt=7" +
         (c.dwSheetLines == kLines ? std::string() : " length=" + std::to_string(c.dwSheetLines)) + "\n");
    ASSERT_TRUE(Start(Request(4, kPixels, kLines)));
    ASSERT_EQ(pItem->dwDeMuxDuplexUnit, 3 * kPixels);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        SCOPED_TRACE(sheet);
        const std::vector<Packet> s = Sheet(true);
        EXPECT_EQ(ImageBytes(s), PatternSide(7, kPixels, c.dwSheetLines, 8, sheet, 0)) << Types(s);
        EXPECT_EQ(ImageBytes(s, true), PatternSide(7, kPixels, c.dwSheetLines, 8, sheet, 1)) << Types(s);
        EXPECT_EQ(s.back().h.blJobFinished, sheet == 2 ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, InterleavedDuplexJob,
                         testing::Values(InterleavedCase{1, kLines}, InterleavedCase{1, 29}, InterleavedCase{2, kLines},
                                         InterleavedCase{2, 29}, InterleavedCase{3, kLines}, InterleavedCase{3, 29}),
                         [](const testing::TestParamInfo<InterleavedCase>& i) {
                             return "mode" + std::to_string(i.param.nMode) +
                                    (i.param.dwSheetLines == kLines ? "_full" : "_short");
                         });

// Duplex transfer mode 5: front and rear are pages of their own, and the unit is
// released, and the feeder checked, only after the rear page.
TEST_F(EmulatedJob, SeparatePagesDuplexReleasesOnlyAfterTheRearPage)
{
    Open("device serial=PVX1 duplex_mode=5\nsheets count=1 sides=duplex salt=6\n");
    ASSERT_TRUE(Start(Request(4, kPixels, kLines)));
    EXPECT_EQ(pItem->bThreadPlan, 0) << "no rear pipes: the rear is a page of the front pipe";
    const std::vector<Packet> front = Sheet();
    const std::vector<Packet> rear = Sheet();
    EXPECT_EQ(ImageBytes(front), PatternSide(6, kPixels, kLines, 8, 1, 0));
    EXPECT_EQ(ImageBytes(rear), PatternSide(6, kPixels, kLines, 8, 1, 1));
    EXPECT_EQ(front.back().h.blJobFinished, 0);
    EXPECT_EQ(rear.back().h.blJobFinished, 1);
    const std::string log = Join(Commands());
    const size_t reserve = log.find("E6/0");
    ASSERT_NE(reserve, std::string::npos);
    EXPECT_EQ(log.substr(reserve), "E6/0 A8/0000 A8/0000 E7/0 E8") << log;
}

// With the page-mode feature of the model and without it: a sheet is fed only for a page
// that was asked for.
class PageModeJob : public EmulatedJob, public testing::WithParamInterface<bool> {};

TEST_P(PageModeJob, ReadsOneSheetPerReleaseAndACancelWhileWaitingEndsTheJob)
{
    Open("device serial=PVX1\nsheets count=3 sides=simplex\n");
    if (!GetParam()) pItem->pScanner->pFeatureBitmap[60 / 8] &= static_cast<BYTE>(~(1u << (60 % 8)));
    ASSERT_EQ(pItem->pScanner->GetFeature(60), GetParam());
    SCANPARAMETER_VER200 request = Request(1, kPixels, kLines);
    request.CtrlMode |= 0x1;
    ASSERT_TRUE(Start(request));
    Sheet();
    WaitFor(pItem->blIOThreadWaiting);
    ASSERT_TRUE(pItem->blIOThreadWaiting) << "the thread waits for the next QVStartScan";
    auto reserves = [] {
        const std::vector<std::string> c = Commands();
        return std::count(c.begin(), c.end(), "E6/0");
    };
    EXPECT_EQ(reserves(), 1);
    ReleasePageModeWait(pItem);
    const std::vector<Packet> second = Sheet();
    EXPECT_EQ(second.back().h.blJobFinished, 0);
    EXPECT_EQ(reserves(), 2);

    WaitFor(pItem->blIOThreadWaiting);
    EnterQvCriticalSection(&pItem->csCancel);
    pItem->blCancel = 1;
    LeaveQvCriticalSection(&pItem->csCancel);
    ReleasePageModeWait(pItem);
    const Packet end = Next();
    EXPECT_EQ(end.h.dwType, PIPE_PACKET_RELEASE);
    EXPECT_EQ(end.h.blJobFinished, 1);
    EXPECT_EQ(end.h.lStatusLong, 0);
    EXPECT_EQ(end.h.bADFStatus, 0);
    EXPECT_EQ(reserves(), 2);
}

// A cancel that lands just after a page start released the waiting I/O thread: the
// thread meets the cancel first and ends the job with the finishing release packet alone,
// which the new page's delivery reads as part of its page. The page end that follows must
// still end (the I/O thread's pipes are closed once it is gone) instead of waiting for a
// packet nobody will write.
TEST_F(EmulatedJob, PageEndAfterTheDeliveryTookTheJobsEndDoesNotWait)
{
    Open("device serial=PVX1\nsheets count=3 sides=simplex\n");
    SCANPARAMETER_VER200 request = Request(1, kPixels, kLines);
    request.CtrlMode |= 0x1;
    ASSERT_TRUE(Start(request));
    Sheet();
    WaitFor(pItem->blIOThreadWaiting);
    ASSERT_TRUE(pItem->blIOThreadWaiting);

    StartPage(pItem);
    ++pItem->dwPageCount;
    EnterQvCriticalSection(&pItem->csCancel);
    pItem->blCancel = 1;
    LeaveQvCriticalSection(&pItem->csCancel);
    ReleasePageModeWait(pItem);
    WaitFor(pItem->blIOThreadEnded);
    ASSERT_TRUE(pItem->blIOThreadEnded);
    std::vector<BYTE> buffer(kPixels * kLines);
    READSCAN_PARAM read{};
    read.pBuffer = buffer.data();
    read.dwBufferSize = static_cast<DWORD>(buffer.size());
    ReadScanInternal(pItem, &read);
    EXPECT_EQ(pItem->pFrontReadPipe->DataSize(), 0) << "the delivery took the finishing packet";

    auto end = std::async(std::launch::async, [this] { return EndPage(pItem); });
    if (end.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the page end waits on a pipe whose writer is gone";
        pItem->pFrontReadPipe->Close();
    }
    end.get();
    EXPECT_EQ(pItem->blJobStarted, 0u);
    EXPECT_EQ(pItem->blScanning, 0u);
    EndJob(pItem);
}

INSTANTIATE_TEST_SUITE_P(Models, PageModeJob, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithPageModeFeature" : "WithoutPageModeFeature";
                         });

// Job start refusals: each leaves its status and starts no thread.
struct RefusalCase {
    const char* name;
    const char* profile;
    long lStatus;
    const char* lastCommands;  // the end of the command log
};

class StartRefusal : public EmulatedJob, public testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusal, FailsWithItsStatusBeforeAnyWindow)
{
    const RefusalCase& c = GetParam();
    Open(c.profile);
    EXPECT_FALSE(Start(Request(1, kPixels, kLines)));
    EXPECT_EQ(pItem->lStatusCode, c.lStatus);
    EXPECT_EQ(pItem->blScanning, 0u);
    EXPECT_FALSE(IsValidQvThread(pItem->hIOThread));
    const std::string log = Join(Commands());
    EXPECT_EQ(log.find("E4"), std::string::npos) << log;
    const std::string tail = c.lastCommands;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail) << log;
    EndJob(pItem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusal,
    testing::Values(RefusalCase{"empty_feeder", "device serial=PVX1\n", -MOKU_NO_PAPER_IN_ADF, "E8"},
                    RefusalCase{"lamp_warming", "device serial=PVX1 lamp=warm\nsheets count=1\n",
                                -MOKU_SCANNER_WARM_UP, "E8 A8/00A0"},
                    RefusalCase{"lamp_off_switched_on", "device serial=PVX1 lamp=off\ninquiry 88=0x20\nsheets count=1\n",
                                QV_STATUS_LAMP_OFF, "A8/00A0 AA/00A0"},
                    RefusalCase{"lamp_off", "device serial=PVX1 lamp=off\nsheets count=1\n", QV_STATUS_LAMP_OFF,
                                "E8 A8/00A0"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace jobs
