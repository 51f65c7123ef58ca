// The 96-byte set-window data, checked byte for byte for a table of requests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "driver/api/scanner_manager.h"
#include "driver/device/models/scanner.h"
#include "driver/device/models/window_descriptor.h"

namespace {

// Fills the request every case starts from. Left and Top hold eight different byte values, so a
// swapped or shifted byte in the window shows up as a mismatch.
SCANPARAMETER_UNION BaseRequest()
{
    SCANPARAMETER_UNION p;
    // Every field not set below stays 0, so a case changes only what it names.
    std::memset(&p, 0, sizeof p);
    SCANPARAMETER_VER200& r = p.V200;
    r.Version = 200;
    r.Size = 116;
    r.Left = 0x01020304;
    r.Top = 0x05060708;
    r.Width = 2550;
    r.Length = 3300;
    r.XRes = 300;
    r.YRes = 600;
    // The expected line size follows from this width: 2480 pixels at 24 bits give 7440 bytes, at
    // 12 bits 3720.
    r.PixelNum = 2480;
    r.LineNum = 3508;
    r.BytesPerLine = 1;  // not used: the window computes its own
    r.ScanMode = 4;
    r.BitsPerPixel = 24;
    r.ScanMethod = 1;
    r.byBackgroundLines = 3;
    return p;
}

struct WindowCase {
    const char* szName;
    // Applied to a fresh base request, so cases do not affect each other.
    std::function<void(SCANPARAMETER_VER200&)> change;
    std::map<int, BYTE> expected;  // bytes that differ from 0, beyond the fixed header
};

// Bytes every case shares: the header and the area of the base request.
std::map<int, BYTE> CommonBytes()
{
    // Numbers go high byte first: Left 0x01020304 fills bytes 7 to 10 as 1, 2, 3, 4. Zero bytes
    // are left out, so Width 2550 (0x09F6) lists only bytes 17 and 18. Bytes 50 and 51 are 128
    // because a contrast and brightness of 0 sit mid-range.
    return {{0, 0x12}, {1, 0x34}, {2, 2}, {4, 96}, {5, 0x01}, {6, 0x2C}, {7, 1}, {8, 2},
            {9, 3}, {10, 4}, {11, 5}, {12, 6}, {13, 7}, {14, 8}, {17, 0x09}, {18, 0xF6},
            {21, 0x0C}, {22, 0xE4}, {23, 0x01}, {24, 0x2C}, {25, 0x02}, {26, 0x58}, {29, 0x09}, {30, 0xB0},
            {33, 0x0D}, {34, 0xB4}, {44, 1}, {50, 128}, {51, 128}, {59, 3}, {63, 0x05}};
}

class WindowDescriptor : public testing::TestWithParam<WindowCase> {
protected:
    // The control ID is static and outlives a test. 0x1234 must come out as bytes 0 and 1 of the
    // window, and TearDown puts back 0 so that later tests do not inherit it.
    void SetUp() override { CScannerManager::CtrlID = 0x1234; }
    void TearDown() override { CScannerManager::CtrlID = 0; }
};

// Builds the expected bytes in layers, common bytes first, then the 24-bit colour defaults, then
// the case's own, and compares all 96 positions.
TEST_P(WindowDescriptor, ByteForByte)
{
    SCANPARAMETER_UNION p = BaseRequest();
    GetParam().change(p.V200);
    std::map<int, BYTE> expected = CommonBytes();
    // Colour at 24 bits: 7440 bytes a line and the 24-bit colour format bit.
    expected[37] = 0x1D;
    // 7440 is 0x1D10, split over bytes 37 and 38.
    expected[38] = 0x10;
    expected[41] = 0x00;
    expected[42] = 0x80;
    // Must come last so that a case can override a default, even with 0: Gray12HasNoFormat clears
    // byte 42 this way.
    for (const auto& b : GetParam().expected) expected[b.first] = b.second;

    BYTE window[96];
    // A non-zero fill makes a byte the call leaves unwritten fail wherever 0 is expected.
    std::memset(window, 0xEE, sizeof window);
    // Called on the class with a null first argument, so no scanner object or device is needed.
    CScanner::GetWindowDescriptor(nullptr, window, &p);
    for (int i = 0; i < 96; ++i) {
        // A position missing from the map must be 0, so stray bits in unlisted bytes fail too.
        const BYTE bWant = expected.count(i) ? expected[i] : 0;
        EXPECT_EQ(window[i], bWant) << "byte " << i;
    }
}

// Some expectations are computed from the base request. Duplex pages become sheets, rounded up: 11
// pages give 6, 10 give 5. The feed length is sent as its excess over Length: 4000 - 3300 = 700,
// or 0x02BC in bytes 60 and 61. One-bit lines take 2480 / 8 = 310 bytes, or 0x0136.
INSTANTIATE_TEST_SUITE_P(
    Requests, WindowDescriptor,
    testing::Values(
        WindowCase{"Colour24", [](SCANPARAMETER_VER200&) {}, {}},
        WindowCase{"Gray12HasNoFormat", [](SCANPARAMETER_VER200& r) { r.ScanMode = 2; r.BitsPerPixel = 12; },
                   {{37, 0x0E}, {38, 0x88}, {42, 0}}},
        WindowCase{"DeviceJpegColour",
                   [](SCANPARAMETER_VER200& r) { r.ScanMode = 0x4000004; r.Compression = 0x84; },
                   {{45, 3}, {46, 2}, {47, 0x84}}},
        WindowCase{"GrayJpegFixedLength",
                   [](SCANPARAMETER_VER200& r) {
                       r.ScanMode = 0x6000002;
                       r.BitsPerPixel = 8;
                       r.Compression = 0x84;
                       r.CtrlMode = 0x2;
                   },
                   {{37, 0x09}, {38, 0xB0}, {42, 0x10}, {45, 4}, {46, 4}, {47, 0x84}}},
        WindowCase{"YccFixedLengthNoCompressionByte",
                   [](SCANPARAMETER_VER200& r) { r.ScanMode = 0x1000004; r.Compression = 0x84; r.CtrlMode = 0x2; },
                   {{45, 2}, {46, 1}}},
        WindowCase{"PlainAlias", [](SCANPARAMETER_VER200& r) { r.ScanMode = 0x7000004; }, {{45, 5}}},
        WindowCase{"ToneBytes",
                   [](SCANPARAMETER_VER200& r) {
                       // Tone values are signed and sent with 128 added, so -128 becomes 0 and the
                       // brightness of 127 becomes 255; both ends of the range are covered.
                       r.Contrast = -128;
                       r.Brightness = 127;
                       r.DitherIndex = 3;
                       r.Highlight = 250;
                       r.Shadow = 5;
                       // Speed mode, colour filter and inversion have no bytes of their own here;
                       // together they account for the 0x47 in byte 55.
                       r.SpeedMode = 2;
                       r.ColorFilter = 0x13;
                       r.Invert = 1;
                       r.Threshold = 99;
                   },
                   {{50, 0}, {51, 255}, {52, 3}, {53, 250}, {54, 5}, {55, 0x47}, {56, 99}}},
        WindowCase{"DuplexSheetsOdd", [](SCANPARAMETER_VER200& r) { r.ScanMethod = 4; r.JobPages = 11; },
                   {{44, 4}, {58, 6}}},
        WindowCase{"DuplexSheetsEven", [](SCANPARAMETER_VER200& r) { r.ScanMethod = 4; r.JobPages = 10; },
                   {{44, 4}, {58, 5}}},
        WindowCase{"DuplexNoPages", [](SCANPARAMETER_VER200& r) { r.ScanMethod = 4; }, {{44, 4}}},
        WindowCase{"UnlimitedPages", [](SCANPARAMETER_VER200& r) { r.JobPages = 0xFFFFFFFF; },
                   {{57, 0xFF}, {58, 0xFF}}},
        WindowCase{"FeedLengthDifference", [](SCANPARAMETER_VER200& r) { r.DetectFeedLength = 4000; },
                   {{60, 0x02}, {61, 0xBC}}},
        WindowCase{"SkewAndStopOnMultifeed", [](SCANPARAMETER_VER200& r) { r.ExtParam0 = (1 << 6) | (1 << 4); },
                   {{62, 0xAC}}},
        WindowCase{"SkewTwoMultifeedTwoDetect",
                   [](SCANPARAMETER_VER200& r) { r.ExtParam0 = (2 << 6) | (2 << 4) | 0x08 | 0x10000; },
                   {{62, 0xFA}}},
        WindowCase{"SkewThree", [](SCANPARAMETER_VER200& r) { r.ExtParam0 = 3 << 6; }, {{62, 0xC0}}},
        WindowCase{"SkewFiveSetsOnlyTheTopBit", [](SCANPARAMETER_VER200& r) { r.ExtParam0 = 5 << 6; },
                   {{62, 0x80}}},
        WindowCase{"ContinuousScan", [](SCANPARAMETER_VER200& r) { r.CtrlMode = 0x4; }, {{62, 0x01}, {63, 0x04}}},
        WindowCase{"PageByPage", [](SCANPARAMETER_VER200& r) { r.CtrlMode = 0x1; }, {{63, 0x04}}},
        WindowCase{"EjectAndPaperOptions",
                   [](SCANPARAMETER_VER200& r) { r.ExtParam0 = 0x1 | 0x4 | 0x400 | 0x200 | 0xB800; },
                   {{63, 0xBD}, {64, 0xF0}}},
        WindowCase{"LineartVariantMarker", [](SCANPARAMETER_VER200& r) { r.ScanMode = 3; r.BitsPerPixel = 1; },
                   {{37, 0x01}, {38, 0x36}, {42, 0x01}, {70, 1}}},
        WindowCase{"ReservedWord",
                   [](SCANPARAMETER_VER200& r) {
                       // The low byte comes first in the request but last in the window, so 0x34
                       // lands in byte 67 and 0x12 in byte 66.
                       r.Reserved1[0] = 0x34;
                       r.Reserved1[1] = 0x12;
                   },
                   {{66, 0x12}, {67, 0x34}}}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.szName; });

}  // namespace
