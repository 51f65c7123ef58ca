// The shadow stage of book-scan correction: the work-size gain map brought to the
// input's size, smoothed along the binding line and multiplied into the page, row by
// row so that no full-size map is ever held.
#include <climits>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/book_scan_shadow.h"
#include "imagelib/utilkit/kit_masks.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

constexpr int kReach = 8;
constexpr int32_t kUnityGain = 1024;  // taps either side of the centre
constexpr int32_t kTaps[kReach + 1] = {12, 8, 6, 4, 2, 2, 2, 1, 1};

// The largest gain that keeps a channel of each value under 256.
struct GainLimits {
    int32_t of[256];
    GainLimits()
    {
        of[0] = INT32_MAX;
        for (int v = 1; v < 256; ++v) of[v] = ((256 << 10) - 1) / v;
    }
};

// A colour pixel's gain steps down by 8/1024 until its brightest channel fits: the first
// step at or below the largest gain that keeps that channel under 256.
inline int32_t HueKeepingGain(int32_t g, int top)
{
    static const GainLimits limits;
    const int32_t limit = limits.of[top];
    return g <= limit ? g : g - 8 * ((g - limit + 7) >> 3);
}

// Colour pixels of bpp bytes, the colour from byte first on. A gain fits as it is when
// top x g stays under 256 x 1024 (g <= (256 x 1024 - 1) / top), which most pixels do.
// Each chunk first spreads its pixels' gains over their bytes (the pad byte at unity),
// then multiplies byte by byte in a loop the compiler can vectorise.
template <int bpp, int first>
void ApplyColourGainRow(const uint8_t* in, uint8_t* out, int32_t n, const int32_t* gain)
{
    constexpr int32_t kChunk = 512;
    int32_t byteGain[kChunk * bpp];
    for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
        const int32_t count = n - i0 < kChunk ? n - i0 : kChunk;
        const uint8_t* src = in + int64_t(i0) * bpp;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* c = src + i * bpp + first;
            const int hi = c[0] > c[1] ? c[0] : c[1], top = hi > c[2] ? hi : c[2];
            int32_t g = gain[i0 + i];
            if (top * g >= (256 << 10)) g = HueKeepingGain(g, top);
            int32_t* b = byteGain + i * bpp;
            if constexpr (bpp == 4) b[first ? 0 : 3] = kUnityGain;
            b[first] = g, b[first + 1] = g, b[first + 2] = g;
        }
        uint8_t* dst = out + int64_t(i0) * bpp;
        for (int32_t j = 0; j < count * bpp; ++j) dst[j] = uint8_t((src[j] * byteGain[j]) >> 10);
    }
}

void ApplyGainRow(const uint8_t* in, uint8_t* out, int32_t n, const ikChannelLayout& layout, const int32_t* gain)
{
    if (layout.channels == 1) {  // 255 x 255 x 1024 fits 32 bits
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = (int32_t(in[i]) * gain[i]) >> 10;
            out[i] = uint8_t(v > 255 ? 255 : v);
        }
    } else if (layout.bpp == 3) {
        ApplyColourGainRow<3, 0>(in, out, n, gain);
    } else if (layout.first) {
        ApplyColourGainRow<4, 1>(in, out, n, gain);
    } else {
        ApplyColourGainRow<4, 0>(in, out, n, gain);
    }
}

