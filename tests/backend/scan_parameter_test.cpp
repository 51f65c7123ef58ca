// The scan request built from a table of option settings, and the job's gamma tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "backend/acquisition/gamma_tables.h"
#include "backend/acquisition/page_acquisition.h"
#include "backend/backend_globals.h"
#include "backend/sane/scan_parameter.h"
#include "backend/sanei/sanei_debug.h"
#include "tests/backend/packed_field.h"
#include "tests/backend/test_scanner.h"

namespace {

// One case's option values and scanner abilities, which Build applies. The defaults are a colour
// page of 100 x 150 mm from the feeder at 300 dpi, and the functions below change only what their
// case is about.
struct Settings {
    const char* mode = "Color";
    const char* source = "ADF Front";
    // What the source option comes down to. Build writes it to the scanner directly, so a case can
    // ask for "Automatic" and still choose between feeder and flatbed.
    source_mode resolved = QV_ADF;
    SANE_Word resolution = 300;
    double tlx = 0, tly = 0, brx = 100, bry = 150;  // millimetres
    bool centred = false;
    bool preview = false;
    const char* ultrasonic = "Disable";
    bool ejectOpposite = false, stopEject = false, longPaper = false;
    // Mode 1 goes with pageNumber, which is expected as CacheSize unchanged (3 stays 3); mode 2
    // goes with memorySize in megabytes, expected in bytes. 4096 MB would be 2 to the power 32
    // bytes, one more than the 32-bit field holds, and is expected as 0.
    uint8_t cacheMode = 2;
    uint32_t pageNumber = 0, memorySize = 0;
    uint16_t baseRes = 600;  // the devices' own unit is 1/300 inch
    // The pixel count is rounded down to a multiple of this: 1181 pixels become 1180 on a boundary
    // of 4.
    int grayBound = 4;
};

// The cases fill these by position, so a field added in the middle shifts the values of the
// existing cases. A refused case gives the status alone.
struct Expected {
    SANE_Status status;
    uint32_t pixelNum = 0, lineNum = 0, bytesPerLine = 0;
    // In units of 1/BaseRes inch, unlike the pixel and line counts, which are at the scan
    // resolution. The width comes from the whole pixels before the boundary cuts them: 1181 pixels
    // at 300 dpi make 2362 units at 600, though PixelNum is only 1176.
    uint32_t left = 0, top = 0, width = 0, length = 0;
    uint16_t xres = 0;
    uint32_t scanMode = 0;
    uint16_t scanMethod = 0;
    uint8_t bitsPerPixel = 0;
    uint16_t ctrlMode = 0;
    uint8_t cacheMode = 0;
    uint32_t cacheSize = 0;
    uint32_t extParam0 = 0;
};

struct ParameterCase {
    // Also the test's name in the suite, so it must be unique and made of letters and digits.
    const char* label;
    Settings in;
    Expected out;
};

// GoogleTest finds this by the argument's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.label; }

Settings Colour() { return Settings{}; }

// An area of 50 x 60 mm away from the corner. At the raised 150 dpi it has 295 x 354 pixels, each
// 4 units of 1/600 inch, hence a width of 1180 and a length of 1416; the offsets of 10 and 20 mm
// become 236 and 472.
Settings GrayFlatbedBelowMinimum()
{
    Settings s;
    s.mode = "Gray";
    s.source = "Flatbed";
    s.resolved = QV_NORMAL;
    s.resolution = 100;
    s.tlx = 10, s.tly = 20, s.brx = 60, s.bry = 80;
    return s;
}

// Centring moves the window by half of what the feeder's 5100 units leave beside it: (5100 - 2362)
// / 2 = 1369. The tl-x of 0 then no longer means a left of 0.
Settings CentredColour()
{
    Settings s;
    s.centred = true;
    return s;
}

// Turns on all the switches at once, so that their bits are checked together in ExtParam0. Lineart
// is expected as a gray request, scan mode 2 with 8 bits a pixel; the older interface's request
// further down has 1 bit.
Settings LineartDuplexWithEveryBit()
{
    Settings s;
    s.mode = "Lineart";
    s.source = "ADF Duplex";
    s.resolved = QV_ADF_DUPLEX;
    s.preview = true;
    s.ultrasonic = "Enable";
    s.ejectOpposite = s.stopEject = s.longPaper = true;
    s.cacheMode = 1;
    s.pageNumber = 3;
    return s;
}

Settings Cache(uint8_t mode, uint32_t memory)
{
    Settings s;
    s.mode = "Gray";
    s.cacheMode = mode;
    s.memorySize = memory;
    return s;
}

// Changes the horizontal edges only. From 10 to 10.5 mm is 5 whole pixels at 300 dpi, which the
// colour boundary of 8 cuts to 0. With tl-x beyond br-x each option is still accepted by itself,
// and the refusal comes when the request is built.
Settings Area(double tlx, double brx)
{
    Settings s;
    s.tlx = tlx;
    s.brx = brx;
    return s;
}

// Gray on a device unit of 1/300 inch with no pixel step, so one column counts.
Settings Sliver(SANE_Word resolution, double brx, double bry)
{
    // At 600 dpi a single column is 1 x 300 / 600 units, 0 in whole numbers, so the window has to
    // be raised to 1 or the scanner would be asked for no width.
    Settings s;
    s.mode = "Gray";
    s.resolution = resolution;
    s.brx = brx, s.bry = bry;
    s.baseRes = 300;
    s.grayBound = 1;
    return s;
}

// Puts the settings into the scanner through its options where there is one, then builds the newer
// request and returns its status. The abilities go in first and the source before the area,
// because the source decides the range the area is clamped to: a flatbed br-y of 400 mm becomes
// 297.01 and the set still succeeds.
SANE_Status Build(TestScanner& t, const Settings& in, SCANPARAMETER_VER200* p)
{
    Qorvane_Scanner* s = t.s;
    s->newAbility.BaseRes = in.baseRes;
    s->newAbility.GrayPixelBound = in.grayBound;
    EXPECT_EQ(t.SetString(OPT_MODE, in.mode), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetString(OPT_SOURCE, in.source), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_RESOLUTION, in.resolution), SANE_STATUS_GOOD);
    // The option is inactive on the flatbed, and an inactive option refuses a set, so it is
    // touched only when wanted. A case with it off leaves the scanner's value as it is.
    if (in.longPaper) {
        EXPECT_EQ(t.SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE), SANE_STATUS_GOOD);
    }
    EXPECT_EQ(t.SetWord(OPT_TL_X, SANE_FIX(in.tlx)), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_TL_Y, SANE_FIX(in.tly)), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_BR_X, SANE_FIX(in.brx)), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_BR_Y, SANE_FIX(in.bry)), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_PREVIEW, in.preview), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetString(OPT_ULTRASONIC, in.ultrasonic), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_EJECT_TO_OPPOSITE, in.ejectOpposite), SANE_STATUS_GOOD);
    EXPECT_EQ(t.SetWord(OPT_STOP_EJECT_AFTER_SCAN_LENGTH, in.stopEject), SANE_STATUS_GOOD);
    // Written after the option calls, so that the case's own value stands whatever setting the
    // source did.
    s->source_mode = in.resolved;
    s->bCenterAlignment = in.centred;
    s->adv_setting.CacheMode.Mode = in.cacheMode;
    s->adv_setting.CacheMode.PageNumber = in.pageNumber;
    s->adv_setting.CacheMode.MemorySize = in.memorySize;
    SANE_Status st = SANE_STATUS_GOOD;
    const int ok = BuildNewScanParameter(s, p, s->c_mode, &st);
    // The builder reports success twice, by returning 1 and by the status. Callers may test
    // either, so the two must agree.
    EXPECT_EQ(ok == 1, st == SANE_STATUS_GOOD);
    return st;
}

