// One output pixel: the bilinear sample of the source at an 11-bit fixed-point position
// (7-bit weights, one shift by 14), the calibration line toned down, the pixel written in
// the output's channel order and its mask byte; or the fill colour for a padded pixel.
// SC and DC are the source and output channel counts, MASK whether a mask is written and
// SAME whether a colour pixel keeps its byte order with no calibration line to tone
// down (its sampled bytes are then written as they come), so the pixel loop carries no
// format tests. The writer holds its own copies of what it
// reads: the output's byte stores then cannot alias them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "imagelib/cropdeskew/output_blend.h"
#include "imagelib/cropdeskew/output_frame.h"
#include "imagelib/cropdeskew/output_plain_run.h"

template <int SC, int DC, bool MASK, bool SAME = false>
class CdcPixelWriter {
public:
    explicit CdcPixelWriter(const CdcOutputFrame& f)
        : rows_(f.source().rows), map_(f.source().colMap), rowMarks_(f.source().rowMarks),
          colStrength_(f.source().colStrength), anyMarks_(f.source().anyMarks), T_(f.source().T),
          R_(f.source().R), nBits_(f.source().nBits), lastWide_(f.source().width - 2)
    {
        for (int k = 0; k < 3; ++k) spos_[k] = f.source().pos[k], fill_[k] = f.fill()[k];
        for (int k = 0; k < 4; ++k) dpos_[k] = f.dstPos(k);
        // The bytes of a kept-order pixel that carry colour; the fourth byte is written 0.
        keep_ = DC == 4 ? ~(0xFFu << (8 * dpos_[3])) : 0x00FFFFFFu;
        const CDCBackground& bg = f.records().bg;
        const CdcSide side = f.records().side();
        bgVal_ = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
        lumDiff_ = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
        darkBg_ = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB) && bgVal_ <= 64;
    }

    void pad(uint8_t* px) const
    {
        if (DC == 1) {
            px[0] = fill_[0];
            return;
        }
        if (DC == 4) px[dpos_[3]] = 0;
        px[dpos_[0]] = fill_[0], px[dpos_[1]] = fill_[1], px[dpos_[2]] = fill_[2];
    }

    void sample(int32_t X, int32_t Y, uint8_t* px, uint8_t* mk) const
    {
        const int32_t sx = X >> 11, sy = Y >> 11;
        const int32_t fx = (X >> 4) - 128 * sx, fy = (Y >> 4) - 128 * sy;
        // ((p00 (128 - fx) + p01 fx) (128 - fy) + (p10 (128 - fx) + p11 fx) fy) >> 14
        const int32_t w00 = (128 - fx) * (128 - fy), w01 = fx * (128 - fy), w10 = (128 - fx) * fy, w11 = fx * fy;
        const uint8_t* a = rows_[sy] + map_[sx] * SC;
        const uint8_t* b = rows_[sy] + map_[sx + 1] * SC;
        const uint8_t* c = rows_[sy + 1] + map_[sx] * SC;
        const uint8_t* d = rows_[sy + 1] + map_[sx + 1] * SC;
        int32_t v[3];
#if defined(__SSE2__)
        // Colour taps of four bytes each, all channels at once; a three-byte pixel is read
        // so only where its fourth byte still lies in the line.
        if (SC != 1 && (SC == 4 || std::max(map_[sx], map_[sx + 1]) <= lastWide_)) {
            const __m128i all = cdcBlendTaps(a, b, c, d, uint32_t(w00 | (w01 << 16)), uint32_t(w10 | (w11 << 16)));
            if (SAME) {
                __m128i packed = _mm_packs_epi32(all, all);
                packed = _mm_packus_epi16(packed, packed);
                const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(packed)) & keep_;
                if (DC == 4) {
                    std::memcpy(px, &bytes, 4);
                } else {
                    px[0] = uint8_t(bytes), px[1] = uint8_t(bytes >> 8), px[2] = uint8_t(bytes >> 16);
                }
                if (MASK) {
                    for (int k = 0; k < 3; ++k) v[k] = int32_t((bytes >> (8 * spos_[k])) & 0xFF);
                    writeMask(v, mk);
                }
                return;
            }
            int32_t lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), all);
            for (int k = 0; k < 3; ++k) v[k] = lanes[spos_[k]];
        } else
#endif
        {
            for (int k = 0; k < (SC == 1 ? 1 : 3); ++k) {
                const int32_t o = SC == 1 ? 0 : spos_[k];
                v[k] = (a[o] * w00 + b[o] * w01 + c[o] * w10 + d[o] * w11) >> 14;
            }
        }
        if (anyMarks_) toneDown(X, Y, v);
        if (DC == 1) {
            px[0] = uint8_t(v[0]);
        } else {
            if (DC == 4) px[dpos_[3]] = 0;
            px[dpos_[0]] = uint8_t(v[0]), px[dpos_[1]] = uint8_t(v[1]), px[dpos_[2]] = uint8_t(v[2]);
        }
        if (MASK) writeMask(v, mk);
    }

    // n pixels along a run of the walk, as sample() writes them one by one; for a writer
    // of kept-order colour without a mask.
    void sampleRun(int64_t XW, int64_t YW, int64_t J, int64_t I, uint8_t* px, int64_t du, int32_t n) const
    {
        static_assert(SAME && !MASK && SC == DC && SC != 1, "the plain run keeps colour as it comes");
        cdcSamplePlainRun<SC>(rows_, map_, lastWide_, keep_, XW, YW, J, I, px, du, n);
    }

    // This writer suits the frame: the byte order kept and no calibration line.
    static bool Suits(const CdcOutputFrame& f)
    {
        if (SC == 1 || SC != DC || f.source().anyMarks) return !SAME;
        bool same = true;
        for (int k = 0; k < 4; ++k) same = same && f.source().pos[k] == f.dstPos(k);
        return same == SAME;
    }

