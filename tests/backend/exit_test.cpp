// sane_exit with the scanner still open in the middle of a feeder job, as the SANE
// standard allows a front end to call it: it closes the scanner, ending the job, and
// returns; no thread of the job is left to call back into freed records.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "backend/backend_globals.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

class ExitMidJob : public EmulatedBackend {};

TEST_F(ExitMidJob, ClosesTheOpenScannerAndReturns)
{
    ASSERT_EQ(OpenFirst("device serial=PVXEXIT bus=1 address=5\n"
                        "sheets count=10 sides=duplex front=pattern rear=pattern\n"),
              SANE_STATUS_GOOD);
    SetScanSettings(handle_, "Gray", "ADF Duplex", 200, 50, 40);
    ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> buffer(4096);
    SANE_Status st = SANE_STATUS_GOOD;
    while (st == SANE_STATUS_GOOD) {
        SANE_Int length = 0;
        st = sane_pelvox_adv_read(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
    }
    ASSERT_EQ(st, SANE_STATUS_EOF);

    // No sane_cancel, no sane_close: the handle is the exit's to close.
    handle_ = nullptr;
    auto exit = std::make_shared<std::packaged_task<void()>>([] { sane_pelvox_adv_exit(); });
    std::future<void> done = exit->get_future();
    std::thread caller([exit] { (*exit)(); });
    const bool returned = done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // Joined when it returned: a thread still ending as the process exits upsets the
    // leak check's stop of the world. A hung exit is left behind so the test can fail.
    if (returned)
        caller.join();
    else
        caller.detach();
    ASSERT_TRUE(returned) << "sane_exit waits for the running job";
    EXPECT_EQ(g_pCurrentScanner, nullptr) << "the open scanner was not closed";
}

}  // namespace
