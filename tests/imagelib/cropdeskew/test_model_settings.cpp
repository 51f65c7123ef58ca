// Series and product rules with a test table of invented ids, the two defaults and the
// scanned-height search.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/model_settings.h"
#include "imagelib/cropdeskew/series_table.h"

namespace {

// Two vendor ids are needed because the lookup takes vendor and product together. The series 6
// entries sit under kCsVid and the rest under kVid, a split that Call repeats when it builds a
// request.
constexpr uint16_t kVid = 0x1D0F;
constexpr uint16_t kCsVid = 0x2E0F;

// The high byte of a product id, read by its hex digits, matches the series: 0x0901 is series 9
// and 0x1001 is series 10. In series 1, 7 and 10 a product with role None stands beside one with a
// special role, so a rule tied to the role can be told from one tied to the series. A new row must
// keep the pattern, since Call picks the vendor from that byte.
const CdcSeriesEntry kTestTable[] = {
    {kVid, 0x0101, 1, CdcProductRole::None},
    {kVid, 0x0102, 1, CdcProductRole::HorizontalWithoutLP},
    {kVid, 0x0201, 2, CdcProductRole::HorizontalWithoutLP},
    {kVid, 0x0401, 4, CdcProductRole::None},
    {kVid, 0x0501, 5, CdcProductRole::None},
    {kCsVid, 0x0601, 6, CdcProductRole::Series6GroupA},
    {kCsVid, 0x0602, 6, CdcProductRole::Series6GroupB},
    {kVid, 0x0701, 7, CdcProductRole::None},
    {kVid, 0x0702, 7, CdcProductRole::Series7NoCornerTop},
    {kVid, 0x0901, 9, CdcProductRole::None},
    {kVid, 0x1001, 10, CdcProductRole::None},
    {kVid, 0x1002, 10, CdcProductRole::Series10WideSides},
};

class CdcModelRules : public ::testing::Test {
protected:
    // The installed table is shared by the whole program, so it goes in before each test body;
    // Call looks up its series there and would otherwise search the wrong table.
    void SetUp() override { cdcSetSeriesTable(kTestTable, sizeof(kTestTable) / sizeof(kTestTable[0])); }
    // A null table with count 0 brings back the built-in table, so the invented ids do not leak
    // into later tests.
    void TearDown() override { cdcSetSeriesTable(nullptr, 0); }

