// A scanner that sends JPEG stops on a sheet part way through one of its sides, in every
// duplex mode that sends JPEG, with the page decoded by the driver (the reference build)
// and by the backend (the JPEG test build): every page handed out whole is its side of
// the fed sheet, a side that ended before the fault is among them, and the batch ends
// with the feeder's jam, as a front end sees it through the SANE entry points.
#include <gtest/gtest.h>

#include <sane/sane.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

struct Decoder {
    const char* name;
    const char* device;  // the profile's device keys that pick the build
};
const Decoder kDriverDecodes{"DriverDecodes", ""};
const Decoder kBackendDecodes{"BackendDecodes", "vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest "};

// The flat level of each side of the three sheets, front then rear.
constexpr int kLevels[3][2] = {{60, 80}, {100, 120}, {140, 160}};
constexpr int kFaultSheet = 2;
// The scanner's JPEG of a flat sheet loses next to nothing.
constexpr int kJpegLoss = 2;

struct FaultCase {
    const Decoder* decoder;
    int mode;
    const char* fault;
    const char* side;
    int offset;  // bytes into the side's stream
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.decoder->name << " mode " << c.mode << " " << c.fault << " " << c.side << " offset " << c.offset;
}

std::string Profile(const FaultCase& c)
{
    std::string profile = std::string("device ") + c.decoder->device +
                          "serial=PVXJF bus=1 address=5 jpeg=jfif duplex_mode=" + std::to_string(c.mode) + "\n";
    for (const auto& sheet : kLevels)
        profile += "sheets count=1 sides=duplex front=flat:" + std::to_string(sheet[0]) +
                   " rear=flat:" + std::to_string(sheet[1]) + "\n";
    return profile + "fault " + c.fault + " sheet=" + std::to_string(kFaultSheet) + " side=" + c.side +
           " offset=" + std::to_string(c.offset) + "\n";
}

// Where a page parts from a flat side; empty when it is the side.
std::string FlatDifference(const std::vector<SANE_Byte>& page, size_t size, int level)
{
    if (page.size() != size)
        return "size " + std::to_string(page.size()) + " for " + std::to_string(size);
    for (size_t i = 0; i < page.size(); ++i)
        if (std::abs(int(page[i]) - level) > kJpegLoss)
            return "byte " + std::to_string(i) + ": " + std::to_string(page[i]) + " for " + std::to_string(level);
    return "";
}

class DeviceJpegFault : public EmulatedBackend, public testing::WithParamInterface<FaultCase> {};

TEST_P(DeviceJpegFault, WholeSidesArriveAndTheBatchEndsJammed)
{
    const FaultCase& c = GetParam();
    ASSERT_EQ(OpenFirst(Profile(c)), SANE_STATUS_GOOD);
    SetScanSettings(handle_, "Gray", "ADF Duplex", 300, 20, 20);
    SetStringOption(handle_, OPT_ULTRASONIC, "Enable");
    // A fault on the rear comes after the sheet's front has ended in every mode here.
    const int wholePages = 2 + (std::string(c.side) == "rear" ? 1 : 0);
    int whole = 0;
    SANE_Status last = SANE_STATUS_GOOD;
    while (whole < 2 * 3) {
        last = sane_pelvox_adv_start(handle_);
        if (last != SANE_STATUS_GOOD)
            break;
        SANE_Parameters p{};
        ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        std::vector<SANE_Byte> page;
        last = ReadPage(&page);
        if (last != SANE_STATUS_EOF)
            break;
        const int level = kLevels[whole / 2][whole % 2];
        EXPECT_EQ(FlatDifference(page, size_t(p.bytes_per_line) * p.lines, level), "") << "whole page " << whole + 1;
        ++whole;
    }
    EXPECT_EQ(whole, wholePages);
    EXPECT_EQ(last, SANE_STATUS_JAMMED);
    sane_pelvox_adv_cancel(handle_);
}

std::vector<FaultCase> EveryCase()
{
    std::vector<FaultCase> cases;
    for (const Decoder* decoder : {&kDriverDecodes, &kBackendDecodes})
        for (int mode = 4; mode <= 7; ++mode)
            for (const char* fault : {"multifeed", "jam"})
                for (const char* side : {"front", "rear"})
                    for (int offset : {1, 300, 900})
                        cases.push_back({decoder, mode, fault, side, offset});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DuplexModes, DeviceJpegFault, testing::ValuesIn(EveryCase()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             const FaultCase& c = info.param;
                             return std::string(c.decoder->name) + "Mode" + std::to_string(c.mode) + "_" + c.fault +
                                    "_" + c.side + "_" + std::to_string(c.offset);
                         });

}  // namespace
