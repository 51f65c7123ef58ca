// The four workers of colour drop and keep: one pass over the page, one rule a pixel.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/drop_keep.h"
#include "imagelib/colour/drop_keep_rules.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/logger.h"

namespace {

// Turns colour rows into gray or 1-bit rows by one rule per pixel. The four public workers only
// pick GrayWorker or BWWorker and the drop or keep variant; each of those two builds a
// ColourChoice from its part of the NIDATA record and hands a rule to ConvertRows, which walks the
// page. GrayWorker writes straight to the destination, while BWWorker fills a work page of 8-bit
// rows and then packs it. OutImage.ImageHeight must be set beforehand, as it fixes the number of
// rows.
#define DROPKEEP_LOG(format, ...) MDBG(kLogPlain, "AdvColorDrop", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)

// The pixels a source row holds.
uint64_t PixelsARow(const NIDATA& ni) { return ni.InImage.BytesPerLine / (ni.InImage.BitsPerPixel == 24 ? 3 : 4); }

// Converts OutImage.ImageHeight source rows into rows of `width` bytes, white past the
// pixels a source row holds.
template <typename Rule>
void ConvertRows(const uint8_t* src, uint8_t* dst, const NIDATA& ni, uint64_t width, Rule rule)
{
    const uint64_t step = ni.InImage.BitsPerPixel == 24 ? 3 : 4;
    // Skips the leading spare byte, so that px[0] is the first colour byte for the rules in either
    // layout.
    const uint64_t lead = (step == 4 && (ni.InImage.ScanMode & 0x10)) ? 1 : 0;
    const uint64_t n = PixelsARow(ni);
    const uint64_t used = std::min(n, width);
    for (uint64_t y = 0; y < ni.OutImage.ImageHeight; ++y) {
        const uint8_t* row = src + y * n * step + lead;
        uint8_t* out = dst + y * width;
        for (uint64_t x = 0; x < used; ++x) out[x] = rule(row + x * step);
        // used never exceeds width, so the length cannot wrap; it is 0 when the source row is wide
        // enough.
        std::memset(out + used, 255, width - used);
    }
}

// Under the dynamic threshold these fields hold the 1-bit settings that LentGraySettings put
// there.
ColourChoice GrayChoice(const NIGrayOutput& g)
{
    return ColourChoice(g.ColorFilter, g.DropThreshold, g.RDropValue, g.GDropValue, g.BDropValue, g.DropTolerance);
}

ColourChoice BWChoice(const NIBWOutput& b)
{
    return ColourChoice(b.ColorFilter, b.DropThreshold, b.RDropValue, b.GDropValue, b.BDropValue, b.DropTolerance);
}

// Near-black pixels are kept whatever their hue: value 30 with saturation 10 passes, while value
// 30 with saturation 50 needs a hue in the window.
bool KeptByKeep(const ColourChoice& c, const Hsv& p)
{
    return c.InWindow(p.h) || p.v < 20 || (p.v < 40 && p.s < 40);
}

void LogChoice(const NIDATA& ni, const ColourChoice& c)
{
    DROPKEEP_LOG("In: : OutMode=%ld, ColorFilter=%d, BackgoundLevel=%d\n", long(ni.OutImage.OutMode), c.filter,
                 ni.OutImage.Gray.BackgroundLevel);
    if (c.filter == 4)
        DROPKEEP_LOG("In: RDropValue=%d, GDropValue=%d, BDropValue=%d, DropTolerance=%d\n", ni.OutImage.Gray.RDropValue,
                     ni.OutImage.Gray.GDropValue, ni.OutImage.Gray.BDropValue, c.tolerance);
    else
        DROPKEEP_LOG("In: DropThreshold=%d, \n", c.dropThreshold);
}

int64_t GrayWorker(const uint8_t* src, uint8_t* dst, NIDATA* pNi, bool keep)
{
    const ColourChoice c = GrayChoice(pNi->OutImage.Gray);
    LogChoice(*pNi, c);
    uint8_t table[256];
    BuildBackgroundTable(table, pNi->OutImage.Gray.BackgroundLevel);
    const uint8_t background = pNi->OutImage.Gray.BackgroundColor;
    ConvertRows(src, dst, *pNi, pNi->InImage.Pixel, [&](const uint8_t* px) -> uint8_t {
        // The range test must come first, because Dominant indexes px with filter - 1.
        if (c.filter >= 1 && c.filter <= 3) return c.Dominant(px) ? 255 : table[PixelGray(px)];
        if (c.filter != 4) return table[PixelGray(px)];
        // A copied red channel shows pure red as 255, the same as white, and black as 0; drop and
        // keep do the same here.
        if (c.primary >= 0) return px[c.primary];
        const Hsv p = RgbToHsv(px[0], px[1], px[2]);
        // A nearly gray chosen colour has little hue to go by (a true gray has hue 0), so when
        // dropping one, pixels of value below 60 stay even inside the window.
        const bool plain = keep ? KeptByKeep(c, p) : (!c.InWindow(p.h) || (c.chosen.s <= 4 && p.v < 60));
        return plain ? table[PixelGray(px)] : background;
    });
    DROPKEEP_LOG("Out, return=%d\n", 0);
    return 0;
}

int64_t BWWorker(const uint8_t* src, uint8_t* dst, NIDATA* pNi, bool keep)
{
    const NIBWOutput& bw = pNi->OutImage.BW;
    const ColourChoice c = BWChoice(bw);
    DROPKEEP_LOG("In: OutMode=%d, ColorFilter=%d, BackgroundLevel=%d\n", pNi->OutImage.OutMode, c.filter,
                 pNi->OutImage.Gray.BackgroundLevel);
    // The 8-bit rows reach as far as a source row's pixels (to a whole byte); the bytes of
    // BW.BytesPerLine past them are white, as eight white pixels pack.
    const uint64_t width = std::min(uint64_t(bw.BytesPerLine) * 8, (PixelsARow(*pNi) + 7) / 8 * 8);
    const uint64_t lines = pNi->OutImage.ImageHeight;
    uint8_t* work = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(width * lines, 1), kAllocZeroFill));
    if (!work) return -4001;
    const uint8_t theta = bw.BWThreshold;
    // Hsv.v is a percentage, so the byte threshold is brought to that scale: 128 becomes 50.
    const int thetaPercent = theta * 100 / 255;
    ConvertRows(src, work, *pNi, width, [&](const uint8_t* px) -> uint8_t {
        if (c.filter >= 1 && c.filter <= 3) return (c.Dominant(px) || px[c.filter - 1] >= theta) ? 255 : 0;
        if (c.filter != 4) return PixelGray(px) < theta ? 0 : 255;
        if (c.primary >= 0) return px[c.primary];
        const Hsv p = RgbToHsv(px[0], px[1], px[2]);
        // Keep decides without the threshold: what is kept turns black, the rest white.
        if (keep) return KeptByKeep(c, p) ? 0 : 255;
        return ((c.InWindow(p.h) && p.s > 20) || p.v > thetaPercent) ? 255 : 0;
    });
    const uint8_t packThreshold = c.filter == 4 ? uint8_t(thetaPercent) : theta;
    const int64_t rc = Gray2BW(dst, work, int64_t(lines), int64_t(width), bw.BytesPerLine, packThreshold,
                               bw.BackgroundColor);
    FreeMemory(work);
    // A source row of 1003 pixels is widened to 1008, or 126 bytes; with a BytesPerLine of 128 the
    // last 2 bytes are filled here, whatever the packing returned.
    const uint64_t packed = width / 8;
    for (uint64_t y = 0; y < lines && packed < bw.BytesPerLine; ++y)
        std::memset(dst + y * bw.BytesPerLine + packed, 0xFF, bw.BytesPerLine - packed);
    DROPKEEP_LOG("Out, return=%d\n", int(rc));
    return rc;
}

}  // namespace

// The shared signature lets the callers choose between drop and keep through a function pointer.
int64_t DropOutGray(const uint8_t* src, uint8_t* dst, NIDATA* pNi) { return GrayWorker(src, dst, pNi, false); }
int64_t KeepOnGray(const uint8_t* src, uint8_t* dst, NIDATA* pNi) { return GrayWorker(src, dst, pNi, true); }
int64_t DropOutBW(const uint8_t* src, uint8_t* dst, NIDATA* pNi) { return BWWorker(src, dst, pNi, false); }
int64_t KeepOnBW(const uint8_t* src, uint8_t* dst, NIDATA* pNi) { return BWWorker(src, dst, pNi, true); }
