// This file contains the encoder core: colour conversion to YCbCr by fixed-point
// tables, chroma subsampling by decimation (the top-left pixel of each group), the AAN
// fast forward DCT with 8-bit constants, quantisation by truncating division, and
// baseline Huffman coding (T.81 F.1.2) into the job's single segment, byte-stuffed as
// it is written and preceded by room for the stream's header.
#include "imagelib/jpeg/jpg_encoder.h"

#include "imagelib/jpeg/jpg_lanes.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_segments.h"
#include "imagelib/jpeg/jpg_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMiB = 0x100000;
// Most bytes one block can take: DC code and bits, 63 AC codes of 16 + 10 bits, each
// byte stuffed.
constexpr uint32_t kBlockWorstBytes = 512;

struct EncoderColourTables {
    // R, G and B contributions to Y, Cb and Cr, 12 fraction bits (+128 in B to Cb/Cr).
    int32_t t[3][3][256];
    EncoderColourTables()
    {
        static const double k[3][3] = {{0.299, -0.16876, 0.5},
                                       {0.587, -0.33124, -0.41868},
                                       {0.114, 0.5, -0.08132}};
        for (int src = 0; src < 3; ++src)
            for (int comp = 0; comp < 3; ++comp) {
                int32_t K = int32_t(k[src][comp] * 4096 + 0.5);
                int32_t offset = (src == 2 && comp > 0) ? 128 * 4096 : 0;
                for (int i = 0; i < 256; ++i) t[src][comp][i] = K * i + offset;
            }
    }
};

const EncoderColourTables& colourTables()
{
    static const EncoderColourTables tables;
    return tables;
}

// One component of one line from interleaved pixels: the sum of the three colour
// tables, written as the products they hold (entry i = K * i + offset), in a loop the
// compiler vectorises for each fixed pixel layout and step.
struct ComponentWeights {
    int32_t r, g, b, offset;
};

template <int Step, int Pr, int Pg, int Pb>
inline void componentLineOf(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t count, ComponentWeights k)
{
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t* p = in + x * Step;
        out[x] = uint8_t((k.r * p[Pr] + k.g * p[Pg] + k.b * p[Pb] + k.offset) >> 12);
    }
}

// Pixel layouts with a line loop of their own: bytes per pixel and R, G, B positions.
struct PixelLayout {
    int bpp, pr, pg, pb;
};
constexpr PixelLayout kLineLayouts[] = {{3, 0, 1, 2}, {3, 2, 1, 0}, {4, 0, 1, 2}, {4, 2, 1, 0}, {4, 1, 2, 3}};

// One line of a component for layout kLineLayouts[layout / 2], every pixel (even
// layout) or every second one (odd).
JPG_LANE_KERNEL void componentLine(int layout, const uint8_t* in, uint8_t* out, int32_t count, ComponentWeights k)
{
    switch (layout) {
    case 0: componentLineOf<3, 0, 1, 2>(in, out, count, k); break;
    case 1: componentLineOf<6, 0, 1, 2>(in, out, count, k); break;
    case 2: componentLineOf<3, 2, 1, 0>(in, out, count, k); break;
    case 3: componentLineOf<6, 2, 1, 0>(in, out, count, k); break;
    case 4: componentLineOf<4, 0, 1, 2>(in, out, count, k); break;
    case 5: componentLineOf<8, 0, 1, 2>(in, out, count, k); break;
    case 6: componentLineOf<4, 2, 1, 0>(in, out, count, k); break;
    case 7: componentLineOf<8, 2, 1, 0>(in, out, count, k); break;
    case 8: componentLineOf<4, 1, 2, 3>(in, out, count, k); break;
    case 9: componentLineOf<8, 1, 2, 3>(in, out, count, k); break;
    }
}

// The componentLine layout code of a pixel layout taken every `every` pixels, or -1.
int lineLayoutOf(int bpp, const int32_t* pos, int every)
{
    if (every != 1 && every != 2) return -1;
    for (int i = 0; i < 5; ++i) {
        const PixelLayout& l = kLineLayouts[i];
        if (l.bpp == bpp && l.pr == pos[0] && l.pg == pos[1] && l.pb == pos[2]) return 2 * i + (every - 1);
    }
    return -1;
}

