// Jobs one after the other on one open scanner that sends JPEG, at resolutions the driver
// scales (75 and 150 dpi) and at ones the scanner scans itself: each job plans its own
// pipeline, so every job scans its page whatever job ran before it on the handle (the
// preview-then-scan path of a front end).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"
#include "tests/pages/page_render.h"

namespace {

struct JobSequence {
    const char* name;
    std::vector<int> dpis;
};

void PrintTo(const JobSequence& sequence, std::ostream* os)
{
    *os << sequence.name;
}

class DeviceJpegJobs : public EmulatedBackend, public testing::WithParamInterface<JobSequence> {};

double MeanDifference(const std::vector<SANE_Byte>& got, const std::vector<uint8_t>& want)
{
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i)
        sum += std::abs(int(got[i]) - int(want[i]));
    return want.empty() ? 0 : sum / double(want.size());
}

TEST_P(DeviceJpegJobs, EveryJobScansItsPage)
{
    ASSERT_EQ(OpenFirst("device vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest serial=PVXJOBS bus=1 "
                        "address=5 jpeg=jfif\n"
                        "sheets count=16 sides=simplex front=gradient\n"),
              SANE_STATUS_GOOD);
    for (int dpi : GetParam().dpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        SetScanSettings(handle_, "Gray", "ADF Front", dpi, 50, 40);
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        SANE_Parameters p{};
        ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        std::vector<SANE_Byte> page;
        ASSERT_EQ(ReadPage(&page), SANE_STATUS_EOF);
        ASSERT_EQ(page.size(), size_t(p.bytes_per_line) * p.lines);
        pelvox::pages::ContentChoice gradient;
        gradient.kind = pelvox::pages::ContentKind::kGradient;
        pelvox::pages::Geometry geometry;
        geometry.pixels = static_cast<uint32_t>(p.pixels_per_line);
        geometry.lines = static_cast<uint32_t>(p.lines);
        EXPECT_LT(MeanDifference(page, pelvox::pages::RenderPage(gradient, geometry, 1, 0)), 4.0);
        // The job ends here, as a front end's single scan ends it.
        sane_pelvox_adv_cancel(handle_);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OnOneHandle, DeviceJpegJobs,
    testing::Values(JobSequence{"Scaled75ThenNative600", {75, 600}},
                    JobSequence{"Scaled150ThenNative600", {150, 600}},
                    JobSequence{"Native600Scaled75Native600", {600, 75, 600}},
                    JobSequence{"Native300ThenNative600", {300, 600}},
                    // Each job ends while the driver has begun the next sheet: more jobs than
                    // the driver's JPEG codec has crop jobs for the whole process.
                    JobSequence{"TenNative300", std::vector<int>(10, 300)}),
    [](const testing::TestParamInfo<JobSequence>& info) { return std::string(info.param.name); });

}  // namespace
