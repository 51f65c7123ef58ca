// Arguments the strip-wise crop exports and the merge take alike from NIDATA.
#include "imagelib/exports/crop_request_fields.h"

#include <cstdio>

#include "imagelib/services/export_frame.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"

namespace {

// The limit is inclusive. The settings loader keeps a constant of its own with the same value for
// the colour key, so the two must change together.
constexpr int32_t kDarkBackingMax = 23;

// Exactly four characters are read and no terminator is needed. A character that is not hex still
// takes up its place as a 0 digit: "1G2A" gives 0x102A.
uint16_t HexOf(const char* digits)
{
    uint16_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = digits[i];
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                   : 0;
        value = uint16_t(value * 16 + digit);
    }
    return value;
}

}  // namespace

ScannerIds ScannerIdsOf(const char (&model)[24])
{
    // ScannerIds puts vid first, so the later characters are read first: "12345678" gives vid
    // 0x5678 and pid 0x1234.
    return {HexOf(model + 4), HexOf(model)};
}

// The override wins whatever the page's level is. Without one, level 0 still counts as a known
// backing, while level 24 gives enable 0 and colour 0.
BackingChoice BackingOf(const NIInImage& in, const std::optional<uint8_t>& keyOverride)
{
    if (keyOverride) return {1, *keyOverride};
    if (in.BackgroundColor <= kDarkBackingMax) return {1, in.BackgroundColor};
    return {};
}

FillColour StripFillColourOf(const NIDATA& ni)
{
    // Every other depth takes the colour levels, 1 bit included, which is why the merge handles 1
    // bit itself before it comes here.
    if (ni.InImage.BitsPerPixel == 8) {
        const uint8_t v = ni.OutImage.Gray.BackgroundColor;
        return {v, v, v};
    }
    const NIColorOutput& c = ni.OutImage.Color;
    return {c.BackgroundColorR, c.BackgroundColorG, c.BackgroundColorB};
}

FillColour MergeFillColourOf(const NIDATA& ni)
{
    switch (ni.InImage.BitsPerPixel) {
    case 1: return {ni.OutImage.BW.BackgroundColor, ni.OutImage.BW.BackgroundColor, ni.OutImage.BW.BackgroundColor};
    case 8:
    case 24: return StripFillColourOf(ni);
    default: return {};
    }
}

EdgeCleanupSwitches EdgeCleanupSwitchesOf(uint8_t edgeCleanup, const std::optional<int32_t>& erodeKey)
{
    EdgeCleanupSwitches s;
    // The key works in both directions: 0 turns the erosion off even when bit 0x02 is set. Its
    // value is passed on as read, and only exactly 1 selects padded colour 2.
    const int32_t erode = erodeKey ? *erodeKey : ((edgeCleanup & 0x02) ? 1 : 0);
    s.erodeDarkBorder = erode;
    s.setPaddedColor = erode == 1 ? 2 : 1;
    // The test for both bits must come first, since 0x0C also has 0x04 set. 0x0C gives 3, 0x04
    // gives 1, and 0x08 alone gives 0.
    s.detectDocType = (edgeCleanup & 0x0C) == 0x0C ? 3 : (edgeCleanup & 0x04) ? 1 : 0;
    return s;
}

int64_t LengthAt300Dpi(int64_t length, uint16_t res)
{
    if (res == 0) return 0;
    const double v = double(length) * double(kCropResolutionUnit) / double(res);
    // The cast cuts towards zero, so the half is added with the sign of the value: 5 pixels at 200
    // dpi are 7.5 and become 8, and -5 becomes -8.
    return int64_t(v < 0 ? v - 0.5 : v + 0.5);
}

SideLengths ExtraCropOf(const SideLengths& cached, const NIDATA& ni)
{
    // The adjustment is signed and can shrink the cached crop: Top -20 at 600 dpi takes 10 from
    // cached.top. Top and bottom scale by YRes, left and right by XRes.
    const NISignedMargins& adj = ni.OutImage.AdjCrop;
    const NIInImage& in = ni.InImage;
    return {cached.top + LengthAt300Dpi(adj.Top, in.YRes), cached.bottom + LengthAt300Dpi(adj.Bottom, in.YRes),
            cached.left + LengthAt300Dpi(adj.Left, in.XRes), cached.right + LengthAt300Dpi(adj.Right, in.XRes)};
}

