// Two front-end threads opening at the same moment. The backend serves one scanner at a
// time: one open gets it, the other hears "Device busy", and the winner scans the very
// page it scans alone.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "backend/options/option_table.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/emulator/emulator_control.h"

namespace {

// A scanner of each emulated model, a sheet each; the pages differ by their salt.
const std::string kBothModels =
    "device serial=LIMA bus=1 address=2\n"
    "sheets count=1 sides=simplex front=pattern salt=5\n"
    "device serial=CHARLIE vid=" CHARLIE_VID " pid=" CHARLIE_PID " bus=1 address=3\n"
    "sheets count=1 sides=simplex front=pattern salt=9\n";
const char* const kNames[2] = {"libusb:001:002", "libusb:001:003"};

constexpr int kRounds = 8;
constexpr int kCyclesEach = 6;

struct OpenResult {
    SANE_Status status = SANE_STATUS_INVAL;
    SANE_Handle handle = nullptr;
};

// Runs body(0) on this thread and body(1) on another, both let go at one moment.
template <typename Body>
void RunBothAtOnce(Body body)
{
    pthread_barrier_t gate;
    pthread_barrier_init(&gate, nullptr, 2);
    std::thread other([&] {
        pthread_barrier_wait(&gate);
        body(1);
    });
    pthread_barrier_wait(&gate);
    body(0);
    other.join();
    pthread_barrier_destroy(&gate);
}

class OpenRace : public EmulatedBackend {
protected:
    // Both scanners anew, with their sheet in the feeder, listed.
    void FreshBus()
    {
        ASSERT_TRUE(pelvox::emulator_control::LoadProfile(kBothModels));
        const SANE_Device** list = nullptr;
        ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
    }

    // A small gray page of the open scanner h.
    std::vector<SANE_Byte> ScanPage(SANE_Handle h)
    {
        handle_ = h;
        SetString(OPT_SOURCE, "ADF Front");
        SetString(OPT_MODE, "Gray");
        SetWord(OPT_RESOLUTION, 200);
        SetWord(OPT_BR_X, SANE_FIX(30));
        SetWord(OPT_BR_Y, SANE_FIX(20));
        std::vector<SANE_Byte> page;
        EXPECT_EQ(sane_pelvox_adv_start(h), SANE_STATUS_GOOD);
        EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF);
        sane_pelvox_adv_close(h);
        handle_ = nullptr;
        return page;
    }

    // The page each scanner gives when it is the only one opened.
    void ScanEachAlone()
    {
        for (int i = 0; i < 2; ++i) {
            FreshBus();
            SANE_Handle h = nullptr;
            ASSERT_EQ(sane_pelvox_adv_open(kNames[i], &h), SANE_STATUS_GOOD) << kNames[i];
            alone_[i] = ScanPage(h);
            ASSERT_FALSE(alone_[i].empty()) << kNames[i];
        }
        ASSERT_NE(alone_[0], alone_[1]);
    }

    std::vector<SANE_Byte> alone_[2];
};

TEST_F(OpenRace, OneOfTwoOpensAtOnceGetsTheScannerTheOtherIsBusy)
{
    ScanEachAlone();
    for (int round = 0; round < kRounds; ++round) {
        FreshBus();
        OpenResult r[2];
        RunBothAtOnce([&](int i) { r[i].status = sane_pelvox_adv_open(kNames[i], &r[i].handle); });
        const int winner = r[0].status == SANE_STATUS_GOOD ? 0 : 1;
        const int loser = 1 - winner;
        EXPECT_EQ(r[winner].status, SANE_STATUS_GOOD) << "round " << round;
        EXPECT_EQ(r[loser].status, SANE_STATUS_DEVICE_BUSY) << "round " << round;
        EXPECT_EQ(r[loser].handle, nullptr) << "round " << round;
        if (r[loser].status == SANE_STATUS_GOOD)
            sane_pelvox_adv_close(r[loser].handle);
        if (r[winner].status != SANE_STATUS_GOOD)
            continue;
        EXPECT_EQ(ScanPage(r[winner].handle), alone_[winner]) << "round " << round << ", " << kNames[winner];
    }
}

// Each thread opens and closes its scanner over and over while the other does the same:
// an open answers the scanner or "Device busy", never anything else, and afterwards both
// scanners open and scan as they did alone.
TEST_F(OpenRace, OpensAndClosesInTwoThreadsLeaveBothScannersWhole)
{
    ScanEachAlone();
    FreshBus();
    std::vector<SANE_Status> statuses[2];
    RunBothAtOnce([&](int i) {
        for (int cycle = 0; cycle < kCyclesEach; ++cycle) {
            SANE_Handle h = nullptr;
            const SANE_Status st = sane_pelvox_adv_open(kNames[i], &h);
            statuses[i].push_back(st);
            if (st == SANE_STATUS_GOOD)
                sane_pelvox_adv_close(h);
        }
    });
    for (int i = 0; i < 2; ++i)
        for (SANE_Status st : statuses[i])
            EXPECT_TRUE(st == SANE_STATUS_GOOD || st == SANE_STATUS_DEVICE_BUSY)
                << kNames[i] << ": status " << st;
    for (int i = 0; i < 2; ++i) {
        FreshBus();
        SANE_Handle h = nullptr;
        ASSERT_EQ(sane_pelvox_adv_open(kNames[i], &h), SANE_STATUS_GOOD) << kNames[i];
        EXPECT_EQ(ScanPage(h), alone_[i]) << kNames[i];
    }
}

}  // namespace
