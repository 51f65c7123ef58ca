#include "imagelib/threshold/engine_dump.h"

#include "imagelib/services/logger.h"

namespace orvel {

void DumpEngineInput(const uint8_t* src, const NIInImage& in)
{
    // The dump describes its rows in 32 bits; a page too wide for that is not dumped.
    if (uint64_t(in.Pixel) * 3 > INT32_MAX || in.Line > INT32_MAX) return;
    const int32_t w = static_cast<int32_t>(in.Pixel), h = static_cast<int32_t>(in.Line);
    switch (in.ScanMode) {
    case kModeGray:
        MDBG_IMG(0, src, w, h, w, 2, in.XRes, in.YRes, "dynamic_in.tif");
        break;
    case kModeRGB:
        MDBG_IMG(0, src, w, h, 3 * w, 4, in.XRes, in.YRes, "dynamic_in.tif");
        break;
    case kModeBW:
        MDBG_IMG(0, src, w, h, (w + 7) / 8, 1, in.XRes, in.YRes, "dynamic_in.tif");
        break;
    default:
        break;
    }
}

}  // namespace orvel