// One row of the 17-tap smoothing down the columns, from the rows y - 8 .. y + 8, in one
// pass with the weights written out so that they become shifts and adds.
void SmoothAcrossRows(const int32_t* const* band, int32_t width, int32_t* __restrict out)
{
    const int32_t *__restrict r0 = band[0], *__restrict r1 = band[1], *__restrict r2 = band[2],
                  *__restrict r3 = band[3], *__restrict r4 = band[4], *__restrict r5 = band[5],
                  *__restrict r6 = band[6], *__restrict r7 = band[7], *__restrict r8 = band[8],
                  *__restrict r9 = band[9], *__restrict r10 = band[10], *__restrict r11 = band[11],
                  *__restrict r12 = band[12], *__restrict r13 = band[13], *__restrict r14 = band[14],
                  *__restrict r15 = band[15], *__restrict r16 = band[16];
    static_assert(kTaps[0] == 12 && kTaps[1] == 8 && kTaps[2] == 6 && kTaps[3] == 4 && kTaps[4] == 2 &&
                  kTaps[5] == 2 && kTaps[6] == 2 && kTaps[7] == 1 && kTaps[8] == 1);
    for (int32_t x = 0; x < width; ++x)
        out[x] = (12 * r8[x] + 8 * (r7[x] + r9[x]) + 6 * (r6[x] + r10[x]) + 4 * (r5[x] + r11[x]) +
                  2 * (r4[x] + r12[x] + r3[x] + r13[x] + r2[x] + r14[x]) + (r1[x] + r15[x] + r0[x] + r16[x])) >>
                 6;
}

// Rows of the full-size map, each made once, the last 17 kept for the smoothing.
class GainRows {
public:
    GainRows(const int32_t* gain, int32_t w, int32_t h, int32_t width, int32_t height)
        : enlarger_(gain, w, h, width, height), gain_(gain), width_(width), reduced_(w != width || h != height)
    {
        ring_ = static_cast<int32_t*>(bscAllocate(uint64_t(width) * (2 * kReach + 1), sizeof(int32_t)));
    }
    ~GainRows() { FreeMemory(ring_); }
    bool Ready() const { return ring_ && (!reduced_ || enlarger_.Ready()); }
    // Row y of the full-size map; rows must be asked for in rising order.
    const int32_t* Row(int32_t y)
    {
        int32_t* slot = ring_ + int64_t(y % (2 * kReach + 1)) * width_;
        for (; made_ <= y; ++made_) {
            int32_t* s = ring_ + int64_t(made_ % (2 * kReach + 1)) * width_;
            if (reduced_)
                enlarger_.Row(made_, s);
            else
                std::memcpy(s, gain_ + int64_t(made_) * width_, size_t(width_) * sizeof(int32_t));
        }
        return slot;
    }

private:
    BSCGainEnlarger enlarger_;
    const int32_t* gain_;
    int32_t width_;
    bool reduced_;
    int32_t* ring_;
    int32_t made_ = 0;
};

}  // namespace

BSCGainEnlarger::BSCGainEnlarger(const int32_t* gain, int32_t w, int32_t h, int32_t width, int32_t height)
    : gain_(gain), w_(w), h_(h), width_(width), height_(height)
{
    x0_ = static_cast<int32_t*>(bscAllocate(uint64_t(width), sizeof(int32_t)));
    x1_ = static_cast<int32_t*>(bscAllocate(uint64_t(width), sizeof(int32_t)));
    fx_ = static_cast<int32_t*>(bscAllocate(uint64_t(width), sizeof(int32_t)));
    for (int slot = 0; slot < 2; ++slot) {
        spread_[slot] = static_cast<int32_t*>(bscAllocate(uint64_t(width), sizeof(int32_t)));
        spreadRow_[slot] = -1;
    }
    ready_ = x0_ && x1_ && fx_ && spread_[0] && spread_[1];
    for (int32_t X = 0; ready_ && X < width; ++X) {
        const int64_t s = int64_t(X) * w * 128 / width;
        x0_[X] = int32_t(s >> 7);
        x1_[X] = x0_[X] + 1 < w ? x0_[X] + 1 : w - 1;
        fx_[X] = int32_t(s & 127);
    }
}

BSCGainEnlarger::~BSCGainEnlarger()
{
    FreeMemory(x0_);
    FreeMemory(x1_);
    FreeMemory(fx_);
    FreeMemory(spread_[0]);
    FreeMemory(spread_[1]);
}

// A work row spread across the input's width, weighted but not yet shifted (at most
// 255 x 1024 x 128, inside 32 bits).
const int32_t* BSCGainEnlarger::Spread(int64_t y) const
{
    const int slot = int(y & 1);
    int32_t* row = spread_[slot];
    if (spreadRow_[slot] != y) {
        const int32_t* g = gain_ + y * w_;
        for (int32_t X = 0; X < width_; ++X) row[X] = g[x1_[X]] * fx_[X] + g[x0_[X]] * (128 - fx_[X]);
        spreadRow_[slot] = y;
    }
    return row;
}

