// Pages through the whole driver against the emulated scanner, driven through the QV API
// as a caller would: every page arrives byte for byte in order, each fault of the scanner
// shows in the status lists, and a cancel at any moment ends the job.
#include <random>
#include <string>
#include <vector>

#include "tests/driver/pipeline/delivery/caller_session.h"
#include "tests/driver/pipeline/delivery/pattern_page.h"
#include "tests/sampling/run_seed.h"

namespace delivery {
namespace {

constexpr long long kEOP = -MOKU_END_OF_PAGE;
constexpr long long kJam = -MOKU_PAPER_JAM, kMultiFeed = -MOKU_MULTI_FEED, kSkew = -MOKU_SKEW_ERROR;

// In blocks of the caller's size, and with block size 0, where the driver hands the
// pages over from its pipes.
TEST(EmulatedDelivery, FiftyDuplexSheetsArriveWholeAndInOrder)
{
    constexpr DWORD kPixels = 400, kLines = 300;
    for (long lBlock : {32000L, 0L}) {
        SCOPED_TRACE(lBlock);
        CallerSession s;
        ASSERT_TRUE(s.Open("device serial=PVX1\nsheets count=50 sides=duplex front=pattern rear=pattern salt=5\n"));
        ASSERT_EQ(s.SetParameter(Request(4, kPixels, kLines, 8)), 0);
        ASSERT_EQ(s.StartJob(), 0);
        for (int nPage = 0; nPage < 100; ++nPage) {
            Page page;
            long lStop = 0;
            ASSERT_EQ(s.ScanPage(lBlock, &page, &lStop), 0) << "page " << nPage;
            EXPECT_EQ(lStop, 0) << "page " << nPage;
            ASSERT_EQ(page.bytes, ExpectedPage(kPixels, kLines, 8, 5, nPage / 2 + 1, nPage % 2)) << "page " << nPage;
            EXPECT_EQ(page.codes, std::vector<long long>{kEOP}) << "page " << nPage;
        }
        EXPECT_EQ(s.StopJob(), 0);
        s.Close();
    }
}

// Each fault of the scanner on the second sheet: the page it hits carries the codes
// below (messages beside data, a status at the end), QVStopScan reports a status, and
// the sheets around it arrive whole; with a block size and without one.
TEST(EmulatedDelivery, FaultsShowInTheStatusLists)
{
    constexpr long long kCover = -MOKU_ADF_COVER_OPEN;
    struct Case {
        const char* pszName;
        const char* pszFault;
        DWORD dwExtParam0;  // multifeed and skew handling of the request
        WORD wMethod;
        int nPage;  // the page the fault hits
        std::vector<long long> codes;
        long lStop;  // QVStopScan's result for that page
        int nPages;  // pages the job delivers
    };
    const char* const kFront = " sheet=2 side=front offset=50000\n";
    const Case cases[] = {
        {"jam", "fault jam", 0, 1, 2, {kJam}, kJam, 2},
        {"cover open", "fault cover_open sheet=2\n", 0, 1, 2, {kCover}, kCover, 2},
        {"multifeed reported", "fault multifeed", 0, 1, 2, {kMultiFeed, kEOP}, 0, 3},
        {"multifeed stops", "fault multifeed", 0x20, 1, 2, {kMultiFeed}, kMultiFeed, 2},
        {"multifeed duplex reported", "fault multifeed", 0, 4, 3, {kMultiFeed, kEOP}, 0, 6},
        {"multifeed duplex stops", "fault multifeed", 0x20, 4, 3, {kMultiFeed}, kMultiFeed, 3},
        {"multifeed duplex stop and eject", "fault multifeed", 0x10, 4, 3, {kMultiFeed}, kMultiFeed, 3},
        {"end of page with multifeed", "fault eop_multifeed sheet=2 side=front\n", 0, 1, 2, {kMultiFeed, kEOP}, 0, 3},
        {"skew reported", "fault skew", 0x40, 1, 2, {kSkew, kEOP}, 0, 3},
        {"skew stops", "fault skew", 0, 1, 2, {kSkew}, kSkew, 2},
    };
    for (const Case& c : cases) {
        for (long lBlock : {32000L, 0L}) {
            SCOPED_TRACE(c.pszName);
            SCOPED_TRACE(lBlock);
            CallerSession s;
            std::string fault = c.pszFault;
            if (fault.back() != '\n') fault += kFront;
            const bool blDuplex = c.wMethod == 4;
            ASSERT_TRUE(s.Open(std::string("device serial=PVX1\nsheets count=3 front=pattern rear=pattern salt=2 sides=") +
                               (blDuplex ? "duplex" : "simplex") + "\n" + fault));
            if (c.lStop != 0) s.messageCodes.clear();
            SCANPARAMETER_VER200 request = Request(c.wMethod, 400, 300, 8);
            request.ExtParam0 = c.dwExtParam0;
            ASSERT_EQ(s.SetParameter(request), 0);
            ASSERT_EQ(s.StartJob(), 0);
            int nPages = 0;
            for (;;) {
                Page page;
                long lStop = 0;
                if (s.ScanPage(lBlock, &page, &lStop) != 0) break;
                ++nPages;
                if (nPages == c.nPage) {
                    EXPECT_EQ(page.codes, c.codes);
                    EXPECT_EQ(lStop, c.lStop);
                } else {
                    EXPECT_EQ(page.codes, std::vector<long long>{kEOP}) << "page " << nPages;
                    EXPECT_EQ(page.bytes, ExpectedPage(400, 300, 8, 2, blDuplex ? (nPages + 1) / 2 : nPages,
                                                       blDuplex ? (nPages + 1) % 2 : 0))
                        << "page " << nPages;
                }
                // A page that ended with a status ends the job, as it does for the backend.
                if (page.codes != std::vector<long long>{kEOP} && c.lStop != 0) break;
            }
            EXPECT_EQ(nPages, c.nPages);
            s.StopJob();
            s.Close();
        }
    }
}

// A jam, multifeed or skew part way through the second sheet's rear, in every duplex
// transfer mode: the pages the job hands out whole are the fed sheets, and the job ends with
// the fault's code, in the list of a page the scanner did not finish (never beside an end of
// page) or in the stop of a whole page. Modes 4 to 6 send the whole front before the rear,
// so that front is the third whole page; elsewhere the front is cut short too.
class RearFault : public testing::TestWithParam<int> {};

TEST_P(RearFault, LeavesNoUnfinishedPageWhole)
{
    constexpr DWORD kPixels = 400, kLines = 300;
    const std::vector<long long> kWhole{kEOP};
    struct Fault {
        const char* pszName;
        DWORD dwExtParam0;  // multifeed detection on, skew detection off: both stop the job
        long long llCode;
        const char* pszSense;  // in the emulator's log of the read that sent it
    };
    const Fault faults[] = {{"jam", 0, kJam, "/8001 "}, {"multifeed", 0x20, kMultiFeed, "/8005 "},
                            {"skew", 0, kSkew, "/801C "}};
    const int nMode = GetParam();
    const int nWholePages = nMode >= 4 && nMode <= 6 ? 3 : 2;
    for (const Fault& f : faults) {
        for (long lBlock : {32000L, 0L}) {
            SCOPED_TRACE(testing::Message() << f.pszName << ", block " << lBlock);
            CallerSession s;
            s.messageCodes.clear();
            ASSERT_TRUE(s.Open("device serial=PVX1 duplex_mode=" + std::to_string(nMode) +
                               "\nsheets count=3 sides=duplex front=pattern rear=pattern salt=2\nfault " + f.pszName +
                               " sheet=2 side=rear offset=50000\n"));
            emu::ClearLog();
            SCANPARAMETER_VER200 request = Request(4, kPixels, kLines, 8);
            request.ExtParam0 = f.dwExtParam0;
            ASSERT_EQ(s.SetParameter(request), 0);
            ASSERT_EQ(s.StartJob(), 0);
            int nWhole = 0;
            for (;;) {
                Page page;
                long lStop = 0;
                if (s.ScanPage(lBlock, &page, &lStop) != 0) break;
                if (page.codes == kWhole) {
                    ++nWhole;
                    EXPECT_TRUE(page.bytes == ExpectedPage(kPixels, kLines, 8, 2, (nWhole + 1) / 2, (nWhole + 1) % 2))
                        << "whole page " << nWhole << " is not its sheet";
                } else {
                    EXPECT_EQ(page.codes, std::vector<long long>{f.llCode});
                }
                if (page.codes != kWhole || lStop != 0) {
                    EXPECT_EQ(lStop, f.llCode);
                    break;
                }
            }
            EXPECT_EQ(nWhole, nWholePages);
            EXPECT_NE(emu::Log().find(f.pszSense), std::string::npos) << "the emulator did not send the fault";
            s.StopJob();
            s.Close();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DuplexModes, RearFault, testing::Range(0, 8),
                         [](const testing::TestParamInfo<int>& i) { return "mode" + std::to_string(i.param); });

// A page the scanner marks as blank keeps all its data, on both sides of a duplex sheet,
// and the page that the mark ends carries the blank code beside its end of page. A page
// that fills the request's length ends by its size, before the mark's page boundary.
TEST(EmulatedDelivery, BlankPagesKeepTheirDataAndCarryTheBlankCode)
{
    constexpr DWORD kPixels = 400, kLines = 300, kShort = 200;
    const std::vector<long long> kBlank{QV_STATUS_BLANK_PAGE, kEOP};
    struct Case {
        const char* pszName;
        const char* pszDevice;  // the device line's duplex mode
        const char* pszSides;
        const char* pszFault;
        DWORD dwSheetLines;  // kLines: the sheet fills the request
        int nBlankPage;      // the page whose list carries the blank code, 0 none
    };
    const Case cases[] = {
        {"simplex", "", "simplex", "sheet=2", kShort, 2},
        {"duplex in one read, front", " duplex_mode=0", "duplex", "sheet=2", kShort, 3},
        // Both sides' headers are in the front page's pipe: a blank rear does not mark the front.
        {"duplex in one read, rear", " duplex_mode=0", "duplex", "sheet=2 side=rear", kShort, 0},
        {"duplex in one read, full length", " duplex_mode=0", "duplex", "sheet=2 count=2", kLines, 0},
        {"duplex in turns, front", " duplex_mode=7", "duplex", "sheet=2", kShort, 3},
        {"duplex in turns, rear", " duplex_mode=7", "duplex", "sheet=2 side=rear", kShort, 4},
        {"duplex in turns, full length", " duplex_mode=7", "duplex", "sheet=2 count=2", kLines, 0},
        {"duplex side by side, front", " duplex_mode=6", "duplex", "sheet=2", kShort, 3},
        {"duplex side by side, rear", " duplex_mode=6", "duplex", "sheet=2 side=rear", kShort, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CallerSession s;
        const bool blDuplex = std::string(c.pszSides) == "duplex";
        ASSERT_TRUE(s.Open(std::string("device serial=PVX1") + c.pszDevice + "\nsheets count=3 front=pattern rear=pattern" +
                           " salt=4 length=" + std::to_string(c.dwSheetLines) + " sides=" + c.pszSides +
                           "\nfault blank " + c.pszFault + "\n"));
        ASSERT_EQ(s.SetParameter(Request(blDuplex ? 4 : 1, kPixels, kLines, 8)), 0);
        ASSERT_EQ(s.StartJob(), 0);
        const int nPages = blDuplex ? 6 : 3;
        for (int nPage = 1; nPage <= nPages; ++nPage) {
            SCOPED_TRACE(nPage);
            Page page;
            long lStop = 0;
            ASSERT_EQ(s.ScanPage(0, &page, &lStop), 0);
            EXPECT_EQ(lStop, 0);
            const std::vector<BYTE> sheet = ExpectedPage(kPixels, c.dwSheetLines, 8, 4, blDuplex ? (nPage + 1) / 2 : nPage,
                                                         blDuplex ? (nPage + 1) % 2 : 0);
            ASSERT_EQ(page.bytes.size(), kPixels * kLines);
            EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), page.bytes.begin()));
            EXPECT_EQ(page.codes, nPage == c.nBlankPage ? kBlank : std::vector<long long>{kEOP});
        }
        EXPECT_EQ(s.StopJob(), 0);
        s.Close();
    }
}

// A caller that cancels at a random moment of a job (from the call-back, or by stopping
// the page with cancel), with a block size or without one, always gets its calls back;
// the job's threads, pipes and buffers are all released (the sanitizer build checks for
// leaks at exit). Page by page, the I/O thread may be waiting for the next page then.
// Each run has a random stream of its own, so that the runs split into entries that run
// side by side.
struct CancelShard {
    const char* style;
    WORD wCtrlMode;
    std::mt19937::result_type salt;
    int nFirstRun;
};

constexpr int kRuns = 200;
constexpr int kRunsPerShard = 50;

std::vector<CancelShard> CancelShards()
{
    std::vector<CancelShard> shards;
    for (const CancelShard& style : {CancelShard{"job", 0x2, 20261213, 0}, CancelShard{"page_by_page", 0x3, 20261214, 0}})
        for (int nFirst = 0; nFirst < kRuns; nFirst += kRunsPerShard)
            shards.push_back({style.style, style.wCtrlMode, style.salt, nFirst});
    return shards;
}

class CancelAtRandomPoints : public testing::TestWithParam<CancelShard> {};

TEST_P(CancelAtRandomPoints, EveryJobEnds)
{
    const CancelShard& shard = GetParam();
    for (int nRun = shard.nFirstRun; nRun < shard.nFirstRun + kRunsPerShard; ++nRun) {
        SCOPED_TRACE(nRun);
        std::mt19937 random(run_seed::For(shard.salt + static_cast<std::mt19937::result_type>(nRun)));
        CallerSession s;
        ASSERT_TRUE(s.Open("device serial=PVX1\nsheets count=4 sides=duplex front=pattern rear=pattern\n"));
        SCANPARAMETER_VER200 request = Request(4, 400, 300, 8);
        request.CtrlMode = shard.wCtrlMode;
        ASSERT_EQ(s.SetParameter(request), 0);
        ASSERT_EQ(s.StartJob(), 0);
        const long lBlock = random() % 2 ? 16000 : 0;
        const int nCancelPage = static_cast<int>(random() % 8) + 1;
        const bool blFromCallBack = random() % 2;
        if (blFromCallBack) s.results = {{static_cast<int>(random() % 30) + 1, random() % 2 ? 2L : 1L}};
        for (int nPage = 1; nPage <= 8; ++nPage) {
            Page page;
            long lStop = 0;
            const long lCtrl = !blFromCallBack && nPage == nCancelPage ? 1 : 0;
            if (s.ScanPage(lBlock, &page, &lStop, lCtrl) != 0 || lCtrl) break;
        }
        EXPECT_EQ(s.StopJob(), 0);
        s.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CancelAtRandomPoints, testing::ValuesIn(CancelShards()),
                         [](const testing::TestParamInfo<CancelShard>& info) {
                             const CancelShard& c = info.param;
                             return std::string(c.style) + "_runs_" + std::to_string(c.nFirstRun) + "_to_" +
                                    std::to_string(c.nFirstRun + kRunsPerShard - 1);
                         });

}  // namespace
}  // namespace delivery
