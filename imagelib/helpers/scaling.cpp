// KZScaling. The pixel layout is chosen once per call and each path runs a loop made for
// it. Bilinear resampling is separable without loss: a source line is first blended
// along x into unshifted sums a (2048 - fx) + b fx (kept for the next output line), then
// two such lines are blended along y and shifted by 22, which is exactly the
// two-direction formula ((a (2048 - fy) + c fy) (2048 - fx) + (b (2048 - fy) + d fy) fx) >> 22.
#include "imagelib/helpers/scaling.h"

#include <cstring>

#include "imagelib/helpers/scale_positions.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

// Source bytes per pixel, output channels, and the first source byte taken.
template <int SrcBpp, int Channels, int Offset>
struct Layout {
    static constexpr int src = SrcBpp;
    static constexpr int ch = Channels;
    static constexpr int off = Offset;
    static constexpr bool plain = SrcBpp == Channels;
};

struct Frame {
    const uint8_t* src;
    int64_t srcWidth, srcHeight, srcStride;
    uint8_t* dst;
    int64_t dstWidth, dstHeight, dstStride;

    const uint8_t* srcLine(int64_t y) const { return src + y * srcStride; }
    uint8_t* dstLine(int64_t y) const { return dst + y * dstStride; }
};

template <class L>
void CopyLine(uint8_t* out, const uint8_t* in, int64_t width)
{
    if constexpr (L::plain) {
        std::memcpy(out, in, size_t(width * L::ch));
    } else {
        for (int64_t x = 0; x < width; ++x)
            for (int c = 0; c < L::ch; ++c) out[x * L::ch + c] = in[x * L::src + L::off + c];
    }
}

// One-direction blend of two whole lines of the same width.
template <class L>
void BlendLines(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t width, uint32_t f)
{
    const uint32_t g = kWeightOne - f;
    if constexpr (L::plain) {
        for (int64_t i = 0; i < width * L::ch; ++i) out[i] = uint8_t((a[i] * g + b[i] * f) >> 11);
    } else {
        for (int64_t x = 0; x < width; ++x)
            for (int c = 0; c < L::ch; ++c) {
                const int64_t s = x * L::src + L::off + c;
                out[x * L::ch + c] = uint8_t((a[s] * g + b[s] * f) >> 11);
            }
    }
}

template <class L>
void CopySameSize(const Frame& f)
{
    if (L::plain && f.srcStride == f.dstStride) {
        std::memcpy(f.dst, f.src, size_t(f.srcStride * f.dstHeight));
        return;
    }
    for (int64_t y = 0; y < f.srcHeight; ++y) CopyLine<L>(f.dstLine(y), f.srcLine(y), f.dstWidth);
}

// Only the height changes: whole lines are copied or blended.
template <class L>
void ScaleHeightOnly(const Frame& f, int32_t method)
{
    const int64_t S = f.srcHeight, D = f.dstHeight;
    PositionWalk w(S, D);
    if (method == kScaleBilinear) {
        const BilinearAxis axis = MakeBilinearAxis(S, D);
        for (int64_t k = 0; k < D; ++k, w.next()) {
            const BlendPosition p = axis.at(w, k);
            if (p.last || p.fraction == 0)
                CopyLine<L>(f.dstLine(k), f.srcLine(p.index), f.dstWidth);
            else
                BlendLines<L>(f.dstLine(k), f.srcLine(p.index), f.srcLine(p.index + 1), f.dstWidth,
                              uint32_t(p.fraction));
        }
        return;
    }
    const NearestAxis axis = MakeNearestAxis(method, S, D, false);
    for (int64_t k = 0; k < D; ++k, w.next())
        CopyLine<L>(f.dstLine(k), f.srcLine(axis.pick(k, w)), f.dstWidth);
}

// Nearest neighbour with a changed width: a table of source byte offsets per column.
template <class L>
void ScaleNearest(const Frame& f, int32_t method, uint32_t* columns)
{
    {
        PositionWalk w(f.srcWidth, f.dstWidth);
        const NearestAxis axis = MakeNearestAxis(method, f.srcWidth, f.dstWidth, false);
        for (int64_t k = 0; k < f.dstWidth; ++k, w.next())
            columns[k] = uint32_t(axis.pick(k, w) * L::src + L::off);
    }
    PositionWalk w(f.srcHeight, f.dstHeight);
    const NearestAxis rows = MakeNearestAxis(method, f.srcHeight, f.dstHeight, true);
    for (int64_t k = 0; k < f.dstHeight; ++k, w.next()) {
        const uint8_t* in = f.srcLine(rows.pick(k, w));
        uint8_t* out = f.dstLine(k);
        for (int64_t x = 0; x < f.dstWidth; ++x)
            for (int c = 0; c < L::ch; ++c) out[x * L::ch + c] = in[columns[x] + c];
    }
}

