// This file assembles a finished JFIF stream from an encoding job: SOI, APP0 (or
// APP14 for untransformed RGB), COM, the tables, SOF0, DRI when there are several
// segments, SOS, the stuffed segment data separated by restart markers, and EOI.
#include "imagelib/jpeg/jpg_stream.h"

#include "imagelib/jpeg/jpg_byte_order.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <cstring>

namespace {

constexpr char kComment[] = "Veltro image library JPEG codec, baseline DCT, v1.2.17.0.";
// writeHeader writes 57 and the segment length 59 (text plus the two length bytes) as literals, so
// a new text has to change them together. The terminating zero is not sent.
static_assert(sizeof(kComment) - 1 == 57, "the comment segment carries 57 bytes");

// Room for every marker segment the writer can produce besides the scan data.
constexpr uint64_t kHeaderRoom = 8192;

// Writes at out, or only counts the bytes when out is NULL.
struct Writer {
    uint8_t* out;
    // Advances in both modes, so a counting run yields the length a real run would write. There is
    // no bounds check: the caller must supply enough room.
    uint32_t pos;
    void byte(uint32_t b)
    {
        if (out) out[pos] = uint8_t(b);
        ++pos;
    }
    JpgWordSlots words = jpgWordSlots(false);
    void word(uint32_t w)
    {
        if (out)
            words.jpgPutWord(w, out, &pos);
        else
            pos += 2;
    }
    void bytes(const void* data, uint32_t n)
    {
        if (out) std::memcpy(out + pos, data, n);
        pos += n;
    }
    // Scan data with a 00 inserted behind every FF (T.81 B.1.1.5).
    void stuffed(const uint8_t* data, uint32_t n)
    {
        // Copies runs up to and including an FF, then adds the 00, so 12 FF 34 becomes 12 FF 00
        // 34. An FF in last place gets its 00 too, and n = 0 writes nothing.
        const uint8_t* end = data + n;
        while (data < end) {
            const void* ff = std::memchr(data, 0xFF, size_t(end - data));
            const uint8_t* stop = ff ? static_cast<const uint8_t*>(ff) + 1 : end;
            bytes(data, uint32_t(stop - data));
            if (ff) byte(0x00);
            data = stop;
        }
    }
};

void writeHeader(const JPGJob& job, Writer& w)
{
    w.word(0xFFD8);
    if (!job.adobe) {
        w.word(0xFFE0);
        // Segment lengths count their own two bytes but not the marker: 2 + 5 + 2 + 1 + 2 + 2 + 1
        // + 1 = 16. The 5 bytes of the identifier include its terminating zero.
        w.word(16);
        w.bytes("JFIF", 5);
        w.word(0x0100);
        w.byte(1);
        w.word(uint32_t(job.xResolution) & 0xFFFF);
        w.word(uint32_t(job.yResolution) & 0xFFFF);
        w.byte(0);
        w.byte(0);
    } else {
        w.word(0xFFEE);
        w.word(14);
        w.bytes("Adobe", 5);
        // The last of these zeros is the colour transform code, where 0 tells a decoder that the
        // components were not transformed.
        for (int i = 0; i < 7; ++i) w.byte(0);
    }
    w.word(0xFFFE);
    w.word(59);
    w.bytes(kComment, 57);
    for (int slot = 0; slot < 4; ++slot) {
        if (!job.quant[slot]) continue;
        w.word(0xFFDB);
        w.word(67);
        // The high nibble is the precision, 0 for 8-bit entries; the low nibble is the table slot.
        w.byte(uint32_t(slot));
        // Tables are kept in natural order but DQT carries zig-zag order: k = 2 fetches values[8],
        // the first entry of the second row.
        for (int k = 0; k < 64; ++k) w.byte(job.quant[slot]->values[pZz2Org[k]]);
    }
}

void writeHuffman(const JPGHuffTable& table, uint32_t classSlot, Writer& w)
{
    w.word(0xFFC4);
    // 19 is 2 length bytes, 1 class and slot byte and 16 counts. The sum of table.counts must
    // equal table.count, or a reader loses its place.
    w.word(19 + uint32_t(table.count));
    w.byte(classSlot);
    w.bytes(table.counts, 16);
    w.bytes(table.values, uint32_t(table.count));
}

void writeFrameAndScanHeaders(const JPGJob& job, Writer& w)
{
    w.word(0xFF00 | uint32_t(job.frameMarker));
    w.word(8 + 3 * uint32_t(job.nf));
    w.byte(8);
    w.word(uint32_t(job.height) & 0xFFFF);
    w.word(uint32_t(job.width) & 0xFFFF);
    w.byte(uint32_t(job.nf));
    for (int i = 0; i < job.nf; ++i) {
        // Component ids run from 1 to nf; the scan header below must use the same ids to refer to
        // them.
        w.byte(uint32_t(i + 1));
        // Sampling factors share a byte: h = 2 and v = 1 give 0x21.
        w.byte(uint32_t(job.h[i]) * 16 + uint32_t(job.v[i]));
        w.byte(uint32_t(job.quantSlot[i]));
    }
    for (int slot = 0; slot < 4; ++slot)
        if (job.dc[slot]) writeHuffman(*job.dc[slot], uint32_t(slot), w);
    for (int slot = 0; slot < 4; ++slot)
        if (job.ac[slot]) writeHuffman(*job.ac[slot], 0x10 + uint32_t(slot), w);
    if (job.segmentCount > 1 && job.restartInterval > 0) {
        w.word(0xFFDD);
        w.word(4);
        w.word(uint32_t(job.restartInterval) & 0xFFFF);
    }
    w.word(0xFFDA);
    w.word(6 + 2 * uint32_t(job.nf));
    w.byte(uint32_t(job.nf));
    for (int i = 0; i < job.nf; ++i) {
        w.byte(uint32_t(i + 1));
        w.byte(uint32_t(job.dcSlot[i]) * 16 + uint32_t(job.acSlot[i]));
    }
    // Spectral selection 0 to 63 with no successive approximation: the single scan carries whole
    // blocks.
    w.byte(0x00);
    w.byte(0x3F);
    w.byte(0x00);
}

}  // namespace

