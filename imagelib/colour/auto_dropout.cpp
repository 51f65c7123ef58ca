// AutoColorDropout: output buffer and sensitivities, the background of a reduced copy,
// the colours to drop for each mode, and the passes that drop them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/colour/auto_dropout_run.h"
#include "imagelib/helpers/background_estimate.h"
#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

// Removes printing colours from a page and delivers gray or 1-bit output. AutoColorDropout checks
// the request, settles the output buffer and sensitivities, and estimates the background on a
// reduced copy. Mode 4 then drops the caller's colours, while the other modes go through
// Automatic, which chooses between presets, detected colours and a plain background level. A
// DropRun carries the settings and background between these steps, so it has to be filled before
// either path starts. A channel-only request leaves early, without any background analysis.
#define AUTODROP_LOG(format, ...) MDBG(kLogPlain, "", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)

// The gray output of one channel, without any dropout.
bool ChannelOnly(const NIDATA& ni)
{
    // Bit 0x01 must be set together with at least one of 0x04, 0x08 and 0x10; none of them is
    // enough alone.
    const uint8_t a = ni.OutImage.Gray.AdvDrop;
    return ni.OutImage.OutMode == 2 && ((a & 0x05) == 0x05 || (a & 0x09) == 0x09 || (a & 0x11) == 0x11);
}

int SequenceOf(uint8_t scanMode)
{
    // The top bit of the scan mode is masked off, so it does not affect the match.
    switch (scanMode & 0x7F) {
    case kModeRGB: return 1;
    case kModeRGBPad: return 2;
    case kModePadRGB: return 5;
    default: return 0;
    }
}

// The detected colours of the page, their shades of the background grayed and classed.
int64_t DetectColours(DropRun& run, int32_t maxColours, int64_t perf, std::vector<BGPColor>& colours,
                      std::vector<uint8_t>& regionMap, int64_t* count, Classification* classes)
{
    const NIInImage& in = run.pNi->InImage;
    regionMap.assign(run.Pixels(), 0);
    colours.assign(16, BGPColor{});
    const int64_t rc = bgpColorDetection(count, maxColours, colours.data(), run.src, in.BitsPerPixel,
                                         SequenceOf(in.ScanMode), in.Pixel, in.Line, in.BytesPerLine, in.XRes,
                                         in.YRes, 100, 5, 1, perf, 128, uint8_t(run.sensitivity), 20, 0,
                                         regionMap.data(), run.width, run.pStatus);
    if (rc) return rc;
    // The reported count is clamped before it is used to walk the table, whose 16 entries exceed
    // the 5 or 6 colours asked for.
    const int n = int(std::clamp<int64_t>(*count, 0, maxColours));
    if (!run.bg.gray) FilterDetected(colours.data(), n, run.bg);
    *classes = Classify(colours.data(), n, run.bg);
    // The run keeps a bare pointer into the caller's vector, so that vector must stay alive and
    // unresized until the drop is done.
    run.regionMap = regionMap.data();
    run.brightIndex = classes->brightIndex;
    return 0;
}

// The hue whose colours cover most of the page, else the leading colour's.
int DominantHue(const Classification& c)
{
    // The area must be strictly larger than both others. Areas 5, 9, 9 have no winner, so the
    // leading colour decides.
    for (int k = 0; k < 3; ++k)
        if (c.area[k] > c.area[(k + 1) % 3] && c.area[k] > c.area[(k + 2) % 3]) return kRed + k;
    return c.leading;
}

int64_t Automatic(DropRun& run)
{
    // Fast runs of modes 1 to 3 need no detection: the presets serve as both the choice and the
    // fallback.
    if (run.mode <= 3 && !run.quality) {
        const DropChoice presets = Presets(run.mode + 2);
        return run.Drop(presets, false, presets);
    }
    const bool auto5 = run.mode == 5;
    std::vector<BGPColor> colours;
    std::vector<uint8_t> regionMap;
    int64_t count = 0;
    Classification classes;
    const int64_t rc = DetectColours(run, auto5 ? 6 : 5, auto5 && !run.quality ? 2 : 0, colours, regionMap, &count,
                                     &classes);
    if (rc) return run.Fail(rc);
    const int n = int(std::clamp<int64_t>(count, 0, 16));
    // From here modes 1 to 3 are quality runs. Their hue is fixed by the mode, and detection only
    // supplies the actual shades.
    if (!auto5) {
        const DropChoice choice = SelectForHue(colours.data(), n, run.mode + 2);
        return run.Drop(choice, choice.detected, Presets(run.mode + 2));
    }
    if (!classes.leading) return run.BackgroundLevel();
    if (classes.leading != kOther) {
        const int hue = DominantHue(classes);
        const DropChoice choice = SelectForHue(colours.data(), n, hue);
        return run.Drop(choice, run.quality && choice.detected, Presets(hue));
    }
    DropChoice other;
    // Takes the first colour classed kOther with a size ratio above 1; setting count ends the
    // loop, so just one colour is dropped.
    for (int i = 0; i < n && !other.count; ++i)
        if (colours[size_t(i)].lFeatureType == kOther && colours[size_t(i)].lRegionSizeRatio > 1) {
            other.list[0].R = colours[size_t(i)].R, other.list[0].G = colours[size_t(i)].G;
            other.list[0].B = colours[size_t(i)].B;
            other.count = 1;
        }
    if (!other.count) return run.BackgroundLevel();
    return run.Drop(other, run.quality, other);
}

}  // namespace

int32_t DropAnalysisFactor(int32_t width, int32_t height)
{
    // The shorter side is brought to roughly 300 pixels: 2550 x 3300 gives 8 and a 318 x 412 copy.
    // Above 20 the factor falls back to 10, so 6300 gives 630 rather than 300. Sides under 300 are
    // not reduced.
    const int32_t k = std::min(width, height) / 300;
    return k > 20 ? 10 : std::max(k, 1);
}

