/*
 * Turns a camera photo into a small gray work image and supplies the arithmetic for turned copies
 * of it. CameraPrepare checks size and pixel layout, asks AOP_Main for the text direction, derives
 * the reduced size and leaves the scaling to ReduceToGray; ratio, size, direction and image travel
 * on in the CameraWork record. After a success the caller owns work.gray. The other functions need
 * no such record, apart from CameraStepTime, which relies on the step clock CameraPrepare starts.
 */
#include "imagelib/camera/camera_frame.h"

#include <algorithm>
#include <cmath>

#include "imagelib/camera/camera_fill_edge.h"
#include "imagelib/camera/camera_geometry.h"
#include "imagelib/camera/camera_rotate.h"
#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/orientation/orientation_main.h"

namespace {

// Gray work image from the full-size input; colour goes through its first channel.
int32_t ReduceToGray(const uint8_t* src, int32_t iW, int32_t iH, uint16_t usR, NIDATA* pNi, const char* entry,
                     CameraWork& work)
{
    const int32_t w = work.w, h = work.h;
    int32_t rc = 0;
    // Gray input is scaled straight into work.gray. Colour needs a temporary reduced copy of 3
    // bytes a pixel, which each way out of the branch below releases.
    if (pNi->InImage.BitsPerPixel == 8) {
        rc = KZScaling(src, iW, iH, iW, 2, &work.gray, w, h, w, 2, 8, 3);
    } else {
        uint8_t* colour = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(w) * h * 3, kAllocZeroFill));
        if (!colour) {
            MDBG(kLogPlain, "", "",
                 "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiColorImg) fail!)\n[%s:%d]  \n", entry,
                 kCameraSource, __LINE__);
            return SS_LOWMEMORY;
        }
        rc = KZScaling(src, iW, iH, 3 * iW, 4, &colour, w, h, 3 * w, 4, 24, 3);
        if (rc == 0) {
            MDBG_IMG(0, colour, w, h, 3 * w, 4, usR, usR, "CropDeskewCamera_50dpi_Scaling_Raw.tif");
            // CDFCColor2Gray reads its size from InImage, so the record describes the reduced
            // image during that call. The full size goes back before the result is tested, which
            // keeps the record right on failure too.
            pNi->InImage.Pixel = uint32_t(w);
            pNi->InImage.Line = uint32_t(h);
            // The weights 1, 0, 0 count only while ColorFilter is 0; another filter value picks
            // the channel itself. The call also leaves the reduced size in OutImage.ImageWidth and
            // ImageHeight.
            const int32_t grc = CDFCColor2Gray(work.gray, colour, 1, 0, 0, pNi);
            pNi->InImage.Pixel = uint32_t(iW);
            pNi->InImage.Line = uint32_t(iH);
            if (grc != 0) {
                MDBG(kLogPlain, "", "", "[%s:%d] %s out(CDFCColor2Gray fail! Error:%d): \n", kCameraSource, __LINE__,
                     kCameraSource, grc);
                FreeMemory(colour);
                return grc;
            }
        }
        FreeMemory(colour);
    }
    if (rc != 0) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s out(KZScaling fail! Error:%d): \n", kCameraSource, __LINE__,
             kCameraSource, rc);
        return rc;
    }
    MDBG_IMG(0, work.gray, w, h, w, 2, usR, usR, "CropDeskewCamera_50dpi_Raw.tif");
    return 0;
}

}  // namespace

int32_t CameraPrepare(const uint8_t* src, int32_t iW, int32_t iH, uint16_t usR, NIDATA* pNi, int32_t divisor,
                      bool unknownAsZero, const char* entry, CameraWork& work)
{
    MDBG(kLogPlain, "", "", "[%s:%d] %s in: \n", kCameraSource, __LINE__, kCameraSource);
    MGetTickCount(&work.stepClock);
    work.totalClock = work.stepClock;
    // Below four pixels a side some turned work image is less than two wide or high,
    // and the bounds found in it would give an empty or negative output.
    constexpr int32_t kLeastSide = 4;
    if (iH < kLeastSide || iW < kLeastSide || !src) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s out(W or H value Error!): \n", kCameraSource, __LINE__, kCameraSource);
        return SS_BITSUNSUPPORTED;
    }
    MDBG(kLogPlain, "", "", "[%s:%d] iH=%d iW=%d usR=%d \n", kCameraSource, __LINE__, iH, iW, usR);
    // The pixel layout comes from ScanMode and the depth from BitsPerPixel: when they
    // disagree the turns would read past the rows, so such a record is refused.
    const uint8_t bits = pNi->InImage.BitsPerPixel, mode = pNi->InImage.ScanMode & 0x7F;
    const bool colour = mode == 4;
    // 24 bits pass only with mode 4, and 8 bits only with a mode other than 4, 8 and 16.
    if ((bits != 8 && bits != 24) || colour != (bits == 24) || mode == 8 || mode == 16) {
        MDBG(kLogPlain, "", "", "\n<=Out %s <CropDeskewForCamera>(Input mode is not support!)\n[%s:%d]  \n", entry,
             kCameraSource, __LINE__);
        return SS_NOTSUPPORT;
    }
    double degree = 0;
    const long aoc = AOP_Main(src, iW, iH, usR, colour ? 4 : 2, iW >> 3, 0, 1, AORect{0, 0, iW - 1, iH - 1},
                              AORect{0, 0, 0, 0}, &degree);
    // The cast drops the fraction before the test for -1, so -1.5 would count as -1 as well.
    work.degree = int32_t(degree);
    if (unknownAsZero && work.degree == -1) work.degree = 0;
    MDBG(kLogPlain, "", "", "[%s:%d] AODegree=%d \n", kCameraSource, __LINE__, work.degree);
    if (aoc != 0) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s out(AOP_Main fail! Error:%d): \n", kCameraSource, __LINE__,
             kCameraSource, int(aoc));
        return int32_t(aoc);
    }
    CameraStepTime(work, "AOP_Main");

    work.ratio = CameraScaleRatio(iW, iH, divisor);
    // Whole division: at ratio 3 a side of 1000 becomes 333 work pixels.
    work.w = iW / work.ratio;
    work.h = iH / work.ratio;
    MDBG(kLogPlain, "", "", "[%s:%d] ScaleRatio=%d \n i50dpiW=%d\n i50dpiH=%d\n", kCameraSource, __LINE__, work.ratio,
         work.w, work.h);
    work.gray = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(work.w) * work.h, kAllocZeroFill));
    if (!work.gray) {
        MDBG(kLogPlain, "", "",
             "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiGrayImg) fail!)\n[%s:%d]  \n", entry,
             kCameraSource, __LINE__);
        return SS_LOWMEMORY;
    }
    const int32_t rc = ReduceToGray(src, iW, iH, usR, pNi, entry, work);
    // ReduceToGray leaves work.gray alone when it fails, so it is released here for all its
    // failures and cleared so that no stale pointer reaches the caller.
    if (rc != 0) {
        FreeMemory(work.gray);
        work.gray = nullptr;
    }
    return rc;
}

