// What both output producers share: the checks, the source rows (kept lines above the
// strip, the strip, the look-ahead lines below it), the column table that reads bad
// pixel columns from a good neighbour, the calibration-line marks, the fill colour and
// fill mode, the output mask, the walk over the output rectangle in one of four quarter
// turns, and the way out (copy back, failure mark, bottom positions moved to the next
// strip).
#pragma once

#include <algorithm>
#include <cstdint>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_records.h"

// The sixteen arguments of an output call, past the five records.
struct CdcOutputArgs {
    const uint8_t* src = nullptr;  // first line of the strip, may be null
    uint8_t* dst = nullptr;        // may equal src
    int32_t nBits = 8;
    int32_t srcChannels = 1, srcSeq = 0;
    int32_t dstChannels = 1, dstSeq = 0;
    int32_t srcWidth = 0, srcHeight = 0;
    int32_t srcBytesPerLine = 0, dstBytesPerLine = 0;
};

// The five records of the side being processed.
struct CdcOutputRecords {
    CDCBackground& bg;
    CDCIn& in;
    CDCInfo& info;
    CDCDocInfo& doc;
    CDCOut& out;
    CdcSide side() const { return in.side(); }
};

// Source rows -T .. R (row R repeats row R - 1), columns through the column table, and
// the calibration marks. Positions are in 11-bit fixed point.
struct CdcOutputSource {
    const uint8_t* const* rows = nullptr;  // index -T .. R
    const uint16_t* colMap = nullptr;      // index -margin .. width + margin - 1
    const uint8_t* rowMarks = nullptr;     // index -T .. R
    const uint8_t* colStrength = nullptr;  // physical column
    bool anyMarks = false;
    int32_t width = 0, margin = 0, T = 0, N = 0, L = 0, R = 0;
    int32_t channels = 1, nBits = 8;
    int32_t pos[4] = {0, 0, 0, 0};  // red, green, blue, fourth byte

    bool inside(int32_t sx, int32_t sy) const { return uint32_t(sx) < uint32_t(width) && sy >= -T && sy < R; }
    const uint8_t* pixel(int32_t row, int32_t column) const
    {
        return rows[row] + int64_t(colMap[column]) * channels;
    }
    // The luminance of the output producers: (612 R + 1202 G + 233 B) >> 11.
    int32_t luminance(const uint8_t* px) const
    {
        return channels == 1 ? px[0] : (612 * px[pos[0]] + 1202 * px[pos[1]] + 233 * px[pos[2]]) >> 11;
    }
};

// The output rectangle walked in the deskewed frame: the first pixel's source position,
// the counts and the rotation, with the output and mask steps of the orientation.
// Positions are carried with 28 fraction bits and read on the 1/128-pixel grid of the
// weights (kCdcWalkExtraBits fewer than 11), so the turn does not drift by a pixel across
// a page the way 11-bit steps would. The steps are even: an origin laid out about a
// sheet's centre, half a step per pixel away, is exact.
struct CdcOutputWalk {
    int64_t X0 = 0, Y0 = 0;
    int32_t nu = 0, nv = 0;
    int64_t J = int64_t(1) << 28, I = 0;
    uint8_t* dst = nullptr;
    int64_t dstU = 0, dstV = 0;
    uint8_t* mask = nullptr;  // a scratch byte with zero steps when there is no mask
    int64_t maskU = 0, maskV = 0;
};

namespace cdc_detail {
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
// Narrows [u0, u1) to the steps u with lo <= x0 + j u < hi.
inline void ClipRun(int64_t x0, int64_t j, int64_t lo, int64_t hi, int64_t& u0, int64_t& u1)
{
    if (j > 0) {
        u0 = std::max(u0, CeilDiv(lo - x0, j)), u1 = std::min(u1, CeilDiv(hi - x0, j));
    } else if (j < 0) {
        u0 = std::max(u0, FloorDiv(x0 - hi, -j) + 1), u1 = std::min(u1, FloorDiv(x0 - lo, -j) + 1);
    } else if (x0 < lo || x0 >= hi) {
        u1 = u0;
    }
}
}  // namespace cdc_detail

constexpr int kCdcWalkExtraBits = 17;

// A walk position read as an 11-bit fixed-point one on the weights' 1/128-pixel grid,
// rounded to the nearest point and a tie to the even one: a position and its mirror
// about any pixel or half-pixel read as each other's mirror, so a page and its mirror
// or transpose are sampled alike.
inline int32_t cdcWalkRead(int64_t w)
{
    constexpr int kDrop = kCdcWalkExtraBits + 4;
    // Below half a point rounds down; half a point, one less when the point below is even.
    const int64_t q = (w + ((int64_t(1) << (kDrop - 1)) - 1) + ((w >> kDrop) & 1)) >> kDrop;
    return int32_t(q * 16);
}

