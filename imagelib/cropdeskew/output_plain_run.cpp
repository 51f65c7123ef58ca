// The plain run of a turn. The bilinear sample is that of CdcPixelWriter written in its
// separable form: the two horizontal weights of a tap row packed in one word and scaled
// by the row's vertical weight give the same products, with two multiplications.
#include "imagelib/cropdeskew/output_plain_run.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/output_blend.h"
#include "imagelib/cropdeskew/output_frame.h"

template <int C>
void cdcSamplePlainRun(const uint8_t* const* rows, const uint16_t* map, int32_t lastWide, uint32_t keep, int64_t XW,
                       int64_t YW, int64_t J, int64_t I, uint8_t* px, int64_t du, int32_t n)
{
    // Three-byte pixels one after another are written four bytes at a time, the fourth
    // byte being the next pixel's first; the run's last pixel gets its three.
    const int32_t wide = (C == 4 || du == 3) ? n - (C == 4 ? 0 : 1) : 0;
    for (int32_t i = 0; i < n; ++i, XW += J, YW += I, px += du) {
        const int32_t X = cdcWalkRead(XW), Y = cdcWalkRead(YW);
        const int32_t sx = X >> 11, sy = Y >> 11;
        const uint32_t fx = uint32_t(X >> 4) & 127, fy = uint32_t(Y >> 4) & 127;
        // Each product stays below 2^14, so the packed halves never carry into each other.
        const uint32_t across = (128 - fx) | (fx << 16);
        const uint32_t wTop = across * (128 - fy), wBottom = across * fy;
        const uint16_t m0 = map[sx], m1 = map[sx + 1];
        const uint8_t* top = rows[sy];
        const uint8_t* bottom = rows[sy + 1];
        const uint8_t *a = top + m0 * C, *b = top + m1 * C, *c = bottom + m0 * C, *d = bottom + m1 * C;
        uint32_t bytes = 0;
#if defined(__SSE2__)
        if (C == 4 || std::max(m0, m1) <= lastWide) {
            bytes = cdcBlendTapsPacked(a, b, c, d, wTop, wBottom) & keep;
        } else
#endif
        {
            // Without SSE2, or the line's last pixel: its bytes one by one.
            for (int k = 0; k < C; ++k) bytes |= cdcBlendByte(a, b, c, d, k, wTop, wBottom) << (8 * k);
            bytes &= keep;
        }
        if (i < wide) {
            std::memcpy(px, &bytes, 4);
        } else {
            px[0] = uint8_t(bytes), px[1] = uint8_t(bytes >> 8), px[2] = uint8_t(bytes >> 16);
        }
    }
}

template void cdcSamplePlainRun<3>(const uint8_t* const*, const uint16_t*, int32_t, uint32_t, int64_t, int64_t,
                                   int64_t, int64_t, uint8_t*, int64_t, int32_t);
template void cdcSamplePlainRun<4>(const uint8_t* const*, const uint16_t*, int32_t, uint32_t, int64_t, int64_t,
                                   int64_t, int64_t, uint8_t*, int64_t, int32_t);