    // A known backing on the front half with horizontal search on.
    static CDCBackground Backing(int32_t value, int32_t lp = 0, int32_t hz = 1)
    {
        // Values are set for the front half (A) alone; a test of the rear half must fill the B
        // fields itself.
        CDCBackground bg;
        bg.IsBgValidA = 1;
        bg.backgroundValA = value;
        bg.IsLinePairA = lp;
        bg.DoDetectHorizontalA = hz;
        bg.BackgroundChrDiffA = 10;
        // 18 is also what cdcDefaultBackgroundLumDiff gives when no value is set, so a rule that
        // moves the threshold shows as a departure from 18.
        bg.BackgroundLumDiffA = bg.BackgroundLumVDiffA = 18;
        return bg;
    }
    static CDCModelCall Call(uint16_t pid, int internal = 1)
    {
        CDCModelCall c;
        c.doInternalSettings = internal;
        // The shift binds tighter than the comparison: 0x0602 >> 8 is 6 and selects kCsVid, while
        // 0x1001 >> 8 is 16 and selects kVid.
        c.vendorId = pid >> 8 == 6 ? kCsVid : kVid;
        c.productId = pid;
        // The series comes from the lookup, not from the id's digits, so an id missing from the
        // table, such as 0x7777, yields series 0 and reaches the general rules.
        cdcCheckSeries(c.vendorId, pid, &c.series);
        c.xResolution = c.yResolution = 300;
        return c;
    }
    static CDCModelSwitches Switches()
    {
        CDCModelSwitches s;
        // The switches start on, so a rule that turns one off is visible. A test of a rule that
        // turns one on must clear it first.
        s.doUseBackgroundLum = s.doUseBackgroundChr = 1;
        s.doFillBadPixels = 1;
        s.doDetectCornerTop = 1;
        return s;
    }
};

TEST_F(CdcModelRules, SeriesLookupUsesInstalledTable)
{
    // Starting from -1 shows that an unknown product has 0 written to it, rather than the variable
    // being left alone.
    int32_t series = -1;
    cdcCheckSeries(kVid, 0x0901, &series);
    EXPECT_EQ(series, 9);
    cdcCheckSeries(kVid, 0x0902, &series);
    EXPECT_EQ(series, 0);
    // Dropping the test table within the test makes the same id, found as series 9 above, unknown:
    // the 125 built-in entries do not hold it.
    cdcSetSeriesTable(nullptr, 0);
    EXPECT_EQ(cdcSeriesTable().count, 125u);
    cdcCheckSeries(kVid, 0x0901, &series);
    EXPECT_EQ(series, 0);
}

TEST_F(CdcModelRules, BgAdjustSeries7StepsDownTwiceToTheDefault)
{
    CDCBackground bg = Backing(200);
    bg.BackgroundLumDiffA = 24;
    bg.BackgroundLumVDiffA = 20;
    cdcCheckModelBgAdjust(CdcSide::Front, 1, kVid, 0x0701, 7, 0, 0, bg);
    EXPECT_EQ(bg.BackgroundLumDiffA, 18);   // 24 - 3 = 21 >= 18, so 18
    EXPECT_EQ(bg.BackgroundLumVDiffA, 17);  // 20 - 3 = 17 < 18, stays
}

TEST_F(CdcModelRules, BgAdjustSeries5AddsAndCapsOnLightBacking)
{
    CDCBackground bg = Backing(200);
    bg.BackgroundLumDiffA = 24;
    bg.BackgroundLumVDiffA = 22;
    cdcCheckModelBgAdjust(CdcSide::Front, 1, kVid, 0x0501, 5, 0, 0, bg);
    // On the backing of 200 both thresholds rise by 2, from 24 to 26 and from 22 to 24; on the
    // dark backing of 40 below, 24 rises by 4 to 28.
    EXPECT_EQ(bg.BackgroundLumDiffA, 26);
    EXPECT_EQ(bg.BackgroundLumVDiffA, 24);
    CDCBackground dark = Backing(40);
    dark.BackgroundLumDiffA = 24;
    cdcCheckModelBgAdjust(CdcSide::Front, 1, kVid, 0x0501, 5, 0, 0, dark);
    EXPECT_EQ(dark.BackgroundLumDiffA, 28);
}

TEST_F(CdcModelRules, BgAdjustRoughCropRaisesRearHalfOnly)
{
    CDCBackground bg = Backing(200);
    bg.DoDetectHorizontalB = 1;
    bg.BackgroundLumDiffB = bg.BackgroundLumVDiffB = 18;
    // The second argument is 0 here, where the other adjustment tests pass 1, yet the rear
    // thresholds still rise, from 18 to 32 and 35. The front half also starts at 18 and must stay
    // there, which shows that the side argument limits the change.
    cdcCheckModelBgAdjust(CdcSide::Rear, 0, kVid, 0x0101, 1, 1, 0, bg);
    EXPECT_EQ(bg.BackgroundLumDiffB, 32);
    EXPECT_EQ(bg.BackgroundLumVDiffB, 35);
    EXPECT_EQ(bg.BackgroundLumDiffA, 18);
}

TEST_F(CdcModelRules, BgSeries6SubGroups)
{
    int32_t lum = 0, chr = 0;
    cdcCheckModelBg(1, kCsVid, 0x0601, 6, &lum, &chr);
    EXPECT_EQ(lum, 0);
    EXPECT_EQ(chr, 1);
    // Both results are cleared between calls, since a value left from the previous product could
    // pass for one set by the next.
    lum = chr = 0;
    cdcCheckModelBg(1, kCsVid, 0x0602, 6, &lum, &chr);
    EXPECT_EQ(lum, 1);
    EXPECT_EQ(chr, 0);
    lum = chr = 0;
    // With the first argument 0 the same product that switched luminance on above leaves it off.
    cdcCheckModelBg(0, kCsVid, 0x0602, 6, &lum, &chr);
    EXPECT_EQ(lum, 0);
}

TEST_F(CdcModelRules, UnknownScannerKeepsSwitchesButGeneralRules)
{
    CDCBackground bg = Backing(120, 0, 1);
    CDCModelCall call = Call(0x7777);
    EXPECT_EQ(call.series, 0);
    CDCModelSwitches sw = Switches();
    cdcCheckModel(call, bg, sw);
    EXPECT_EQ(sw.isPageMode, 0);
    EXPECT_EQ(sw.doUseBackgroundLum, 1);
    EXPECT_EQ(sw.doUseBackgroundChr, 1);
    EXPECT_DOUBLE_EQ(sw.detectSideRange, 0.6);  // light backing, not uniform
    // Only the vertical resolution changes, from 300 to 600 against a horizontal 300, so page mode
    // turning on depends on it alone.
    call.yResolution = 600;
    cdcCheckModel(call, bg, sw);
    EXPECT_EQ(sw.isPageMode, 1);
}

TEST_F(CdcModelRules, GeneralBackingRules)
{
    // No horizontal search and no fill: bad-pixel detection off; chrominance off.
    CDCBackground bg = Backing(200, 0, 0);
    CDCModelSwitches sw = Switches();
    sw.doFillBadPixels = 0;
    cdcCheckModel(Call(0x7777), bg, sw);
    EXPECT_EQ(sw.doUseBackgroundChr, 0);
    EXPECT_EQ(sw.disableDetectBadPixels, 1);
    EXPECT_EQ(sw.doDetectCornerBottom, 1);
    // A black backing with horizontal search: luminance on, no top corners.
    bg = Backing(10);
    // cdcCheckModel corrects the switches in place, so each backing needs a fresh set; otherwise
    // the chrominance switched off above would carry over.
    sw = Switches();
    // Luminance starts off here, so the 1 expected below can only come from the black-backing
    // rule.
    sw.doUseBackgroundLum = 0;
    cdcCheckModel(Call(0x7777), bg, sw);
    EXPECT_EQ(sw.doUseBackgroundLum, 1);
    EXPECT_EQ(sw.doDetectCornerTop, 0);
    // A line pair: no fill, no chrominance.
    bg = Backing(40, 1);
    sw = Switches();
    cdcCheckModel(Call(0x7777), bg, sw);
    EXPECT_EQ(sw.doFillBadPixels, 0);
    EXPECT_EQ(sw.doUseBackgroundChr, 0);
}

// One case per series: the switches after cdcCheckModel on a given backing.
struct SeriesCase {
    // The name becomes part of the test's name through the lambda at the end of the list, so it
    // must be unique and hold only letters, digits or underscores.
    const char* name;
    uint16_t pid;
    int32_t backing;  // luminance; -1 for none known
    // hz is the horizontal search going in and hzOut the one expected afterwards, because the
    // model check may change the backing as well as the switches.
    int32_t lp, hz, roughCS;
    int32_t pageMode, fill, lum, chr, cornerTop, hzOut;
    double sideRange;
};

class CdcSeriesRules : public CdcModelRules, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(CdcSeriesRules, CorrectsSwitches)
{
    const SeriesCase& c = GetParam();
    // A negative backing is stored as 0 with the valid flag cleared, which keeps "none known"
    // apart from a known black backing of 0.
    CDCBackground bg = Backing(c.backing < 0 ? 0 : c.backing, c.lp, c.hz);
    if (c.backing < 0) bg.IsBgValidA = 0;
    // Side detection and a uniform backing are set for each row, so the expected side ranges hold
    // for that state; the unknown-scanner test, without them, expects 0.6.
    bg.DoDetectSideA = 1;
    bg.IsBgUniformA = 1;
    CDCModelCall call = Call(c.pid);
    call.doRoughCropForCS = c.roughCS;
    CDCModelSwitches sw = Switches();
    cdcCheckModel(call, bg, sw);
    EXPECT_EQ(sw.isPageMode, c.pageMode);
    EXPECT_EQ(sw.doFillBadPixels, c.fill);
    EXPECT_EQ(sw.doUseBackgroundLum, c.lum);
    EXPECT_EQ(sw.doUseBackgroundChr, c.chr);
    EXPECT_EQ(sw.doDetectCornerTop, c.cornerTop);
    EXPECT_EQ(bg.DoDetectHorizontalA, c.hzOut);
    EXPECT_DOUBLE_EQ(sw.detectSideRange, c.sideRange);
}

// Neighbouring rows differ in one input to pin down a rule. Series 2 turns the horizontal search
// from 0 to 1, but a line pair leaves it at 0 and stops the fill. Series 4 drops luminance at a
// backing of 120 and keeps it at 80. Series 6 loses the top corners only when the carrier-sheet
// rough crop is on.
INSTANTIATE_TEST_SUITE_P(
    Series, CdcSeriesRules,
    ::testing::Values(
        //          name                pid   bg  lp hz cs  page fill lum chr top hzOut range
        SeriesCase{"Series1Horizontal", 0x0102, 200, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0.0},
        SeriesCase{"Series1LumWithHz", 0x0101, 200, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.0},
        SeriesCase{"Series2Horizontal", 0x0201, 200, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0.0},
        SeriesCase{"Series2LinePairKeepsHz", 0x0201, 200, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0.0},
        SeriesCase{"Series4LightNoLum", 0x0401, 120, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0.0},
        SeriesCase{"Series4MiddleKeepsLum", 0x0401, 80, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.0},
        SeriesCase{"Series5", 0x0501, 200, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0.1},
        SeriesCase{"Series5Dark", 0x0501, 40, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0.0},
        SeriesCase{"Series6ANoTopCornerForCS", 0x0601, 200, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0.0},
        SeriesCase{"Series6AKeepsCornerOtherwise", 0x0601, 200, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.0},
        SeriesCase{"Series7NoTopCorner", 0x0702, 200, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0.0},
        SeriesCase{"Series9BlackTurnsHzOn", 0x0901, 10, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0.0},
        SeriesCase{"Series10Light", 0x1001, 200, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.4},
        SeriesCase{"Series10WideSides", 0x1002, 200, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.4},
        SeriesCase{"Series10Dark", 0x1001, 40, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(CdcModelRules, Series10ProductTurnsChrominanceBackOn)
{
    CDCBackground bg = Backing(200);
    // 40 replaces the 10 from Backing. Product 0x1002 still ends with chrominance on, while 0x1001
    // of the same series, on the same backing, ends with it off.
    bg.BackgroundChrDiffA = 40;  // would turn chrominance off
    bg.DoDetectSideA = 1;
    bg.IsBgUniformA = 1;
    CDCModelSwitches sw = Switches();
    cdcCheckModel(Call(0x1002), bg, sw);
    EXPECT_EQ(sw.doUseBackgroundChr, 1);
    sw = Switches();
    cdcCheckModel(Call(0x1001), bg, sw);
    EXPECT_EQ(sw.doUseBackgroundChr, 0);
}

TEST_F(CdcModelRules, CarrierSheetSettingsOfSeries6Vendor)
{
    uint32_t type = 0;
    int32_t pass = 1;
    double lo = 0, hi = 0;
    cdcCheckModelCS(0, kCsVid, 0x0602, 6, &type, &lo, &hi, &pass);
    EXPECT_EQ(type, 25u);
    EXPECT_EQ(pass, 1);
    // A type already set to 7 must survive the call, whereas the 0 before it was replaced by 25.
    // The pass flag is still 1 at this point, so the 0 expected below is this product's doing.
    type = 7;
    cdcCheckModelCS(0, kCsVid, 0x0601, 6, &type, &lo, &hi, &pass);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(pass, 0);
    type = 40;
    // The previous call cleared the flag, so it is set again to show that a product of the other
    // vendor changes neither value.
    pass = 1;
    cdcCheckModelCS(0, kVid, 0x0101, 1, &type, &lo, &hi, &pass);
    EXPECT_EQ(type, 40u);
    EXPECT_EQ(pass, 1);
}

TEST(CdcModelDefaults, LumDiffAndColour)
{
    // A set value is held between 8 and the 8-bit maximum: 5 becomes 8 and 300 becomes 255. Zero
    // counts as not set and gives 18 instead of being raised to 8.
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, 8, 5), 8);
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, 8, 300), 255);
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, 0, 40), 255);  // no bits: nothing stored
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(0, 0, 0), 255);
    EXPECT_EQ(cdcDefaultBackgroundLumDiff(1, 8, 0), 18);
    int32_t enabled = -1;
    // The colour is clamped to 0..255 whether or not the result is enabled: 300 gives 255 and -5
    // gives 0. The enabled flag follows the third argument, and its pointer may be null.
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 3, 300, &enabled), 255);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 0, -5, &enabled), 0);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(cdcDefaultBackgroundColor(1, 8, 0, 255, nullptr), 255);
}

