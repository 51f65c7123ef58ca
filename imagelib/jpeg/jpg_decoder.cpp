// This file contains the decoder core: Huffman decoding of each block (an 8-bit
// look-up, then the per-length code limits of T.81 F.2.2.3), dequantisation folded into
// the AAN fast inverse DCT with 8-bit constants, up-sampling by replication while a block
// is placed, strip geometry over restart intervals, and the YCbCr to RGB conversion.
#include "imagelib/jpeg/jpg_decoder.h"

#include "imagelib/jpeg/jpg_lanes.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Bit reader over an unstuffed segment: a 64-bit window whose top bit is the next one,
// refilled four bytes at a time. The buffer carries kEcsPadding zero bytes behind the
// data, every caller checks the position against the size before a block or a
// coefficient, and at most 12 bytes are read ahead of the position, so every read
// stays inside the buffer.
struct BitReader {
    const uint8_t* data;
    uint64_t window;   // unread bits at the top, zeros below them
    uint32_t avail;    // bits in the window
    uint32_t next;     // first byte not yet in the window

    BitReader(const uint8_t* d, uint32_t pos, uint32_t bit) : data(d)
    {
        uint64_t v;
        std::memcpy(&v, data + pos, 8);
        window = __builtin_bswap64(v) << bit;
        avail = 64 - bit;
        next = pos + 8;
    }
    // Byte of the next unread bit, and the bits of it already used.
    uint32_t pos() const { return next - (avail + 7) / 8; }
    uint32_t bit() const { return (8 - avail % 8) % 8; }
    // At least 32 valid bits at the top of the window afterwards.
    void fill()
    {
        if (avail >= 32) return;
        uint32_t w;
        std::memcpy(&w, data + next, 4);
        window |= uint64_t(__builtin_bswap32(w)) << (32 - avail);
        avail += 32;
        next += 4;
    }
    void skip(uint32_t n)
    {
        window <<= n;
        avail -= n;
    }
};

// Index of the code at the top of `look`, or -1 when no code matches.
inline int decodeIndex(const JPGHuffTable& t, uint64_t look, uint32_t& length)
{
    int idx = t.lookup[look >> 56];
    if (idx != 0xFF) {
        length = t.lengths[idx];
        return idx;
    }
    for (uint32_t l = 9; l <= 16; ++l) {
        int32_t code = int32_t(look >> (64 - l));
        if (code <= t.maxCode[l]) {
            length = l;
            return t.valOffset[l] + code;
        }
    }
    return -1;
}

// Codes of up to kFastBits bits by one look-up of the window's top bits: entry = index
// | length << 8 | 0x8000, or 0 where a longer code (or none) starts. Built from
// decodeIndex itself, so both ways find the same code.
constexpr uint32_t kFastBits = 9;

// Value of s magnitude bits v (T.81 F.2.2.1, EXTEND).
inline int32_t extend(int32_t v, uint32_t s)
{
    return v < (1 << (s - 1)) ? v + 1 - (1 << s) : v;
}

// For AC tables also: where a code and all its value bits fit in the kFastBits, the
// whole coefficient: value << 16 | run << 8 | bits used (0 where not).
struct FastTable {
    uint16_t entry[1 << kFastBits];
    int32_t coefficient[1 << kFastBits];

    void set(const JPGHuffTable* t)
    {
        std::memset(entry, 0, sizeof(entry));
        std::memset(coefficient, 0, sizeof(coefficient));
        if (!t) return;
        for (uint32_t prefix = 0; prefix < (1u << kFastBits); ++prefix) {
            uint32_t length = 0;
            int idx = decodeIndex(*t, uint64_t(prefix) << (64 - kFastBits), length);
            if (idx < 0 || length > kFastBits) continue;
            entry[prefix] = uint16_t(idx | length << 8 | 0x8000);
            const uint32_t rs = t->values[idx], r = rs >> 4, s = rs & 15;
            if (s == 0 || length + s > kFastBits) continue;  // end of block, ZRL, or bits beyond
            const int32_t bits = int32_t((prefix >> (kFastBits - length - s)) & ((1u << s) - 1));
            coefficient[prefix] = int32_t(uint32_t(extend(bits, s)) << 16) | int32_t(r << 8 | (length + s));
        }
    }
};

// The fast tables of a job's four DC and four AC slots.
struct FastTables {
    FastTable dc[4];
    FastTable ac[4];

    explicit FastTables(const JPGJob& job)
    {
        for (int slot = 0; slot < 4; ++slot) {
            dc[slot].set(job.dc[slot]);
            ac[slot].set(job.ac[slot]);
        }
    }
};

inline int fastIndex(const JPGHuffTable& t, const FastTable& f, uint64_t window, uint32_t& length)
{
    uint32_t e = f.entry[window >> (64 - kFastBits)];
    if (e) {
        length = (e >> 8) & 0x1F;
        return int(e & 0xFF);
    }
    return decodeIndex(t, window, length);
}

