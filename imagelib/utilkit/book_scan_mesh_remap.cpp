// Layout of the two dewarped pages and the resampling of each page's grid into its box.
#include <algorithm>
#include <climits>
#include <cmath>

#include "imagelib/utilkit/book_scan_dewarp.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Joins two page grids into one image by inverse mapping: each output pixel looks up a source
// position and samples it there. bscDewarp gets the shift between the pages from PageOffset,
// derives the image size and both box origins, allocates a zeroed block and runs bscRemapMesh once
// per page. That splits a box into 16 x 16 cells, blends each cell's four nodes with Blend and
// reads channels through Sample. Grid nodes must already be in source pixels.
int64_t Distance(const SCPoint& p, const SCPoint& q)
{
    const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

// How far the far page is shifted along the binding line against the near one.
int64_t PageOffset(const BSCMesh& m0, const BSCMesh& m1, bool steep)
{
    SCPoint from, to;
    if (steep) {
        // Compares the near page's top and bottom edges and measures at the binding-line corner of
        // the longer one; a tie takes the bottom.
        const bool topLonger = Distance(m0.at(0, 0), m0.at(16, 0)) > Distance(m0.at(0, 16), m0.at(16, 16));
        from = topLonger ? m0.at(16, 0) : m0.at(16, 16), to = topLonger ? m1.at(0, 0) : m1.at(0, 16);
    } else {
        const bool leftLonger = Distance(m0.at(0, 0), m0.at(0, 16)) > Distance(m0.at(16, 0), m0.at(16, 16));
        from = leftLonger ? m0.at(0, 16) : m0.at(16, 16), to = leftLonger ? m1.at(0, 0) : m1.at(16, 0);
    }
    // The size is the full distance between the corners, the sign only the component along the
    // line: from (500, 40) to (503, 44) gives +5, and the reverse direction -5.
    const int64_t off = Distance(from, to);
    return (steep ? to.y - from.y : to.x - from.x) < 0 ? -off : off;
}

// Bilinear sample of one channel at (px, py) in 1/128 pixel; within one pixel outside the
// image the border repeats, farther out the value is 0.
int Sample(const uint8_t* src, int32_t w, int32_t h, int bpp, int channel, int64_t px, int64_t py)
{
    // The shift rounds down for negative positions as well, so fx and fy stay within 0 to 127: px
    // = -64 gives x0 = -1 and fx = 64.
    const int64_t x0 = px >> 7, y0 = py >> 7, fx = px - 128 * x0, fy = py - 128 * y0;
    const bool in0 = x0 >= 0 && x0 < w, in1 = x0 + 1 >= 0 && x0 + 1 < w;
    if (!in0 && !in1) return 0;
    // When one neighbour is outside, the other takes the full 128, which repeats the border. The
    // weights still add up to 128.
    const int64_t w0 = in0 && in1 ? 128 - fx : in0 ? 128 : 0, w1 = 128 - w0;
    auto row = [&](int64_t y) {
        const uint8_t* r = src + y * w * bpp + channel;
        return (in0 ? w0 * r[x0 * bpp] : 0) + (in1 ? w1 * r[(x0 + 1) * bpp] : 0);
    };
    const bool r0 = y0 >= 0 && y0 < h, r1 = y0 + 1 >= 0 && y0 + 1 < h;
    // Row and column weights multiply to 128 * 128 = 2^14, hence the shift. With a single row only
    // the column weights apply and 7 bits suffice: 100 and 200 at fx = 32 give 16000 >> 7 = 125.
    if (r0 && r1) return int((fy * row(y0 + 1) + (128 - fy) * row(y0)) >> 14);
    if (r0) return int(row(y0) >> 7);
    if (r1) return int(row(y0 + 1) >> 7);
    return 0;
}

struct Pos {
    double x, y;
};

// (q·p + r·s) / n, or p itself for a cell one pixel across.
Pos Blend(const SCPoint& p, const SCPoint& s, int64_t q, int64_t r, int64_t n)
{
    // n is the cell's pixel count less one, so a single-pixel cell would divide by zero.
    if (!n) return {double(p.x), double(p.y)};
    return {(double(q) * p.x + double(r) * s.x) / double(n), (double(q) * p.y + double(r) * s.y) / double(n)};
}

}  // namespace