// Packs bits most significant first and inserts the 00 behind every FF byte as it goes
// (T.81 B.1.1.5), so the segment already holds the stream's scan data.
struct BitWriter {
    uint8_t* data;
    uint32_t pos;
    uint64_t acc;
    uint32_t n;  // pending bits in the low end of acc

    void byte(uint32_t b)
    {
        data[pos++] = uint8_t(b);
        if (b == 0xFF) data[pos++] = 0x00;
    }
    void put(uint32_t bits, uint32_t length)
    {
        acc = (acc << length) | bits;
        n += length;
        if (n >= 32) {
            n -= 32;
            uint32_t w = uint32_t(acc >> n);
            if (((w & 0x7F7F7F7Fu) + 0x01010101u) & w & 0x80808080u) {  // an FF byte among the four
                for (int shift = 24; shift >= 0; shift -= 8) byte((w >> shift) & 0xFF);
                return;
            }
            w = __builtin_bswap32(w);
            std::memcpy(data + pos, &w, 4);
            pos += 4;
        }
    }
    // Writes the whole bytes; the bits of an unfinished byte stay in data[pos], 0-padded.
    void save(JPGECS& seg)
    {
        while (n >= 8) {
            n -= 8;
            byte(uint32_t(acc >> n) & 0xFF);
        }
        data[pos] = n ? uint8_t(acc << (8 - n)) : 0;
        seg.position = pos;
        seg.bitOffset = int32_t(n);
    }
    static BitWriter resume(JPGECS& seg)
    {
        uint32_t n = uint32_t(seg.bitOffset);
        uint64_t acc = n ? uint64_t(seg.data[seg.position] >> (8 - n)) : 0;
        return BitWriter{seg.data, seg.position, acc, n};
    }
};

inline uint32_t bitCount(uint32_t v)
{
    return v ? 32 - uint32_t(__builtin_clz(v)) : 0;
}

using Lanes = JpgLanes;


// One 8-point AAN fast forward DCT with 8-bit constants (the IJG fast integer method),
// on every lane at once: p[i] holds sample i of eight independent lines. Each product
// is (v * c) >> 8.
JPG_LANE_INLINE void forwardDct8(Lanes* p)
{
    Lanes tmp0 = p[0] + p[7], tmp7 = p[0] - p[7];
    Lanes tmp1 = p[1] + p[6], tmp6 = p[1] - p[6];
    Lanes tmp2 = p[2] + p[5], tmp5 = p[2] - p[5];
    Lanes tmp3 = p[3] + p[4], tmp4 = p[3] - p[4];

    Lanes tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    Lanes tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    p[0] = tmp10 + tmp11;
    p[4] = tmp10 - tmp11;
    Lanes z1 = ((tmp12 + tmp13) * 181 >> 8);
    p[2] = tmp13 + z1;
    p[6] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    Lanes z5 = ((tmp10 - tmp12) * 98 >> 8);
    Lanes z2 = (tmp10 * 139 >> 8) + z5;
    Lanes z4 = (tmp12 * 334 >> 8) + z5;
    Lanes z3 = (tmp11 * 181 >> 8);
    Lanes z11 = tmp7 + z3, z13 = tmp7 - z3;
    p[5] = z13 + z2;
    p[3] = z13 - z2;
    p[1] = z11 + z4;
    p[7] = z11 - z4;
}

// Forward DCT of a block of level-shifted samples (natural order): the rows first, then
// the columns, as the scalar method orders them, so every rounding is the same. Result
// in natural order, one line of the block per entry.
JPG_LANE_INLINE void forwardDct(const int32_t* samples, Lanes* out)
{
    Lanes lines[8], p[8];
    std::memcpy(lines, samples, sizeof(lines));
    jpgLaneTranspose(lines, p);  // p[k], lane r: sample k of row r
    forwardDct8(p);
    jpgLaneTranspose(p, out);
    forwardDct8(out);
}

// Quantisation divisors of one table as reciprocals: q = floor(m / d) for every
// magnitude m < 2^19 and divisor d <= 4096, computed as (m * r) >> 31 with
// r = floor(2^31 / d) + 1 split in 16-bit halves, so every product fits in 32 bits
// (transform outputs stay below 2^15).
struct Reciprocals {
    Lanes high[8];
    Lanes low[8];