// Decodes the 64 coefficients of one block (natural order) into coef, which is all
// zero on entry; the natural positions of the AC values written go to written[], their
// count is returned through *count so the caller can clear them again. Returns false
// for damaged data; a block whose data run out ends quietly.
bool decodeBlock(BitReader& br, uint32_t size, const JPGHuffTable& dc, const FastTable& dcFast,
                 const JPGHuffTable& ac, const FastTable& acFast, int32_t& predictor, int32_t* coef,
                 uint8_t* written, int& count)
{
    count = 0;
    if (br.pos() >= size) return false;
    br.fill();
    uint32_t length;
    int idx = fastIndex(dc, dcFast, br.window, length);
    if (idx < 0) return false;
    uint32_t s = dc.values[idx];
    if (s > 16) return false;
    if (s) {
        int32_t v = int32_t((br.window << length) >> (64 - s));
        // Wrapping sum: damaged streams may push the predictor without bound.
        predictor = int32_t(uint32_t(predictor) + uint32_t(extend(v, s)));
        length += s;
    }
    coef[0] = predictor;
    br.skip(length);

    for (int k = 1; k < 64 && br.pos() < size;) {
        br.fill();
        if (const int32_t e = acFast.coefficient[br.window >> (64 - kFastBits)]) {
            k += (e >> 8) & 15;
            if (k > 63) return false;  // a run past the last coefficient
            coef[pZz2Org[k]] = e >> 16;
            written[count++] = pZz2Org[k];
            br.skip(uint32_t(e & 15));
            ++k;
            continue;
        }
        idx = fastIndex(ac, acFast, br.window, length);
        if (idx < 0) return false;
        uint32_t rs = ac.values[idx];
        if (rs == 0) {
            br.skip(length);
            break;
        }
        if (rs == 0xF0) {
            br.skip(length);
            k += 16;
            continue;
        }
        uint32_t r = rs >> 4;
        s = rs & 15;
        k += int(r);
        if (k > 63) return false;  // a run past the last coefficient
        int32_t v = 0;
        if (s) v = extend(int32_t((br.window << length) >> (64 - s)), s);
        coef[pZz2Org[k]] = v;
        written[count++] = pZz2Org[k];
        br.skip(length + s);
        ++k;
    }
    return true;
}

// 64-bit arithmetic keeps every stream defined; valid streams never leave 32 bits, so
// the results are those of the 32-bit method.
using Dct = int64_t;

inline Dct mul(Dct v, Dct c)
{
    return (v * c) >> 8;
}

inline uint8_t clampSample(Dct x)
{
    x += 128;
    return uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// AAN fast inverse DCT with 8-bit constants (the IJG fast integer method): columns with
// dequantisation, then rows, a final shift by 5 without rounding.
void inverseDct(const int32_t* coef, const int32_t* q, uint8_t* out)
{
    Dct ws[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t* in = coef + c;
        const int32_t* qc = q + c;
        Dct* w = ws + c;
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            Dct dc = Dct(in[0]) * qc[0];
            for (int r = 0; r < 8; ++r) w[8 * r] = dc;
            continue;
        }
        Dct tmp0 = Dct(in[0]) * qc[0], tmp1 = Dct(in[16]) * qc[16];
        Dct tmp2 = Dct(in[32]) * qc[32], tmp3 = Dct(in[48]) * qc[48];
        Dct tmp10 = tmp0 + tmp2, tmp11 = tmp0 - tmp2;
        Dct tmp13 = tmp1 + tmp3;
        Dct tmp12 = mul(tmp1 - tmp3, 362) - tmp13;
        tmp0 = tmp10 + tmp13;
        tmp3 = tmp10 - tmp13;
        tmp1 = tmp11 + tmp12;
        tmp2 = tmp11 - tmp12;

        Dct tmp4 = Dct(in[8]) * qc[8], tmp5 = Dct(in[24]) * qc[24];
        Dct tmp6 = Dct(in[40]) * qc[40], tmp7 = Dct(in[56]) * qc[56];
        Dct z13 = tmp6 + tmp5, z10 = tmp6 - tmp5;
        Dct z11 = tmp4 + tmp7, z12 = tmp4 - tmp7;
        tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, 362);
        Dct z5 = mul(z10 + z12, 473);
        tmp10 = mul(z12, 277) - z5;
        tmp12 = mul(z10, -669) + z5;
        tmp6 = tmp12 - tmp7;
        tmp5 = tmp11 - tmp6;
        tmp4 = tmp10 + tmp5;

        w[0] = tmp0 + tmp7;
        w[56] = tmp0 - tmp7;
        w[8] = tmp1 + tmp6;
        w[48] = tmp1 - tmp6;
        w[16] = tmp2 + tmp5;
        w[40] = tmp2 - tmp5;
        w[32] = tmp3 + tmp4;
        w[24] = tmp3 - tmp4;
    }
    for (int r = 0; r < 8; ++r) {
        const Dct* w = ws + 8 * r;
        uint8_t* o = out + 8 * r;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            uint8_t v = clampSample(w[0] >> 5);
            std::memset(o, v, 8);
            continue;
        }
        Dct tmp10 = w[0] + w[4], tmp11 = w[0] - w[4];
        Dct tmp13 = w[2] + w[6];
        Dct tmp12 = mul(w[2] - w[6], 362) - tmp13;
        Dct tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
        Dct tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

        Dct z13 = w[5] + w[3], z10 = w[5] - w[3];
        Dct z11 = w[1] + w[7], z12 = w[1] - w[7];
        Dct tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, 362);
        Dct z5 = mul(z10 + z12, 473);
        tmp10 = mul(z12, 277) - z5;
        tmp12 = mul(z10, -669) + z5;
        Dct tmp6 = tmp12 - tmp7;
        Dct tmp5 = tmp11 - tmp6;
        Dct tmp4 = tmp10 + tmp5;

        o[0] = clampSample((tmp0 + tmp7) >> 5);
        o[7] = clampSample((tmp0 - tmp7) >> 5);
        o[1] = clampSample((tmp1 + tmp6) >> 5);
        o[6] = clampSample((tmp1 - tmp6) >> 5);
        o[2] = clampSample((tmp2 + tmp5) >> 5);
        o[5] = clampSample((tmp2 - tmp5) >> 5);
        o[4] = clampSample((tmp3 + tmp4) >> 5);
        o[3] = clampSample((tmp3 - tmp4) >> 5);
    }
}

