// This file contains the encoder core: the strips, MCU by MCU, sampled into the block
// store (jpg_encoder_sampling: YCbCr by fixed-point tables, chroma subsampled by
// decimation) and coded (jpg_encoder_block) into the job's single segment, byte-stuffed
// as it is written and preceded by room for the stream's header.
#include "imagelib/jpeg/jpg_encoder.h"

#include "imagelib/jpeg/jpg_encoder_block.h"
#include "imagelib/jpeg/jpg_encoder_sampling.h"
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
    EncoderColourTables() { jpgCreateRGBToYCbCr(t, 12); }
};

}  // namespace

void jpgCreateRGBToYCbCr(int32_t tables[3][3][256], int32_t shift)
{
    static const double k[3][3] = {{0.299, -0.16876, 0.5},
                                   {0.587, -0.33124, -0.41868},
                                   {0.114, 0.5, -0.08132}};
    const double scale = double(int64_t(1) << shift);
    for (int src = 0; src < 3; ++src)
        for (int comp = 0; comp < 3; ++comp) {
            const int32_t K = int32_t(k[src][comp] * scale + 0.5);
            const int32_t offset = (src == 2 && comp > 0) ? 128 << shift : 0;
            for (int i = 0; i < 256; ++i) tables[src][comp][i] = K * i + offset;
        }
}

namespace {

const EncoderColourTables& colourTables()
{
    static const EncoderColourTables tables;
    return tables;
}

struct StripEncoder {
    JPGJob* job;
    int32_t pos[4];
    int32_t paddedWidth;
    int32_t bpp;
    JpgSampling* sample;
    const int32_t (*tables)[3][256];
    JpgBlockStore store;
    JpgComponentCoder coders[4];
    JpgSymbolCodes dcCodes[4], acCodes[4];

    // Samples and codes each MCU of the row whose lines start at rows.
    void encodeRow(JpgBitWriter& w, JPGECS& seg, const uint8_t* rows, int64_t stride)
    {
        for (int32_t x = 0; x < paddedWidth; x += job->mcuWidth) {
            sample(job->adobe, rows + int64_t(x) * bpp, store, bpp, pos, stride, job->nf, job->mcuWidth,
                   job->mcuHeight, tables, 12, job->hUp, job->vUp, paddedWidth - x);
            jpgEncodeMCU(w, coders, store, seg.dcPred);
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
    e.sample = job->nf == 1 ? jpgSampling_C1 : jpgSampling_C3;
    e.tables = job->nf == 3 ? colourTables().t : nullptr;
    int32_t result = jpgGetRGBChannelSequence(e.bpp, job->channelSeq, e.pos);
    if (result != JPGMsg_Ok) return result;
    for (int c = 0; c < 4; ++c) e.store.blockCount[c] = c < job->nf ? job->h[c] * job->v[c] : 0;
    for (int c = 0; c < job->nf; ++c) {
        const int dc = job->dcSlot[c], ac = job->acSlot[c];
        e.dcCodes[dc].set(*job->dc[dc]);
        e.acCodes[ac].set(*job->ac[ac]);
        e.coders[c].dc = &e.dcCodes[dc];
        e.coders[c].ac = &e.acCodes[ac];
        e.coders[c].reciprocals.set(job->quant[job->quantSlot[c]]->scaled);
    }

    const int64_t paddedLine = int64_t(e.paddedWidth) * e.bpp;
    uint8_t* work = nullptr;
    if (width != e.paddedWidth || height % mcuH != 0) {
        work = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(paddedLine) * mcuH));
        if (!work) {
            JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", 0, JPGMsg_Memory,
                          int32_t(paddedLine * mcuH));
            return JPGMsg_Memory;
        }
    }

    result = reserveHeader(job, *seg);
    if (result != JPGMsg_Ok) {
        jpgFree(work);
        return result;
    }

    uint32_t blocksPerMcu = 0;
    for (int c = 0; c < job->nf; ++c) blocksPerMcu += uint32_t(job->h[c] * job->v[c]);
    const uint64_t rowNeed = uint64_t(e.paddedWidth / mcuW) * blocksPerMcu * kBlockWorstBytes + 8;

    JpgBitWriter w = JpgBitWriter::resume(*seg);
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
        w = JpgBitWriter::resume(*seg);
        e.encodeRow(w, *seg, rows, stride);
        w.save(*seg);
        if (seg->capacity < seg->position + kMiB) ensureRoom(*seg, kMiB);  // headroom for the next row
        w = JpgBitWriter::resume(*seg);
    }
    w.save(*seg);
    jpgFree(work);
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
