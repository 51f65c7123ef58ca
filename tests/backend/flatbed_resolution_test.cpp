// A flatbed that scans less than the feeder: the resolution option offers each source's
// own range, reloads with the source and clamps into it, and the flatbed scans at its
// highest resolution; a scan that Automatic sends to the flatbed above it is refused with
// a log line naming the limit.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/backend_log.h"
#include "tests/backend/emulated_backend.h"

namespace {

// An 8.5 x 11 in glass whose highest vertical resolution is `dpi` (inquiry bytes 62-63),
// beside the reference build's duplex feeder (600 dpi), with `sheets` sheets.
std::string FlatbedProfile(int dpi, int sheets)
{
    std::string profile = "device serial=PVXFB-1\ninquiry 55=0xB4 19=0x09 20=0xF6 22=0x0C 23=0xE4 62=" +
                          std::to_string(dpi >> 8) + " 63=" + std::to_string(dpi & 0xFF) + "\n";
    if (sheets > 0)
        profile += "sheets count=" + std::to_string(sheets) + " sides=simplex front=gradient\n";
    return profile;
}

class FlatbedResolution : public EmulatedBackend, public testing::WithParamInterface<int> {
protected:
    SANE_Int SetSource(const char* source)
    {
        char value[32] = {};
        std::snprintf(value, sizeof value, "%s", source);
        SANE_Int info = 0;
        EXPECT_EQ(sane_pelvox_adv_control_option(handle_, OPT_SOURCE, SANE_ACTION_SET_VALUE, value, &info),
                  SANE_STATUS_GOOD);
        return info;
    }
    SANE_Int HighestOffered()
    {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, OPT_RESOLUTION);
        EXPECT_EQ(d->constraint_type, SANE_CONSTRAINT_RANGE);
        return d->constraint.range->max;
    }
    SANE_Word Resolution()
    {
        SANE_Word dpi = 0;
        EXPECT_EQ(sane_pelvox_adv_control_option(handle_, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &dpi, nullptr),
                  SANE_STATUS_GOOD);
        return dpi;
    }
};

TEST_P(FlatbedResolution, EachSourceOffersItsOwnRange)
{
    const int limit = GetParam();
    const int flatbed = std::min(limit, 600);
    ASSERT_EQ(OpenFirst(FlatbedProfile(limit, 1)), SANE_STATUS_GOOD);
    SetWord(OPT_RESOLUTION, 600);

    for (const char* source : {"Automatic", "ADF Front", "Flatbed"}) {
        SCOPED_TRACE(source);
        const SANE_Int info = SetSource(source);
        EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
        const int highest = std::string(source) == "Flatbed" ? flatbed : 600;
        EXPECT_EQ(HighestOffered(), highest);
        EXPECT_EQ(Resolution(), highest) << "600 dpi clamped into the source's range";
    }

    // Over the flatbed a higher value is fitted to the range, and its highest one scans.
    SANE_Word asked = 600;
    SANE_Int info = 0;
    ASSERT_EQ(sane_pelvox_adv_control_option(handle_, OPT_RESOLUTION, SANE_ACTION_SET_VALUE, &asked, &info),
              SANE_STATUS_GOOD);
    EXPECT_EQ(asked, flatbed);
    EXPECT_EQ(bool(info & SANE_INFO_INEXACT), flatbed < 600);
    SetWord(OPT_BR_X, SANE_FIX(20));
    SetWord(OPT_BR_Y, SANE_FIX(10));
    const SANE_Parameters p = ScanWholePage();
    EXPECT_EQ(p.lines, int(10 / 25.4 * flatbed));
    sane_pelvox_adv_cancel(handle_);

    // Back on the feeder, its whole range again; the value stays as the flatbed left it.
    SetSource("ADF Front");
    EXPECT_EQ(HighestOffered(), 600);
    EXPECT_EQ(Resolution(), flatbed);
}

INSTANTIATE_TEST_SUITE_P(FlatbedLimits, FlatbedResolution, testing::Values(150, 300, 400, 600, 1200),
                         [](const testing::TestParamInfo<int>& info) {
                             return "AtMost" + std::to_string(info.param) + "dpi";
                         });

// Automatic offers the feeder's range; with the feeder empty it takes the flatbed, whose
// limit the resolution may pass: the scan is refused, and the log names the limit.
TEST_F(EmulatedBackend, AutomaticOverTheFlatbedNamesItsLimit)
{
    ASSERT_EQ(OpenFirst(FlatbedProfile(300, 0)), SANE_STATUS_GOOD);
    SetString(OPT_SOURCE, "Automatic");
    SetWord(OPT_RESOLUTION, 400);
    SANE_Status st = SANE_STATUS_GOOD;
    const std::string log = BackendLogOf([&] { st = sane_pelvox_adv_start(handle_); });
    EXPECT_EQ(st, SANE_STATUS_INVAL);
    EXPECT_NE(log.find("a scan at 400 dpi refused: the scanner scans at most 300 dpi over Flatbed"),
              std::string::npos)
        << log;
}

}  // namespace