using Lanes = JpgLanes;

// One 8-point AAN fast inverse DCT on every lane at once: p[i] holds term i of eight
// independent lines; the outputs replace them in order. Each product is (v * c) >> 8.
JPG_LANE_INLINE void inverseDct8(Lanes* p)
{
    Lanes tmp10 = p[0] + p[4], tmp11 = p[0] - p[4];
    Lanes tmp13 = p[2] + p[6];
    Lanes tmp12 = ((p[2] - p[6]) * 362 >> 8) - tmp13;
    Lanes tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    Lanes tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

    Lanes z13 = p[5] + p[3], z10 = p[5] - p[3];
    Lanes z11 = p[1] + p[7], z12 = p[1] - p[7];
    Lanes tmp7 = z11 + z13;
    tmp11 = ((z11 - z13) * 362 >> 8);
    Lanes z5 = ((z10 + z12) * 473 >> 8);
    tmp10 = (z12 * 277 >> 8) - z5;
    tmp12 = (z10 * -669 >> 8) + z5;
    Lanes tmp6 = tmp12 - tmp7;
    Lanes tmp5 = tmp11 - tmp6;
    Lanes tmp4 = tmp10 + tmp5;

    p[0] = tmp0 + tmp7;
    p[7] = tmp0 - tmp7;
    p[1] = tmp1 + tmp6;
    p[6] = tmp1 - tmp6;
    p[2] = tmp2 + tmp5;
    p[5] = tmp2 - tmp5;
    p[4] = tmp3 + tmp4;
    p[3] = tmp3 - tmp4;
}

// Dequantised terms up to this magnitude keep every step of the transform inside 32
// bits (bound found by interval arithmetic over both passes: 31679), so the lane
// version gives the results of the 64-bit one.
constexpr int64_t kLaneSafeTerm = 16384;

// The inverse DCT of inverseDct in 32-bit lanes, for blocks whose dequantised terms
// are all within kLaneSafeTerm. The columns first (lanes = columns), then the rows.
JPG_LANE_KERNEL void inverseDctLanes(const int32_t* coef, const int32_t* q, uint8_t* out)
{
    Lanes p[8], qs[8];
    std::memcpy(p, coef, sizeof(p));
    std::memcpy(qs, q, sizeof(qs));
    for (int r = 0; r < 8; ++r) p[r] *= qs[r];
    inverseDct8(p);
    Lanes t[8];
    jpgLaneTranspose(p, t);  // lanes = rows
    inverseDct8(t);
    jpgLaneTranspose(t, p);  // back to lines of the block
    for (int r = 0; r < 8; ++r) p[r] = (p[r] >> 5) + 128;
    alignas(32) int32_t samples[64];
    std::memcpy(samples, p, sizeof(samples));
    for (int i = 0; i < 64; ++i) out[i] = uint8_t(samples[i] < 0 ? 0 : samples[i] > 255 ? 255 : samples[i]);
}

// Inverse DCT of a decoded block: a block with only its DC term is one value; blocks
// of small terms take the lane version, any other the 64-bit one. All three give the
// same samples.
void inverseDctBlock(const int32_t* coef, const int32_t* q, const uint8_t* written, int count,
                     uint8_t* out)
{
    const int64_t dc = int64_t(coef[0]) * q[0];
    if (count == 0) {
        std::memset(out, clampSample(dc >> 5), 64);
        return;
    }
    bool small = dc >= -kLaneSafeTerm && dc <= kLaneSafeTerm;
    for (int i = 0; i < count && small; ++i) {
        const int64_t v = int64_t(coef[written[i]]) * q[written[i]];
        small = v >= -kLaneSafeTerm && v <= kLaneSafeTerm;
    }
    if (small)
        inverseDctLanes(coef, q, out);
    else
        inverseDct(coef, q, out);
}

// Writes an 8x8 block at `out` (component c of pixels nf bytes apart), each sample
// hUp times across and each line vUp times down.
void placeBlock(const uint8_t* block, uint8_t* out, int32_t bytesPerLine, int nf, int c,
                int hUp, int vUp)
{
    for (int r = 0; r < 8; ++r) {
        const uint8_t* in = block + 8 * r;
        uint8_t* line = out + int64_t(r) * vUp * bytesPerLine;
        if (nf == 1 && hUp == 1) {
            std::memcpy(line, in, 8);
        } else if (hUp == 1) {
            for (int x = 0; x < 8; ++x) line[x * nf + c] = in[x];
        } else if (hUp == 2 && nf == 3) {
            for (int x = 0; x < 8; ++x) line[6 * x + c] = line[6 * x + 3 + c] = in[x];
        } else {
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < hUp; ++k) line[(x * hUp + k) * nf + c] = in[x];
        }
        for (int k = 1; k < vUp; ++k) {
            uint8_t* copy = line + int64_t(k) * bytesPerLine;
            int span = 8 * hUp;
            if (nf == 1) {
                std::memcpy(copy, line, size_t(span));
            } else {
                for (int x = 0; x < span; ++x) copy[x * nf + c] = line[x * nf + c];
            }
        }
    }
}

}  // namespace

