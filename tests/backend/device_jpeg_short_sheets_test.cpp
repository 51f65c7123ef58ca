// Sheets shorter than the area, of one length or with a shorter rear, sent as JPEG that the
// driver decodes, at resolutions the driver scales from what the scanner scans: each page
// is the same sheet sent raw, its last line the sheet's and every line below it clean
// padding, in simplex and in every duplex mode that sends JPEG.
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

constexpr int kFront = 60, kRear = 110;  // flat levels: scaling keeps them exact
constexpr int kJpegLoss = 2;
constexpr int kSheets = 2;

struct ShortCase {
    int mode;  // -1: simplex
    int dpi;
    int frontLength;  // 1/300 inch; the area is 300
    int rearLength;
};

void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << ", " << c.dpi << " dpi, lengths " << c.frontLength << "/" << c.rearLength;
}

class DeviceJpegShortSheets : public EmulatedBackend, public testing::WithParamInterface<ShortCase> {
protected:
    // Every page of the batch, each read to its end.
    std::vector<std::vector<SANE_Byte>> ScanBatch(const char* jpeg)
    {
        const ShortCase& c = GetParam();
        const bool duplex = c.mode >= 0;
        std::string device = std::string("device serial=PVXJS bus=1 address=5 jpeg=") + jpeg;
        if (duplex)
            device += " duplex_mode=" + std::to_string(c.mode);
        std::vector<std::vector<SANE_Byte>> pages;
        EXPECT_EQ(OpenFirst(device + "\nsheets count=" + std::to_string(kSheets) +
                            (duplex ? " sides=duplex" : " sides=simplex") + " front=flat:" + std::to_string(kFront) +
                            " rear=flat:" + std::to_string(kRear) + " length=" + std::to_string(c.frontLength) +
                            " rear_length=" + std::to_string(c.rearLength) + "\n"),
                  SANE_STATUS_GOOD);
        if (!handle_)
            return pages;
        // 300 lines of the scanner's 1/300 inch.
        SetScanSettings(handle_, "Gray", duplex ? "ADF Duplex" : "ADF Front", c.dpi, 20, 25.4);
        while (sane_pelvox_adv_start(handle_) == SANE_STATUS_GOOD) {
            std::vector<SANE_Byte> page;
            EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF) << "page " << pages.size() + 1;
            pages.push_back(page);
        }
        sane_pelvox_adv_cancel(handle_);
        sane_pelvox_adv_close(handle_);
        handle_ = nullptr;
        return pages;
    }
};

// Where the decoded page parts from the raw one: the JPEG's loss is allowed on the
// sheet's samples, none on the padding.
std::string PageDifference(const std::vector<SANE_Byte>& jpeg, const std::vector<SANE_Byte>& raw, int bytesPerLine)
{
    if (jpeg.size() != raw.size())
        return "size " + std::to_string(jpeg.size()) + " for " + std::to_string(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const bool sheet = raw[i] == kFront || raw[i] == kRear;
        if (sheet ? std::abs(int(jpeg[i]) - int(raw[i])) > kJpegLoss : jpeg[i] != raw[i])
            return "line " + std::to_string(i / bytesPerLine) + ", pixel " + std::to_string(i % bytesPerLine) + ": " +
                   std::to_string(jpeg[i]) + " for " + std::to_string(raw[i]);
    }
    return "";
}

TEST_P(DeviceJpegShortSheets, PageIsTheRawPageWithCleanPadding)
{
    const std::vector<std::vector<SANE_Byte>> raw = ScanBatch("none");
    const std::vector<std::vector<SANE_Byte>> jpeg = ScanBatch("jfif");
    const size_t pages = GetParam().mode >= 0 ? 2 * kSheets : kSheets;
    ASSERT_EQ(raw.size(), pages);
    ASSERT_EQ(jpeg.size(), pages);
    const int bytesPerLine = 20 * GetParam().dpi * 10 / 254;
    for (size_t n = 0; n < pages; ++n) {
        // The raw page holds the sheet and the padding, nothing between.
        for (SANE_Byte b : raw[n])
            ASSERT_TRUE(b == kFront || b == kRear || b == 255) << "raw page " << n + 1 << ": " << int(b);
        EXPECT_EQ(PageDifference(jpeg[n], raw[n], bytesPerLine), "") << "page " << n + 1;
    }
}

std::vector<ShortCase> EveryCase()
{
    std::vector<ShortCase> cases;
    for (int mode : {-1, 4, 5, 6, 7})
        for (int dpi : {100, 150, 173})
            for (const auto& lengths : {std::pair<int, int>{200, 200}, {250, 130}}) {
                // Simplex has no rear; modes 4 and 5 send no rear longer than its front.
                if (mode < 0 && lengths.first != lengths.second)
                    continue;
                cases.push_back({mode, dpi, lengths.first, lengths.second});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ScaledResolutions, DeviceJpegShortSheets, testing::ValuesIn(EveryCase()),
                         [](const testing::TestParamInfo<ShortCase>& info) {
                             const ShortCase& c = info.param;
                             return (c.mode < 0 ? std::string("Simplex") : "Mode" + std::to_string(c.mode)) + "_" +
                                    std::to_string(c.dpi) + "dpi_" + std::to_string(c.frontLength) + "_" +
                                    std::to_string(c.rearLength);
                         });

}  // namespace
