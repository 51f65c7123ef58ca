// A scanner that the system will not let us use, or whose answers fall short: the user
// learns why, not that an argument was invalid.
#include <gtest/gtest.h>

#include "tests/backend/emulated_backend.h"

namespace {

struct RefusalCase {
    const char* label;
    const char* device;  // the profile's device statement
    SANE_Status status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class OpenRefusal : public EmulatedBackend, public testing::WithParamInterface<RefusalCase> {};

TEST_P(OpenRefusal, StatusSaysWhy)
{
    const RefusalCase& c = GetParam();
    EXPECT_EQ(OpenFirst(c.device), c.status);
    EXPECT_EQ(handle_, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Usb, OpenRefusal,
    testing::Values(
        RefusalCase{"NoPermissionToOpen", "device serial=PVXDENY-1 open=access\n",
                    SANE_STATUS_ACCESS_DENIED},
        RefusalCase{"NoPermissionToClaim", "device serial=PVXDENY-2 claim=access\n",
                    SANE_STATUS_ACCESS_DENIED},
        RefusalCase{"ClaimedByAnotherProgram", "device serial=PVXBUSY-1 claim=busy\n",
                    SANE_STATUS_DEVICE_BUSY},
        // The inquiry answer ends before the NVM abilities: the driver refuses the read.
        RefusalCase{"ShortInquiryAnswer", "device serial=PVXSHORT-1\ninquiry length=80\n",
                    SANE_STATUS_IO_ERROR}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.label; });

}  // namespace
