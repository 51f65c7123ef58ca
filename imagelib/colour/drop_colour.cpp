// DoDropColor: planes through the background that hold each drop colour's line, the
// distance of every pixel from the nearest plane, and its mapping to gray or 1-bit.
#include "imagelib/colour/drop_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagelib/colour/drop_colour_distance.h"
#include "imagelib/colour/drop_colour_levels.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/threshold/orvel.h"

namespace {

#define DROP_LOG(format, ...) MDBG(kLogPlain, "", "", "[%s:%d] %s " format, VeltroSourceName(__FILE__), \
                                   __LINE__, "DoDropColor.c", ##__VA_ARGS__)

bool IsBlack(const RgbColour& c) { return c.R == 0 && c.G == 0 && c.B == 0; }

// A slot whose drop direction runs along the keep direction has no plane and is left
// out, as is every slot past the used ones.
DropPlanes BuildPlanes(const RgbColour (&slot)[kDropSlots], RgbColour bg, RgbColour keep)
{
    int last = 0;
    for (int i = 1; i < kDropSlots; ++i)
        if (!IsBlack(slot[i])) last = i;
    int used = last + 1;
    for (int i = 1; i <= last; ++i)
        if (IsBlack(slot[i])) used = kDropSlots;
    DropPlanes planes{};
    planes.clamp = 499;
    const double k[3] = {double(keep.R - bg.R), double(keep.G - bg.G), double(keep.B - bg.B)};
    for (int i = 0; i < used; ++i) {
        const double d[3] = {double(slot[i].R - bg.R), double(slot[i].G - bg.G), double(slot[i].B - bg.B)};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double t = dd > 0 ? (k[0] * d[0] + k[1] * d[1] + k[2] * d[2]) / dd : 0.0;
        const double normal[3] = {k[0] - t * d[0], k[1] - t * d[1], k[2] - t * d[2]};
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0)) continue;
        DropPlane& p = planes.plane[planes.count++];
        for (int a = 0; a < 3; ++a) p.n[a] = int(normal[a] / length * 1024);
        p.c = p.n[0] * bg.R + p.n[1] * bg.G + p.n[2] * bg.B;
        planes.clamp = std::min(planes.clamp, std::abs(p.c >> 10));
    }
    return planes;
}

// Removes the entries equal to the background in place; returns how many remain.
int KeepDropColours(DropColorEntry* list, int count, RgbColour bg)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].R == bg.R && list[i].G == bg.G && list[i].B == bg.B) continue;
        list[kept].R = list[i].R;
        list[kept].G = list[i].G;
        list[kept].B = list[i].B;
        ++kept;
    }
    return kept;
}

bool PixelLayout(uint8_t scanMode, int& step, int& lead)
{
    switch (scanMode) {
    case kModeRGB: step = 3, lead = 0; return true;
    case kModeRGBPad: step = 4, lead = 0; return true;
    case kModePadRGB: step = 4, lead = 1; return true;
    default: return false;
    }
}

struct OutputRules {
    const DropColourPage& page;
    const DropLevels& levels;
    int darken;  // 0: none
    int step, lead;

    uint8_t Darkened(uint8_t v) const { return (darken && v > darken && v != 255) ? uint8_t(v - darken) : v; }
    bool Bright(uint64_t i) const { return page.regionMap && page.regionMap[i] == page.brightIndex; }

    uint8_t Gray(uint64_t i, int d, bool plain) const
    {
        if (plain) return levels.Plain(d);
        const uint8_t v = Bright(i) ? page.pixels[i * step + lead + 1] : levels.Stretched(d);
        return Darkened(v);
    }
    uint8_t Work(uint64_t i, int d) const
    {
        if (page.mode != 5) return Bright(i) ? page.pixels[i * step + lead + 1] : levels.Stretched(d);
        const int t = d > levels.low ? ((d - levels.low) * levels.gain) >> 10 : 0;
        const bool dark = Bright(i) || d >= levels.high ||
                          (d > levels.low && (t > 55 || (t != 0 && page.regionMap && page.regionMap[i] != 0)));
        return dark ? 0 : 255;
    }
};

