// Model and series settings of the crop and deskew engine.
#include "imagelib/cropdeskew/model_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/pixel_layout.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/series_table.h"

namespace {

// Turns a scanner's product and series, together with the measured backing of one side, into
// detection switches and thresholds. Products are looked up in the series table, and cdcCheckModel
// layers general backing rules, series rules and product rules, so that later layers can overrule
// earlier ones. The functions write straight into the caller's CDCBackground, switches or output
// pointers, which is how one step's changes reach the next. Two pixel-based checks complete the
// code: one finds where uniform rows at the bottom begin, the other judges whether a sheet runs on
// past the scanned rows.
CdcProductRole RoleOf(uint16_t vendorId, uint16_t productId)
{
    const CdcSeriesEntry* e = cdcFindProduct(vendorId, productId);
    return e ? e->role : CdcProductRole::None;
}

// Backing classes by the half's measured luminance.
enum class BackingClass { None, Black, Dark, Middle, Light, White };

// Upper limits are inclusive: 24 is Black, 25 is Dark, 160 is Light and 161 is White. Without a
// valid measurement the value is ignored and the class is None, which fails every dark or light
// test but passes negated ones such as !blackOrDark.
BackingClass ClassOf(int32_t valid, int32_t value)
{
    if (!valid) return BackingClass::None;
    if (value <= 24) return BackingClass::Black;
    if (value <= 64) return BackingClass::Dark;
    if (value <= 96) return BackingClass::Middle;
    if (value <= 160) return BackingClass::Light;
    return BackingClass::White;
}

// Raises but never lowers, so a larger value set by the caller or an earlier rule survives.
void AtLeast(double& value, double floor) { value = std::max(value, floor); }

void LogIds(uint16_t vendorId, uint16_t productId, int32_t series)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: VID=0x%4x\n", unsigned(vendorId));
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: PID=0x%4x\n", unsigned(productId));
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In: ModelSeries=%d\n", series);
}

void LogSwitches(const char* dir, const CDCModelSwitches& s)
{
    // A switch shows up in the log only if it is listed here, so a new field needs its own entry.
    const std::pair<const char*, int32_t> ints[] = {
        {"DoCrop", s.doCrop}, {"DoDeskew", s.doDeskew}, {"DoKeepShadow", s.doKeepShadow},
        {"DoSwitchBackground", s.doSwitchBackground}, {"DisableDetectBadPixels", s.disableDetectBadPixels},
        {"DoFillBadPixels", s.doFillBadPixels}, {"IsPageMode", s.isPageMode},
        {"DoUseBackgroundLum", s.doUseBackgroundLum}, {"DoUseBackgroundChr", s.doUseBackgroundChr},
        {"DoDetectCornerTop", s.doDetectCornerTop}, {"DoDetectCornerBottom", s.doDetectCornerBottom},
        {"DoDetectScanArea", s.doDetectScanArea}};
    for (const auto& [name, value] : ints) CDC_LOG(kCdcLogCall, "[%s:%d] %s %s: %s=%d\n", dir, name, value);
    const std::pair<const char*, double> reals[] = {
        {"DetectSideRange", s.detectSideRange}, {"ExtraCropT", s.extraCropT}, {"ExtraCropB", s.extraCropB},
        {"ExtraCropL", s.extraCropL}, {"ExtraCropR", s.extraCropR}, {"ShadowT", s.shadowT},
        {"ShadowB", s.shadowB}, {"ShadowL", s.shadowL}, {"ShadowR", s.shadowR}};
    for (const auto& [name, value] : reals) CDC_LOG(kCdcLogCall, "[%s:%d] %s %s: %s=%f\n", dir, name, value);
}

}  // namespace

void cdcCheckSeries(uint16_t vendorId, uint16_t productId, int32_t* seriesOut)
{
    const CdcSeriesEntry* e = cdcFindProduct(vendorId, productId);
    // A product absent from the table is reported as series 0.
    const int32_t series = e ? e->series : 0;
    if (seriesOut) *seriesOut = series;
    if (series == 5 || series == 6 || series == 7 || series == 9 || series == 10)
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: CheckSeries=%d\n", series);
    CDC_LOG(kCdcLogError, "[%s:%d] %s Out: CheckSeries=%d\n", series);
}

