// A scanner that stops answering, with nobody to cancel: the driver gives the silent device
// up after its silence bound (shortened here through the environment), fails what waited
// on it, and resets the device before its next use.
#include <cstdlib>

#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/driver/pipeline/delivery/caller_session.h"

namespace delivery {
namespace {

constexpr const char* kSheets = "sheets count=4 sides=duplex front=pattern rear=pattern\n";

class EmulatedSilence : public testing::Test {
protected:
    void SetUp() override
    {
        // The emulator ends no wait of its own; the driver reads its bound once, at its
        // first transfer.
        setenv("PELVOX_EMULATOR_TIMEOUT_MS", "900000", 1);
        setenv("PELVOX_ADV_SILENCE_MS", "1500", 1);
    }

    // One page of the job, bounded by a minute: its start result lands in *plStart.
    bool ScanPageAtAll(Page* pPage, long* plStart)
    {
        long lStop = 0;
        return ReturnsAtAll([&] { return s.ScanPage(0, pPage, &lStop); }, plStart);
    }

    // After a failed job: the next one on the same open device scans a whole page, from a
    // device that was reset first.
    void ExpectNextJobScans()
    {
        long lEnd = -1;
        ASSERT_TRUE(ReturnsAtAll([this] { return s.StopJob(); }, &lEnd)) << "the job's end waits";
        ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
        ASSERT_EQ(s.StartJob(), 0);
        Page page;
        long lStart = -1;
        ASSERT_TRUE(ScanPageAtAll(&page, &lStart));
        EXPECT_EQ(lStart, 0);
        EXPECT_TRUE(page.blEnded);
        EXPECT_EQ(page.bytes.size(), 400u * 300u);
        EXPECT_NE(emu::Log().find("usb-reset"), std::string::npos) << emu::Log();
        EXPECT_EQ(s.StopJob(), 0);
        s.Close();
    }

    CallerSession s;
};

TEST_F(EmulatedSilence, ScannerSilentMidPageEndsThePageWithAnError)
{
    ASSERT_TRUE(s.Open(std::string("device serial=PVXSILENT\n") + kSheets +
                       "fault hang at=read code=0x0000 sheet=2\n"));
    ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    for (int nPage = 1; nPage <= 2; ++nPage) {
        Page page;
        long lStart = -1;
        ASSERT_TRUE(ScanPageAtAll(&page, &lStart)) << nPage;
        EXPECT_EQ(lStart, 0);
        EXPECT_EQ(page.bytes.size(), 400u * 300u) << nPage;
    }
    Page page;
    long lStart = -1;
    ASSERT_TRUE(ScanPageAtAll(&page, &lStart)) << "the page waits for the silent scanner";
    ASSERT_TRUE(page.blEnded);
    ASSERT_FALSE(page.codes.empty());
    EXPECT_EQ(page.codes.back(), -MOKU_SYSTEM_ERROR);
    ExpectNextJobScans();
}

TEST_F(EmulatedSilence, CommandTheScannerDoesNotTakeIsNotSentAgain)
{
    // The sheet pick's command block is never taken: its control transfer times out.
    ASSERT_TRUE(s.Open(std::string("device serial=PVXDEAF\n") + kSheets +
                       "fault usb error=timeout endpoint=control at=reserve\n"));
    ASSERT_EQ(s.SetParameter(Request(4, 400, 300, 8)), 0);
    ASSERT_EQ(s.StartJob(), 0);
    Page page;
    long lStart = -1;
    ASSERT_TRUE(ScanPageAtAll(&page, &lStart)) << "the command waits for the scanner";
    EXPECT_TRUE(lStart != 0 || (page.blEnded && !page.codes.empty() && page.codes.back() != -MOKU_END_OF_PAGE));
    ExpectNextJobScans();
    // Nothing more went to the scanner between the lost command and the reset.
    const std::string log = emu::Log();
    const size_t lost = log.find("usb-fault endpoint=control");
    ASSERT_NE(lost, std::string::npos) << log;
    const size_t reset = log.find("usb-reset", lost);
    ASSERT_NE(reset, std::string::npos) << log;
    EXPECT_EQ(log.substr(lost, reset - lost).find(" cmd="), std::string::npos) << log.substr(lost, reset - lost);
}

struct OpenCase {
    const char* szName;
    const char* szFault;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.szName; }

class EmulatedSilentOpen : public EmulatedSilence, public testing::WithParamInterface<OpenCase> {};

TEST_P(EmulatedSilentOpen, OpenFailsAndTheNextOpenSucceeds)
{
    s.qv = DriverCalls();
    ASSERT_NE(s.qv, nullptr);
    ASSERT_TRUE(emu::LoadProfile(std::string("device serial=PVXOPEN\n") + kSheets + GetParam().szFault + "\n"));
    ASSERT_EQ(s.qv->InitializeDriver(kCallerId), 0);
    long lOpen = 0;
    ASSERT_TRUE(ReturnsAtAll([this] { return s.qv->InitializeDevice(kCallerId, nullptr, &s.dwHandle); }, &lOpen))
        << "the open waits for the silent scanner";
    EXPECT_EQ(lOpen, -MOKU_SYSTEM_ERROR);
    EXPECT_NE(emu::Log().find("usb-reset"), std::string::npos) << emu::Log();
    ASSERT_EQ(s.qv->InitializeDevice(kCallerId, nullptr, &s.dwHandle), 0);
    void* pAbility = nullptr;
    ASSERT_EQ(s.qv->GetDeviceAbility(kCallerId, &s.dwHandle, &pAbility), 0);
    s.qv->MemFree(kCallerId, pAbility);
    ExpectNextJobScans();
}

INSTANTIATE_TEST_SUITE_P(Faults, EmulatedSilentOpen,
                         testing::Values(OpenCase{"Hang", "fault hang at=read after=1"},
                                         OpenCase{"ShortAnswer", "fault short bytes=7 at=read after=1"}),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.szName); });

}  // namespace
}  // namespace delivery
