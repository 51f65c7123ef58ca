// sane_cancel from a second thread while the first scans, through the SANE entry points
// of the backend with the real driver library on the emulated scanner: every scan call
// ends, the stop leaves no thread of the job behind, and the next start scans a new job.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

class CancelFromAnotherThread : public EmulatedBackend {
protected:
    void SetUp() override
    {
        EmulatedBackend::SetUp();
        if (HasFatalFailure())
            return;
        // Each image read takes 20 ms, so that a page is long enough to be cancelled in.
        ASSERT_EQ(OpenFirst("device serial=PVXCANCEL bus=1 address=5 delay_us=20000\n"
                            "sheets count=400 sides=duplex front=pattern rear=pattern\n"),
                  SANE_STATUS_GOOD);
        h_ = handle_;
        SetScanSettings(h_, "Gray", "ADF Duplex", 200, 50, 40);
        SANE_Parameters p{};
        ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &p), SANE_STATUS_GOOD);
        pageBytes_ = size_t(p.bytes_per_line) * p.lines;
    }

    // Reads a page to its end; the bytes read and how the reading ended.
    SANE_Status ReadPage(size_t* bytes)
    {
        std::vector<SANE_Byte> buffer(4096);
        *bytes = 0;
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status st =
                sane_pelvox_adv_read(h_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
            if (st != SANE_STATUS_GOOD)
                return st;
            *bytes += static_cast<size_t>(length);
        }
    }

    SANE_Handle h_ = nullptr;  // the open scanner (handle_), closed by the fixture
    size_t pageBytes_ = 0;
};

// A cancel at a random moment of a batch ends the start or read it lands in with
// SANE_STATUS_CANCELLED (one that lands between two calls stops the job itself, and
// the next call finds it ended); every page read before it is whole, and once the job
// is stopped no thread of it is left.
TEST_F(CancelFromAnotherThread, EndsTheScanCallItLandsIn)
{
    const int threadsOpen = ThreadCount();
    std::mt19937 random(20261213);
    int cancelledCalls = 0;
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        const auto delay = std::chrono::milliseconds(random() % 400);
        std::atomic<bool> cancelReturned{false};
        std::thread canceller([this, delay, &cancelReturned] {
            std::this_thread::sleep_for(delay);
            sane_pelvox_adv_cancel(h_);
            cancelReturned = true;
        });
        SANE_Status ended = SANE_STATUS_GOOD;
        while (ended == SANE_STATUS_GOOD && !cancelReturned) {
            ended = sane_pelvox_adv_start(h_);
            if (ended != SANE_STATUS_GOOD)
                break;
            size_t bytes = 0;
            ended = ReadPage(&bytes);
            if (ended == SANE_STATUS_EOF) {
                EXPECT_EQ(bytes, pageBytes_);
                ended = SANE_STATUS_GOOD;
            }
        }
        canceller.join();
        cancelledCalls += ended == SANE_STATUS_CANCELLED;
        EXPECT_TRUE(ended == SANE_STATUS_CANCELLED || ended == SANE_STATUS_GOOD) << get_error_string(ended);
        sane_pelvox_adv_cancel(h_);
        EXPECT_EQ(ThreadCount(), threadsOpen);
    }
    EXPECT_GT(cancelledCalls, 0);

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD) << "a new job after the cancels";
    size_t bytes = 0;
    EXPECT_EQ(ReadPage(&bytes), SANE_STATUS_EOF);
    EXPECT_EQ(bytes, pageBytes_);
    sane_pelvox_adv_cancel(h_);
    EXPECT_EQ(ThreadCount(), threadsOpen);
}

}  // namespace
