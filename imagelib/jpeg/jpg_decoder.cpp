// This file contains the decoder core: MCUs decoded (jpg_decoder_huffman) and
// transformed (jpg_decoder_idct) block by block, up-sampling by replication, strip
// geometry over restart intervals, and the YCbCr to RGB conversion.
#include "imagelib/jpeg/jpg_decoder.h"

#include "imagelib/jpeg/jpg_decoder_huffman.h"
#include "imagelib/jpeg/jpg_decoder_idct.h"
#include "imagelib/jpeg/jpg_line_kernels.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <algorithm>
#include <cstring>

namespace {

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

int32_t damaged()
{
    JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedData);
    return JPGMsg_DamagedData;
}

// Decodes one MCU; cutShort tells whether its data ran out (its blocks then end quietly).
int32_t decodeMcu(JPGECS* segment, const JPGJob* job, const JpgFastTables& fast, uint8_t* out, int32_t bytesPerLine,
                  bool& cutShort)
{
    JpgBitReader br(segment->data, segment->position, uint32_t(segment->bitOffset));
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
            bool ok = jpgDecodeBlock(br, segment->size, dc, fast.dc[dcSlot], ac, fast.ac[acSlot], segment->dcPred[c],
                                  coef, written, count);
            if (!ok) {
                result = damaged();
                break;
            }
            jpgInverseDctBlock(coef, q, written, count, block, 8);
            for (int i = 0; i < count; ++i) coef[written[i]] = 0;
            uint8_t* origin = out + int64_t(8 * (b / h)) * bytesPerLine * vUp +
                              int64_t(8 * (b % h)) * hUp * job->nf;
            placeBlock(block, origin, bytesPerLine, job->nf, c, hUp, vUp);
        }
    }
    segment->position = br.pos();
    segment->bitOffset = int32_t(br.bit());
    cutShort = br.cutShort;
    return result;
}

}  // namespace

int32_t jpgDecodeMCU(JPGECS* segment, const JPGJob* job, uint8_t* out, int32_t bytesPerLine)
{
    auto* fast = static_cast<JpgFastTables*>(jpgAllocateRetry(sizeof(JpgFastTables)));
    if (!fast) return JPGMsg_Memory;
    fast->set(*job);
    bool cutShort;
    const int32_t result = decodeMcu(segment, job, *fast, out, bytesPerLine, cutShort);
    jpgFree(fast);
    return result;
}