    void set(const int32_t* divisors)
    {
        alignas(32) int32_t h[64], l[64];
        for (int k = 0; k < 64; ++k) {
            uint32_t r = uint32_t((uint64_t(1) << 31) / uint64_t(divisors[k] > 0 ? divisors[k] : 1) + 1);
            h[k] = int32_t(r >> 16);
            l[k] = int32_t(r & 0xFFFF);
        }
        std::memcpy(high, h, sizeof(h));
        std::memcpy(low, l, sizeof(l));
    }
};

// Truncating division of the coefficients, toward zero (natural order).
JPG_LANE_INLINE void divide(const Lanes* coef, const Reciprocals& r, Lanes* quotients)
{
    for (int u = 0; u < 8; ++u) {
        Lanes sign = coef[u] >> 31;
        Lanes m = (coef[u] ^ sign) - sign;
        Lanes q = (m * r.high[u] + ((m * r.low[u]) >> 16)) >> 15;
        quotients[u] = (q ^ sign) - sign;
    }
}

// Natural index -> zig-zag index, the inverse of pZz2Org (a constant table, so it is
// ready before this one is built).
// Per line of a block, the bit of each position's zig-zag index, split in the low and
// the high 32 bits of a 64-bit mask.
struct ZigzagOfNatural {
    Lanes low[8];
    Lanes high[8];
    ZigzagOfNatural()
    {
        alignas(32) int32_t l[64] = {}, h[64] = {};
        for (int k = 0; k < 64; ++k) {
            const int n = pZz2Org[k];
            if (k < 32)
                l[n] = int32_t(uint32_t(1) << k);
            else
                h[n] = int32_t(uint32_t(1) << (k - 32));
        }
        std::memcpy(low, l, sizeof(low));
        std::memcpy(high, h, sizeof(high));
    }
};
const ZigzagOfNatural kZigzagOfNatural;

JPG_LANE_INLINE uint32_t orOfLanes(const Lanes& lanes)
{
    Lanes v = lanes;
    v |= __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return uint32_t(v[0]);
}

// Code and length of each symbol of a table, looked up through its index-of-value map.
struct SymbolCodes {
    uint32_t code[256];
    uint32_t length[256];

    void set(const JPGHuffTable& t)
    {
        for (int s = 0; s < 256; ++s) {
            uint32_t idx = t.indexOfValue[s];
            code[s] = t.codes[idx];
            length[s] = t.lengths[idx];
        }
    }
};

// One component's tables, ready for coding.
struct ComponentCoder {
    const SymbolCodes* dc;
    const SymbolCodes* ac;
    Reciprocals reciprocals;
};

// Codes a value of `size` bits after its symbol's code; negative values as v - 1.
inline void putValue(BitWriter& w, const SymbolCodes& t, uint32_t symbol, int32_t v, uint32_t size)
{
    uint32_t bits = uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1);
    w.put((t.code[symbol] << size) | bits, t.length[symbol] + size);
}