private:
    void writeMask(const int32_t* v, uint8_t* mk) const
    {
        const int32_t lum = DC == 1 ? v[0] : (612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11;
        *mk = (darkBg_ && std::abs(lum - bgVal_) < lumDiff_) ? 128 : 255;
    }

    // A calibration line brightens its columns; its marked rows are darkened by a shift
    // of the column's strength (one more for a weak mark).
    void toneDown(int32_t X, int32_t Y, int32_t* v) const
    {
        const uint8_t mark = rowMarks_[std::clamp((Y + 1024) >> 11, -T_, R_ - 1)];
        if (!mark) return;
        int32_t shift = colStrength_[map_[(X + 1024) >> 11]];
        if (!shift) return;
        if (mark == 128 && shift < nBits_) ++shift;
        if (SC == 1) {
            v[0] -= v[0] >> shift;
            return;
        }
        const int32_t d = ((612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11) >> shift;
        for (int k = 0; k < 3; ++k) v[k] = std::max(0, v[k] - d);
    }

    const uint8_t* const* rows_;
    const uint16_t* map_;
    const uint8_t* rowMarks_;
    const uint8_t* colStrength_;
    bool anyMarks_;
    int32_t T_, R_, nBits_;
    int32_t lastWide_;  // the last column whose pixel can be read as four bytes
    uint32_t keep_ = 0;
    int32_t spos_[3];
    int32_t dpos_[4];
    uint8_t fill_[3];
    int32_t bgVal_ = 0, lumDiff_ = 0;
    bool darkBg_ = false;
};

// The document test of an output with no backing to switch: every pixel is sampled.
struct CdcEveryPixel {
    bool operator()(int32_t, int32_t) const { return true; }
};

// Samples every pixel inside the source that isDocument(sx, sy) accepts and fills every
// other one with the fill colour (mask 0); returns the filled count.
template <int SC, int DC>
struct CdcRenderOutput {
    template <typename IsDocument>
    static int64_t run(const CdcOutputFrame& f, const IsDocument& isDocument)
    {
        if (CdcPixelWriter<SC, DC, false, true>::Suits(f))
            return f.hasMask() ? render<true, true>(f, isDocument) : render<false, true>(f, isDocument);
        return f.hasMask() ? render<true, false>(f, isDocument) : render<false, false>(f, isDocument);
    }

private:
    template <bool MASK, bool SAME, typename IsDocument>
    static int64_t render(const CdcOutputFrame& f, const IsDocument& isDocument)
    {
        using Writer = CdcPixelWriter<SC, DC, MASK, SAME>;
        const Writer writer(f);
        const CdcOutputWalk& walk = f.walk();
        int64_t filled = 0;
        cdcWalkOutput(
            walk, f.source(),
            [&](uint8_t* px, uint8_t*, int32_t n) {
                const Writer w = writer;  // a copy no output byte can alias
                const int64_t du = walk.dstU;
                for (int32_t i = 0; i < n; ++i, px += du) w.pad(px);
                filled += n;
            },
            [&](int64_t XW, int64_t YW, uint8_t* px, uint8_t* mk, int32_t n) {
                const Writer w = writer;
                const int64_t J = walk.J, I = walk.I;
                if constexpr (std::is_same_v<IsDocument, CdcEveryPixel> && SAME && !MASK && SC == DC && SC != 1) {
                    w.sampleRun(XW, YW, J, I, px, walk.dstU, n);
                    return;
                }
                const int64_t du = walk.dstU, mu = walk.maskU;
                int64_t padded = 0;
                for (int32_t i = 0; i < n; ++i, XW += J, YW += I, px += du, mk += mu) {
                    const int32_t X = cdcWalkRead(XW), Y = cdcWalkRead(YW);
                    if (isDocument(X >> 11, Y >> 11)) {
                        w.sample(X, Y, px, mk);
                    } else {
                        w.pad(px);
                        ++padded;
                    }
                }
                filled += padded;
            });
        return filled;
    }
};

// Runs Body<SC, DC>::run(args...) for the frame's channel counts (gray to gray, colour
// of three or four bytes to colour of three or four bytes).
template <template <int, int> class Body, typename... Args>
auto cdcWithPixelFormat(int32_t srcChannels, int32_t dstChannels, Args&&... args)
{
    if (srcChannels == 1) return Body<1, 1>::run(args...);
    if (srcChannels == 3) return dstChannels == 3 ? Body<3, 3>::run(args...) : Body<3, 4>::run(args...);
    return dstChannels == 3 ? Body<4, 3>::run(args...) : Body<4, 4>::run(args...);
}