// Every output row of the walk in raster order, split into the run of pixels before the
// source, the run across it and the run after it: outside(pixel, maskByte, n) for n
// pixels whose source position lies outside the source, inside(X, Y, pixel, maskByte, n)
// for n pixels inside it, the first at position (X, Y). The source reaches half a pixel
// beyond its outermost pixels' centres on every side (the pixels' own extent, read from
// the outermost ones), so a position and its mirror fall alike. Pixels follow each other
// by the walk's steps, so the pixel loops test nothing. Positions are in the walk's
// precision; cdcWalkRead gives the 11-bit fixed-point position.
template <typename Outside, typename Inside>
inline void cdcWalkOutput(const CdcOutputWalk& w, const CdcOutputSource& s, Outside&& outside, Inside&& inside)
{
    constexpr int kBits = 11 + kCdcWalkExtraBits;
    // The reads that round to within half a pixel of the outermost centres (the weights'
    // grid ties go to even points, as both bounds are).
    constexpr int64_t kOne = int64_t(1) << kBits, kReach = kOne / 2 + (kOne >> 8);
    const int64_t xLo = -kReach, xHi = int64_t(s.width - 1) * kOne + kReach + 1;
    const int64_t yLo = -int64_t(s.T) * kOne - kReach, yHi = int64_t(s.R - 1) * kOne + kReach + 1;
    for (int32_t v = 0; v < w.nv; ++v) {
        const int64_t X0 = w.X0 - w.I * v, Y0 = w.Y0 + w.J * v;
        int64_t u0 = 0, u1 = w.nu;
        cdc_detail::ClipRun(X0, w.J, xLo, xHi, u0, u1);
        cdc_detail::ClipRun(Y0, w.I, yLo, yHi, u0, u1);
        if (u0 >= u1) u0 = u1 = w.nu;
        uint8_t* px = w.dst + v * w.dstV;
        uint8_t* mk = w.mask + v * w.maskV;
        if (u0 > 0) outside(px, mk, int32_t(u0));
        if (u1 > u0)
            inside(X0 + w.J * u0, Y0 + w.I * u0, px + u0 * w.dstU, mk + u0 * w.maskU, int32_t(u1 - u0));
        if (w.nu > u1) outside(px + u1 * w.dstU, mk + u1 * w.maskU, int32_t(w.nu - u1));
    }
}

// How a call ends: a complete output clears the side's failure mark, a failure sets it,
// and a failure before any pixel of a later stage may leave it as it was.
enum class CdcOutputOutcome { Complete, Failed, FailedKeepMark };

class CdcOutputFrame {
public:
    CdcOutputFrame(const CdcOutputRecords& records, const CdcOutputArgs& args);
    CdcOutputFrame(const CdcOutputFrame&) = delete;
    CdcOutputFrame& operator=(const CdcOutputFrame&) = delete;

    // The argument checks and the channel positions; 1 or the failure code.
    int check();
    // The temporary output, the old mask released, the source rows, column table and
    // calibration marks, the fill colour and mode, the new mask and the walk.
    // noiseWhenEroding: fill mode 2 keeps its noise under dark-border erosion.
    int prepare(bool noiseWhenEroding);
    // The way out of every call: the copy back of a complete output, the failure mark,
    // the bottom positions moved to the next strip's lines, and the result line.
    int finish(int rc, CdcOutputOutcome outcome);

    const CdcOutputSource& source() const { return source_; }
    const CdcOutputWalk& walk() const { return walk_; }
    const CdcOutputRecords& records() const { return r_; }
    const CdcOutputArgs& args() const { return a_; }
    // Where the output is built (the temporary image when dst is src).
    uint8_t* image() const { return tmp_.p ? tmp_.p : a_.dst; }
    bool noise() const { return noise_; }
    bool hasMask() const { return r_.out.pbyOutMaskROI != nullptr; }
    const int32_t* noiseTable() const { return noiseTable_.p + 16; }
    int32_t dstPos(int k) const { return dstPos_[k]; }
    const uint8_t* fill() const { return fill_; }
    // The strip has lines of its own.
    bool hasStrip() const { return source_.N > 0; }
    const uint8_t* lookAhead() const { return lookAhead_; }

private:
    int failMemory(uint64_t size);
    int buildRows();
    int chooseTables();
    int chooseFill(bool noiseWhenEroding);
    void buildWalk();

    CdcOutputRecords r_;
    CdcOutputArgs a_;
    CdcOutputSource source_;
    CdcOutputWalk walk_;
    int32_t dstPos_[4] = {0, 0, 0, 0};
    uint8_t fill_[3] = {0, 0, 0};
    bool noise_ = false;
    const uint8_t* lookAhead_ = nullptr;
    uint8_t scratchMask_ = 0;
    CdcWorkBuffer<uint8_t> tmp_{"pTmpDstImage"};
    CdcWorkBuffer<const uint8_t*> rows_{"pSrcLine"};
    CdcWorkBuffer<uint8_t> cal_{"pCalLOI"};
    CdcWorkBuffer<uint16_t> columns_{"pPOIPos"};
    CdcWorkBuffer<int32_t> noiseTable_{"pnRGBMem"};
};
