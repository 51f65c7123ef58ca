// A caller that ends the driver in the middle of a feeder job, with no stop of the page or
// the job: QVTerminateDriver cancels and ends the job itself, so it returns, and the
// caller's call-back never runs after it has returned. Page by page the I/O thread then
// waits for the next page start; otherwise it reads the next sheets ahead.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/driver/pipeline/delivery/caller_session.h"

namespace delivery {
namespace {

std::atomic<int> gnDeliveries{0};
std::atomic<bool> gblTerminated{false};
std::atomic<int> gnLateDeliveries{0};

long CountDelivery(DWORD, void*, BYTE*, DWORD, long, long, STATUSLIST_VER200*)
{
    if (gblTerminated.load()) ++gnLateDeliveries;
    ++gnDeliveries;
    return 0;
}

bool DeliveriesReach(int nCount)
{
    for (int i = 0; i < 600; ++i) {
        if (gnDeliveries.load() >= nCount) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(EmulatedTerminate, EndingTheDriverMidJobEndsTheJob)
{
    struct Case {
        const char* pszName;
        WORD wCtrlMode;
        long lBlockSize;
        int nDeliveries;  // deliveries before the driver is ended
    };
    const Case cases[] = {
        {"page by page, page 1 delivered", 0x3, 0, 1},
        {"page by page, inside page 1", 0x3, 160000, 3},
        {"reading ahead, page 1 delivered", 0x2, 0, 1},
        {"reading ahead, inside page 1", 0x2, 160000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        gnDeliveries = 0;
        gnLateDeliveries = 0;
        gblTerminated = false;
        CallerSession s;
        // Sheets large enough that reading ahead fills the job's pipes before the last one.
        ASSERT_TRUE(s.Open("device serial=PVXTERM\nsheets count=10 sides=simplex front=pattern length=3300\n"));
        SCANPARAMETER_VER200 request = Request(1, 2400, 3300, 8);
        request.CtrlMode = c.wCtrlMode;
        ASSERT_EQ(s.SetParameter(request), 0);
        ASSERT_EQ(s.StartJob(), 0);
        ASSERT_EQ(s.qv->StartScan(kCallerId, &s.dwHandle, &CountDelivery, c.lBlockSize), 0);
        ASSERT_TRUE(DeliveriesReach(c.nDeliveries));

        long lResult = -1;
        ASSERT_TRUE(ReturnsAtAll(
            [&s] {
                const long l = s.qv->TerminateDriver(kCallerId);
                gblTerminated = true;
                return l;
            },
            &lResult))
            << "QVTerminateDriver waits for the running job";
        EXPECT_EQ(lResult, 0);
        // A thread of the job left running would deliver soon after.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(gnLateDeliveries.load(), 0);
        auto* pSheetsLeft = emu::Find<int(const char*)>("pelvox_emulator_sheets_left");
        ASSERT_NE(pSheetsLeft, nullptr);
        EXPECT_GT(pSheetsLeft("PVXTERM"), 0) << "the job ended before the test ended the driver";
    }
}

}  // namespace
}  // namespace delivery
