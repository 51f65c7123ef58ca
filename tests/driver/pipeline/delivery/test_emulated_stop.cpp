// A scanner that stops answering in the middle of a job, through the whole driver on the
// emulated scanner: a cancel ends the transfer the I/O thread waits in, so that the stop
// returns and the job ends, and the next job on the same open device scans again.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/driver/pipeline/delivery/caller_session.h"

namespace delivery {
namespace {

TEST(EmulatedStop, CancelEndsTheReadOfAScannerThatNoLongerAnswers)
{
    // The emulator ends no wait of its own: the hung read lasts until the driver ends it.
    setenv("PELVOX_EMULATOR_TIMEOUT_MS", "900000", 1);
    CallerSession s;
    ASSERT_TRUE(s.Open("device serial=PVXHUNG\nsheets count=4 sides=duplex front=pattern rear=pattern\n"
                       "fault hang at=read code=0x0000 sheet=2\n"));
    // A line of an earlier test must not pass for this test's hang.
    emu::ClearLog();
    ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    for (int nPage = 1; nPage <= 2; ++nPage) {
        Page page;
        long lStop = 0;
        ASSERT_EQ(s.ScanPage(0, &page, &lStop), 0);
        EXPECT_TRUE(page.blEnded) << nPage;
        EXPECT_EQ(page.bytes.size(), 400u * 300u) << nPage;
    }

    ASSERT_EQ(s.qv->StartScan(kCallerId, &s.dwHandle, [](DWORD, void*, BYTE*, DWORD, long, long,
                                                        STATUSLIST_VER200*) -> long { return 0; },
                              0),
              0);
    ASSERT_TRUE(LogShows("hang")) << emu::Log();
    long lStop = 0;
    ASSERT_TRUE(ReturnsAtAll([&s] { return s.qv->StopScan(kCallerId, &s.dwHandle, 1); }, &lStop))
        << "the stop waits for the hung read";
    long lStopJob = -1;
    ASSERT_TRUE(ReturnsAtAll([&s] { return s.StopJob(); }, &lStopJob));
    EXPECT_EQ(lStopJob, 0);

    // The device is reset and opened again by the next job's first command.
    ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    Page page;
    ASSERT_EQ(s.ScanPage(0, &page, &lStop), 0);
    EXPECT_TRUE(page.blEnded);
    EXPECT_EQ(page.bytes.size(), 400u * 300u);
    EXPECT_NE(emu::Log().find("usb-reset"), std::string::npos);
    EXPECT_EQ(s.StopJob(), 0);
    s.Close();
}

// The job start checks the feeder before any page has started: a cancel from another
// thread must end that wait too, so the start returns with the job ended. The cancel
// comes at a known moment of the job start: the scanner is held (the emulator's pause)
// on the job start's first command or on the media check's command until the cancel
// has returned, or the media check already waits on the silent scanner.
TEST(EmulatedStop, CancelEndsAHungMediaCheckOfTheJobStart)
{
    setenv("PELVOX_EMULATOR_TIMEOUT_MS", "900000", 1);
    struct Moment {
        const char* pszName;
        const char* pszPause;  // the command held until the cancel has returned; null for none
        const char* pszLogged;  // what the exchange log shows once the moment has come
    };
    const Moment moments[] = {
        {"the job start's first command", "cmd=0xE6", "cmd=E6 pause"},
        {"the media check's command", "at=media", "cmd=E8 pause"},
        {"the media check's wait", nullptr, "cmd=E8 hang"},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.pszName);
        const std::string go = ::testing::TempDir() + "pvx_hung_start_go";
        std::remove(go.c_str());
        std::string profile = "device serial=PVXHUNGSTART\nsheets count=2 sides=duplex front=pattern rear=pattern\n"
                              "fault hang at=media\n";
        if (m.pszPause) profile += std::string("fault pause ") + m.pszPause + " until=" + go + "\n";
        CallerSession s;
        ASSERT_TRUE(s.Open(profile));
        ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
        ASSERT_EQ(s.StartJob(), 0);
        emu::ClearLog();
        long lStart = 0;
        std::thread starter([&s, &lStart] {
            ASSERT_TRUE(ReturnsAtAll(
                [&s] {
                    return s.qv->StartScan(kCallerId, &s.dwHandle,
                                           [](DWORD, void*, BYTE*, DWORD, long, long, STATUSLIST_VER200*) -> long {
                                               return 0;
                                           },
                                           0);
                },
                &lStart))
                << "the job start waits for the hung media check";
        });
        ASSERT_TRUE(LogShows(m.pszLogged)) << emu::Log();
        long lStop = 0;
        ASSERT_TRUE(ReturnsAtAll([&s] { return s.qv->StopScan(kCallerId, &s.dwHandle, 1); }, &lStop));
        if (m.pszPause) std::ofstream(go).put('\n');
        starter.join();
        EXPECT_NE(lStart, 0);
        EXPECT_NE(emu::Log().find("cmd=E8 hang"), std::string::npos) << "the media check was not reached";
        long lStopJob = -1;
        ASSERT_TRUE(ReturnsAtAll([&s] { return s.StopJob(); }, &lStopJob));

        // The next job on the open device scans.
        ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
        ASSERT_EQ(s.StartJob(), 0);
        Page page;
        ASSERT_EQ(s.ScanPage(0, &page, &lStop, 1), 0);
        EXPECT_TRUE(page.blEnded);
        EXPECT_EQ(page.bytes.size(), 400u * 300u);
        EXPECT_EQ(s.StopJob(), 0);
        s.Close();
        std::remove(go.c_str());
    }
}

}  // namespace
}  // namespace delivery
