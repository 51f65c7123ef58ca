// A scanner that sends JPEG, asked for both sides in a duplex mode that mixes them in one
// stream: the driver refuses the job, and the front end hears an unsupported setting with
// a log line that says which sources may still scan, not an I/O failure. The refusal
// leaves no job behind: the same handle then scans one side.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include <ostream>
#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "tests/backend/backend_log.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

struct RefusalCase {
    const char* decoder;  // who decodes the scanner's JPEG
    const char* device;   // the profile's device keys that pick the build
    int duplexMode;
    const char* mode;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.decoder << " duplex mode " << c.duplexMode << " " << c.mode;
}

std::vector<RefusalCase> EveryCase()
{
    const struct {
        const char* name;
        const char* device;
    } kDecoders[] = {{"DriverDecodes", ""},
                     {"BackendDecodes", "vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest "}};
    std::vector<RefusalCase> cases;
    for (const auto& decoder : kDecoders)
        for (int duplexMode : {0, 1, 2, 3, 8})
            for (const char* mode : {"Gray", "Color"})
                cases.push_back({decoder.name, decoder.device, duplexMode, mode});
    return cases;
}

class DeviceJpegRefusal : public EmulatedBackend, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DeviceJpegRefusal, AnswersUnsupportedAndScansOneSideAfter)
{
    const RefusalCase& c = GetParam();
    ASSERT_EQ(OpenFirst(std::string("device ") + c.device + "serial=PVXJR bus=1 address=5 jpeg=jfif duplex_mode=" +
                        std::to_string(c.duplexMode) + "\nsheets count=3 sides=duplex front=flat:90 rear=flat:150\n"),
              SANE_STATUS_GOOD);
    SetScanSettings(handle_, c.mode, "ADF Duplex", 300, 20, 20);

    SANE_Status first = SANE_STATUS_GOOD;
    const std::string log = BackendLogOf([&] { first = sane_pelvox_adv_start(handle_); });
    EXPECT_EQ(first, SANE_STATUS_UNSUPPORTED);
    EXPECT_NE(log.find("the driver refused to start the scan"), std::string::npos) << log;
    EXPECT_NE(log.find("ADF Front"), std::string::npos) << log;
    // Asked again, the answer is the same: the first refusal left nothing half started.
    EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_UNSUPPORTED);

    SetStringOption(handle_, OPT_SOURCE, "ADF Front");
    ScanWholePage();
    sane_pelvox_adv_cancel(handle_);
}

INSTANTIATE_TEST_SUITE_P(MixedDuplexModes, DeviceJpegRefusal, testing::ValuesIn(EveryCase()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             const RefusalCase& c = info.param;
                             return std::string(c.decoder) + "Mode" + std::to_string(c.duplexMode) + c.mode;
                         });

}  // namespace