namespace {

int32_t decodeMcu(JPGECS* segment, const JPGJob* job, const FastTables& fast, uint8_t* out, int32_t bytesPerLine)
{
    BitReader br(segment->data, segment->position, uint32_t(segment->bitOffset));
    int32_t result = JPGMsg_Ok;
    alignas(16) int32_t coef[64] = {};
    alignas(16) uint8_t block[64];
    uint8_t written[64];
    int count = 0;
    for (int c = 0; c < job->nf && result == JPGMsg_Ok; ++c) {
        const int dcSlot = job->dcSlot[c], acSlot = job->acSlot[c];
        const JPGHuffTable& dc = *job->dc[dcSlot];
        const JPGHuffTable& ac = *job->ac[acSlot];
        const int32_t* q = job->quant[job->quantSlot[c]]->scaled;
        int h = job->h[c], v = job->v[c];
        int hUp = job->hUp[c], vUp = job->vUp[c];
        for (int b = 0; b < h * v; ++b) {
            bool ok = decodeBlock(br, segment->size, dc, fast.dc[dcSlot], ac, fast.ac[acSlot], segment->dcPred[c],
                                  coef, written, count);
            if (!ok) {
                JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedData);
                result = JPGMsg_DamagedData;
                break;
            }
            inverseDctBlock(coef, q, written, count, block);
            for (int i = 0; i < count; ++i) coef[written[i]] = 0;
            uint8_t* origin = out + int64_t(8 * (b / h)) * bytesPerLine * vUp +
                              int64_t(8 * (b % h)) * hUp * job->nf;
            placeBlock(block, origin, bytesPerLine, job->nf, c, hUp, vUp);
        }
    }
    segment->position = br.pos();
    segment->bitOffset = int32_t(br.bit());
    return result;
}

}  // namespace

int32_t jpgDecodeMCU(JPGECS* segment, const JPGJob* job, uint8_t* out, int32_t bytesPerLine)
{
    const FastTables fast(*job);
    return decodeMcu(segment, job, fast, out, bytesPerLine);
}

namespace {

struct DecoderColourTables {
    int32_t crR[256], crG[256], cbG[256], cbB[256];
    DecoderColourTables()
    {
        const int32_t kCrR = int32_t(1.402 * 4096 + 0.5), kCrG = int32_t(-0.71414 * 4096 + 0.5);
        const int32_t kCbG = int32_t(-0.34414 * 4096 + 0.5), kCbB = int32_t(1.772 * 4096 + 0.5);
        for (int i = 0; i < 256; ++i) {
            crR[i] = kCrR * (i - 128);
            crG[i] = kCrG * (i - 128);
            cbG[i] = kCbG * (i - 128);
            cbB[i] = kCbB * (i - 128);
        }
    }
};

const DecoderColourTables& decoderColourTables()
{
    static const DecoderColourTables tables;
    return tables;
}

inline uint8_t clampByte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

namespace {

// Y, Cb, Cr lines to R, G, B in place, with the conversion's tables written as the
// products they hold (entry i = K * (i - 128)); a plain loop the compiler vectorises.
JPG_LANE_KERNEL void ycbcrLinesToRgb(uint8_t* __restrict y, uint8_t* __restrict cb, uint8_t* __restrict cr,
                                     int32_t count)
{
    const DecoderColourTables& t = decoderColourTables();
    const int32_t kCrR = t.crR[129], kCrG = t.crG[129], kCbG = t.cbG[129], kCbB = t.cbB[129];
    for (int32_t x = 0; x < count; ++x) {
        const int32_t l = y[x], b = cb[x] - 128, r = cr[x] - 128;
        const int32_t red = l + ((r * kCrR) >> 12);
        const int32_t green = l + ((r * kCrG + b * kCbG) >> 12);
        const int32_t blue = l + ((b * kCbB) >> 12);
        y[x] = uint8_t(red < 0 ? 0 : red > 255 ? 255 : red);
        cb[x] = uint8_t(green < 0 ? 0 : green > 255 ? 255 : green);
        cr[x] = uint8_t(blue < 0 ? 0 : blue > 255 ? 255 : blue);
    }
}

// Strips of a well-formed stream take this road: each MCU row is decoded into one plane
// per component at its own sampling, and the row's output pixels are made from the
// planes in one pass (for colour: up-sampling by replication, then the conversion),
// instead of placing every sample into the intermediate layout and converting it there.
// The bytes written are those of StripDecoder's road, the fourth byte of a 4-byte pixel
// included (it keeps what the intermediate layout held). Anything out of the ordinary
// (damaged data, missing segments, strips out of order, no memory) restores the
// segments as they were and leaves the strip to StripDecoder, which then writes every
// byte this road may have written.
struct RowDecoder {
    JPGJob* job;
    const FastTables* fast;
    uint8_t* buffer;
    int32_t y0, y1, bpl;
    int32_t width, height, nf, mcuW, mcuH, cols, R;
    int32_t pos[4];
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t planeStride[3];
    uint8_t* lineStore = nullptr;  // R, G and B of one line

