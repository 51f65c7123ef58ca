// The record checks every page export makes before its engine runs.
#include "imagelib/services/record_shape.h"

int BitsOfColorMode(uint8_t mode)
{
    switch (ColorModeOf(mode)) {
    case kModeBW: return 1;
    case kModeGray: return 8;
    case kModeRGB: return 24;
    case kModeRGBPad:
    case kModePadRGB: return 32;
    default: return 0;
    }
}

namespace {

bool SamplesFitBits(uint8_t samples, uint8_t bits)
{
    if (samples == 0) return true;  // left unset by many callers
    switch (bits) {
    case 1:
    case 8: return samples == 1;
    case 24: return samples == 3;
    default: return samples == 3 || samples == 4;  // 32 bits: the pad byte is counted by some callers
    }
}

}  // namespace

const char* RecordShapeFault(const NIInImage& in, bool flaggedIsStream)
{
    if (flaggedIsStream && (in.ScanMode & kModeJpegFlag)) return nullptr;
    if (in.Pixel == 0 || in.Line == 0) return "an empty region";
    // Every engine reads a pixel by the mode or by the depth: a record where either
    // names no pixel size would have them read different rows.
    const int modeBits = BitsOfColorMode(in.ScanMode);
    if (!modeBits) return "ScanMode names no colour mode";
    if (in.BitsPerPixel != 1 && in.BitsPerPixel != 8 && in.BitsPerPixel != 24 && in.BitsPerPixel != 32)
        return "BitsPerPixel no engine knows";
    if (in.BitsPerPixel != modeBits) return "ScanMode and BitsPerPixel disagree";
    if (!SamplesFitBits(in.SamplePerPixel, in.BitsPerPixel)) return "SamplePerPixel and BitsPerPixel disagree";
    // The region's rows start x pixels into the caller's rows: they must end inside them.
    // BytesPerLine 0 means rows as tight as the region's own, so a region there starts a row.
    const uint64_t rowEnd = MinBytesPerLine(uint64_t(in.x) + in.Pixel, in.BitsPerPixel);
    if (rowEnd > UINT32_MAX) return "rows longer than BytesPerLine can give";
    if (in.x && rowEnd > in.BytesPerLine) return "region beyond the row";
    if (in.BytesPerLine && in.BytesPerLine < rowEnd) return "BytesPerLine shorter than a row";
    return nullptr;
}

ImageResult RecordShapeRefusal(const NIInImage& in, ImageResult refusal)
{
    if (in.Pixel == 0 || in.Line == 0) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    return refusal;
}
