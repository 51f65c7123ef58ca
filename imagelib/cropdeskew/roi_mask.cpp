// The background mask from the found borders and the edge map.
#include "imagelib/cropdeskew/roi_mask.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

bool Usable(const RoiPlanes& p, int32_t minimumRes)
{
    if (p.mask && p.maskStride > 0 && p.width > 0 && p.height > 0 && p.res >= minimumRes) return true;
    CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Too small image. Disable function. Msg=%d\n", 2);
    return false;
}

class RoiPixels {
public:
    RoiPixels(const RoiPlanes& p, int32_t edgeMask, uint8_t fill, double ratio)
        : p_(p), edgeMask_(edgeMask), fill_(fill), reach_(std::min(16, int32_t(p.res * ratio + 0.5)))
    {
    }

    bool edges() const { return p_.edge != nullptr; }
    int32_t reach() const { return reach_; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < p_.width && y < p_.height; }
    bool hit(int32_t x, int32_t y) const
    {
        return p_.edge && inside(x, y) && (p_.edge[int64_t(y) * p_.edgeStride + x] & edgeMask_) != 0;
    }
    // The pixel or one of its neighbours across a walk along (dx, dy) is an edge.
    bool touches(int32_t x, int32_t y, int32_t dx, int32_t dy) const
    {
        if (hit(x, y)) return true;
        for (int32_t i = 1; i < reach_; ++i)
            if (hit(x + i * dy, y + i * dx) || hit(x - i * dy, y - i * dx)) return true;
        return false;
    }
    // Clear of edges at distances 0 .. reach - 1 along both axes.
    bool clear(int32_t x, int32_t y) const
    {
        if (hit(x, y)) return false;
        for (int32_t i = 1; i < reach_; ++i)
            if (hit(x - i, y) || hit(x + i, y) || hit(x, y - i) || hit(x, y + i)) return false;
        return true;
    }
    uint8_t& mask(int32_t x, int32_t y) const { return p_.mask[int64_t(y) * p_.maskStride + x]; }
    bool filled(int32_t x, int32_t y) const { return mask(x, y) == fill_; }
    uint8_t fill() const { return fill_; }

private:
    const RoiPlanes& p_;
    int32_t edgeMask_;
    uint8_t fill_;
    int32_t reach_;
};

// Row (or column) offset of a line under tan (x4096, rounded) k pixels along it.
int64_t Shift(int64_t s, int64_t k)
{
    return k >= 0 ? (k * s + 2048) >> 12 : -((-k * s + 2048) >> 12);
}

// Whether a pixel lies beyond one of the found borders (where the backing may be).
class BeyondBorders {
public:
    explicit BeyondBorders(const RoiBorders* b) : b_(b && b->found && b->x && b->y ? b : nullptr)
    {
        if (b_) s_ = int64_t(b_->tan * 4096 + 0.5);
    }
    bool operator()(int32_t x, int32_t y) const
    {
        if (!b_) return true;
        const int32_t *f = b_->found, *bx = b_->x, *by = b_->y;
        return (f[0] && y < by[0] + Shift(s_, x - bx[0])) || (f[1] && x < bx[1] - Shift(s_, y - by[1])) ||
               (f[2] && x > bx[2] - Shift(s_, y - by[2])) || (f[3] && y > by[3] + Shift(s_, x - bx[3]));
    }

private:
    const RoiBorders* b_;
    int64_t s_ = 0;
};

// One line across a border, counted from the image side (t = 0) inwards: (x0, y0) is its
// pixel at t = 0 and (dx, dy) the step inwards.
struct CrossLine {
    int32_t x0, y0, dx, dy, n;
    int32_t x(int32_t t) const { return x0 + t * dx; }
    int32_t y(int32_t t) const { return y0 + t * dy; }
};

// Fills the line from the image side up to the border at t = border; with an edge map the
// border first moves out past pixels touching an edge, and the fill then goes on inwards
// up to the first pixel touching one, by no more than the reach: a border a little out
// from the edge leaves no backing, and content as dark as the backing running from the
// edge inwards is not followed. A border at the image's side leaves the line as it is:
// the sheet runs to the side there, with no backing to reach.
void FillAcross(const RoiPixels& px, const CrossLine& l, int64_t border)
{
    int32_t t = int32_t(std::clamp<int64_t>(border, 0, l.n));
    if (t == 0) return;
    bool inwards = px.edges();
    while (inwards && t < l.n && px.touches(l.x(t), l.y(t), l.dx, l.dy)) {
        if (--t < 0) t = 0, inwards = false;  // edges all the way out: no document side to reach
    }
    for (int32_t u = 0; u < t; ++u) px.mask(l.x(u), l.y(u)) = px.fill();
    if (!inwards) return;
    for (int32_t u = t; u < std::min(l.n, t + px.reach()); ++u) {
        if (px.filled(l.x(u), l.y(u))) continue;
        px.mask(l.x(u), l.y(u)) = px.fill();
        if (px.touches(l.x(u), l.y(u), l.dx, l.dy)) break;
    }
}

}  // namespace

