// The shadow stage of book-scan correction: the work-size gain map brought to the
// input's size, smoothed along the binding line and multiplied into the page.
#include <cstring>

#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/logger.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/book_scan_shadow.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Largest gain that keeps a channel of value top below 256 (top > 0).
inline int64_t GainLimit(int top) { return ((256 << 10) - 1) / top; }

// A colour pixel's gain steps down by 8/1024 until its brightest channel fits.
inline int64_t HueKeepingGain(int64_t g, int top)
{
    if (!top || top * g < (256 << 10)) return g;
    const int64_t limit = GainLimit(top);
    return g - 8 * ((g - limit + 7) / 8);
}

}  // namespace

int32_t bscApplyGain(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gain)
{
    ikChannelLayout layout;
    if (!ikColourLayout(mode, &layout)) return 0;
    const int64_t n = int64_t(ikPixels(width, height));
    if (mode == kKitGray) {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t v = (int64_t(image[i]) * gain[i]) >> 10;
            image[i] = uint8_t(v > 255 ? 255 : v);
        }
        return 0;
    }
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* c = image + i * layout.bpp + layout.first;
        const int top = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
        const int64_t g = HueKeepingGain(gain[i], top);
        for (int k = 0; k < 3; ++k) c[k] = uint8_t((c[k] * g) >> 10);
    }
    return 0;
}

int32_t* bscEnlargeGainMap(const int32_t* gain, int32_t w, int32_t h, int32_t width, int32_t height)
{
    const uint64_t cols = uint64_t(width);
    int32_t* x0 = static_cast<int32_t*>(bscAllocate(cols, sizeof(int32_t)));
    int32_t* x1 = static_cast<int32_t*>(bscAllocate(cols, sizeof(int32_t)));
    int32_t* fx = static_cast<int32_t*>(bscAllocate(cols, sizeof(int32_t)));
    int32_t* out = static_cast<int32_t*>(bscAllocate(ikPixels(width, height), sizeof(int32_t)));
    if (x0 && x1 && fx && out) {
        for (int32_t X = 0; X < width; ++X) {
            const int64_t s = int64_t(X) * w * 128 / width;
            x0[X] = int32_t(s >> 7);
            x1[X] = x0[X] + 1 < w ? x0[X] + 1 : w - 1;
            fx[X] = int32_t(s & 127);
        }
        for (int32_t Y = 0; Y < height; ++Y) {
            const int64_t t = int64_t(Y) * h * 128 / height;
            const int64_t y0 = t >> 7, y1 = y0 + 1 < h ? y0 + 1 : y0, fy = t & 127;
            const int32_t *r0 = gain + y0 * w, *r1 = gain + y1 * w;
            int32_t* o = out + int64_t(Y) * width;
            for (int32_t X = 0; X < width; ++X) {
                const int64_t f = fx[X];
                const int64_t top = r0[x1[X]] * f + r0[x0[X]] * (128 - f);
                const int64_t bottom = r1[x1[X]] * f + r1[x0[X]] * (128 - f);
                o[X] = int32_t((bottom * fy + top * (128 - fy)) >> 14);
            }
        }
    } else {
        FreeMemory(out);
        out = nullptr;
    }
    FreeMemory(x0);
    FreeMemory(x1);
    FreeMemory(fx);
    return out;
}

int32_t bscSmoothGainAlongLine(int32_t* gain, int32_t width, int32_t height, bool steep)
{
    static constexpr int32_t kTaps[9] = {12, 8, 6, 4, 2, 2, 2, 1, 1};
    const uint64_t n = ikPixels(width, height);
    int32_t* copy = static_cast<int32_t*>(bscAllocate(n, sizeof(int32_t)));
    if (!copy) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    std::memcpy(copy, gain, n * sizeof(int32_t));
    if (steep) {  // along each column, a whole row at a time
        for (int32_t y = 8; y + 8 < height; ++y) {
            int32_t* o = gain + int64_t(y) * width;
            const int32_t* c = copy + int64_t(y) * width;
            for (int32_t x = 0; x < width; ++x) o[x] = kTaps[0] * c[x];
            for (int d = 1; d <= 8; ++d) {
                const int32_t *above = c - int64_t(d) * width, *below = c + int64_t(d) * width;
                for (int32_t x = 0; x < width; ++x) o[x] += kTaps[d] * (above[x] + below[x]);
            }
            for (int32_t x = 0; x < width; ++x) o[x] >>= 6;
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            int32_t* o = gain + int64_t(y) * width;
            const int32_t* c = copy + int64_t(y) * width;
            for (int32_t x = 8; x + 8 < width; ++x) {
                int32_t s = kTaps[0] * c[x];
                for (int d = 1; d <= 8; ++d) s += kTaps[d] * (c[x - d] + c[x + d]);
                o[x] = s >> 6;
            }
        }
    }
    FreeMemory(copy);
    return 0;
}

namespace {

int EstimateGain(BSCJob& job, int32_t** gain)
{
    const int32_t w = job.workWidth, h = job.workHeight;
    const uint64_t n = uint64_t(w) * uint64_t(h);
    for (uint64_t i = 0; i < n; ++i) job.second[i] = job.flags[i] & kBSCEdge;
    int rc = ikDilateFlag(job.second, w, h, 1, 1, kBSCEdge, nullptr);
    if (!rc) rc = ikErodeFlag(job.second, w, h, 1, 1, kBSCEdge, nullptr);
    if (!rc) {
        *gain = static_cast<int32_t*>(bscAllocate(n, sizeof(int32_t)));
        rc = *gain ? bscShadowGainMap(job.work, w, h, job.second, &job.line, gain) : -4001;
    }
    if (!rc && job.reduced) {
        int32_t* big = bscEnlargeGainMap(*gain, w, h, job.width, job.height);
        FreeMemory(*gain);
        *gain = big;
        if (!big) rc = -4001;
    }
    if (rc == -4001) bscLogNoMemory(__LINE__);
    if (!rc) rc = bscSmoothGainAlongLine(*gain, job.width, job.height, job.line.steep);
    return rc;
}

}  // namespace

int bscShadowStage(BSCJob& job, bool dewarpFollows, uint8_t** intermediate, int32_t* intermediateMode)
{
    const int32_t target = !dewarpFollows ? job.desMode : job.desMode == kKitGray ? kKitGray : kKitRGB;
    if (job.srcMode == kKitGray && target != kKitGray) {  // refused before anything is made
        MDBG(kLogExport, "", "", "[%s:%d] Error! Not support input value of SrcColorMode:%d and DesColorMode:%d.\n",
             kBSCModule, __LINE__, job.srcMode, job.desMode);
        return kKitBadMode;
    }
    int32_t* gain = nullptr;
    int rc = EstimateGain(job, &gain);
    uint8_t** out = dewarpFollows ? intermediate : job.destination;
    if (!rc) rc = bscCopyOrConvert(job.source, job.width, job.height, job.srcMode, target, out);
    if (!rc) {
        bscApplyGain(*out, job.width, job.height, target, gain);
        MDBG(kLogDetail, "", "", "[%s:%d] Checked! Shadow removal done.\n", kBSCModule, __LINE__);
        if (dewarpFollows) *intermediateMode = target;
    }
    FreeMemory(gain);
    return rc;
}