TEST(CdcDetectScanArea, FindsUniformTail)
{
    // The step is two bytes longer than the width, so rows must be addressed by step and not by
    // width.
    const int w = 7, h = 20, step = 9;
    std::vector<uint8_t> img(size_t(h) * step, 0xEE);
    for (int y = 0; y < 12; ++y) img[size_t(y) * step + 3] = uint8_t(y);  // scanned rows
    int32_t out = -1;
    EXPECT_EQ(cdcDetectScanArea(img.data(), 8, 1, 0, w, h, step, &out), 1);
    // Rows 0 to 11 carry their own number in column 3 and the rest are all 0xEE, so the uniform
    // tail starts at row 12, which is also the count of scanned rows.
    EXPECT_EQ(out, 12);

    std::vector<uint8_t> flat(size_t(h) * step, 0x10);
    EXPECT_EQ(cdcDetectScanArea(flat.data(), 8, 1, 0, w, h, step, &out), 1);
    EXPECT_EQ(out, 1);  // row 0 is never tested
    // Column 6 is the last pixel before the row's padding. One differing value there in the last
    // row leaves no uniform tail, so the full height of 20 is returned.
    flat[size_t(h - 1) * step + 6] = 0x11;
    EXPECT_EQ(cdcDetectScanArea(flat.data(), 8, 1, 0, w, h, step, &out), 1);
    EXPECT_EQ(out, h);
}