    struct SavedSegment {
        JPGECS* segment;
        uint32_t position;
        int32_t bitOffset;
        int32_t mcuCount;
        int32_t dcPred[4];
    };
    SavedSegment* saved = nullptr;
    uint64_t savedCount = 0, savedRoom = 0;
    JPGECS* savedCurrent = nullptr;
    int32_t savedCurrentIndex = 0;

    ~RowDecoder()
    {
        jpgFree(planes[0]);
        jpgFree(lineStore);
        jpgFree(saved);
    }

    bool save(JPGECS* seg)
    {
        if (savedCount > 0 && saved[savedCount - 1].segment == seg) return true;
        if (savedCount == savedRoom) return false;
        SavedSegment& s = saved[savedCount++];
        s.segment = seg;
        s.position = seg->position;
        s.bitOffset = seg->bitOffset;
        s.mcuCount = seg->mcuCount;
        std::memcpy(s.dcPred, seg->dcPred, sizeof(s.dcPred));
        return true;
    }

    void restore()
    {
        for (uint64_t i = savedCount; i-- > 0;) {
            const SavedSegment& s = saved[i];
            s.segment->position = s.position;
            s.segment->bitOffset = s.bitOffset;
            s.segment->mcuCount = s.mcuCount;
            std::memcpy(s.segment->dcPred, s.dcPred, sizeof(s.dcPred));
        }
        job->currentSegment = savedCurrent;
        job->currentSegmentIndex = savedCurrentIndex;
    }

    bool prepare()
    {
        if (jpgGetRGBChannelSequence(job->bytesPerPixel, job->channelSeq, pos) != JPGMsg_Ok) return false;
        uint64_t bytes = 0;
        for (int c = 0; c < nf; ++c) {
            planeStride[c] = cols * 8 * job->h[c];
            bytes += uint64_t(planeStride[c]) * 8 * job->v[c];
        }
        planes[0] = static_cast<uint8_t*>(jpgAllocateRetry(bytes));
        lineStore = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(cols) * mcuW * 3 + 32));
        // One record per segment the strip can touch.
        int64_t mcus = int64_t((y1 - y0 + mcuH - 1) / mcuH) * cols;
        savedRoom = R >= 1 ? uint64_t(mcus / R + 2) : uint64_t(job->segmentCount) + 1;
        saved = static_cast<SavedSegment*>(jpgAllocateRetry(savedRoom * sizeof(SavedSegment)));
        if (!planes[0] || !lineStore || !saved) return false;
        for (int c = 1; c < nf; ++c) planes[c] = planes[c - 1] + int64_t(planeStride[c - 1]) * 8 * job->v[c - 1];
        return true;
    }

    // Decodes one MCU into the planes at column col. 1 or -301.
    int32_t decodeMcuToPlanes(JPGECS* seg, int32_t col)
    {
        BitReader br(seg->data, seg->position, uint32_t(seg->bitOffset));
        alignas(16) int32_t coef[64] = {};
        alignas(16) uint8_t block[64];
        uint8_t written[64];
        int count = 0;
        int32_t result = JPGMsg_Ok;
        for (int c = 0; c < nf && result == JPGMsg_Ok; ++c) {
            const int dcSlot = job->dcSlot[c], acSlot = job->acSlot[c];
            const int32_t* q = job->quant[job->quantSlot[c]]->scaled;
            const int h = job->h[c], v = job->v[c];
            for (int b = 0; b < h * v; ++b) {
                if (!decodeBlock(br, seg->size, *job->dc[dcSlot], fast->dc[dcSlot], *job->ac[acSlot],
                                 fast->ac[acSlot], seg->dcPred[c], coef, written, count)) {
                    result = JPGMsg_DamagedData;
                    break;
                }
                inverseDctBlock(coef, q, written, count, block);
                for (int i = 0; i < count; ++i) coef[written[i]] = 0;
                uint8_t* at = planes[c] + int64_t(8 * (b / h)) * planeStride[c] + (int64_t(col) * h + b % h) * 8;
                for (int r = 0; r < 8; ++r) std::memcpy(at + int64_t(r) * planeStride[c], block + 8 * r, 8);
            }
        }
        seg->position = br.pos();
        seg->bitOffset = int32_t(br.bit());
        return result;
    }

    // Sample of component c at pixel x of MCU-row line l.
    uint8_t sample(int c, int32_t l, int32_t x) const
    {
        return planes[c][int64_t(l / job->vUp[c]) * planeStride[c] + x / job->hUp[c]];
    }