// Transforms, quantises and codes the 8 x 8 block at src (lines `stride` apart).
// Negative quotients are coded one step further from zero; the zero tests and the
// end-of-block decision use the plain quotients.
JPG_LANE_KERNEL void encodeBlock(BitWriter& w, const uint8_t* src, int32_t stride, const ComponentCoder& coder,
                                 int32_t& predictor)
{
    alignas(32) int32_t samples[64];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) samples[8 * r + k] = int32_t(src[r * stride + k]) - 128;
    alignas(32) Lanes coef[8];
    forwardDct(samples, coef);
    alignas(32) Lanes quotients[8];
    divide(coef, coder.reciprocals, quotients);
    alignas(32) int32_t natural[64];
    std::memcpy(natural, quotients, sizeof(natural));

    int32_t d = natural[0] < 0 ? natural[0] - 1 : natural[0];
    int32_t diff = d - predictor;
    predictor = d;
    uint32_t size = bitCount(uint32_t(diff < 0 ? -diff : diff));
    putValue(w, *coder.dc, size, diff, size);

    // Zig-zag positions of the non-zero AC quotients.
    Lanes low = {}, high = {};
    for (int u = 0; u < 8; ++u) {
        const Lanes set = quotients[u] != 0;
        low |= set & kZigzagOfNatural.low[u];
        high |= set & kZigzagOfNatural.high[u];
    }
    uint64_t nonZero = (uint64_t(orOfLanes(high)) << 32 | orOfLanes(low)) & ~uint64_t(1);

    // Each AC value as it is coded, for all positions at once: negative quotients one
    // step further from zero, at most 10 bits (baseline), its size (from the exponent of
    // its magnitude as a float, exact for these values) and its size low bits, negative
    // values as v - 1.
    alignas(32) int32_t sizes[64], bits[64];
    for (int u = 0; u < 8; ++u) {
        Lanes v = quotients[u] + (quotients[u] >> 31);
        const Lanes over = v > 1023, under = v < -1023;
        v = (v & ~over) | (1023 & over);
        v = (v & ~under) | (-1023 & under);
        const Lanes sign = v >> 31;
        const Lanes magnitude = (v ^ sign) - sign;
        const Lanes exponent = (Lanes)__builtin_convertvector(magnitude, JpgFloats) >> 23;
        const Lanes size = (exponent - 126) & (magnitude != 0);
        const Lanes one = {1, 1, 1, 1, 1, 1, 1, 1};
        const Lanes valueBits = (v + sign) & ((one << size) - 1);
        std::memcpy(sizes + 8 * u, &size, sizeof(size));
        std::memcpy(bits + 8 * u, &valueBits, sizeof(valueBits));
    }
    const SymbolCodes& ac = *coder.ac;
    int last = 0;
    while (nonZero) {
        int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - last - 1;
        last = k;
        for (; run >= 16; run -= 16) w.put(ac.code[0xF0], ac.length[0xF0]);
        const int n = pZz2Org[k];
        const uint32_t symbol = uint32_t(run * 16 + sizes[n]);
        w.put((ac.code[symbol] << sizes[n]) | uint32_t(bits[n]), ac.length[symbol] + uint32_t(sizes[n]));
    }
    if (last != 63) w.put(ac.code[0x00], ac.length[0x00]);
}

struct StripEncoder {
    JPGJob* job;
    int32_t pos[4];
    int32_t paddedWidth;
    int32_t bpp;
    // Component planes of one MCU row, sampled with each component's steps.
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t planeWidth[3];
    ComponentCoder coders[3];
    SymbolCodes dcCodes[4], acCodes[4];

    void samplePlanes(const uint8_t* rows, int64_t stride)
    {
        const int nf = job->nf;
        const int mcuH = job->mcuHeight;
        if (nf == 1) {
            for (int y = 0; y < mcuH; ++y) {
                const uint8_t* in = rows + y * stride;
                std::memcpy(planes[0] + y * planeWidth[0], in, size_t(paddedWidth));
            }
            return;
        }
        const EncoderColourTables& t = colourTables();
        for (int c = 0; c < 3; ++c) {
            const int hs = job->hUp[c], vs = job->vUp[c];
            const int pw = planeWidth[c];
            for (int py = 0; py < mcuH / vs; ++py) {
                const uint8_t* in = rows + int64_t(py) * vs * stride;
                uint8_t* out = planes[c] + py * pw;
                if (job->adobe) {
                    const int at = pos[c];
                    for (int px = 0; px < pw; ++px) out[px] = in[px * hs * bpp + at];
                    continue;
                }
                const int32_t* tr = t.t[0][c];
                const int32_t* tg = t.t[1][c];
                const int32_t* tb = t.t[2][c];
                const int layout = lineLayoutOf(bpp, pos, hs);
                if (layout >= 0) {
                    componentLine(layout, in, out, pw,
                                  ComponentWeights{tr[1] - tr[0], tg[1] - tg[0], tb[1] - tb[0], tr[0] + tg[0] + tb[0]});
                    continue;
                }
                const int pr = pos[0], pg = pos[1], pb = pos[2];
                const int step = hs * bpp;
                for (int px = 0; px < pw; ++px) {
                    const uint8_t* p = in + px * step;
                    out[px] = uint8_t((tr[p[pr]] + tg[p[pg]] + tb[p[pb]]) >> 12);
                }
            }
        }
    }