// A single correction is enough from -360 up to, but not including, 720: -90 becomes 270 degrees,
// about 4.712 radians, while 725 would still be 365 degrees.
double CameraRadians(double degrees)
{
    if (degrees >= 360) degrees -= 360;
    else if (degrees < 0) degrees += 360;
    return degrees * 0.017453292519943295;
}

// Turns the four corner pixels, the first of them being the origin, and measures their span. For w
// = 4, h = 3 and a quarter turn, x runs from 0 to 2 and y from -3 to 0: inclusive gives 3 x 4 with
// minY -3, otherwise the size is 2 x 3.
TurnedExtent CameraTurnedExtent(int32_t w, int32_t h, double radians, bool inclusive)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const double t = w - 1, a = h - 1;
    int32_t xs[4] = {0, int32_t(c * t), int32_t(s * a), int32_t(c * t + s * a)};
    int32_t ys[4] = {0, int32_t(-s * t), int32_t(c * a), int32_t(-s * t + c * a)};
    const int32_t maxX = *std::max_element(xs, xs + 4), maxY = *std::max_element(ys, ys + 4);
    CDFCMinToFront(xs);
    CDFCMinToFront(ys);
    const int32_t one = inclusive ? 1 : 0;
    return {maxX + one - xs[0], maxY + one - ys[0], xs[0], ys[0]};
}

int32_t CameraOutputLayout(NIDATA* pNi)
{
    if (pNi->InImage.ScanMode == 4) {
        pNi->OutImage.OutMode = 4;
        return 3;
    }
    pNi->OutImage.OutMode = pNi->InImage.ScanMode;
    return 1;
}

uint8_t* CameraReplaceOutput(uint8_t** slot, uint64_t bytes)
{
    // The old image goes first, so the two never take memory together. The slot is then
    // overwritten even if the allocation fails and so never keeps the freed pointer.
    if (*slot) FreeMemory(*slot);
    *slot = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, kAllocZeroFill));
    return *slot;
}

int32_t CameraLowMemory(const char* entry, int line)
{
    MDBG(kLogPlain, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!)\n[%s:%d]  \n", entry, kCameraSource, line);
    return SS_LOWMEMORY;
}

void CameraStepTime(CameraWork& work, const char* step)
{
    // Starting from stepClock makes the step read as 0 ms should the tick call leave the variable
    // unset.
    int64_t now = work.stepClock;
    MGetTickCount(&now);
    MDBG(0x80000000, "", "", "[%s:%d] Time[%s]= %ld ms \n", kCameraSource, __LINE__, step,
         long(now - work.stepClock));
    work.stepClock = now;
}

int32_t CameraPeak(const int32_t* v, int32_t from, int32_t to)
{
    // The start value 0 is also the floor of the result: with from = 5 and to = 6 no line lies
    // between them and 0 is returned.
    int32_t best = 0;
    for (int32_t i = from + 1; i < to; ++i) best = std::max(best, v[i]);
    return best;
}

void CameraSettleBounds(CameraBounds& b, int32_t W, int32_t H)
{
    if (b.upper == H - 1) b.upper = 0;
    if (b.lower == 0) b.lower = H - 1;
    if (b.left == W - 1) b.left = 0;
    if (b.right == 0) b.right = W - 1;
    // The crossing tests come last because they must judge the corrected values. With H = 100,
    // upper 99 and lower 70 first become 0 and 70 and are kept; tested earlier, they would widen
    // to 0 and 99. Equal bounds count as crossed.
    if (b.upper >= b.lower) b.upper = 0, b.lower = H - 1;
    if (b.left >= b.right) b.left = 0, b.right = W - 1;
}