void cdcCheckModelBg(int32_t doInternalSettings, uint16_t vendorId, uint16_t productId, int32_t series,
                     int32_t* doUseBackgroundLum, int32_t* doUseBackgroundChr)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    LogIds(vendorId, productId, series);
    // Switches are only turned on here, never off, and nothing is written unless both pointers are
    // given.
    if (doInternalSettings && doUseBackgroundLum && doUseBackgroundChr) {
        const CdcProductRole role = RoleOf(vendorId, productId);
        if (role == CdcProductRole::Series6GroupA) *doUseBackgroundChr = 1;
        if (role == CdcProductRole::Series6GroupB) *doUseBackgroundLum = 1;
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}

void cdcCheckModelBgAdjust(CdcSide side, int32_t doInternalSettings, uint16_t vendorId, uint16_t productId,
                           int32_t series, int32_t doRoughCrop, int32_t doRoughCropForCS, CDCBackground& bg)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    LogIds(vendorId, productId, series);
    // These are references into bg, so the adjustments below take effect there without a separate
    // store.
    int32_t& d = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
    int32_t& v = cdcHalf(side, bg.BackgroundLumVDiffA, bg.BackgroundLumVDiffB);
    const int32_t valid = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB);
    const int32_t value = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
    // The limits repeat those of ClassOf for Black and Dark and must change together with them. An
    // unmeasured backing is neither.
    const bool black = valid && value <= 24;
    const bool dark = valid && value <= 64;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In: BackgroundLumDiff=%d\n", d);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In: BackgroundLumVDiff=%d\n", v);
    if (doInternalSettings && (series == 5 || series == 7)) {
        if (series == 5) {
            d += 4;
            v += 4;
        } else {
            const int32_t def = cdcDefaultBackgroundLumDiff(0, 0, 0);
            d -= 3;
            v -= 3;
            // The second reduction looks at the already reduced value. With a default of 18, 21
            // becomes 18 and then 15, while 20 becomes 17 and stays there.
            if (d >= def) d -= 3;
            if (v >= def) v -= 3;
        }
        // The caps hold for unmeasured backings too, as dark is false for them. In series 5 a
        // difference of 24 grows to 28 and is cut to 26.
        if (!dark) {
            d = std::min(d, 26);
            v = std::min(v, 24);
        }
    }
    // Comes after the caps so that rough cropping wins: a difference capped at 26 is raised to 32
    // again.
    if ((black && doRoughCropForCS) || doRoughCrop) {
        d = std::max(d, 32);
        if (cdcHalf(side, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB)) v = std::max(v, 35);
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: BackgroundLumDiff=%d\n", d);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: BackgroundLumVDiff=%d\n", v);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}