    // The output line l of the row at line y.
    void emitLine(int32_t y, int32_t l)
    {
        uint8_t* out = buffer + int64_t(y + l - y0) * bpl;
        if (nf == 1) {
            std::memcpy(out, planes[0] + int64_t(l) * planeStride[0], size_t(width));
            return;
        }
        const int n = job->bytesPerPixel;
        const int32_t padded = cols * mcuW;
        uint8_t* rgb[3] = {lineStore, lineStore + padded, lineStore + 2 * padded};
        for (int c = 0; c < 3; ++c) {
            const uint8_t* in = planes[c] + int64_t(l / job->vUp[c]) * planeStride[c];
            const int hUp = job->hUp[c];
            if (hUp == 1) {
                std::memcpy(rgb[c], in, size_t(padded));
            } else if (hUp == 2) {
                for (int32_t x = 0; x < padded / 2; ++x) rgb[c][2 * x] = rgb[c][2 * x + 1] = in[x];
            } else {
                for (int32_t x = 0; x < padded; x += hUp)
                    for (int k = 0; k < hUp; ++k) rgb[c][x + k] = in[x / hUp];
            }
        }
        if (!job->adobe) ycbcrLinesToRgb(rgb[0], rgb[1], rgb[2], padded);
        const int pr = pos[0], pg = pos[1], pb = pos[2];
        if (n == 3 && pr == 0 && pg == 1 && pb == 2) {
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x] = rgb[0][x];
                out[3 * x + 1] = rgb[1][x];
                out[3 * x + 2] = rgb[2][x];
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                out[n * x + pr] = rgb[0][x];
                out[n * x + pg] = rgb[1][x];
                out[n * x + pb] = rgb[2][x];
            }
        }
        if (n == 4) {
            // The byte no colour goes to keeps the intermediate byte at its place.
            const int spare = 6 - pr - pg - pb;
            for (int32_t x = 0; 4 * int64_t(x) + spare < 3 * int64_t(width); ++x) {
                const int32_t i = 4 * x + spare;
                out[i] = sample(i % 3, l, i / 3);
            }
        }
    }

    // Decodes and emits the strip; false (segments restored, nothing emitted past the
    // rows already done) when StripDecoder has to do it.
    bool run()
    {
        savedCurrent = job->currentSegment;
        savedCurrentIndex = job->currentSegmentIndex;
        if (!prepare()) return false;
        JPGECS* seg = R >= 1 ? job->firstSegment : job->currentSegment;
        int64_t segFirst = 0;  // first MCU of seg (restart intervals)
        for (int32_t y = y0; y < y1; y += mcuH) {
            const int64_t rowFirst = int64_t(y / mcuH) * cols;
            for (int32_t col = 0; col < cols; ++col) {
                const int64_t m = rowFirst + col;
                if (R >= 1) {
                    while (seg && m >= segFirst + R) {
                        seg = seg->next;
                        segFirst += R;
                    }
                    if (!seg || seg->mcuCount != m - segFirst) return fail();
                }
                if (!seg || !save(seg)) return fail();
                int32_t r = decodeMcuToPlanes(seg, col);
                while (r != JPGMsg_Ok && R == 0 && seg->position >= seg->size && seg->next) {
                    seg = seg->next;
                    job->currentSegment = seg;
                    job->currentSegmentIndex++;
                    if (!save(seg)) return fail();
                    r = decodeMcuToPlanes(seg, col);
                }
                if (r != JPGMsg_Ok) return fail();
                if (R >= 1) seg->mcuCount++;
            }
            const int32_t lines = std::min(mcuH, height - y);
            for (int32_t l = 0; l < lines; ++l) emitLine(y, l);
        }
        return true;
    }

    bool fail()
    {
        if (saved) restore();
        return false;
    }
};

}  // namespace

namespace {

struct StripDecoder {
    JPGJob* job;
    const FastTables* fast;
    uint8_t* buffer;
    int32_t y0, y1, bpl;
    int32_t width, height, nf, mcuW, mcuH, W, Hf, cols, R;
    uint8_t* bottom = nullptr;  // work area of the last, partial MCU row
    bool bottomTried = false;
    alignas(16) uint8_t edge[32 * 3 * 16];  // work area of a partial MCU column

    // Decodes the MCU at column index col of the row at line y; moves to the next
    // segment when the data of one run out (no restart interval).
    int32_t decodeAt(JPGECS*& seg, int32_t col, int32_t y, bool canSwitch)
    {
        int32_t x = col * mcuW;
        for (;;) {
            int32_t r;
            if (y >= Hf) {
                r = decodeMcu(seg, job, *fast, bottom + int64_t(x) * nf, (W + 32) * nf);
            } else if (x < W) {
                r = decodeMcu(seg, job, *fast, buffer + int64_t(y - y0) * bpl + int64_t(x) * nf, bpl);
            } else {
                r = decodeMcu(seg, job, *fast, edge, 32 * nf);
                for (int l = 0; l < mcuH; ++l)
                    std::memcpy(buffer + int64_t(y - y0 + l) * bpl + int64_t(W) * nf,
                                edge + l * 32 * nf, size_t((width - W) * nf));
            }
            if (r == JPGMsg_Ok || !canSwitch || seg->position < seg->size || !seg->next) return r;
            seg = seg->next;
            job->currentSegment = seg;
            job->currentSegmentIndex++;
        }
    }