int cdcSetROIBorders(int32_t edgeMask, uint8_t fill, const RoiPlanes& p, double tan, double ratio,
                     const int32_t* found, const int32_t* borderX, const int32_t* borderY)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    int result = kCdcOk;
    if (!Usable(p, 50)) {
        result = 2;
    } else if (!found || !borderX || !borderY) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        result = kCdcWrongParameters;
    } else {
        const RoiPixels px(p, edgeMask, fill, ratio);
        const int64_t s = int64_t(tan * 4096 + 0.5);
        auto shift = [s](int64_t k) { return Shift(s, k); };
        const int32_t W = p.width, H = p.height;
        if (found[0])
            for (int32_t x = 0; x < W; ++x) FillAcross(px, {x, 0, 0, 1, H}, borderY[0] + shift(x - borderX[0]));
        if (found[1])
            for (int32_t y = 0; y < H; ++y) FillAcross(px, {0, y, 1, 0, W}, borderX[1] - shift(y - borderY[1]));
        if (found[2])
            for (int32_t y = 0; y < H; ++y)
                FillAcross(px, {W - 1, y, -1, 0, W}, W - 1 - (borderX[2] - shift(y - borderY[2])));
        if (found[3])
            for (int32_t x = 0; x < W; ++x)
                FillAcross(px, {x, H - 1, 0, -1, H}, H - 1 - (borderY[3] + shift(x - borderX[3])));
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MsgOut: %d\n", result);
    return result;
}

namespace {

// Grows the filled region from every filled pixel over neighbours clear of edges, depth
// first with a bounded stack (pixels beyond it are filled but not grown from).
void Grow(const RoiPixels& px, const BeyondBorders& beyond, int32_t W, int32_t H, int32_t* stack, int64_t room)
{
    static constexpr int32_t kStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y0 = 0; y0 < H; ++y0)
        for (int32_t x0 = 0; x0 < W; ++x0) {
            if (!px.filled(x0, y0) || px.hit(x0, y0)) continue;
            int64_t n = 0;
            stack[n++] = y0 * W + x0;
            while (n > 0) {
                const int32_t x = stack[n - 1] % W, y = stack[n - 1] / W;
                bool moved = false;
                for (const auto& d : kStep) {
                    const int32_t nx = x + d[0], ny = y + d[1];
                    if (!px.inside(nx, ny) || px.filled(nx, ny) || !px.clear(nx, ny) || !beyond(nx, ny)) continue;
                    px.mask(nx, ny) = px.fill();
                    if (n < room) stack[n++] = ny * W + nx;
                    moved = true;
                    break;
                }
                if (!moved) --n;
            }
        }
}

// Carries the filled region (dx, dy) into the document over dark pixels: a shadow band
// of `width` pixels gets at most width - 1 of them. Reads the mask, writes `out`.
void FillShadow(const RoiPixels& px, const uint8_t* lum, int32_t lumStride, int32_t limit, int32_t W, int32_t H,
                int32_t dx, int32_t dy, int32_t width, uint8_t* out, int32_t outStride)
{
    auto dark = [&](int32_t x, int32_t y) { return lum[int64_t(y) * lumStride + x] < limit; };
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            if (!px.filled(x, y) || !dark(x, y)) continue;
            for (int32_t i = 1; i < width; ++i) {
                const int32_t nx = x + i * dx, ny = y + i * dy;
                if (!px.inside(nx, ny) || px.filled(nx, ny) || !dark(nx, ny)) break;
                out[int64_t(ny) * outStride + nx] = px.fill();
            }
        }
}

}  // namespace

int cdcFillROIBorders(int32_t edgeMask, uint8_t fill, const uint8_t* lum, int32_t lumStride, const RoiPlanes& p,
                      double ratio, int32_t shadowFilling, int32_t lumLimit, const int32_t margins[4],
                      const RoiBorders* borders)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto out = [](int result) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s MsgOut: %d\n", result);
        return result;
    };
    if (!Usable(p, 50) || int64_t(p.width) * p.height > INT32_MAX) return out(2);
    if (!p.edge) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - No input image. Disable function.\n");
        return out(kCdcOk);
    }
    const int32_t W = p.width, H = p.height;
    const RoiPixels px(p, edgeMask, fill, ratio);
    const int64_t room = std::max<int64_t>(1, int64_t(p.res * 4.0 * p.res + 0.5));
    CdcWorkBuffer<int32_t> stack("pnPosRecorded");
    if (!stack.allocate(uint64_t(room))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(room * 4));
        return out(kCdcNoMemory);
    }
    Grow(px, BeyondBorders(borders), W, H, stack.p, room);

    const bool anyShadow = margins && std::any_of(margins, margins + 4, [](int32_t m) { return m < 0; });
    if (!shadowFilling || lumLimit <= 23 || !lum || lumStride <= 0 || !anyShadow) return out(kCdcOk);
    CdcWorkBuffer<uint8_t> copy("pROITmpMem");
    if (!copy.allocate(uint64_t(W) * uint64_t(H))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Memory allocation failed. Skip shadow filling.\n");
        return out(kCdcOk);
    }
    for (int32_t y = 0; y < H; ++y) std::memcpy(copy.p + int64_t(y) * W, &px.mask(0, y), size_t(W));
    // Top, left, right, bottom: the band lies below, right of, left of and above the border.
    static constexpr int32_t kInwards[4][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i)
        if (margins[i] < 0)
            FillShadow(px, lum, lumStride, lumLimit, W, H, kInwards[i][0], kInwards[i][1], -margins[i], copy.p, W);
    for (int32_t y = 0; y < H; ++y) std::memcpy(&px.mask(0, y), copy.p + int64_t(y) * W, size_t(W));
    return out(kCdcOk);
}
