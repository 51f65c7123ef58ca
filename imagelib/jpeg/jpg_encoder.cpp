// This file contains the encoder core: colour conversion to YCbCr by fixed-point
// tables, chroma subsampling by decimation (the top-left pixel of each group), the AAN
// fast forward DCT with 8-bit constants, quantisation by truncating division, and
// baseline Huffman coding (T.81 F.1.2) into the job's single segment.
#include "imagelib/jpeg/jpg_encoder.h"

#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_segments.h"
#include "imagelib/jpeg/jpg_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMiB = 0x100000;
// Most bytes one block can take: DC code and bits, 63 AC codes of 16 + 10 bits.
constexpr uint32_t kBlockWorstBytes = 256;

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

struct BitWriter {
    uint8_t* data;
    uint32_t pos;
    uint64_t acc;
    uint32_t n;  // pending bits in the low end of acc

    void put(uint32_t bits, uint32_t length)
    {
        acc = (acc << length) | bits;
        n += length;
        if (n >= 32) {
            n -= 32;
            uint32_t w = __builtin_bswap32(uint32_t(acc >> n));
            std::memcpy(data + pos, &w, 4);
            pos += 4;
        }
    }
    // Writes the whole bytes; the bits of an unfinished byte stay in data[pos], 0-padded.
    void save(JPGECS& seg)
    {
        while (n >= 8) {
            n -= 8;
            data[pos++] = uint8_t(acc >> n);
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

inline int32_t mul(int32_t v, int32_t c)
{
    return (v * c) >> 8;
}

// AAN fast forward DCT with 8-bit constants (the IJG fast integer method), rows then
// columns, in place.
void forwardDct(int32_t* d)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pass == 0 ? 1 : 8;
        const int next = pass == 0 ? 8 : 1;
        for (int i = 0; i < 8; ++i) {
            int32_t* p = d + i * next;
            int32_t tmp0 = p[0] + p[7 * step], tmp7 = p[0] - p[7 * step];
            int32_t tmp1 = p[step] + p[6 * step], tmp6 = p[step] - p[6 * step];
            int32_t tmp2 = p[2 * step] + p[5 * step], tmp5 = p[2 * step] - p[5 * step];
            int32_t tmp3 = p[3 * step] + p[4 * step], tmp4 = p[3 * step] - p[4 * step];

            int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
            int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
            p[0] = tmp10 + tmp11;
            p[4 * step] = tmp10 - tmp11;
            int32_t z1 = mul(tmp12 + tmp13, 181);
            p[2 * step] = tmp13 + z1;
            p[6 * step] = tmp13 - z1;

            tmp10 = tmp4 + tmp5;
            tmp11 = tmp5 + tmp6;
            tmp12 = tmp6 + tmp7;
            int32_t z5 = mul(tmp10 - tmp12, 98);
            int32_t z2 = mul(tmp10, 139) + z5;
            int32_t z4 = mul(tmp12, 334) + z5;
            int32_t z3 = mul(tmp11, 181);
            int32_t z11 = tmp7 + z3, z13 = tmp7 - z3;
            p[5 * step] = z13 + z2;
            p[3 * step] = z13 - z2;
            p[step] = z11 + z4;
            p[7 * step] = z11 - z4;
        }
    }
}

// Truncating division by a reciprocal: exact for |coefficient| < 2^32 / divisor, far
// above the transform's range (|coefficient| < 2^16, divisor <= 4096).
inline int32_t divide(int32_t coefficient, uint64_t reciprocal)
{
    uint32_t magnitude = uint32_t(coefficient < 0 ? -coefficient : coefficient);
    int32_t q = int32_t((magnitude * reciprocal) >> 32);
    return coefficient < 0 ? -q : q;
}

// Quantised value as the codec codes it: truncating division, negative quotients one
// step further from zero.
inline int32_t quantise(int32_t coefficient, uint64_t reciprocal)
{
    int32_t q = divide(coefficient, reciprocal);
    return q < 0 ? q - 1 : q;
}

inline void putValue(BitWriter& w, const JPGHuffTable& t, uint32_t symbol, int32_t v, uint32_t size)
{
    uint32_t idx = t.indexOfValue[symbol];
    uint32_t bits = uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1);
    w.put((uint32_t(t.codes[idx]) << size) | bits, t.lengths[idx] + size);
}