// The order of the blocks matters: general rules come first, then the series, then the product
// role. The class, line-pair and uniformity values are read once, but hz refers into bg and can be
// switched on midway, so later tests see the new state.
void cdcCheckModel(const CDCModelCall& call, CDCBackground& bg, CDCModelSwitches& sw)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    LogIds(call.vendorId, call.productId, call.series);
    LogSwitches("In", sw);
    const CdcSide side = call.side;
    const BackingClass cls =
        ClassOf(cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB), cdcHalf(side, bg.backgroundValA, bg.backgroundValB));
    const bool black = cls == BackingClass::Black;
    const bool blackOrDark = black || cls == BackingClass::Dark;
    const bool lightOrWhite = cls == BackingClass::Light || cls == BackingClass::White;
    int32_t& hz = cdcHalf(side, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB);
    const int32_t lp = cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB);
    // Uniformity counts only when side detection is on; otherwise the backing is treated as not
    // uniform.
    const int32_t uniform =
        cdcHalf(side, bg.DoDetectSideA, bg.DoDetectSideB) ? cdcHalf(side, bg.IsBgUniformA, bg.IsBgUniformB) : 0;

    // A resolution of exactly 400 does not force page mode.
    if (call.xResolution > 400 || call.yResolution > 400) sw.isPageMode = 1;
    if (hz) {
        if (black) {
            sw.doUseBackgroundLum = 1;
            sw.doDetectCornerTop = 0;
        } else if ((cls == BackingClass::Dark || cls == BackingClass::Middle) && uniform) {
            sw.doUseBackgroundLum = 1;
        }
    }
    // Runs before the series and role rules. Turning hz on further down does not restore a chroma
    // switch cleared here; only the Series10WideSides rule sets it again.
    if (!hz || cls == BackingClass::None || cdcHalf(side, bg.BackgroundChrDiffA, bg.BackgroundChrDiffB) > 16 || lp)
        sw.doUseBackgroundChr = 0;
    if (lp) {
        sw.doFillBadPixels = 0;
        if (blackOrDark) sw.doUseBackgroundLum = 1;
    }
    if (lightOrWhite && !uniform) {
        AtLeast(sw.detectSideRange, 0.6);
        if (!hz) sw.doDetectCornerBottom = 1;
    }

    switch (call.series) {
    case 5:
        sw.isPageMode = 1;
        sw.doFillBadPixels = 0;
        // The negated test includes Middle and unmeasured backings as well as Light and White.
        if (!blackOrDark) AtLeast(sw.detectSideRange, 0.1);
        [[fallthrough]];
    case 4:
        // Shared by series 4 and 5. Without line pairs it withdraws luminance use for Light, White
        // and unmeasured backings, overruling a value the caller passed in.
        if (!lp && !blackOrDark && cls != BackingClass::Middle) sw.doUseBackgroundLum = 0;
        break;
    case 9:
        // Horizontal detection is forced on for a black backing. If hz was off until now, the
        // black-backing block above was skipped, so doDetectCornerTop keeps its value.
        if (black && !lp) {
            hz = 1;
            sw.doUseBackgroundLum = 1;
        } else if (hz) {
            sw.doUseBackgroundLum = 1;
        }
        break;
    case 10:
        if (!blackOrDark) AtLeast(sw.detectSideRange, 0.4);
        break;
    default:
        break;
    }

    const CdcProductRole role = RoleOf(call.vendorId, call.productId);
    if (role == CdcProductRole::Series6GroupA && call.doRoughCropForCS) sw.doDetectCornerTop = 0;
    if (role == CdcProductRole::Series7NoCornerTop) sw.doDetectCornerTop = 0;
    if (role == CdcProductRole::Series10WideSides && hz && lightOrWhite) {
        // For call.series 10 the case above has already ensured 0.4, so this lower floor has an
        // effect only with another series value.
        AtLeast(sw.detectSideRange, 0.2);
        sw.doUseBackgroundChr = 1;
    }
    if (call.doInternalSettings) {
        // Tested before the role rule below, so horizontal detection enabled by that rule does not
        // also switch on luminance use in series 1.
        if (call.series == 1 && hz) sw.doUseBackgroundLum = 1;
        if (role == CdcProductRole::HorizontalWithoutLP && !lp) hz = 1;
    }
    // Must stay behind every rule that can change hz or doFillBadPixels, since it depends on their
    // final values.
    if (!hz && !sw.doFillBadPixels) sw.disableDetectBadPixels = 1;

    LogSwitches("Out", sw);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoDetectHorizontal=%d\n", hz);
}

void cdcCheckModelCS(int32_t, uint16_t vendorId, uint16_t productId, int32_t series, uint32_t* csType,
                     double* csBlackBgGapMin, double* csBlackBgGapMax, int32_t* doBlackBGPassCrop)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    LogIds(vendorId, productId, series);
    (void)csBlackBgGapMin;
    (void)csBlackBgGapMax;
    const CdcSeriesTable table = cdcSeriesTable();
    bool series6Vendor = false;
    // Matches the vendor alone: any product of a vendor with a series 6 row qualifies, even one
    // not in the table itself.
    for (size_t i = 0; i < table.count && !series6Vendor; ++i)
        series6Vendor = table.rows[i].series == 6 && table.rows[i].vendorId == vendorId;
    // Values 1 to 31 are kept; 0 or 32, for example, becomes 25.
    if (series6Vendor && csType && (*csType < 1 || *csType > 31)) *csType = 25;
    if (RoleOf(vendorId, productId) == CdcProductRole::Series6GroupA && doBlackBGPassCrop) *doBlackBGPassCrop = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}