// False, and nothing written, where the 1-bit rows are longer than BW.BytesPerLine holds.
bool RewriteAsGray(NIDATA* pNi, uint32_t width)
{
    if (!StateBWRowBytes(pNi->OutImage.BW, width >> 3)) return false;
    pNi->InImage.BitsPerPixel = 8;
    pNi->InImage.ScanMode = kModeGray;
    pNi->InImage.SamplePerPixel = 1;
    pNi->InImage.BytesPerLine = width;
    pNi->OutImage.BW.Mode = 1;
    return true;
}

}  // namespace

int64_t DoDropColor(const DropColourPage& page, DropColorEntry* list, int32_t count, RgbColour bg, RgbColour keep,
                    int32_t sensitivity, uint8_t** ppDes, NIDATA* pNi, int64_t* pStatus)
{
    DROP_LOG("in: \n");
    DROP_LOG("in: Keep_R=%d , Keep_G=%d, Keep_B=%d \n", keep.R, keep.G, keep.B);
    DROP_LOG("in: BackGround_R=%d , BackGround_G=%d, BackGround_B=%d \n", bg.R, bg.G, bg.B);
    int step = 0, lead = 0;
    if (count <= 0 || count > kDropSlots || !list || !PixelLayout(pNi->InImage.ScanMode, step, lead)) return -4002;
    const uint64_t pixels = uint64_t(page.width) * page.height;
    const bool gray = pNi->OutImage.OutMode & 2;
    // The 1-bit output goes through a gray page of its own. The distances are worked out
    // twice (for the histogram, then a run at a time for the output) rather than kept in
    // a page-sized block.
    uint8_t* work = gray ? nullptr : static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(pixels, 1), 0));
    if (!gray && !work) return -4001;
    const int kept = KeepDropColours(list, count, bg);
    if (kept == 0) {
        FreeMemory(work);
        return 1;
    }
    RgbColour slot[kDropSlots] = {};
    for (int i = 0; i < kept; ++i) slot[i] = {list[i].R, list[i].G, list[i].B};
    const DropPlanes planes = BuildPlanes(slot, bg, keep);

    uint32_t hist[kDropDistanceBins] = {};
    DropDistances(planes, page.pixels + lead, step, pixels, nullptr, hist);
    const DropLevels levels = FindDropLevels(hist, planes.clamp, pixels);
    pNi->OutImage.Gray.Mode = 2;
    const int darken = pNi->OutImage.Gray.DropThreshold != 10 ? 2 * sensitivity + 1 : 0;
    const OutputRules rules{page, levels, darken, step, lead};
    const auto eachDistance = [&](auto write) {
        constexpr uint64_t kRun = 4096;
        uint16_t run[kRun];
        for (uint64_t at = 0; at < pixels; at += kRun) {
            const uint64_t m = std::min(kRun, pixels - at);
            DropDistances(planes, page.pixels + lead + at * step, step, m, run, nullptr);
            for (uint64_t j = 0; j < m; ++j) write(at + j, run[j]);
        }
    };
    uint8_t* dst = *ppDes;
    if (gray) {
        const bool plain = pNi->OutImage.Gray.AdvDrop & 0x20;
        eachDistance([&](uint64_t i, int d) { dst[i] = rules.Gray(i, d, plain); });
        return 0;
    }
    eachDistance([&](uint64_t i, int d) { work[i] = rules.Work(i, d); });
    MDBG_IMG(kLogPlain, work, int32_t(page.width), int32_t(page.height), int32_t(page.width), 2, page.resolution,
             page.resolution, "ACD_test.tif");
    // A failed binarisation leaves the destination unwritten: the caller must hear of it.
    const int64_t result = RewriteAsGray(pNi, page.width) ? DoOrvel(dst, work, pNi, pNi->InImage.Line, pStatus, 0)
                                                         : int64_t(SS_BITSUNSUPPORTED);
    FreeMemory(work);
    return result;
}