    // Decodes the MCUs of one row from column colStart; with a restart interval it
    // stops when the segment is complete. Sets `finished` then.
    int32_t decodeRow(JPGECS*& seg, int32_t y, int32_t colStart, bool& finished)
    {
        finished = false;
        if (y >= Hf) {
            if (!bottom && !bottomTried) {
                bottomTried = true;
                bottom = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(W + 32) * nf * 32, kAllocZeroFill));
                if (!bottom)
                    JPG_LOG_ERROR("Error!!ID=%d, Continue!!MSGOut: %d, Allocate size: %d\n", 0,
                                  JPGMsg_Memory, (W + 32) * nf * 32);
            }
            if (!bottom) return JPGMsg_Ok;
        }
        int32_t r = JPGMsg_Ok;
        int32_t col = colStart;
        for (; col < cols; ++col) {
            r = decodeAt(seg, col, y, R == 0);
            if (r != JPGMsg_Ok) break;
            if (R >= 1 && ++seg->mcuCount >= R) {
                finished = true;
                ++col;
                break;
            }
        }
        if (y >= Hf) {
            for (int32_t l = 0; l < height - Hf; ++l)
                std::memcpy(buffer + int64_t(Hf - y0 + l) * bpl, bottom + int64_t(l) * (W + 32) * nf,
                            size_t(width) * nf);
        }
        if (r == JPGMsg_Ok && col == cols) convertUpTo(std::min(y + mcuH, y1));
        return r;
    }

    // Lines below doneLine are final and converted. A row is converted as soon as its
    // last MCU is in, while its lines are still in the cache; nothing later in the call
    // writes to it, and each line converts on its own, so the result is the same as one
    // conversion of the whole strip at the end.
    int32_t doneLine = 0;
    bool convertRows = false;

    int32_t convertUpTo(int32_t line)
    {
        int32_t result = JPGMsg_Ok;
        if (line > doneLine)
            result = jpgConvertYCbCrToRGB(job->adobe, buffer + int64_t(doneLine - y0) * bpl,
                                          buffer + int64_t(doneLine - y0) * bpl, job->precision, nf,
                                          job->bytesPerPixel, job->channelSeq, width, line - doneLine, bpl, bpl);
        doneLine = std::max(doneLine, line);
        return result;
    }

    int32_t withRestarts()
    {
        int32_t total = cols * ((height + mcuH - 1) / mcuH);
        int32_t s = 0;
        for (JPGECS* seg = job->firstSegment; seg; seg = seg->next, ++s) {
            int64_t first = int64_t(s) * R;
            if (first >= total) break;
            int32_t startLine = mcuH * int32_t(first / cols);
            int32_t startCol = int32_t(first % cols);
            int64_t endRows = (first + R + cols - 1) / cols;
            int32_t endLine = int32_t(std::min<int64_t>(height, endRows * mcuH));
            if (endLine <= y0 || startLine >= y1 || seg->mcuCount >= R) continue;
            bool finished = false;
            for (int32_t y = startLine; y < std::min(endLine, Hf) && !finished; y += mcuH) {
                if (y < y0 || y >= y1) continue;
                int32_t r = decodeRow(seg, y, y == startLine ? startCol : 0, finished);
                if (r != JPGMsg_Ok) return r;
            }
            if (!finished && Hf < height && Hf >= y0 && Hf < y1 && endLine > Hf) {
                int32_t r = decodeRow(seg, Hf, startLine == Hf ? startCol : 0, finished);
                if (r != JPGMsg_Ok) return r;
            }
        }
        return JPGMsg_Ok;
    }

    int32_t withoutRestarts()
    {
        JPGECS* seg = job->currentSegment;
        if (!seg) return JPGMsg_DamagedData;
        for (int32_t y = 0; y < height; y += mcuH) {
            if (y < y0 || y >= y1) continue;
            bool finished;
            int32_t r = decodeRow(seg, y, 0, finished);
            if (r != JPGMsg_Ok) return r;
        }
        return JPGMsg_Ok;
    }
};

}  // namespace

int32_t jpgDecodeStrip(JPGJob* job, uint8_t* buffer, int32_t posY, int32_t lines, int32_t bytesPerLine)
{
    const FastTables fast(*job);
    const int32_t y1 = int32_t(std::min<int64_t>(job->height, int64_t(posY) + lines));
    const bool gray = job->nf == 1 && job->bytesPerPixel == 1;
    const bool colour = job->nf == 3 && (job->bytesPerPixel == 3 || job->bytesPerPixel == 4) &&
                        (job->adobe || job->precision == 8);
    if ((gray || colour) && job->mcuHeight > 0 && posY % job->mcuHeight == 0) {
        RowDecoder rows;
        rows.job = job;
        rows.fast = &fast;
        rows.buffer = buffer;
        rows.y0 = posY;
        rows.y1 = y1;
        rows.bpl = bytesPerLine;
        rows.width = job->width;
        rows.height = job->height;
        rows.nf = job->nf;
        rows.mcuW = job->mcuWidth;
        rows.mcuH = job->mcuHeight;
        rows.cols = (job->width + job->mcuWidth - 1) / job->mcuWidth;
        rows.R = job->restartInterval;
        if (rows.run()) return JPGMsg_Ok;
    }

    StripDecoder d;
    std::memset(d.edge, 0, sizeof(d.edge));
    d.job = job;
    d.fast = &fast;
    d.buffer = buffer;
    d.y0 = posY;
    d.y1 = int32_t(std::min<int64_t>(job->height, int64_t(posY) + lines));
    d.bpl = bytesPerLine;
    d.width = job->width;
    d.height = job->height;
    d.nf = job->nf;
    d.mcuW = job->mcuWidth;
    d.mcuH = job->mcuHeight;
    d.W = (d.width / d.mcuW) * d.mcuW;
    d.Hf = (d.height / d.mcuH) * d.mcuH;
    d.cols = (d.width + d.mcuW - 1) / d.mcuW;
    d.R = job->restartInterval;
    if (d.R >= 1 && d.cols < 1) return JPGMsg_WrongParam;

    // Rows are converted as they complete only where the conversion cannot refuse.
    d.doneLine = d.y0;
    d.convertRows = d.nf == 3 && (job->bytesPerPixel == 3 || job->bytesPerPixel == 4) &&
                    (job->adobe || job->precision == 8) && job->channelSeq >= 0 && job->channelSeq <= 5;
    if (!d.convertRows) d.doneLine = d.y1;
    int32_t result = d.R >= 1 ? d.withRestarts() : d.withoutRestarts();
    jpgFree(d.bottom);
    int32_t converted = JPGMsg_Ok;
    if (d.convertRows) {
        converted = d.convertUpTo(d.y1);
    } else {
        converted = jpgConvertYCbCrToRGB(job->adobe, buffer, buffer, job->precision, job->nf, job->bytesPerPixel,
                                         job->channelSeq, job->width, d.y1 - d.y0, bytesPerLine, bytesPerLine);
    }
    return result != JPGMsg_Ok ? result : converted;
}


