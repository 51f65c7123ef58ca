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
    if (in.y && in.y >= in.Line) return "region below the page";
    if (flaggedIsStream && (in.ScanMode & kModeJpegFlag)) return nullptr;
    // The region's rows start x pixels into the caller's rows: they must end inside them.
    if (in.x && MinBytesPerLine(uint64_t(in.x) + in.Pixel, in.BitsPerPixel) > in.BytesPerLine)
        return "region beyond the row";
    // A depth no engine knows is left to each export's own depth check, which refuses it
    // with its codes; its rows must still hold what the mode makes an engine read.
    const int modeBits = BitsOfColorMode(in.ScanMode);
    const bool knownDepth = in.BitsPerPixel == 1 || in.BitsPerPixel == 8 || in.BitsPerPixel == 24 ||
                            in.BitsPerPixel == 32;
    if (knownDepth && modeBits && in.BitsPerPixel != modeBits) return "ScanMode and BitsPerPixel disagree";
    if (knownDepth && !SamplesFitBits(in.SamplePerPixel, in.BitsPerPixel))
        return "SamplePerPixel and BitsPerPixel disagree";
    // BytesPerLine 0 asks for rows as long as the depth makes them: without a depth they
    // have no length, whatever an engine would read.
    if (!knownDepth && in.BytesPerLine == 0) return "BytesPerLine 0 without a depth to size a row";
    const int rowBits = knownDepth || !modeBits ? in.BitsPerPixel : modeBits;
    if (in.BytesPerLine && in.BytesPerLine < MinBytesPerLine(in.Pixel, rowBits)) return "BytesPerLine shorter than a row";
    return nullptr;
}