namespace {

// The pixel of row y, column x compared with the reference bytes at the channel
// positions (one byte for gray).
struct PixelMatch {
    const uint8_t* image;
    int32_t step;
    int32_t channels;
    int32_t pos[4];
    uint8_t ref[3];

    // Must run before equals or rowEquals, which compare against the bytes stored here. Only the
    // first three positions are used, so a fourth channel never affects a match.
    void take(int32_t y, int32_t x)
    {
        const uint8_t* p = image + int64_t(y) * step + int64_t(x) * channels;
        for (int i = 0; i < (channels == 1 ? 1 : 3); ++i) ref[i] = p[pos[i]];
    }
    bool equals(int32_t y, int32_t x) const
    {
        const uint8_t* p = image + int64_t(y) * step + int64_t(x) * channels;
        for (int i = 0; i < (channels == 1 ? 1 : 3); ++i)
            if (p[pos[i]] != ref[i]) return false;
        return true;
    }
    bool rowEquals(int32_t y, int32_t width) const
    {
        for (int32_t x = 0; x < width; ++x)
            if (!equals(y, x)) return false;
        return true;
    }
};

}  // namespace

int cdcDetectScanArea(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                      int32_t height, int32_t step, int32_t* heightOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!heightOut) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    *heightOut = height;
    // The output already holds the full height at this point, so this and the later early returns
    // leave the caller with a usable value.
    if (width <= 0 || !image || step <= 0 || height <= 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Too small document.\n");
        return 2;
    }
    if (!cdcIsSupportedFormat(depth, channels, channelSeq)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
        return kCdcNotSupported;
    }
    if (int64_t(step) < int64_t(width) * channels) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    PixelMatch m{image, step, channels, {0, 0, 0, 0}, {0, 0, 0}};
    cdcGetRGBChannelSequence(channels, channelSeq, m.pos);
    const int32_t last = height - 1;
    // The last row's first pixel is the reference for all comparisons. If that row is not uniform
    // there is no blank tail, and the full height stands.
    m.take(last, 0);
    if (!m.rowEquals(last, width)) {
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: ScanHeight=%d\n", height);
        return kCdcOk;
    }
    int32_t lo = 0;
    // Walking up the middle column is cheap and finds a row that certainly differs, which narrows
    // the search. If none differs, lo stays 0 and row 0 itself is never tested.
    for (int32_t y = last; y >= 0; --y)
        if (!m.equals(y, width / 2)) {
            lo = y;
            break;
        }
    int32_t hi = last;
    // hi is always a uniform row, and lo is a differing row or 0. With lo 40, hi 99 and uniform
    // rows from 60 on, hi moves through 69 and 61 to 60, which is also the number of rows kept.
    // Matching must be exact, so a single deviating byte makes a row count as content.
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (m.rowEquals(mid, width))
            hi = mid;
        else
            lo = mid;
    }
    *heightOut = hi;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: ScanHeight=%d\n", hi);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", 1);
    return kCdcOk;
}

// Reads row `scanned`, the one just after the scanned rows, so the image must hold at least
// scanned + 1 rows. A negative backing or an unsupported layout gives false.
bool cdcTailOfSheet(const uint8_t* image, int32_t channels, int32_t channelSeq, int32_t width, int32_t step,
                    int32_t scanned, int32_t backing, int32_t near)
{
    CdcPixelLayout layout;
    if (!image || backing < 0 || scanned < 1 || width < 1 || cdcPixelLayoutOf(8, channels, channelSeq, layout) != kCdcOk)
        return false;
    auto luma = [&](int32_t y, int32_t x) { return layout.lumaRounded(image + int64_t(y) * step + int64_t(x) * channels); };
    // Only the first pixel of the following row is examined; if it lies within near of the
    // backing, the answer is already no.
    if (std::abs(luma(scanned, 0) - backing) <= near) return false;
    int32_t sheet = 0;
    for (int32_t x = 0; x < width; ++x) sheet += std::abs(luma(scanned - 1, x) - backing) > near;
    // Needs a strict majority of columns: with width 5, three differing columns suffice (6 > 5),
    // while two of four do not (4 > 4 fails).
    return 2 * sheet > width;
}