namespace {

// The lines of R, G and B as the lines of the bytes of pixels whose colours sit at
// pos[0..2]; the fourth byte, if any, keeps its value.
struct ByteLines {
    const uint8_t* line[4] = {nullptr, nullptr, nullptr, nullptr};
    operator const uint8_t* const*() const { return line; }
};

ByteLines byteLinesOf(const int32_t* pos, const uint8_t* const* rgb)
{
    ByteLines b;
    for (int c = 0; c < 3; ++c) b.line[pos[c]] = rgb[c];
    return b;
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
    const JpgFastTables* fast;
    uint8_t* buffer;
    int32_t y0, y1, bpl;
    int32_t width, height, nf, mcuW, mcuH, cols, R;
    int32_t pos[4];
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    uint8_t* planeStore = nullptr;  // what planes[0] points to unless a row goes straight out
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
        jpgFree(planeStore);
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
        planes[0] = planeStore = static_cast<uint8_t*>(jpgAllocateRetry(bytes));
        lineStore = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(cols) * mcuW * 3 + 32));
        // One record per segment the strip can touch.
        int64_t mcus = int64_t((y1 - y0 + mcuH - 1) / mcuH) * cols;
        savedRoom = R >= 1 ? uint64_t(mcus / R + 2) : uint64_t(job->segmentCount) + 1;
        saved = static_cast<SavedSegment*>(jpgAllocateRetry(savedRoom * sizeof(SavedSegment)));
        if (!planes[0] || !lineStore || !saved) return false;
        for (int c = 1; c < nf; ++c) planes[c] = planes[c - 1] + int64_t(planeStride[c - 1]) * 8 * job->v[c - 1];
        return true;
    }

    bool mcuCutShort = false;  // the data of the last MCU decoded ran out

    // Decodes one MCU into the planes at column col. 1 or -301.
    int32_t decodeMcuToPlanes(JPGECS* seg, int32_t col)
    {
        JpgBitReader br(seg->data, seg->position, uint32_t(seg->bitOffset));
        alignas(16) int32_t coef[64] = {};
        uint8_t written[64];
        int count = 0;
        int32_t result = JPGMsg_Ok;
        for (int c = 0; c < nf && result == JPGMsg_Ok; ++c) {
            const int dcSlot = job->dcSlot[c], acSlot = job->acSlot[c];
            const int32_t* q = job->quant[job->quantSlot[c]]->scaled;
            const int h = job->h[c], v = job->v[c];
            for (int b = 0; b < h * v; ++b) {
                if (!jpgDecodeBlock(br, seg->size, *job->dc[dcSlot], fast->dc[dcSlot], *job->ac[acSlot],
                                 fast->ac[acSlot], seg->dcPred[c], coef, written, count)) {
                    result = JPGMsg_DamagedData;
                    break;
                }
                uint8_t* at = planes[c] + int64_t(8 * (b / h)) * planeStride[c] + (int64_t(col) * h + b % h) * 8;
                jpgInverseDctBlock(coef, q, written, count, at, planeStride[c]);
                for (int i = 0; i < count; ++i) coef[written[i]] = 0;
            }
        }
        seg->position = br.pos();
        seg->bitOffset = int32_t(br.bit());
        mcuCutShort = br.cutShort;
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
        uint8_t* const rgb[3] = {lineStore, lineStore + padded, lineStore + 2 * padded};
        // Full-width plane lines are read where they are; the others are up-sampled.
        const uint8_t* full[3];
        for (int c = 0; c < 3; ++c) {
            const uint8_t* in = planes[c] + int64_t(l / job->vUp[c]) * planeStride[c];
            const int hUp = job->hUp[c];
            full[c] = hUp == 1 ? in : rgb[c];
            if (hUp == 2) {
                jpgUpsampleLine2(in, rgb[c], padded);
            } else if (hUp > 2) {
                for (int32_t x = 0; x < padded; x += hUp)
                    for (int k = 0; k < hUp; ++k) rgb[c][x + k] = in[x / hUp];
            }
        }
        if (!job->adobe) jpgYccLinesToRgb(full, rgb, padded);
        const int pr = pos[0], pg = pos[1], pb = pos[2];
        jpgPlacePixels(byteLinesOf(pos, job->adobe ? full : rgb), n, out, width);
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
        const int64_t totalMcus = int64_t(cols) * ((height + mcuH - 1) / mcuH);
        const int32_t storeStride = planeStride[0];
        for (int32_t y = y0; y < y1; y += mcuH) {
            // A gray row that fills whole lines of the strip is decoded straight into them.
            const bool straightOut = nf == 1 && width == storeStride && bpl >= width && y + mcuH <= y1;
            planes[0] = straightOut ? buffer + int64_t(y - y0) * bpl : planeStore;
            planeStride[0] = straightOut ? bpl : storeStride;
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
                // Only the image's last MCU may end with the data (as without restart intervals).
                if (R >= 1 && ++seg->mcuCount == R && m + 1 < totalMcus && mcuCutShort) return fail();
            }
            const int32_t lines = std::min(mcuH, height - y);
            for (int32_t l = 0; l < lines && !straightOut; ++l) emitLine(y, l);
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
    const JpgFastTables* fast;
    uint8_t* buffer;
    int32_t y0, y1, bpl;
    int32_t width, height, nf, mcuW, mcuH, W, Hf, cols, R;
    uint8_t* bottom = nullptr;  // work area of the last, partial MCU row
    bool bottomTried = false;
    alignas(16) uint8_t edge[32 * 3 * 16];  // work area of a partial MCU column
    bool mcuCutShort = false;  // the data of the last MCU decoded ran out

    // Decodes the MCU at column index col of the row at line y; moves to the next
    // segment when the data of one run out (no restart interval).
    int32_t decodeAt(JPGECS*& seg, int32_t col, int32_t y, bool canSwitch)
    {
        int32_t x = col * mcuW;
        for (;;) {
            int32_t r;
            if (y >= Hf) {
                r = decodeMcu(seg, job, *fast, bottom + int64_t(x) * nf, (W + 32) * nf, mcuCutShort);
            } else if (x < W) {
                r = decodeMcu(seg, job, *fast, buffer + int64_t(y - y0) * bpl + int64_t(x) * nf, bpl, mcuCutShort);
            } else {
                r = decodeMcu(seg, job, *fast, edge, 32 * nf, mcuCutShort);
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
                // Only the image's last MCU may end with the data (as without restart intervals).
                if (int64_t(y / mcuH) * cols + col + 1 < totalMcus() && mcuCutShort) r = damaged();
                ++col;
                break;
            }
        }
        if (y >= Hf) {
            for (int32_t l = 0; l < height - Hf; ++l)
                std::memcpy(buffer + int64_t(Hf - y0 + l) * bpl, bottom + int64_t(l) * (W + 32) * nf,
                            size_t(width) * nf);
        }
        if (r == JPGMsg_Ok && col == cols) {
            decodedLine = std::max(decodedLine, std::min(y + mcuH, y1));
            convertUpTo(std::min(y + mcuH, y1));
        }
        return r;
    }

    // Lines below doneLine are final and converted. A row is converted as soon as its
    // last MCU is in, while its lines are still in the cache; nothing later in the call
    // writes to it, and each line converts on its own, so the result is the same as one
    // conversion of the whole strip at the end.
    int32_t doneLine = 0;
    bool convertRows = false;
    int32_t decodedLine = 0;  // rows are decoded top down: the lines above it are whole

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

    int64_t totalMcus() const { return int64_t(cols) * ((height + mcuH - 1) / mcuH); }

    int32_t withRestarts()
    {
        const int64_t total = totalMcus();
        int64_t held = 0;  // MCUs the segments of the list stand for
        int32_t s = 0;
        for (JPGECS* seg = job->firstSegment; seg; seg = seg->next, ++s) {
            int64_t first = int64_t(s) * R;
            if (first >= total) break;
            held = std::min(total, first + R);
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
        // A stream cut at or near a restart marker lacks the segments of the rows below.
        if (held < std::min(total, int64_t(cols) * ((y1 + mcuH - 1) / mcuH))) return damaged();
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

int32_t jpgDecodeStrip(JPGJob* job, uint8_t* buffer, int32_t posY, int32_t lines, int32_t bytesPerLine,
                       int32_t* linesDecoded)
{
    const JpgFastTables* fast = jpgJobFastTables(*job);
    if (!fast) return JPGMsg_Memory;
    const int32_t y1 = int32_t(std::min<int64_t>(job->height, int64_t(posY) + lines));
    const bool gray = job->nf == 1 && job->bytesPerPixel == 1;
    const bool colour = job->nf == 3 && (job->bytesPerPixel == 3 || job->bytesPerPixel == 4) &&
                        (job->adobe || job->precision == 8);
    if ((gray || colour) && job->mcuHeight > 0 && posY % job->mcuHeight == 0) {
        RowDecoder rows;
        rows.job = job;
        rows.fast = fast;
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
        if (rows.run()) {
            if (linesDecoded) *linesDecoded = y1 - posY;
            return JPGMsg_Ok;
        }
    }

    StripDecoder d;
    std::memset(d.edge, 0, sizeof(d.edge));
    d.job = job;
    d.fast = fast;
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
    d.doneLine = d.decodedLine = d.y0;
    d.convertRows = d.nf == 3 && (job->bytesPerPixel == 3 || job->bytesPerPixel == 4) &&
                    (job->adobe || job->precision == 8) && job->channelSeq >= 0 && job->channelSeq <= 5;
    if (!d.convertRows) d.doneLine = d.y1;
    int32_t result = d.R >= 1 ? d.withRestarts() : d.withoutRestarts();
    jpgFree(d.bottom);
    if (linesDecoded) *linesDecoded = d.decodedLine - d.y0;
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
    if (adobe && outBytesPerPixel == 3 && channelSeq <= 1) {
        if (src != dst)
            for (int32_t y = 0; y < lines; ++y)
                std::memcpy(dst + int64_t(y) * dstBytesPerLine, src + int64_t(y) * srcBytesPerLine, size_t(width) * 3);
        return JPGMsg_Ok;
    }
    // Each line goes by chunks from its end: a chunk is read whole before it is written,
    // and wider output pixels never reach the input of the chunks before it.
    constexpr int32_t kChunk = 512;
    alignas(16) uint8_t store[3][kChunk];
    uint8_t* const planes[3] = {store[0], store[1], store[2]};
    const ByteLines byteLines = byteLinesOf(pos, planes);
    for (int32_t y = lines - 1; y >= 0; --y) {
        const uint8_t* s = src + int64_t(y) * srcBytesPerLine;
        uint8_t* d = dst + int64_t(y) * dstBytesPerLine;
        for (int32_t end = width; end > 0; end -= kChunk) {
            const int32_t x = std::max(0, end - kChunk), count = end - x;
            jpgSplitPixels(s + 3 * int64_t(x), store[0], store[1], store[2], count);
            if (!adobe) jpgYccLinesToRgb(planes, planes, count);
            jpgPlacePixels(byteLines, outBytesPerPixel, d + int64_t(x) * outBytesPerPixel, count);
        }
    }
    return JPGMsg_Ok;
}