// Values up to 10 pass unchanged and higher ones are compressed: 11 stays 11, and 20 becomes
// int(4.05) + 11 = 15.
int32_t DropSensitivity(int32_t t) { return t <= 10 ? t : int((t - 11) * 0.45) + 11; }

int64_t AutoColorDropout(const uint8_t* pSrc, int32_t width, int32_t height, int32_t resolution, int32_t mode,
                         int32_t speed, const uint8_t* colours, uint8_t** pDes, NIDATA* pNi, int64_t* pStatus)
{
    AUTODROP_LOG("in: \n");
    if (!pNi || !pDes) return -4003;
    pNi->OutImage.BW.BWThreshold = 128;
    if (mode < 1 || mode > 5) return -4002;
    const DropLayout layout = LayoutOfScanMode(pNi->InImage.ScanMode);
    // Row strides go to the resampler as 32-bit values and a 1-bit row's length to a
    // 16-bit field: a page wider than they hold is refused before anything is taken.
    const uint64_t rowBytes = uint64_t(std::max(width, 0)) * std::max<uint64_t>(layout.bytes, 3);
    // This bound also keeps the later 32-bit product width * layout.bytes from overflowing.
    if (rowBytes > uint64_t(INT32_MAX) || (pNi->OutImage.OutMode == 1 && (std::max(width, 0) >> 3) > 0xFFFF))
        return ERR_BITSUNSUPPORTED;
    const uint64_t pixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    NIOutImage& out = pNi->OutImage;
    // Must be noted before any allocation, since afterwards *pDes is set in both cases and no
    // longer tells whose buffer it is.
    const bool ownsOutput = *pDes == nullptr;
    DropRun run{pSrc, width, height, resolution, mode, speed == 0, pDes, ownsOutput, pNi, pStatus, 0};
    if (ChannelOnly(*pNi)) {
        if (!*pDes && !(*pDes = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(pixels, 1),
                                                                      kAllocZeroFill))))
            return -4001;
        // The call's own size bounds the page, whatever the record says.
        NIDATA page = *pNi;
        // The size is changed in a copy of the record, so the caller's InImage is untouched. The
        // output size therefore has to be stored in the real record afterwards.
        page.InImage.Pixel = uint32_t(std::max(width, 0)), page.InImage.Line = uint32_t(std::max(height, 0));
        const int filter = out.Gray.ColorFilter;
        AutoColorDropout_Color2Gray(*pDes, pSrc, filter == 2 || filter == 3 ? 0 : 1, filter == 2, filter == 3, &page);
        out.ImageHeight = uint32_t(height), out.ImageWidth = uint32_t(width);
        out.OutMode = 2;
        return 0;
    }
    uint64_t size;
    if (out.OutMode == 2) {
        size = pixels;
    } else if (out.OutMode == 1) {
        // Whole bytes only: a width of 2550 gives 318 bytes, or 2544 pixels, and the last six
        // columns have no place in the row.
        if (!StateBWRowBytes(out.BW, uint64_t(std::max(width, 0)) >> 3)) return SS_BITSUNSUPPORTED;
        size = uint64_t(std::max(height, 0)) * out.BW.BytesPerLine;
    } else {
        return -4002;
    }
    if (!*pDes &&
        !(*pDes = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(size, 1), kAllocZeroFill))))
        return -4001;
    // Refers to the field of the chosen output kind, so the cap of 20 is written back into the
    // caller's record.
    uint8_t& dropThreshold = out.OutMode == 1 ? out.BW.DropThreshold : out.Gray.DropThreshold;
    dropThreshold = std::min<uint8_t>(dropThreshold, 20);
    const int t = dropThreshold;
    // Falls by 1 a step from 30 to 20, then by 2 a step from 19 at t = 11 to 1 at t = 20. Without
    // the cap above, 21 would give -1 and wrap to 255.
    out.BW.DyThreshold = uint8_t(t <= 10 ? 30 - t : 41 - 2 * t);
    run.sensitivity = DropSensitivity(t);
    out.ImageWidth = uint32_t(width), out.ImageHeight = uint32_t(height);
    // The output may have been allocated by now, so failures from here on leave through run.Fail
    // instead of a plain return.
    if (width <= 0 || height <= 0) return run.Fail(-4007);
    if (!layout.bytes || !pSrc) return run.Fail(-4002);

    const int32_t k = DropAnalysisFactor(width, height);
    // Neither side can become 0: k is 1 or at most a 300th of the shorter side, and empty pages
    // were refused above.
    const int32_t aw = width / k, ah = height / k;
    AUTODROP_LOG("i50dpiH=%d i50dpiW=%d in: \n", ah, aw);
    DropBlock analysis;
    uint8_t* small = analysis.Take(uint64_t(aw) * ah * layout.bytes);
    if (!small) return run.Fail(-4001);
    const int32_t scaled = KZScaling(pSrc, width, height, width * layout.bytes, pNi->InImage.ScanMode & 0x7F, &small,
                                     aw, ah, aw * 3, 4, 8 * layout.bytes, kScaleBilinear);
    if (scaled) return run.Fail(scaled);
    int32_t r = 0, g = 0, b = 0;
    if (EstimateRGBBackground(small, aw, ah, &r, &g, &b)) return run.Fail(-4005);
    AUTODROP_LOG("BackGround_R=%d ,BackGround_G=%d  ,BackGround_B=%d in: \n", r, g, b);
    // Both paths below depend on this background; detection, for one, skips FilterDetected when it
    // is gray.
    run.bg = DescribeBackground(r, g, b);
    return mode == 4 ? run.Listed(colours) : Automatic(run);
}