class ScanParameter : public testing::TestWithParam<ParameterCase> {};

TEST_P(ScanParameter, FieldsFromOptions)
{
    const ParameterCase& c = GetParam();
    TestScanner t;
    SCANPARAMETER_VER200 p;
    // Many expected values are 0. Filling the request with another byte first makes a field the
    // builder never wrote show up instead of passing as 0.
    std::memset(&p, 0xCD, sizeof p);
    ASSERT_EQ(Build(t, c.in, &p), c.out.status);
    // A refused request has no contents to compare.
    if (c.out.status != SANE_STATUS_GOOD)
        return;
    const Expected& e = c.out;
    EXPECT_EQ(Field(p.Version), 200);
    EXPECT_EQ(Field(p.Size), 116);
    EXPECT_EQ(Field(p.BaseRes), c.in.baseRes);
    EXPECT_EQ(Field(p.PixelNum), e.pixelNum);
    EXPECT_EQ(Field(p.LineNum), e.lineNum);
    EXPECT_EQ(Field(p.BytesPerLine), e.bytesPerLine);
    EXPECT_EQ(Field(p.Left), e.left);
    EXPECT_EQ(Field(p.Top), e.top);
    EXPECT_EQ(Field(p.Width), e.width);
    EXPECT_EQ(Field(p.Length), e.length);
    EXPECT_EQ(Field(p.XRes), e.xres);
    EXPECT_EQ(Field(p.YRes), e.xres);
    EXPECT_EQ(Field(p.ScanMode), e.scanMode);
    EXPECT_EQ(Field(p.ScanMethod), e.scanMethod);
    EXPECT_EQ(Field(p.BitsPerPixel), e.bitsPerPixel);
    EXPECT_EQ(Field(p.CtrlMode), e.ctrlMode);
    EXPECT_EQ(Field(p.CacheMode), e.cacheMode);
    EXPECT_EQ(Field(p.CacheSize), e.cacheSize);
    EXPECT_EQ(Field(p.ExtParam0), e.extParam0);
    // From here on the values are the same for all the cases. Compression is 0 because JPEG
    // transfer is off; ScanParameterJpeg below turns it on.
    EXPECT_EQ(Field(p.Compression), 0);
    EXPECT_EQ(Field(p.Highlight), 255);
    EXPECT_EQ(Field(p.Threshold), 128);
    EXPECT_EQ(Field(p.Contrast), 0);
    EXPECT_EQ(Field(p.JobPages), 0u);
    EXPECT_EQ(Field(p.TuneScanLengthTop), 0);
    EXPECT_EQ(Field(p.ExtParam4), 0u);
}

