// Long paper at every resolution offered. The scanner holds a page to its long-page table
// at the resolution it reads the sheet at, which for a resolution the driver resizes to is
// another one (150 dpi is read at 200): the length range offered is the table's longest
// page there, the window asked of the scanner keeps to it (the emulated scanner refuses a
// longer one), and the page is as long as the range. It exists for the range looked up
// at the resolution asked, which offered and asked 240 in at 150 dpi where the scanner
// takes 60 in.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/emulator/device_records.h"
#include "tests/emulator/emulator_control.h"

namespace {

namespace emu = pelvox::emulator;

struct Band {
    const char* name;
    int from, to;  // resolutions from `from` to `to`, both included
};

void PrintTo(const Band& band, std::ostream* os) { *os << band.name; }

// The last window the host set, as the exchange log shows it.
struct Window {
    unsigned yres = 0, length = 0, lines = 0;  // length in 1/300 inch, lines at yres
};

Window LastWindow(const std::string& log)
{
    Window w;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("cmd=E4 ");
        if (at == std::string::npos || line.find(" yres=", at) == std::string::npos) continue;
        auto field = [&](const char* key) {
            const size_t k = line.find(key, at);
            return unsigned(std::strtoul(line.c_str() + k + std::string(key).size(), nullptr, 10));
        };
        w = {field(" yres="), field(" length="), field(" lines=")};
    }
    return w;
}

class LongPageResolutions : public EmulatedBackend, public testing::WithParamInterface<Band> {
protected:
    SANE_Word LengthMaximum()
    {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, OPT_BR_Y);
        EXPECT_EQ(d->constraint_type, SANE_CONSTRAINT_RANGE);
        return d->constraint.range->max;
    }
};

TEST_P(LongPageResolutions, RangeWindowAndPageFollowTheResolutionScanned)
{
    const Band& band = GetParam();
    // The reference scanner's table: 36000 lines at 150 dpi, 18000 at 300, 9000 at 600.
    const std::vector<uint8_t> inquiry = emu::BuildInquiry(emu::DeviceProfile{});
    ASSERT_EQ(OpenFirst("device serial=PVXLONG\nsheets count=" + std::to_string(band.to - band.from + 1) +
                        " sides=simplex front=white\n"),
              SANE_STATUS_GOOD);
    SetString(OPT_SOURCE, "ADF Front");
    SetString(OPT_MODE, "Gray");
    SetWord(OPT_BR_X, SANE_FIX(2));
    SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE);
    for (int dpi = band.from; dpi <= band.to; ++dpi) {
        SetWord(OPT_RESOLUTION, dpi);
        const SANE_Word longest = LengthMaximum();
        SANE_Word length = 0;
        ASSERT_EQ(sane_pelvox_adv_control_option(handle_, OPT_BR_Y, SANE_ACTION_GET_VALUE, &length, nullptr),
                  SANE_STATUS_GOOD);
        EXPECT_EQ(length, longest) << dpi << " dpi: the length is set to the range's end";

        pelvox::emulator_control::ClearLog();
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD)
            << dpi << " dpi, " << SANE_UNFIX(longest) << " mm offered\n" << pelvox::emulator_control::Log();
        SANE_Parameters p{};
        ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        std::vector<SANE_Byte> page;
        ASSERT_EQ(ReadPage(&page), SANE_STATUS_EOF) << dpi << " dpi";
        sane_pelvox_adv_cancel(handle_);

        // The range is the scanner's longest page at the resolution it read the sheet at,
        // the window asks for that length, and the page holds it at the resolution asked.
        const Window w = LastWindow(pelvox::emulator_control::Log());
        ASSERT_NE(w.yres, 0u) << dpi << " dpi: no window logged";
        const emu::LongPageEntry entry = emu::LongPageEntryFor(inquiry, w.yres);
        ASSERT_NE(entry.res, 0u) << dpi << " dpi: no long-page entry";
        const double inches = double(entry.lines) / entry.res;
        EXPECT_NEAR(SANE_UNFIX(longest), inches * 25.4, 0.001)
            << dpi << " dpi, read at " << w.yres << " dpi";
        EXPECT_EQ(w.length, entry.lines * 300 / entry.res) << dpi << " dpi, read at " << w.yres << " dpi";
        EXPECT_EQ(w.lines, entry.lines * w.yres / entry.res) << dpi << " dpi, read at " << w.yres << " dpi";
        EXPECT_EQ(p.lines, std::lround(inches * dpi)) << dpi << " dpi";
        EXPECT_EQ(page.size(), size_t(p.bytes_per_line) * size_t(p.lines)) << dpi << " dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, LongPageResolutions,
                         testing::Values(Band{"To150", 75, 150}, Band{"To200", 151, 200}, Band{"To300", 201, 300},
                                         Band{"To450", 301, 450}, Band{"To600", 451, 600}),
                         [](const testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

}  // namespace