// Transforms, quantises and codes one block of level-shifted samples.
void encodeBlock(BitWriter& w, int32_t* block, const uint64_t* reciprocals, const JPGHuffTable& dc,
                 const JPGHuffTable& ac, int32_t& predictor)
{
    forwardDct(block);
    int32_t d = quantise(block[0], reciprocals[0]);
    int32_t diff = d - predictor;
    predictor = d;
    uint32_t size = bitCount(uint32_t(diff < 0 ? -diff : diff));
    putValue(w, dc, size, diff, size);

    int32_t zz[64];
    int last = 0;
    for (int k = 1; k < 64; ++k) {
        int n = pZz2Org[k];
        int32_t v = divide(block[n], reciprocals[n]);  // sign and zero test before the bump
        zz[k] = v;
        if (v) last = k;
    }
    int run = 0;
    for (int k = 1; k <= last; ++k) {
        int32_t v = zz[k];
        if (v == 0) {
            if (++run == 16) {
                uint32_t idx = ac.indexOfValue[0xF0];
                w.put(ac.codes[idx], ac.lengths[idx]);
                run = 0;
            }
            continue;
        }
        if (v < 0) v -= 1;
        v = std::max(-1023, std::min(1023, v));  // baseline AC values have at most 10 bits
        size = bitCount(uint32_t(v < 0 ? -v : v));
        putValue(w, ac, uint32_t(run * 16) + size, v, size);
        run = 0;
    }
    if (last != 63) {
        uint32_t idx = ac.indexOfValue[0x00];
        w.put(ac.codes[idx], ac.lengths[idx]);
    }
}

struct StripEncoder {
    JPGJob* job;
    int32_t pos[4];
    int32_t paddedWidth;
    int32_t bpp;
    // Component planes of one MCU row, sampled with each component's steps.
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t planeWidth[3];
    uint64_t reciprocals[3][64];  // floor(2^32 / divisor) + 1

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
        alignas(16) int32_t block[64];
        for (int32_t x = 0; x < paddedWidth; x += job->mcuWidth) {
            for (int c = 0; c < nf; ++c) {
                const int h = job->h[c], v = job->v[c];
                const int px0 = x / job->hUp[c];
                const JPGHuffTable& dc = *job->dc[job->dcSlot[c]];
                const JPGHuffTable& ac = *job->ac[job->acSlot[c]];
                for (int b = 0; b < h * v; ++b) {
                    const uint8_t* src = planes[c] + (8 * (b / h)) * planeWidth[c] + px0 + 8 * (b % h);
                    for (int r = 0; r < 8; ++r)
                        for (int k = 0; k < 8; ++k) block[8 * r + k] = int32_t(src[r * planeWidth[c] + k]) - 128;
                    encodeBlock(w, block, reciprocals[c], dc, ac, seg.dcPred[c]);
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

// Makes room for `need` more bytes behind the segment's position.
bool ensureRoom(JPGECS& seg, uint32_t need)
{
    if (seg.capacity - seg.position > need) return true;
    uint32_t capacity = seg.capacity;
    uint8_t* grown = jpgAllocateECSData(seg.data, seg.position, &capacity, 0, std::max(need, kMiB));
    if (!grown) return false;
    seg.data = grown;
    seg.capacity = capacity;
    return true;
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
        const int32_t* divisors = job->quant[job->quantSlot[c]]->scaled;
        for (int k = 0; k < 64; ++k)
            e.reciprocals[c][k] = (uint64_t(1) << 32) / uint64_t(divisors[k] > 0 ? divisors[k] : 1) + 1;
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
        seg->size = seg->position + (seg->bitOffset > 0 ? 1 : 0);
        result = jpgWriteJFIFInfo(job);
        if (result != JPGMsg_Ok) return result;
        *jfifSize = job->size;
        jpgFreeECS(job->firstSegment);
        job->firstSegment = job->currentSegment = nullptr;
        job->segmentCount = 0;
    }
    return JPGMsg_Ok;
}