// 100 mm at 300 dpi is 1181 pixels (1176 on a boundary of 8), 150 mm 1771 lines; the
// area fields are at BaseRes 600.
INSTANTIATE_TEST_SUITE_P(
    Settings, ScanParameter,
    testing::Values(
        // A feeder source is page by page in every cache mode.
        ParameterCase{"ColourFeeder", Colour(),
                      {SANE_STATUS_GOOD, 1176, 1771, 3528, 0, 0, 2362, 3542, 300, 4, 1, 24, 0x3,
                       0, 0, 0}},
        ParameterCase{"CentredOnTheFeederWidth", CentredColour(),
                      {SANE_STATUS_GOOD, 1176, 1771, 3528, (5100 - 2362) / 2, 0, 2362, 3542, 300,
                       4, 1, 24, 0x3, 0, 0, 0}},
        // 100 dpi is scanned at the minimum, 150: 295 pixels, 292 on a gray boundary of 4.
        ParameterCase{"GrayFlatbedBelowMinimumResolution", GrayFlatbedBelowMinimum(),
                      {SANE_STATUS_GOOD, 292, 354, 292, 236, 472, 1180, 1416, 150, 2, 0, 8, 0x2,
                       0, 0, 0}},
        ParameterCase{"LineartDuplexPreviewWithEveryOption", LineartDuplexWithEveryBit(),
                      {SANE_STATUS_GOOD, 1152, 1771, 1152, 0, 0, 2362, 3542, 300, 2, 4, 8, 0x3, 1,
                       3, 0x8429}},
        ParameterCase{"CacheModeNoneIsPageByPage", Cache(0, 0),
                      {SANE_STATUS_GOOD, 1180, 1771, 1180, 0, 0, 2362, 3542, 300, 2, 1, 8, 0x3, 0,
                       0, 0}},
        ParameterCase{"CacheMemoryInBytes", Cache(2, 100),
                      {SANE_STATUS_GOOD, 1180, 1771, 1180, 0, 0, 2362, 3542, 300, 2, 1, 8, 0x3, 0,
                       100u << 20, 0}},
        ParameterCase{"CacheMemoryTooLargeIsLeftOut", Cache(2, 4096),
                      {SANE_STATUS_GOOD, 1180, 1771, 1180, 0, 0, 2362, 3542, 300, 2, 1, 8, 0x3, 0,
                       0, 0}},
        ParameterCase{"NarrowerThanOnePixelBoundary", Area(10, 10.5), {SANE_STATUS_INVAL}},
        ParameterCase{"InvertedArea", Area(80, 20), {SANE_STATUS_INVAL}},
        // One column or line above 300 dpi is less than one 1/300 inch: its window takes
        // one whole unit, and the caller's count stays as asked.
        ParameterCase{"OneColumnAt301Dpi", Sliver(301, 0.084, 25),
                      {SANE_STATUS_GOOD, 1, 296, 1, 0, 0, 1, 295, 301, 2, 1, 8, 0x3, 0, 0, 0}},
        ParameterCase{"OneColumnAt600Dpi", Sliver(600, 0.084, 25),
                      {SANE_STATUS_GOOD, 1, 590, 1, 0, 0, 1, 295, 600, 2, 1, 8, 0x3, 0, 0, 0}},
        ParameterCase{"OneLineAt400Dpi", Sliver(400, 25, 0.084),
                      {SANE_STATUS_GOOD, 393, 1, 393, 0, 0, 294, 1, 400, 2, 1, 8, 0x3, 0, 0, 0}},
        ParameterCase{"OneLineAt600Dpi", Sliver(600, 25, 0.084),
                      {SANE_STATUS_GOOD, 590, 1, 590, 0, 0, 295, 1, 600, 2, 1, 8, 0x3, 0, 0, 0}}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return info.param.label; });

// An empty area reaches the front end only as "Invalid argument"; the log at level 1
// says which area was refused and why.
struct EmptyAreaCase {
    const char* label;
    Settings in;
    // Only the middle of the message, from the counts to the area in millimetres; the test adds
    // the beginning and the least size.
    const char* logged;
    const char* leastWidth = "8 pixels";  // the colour mode's pixel step
};

