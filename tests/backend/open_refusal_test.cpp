// A scanner that the system will not let us use, or whose answers fall short: the user
// learns why, not that an argument was invalid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "tests/backend/backend_log.h"
#include "tests/backend/emulated_backend.h"

namespace {

struct RefusalCase {
    std::string label;
    std::string device;  // the profile's device statement
    SANE_Status status;
    bool usbError;       // libusb's own answer is the reason
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

std::string CaseName(const testing::TestParamInfo<RefusalCase>& info) { return info.param.label; }

class OpenRefusal : public EmulatedBackend, public testing::WithParamInterface<RefusalCase> {};

// The log says why as well, and never that the driver lists no such device: the scanner
// is there, and the user is not to read "scanner not found".
TEST_P(OpenRefusal, StatusSaysWhy)
{
    const RefusalCase& c = GetParam();
    SANE_Status st = SANE_STATUS_GOOD;
    const std::string log = BackendLogOf([&] { st = OpenFirst(c.device); });
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(log.find("lists no device"), std::string::npos) << log;
    if (c.usbError) {
        EXPECT_NE(log.find("UsbAccessStatus: libusb:"), std::string::npos) << log;
    }
}

// Every libusb error the emulator gives, as the device is opened and as its interface is
// claimed: no access, held by another program, out of memory, and any other failure.
std::vector<RefusalCase> UsbFailureCases()
{
    const struct {
        const char* error;
        SANE_Status status;
    } kErrors[] = {
        {"access", SANE_STATUS_ACCESS_DENIED}, {"busy", SANE_STATUS_DEVICE_BUSY},
        {"no_mem", SANE_STATUS_NO_MEM},        {"io", SANE_STATUS_IO_ERROR},
        {"pipe", SANE_STATUS_IO_ERROR},        {"timeout", SANE_STATUS_IO_ERROR},
        {"not_found", SANE_STATUS_IO_ERROR},   {"no_device", SANE_STATUS_IO_ERROR},
        {"overflow", SANE_STATUS_IO_ERROR},
    };
    std::vector<RefusalCase> cases;
    for (const char* step : {"open", "claim"})
        for (const auto& e : kErrors)
            cases.push_back({std::string(step) + "_" + e.error,
                             std::string("device serial=PVXUSB-1 ") + step + "=" + e.error + "\n",
                             e.status, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Usb, OpenRefusal, testing::ValuesIn(UsbFailureCases()), CaseName);

// A scanner that cannot be claimed keeps no other scanner of its model from being used:
// the healthy one listed after it opens, and the broken one still says why.
TEST_F(EmulatedBackend, BrokenScannerLeavesItsTwinUsable)
{
    const std::string twins = "device serial=PVXTWIN-1 claim=io\ndevice serial=PVXTWIN-2\n";
    ASSERT_EQ(OpenListed(twins, 1), SANE_STATUS_GOOD);
    sane_pelvox_adv_close(handle_);
    handle_ = nullptr;
    EXPECT_EQ(OpenListed(twins, 0), SANE_STATUS_IO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Device, OpenRefusal,
    // The inquiry answer ends before the NVM abilities: the driver refuses the read.
    testing::Values(RefusalCase{"ShortInquiryAnswer", "device serial=PVXSHORT-1\ninquiry length=80\n",
                                SANE_STATUS_IO_ERROR, false}),
    CaseName);

}  // namespace
