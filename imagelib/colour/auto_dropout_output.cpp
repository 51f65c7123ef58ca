// The automatic dropout's outputs: gray passes, their combination, the binarisation of
// a combined page and the background-level stretch.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/auto_dropout_run.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/logger.h"
#include "imagelib/threshold/orvel.h"

// Produces the gray page of a dropout and brings it to the requested output. Drop either runs one
// Pass straight into the output buffer or runs two into scratch blocks, merges them with
// AutoColorDropout_MaxGray and hands the result to Deliver, which copies or binarises it.
// BackgroundLevel uses no dropout pass: it stretches the page's own gray and ends in Deliver too.
// Pass only returns its code, so its callers send failures through Fail, while the scratch blocks
// free themselves on return.
DropBlock::~DropBlock() { FreeMemory(p_); }

uint8_t* DropBlock::Take(uint64_t size, bool cleared)
{
    // Take is for one call per block, since it replaces p_ without freeing an earlier one. A size
    // of 0 is raised to one byte.
    p_ = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(size, 1), cleared ? kAllocZeroFill : 0));
    return p_;
}

DropLayout LayoutOfScanMode(uint8_t scanMode)
{
    // The top bit is ignored, so 0x84 reads as 4. A result of 0 bytes marks a mode that is not
    // colour.
    switch (scanMode & 0x7F) {
    case kModeRGB: return {3, 0};
    case kModeRGBPad: return {4, 0};
    case kModePadRGB: return {4, 1};
    default: return {0, 0};
    }
}

void PageToGray(const uint8_t* src, uint64_t pixels, DropLayout layout, int filter, uint8_t* dst)
{
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = src + i * layout.bytes + layout.lead;
        // The weights add up to 10, so white stays 255; (200, 100, 50) gives 1250 / 10 = 125.
        dst[i] = filter >= 1 && filter <= 3 ? p[filter - 1] : uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
}