int32_t jpgConvertYCbCrToRGB(int32_t adobe, const uint8_t* src, uint8_t* dst, int32_t precision,
                             int32_t nf, int32_t outBytesPerPixel, int32_t channelSeq, int32_t width,
                             int32_t lines, int32_t srcBytesPerLine, int32_t dstBytesPerLine)
{
    if (!src || !dst) {
        JPG_LOG_ERROR("Error (!pSrc || !pDst)!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    if (nf == 1) {
        if (outBytesPerPixel != 1) {
            JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_NotSupported);
            return JPGMsg_NotSupported;
        }
        if (src != dst)
            for (int32_t y = 0; y < lines; ++y)
                std::memcpy(dst + int64_t(y) * dstBytesPerLine, src + int64_t(y) * srcBytesPerLine,
                            size_t(std::min(srcBytesPerLine, dstBytesPerLine)));
        return JPGMsg_Ok;
    }
    if (nf != 3 || (outBytesPerPixel != 3 && outBytesPerPixel != 4)) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_NotSupported);
        return JPGMsg_NotSupported;
    }
    if (!adobe && precision != 8) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_NotSupported);
        return JPGMsg_NotSupported;
    }
    if (width <= 0 || lines <= 0) return JPGMsg_Ok;
    int32_t pos[4];
    if (jpgGetRGBChannelSequence(outBytesPerPixel, channelSeq, pos) != JPGMsg_Ok) return JPGMsg_WrongParam;
    const int pr = pos[0], pg = pos[1], pb = pos[2], n = outBytesPerPixel;

    if (adobe) {
        if (outBytesPerPixel == 3 && channelSeq <= 1) {
            if (src != dst)
                for (int32_t y = 0; y < lines; ++y)
                    std::memcpy(dst + int64_t(y) * dstBytesPerLine, src + int64_t(y) * srcBytesPerLine,
                                size_t(width) * 3);
            return JPGMsg_Ok;
        }
        for (int32_t y = lines - 1; y >= 0; --y) {
            const uint8_t* s = src + int64_t(y) * srcBytesPerLine;
            uint8_t* d = dst + int64_t(y) * dstBytesPerLine;
            for (int32_t x = width - 1; x >= 0; --x) {
                uint8_t r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
                d[n * x + pr] = r;
                d[n * x + pg] = g;
                d[n * x + pb] = b;
            }
        }
        return JPGMsg_Ok;
    }

    const DecoderColourTables& t = decoderColourTables();
    for (int32_t y = lines - 1; y >= 0; --y) {
        const uint8_t* s = src + int64_t(y) * srcBytesPerLine;
        uint8_t* d = dst + int64_t(y) * dstBytesPerLine;
        if (n == 3 && pr == 0 && pb == 2) {
            // Same pixel size and order: forward in place is safe and faster.
            for (int32_t x = 0; x < width; ++x) {
                int32_t Y = s[3 * x], cb = s[3 * x + 1], cr = s[3 * x + 2];
                d[3 * x] = clampByte(Y + (t.crR[cr] >> 12));
                d[3 * x + 1] = clampByte(Y + ((t.crG[cr] + t.cbG[cb]) >> 12));
                d[3 * x + 2] = clampByte(Y + (t.cbB[cb] >> 12));
            }
            continue;
        }
        for (int32_t x = width - 1; x >= 0; --x) {
            int32_t Y = s[3 * x], cb = s[3 * x + 1], cr = s[3 * x + 2];
            d[n * x + pr] = clampByte(Y + (t.crR[cr] >> 12));
            d[n * x + pg] = clampByte(Y + ((t.crG[cr] + t.cbG[cb]) >> 12));
            d[n * x + pb] = clampByte(Y + (t.cbB[cb] >> 12));
        }
    }
    return JPGMsg_Ok;
}