    void encodeRow(BitWriter& w, JPGECS& seg)
    {
        const int nf = job->nf;
        for (int32_t x = 0; x < paddedWidth; x += job->mcuWidth) {
            for (int c = 0; c < nf; ++c) {
                const int h = job->h[c], v = job->v[c];
                const int pw = planeWidth[c];
                const int px0 = x / job->hUp[c];
                for (int b = 0; b < h * v; ++b) {
                    const uint8_t* src = planes[c] + (8 * (b / h)) * pw + px0 + 8 * (b % h);
                    encodeBlock(w, src, pw, coders[c], seg.dcPred[c]);
                }
            }
        }
    }
};

// Copies `copy` lines into the work buffer, repeating each line's last pixel up to the
// padded width and the last line down to `fill` lines.
void jpgSetBuffer(const uint8_t* src, uint8_t* dst, int32_t bpp, int32_t width, int32_t copy,
                  int64_t srcStride, int32_t paddedWidth, int32_t fill, int64_t dstStride)
{
    for (int32_t y = 0; y < copy; ++y) {
        const uint8_t* in = src + y * srcStride;
        uint8_t* out = dst + y * dstStride;
        std::memcpy(out, in, size_t(width) * bpp);
        for (int32_t x = width; x < paddedWidth; ++x) std::memcpy(out + x * bpp, in + (width - 1) * bpp, size_t(bpp));
    }
    for (int32_t y = copy; y < fill; ++y) std::memcpy(dst + y * dstStride, dst + (y - 1) * dstStride, size_t(dstStride));
}

// Makes room for `need` more bytes behind the segment's position, growing the buffer in
// place where the allocator can (contents kept, padding zero).
bool ensureRoom(JPGECS& seg, uint32_t need)
{
    if (seg.capacity - seg.position > need) return true;
    uint64_t capacity = uint64_t(seg.capacity) + std::max(need, kMiB);
    if (capacity > 0xFFFFFFFFull - kEcsPadding) return false;
    auto* grown = static_cast<uint8_t*>(AllocateMemoryInternal(seg.data, capacity + kEcsPadding, 0));
    if (!grown) return false;
    std::memset(grown + capacity, 0, kEcsPadding);
    seg.data = grown;
    seg.capacity = uint32_t(capacity);
    return true;
}

// The scan data follow the stream's header in the segment buffer: room for the header
// is left in front of the first bytes, and the header and EOI written around the data
// when the last line is in, so the buffer becomes the finished stream without a copy.
int32_t reserveHeader(JPGJob* job, JPGECS& seg)
{
    if (seg.position != 0 || seg.bitOffset != 0) return JPGMsg_Ok;
    uint32_t length = 0;
    int32_t result = jpgWriteJFIFHeader(job, nullptr, &length);
    if (result != JPGMsg_Ok) return result;
    if (!ensureRoom(seg, length)) return JPGMsg_Memory;
    seg.position = length;
    seg.data[length] = 0;
    return JPGMsg_Ok;
}

int32_t finishStream(JPGJob* job, JPGECS& seg)
{
    uint32_t end = seg.position + (seg.bitOffset > 0 ? 1 : 0);
    seg.position = end;
    seg.bitOffset = 0;
    if (!ensureRoom(seg, 2)) return JPGMsg_Memory;
    uint32_t length = 0;
    int32_t result = jpgWriteJFIFHeader(job, seg.data, &length);
    if (result != JPGMsg_Ok) return result;
    seg.data[end] = 0xFF;
    seg.data[end + 1] = 0xD9;
    jpgFree(job->output);
    job->output = seg.data;
    job->size = end + 2;
    seg.data = nullptr;
    seg.size = seg.capacity = seg.position = 0;
    return JPGMsg_Ok;
}

}  // namespace