int32_t jpgWriteJFIFHeader(const JPGJob* job, uint8_t* out, uint32_t* length)
{
    if (!job || !length) return JPGMsg_WrongParam;
    Writer w{out, 0};
    writeHeader(*job, w);
    *length = w.pos;
    // Without a frame marker the call fails, yet length already covers the part up to the
    // quantisation tables.
    if (job->frameMarker == 0) return JPGMsg_WrongParam;
    writeFrameAndScanHeaders(*job, w);
    *length = w.pos;
    return JPGMsg_Ok;
}

int32_t jpgWriteJFIFInfo(JPGJob* job)
{
    JPG_LOG_INNER("In\n");
    if (!job) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    if (job->segmentCount == 0 || !job->firstSegment) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongSequence);
        return JPGMsg_WrongSequence;
    }
    // The previous output is released first, so a failed allocation leaves the job with no output
    // and size 0.
    jpgFree(job->output);
    job->output = nullptr;
    job->size = 0;

    // Worst case: every data byte stuffed, plus a restart marker per segment.
    uint64_t bound = kHeaderRoom;
    int32_t written = 0;
    for (JPGECS* s = job->firstSegment; s && written < job->segmentCount; s = s->next, ++written)
        bound += 2 * uint64_t(s->size) + 2;
    // Segments of 100 and 50 bytes give 8192 + 202 + 102 = 8496. The first segment has no restart
    // marker, so its two spare bytes would hold EOI.
    auto* out = static_cast<uint8_t*>(jpgAllocateRetry(bound));
    if (!out) {
        JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_Memory);
        return JPGMsg_Memory;
    }
    job->output = out;
    Writer w{out, 0};
    // Passing w.pos as the length makes the writer carry on right behind the header.
    if (jpgWriteJFIFHeader(job, out, &w.pos) != JPGMsg_Ok) {
        job->size = w.pos;
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }

    JPGECS* segment = job->firstSegment;
    w.stuffed(segment->data, segment->size);
    int32_t k = 1;
    for (segment = segment->next; segment && k < job->segmentCount; segment = segment->next, ++k) {
        if (!segment->data || segment->size == 0) break;
        w.byte(0xFF);
        // Restart markers cycle through D0 to D7: k = 1 gives D0, k = 8 gives D7 and k = 9 gives
        // D0 again.
        w.byte(0xD0 + uint32_t((k - 1) % 8));
        w.stuffed(segment->data, segment->size);
    }
    w.word(0xFFD9);
    job->size = w.pos;
    JPG_LOG_INNER("MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}