void PrintTo(const EmptyAreaCase& c, std::ostream* os) { *os << c.label; }

// Areas from the left edge. The resolved mode is taken from the source's name so that the two
// agree. Of a flatbed area from 400 to 400 mm both ends are clamped to 297.01, which leaves no
// height.
Settings Sized(double tly, double brx, double bry, const char* source = "ADF Front")
{
    Settings s;
    s.tly = tly, s.brx = brx, s.bry = bry;
    s.source = source;
    s.resolved = std::strcmp(source, "Flatbed") == 0 ? QV_NORMAL : QV_ADF;
    return s;
}

class EmptyArea : public testing::TestWithParam<EmptyAreaCase> {};

TEST_P(EmptyArea, RefusedWithTheReasonAtLevelOne)
{
    const EmptyAreaCase& c = GetParam();
    TestScanner t;
    const int level = sanei_debug_pelvox_adv;
    // At exactly 1 a message logged at level 2 or higher is dropped, so the search below also
    // checks the level.
    sanei_debug_pelvox_adv = 1;
    testing::internal::CaptureStderr();
    SCANPARAMETER_VER200 p;
    const SANE_Status st = Build(t, c.in, &p);
    // Ends the capture before the checks, so that a failure's own output is not swallowed.
    const std::string log = testing::internal::GetCapturedStderr();
    sanei_debug_pelvox_adv = level;
    EXPECT_EQ(st, SANE_STATUS_INVAL);
    // Searched for, not compared whole, as other lines may be logged at this level. The final
    // newline makes sure the message ends there.
    EXPECT_NE(log.find(std::string("[pelvox_adv] empty scan area: ") + c.logged +
                       "; an area must be at least " + c.leastWidth + " wide and 1 line high\n"),
              std::string::npos)
        << log;
}

// Colour at 300 dpi on a pixel boundary of 8 unless a case says otherwise; the flatbed
// is 297.01 mm long.
INSTANTIATE_TEST_SUITE_P(
    Areas, EmptyArea,
    testing::Values(
        EmptyAreaCase{"NoWidth", Sized(0, 0, 150),
                      "0 pixels x 1771 lines at 300 dpi from tl-x 0.00, tl-y 0.00 to br-x 0.00, "
                      "br-y 150.00 mm"},
        EmptyAreaCase{"NoHeight", Sized(0, 100, 0),
                      "1176 pixels x 0 lines at 300 dpi from tl-x 0.00, tl-y 0.00 to br-x 100.00, "
                      "br-y 0.00 mm"},
        EmptyAreaCase{"TopAtTheFlatbedsEnd", Sized(400, 100, 400, "Flatbed"),
                      "1176 pixels x 0 lines at 300 dpi from tl-x 0.00, tl-y 297.01 to "
                      "br-x 100.00, br-y 297.01 mm"},
        EmptyAreaCase{"NarrowerThanOnePixelBoundary", Area(10, 10.5),
                      "0 pixels x 1771 lines at 300 dpi from tl-x 10.00, tl-y 0.00 to "
                      "br-x 10.50, br-y 150.00 mm"},
        EmptyAreaCase{"OneLineNoWidth", Sized(0, 0, 0.1),
                      "0 pixels x 1 line at 300 dpi from tl-x 0.00, tl-y 0.00 to br-x 0.00, "
                      "br-y 0.10 mm"},
        // Above 300 dpi, with no pixel step: the counts at the asked resolution.
        EmptyAreaCase{"OneColumnNoHeightAt600Dpi", Sliver(600, 0.084, 0),
                      "1 pixel x 0 lines at 600 dpi from tl-x 0.00, tl-y 0.00 to br-x 0.08, "
                      "br-y 0.00 mm",
                      "1 pixel"},
        EmptyAreaCase{"NoWidthAt400Dpi", Sliver(400, 0, 25),
                      "0 pixels x 393 lines at 400 dpi from tl-x 0.00, tl-y 0.00 to br-x 0.00, "
                      "br-y 25.00 mm",
                      "1 pixel"}),
    [](const testing::TestParamInfo<EmptyAreaCase>& info) { return info.param.label; });

// Paper sizes typed in millimetres, at the resolutions of the range: the pixels and
// lines that fit the paper, a whole number of inches exactly. The feeder's maximum is
// 215.9 x 355.6 mm, so Letter's width and Legal are the very range ends.
struct PaperCase {
    const char* paper;
    double width, length;  // millimetres
    // One entry for each resolution of kPaperResolutions, in the same order. Parts of a pixel are
    // dropped: 8.5 inches at 75 dpi are 637.5 pixels, so 637.
    uint32_t pixels[7], lines[7];
};

constexpr SANE_Word kPaperResolutions[7] = {75, 100, 150, 200, 300, 400, 600};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.paper; }

class PaperSize : public testing::TestWithParam<PaperCase> {};