int64_t AutoColorDropout_Color2Gray(uint8_t* dst, const uint8_t* src, int32_t wR, int32_t wG, int32_t wB,
                                    NIDATA* pNi)
{
    const NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    const uint64_t pixels = uint64_t(in.Pixel) * in.Line;
    // The output size is set before the 8-bit bypass and the null test, so it is valid on those
    // paths as well.
    out.ImageHeight = in.Line, out.ImageWidth = in.Pixel;
    if (in.BitsPerPixel == 8) {
        if (dst && src) std::memcpy(dst, src, pixels);
        MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", VELTRO_HERE);
        return 0;
    }
    const int filter = out.Gray.ColorFilter;
    MDBG(kLogPlain, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", VELTRO_HERE, filter, int(in.Line),
         int(in.Pixel));
    DropLayout layout = LayoutOfScanMode(in.ScanMode);
    if (!layout.bytes) layout = {3, 0};
    const int64_t wSum = int64_t(wR) + wG + wB;
    if (!dst || !src) {
    } else if (filter || wSum == 0) {
        // A filter takes precedence over the weights, and one above 3 counts as 1. Weights that
        // add up to 0 also come here, which keeps the division below from a zero divisor.
        PageToGray(src, pixels, layout, filter == 0 ? 0 : filter <= 3 ? filter : 1, dst);
    } else {
        for (uint64_t i = 0; i < pixels; ++i) {
            const uint8_t* p = src + i * layout.bytes + layout.lead;
            // Negative weights can push the quotient outside a byte, hence the clamp. Weights 1,
            // 1, 2 on (100, 50, 25) give 200 / 4 = 50.
            dst[i] = uint8_t(std::clamp<int64_t>((wR * p[0] + wG * p[1] + wB * p[2]) / wSum, 0, 255));
        }
    }
    MDBG(kLogPlain, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}

int64_t AutoColorDropout_MaxGray(const uint8_t* a, int32_t width, int32_t height, const uint8_t* b, uint8_t** out)
{
    const uint64_t n = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    uint8_t* o = *out;
    // Either above 244 exactly when the larger is: one branch-free pass.
    for (uint64_t i = 0; i < n; ++i) {
        // The lighter value wins, so what one pass turned white stays white. 245 becomes 255 and
        // 244 stays. The output may be the same buffer as a or b, because both are read before the
        // write.
        const uint8_t m = std::max(a[i], b[i]);
        o[i] = m > 244 ? 255 : m;
    }
    return 0;
}

int64_t DropRun::Fail(int64_t rc)
{
    // A buffer supplied by the caller is left alone; an owned one is freed and its pointer cleared
    // so that it cannot be used afterwards.
    if (ownsOutput) {
        FreeMemory(*pDes);
        *pDes = nullptr;
    }
    return rc;
}

int64_t DropRun::Pass(const DropChoice& choice, uint8_t* dst, bool intermediate) const
{
    DropChoice copy = choice;  // DoDropColor takes the background's equals out of its list
    const uint16_t outMode = pNi->OutImage.OutMode;
    if (intermediate) pNi->OutImage.OutMode = 2;
    const DropColourPage page{src, uint32_t(width), uint32_t(height), uint16_t(resolution), mode, regionMap,
                              uint8_t(brightIndex)};
    uint8_t* out = dst;
    const int64_t rc = DoDropColor(page, copy.list, copy.count, {bg.R, bg.G, bg.B}, copy.keep, sensitivity, &out,
                                   pNi, pStatus);
    // Restored on failure as well, because Deliver reads OutMode to choose between copying and
    // binarising.
    pNi->OutImage.OutMode = outMode;
    return rc;
}

int64_t DropRun::Deliver(const uint8_t* gray)
{
    if (pNi->OutImage.OutMode == 2) {
        std::memcpy(*pDes, gray, Pixels());
        return 0;
    }
    if (!StateBWRowBytes(pNi->OutImage.BW, uint64_t(width) / 8)) return Fail(SS_BITSUNSUPPORTED);
    // The input description now has to match the gray page given to DoOrvel. It is not put back
    // afterwards, so the colour ScanMode must be read before Deliver, as BackgroundLevel does.
    NIInImage& in = pNi->InImage;
    in.BitsPerPixel = 8, in.ScanMode = kModeGray, in.SamplePerPixel = 1, in.BytesPerLine = uint32_t(width);
    pNi->OutImage.BW.Mode = 1;
    const int64_t rc = DoOrvel(*pDes, gray, pNi, in.Line, pStatus, 0);
    return rc ? Fail(rc) : 0;
}

int64_t DropRun::Drop(const DropChoice& choice, bool twoPass, const DropChoice& second)
{
    if (!twoPass) {
        const int64_t rc = Pass(choice, *pDes, false);
        return rc ? Fail(rc) : 0;
    }
    DropBlock a, b, both;
    // Each pass writes every byte of its block, the combination every byte of `both`.
    if (!a.Take(Pixels(), false) || !b.Take(Pixels(), false) || !both.Take(Pixels(), false)) return Fail(-4001);
    int64_t rc = Pass(choice, a.get(), true);
    if (rc == 0) rc = Pass(second, b.get(), true);
    if (rc) return Fail(rc);
    uint8_t* out = both.get();
    AutoColorDropout_MaxGray(a.get(), width, height, b.get(), &out);
    return Deliver(out);
}

int64_t DropRun::BackgroundLevel()
{
    const int t = std::max({bg.R, bg.G, bg.B}) - 20;
    MDBG(kLogPlain, "", "", "[%s:%d] THPoint=background_peak-20=%d in: \n", __FILE__, __LINE__, t);
    pNi->OutImage.ImageWidth = uint32_t(width), pNi->OutImage.ImageHeight = uint32_t(height);
    DropBlock gray;
    if (!gray.Take(Pixels(), false)) return Fail(-4001);
    uint8_t* g = gray.get();
    PageToGray(src, Pixels(), LayoutOfScanMode(pNi->InImage.ScanMode), 0, g);
    // With a peak of 220, t is 200 and k is 1305: a gray of 100 becomes 255 - 127 = 128, and
    // anything from 200 up becomes 255. When t is 0 or less the whole page turns white and no
    // division takes place.
    const int32_t k = t > 0 ? int32_t(255.0 / t * 1024) : 0;
    for (uint64_t i = 0; i < Pixels(); ++i)
        g[i] = t <= 0 || g[i] > t ? 255 : uint8_t(255 - (((t - g[i]) * k) >> 10));
    return Deliver(g);
}