void bscRemapMesh(const uint8_t* src, int32_t w, int32_t h, int32_t smode, int32_t bw, int32_t bh, int32_t ox,
                  int32_t oy, const BSCMesh* mesh, int32_t ow, int32_t dmode, uint8_t* out)
{
    ikChannelLayout from, to;
    if (!ikColourLayout(smode, &from) || !ikColourLayout(dmode, &to)) return;
    // Leaves the box untouched; past this point a colour destination implies a colour source, so
    // the three channels read below are filled.
    if (smode == kKitGray && dmode != kKitGray) return;
    const BSCMesh& M = *mesh;
    for (int i = 1; i <= 16; ++i) {
        // Taking each bound from the whole height makes the cells meet without gaps: a height of
        // 100 gives rows 0-5, 6-11, 12-17, 18-24, and the last cell ends at 100.
        const int64_t K = oy + ((int64_t(bh) * (i - 1)) >> 4), E = oy + ((int64_t(bh) * i) >> 4);
        for (int j = 1; j <= 16; ++j) {
            const int64_t L = ox + ((int64_t(bw) * (j - 1)) >> 4), N = ox + ((int64_t(bw) * j) >> 4);
            for (int64_t k = K; k < E; ++k) {
                // The first row of a cell (r = 0) falls on its upper nodes and the last (q = 0) on
                // its lower ones. In a six-row cell, the third row weighs them 3/5 and 2/5.
                const int64_t r = k - K, q = E - k - 1, n = E - K - 1;
                const Pos left = Blend(M.at(j - 1, i - 1), M.at(j - 1, i), q, r, n);
                const Pos right = Blend(M.at(j, i - 1), M.at(j, i), q, r, n);
                const int64_t m = N - L - 1;
                for (int64_t col = L; col < N; ++col) {
                    const int64_t s = col - L;
                    // Positions stay in double until here, where they become the 1/128 pixel units
                    // Sample expects.
                    const int64_t px = m ? int64_t((double(m - s) * left.x + double(s) * right.x) * 128.0 / double(m))
                                         : int64_t(left.x * 128.0);
                    const int64_t py = m ? int64_t((double(m - s) * left.y + double(s) * right.y) * 128.0 / double(m))
                                         : int64_t(left.y * 128.0);
                    // k is 64 bits wide, so the offset is computed without int overflow in large
                    // images.
                    uint8_t* d = out + (k * ow + col) * to.bpp;
                    int v[3];
                    for (int c = 0; c < from.channels; ++c) v[c] = Sample(src, w, h, from.bpp, from.first + c, px, py);
                    if (dmode == kKitGray)
                        d[0] = smode == kKitGray ? uint8_t(v[0]) : ikLuminance(v[0], v[1], v[2]);
                    else
                        for (int c = 0; c < 3; ++c) d[to.first + c] = uint8_t(v[c]);
                }
            }
        }
    }
}

int32_t bscDewarp(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode, bool steep,
                  const BSCMesh meshes[2], const int32_t bw[2], const int32_t bh[2], int32_t desMode,
                  uint8_t** destination, uint32_t* outWidth, uint32_t* outHeight)
{
    const int64_t off = PageOffset(meshes[0], meshes[1], steep);
    int64_t ow, oh, x0 = 0, y0 = 0, x1, y1;
    if (steep) {
        ow = int64_t(bw[0]) + bw[1];
        // With heights 1000 and 900, an offset of -50 moves the near page down to row 50 and needs
        // 1050 rows; +50 moves the far page instead, and 1000 are enough.
        oh = off < 0 ? std::max<int64_t>(bh[0] - off, bh[1]) : std::max<int64_t>(bh[0], bh[1] + off);
        y0 = off < 0 ? -off : 0, x1 = bw[0], y1 = off < 0 ? 0 : off;
    } else {
        oh = int64_t(bh[0]) + bh[1];
        ow = off < 0 ? std::max<int64_t>(bw[0] - off, bw[1]) : std::max<int64_t>(bw[0], bw[1] + off);
        x0 = off < 0 ? -off : 0, x1 = off < 0 ? 0 : off, y1 = bh[0];
    }
    *outWidth = uint32_t(ow), *outHeight = uint32_t(oh);
    *destination = nullptr;
    const int bpp = ikBytesPerPixel(desMode);
    // The size is checked before it is narrowed to int. Zero fill matters because the shift leaves
    // areas that neither box covers.
    uint8_t* out = ow > 0 && oh > 0 && ow <= INT32_MAX && oh <= INT32_MAX
                       ? static_cast<uint8_t*>(bscAllocate(ikPixels(int(ow), int(oh)), uint64_t(bpp), true))
                       : nullptr;
    if (!out) {
        bscLogNoMemory(__LINE__);
        return -4001;
    }
    // The second box starts where the first ends across the binding line, so the two calls write
    // separate pixels.
    bscRemapMesh(source, width, height, srcMode, bw[0], bh[0], int32_t(x0), int32_t(y0), &meshes[0], int32_t(ow),
                 desMode, out);
    bscRemapMesh(source, width, height, srcMode, bw[1], bh[1], int32_t(x1), int32_t(y1), &meshes[1], int32_t(ow),
                 desMode, out);
    *destination = out;
    return 0;
}
