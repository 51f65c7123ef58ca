// The DetectAngle hook: checks and logs its arguments, runs the orientation engine and
// turns its degree into 1/128 degree, or quarter turns for angle type 0.
#include <climits>

#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/services/logger.h"
#include "imagelib/orientation/hook_angle.h"
#include "imagelib/orientation/orientation_main.h"

namespace {

constexpr long kUnsupported = -4003;

// Maps the depth to the engine's pixel kind; 0 marks a depth that is not supported.
int32_t PixelKind(long bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 1;
    case 8: return 2;
    case 24: return 4;
    case 32: return 8;
    default: return 0;
    }
}

// Called before any argument is checked, so pointers are logged as addresses and not followed.
void LogArguments(const void* pSrc, const int64_t* pAngle, long bpp, long width, long height, long bytes, long xRes,
                  const long* pWidth, const long* pHeight, long angleType, long aoMode, long l, long t, long r, long b)
{
    MDBG(1, "", "", "[AO_D] \tpSrc = 0x%p\n", pSrc);
    MDBG(1, "", "", "[AO_D] \tAngle = 0x%p\n", static_cast<const void*>(pAngle));
    MDBG(1, "", "", "[AO_D] \tbitsPerPixel = %d\n", int(bpp));
    MDBG(1, "", "", "[AO_D] \tiWidth = %ld\n", width);
    MDBG(1, "", "", "[AO_D] \tiHeight = %ld\n", height);
    MDBG(1, "", "", "[AO_D] \tbytes = %ld\n", bytes);
    MDBG(1, "", "", "[AO_D] \tXRes = %ld\n", xRes);
    MDBG(1, "", "", "[AO_D] \tpResultWidth = 0x%p\n", static_cast<const void*>(pWidth));
    MDBG(1, "", "", "[AO_D] \tpResultHeight = 0x%p\n", static_cast<const void*>(pHeight));
    MDBG(1, "", "", "[AO_D] \tAOAngleType = %d\n", int(angleType));
    MDBG(1, "", "", "[AO_D] \tAOMode = %d\n", int(aoMode));
    MDBG(1, "", "", "[AO_D] \tAreaLeft = %d\n", int(l));
    MDBG(1, "", "", "[AO_D] \tAreaTop = %d\n", int(t));
    MDBG(1, "", "", "[AO_D] \tAreaRight = %d\n", int(r));
    MDBG(1, "", "", "[AO_D] \tAreaBottom = %d\n", int(b));
}

}  // namespace

// Logs the raw arguments, rejects what the engine cannot take, derives the search and exclusion
// areas from the mode, then runs the engine and converts its degree. Rejected input returns -4003
// before the engine runs. The width limit keeps a row of 4-byte pixels within an int; bytesPerLine
// is checked for 1-bit images only.
long AOMainProc(const void* pSrc, int64_t* pAngle, long bitsPerPixel, long width, long height, long bytesPerLine,
                long xRes, long* pWidth, long* pHeight, long angleType, long aoMode, long areaLeft, long areaTop,
                long areaRight, long areaBottom)
{
    LogArguments(pSrc, pAngle, bitsPerPixel, width, height, bytesPerLine, xRes, pWidth, pHeight, angleType, aoMode,
                 areaLeft, areaTop, areaRight, areaBottom);
    const int32_t kind = PixelKind(bitsPerPixel & 0xFF);
    // The second test catches values whose low byte alone looks valid: 264 has the low byte 8 but
    // is refused.
    if (kind == 0 || (bitsPerPixel & ~0xFFL) != 0) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! Wrong input value of bitsPerPixel: %d\n", "AOMain", 73,
             int(bitsPerPixel));
        return kUnsupported;
    }
    // An empty or oversized page has no windows; 1-bit rows must hold their pixels.
    if (!pSrc || !pAngle || width <= 0 || height <= 0 || width > INT_MAX / 4 || height > INT_MAX ||
        (kind == 1 && (bytesPerLine < (width + 7) / 8 || bytesPerLine > INT_MAX)))
        return kUnsupported;

    // Corners are inclusive, hence the - 1.
    const AORect full{0, 0, int32_t(width - 1), int32_t(height - 1)};
    const AORect area{int32_t(areaLeft), int32_t(areaTop), int32_t(areaRight), int32_t(areaBottom)};
    // As an unsigned number a negative mode becomes large, falls outside 1 to 6 and leaves mode at
    // 0.
    const uint32_t mode32 = uint32_t(aoMode);
    uint32_t mode = 0;
    AORect search = full, exclusion{0, 0, 0, 0};
    if (mode32 >= 1 && mode32 <= 5) mode = mode32;
    else if (mode32 == 6) mode = kAOBandSweep;
    // Modes 2 and 3 look only inside the caller's area, while 4 and 5 keep the full page and leave
    // the area out. In the other modes the area is ignored.
    if (mode == 2 || mode == 3) search = area;
    if (mode == 4 || mode == 5) exclusion = area;

    // Starts at 0 so that the log line after the call has a defined value even when the engine
    // sets none.
    double degree = 0;
    // Only the low 16 bits of the resolution are passed on, so 300 stays 300 and 65836 would also
    // arrive as 300.
    const long result = AOP_Main(pSrc, int32_t(width), int32_t(height), int32_t(xRes & 0xFFFF), kind,
                                 int32_t(bytesPerLine), 0, mode, search, exclusion, &degree);
    MDBG(1, "", "", "[AO_D] \tReturn Value = %d\n", int(result));
    MDBG(1, "", "", "[AO_D] \tAngle Type = %d\n", int(angleType));
    // On failure the caller's angle is left untouched.
    if (result == 0) *pAngle = AOHookAngle(int32_t(angleType), degree);
    MDBG(1, "", "", "[AO_D] \tAODegree = %f\n", degree);
    return result;
}

// Does no work and reports 0.
long AOAuxProc() { return 0; }