SideLengths EdgeFillOf(const SideLengths& cached, const NIDATA& ni)
{
    const NIMargins& e = ni.OutImage.Edge;
    // One side set replaces all four: the sides left at 0 then get no fill, not their cached one.
    if (e.Top == 0 && e.Bottom == 0 && e.Left == 0 && e.Right == 0) return cached;
    const NIInImage& in = ni.InImage;
    return {LengthAt300Dpi(e.Top, in.YRes), LengthAt300Dpi(e.Bottom, in.YRes), LengthAt300Dpi(e.Left, in.XRes),
            LengthAt300Dpi(e.Right, in.XRes)};
}

OutputLayout OutputLayoutOf(NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    // This writes into the caller's NIDATA, so later readers of OutMode see the resolved mode. It
    // must come before the switch below, which reads it.
    if (ni.OutImage.OutMode == 0) ni.OutImage.OutMode = ColorModeOf(in.ScanMode);
    const OutputLayout source{in.BitsPerPixel, ChannelSeqPlain(in.ScanMode)};
    // An 8-bit page keeps its own layout whatever OutMode asks for.
    if (in.BitsPerPixel == 8) return source;
    // A colour page whose mode names no colour layout would be read, and handed out, one
    // byte a pixel.
    if (in.BitsPerPixel > 8 && source.channelSeq == kSeqPlain) return {};
    // The mask drops bit 0x80, so a mode with that bit set selects the same layout as without it.
    // Modes not listed keep the source's layout.
    switch (ni.OutImage.OutMode & 0x7F) {
    case kModeRGBPad: return {32, kSeqRGBPad};
    case kModePadRGB: return {32, kSeqPadRGB};
    case kModeRGB: return {24, kSeqRGB};
    default: return source;
    }
}

uint32_t DumpKindOf(int64_t bits)
{
    // A 32-bit output, as the padded modes give, falls to 0.
    return bits == 1 ? 1 : bits == 8 ? 2 : bits == 24 ? 4 : 0;
}

void DumpSourceLines(const char* prefix, const char* what, const void* image, const NIInImage& in, int64_t lines)
{
    // The height comes from lines, not from the page's own line count, so part of a page can be
    // dumped.
    if (!image) return;
    char name[64], page[5];
    FormatPageDigits(in.CurPages, page);
    std::snprintf(name, sizeof(name), "%s_%s_%s.tif", prefix, page, what);
    MDBG_IMG(kLogPlain, image, int32_t(in.Pixel), int32_t(lines), int32_t(in.BytesPerLine), ColorModeOf(in.ScanMode),
             in.XRes, in.YRes, name);
}

SourceRegion SourceRegionOf(const void* pSrc, const NIInImage& in)
{
    // The result points into the caller's buffer, so it is valid only as long as pSrc is.
    return {static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in), int64_t(StrideOf(in)), ChannelSeqPlain(in.ScanMode)};
}

std::optional<int32_t> DetectOrientationDegrees(const void* pSrc, const NIDATA& ni, const char* caller)
{
    const DetectAngleFunc detect = GetDetectAngleHook();
    if (!detect) return std::nullopt;
    const NIInImage& in = ni.InImage;
    const NIOrientation& ao = ni.OutImage.AO;
    int64_t angle = 0;
    MDBG(kLogStep, "", "", "[%s:%d] %s DetectAngle In\n", VeltroSourceName(__FILE__), __LINE__, caller);
    const long result = detect(pSrc, &angle, in.BitsPerPixel, long(in.Pixel), long(in.Line), long(in.BytesPerLine),
                               in.XRes, nullptr, nullptr, 1, ao.AOMode, ao.AreaLeft, ao.AreaTop, ao.AreaRight,
                               ao.AreaBottom);
    MDBG(kLogStep, "", "", "[%s:%d] %s DetectAngle Out\n", VeltroSourceName(__FILE__), __LINE__, caller);
    if (result < 0 || angle < 0) return std::nullopt;
    // The hook's angle counts 1/128 degree: 11520 gives 90, and 46080 gives 360, which wraps to 0.
    // Fractions are cut off. Negative angles were turned away above, so the remainder cannot be
    // negative.
    return int32_t((angle >> 7) % 360);
}