// Bilinear with a changed width. The block holds the column table (left offset, left
// weight, right weight) and two lines of horizontal sums.
template <class L>
class BilinearScaler {
public:
    BilinearScaler(const Frame& f, uint32_t* block) : f_(f)
    {
        const int64_t n = f.dstWidth;
        offset_ = block;
        left_ = block + n;
        right_ = block + 2 * n;
        sums_[0] = block + 3 * n;
        sums_[1] = block + 3 * n + n * L::ch;
        // A one-pixel-wide source has no right neighbour: it is replicated.
        rightStep_ = f.srcWidth > 1 ? L::src : 0;
        PositionWalk w(f.srcWidth, f.dstWidth);
        const BilinearAxis axis = MakeBilinearAxis(f.srcWidth, f.dstWidth);
        for (int64_t k = 0; k < n; ++k, w.next()) {
            const BlendPosition p = axis.at(w, k);
            int64_t col = p.index;
            uint32_t wr = uint32_t(p.fraction);
            if (p.last && f.srcWidth > 1) {  // the last pixel exactly, as the right neighbour
                col = f.srcWidth - 2;
                wr = kWeightOne;
            }
            offset_[k] = uint32_t(col * L::src + L::off);
            left_[k] = kWeightOne - wr;
            right_[k] = wr;
        }
    }

    void run()
    {
        PositionWalk w(f_.srcHeight, f_.dstHeight);
        const BilinearAxis axis = MakeBilinearAxis(f_.srcHeight, f_.dstHeight);
        for (int64_t k = 0; k < f_.dstHeight; ++k, w.next()) {
            const BlendPosition p = axis.at(w, k);
            uint8_t* out = f_.dstLine(k);
            const int64_t n = f_.dstWidth * L::ch;
            const uint32_t* a = sumsOf(p.index, -1);
            if (p.last || p.fraction == 0) {
                for (int64_t i = 0; i < n; ++i) out[i] = uint8_t(a[i] >> 11);
                continue;
            }
            const uint32_t* c = sumsOf(p.index + 1, p.index);
            const uint32_t fy = uint32_t(p.fraction), gy = kWeightOne - fy;
            for (int64_t i = 0; i < n; ++i) out[i] = uint8_t((a[i] * gy + c[i] * fy) >> 22);
        }
    }

private:
    // Horizontal sums of a source line, computed once while the line is in use; the
    // line `keep` is never evicted.
    const uint32_t* sumsOf(int64_t line, int64_t keep)
    {
        for (int i = 0; i < 2; ++i)
            if (tag_[i] == line) return sums_[i];
        const int v = tag_[0] == keep ? 1 : 0;
        fill(sums_[v], f_.srcLine(line));
        tag_[v] = line;
        return sums_[v];
    }

    void fill(uint32_t* sums, const uint8_t* in) const
    {
        const int64_t step = rightStep_;
        for (int64_t x = 0; x < f_.dstWidth; ++x) {
            const uint8_t* a = in + offset_[x];
            const uint32_t wl = left_[x], wr = right_[x];
            for (int c = 0; c < L::ch; ++c) sums[x * L::ch + c] = a[c] * wl + a[step + c] * wr;
        }
    }

    const Frame& f_;
    uint32_t *offset_, *left_, *right_;
    uint32_t* sums_[2];
    int64_t tag_[2] = {-1, -1};
    int64_t rightStep_;
};

template <class L>
int32_t Scale(const Frame& f, int32_t method, bool ownOutput, uint8_t** pDst)
{
    if (f.srcWidth == f.dstWidth && f.srcHeight == f.dstHeight) {
        CopySameSize<L>(f);
        return ERR_NONE;
    }
    if (method < kScaleNearestTruncated || method > kScaleBilinear) return ERR_NONE;
    if (f.srcWidth == f.dstWidth) {
        ScaleHeightOnly<L>(f, method);
        return ERR_NONE;
    }
    const bool bilinear = method == kScaleBilinear;
    const uint64_t words = uint64_t(f.dstWidth) * (bilinear ? 3 + 2 * L::ch : 1);
    auto* table = static_cast<uint32_t*>(AllocateMemory(nullptr, words * 4, kAllocZeroFill));
    if (!table) {
        if (ownOutput) {
            FreeMemory(*pDst);
            *pDst = nullptr;
        }
        return ERR_LOWMEMORY;
    }
    if (bilinear)
        BilinearScaler<L>(f, table).run();
    else
        ScaleNearest<L>(f, method, table);
    FreeMemory(table);
    return ERR_NONE;
}

}  // namespace

int32_t KZScaling(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                  int32_t srcMode, uint8_t** pDst, int32_t dstWidth, int32_t dstHeight,
                  int32_t dstStride, int32_t dstMode, int32_t bitsPerPixel, int32_t method)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return ERR_BADSCANMODE;
    if (bitsPerPixel == 32 && dstMode != 4 && dstMode != srcMode) return ERR_ILLEGALDATA;
    // The source positions are found by dividing by the output size, and an empty page
    // has none to give.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return ERR_ILLEGALDATA;

    bool own = false;
    if (!*pDst) {
        // A negative size becomes a huge request, which the allocator refuses.
        const uint64_t size = uint64_t(int64_t(dstHeight) * dstStride);
        *pDst = static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZeroFill));
        if (!*pDst) return ERR_LOWMEMORY;
        own = true;
    }
    const Frame f{src, srcWidth, srcHeight, srcStride, *pDst, dstWidth, dstHeight, dstStride};
    if (bitsPerPixel == 8) return Scale<Layout<1, 1, 0>>(f, method, own, pDst);
    if (bitsPerPixel == 24) return Scale<Layout<3, 3, 0>>(f, method, own, pDst);
    if (dstMode == 4 && srcMode == 8) return Scale<Layout<4, 3, 0>>(f, method, own, pDst);
    if (dstMode == 4 && srcMode == 16) return Scale<Layout<4, 3, 1>>(f, method, own, pDst);
    return Scale<Layout<4, 4, 0>>(f, method, own, pDst);
}
