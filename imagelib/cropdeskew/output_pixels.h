// One output pixel: the bilinear sample of the source at an 11-bit fixed-point position
// (7-bit weights, one shift by 14), the calibration line toned down, the pixel written in
// the output's channel order and its mask byte; or the fill colour for a padded pixel.
// SC and DC are the source and output channel counts, so the pixel loop carries no
// format tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imagelib/cropdeskew/output_frame.h"

template <int SC, int DC>
class CdcPixelWriter {
public:
    explicit CdcPixelWriter(const CdcOutputFrame& f) : s_(f.source()), fill_(f.fill())
    {
        for (int k = 0; k < 4; ++k) dpos_[k] = f.dstPos(k);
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
        const uint8_t* r0 = s_.rows[sy];
        const uint8_t* r1 = s_.rows[sy + 1];
        const int32_t c0 = s_.colMap[sx] * SC, c1 = s_.colMap[sx + 1] * SC;
        int32_t v[3];
        for (int k = 0; k < (SC == 1 ? 1 : 3); ++k) {
            const int32_t o = SC == 1 ? 0 : s_.pos[k];
            v[k] = ((r0[c0 + o] * (128 - fx) + r0[c1 + o] * fx) * (128 - fy) +
                    (r1[c0 + o] * (128 - fx) + r1[c1 + o] * fx) * fy) >> 14;
        }
        if (s_.anyMarks) toneDown(X, Y, v);
        int32_t lum;
        if (DC == 1) {
            px[0] = uint8_t(v[0]);
            lum = v[0];
        } else {
            if (DC == 4) px[dpos_[3]] = 0;
            px[dpos_[0]] = uint8_t(v[0]), px[dpos_[1]] = uint8_t(v[1]), px[dpos_[2]] = uint8_t(v[2]);
            lum = (612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11;
        }
        *mk = (darkBg_ && std::abs(lum - bgVal_) < lumDiff_) ? 128 : 255;
    }

private:
    // A calibration line brightens its columns; its marked rows are darkened by a shift
    // of the column's strength (one more for a weak mark).
    void toneDown(int32_t X, int32_t Y, int32_t* v) const
    {
        const uint8_t mark = s_.rowMarks[std::clamp((Y + 1024) >> 11, -s_.T, s_.R - 1)];
        if (!mark) return;
        int32_t shift = s_.colStrength[s_.colMap[(X + 1024) >> 11]];
        if (!shift) return;
        if (mark == 128 && shift < s_.nBits) ++shift;
        if (SC == 1) {
            v[0] -= v[0] >> shift;
            return;
        }
        const int32_t d = ((612 * v[0] + 1202 * v[1] + 233 * v[2]) >> 11) >> shift;
        for (int k = 0; k < 3; ++k) v[k] = std::max(0, v[k] - d);
    }

    const CdcOutputSource& s_;
    const uint8_t* fill_;
    int32_t dpos_[4];
    int32_t bgVal_ = 0, lumDiff_ = 0;
    bool darkBg_ = false;
};

// Samples every pixel inside the source that isDocument(sx, sy) accepts and fills every
// other one with the fill colour (mask 0); returns the filled count.
template <int SC, int DC>
struct CdcRenderOutput {
    template <typename IsDocument>
    static int64_t run(const CdcOutputFrame& f, const IsDocument& isDocument)
    {
        const CdcPixelWriter<SC, DC> writer(f);
        const CdcOutputSource& s = f.source();
        int64_t filled = 0;
        cdcWalkOutput(f.walk(), [&](int32_t X, int32_t Y, uint8_t* px, uint8_t* mk) {
            const int32_t sx = X >> 11, sy = Y >> 11;
            if (s.inside(sx, sy) && isDocument(sx, sy)) {
                writer.sample(X, Y, px, mk);
            } else {
                writer.pad(px);
                ++filled;
            }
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
