// This file contains the encoder's sampling of one MCU into the block store: byte
// copies for gray and untransformed RGB, and the colour conversion by the fixed-point
// tables, eight lanes at a time where the line has room for the kernel's look-ahead.
#include "imagelib/jpeg/jpg_encoder_sampling.h"

#include "imagelib/jpeg/jpg_line_kernels.h"

#include <algorithm>
#include <cstring>

namespace {

// Calls take(block, at, firstPixel) for each block of a component whose samples are
// every h-th pixel of every v-th line: they start at `at`, firstPixel pixels right of
// the origin.
template <class Take>
inline void forEachBlock(const uint8_t* origin, int32_t bpp, int64_t lineStep, int32_t mcuWidth, int32_t mcuHeight,
                         int h, int v, Take take)
{
    const int across = mcuWidth / (8 * h), down = mcuHeight / (8 * v);
    for (int by = 0, b = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx, ++b)
            take(b, origin + int64_t(8 * v * by) * lineStep + int64_t(8 * h * bx) * bpp, 8 * h * bx);
}

inline void pickBytes(const uint8_t* at, int64_t sampleStep, int64_t lineStep, uint8_t* out)
{
    for (int y = 0; y < 8; ++y, at += lineStep)
        for (int x = 0; x < 8; ++x) out[8 * y + x] = at[x * sampleStep];
}

}  // namespace

void jpgSampling_C1(int32_t, const uint8_t* origin, JpgBlockStore& store, int32_t bpp, const int32_t*,
                    int64_t lineStep, int32_t, int32_t mcuWidth, int32_t mcuHeight, const int32_t (*)[3][256],
                    int32_t, const int8_t hStep[4], const int8_t vStep[4], int32_t)
{
    if (mcuWidth == 8 && mcuHeight == 8 && bpp == 1) {  // the gray MCU: one block, a copy
        uint8_t* out = store.samples[0][0];
        for (int y = 0; y < 8; ++y) std::memcpy(out + 8 * y, origin + y * lineStep, 8);
        return;
    }
    const int64_t sampleStep = int64_t(hStep[0]) * bpp, step = vStep[0] * lineStep;
    forEachBlock(origin, bpp, lineStep, mcuWidth, mcuHeight, hStep[0], vStep[0],
                 [&](int b, const uint8_t* at, int32_t) {
                     uint8_t* out = store.samples[0][b];
                     if (sampleStep != 1) return pickBytes(at, sampleStep, step, out);
                     for (int y = 0; y < 8; ++y) std::memcpy(out + 8 * y, at + y * step, 8);
                 });
}

void jpgSampling_C3(int32_t adobe, const uint8_t* origin, JpgBlockStore& store, int32_t bpp, const int32_t pos[4],
                    int64_t lineStep, int32_t nf, int32_t mcuWidth, int32_t mcuHeight,
                    const int32_t (*tables)[3][256], int32_t shift, const int8_t hStep[4], const int8_t vStep[4],
                    int32_t pixelsRight)
{
    const int pr = pos[0], pg = pos[1], pb = pos[2];
    // The kernel's sums are the tables' own: each table is its factor times the value
    // plus a constant.
    const bool lanes = !adobe && shift == 12 && (bpp == 3 || bpp == 4) && std::max({pr, pg, pb}) < bpp;
    for (int c = 0; c < nf; ++c) {
        const int h = hStep[c];
        const int64_t sampleStep = int64_t(h) * bpp, step = vStep[c] * lineStep;
        if (adobe) {
            forEachBlock(origin + pos[c], bpp, lineStep, mcuWidth, mcuHeight, h, vStep[c],
                         [&](int b, const uint8_t* at, int32_t) { pickBytes(at, sampleStep, step, store.samples[c][b]); });
            continue;
        }
        const int32_t* tr = tables[0][c];
        const int32_t* tg = tables[1][c];
        const int32_t* tb = tables[2][c];
        JpgComponentWeights k{{0, 0, 0, 0}, tr[0] + tg[0] + tb[0]};
        k.byte[pr] += tr[1] - tr[0];
        k.byte[pg] += tg[1] - tg[0];
        k.byte[pb] += tb[1] - tb[0];
        forEachBlock(origin, bpp, lineStep, mcuWidth, mcuHeight, h, vStep[c],
                     [&](int b, const uint8_t* at, int32_t firstPixel) {
                         uint8_t* out = store.samples[c][b];
                         if (lanes && (h == 1 || h == 2) && firstPixel + 10 * h <= pixelsRight)
                             return jpgComponentBlock(at, step, bpp, h, k, out);
                         for (int y = 0; y < 8; ++y)
                             for (int x = 0; x < 8; ++x) {
                                 const uint8_t* p = at + y * step + x * sampleStep;
                                 out[8 * y + x] = uint8_t((tr[p[pr]] + tg[p[pg]] + tb[p[pb]]) >> shift);
                             }
                     });
    }
}
