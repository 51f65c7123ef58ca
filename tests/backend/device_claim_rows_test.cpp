// A scanner whose answers size the backend's ranges, areas and page buffer, lying in each
// row (device_claim_rows.cpp): the open ends in a readable status, or every range is one
// SANE allows under every source, no area is larger than a sheet, a page at the lowest
// resolution arrives whole or ends in a readable status, and a page beyond the largest
// page buffer is refused before anything is allocated.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/acquisition/page_acquisition.h"
#include "backend/backend_records.h"
#include "backend/options/source_maxima.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/device_claim_rows.h"
#include "tests/backend/emulated_backend.h"

namespace {

constexpr double kMmPerInch = 25.4;

class DeviceClaims : public EmulatedBackend, public testing::WithParamInterface<DeviceClaimRow> {
protected:
    // Every active word option with a range lies inside a range SANE allows.
    void ExpectRangesSaneAllows()
    {
        for (int option = 1; option < NUM_OPTIONS; ++option) {
            const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, option);
            ASSERT_NE(d, nullptr) << option;
            if (d->constraint_type != SANE_CONSTRAINT_RANGE || !SANE_OPTION_IS_ACTIVE(d->cap) ||
                d->size != sizeof(SANE_Word))
                continue;
            const SANE_Range& r = *d->constraint.range;
            EXPECT_LE(r.min, r.max) << d->name;
            EXPECT_GE(r.quant, 0) << d->name;
            SANE_Word value = 0;
            ASSERT_EQ(sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_GET_VALUE, &value, nullptr),
                      SANE_STATUS_GOOD)
                << d->name;
            EXPECT_GE(value, r.min) << d->name;
            EXPECT_LE(value, r.max) << d->name;
        }
    }

    SANE_Word RangeMax(int option)
    {
        return sane_pelvox_adv_get_option_descriptor(handle_, option)->constraint.range->max;
    }

    // No area range reaches past a sheet.
    void ExpectAreaWithinASheet()
    {
        EXPECT_LE(SANE_UNFIX(RangeMax(OPT_BR_X)), kWidestSheetInches * kMmPerInch);
        EXPECT_LE(SANE_UNFIX(RangeMax(OPT_BR_Y)), kLongestSheetInches * kMmPerInch);
    }

    std::vector<std::string> Sources()
    {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, OPT_SOURCE);
        std::vector<std::string> names;
        for (int i = 0; d->constraint.string_list[i]; ++i)
            names.push_back(d->constraint.string_list[i]);
        return names;
    }

    SANE_Parameters Parameters()
    {
        SANE_Parameters p{};
        EXPECT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        return p;
    }
};

TEST_P(DeviceClaims, EndsInAPageOrAReadableStatus)
{
    const DeviceClaimRow& row = GetParam();
    const SANE_Status opened = OpenFirst(row.profile);
    if (!row.opens) {
        EXPECT_EQ(opened, row.status);
        EXPECT_EQ(handle_, nullptr);
        return;
    }
    ASSERT_EQ(opened, SANE_STATUS_GOOD);
    const std::vector<std::string> sources = Sources();
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        SetString(OPT_SOURCE, source.c_str());
        ExpectRangesSaneAllows();
        ASSERT_NO_FATAL_FAILURE(ExpectAreaWithinASheet());
    }
    SetString(OPT_SOURCE, sources.front().c_str());
    if (row.longPaper) {
        SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE);
        ExpectRangesSaneAllows();
        ASSERT_NO_FATAL_FAILURE(ExpectAreaWithinASheet());
    }

    // The largest page the options allow: beyond the largest page buffer it is refused
    // before the driver is asked for anything.
    SetString(OPT_MODE, "Color");
    SetWord(OPT_RESOLUTION, RangeMax(OPT_RESOLUTION));
    const SANE_Parameters largest = Parameters();
    if (uint64_t{static_cast<uint32_t>(largest.bytes_per_line)} * static_cast<uint32_t>(largest.lines) >
        kLargestPageBytes) {
        EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_NO_MEM);
        sane_pelvox_adv_cancel(handle_);
    }

    // A page from the area's corner (at most an inch each way, so that a row stays cheap)
    // at the lowest resolution, whole or refused with a readable status.
    SetString(OPT_MODE, row.mode);
    SetWord(OPT_RESOLUTION, sane_pelvox_adv_get_option_descriptor(handle_, OPT_RESOLUTION)->constraint.range->min);
    SetWord(OPT_BR_X, std::min(RangeMax(OPT_BR_X), SANE_FIX(kMmPerInch)));
    SetWord(OPT_BR_Y, std::min(RangeMax(OPT_BR_Y), SANE_FIX(kMmPerInch)));
    const SANE_Status started = sane_pelvox_adv_start(handle_);
    if (started == SANE_STATUS_GOOD) {
        const SANE_Parameters p = Parameters();
        std::vector<SANE_Byte> page;
        EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF);
        EXPECT_EQ(page.size(), size_t(p.bytes_per_line) * p.lines);
    } else {
        EXPECT_TRUE(started == SANE_STATUS_INVAL || started == SANE_STATUS_UNSUPPORTED ||
                    started == SANE_STATUS_IO_ERROR || started == SANE_STATUS_NO_MEM)
            << started;
    }
    sane_pelvox_adv_cancel(handle_);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceClaims, testing::ValuesIn(DeviceClaimRows()),
                         [](const testing::TestParamInfo<DeviceClaimRow>& info) { return info.param.label; });

}  // namespace