TEST_P(PaperSize, WholePixelsWithoutRoundingTheArea)
{
    const PaperCase& c = GetParam();
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    // Lowered so that 75 and 100 dpi are scanned as asked instead of being raised to the minimum.
    s->newAbility.MinimumRes = 75;
    // No pixel step, or 637 would be cut further and hide how the width itself is rounded.
    s->newAbility.GrayPixelBound = 1;
    ASSERT_EQ(t.SetString(OPT_MODE, "Gray"), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetString(OPT_SOURCE, "ADF Front"), SANE_STATUS_GOOD);
    s->source_mode = QV_ADF;
    for (const auto& [option, mm] : {std::pair{OPT_BR_X, c.width}, std::pair{OPT_BR_Y, c.length}}) {
        SANE_Int info = -1;
        ASSERT_EQ(t.SetWord(option, SANE_FIX(mm), &info), SANE_STATUS_GOOD);
        // The inexact bit must be absent. 215.9 mm has no exact SANE_Fixed value: the stored one
        // is a little less than 8.5 inches, and cutting it plainly would give 5099 pixels at 600
        // dpi where 5100 are expected.
        EXPECT_EQ(info, SANE_INFO_RELOAD_PARAMS) << mm << " mm is not taken as typed";
    }
    for (int i = 0; i < 7; ++i) {
        const SANE_Word res = kPaperResolutions[i];
        ASSERT_EQ(t.SetWord(OPT_RESOLUTION, res), SANE_STATUS_GOOD);
        SCANPARAMETER_VER200 p;
        SANE_Status st = SANE_STATUS_INVAL;
        ASSERT_EQ(BuildNewScanParameter(s, &p, s->c_mode, &st), 1) << res;
        EXPECT_EQ(Field(p.PixelNum), c.pixels[i]) << res << " dpi";
        EXPECT_EQ(Field(p.LineNum), c.lines[i]) << res << " dpi";
        // The window follows the whole pixels, not the paper: 637 pixels at 75 dpi make 5096
        // units, not 5100. The division drops the remainder, so 3307 pixels at 400 dpi make 4960.
        EXPECT_EQ(Field(p.Width), c.pixels[i] * 600 / res) << res << " dpi";
        EXPECT_EQ(Field(p.Length), c.lines[i] * 600 / res) << res << " dpi";
        // What the front end is told is what the scanner is asked for.
        ASSERT_EQ(ComputeSaneParameters(s), SANE_STATUS_GOOD);
        EXPECT_EQ(s->params.pixels_per_line, static_cast<SANE_Int>(c.pixels[i])) << res << " dpi";
        EXPECT_EQ(s->params.lines, static_cast<SANE_Int>(c.lines[i])) << res << " dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PaperSize,
    testing::Values(
        PaperCase{"Letter", 215.9, 279.4,
                  {637, 850, 1275, 1700, 2550, 3400, 5100}, {825, 1100, 1650, 2200, 3300, 4400, 6600}},
        PaperCase{"Legal", 215.9, 355.6,
                  {637, 850, 1275, 1700, 2550, 3400, 5100}, {1050, 1400, 2100, 2800, 4200, 5600, 8400}},
        PaperCase{"BusinessCard", 88.9, 50.8,
                  {262, 350, 525, 700, 1050, 1400, 2100}, {150, 200, 300, 400, 600, 800, 1200}},
        PaperCase{"A4", 210, 297,
                  {620, 826, 1240, 1653, 2480, 3307, 4960}, {876, 1169, 1753, 2338, 3507, 4677, 7015}},
        PaperCase{"A5", 148, 210,
                  {437, 582, 874, 1165, 1748, 2330, 3496}, {620, 826, 1240, 1653, 2480, 3307, 4960}}),
    [](const testing::TestParamInfo<PaperCase>& info) { return info.param.paper; });

TEST(ScanParameterJpeg, TransferModesAndCompression)
{
    TestScanner t;
    // The two image types tried here differ in bit 0x10000 alone, so that bit decides whether the
    // scanner can send JPEG.
    t.s->newAbility.ImageType = 0x1000;
    EXPECT_EQ(ScannerCanDoJpegScan(t.s), 0);
    t.s->newAbility.ImageType = 0x11000;
    ASSERT_EQ(ScannerCanDoJpegScan(t.s), 1);
    // A global, not part of the scanner, so it is cleared at the end for the tests that run later
    // in this process.
    g_bNewApiSupportJpegScan = 1;
    SCANPARAMETER_VER200 p;
    ASSERT_EQ(Build(t, Colour(), &p), SANE_STATUS_GOOD);
    // The low digit is still the mode of an uncompressed scan, 4 for colour and 2 for gray below;
    // the high part changes with the colour mode as well.
    EXPECT_EQ(Field(p.ScanMode), 0x5000004u);
    EXPECT_EQ(Field(p.Compression), 0x84);
    Settings gray = Colour();
    gray.mode = "Gray";
    ASSERT_EQ(Build(t, gray, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(Field(p.ScanMode), 0x6000002u);
    g_bNewApiSupportJpegScan = 0;
}

struct DecodeNeedCase {
    const char* name;
    // Becomes g_bNewQvApi. Only with it set does a resolution below the minimum call for decoding;
    // lineart does in both interfaces.
    int newApi;
    color_mode mode;
    SANE_Word resolution;
    int expected;
};

class JpegDecodeNeed : public ::testing::TestWithParam<DecodeNeedCase> {};

TEST_P(JpegDecodeNeed, LineartOrBelowTheMinimumResolution)
{
    const DecodeNeedCase& c = GetParam();
    TestScanner t;
    // The comparison is strict: 100 dpi at this minimum needs no decoding, 75 does.
    t.s->newAbility.MinimumRes = 100;
    t.s->c_mode = c.mode;
    // Mode and resolution are written straight into the scanner, so no option constraint can
    // change them before the call.
    t.s->val[OPT_RESOLUTION].w = c.resolution;
    const int saved = g_bNewQvApi;
    g_bNewQvApi = c.newApi;
    EXPECT_EQ(ScanSettingNeedJpegDecode(t.s), c.expected);
    g_bNewQvApi = saved;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegDecodeNeed,
    ::testing::Values(DecodeNeedCase{"ColourAtTheMinimum", 1, QV_TRUECOLOR, 100, 0},
                      DecodeNeedCase{"GrayBelowTheMinimum", 1, QV_GRAYSCALE, 75, 1},
                      DecodeNeedCase{"Lineart", 1, QV_THRESHOLDED, 300, 1},
                      DecodeNeedCase{"OlderInterfaceIgnoresTheMinimum", 0, QV_TRUECOLOR, 75, 0},
                      DecodeNeedCase{"OlderInterfaceLineart", 0, QV_THRESHOLDED, 300, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanParameterAutomatic, AreaBeyondTheResolvedFeederIsCut)
{
    TestScanner t;
    t.s->newAbility.FlatbedMaxWidth = 6000;  // wider than the feeder's 5100
    Settings in = Colour();
    // Under "Automatic" the area may be as wide as the flatbed allows, so it can exceed the feeder
    // that the source later resolves to.
    in.source = "Automatic";
    in.brx = 254;  // 6000 pixels at 600 dpi
    SCANPARAMETER_VER200 p;
    ASSERT_EQ(Build(t, in, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(Field(p.Width), 5100u);
    // The cut to 5100 units leaves 2550 pixels at 300 dpi, and the colour boundary of 8 takes that
    // down to 318 x 8 = 2544.
    EXPECT_EQ(Field(p.PixelNum), 2544u);
    // Resolved to the flatbed, the same area fits.
    in.resolved = QV_NORMAL;
    ASSERT_EQ(Build(t, in, &p), SANE_STATUS_GOOD);
    // Leaves a few units of room for rounding below the full 6000.
    EXPECT_GT(Field(p.Width), 5990u);
}

// Long paper chosen for the feeder stays out of a flatbed scan, where the option is
// inactive but keeps its value.
TEST(ScanParameterLongPaper, NotOnTheFlatbed)
{
    constexpr uint32_t kLongPaperBit = 0x0400;
    TestScanner t;
    ASSERT_EQ(t.SetString(OPT_SOURCE, "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE), SANE_STATUS_GOOD);
    SCANPARAMETER_VER200 p;
    SANE_Status st = SANE_STATUS_GOOD;
    ASSERT_EQ(BuildNewScanParameter(t.s, &p, t.s->c_mode, &st), 1);
    EXPECT_TRUE(Field(p.ExtParam0) & kLongPaperBit);
    // Only the source changes and the option is not cleared, so the builder itself has to leave
    // the bit out. The request is reused, which also shows that ExtParam0 is written anew.
    ASSERT_EQ(t.SetString(OPT_SOURCE, "Flatbed"), SANE_STATUS_GOOD);
    ASSERT_EQ(BuildNewScanParameter(t.s, &p, t.s->c_mode, &st), 1);
    EXPECT_FALSE(Field(p.ExtParam0) & kLongPaperBit);
}

TEST(GammaTable, BrightnessContrastAndGamma)
{
    int T[256];
    // The arguments are brightness, contrast and gamma, with 100 as the straight line. Brightness
    // is added to each input and the sum cut at 255, which it reaches at 128 + 127.
    BuildGammaTable(T, 127, 0, 100);
    EXPECT_EQ(T[0], 127);
    EXPECT_EQ(T[127], 254);
    for (int i = 128; i < 256; ++i)
        ASSERT_EQ(T[i], 255) << i;
    // A contrast of 50 drops 50 inputs at each end and stretches the 155 steps between them over
    // the whole range: 127 becomes 77 x 255 / 155 = 126 in whole numbers.
    BuildGammaTable(T, 0, 50, 100);
    EXPECT_EQ(T[49], 0);
    EXPECT_EQ(T[50], 0);
    EXPECT_EQ(T[127], 77 * 255 / 155);
    EXPECT_EQ(T[204], 154 * 255 / 155);
    EXPECT_EQ(T[205], 255);
    // A negative contrast narrows the output instead, here to 50 through 205.
    BuildGammaTable(T, 0, -50, 100);
    EXPECT_EQ(T[0], 50);
    EXPECT_EQ(T[255], 205);
    // A gamma of 0 must get through without a division by it; even the brightest input then gives
    // 0.
    BuildGammaTable(T, 0, 0, 0);
    EXPECT_EQ(T[255], 0);
}

TEST(GammaTable, DefaultCurveWhenTheFrontEndSetNoTable)
{
    TestScanner t;
    uint8_t sent[4][256];
    BuildJobGammaTables(t.s, sent);
    // round(pow(i / 255, 100 / 180) x 255)
    const std::pair<int, int> known[] = {{0, 0}, {1, 12}, {64, 118}, {128, 174}, {200, 223}, {255, 255}};
    // All four tables, intensity and the three colours, take the same default curve.
    for (int k = 0; k < 4; ++k)
        for (auto [i, v] : known)
            EXPECT_EQ(sent[k][i], v) << k << " " << i;
}

TEST(GammaTable, FrontEndTablesWithBrightnessAndLineartSendsIdentity)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    for (int i = 0; i < 256; ++i) {
        s->gamma_table[0][i] = 255 - i;  // intensity: inverted
        s->gamma_table[2][i] = i / 2;    // green: halved
    }
    g_bAPSetGamma = 1;
    uint8_t sent[4][256];
    BuildJobGammaTables(s, sent);
    EXPECT_EQ(sent[0][10], 245);  // linear default once the front end set a table
    EXPECT_EQ(sent[2][10], 245);  // without colour tables every channel takes intensity
    // From now on the colour tables count: green follows its own halved table instead of the
    // intensity.
    g_bAPSetRGBGamma = 1;
    ASSERT_EQ(t.SetWord(OPT_BRIGHTNESS, SANE_FIX(100)), SANE_STATUS_GOOD);
    BuildJobGammaTables(s, sent);
    // The brightness shifts the input of the front end's table, not its output; added afterwards,
    // 245 + 127 would have been cut to 255.
    EXPECT_EQ(sent[0][10], 255 - 137);  // brightness 127 first: 10 + 127 = 137
    EXPECT_EQ(sent[2][10], 137 / 2);
    EXPECT_EQ(sent[1][200], 255);

    ASSERT_EQ(t.SetString(OPT_MODE, "Lineart"), SANE_STATUS_GOOD);
    BuildJobGammaTables(s, sent);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sent[k][77], 77);
    // The scanner gets straight tables for lineart, while the curves the front end asked for are
    // kept here: 137 / 2 = 68 for green.
    EXPECT_EQ(s->GammaTable_bak[2][10], 137 / 2);
}

}  // namespace

// The older interface's request: the same area in 1/300 inch, the asked resolution,
// lineart as 1 bit, and the batch and preview bits of that interface.
struct OlderCase {
    const char* label;
    Settings in;
    SANE_Status status;
    // Each field has 16 bits, so the line count is split: 70866 lines are 1 in the high word and
    // 5330 in the low one.
    uint16_t pixelNum = 0, lineNum = 0, hiLineNum = 0, width = 0, length = 0, xres = 0;
    uint8_t scanMode = 0, scanMethod = 0, bitsPerPixel = 0;
    uint16_t extScanParam = 0;
    // In these cases the pages are 2 for a duplex source and 0 for the front alone, and the batch
    // is enabled with cache mode 2 but not with 0 or 1.
    uint8_t totalPages = 0, enableBatch = 0;
};

// Stands outside the unnamed namespace, as OlderCase does, or GoogleTest would not find it.
void PrintTo(const OlderCase& c, std::ostream* os) { *os << c.label; }

class OlderScanParameter : public testing::TestWithParam<OlderCase> {};

// At 200 dpi a pixel is 1.5 units of 1/300 inch: 787 pixels make a width of 1180, while the
// boundary of 4 leaves 784 pixels.
Settings OlderGray()
{
    Settings s = Cache(2, 0);
    s.resolution = 200;
    return s;
}

// Each lineart pixel is one bit here, so 1181 pixels go down to 1176, which is 147 whole bytes;
// the boundary of 4 alone would have allowed 1180.
Settings OlderLineartPreview()
{
    Settings s = LineartDuplexWithEveryBit();
    s.cacheMode = 1;
    return s;
}

Settings OlderColourUncached()
{
    Settings s = Cache(0, 0);
    s.mode = "Color";
    s.source = "ADF Duplex";
    s.resolved = QV_ADF_DUPLEX;
    s.resolution = 600;
    s.bry = 3000;  // a roll of 3 m: more lines than 16 bits hold
    return s;
}

// The step of one pixel comes from ColorPixelBound in the test below, since Sliver only sets the
// gray one.
Settings OlderColourColumn()
{
    Settings s = Sliver(600, 0.084, 25);
    s.mode = "Color";
    return s;
}

TEST_P(OlderScanParameter, FieldsFromOptions)
{
    const OlderCase& c = GetParam();
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    SCANPARAMETER_VER200 unused;
    // Run only to put the settings into the scanner. Its status is ignored, as the newer request
    // may refuse an area that this test goes on to check.
    Build(t, c.in, &unused);
    s->val[OPT_BR_Y].w = SANE_FIX(c.in.bry);  // past the option's range, as a driver may allow
    const int saved = g_bNewQvApi;
    // Switched after Build, which makes the newer request, and put back before the first ASSERT,
    // which could leave the test early.
    g_bNewQvApi = 0;
    s->ability_ex.FlatbedMaxWidth = s->ability_ex.ADFMaxWidth = 2550;
    s->ability_ex.FlatbedMaxLength = 3508;
    // In 1/300 inch, 14 inches. The 3 m case expects a length of 35433, so the length is not cut
    // to this.
    s->ability_ex.ADFMaxLength = 4200;
    s->ability_ex.LineartPixelBound = 4;  // a lineart row is still whole bytes
    s->ability_ex.GrayPixelBound = 4;
    s->ability_ex.ColorPixelBound = 1;
    SCANPARAMETER p;
    std::memset(&p, 0xCD, sizeof p);
    SANE_Status st = SANE_STATUS_GOOD;
    const int ok = BuildScanParameter(s, &p, s->c_mode, &st);
    g_bNewQvApi = saved;
    ASSERT_EQ(st, c.status);
    ASSERT_EQ(ok == 1, st == SANE_STATUS_GOOD);
    if (st != SANE_STATUS_GOOD)
        return;
    EXPECT_EQ(Field(p.PixelNum), c.pixelNum);
    EXPECT_EQ(Field(p.LineNum), c.lineNum);
    EXPECT_EQ(Field(p.HiWordLineNum), c.hiLineNum);
    EXPECT_EQ(Field(p.Width), c.width);
    EXPECT_EQ(Field(p.Length), c.length);
    EXPECT_EQ(Field(p.XRes), c.xres);
    EXPECT_EQ(Field(p.YRes), c.xres);
    EXPECT_EQ(Field(p.ScanMode), c.scanMode);
    EXPECT_EQ(Field(p.ScanMethod), c.scanMethod);
    EXPECT_EQ(Field(p.BitsPerPixel), c.bitsPerPixel);
    EXPECT_EQ(Field(p.ExtScanParam), c.extScanParam);
    EXPECT_EQ(Field(p.byTotalpages), c.totalPages);
    EXPECT_EQ(Field(p.EnableBatchScan), c.enableBatch);
    EXPECT_EQ(Field(p.HTPatternNo), 1);
    EXPECT_EQ(Field(p.Highlight), 255);
    EXPECT_EQ(Field(p.RExposure), 100);
    EXPECT_EQ(Field(p.BExposure), 100);
    // The longest length here, 35433, still fits in 16 bits, though the same page's line count at
    // 600 dpi does not.
    EXPECT_EQ(Field(p.HiWordLength), 0);
    EXPECT_EQ(Field(p.ExtScanParam2), 0u);
}

// 100 x 150 mm: 787 x 1181 at 200 dpi, 1180 x 1771 in 1/300 inch. At 600 dpi 3 m are
// 70866 lines, 5330 over 65536.
INSTANTIATE_TEST_SUITE_P(
    Settings, OlderScanParameter,
    testing::Values(
        OlderCase{"GrayFeederAtTheAskedResolution", OlderGray(), SANE_STATUS_GOOD, 784, 1181, 0,
                  1180, 1771, 200, 2, 1, 8, 0x9000, 0, 1},
        OlderCase{"LineartDuplexPreviewWithUltrasonic", OlderLineartPreview(), SANE_STATUS_GOOD,
                  1176, 1771, 0, 1181, 1771, 300, 0, 4, 1, 0xD018, 2, 0},
        OlderCase{"UncachedColourLongerThanSixteenBits", OlderColourUncached(), SANE_STATUS_GOOD,
                  2362, 5330, 1, 1181, 35433, 600, 4, 4, 24, 0x9000, 2, 0},
        OlderCase{"InvertedArea", Area(80, 20), SANE_STATUS_INVAL},
        OlderCase{"OneColumnAt600Dpi", OlderColourColumn(), SANE_STATUS_GOOD, 1, 590, 0, 1, 295,
                  600, 4, 1, 24, 0x9000, 0, 1}),
    [](const testing::TestParamInfo<OlderCase>& info) { return info.param.label; });