void BSCGainEnlarger::Row(int32_t Y, int32_t* out) const
{
    const int64_t t = int64_t(Y) * h_ * 128 / height_;
    const int64_t y0 = t >> 7, y1 = y0 + 1 < h_ ? y0 + 1 : y0, fy = t & 127;
    const int32_t *top = Spread(y0), *bottom = Spread(y1);
    // Spread values reach 255 x 1024 x 128 (2^25): a weighted pair stays under 2^32.
    const uint32_t wb = uint32_t(fy), wt = uint32_t(128 - fy);
    for (int32_t X = 0; X < width_; ++X) out[X] = int32_t((uint32_t(bottom[X]) * wb + uint32_t(top[X]) * wt) >> 14);
}

int32_t bscApplyGain(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gain)
{
    ikChannelLayout layout;
    if (!ikColourLayout(mode, &layout)) return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image + int64_t(y) * width * layout.bpp;
        ApplyGainRow(row, row, width, layout, gain + int64_t(y) * width);
    }
    return 0;
}

int32_t bscApplyShadowGain(const int32_t* gain, int32_t w, int32_t h, bool steep, const uint8_t* in, uint8_t* out,
                           int32_t width, int32_t height, int32_t mode)
{
    ikChannelLayout layout;
    if (!ikColourLayout(mode, &layout)) return 0;
    GainRows rows(gain, w, h, width, height);
    int32_t* smooth = static_cast<int32_t*>(bscAllocate(uint64_t(width), sizeof(int32_t)));
    if (!rows.Ready() || !smooth) {
        FreeMemory(smooth);
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    const int64_t stride = int64_t(width) * layout.bpp;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t* g;
        if (steep) {  // along each column: the rows above and below
            if (y < kReach || y + kReach >= height) {
                g = rows.Row(y);
            } else {
                rows.Row(y + kReach);
                const int32_t* band[2 * kReach + 1];
                for (int d = -kReach; d <= kReach; ++d) band[d + kReach] = rows.Row(y + d);
                SmoothAcrossRows(band, width, smooth);
                g = smooth;
            }
        } else {  // along each row
            const int32_t* r = rows.Row(y);
            for (int32_t x = 0; x < width; ++x) {
                if (x < kReach || x + kReach >= width) {
                    smooth[x] = r[x];
                    continue;
                }
                int32_t s = kTaps[0] * r[x];
                for (int d = 1; d <= kReach; ++d) s += kTaps[d] * (r[x - d] + r[x + d]);
                smooth[x] = s >> 6;
            }
            g = smooth;
        }
        ApplyGainRow(in + y * stride, out + y * stride, width, layout, g);
    }
    FreeMemory(smooth);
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
    if (rc == -4001) bscLogNoMemory(__LINE__);
    if (!rc) rc = bscShadowGainMap(job.work, w, h, job.second, &job.line, gain);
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
    const uint8_t* in = job.source;
    if (!rc && job.srcMode == target) {  // the gain reads the source and writes the target
        const uint64_t bytes = ikPixels(job.width, job.height) * uint64_t(ikBytesPerPixel(target));
        if (!ikResolveOutput(nullptr, out, bytes, false)) {
            bscLogNoMemory(__LINE__);
            rc = -4001;
        }
    } else if (!rc) {
        rc = bscCopyOrConvert(job.source, job.width, job.height, job.srcMode, target, out);
        in = *out;
    }
    if (!rc) rc = bscApplyShadowGain(gain, job.workWidth, job.workHeight, job.line.steep, in, *out, job.width,
                                     job.height, target);
    if (!rc) {
        MDBG(kLogDetail, "", "", "[%s:%d] Checked! Shadow removal done.\n", kBSCModule, __LINE__);
        if (dewarpFollows) *intermediateMode = target;
    }
    FreeMemory(gain);
    return rc;
}