TEST(CdcDetectScanArea, ColourAndRefusals)
{
    const int w = 5, h = 10, step = w * 4;
    std::vector<uint8_t> img(size_t(h) * step, 0x80);
    // Byte 2 * 4 + 1 is the green of pixel 2; a difference in that one channel is enough to count
    // rows 0 to 5 as scanned.
    for (int y = 0; y < 6; ++y) img[size_t(y) * step + 2 * 4 + 1] = 0;  // green
    int32_t out = -1;
    EXPECT_EQ(cdcDetectScanArea(img.data(), 8, 4, 4, w, h, step, &out), 1);
    EXPECT_EQ(out, 6);
    // The fourth byte is not a colour: a pad byte that differs does not count.
    for (int y = 0; y < h; ++y) img[size_t(y) * step + 3] = uint8_t(y);
    EXPECT_EQ(cdcDetectScanArea(img.data(), 8, 4, 4, w, h, step, &out), 1);
    EXPECT_EQ(out, 6);
    EXPECT_EQ(cdcDetectScanArea(img.data(), 8, 4, 4, w, h, step, nullptr), -2);
    // A refused bit depth still writes the full height, so a caller that goes on uses the whole
    // image; the 6 left from the call before makes that write visible.
    EXPECT_EQ(cdcDetectScanArea(img.data(), 16, 4, 4, w, h, step, &out), -4);
    EXPECT_EQ(out, h);
    // A missing image gives a positive 2, unlike the negative codes of the other refusals, so a
    // test for negative results alone would not notice it.
    EXPECT_EQ(cdcDetectScanArea(nullptr, 8, 4, 4, w, h, step, &out), 2);
    std::vector<uint8_t> rgb(size_t(h) * w * 3, 0x80);
    // Orders 2, 4 and 5 describe four bytes a pixel, so three-channel data is refused with each of
    // them.
    for (int seq : {2, 4, 5}) EXPECT_EQ(cdcDetectScanArea(rgb.data(), 8, 3, seq, w, h, w * 3, &out), -4);
}

}  // namespace