int32_t jpgEncodeStrip(JPGJob* job, const uint8_t* buffer, int32_t posY, int32_t lines,
                       int32_t bytesPerLine, uint32_t* jfifSize)
{
    if (posY == 0) {
        job->restartInterval = 0;
        *jfifSize = 0;
    }
    const int32_t height = job->height, width = job->width;
    const int32_t mcuW = job->mcuWidth, mcuH = job->mcuHeight;
    if (posY % mcuH != 0) return JPGMsg_WrongParam;
    const int32_t y1 = int32_t(std::min<int64_t>(height, int64_t(posY) + lines));
    JPGECS* seg = job->firstSegment;
    if (!seg) return JPGMsg_WrongSequence;

    StripEncoder e;
    e.job = job;
    e.bpp = job->bytesPerPixel;
    e.paddedWidth = mcuW * ((width + mcuW - 1) / mcuW);
    int32_t result = jpgGetRGBChannelSequence(e.bpp, job->channelSeq, e.pos);
    if (result != JPGMsg_Ok) return result;
    for (int c = 0; c < job->nf; ++c) {
        e.planeWidth[c] = e.paddedWidth / job->hUp[c];
        const int dc = job->dcSlot[c], ac = job->acSlot[c];
        e.dcCodes[dc].set(*job->dc[dc]);
        e.acCodes[ac].set(*job->ac[ac]);
        e.coders[c].dc = &e.dcCodes[dc];
        e.coders[c].ac = &e.acCodes[ac];
        e.coders[c].reciprocals.set(job->quant[job->quantSlot[c]]->scaled);
    }

    const int64_t paddedLine = int64_t(e.paddedWidth) * e.bpp;
    uint8_t* work = nullptr;
    uint8_t* planeStore = nullptr;
    uint64_t planeBytes = uint64_t(e.paddedWidth) * mcuH * uint64_t(job->nf);
    planeStore = static_cast<uint8_t*>(jpgAllocateRetry(planeBytes));
    if (width != e.paddedWidth || height % mcuH != 0)
        work = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(paddedLine) * mcuH));
    if (!planeStore || ((width != e.paddedWidth || height % mcuH != 0) && !work)) {
        JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", 0, JPGMsg_Memory,
                      int32_t(paddedLine * mcuH));
        jpgFree(work);
        jpgFree(planeStore);
        return JPGMsg_Memory;
    }
    for (int c = 0, offset = 0; c < job->nf; ++c) {
        e.planes[c] = planeStore + offset;
        offset += e.planeWidth[c] * (mcuH / job->vUp[c]);
    }

    result = reserveHeader(job, *seg);
    if (result != JPGMsg_Ok) {
        jpgFree(work);
        jpgFree(planeStore);
        return result;
    }

    uint32_t blocksPerMcu = 0;
    for (int c = 0; c < job->nf; ++c) blocksPerMcu += uint32_t(job->h[c] * job->v[c]);
    const uint64_t rowNeed = uint64_t(e.paddedWidth / mcuW) * blocksPerMcu * kBlockWorstBytes + 8;

    BitWriter w = BitWriter::resume(*seg);
    for (int32_t y = 0; y < height && result == JPGMsg_Ok; y += mcuH) {
        if (y < posY || y >= y1) continue;
        const uint8_t* rows = buffer + int64_t(y - posY) * bytesPerLine;
        int64_t stride = bytesPerLine;
        int32_t available = std::min(mcuH, height - y);
        if (width != e.paddedWidth || available < mcuH) {
            jpgSetBuffer(rows, work, e.bpp, width, available, bytesPerLine, e.paddedWidth, mcuH, paddedLine);
            rows = work;
            stride = paddedLine;
        }
        w.save(*seg);
        if (rowNeed > 0xFFFFFFFFull || !ensureRoom(*seg, uint32_t(rowNeed))) {
            JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate ECS\n", 0, JPGMsg_Memory);
            result = JPGMsg_Memory;
            break;
        }
        w = BitWriter::resume(*seg);
        e.samplePlanes(rows, stride);
        e.encodeRow(w, *seg);
        w.save(*seg);
        if (seg->capacity < seg->position + kMiB) ensureRoom(*seg, kMiB);  // headroom for the next row
        w = BitWriter::resume(*seg);
    }
    w.save(*seg);
    jpgFree(work);
    jpgFree(planeStore);
    if (result != JPGMsg_Ok) return result;

    if (y1 >= height) {
        result = finishStream(job, *seg);
        if (result != JPGMsg_Ok) {
            JPG_LOG_ERROR("Error!!MSGOut: %d\n", result);
            return result;
        }
        *jfifSize = job->size;
        jpgFreeECS(job->firstSegment);
        job->firstSegment = job->currentSegment = nullptr;
        job->segmentCount = 0;
    }
    return JPGMsg_Ok;
}
