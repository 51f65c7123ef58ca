// This file parses a JFIF stream into a decoding job, marker by marker: frame, tables,
// restart interval, densities from APP0 or Exif, the Adobe transform flag, and the
// unstuffed scan data split into one segment per restart interval. Every segment length
// is checked against the stream and parsing goes on at the segment's declared end, so
// the parser never reads outside the stream.
#include "imagelib/jpeg/jpg_stream.h"

#include "imagelib/jpeg/jpg_byte_order.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_segments.h"

#include <cstring>

// Unlike the Parser's segment opening, these readers and writers do no bounds check, so the caller
// must know that the two or four bytes at *pos exist. The bytes 01 2C read as 0x012C = 300 and
// *pos moves on by 2.
uint32_t jpgGetWordMM(const uint8_t* b, uint32_t* pos)
{
    uint32_t v = (uint32_t(b[*pos]) << 8) | b[*pos + 1];
    *pos += 2;
    return v;
}

uint32_t jpgGetDWordMM(const uint8_t* b, uint32_t* pos)
{
    uint32_t v = (uint32_t(b[*pos]) << 24) | (uint32_t(b[*pos + 1]) << 16) |
                 (uint32_t(b[*pos + 2]) << 8) | b[*pos + 3];
    *pos += 4;
    return v;
}

// Little-endian counterpart of jpgGetWordMM: the low byte comes first, so 2C 01 reads as 300.
uint32_t jpgGetWordII(const uint8_t* b, uint32_t* pos)
{
    uint32_t v = b[*pos] | (uint32_t(b[*pos + 1]) << 8);
    *pos += 2;
    return v;
}

uint32_t jpgGetDWordII(const uint8_t* b, uint32_t* pos)
{
    uint32_t v = b[*pos] | (uint32_t(b[*pos + 1]) << 8) | (uint32_t(b[*pos + 2]) << 16) |
                 (uint32_t(b[*pos + 3]) << 24);
    *pos += 4;
    return v;
}

// Only the low 16 bits of value are written; higher bits are dropped silently.
void jpgPutWordMM(uint32_t value, uint8_t* b, uint32_t* pos)
{
    b[(*pos)++] = uint8_t(value >> 8);
    b[(*pos)++] = uint8_t(value);
}

void jpgPutDWordMM(uint32_t value, uint8_t* b, uint32_t* pos)
{
    // The high half goes first, and both calls advance the same *pos, so the order of these two
    // lines sets the byte order.
    jpgPutWordMM(value >> 16, b, pos);
    jpgPutWordMM(value & 0xFFFF, b, pos);
}

// Steps one byte at a time, so data in front of a marker is skipped. On failure *pos is left at
// the last byte looked at, or unchanged if it was already there or beyond.
int32_t jpgReadJpegTag(const uint8_t* s, uint32_t* pos, uint32_t length)
{
    uint32_t p = *pos;
    while (p + 1 < length) {
        // A run of FF fill bytes before a marker is legal. In FF FF C4 the first pair fails this
        // test, p moves by one, and the second pair gives C4.
        if (s[p] == 0xFF && s[p + 1] != 0xFF) {
            *pos = p + 2;
            return s[p + 1];
        }
        ++p;
    }
    *pos = p;
    return -1;
}

int32_t jpgReadJpegTagSize(const uint8_t* s, uint32_t* pos, uint32_t* segmentLength,
                           uint32_t length)
{
    if (segmentLength) *segmentLength = 0;
    if (!s || !pos || length == 0) return -1;
    int32_t tag = jpgReadJpegTag(s, pos, length);
    if (tag == -1 || tag == 0xD8 || tag == 0xD9) return tag;
    // The length field must have at least one byte behind it. *pos has already moved behind the
    // marker when this returns -1.
    if (*pos + 2 >= length) return -1;
    if (segmentLength) *segmentLength = (uint32_t(s[*pos]) << 8) | s[*pos + 1];
    return tag;
}

namespace {

constexpr uint32_t kMiB = 0x100000;

// State of one pass over a stream. A handler is entered with pos behind its marker, calls
// openSegment (exif does the same check itself) and may leave pos anywhere inside the segment,
// since parseMarkers then moves it to end. scan() and collect() differ: they leave pos at the next
// marker in the scan data, or at the end of the stream.
struct Parser {
    JPGJob* job;
    const uint8_t* s;
    uint32_t length;
    uint32_t pos;      // behind the marker being handled
    uint32_t end;      // end of the current marker segment
    int32_t pending;   // result of a bad Exif identifier, replaced at EOI
    // Set by the EOI marker alone, so a stream that simply runs out can be told from a complete
    // one. Running out is not an error in parseMarkers.
    bool eoi;
    // Marker segments are big-endian by the JPEG standard; Exif picks its own order per segment
    // and so uses a separate reader.
    JpgWordSlots words = jpgWordSlots(false);

    // Declared segment length at pos, checked against the stream.
    int32_t openSegment(uint32_t least)
    {
        if (pos + 2 > length) return JPGMsg_DamagedHeader;
        uint32_t declared = (uint32_t(s[pos]) << 8) | s[pos + 1];
        // The declared length counts its own two bytes, so `least` must count them too. With pos
        // 100 and a length of 67, end becomes 167 and pos 102, leaving 65 bytes. The sum is taken
        // in 64 bits so that it cannot wrap past the check.
        if (declared < least || uint64_t(pos) + declared > length) return JPGMsg_DamagedHeader;
        end = pos + declared;
        pos += 2;
        return JPGMsg_Ok;
    }
    uint32_t word()
    {
        return words.jpgGetWord(s, &pos);
    }

    int32_t frame();
    int32_t huffman();
    int32_t quantisation();
    int32_t app0();
    int32_t app14();
    int32_t exif();
    int32_t scan();
    int32_t collect();
};

int32_t Parser::frame()
{
    // 8 = length field 2, precision 1, height 2, width 2 and component count 1, which covers the
    // reads up to nf. The 3 bytes per component are checked once nf is known.
    int32_t r = openSegment(8);
    if (r != JPGMsg_Ok) return r;
    int32_t precision = s[pos++];
    int32_t height = int32_t(word());
    int32_t width = int32_t(word());
    int32_t nf = s[pos++];
    if (precision != 8 || (nf != 1 && nf != 3)) return JPGMsg_NotSupported;
    if (end - pos < uint32_t(3 * nf)) return JPGMsg_DamagedHeader;
    for (int i = 0; i < nf; ++i) {
        pos++;  // identifiers are not kept: components go by their order
        int h = s[pos] >> 4, v = s[pos] & 15;
        int slot = s[pos + 1];
        pos += 2;
        // Factors above 2 are legal JPEG but not handled, hence a different result from the zero
        // factors and bad slots below, which are plain damage.
        if (h > 2 || v > 2) return JPGMsg_NotSupported;
        if (h == 0 || v == 0 || slot > 3) return JPGMsg_DamagedHeader;
        // A single-component scan codes one block per MCU (T.81 A.2.2) whatever the factors.
        job->h[i] = int8_t(nf == 1 ? 1 : h);
        job->v[i] = int8_t(nf == 1 ? 1 : v);
        job->quantSlot[i] = int8_t(slot);
    }
    // The frame's general fields are stored after the component loop has passed, so a refused
    // frame header leaves nf and precision as they were. A height of 0 is let through here because
    // a DNL marker may still supply it; jpgReadJFIFInfo checks it at the end.
    job->precision = precision;
    job->height = height;
    job->width = width;
    job->nf = nf;
    job->frameMarker = 0xC0;
    return JPGMsg_Ok;
}

int32_t Parser::huffman()
{
    int32_t r = openSegment(2);
    if (r != JPGMsg_Ok) return r;
    // One segment may hold several tables back to back, each with its own class and slot byte.
    while (pos < end) {
        // 18 = class and slot byte, 16 counts and at least one value.
        if (end - pos < 18) return JPGMsg_DamagedHeader;
        int classSlot = s[pos++];
        int slot = classSlot & 15;
        int tableClass = classSlot >> 4;
        if (slot > 3 || tableClass > 1) return JPGMsg_DamagedHeader;
        // A reference to the job's pointer, so the allocation below lands in the job itself. Byte
        // 0x11 selects ac[1], 0x00 selects dc[0].
        JPGHuffTable*& table = tableClass == 0 ? job->dc[slot] : job->ac[slot];
        jpgFree(job->fastTables);  // built from the tables as they were
        job->fastTables = nullptr;
        if (!table) table = static_cast<JPGHuffTable*>(jpgAllocateRetry(sizeof(JPGHuffTable)));
        if (!table) return JPGMsg_Memory;
        // A slot defined again reuses its block, so the earlier counts and values must be cleared
        // first.
        std::memset(table, 0, sizeof(*table));
        int count = 0;
        // Stores the number of codes of length l + 1 and adds it to the total, which is the number
        // of value bytes that follow. The total is checked before the copy because 16 counts of
        // 255 could claim 4080 values.
        for (int l = 0; l < 16; ++l) count += table->counts[l] = s[pos++];
        if (count > 256 || end - pos < uint32_t(count)) return JPGMsg_DamagedHeader;
        table->count = count;
        std::memcpy(table->values, s + pos, size_t(count));
        pos += uint32_t(count);
    }
    return JPGMsg_Ok;
}

int32_t Parser::quantisation()
{
    int32_t r = openSegment(2);
    if (r != JPGMsg_Ok) return r;
    // Each 8-bit table takes 65 bytes, one for the slot and 64 entries. This check lets the loop
    // read whole tables without testing the end again.
    if ((end - pos) % 65 != 0) return JPGMsg_DamagedHeader;
    while (pos < end) {
        int precisionSlot = s[pos++];
        // A high nibble other than 0 announces entries wider than 8 bits.
        if (precisionSlot > 15) return JPGMsg_NotSupported;
        int slot = precisionSlot & 15;
        if (slot > 3) return JPGMsg_DamagedHeader;
        if (!job->quant[slot])
            job->quant[slot] = static_cast<JPGQuantTable*>(jpgAllocateRetry(sizeof(JPGQuantTable), kAllocZeroFill));
        if (!job->quant[slot]) return JPGMsg_Memory;
        // The stream lists the entries in zigzag order; pZz2Org gives the place of entry k in the
        // table. The values are stored as read and are prepared later, in prepareForDecoding.
        for (int k = 0; k < 64; ++k) job->quant[slot]->values[pZz2Org[k]] = s[pos++];
    }
    return JPGMsg_Ok;
}

// JFIF APP0: densities in dots per inch (units 1) or per centimetre (units 2, turned
// into dots per inch); units 0 give only the aspect ratio, so no resolution. An APP0
// of another kind (JFXX and the like) is passed over.
int32_t Parser::app0()
{
    int32_t r = openSegment(2);
    if (r != JPGMsg_Ok) return r;
    // 12 bytes reach from the identifier (5) over version (2), units (1) and both densities (4) to
    // the end of what is read below.
    if (end - pos < 12 || std::memcmp(s + pos, "JFIF\0", 5) != 0) return JPGMsg_Ok;
    const uint8_t units = s[pos + 7];
    uint32_t at = pos + 8;
    const uint32_t x = words.jpgGetWord(s, &at), y = words.jpgGetWord(s, &at);
    if (units == 1) {
        job->xResolution = int32_t(x);
        job->yResolution = int32_t(y);
    } else if (units == 2) {
        // Dots per centimetre times 2.54, rounded to nearest in integers: 118 gives (29972 + 50) /
        // 100 = 300. The 16-bit input keeps the product far below 32 bits.
        job->xResolution = int32_t((x * 254 + 50) / 100);
        job->yResolution = int32_t((y * 254 + 50) / 100);
    }
    // The last of the APP0 and APP14 segments wins: a JFIF segment clears a flag set by an earlier
    // APP14.
    job->adobe = 0;
    return JPGMsg_Ok;
}

int32_t Parser::app14()
{
    int32_t r = openSegment(2);
    if (r != JPGMsg_Ok) return r;
    if (end - pos >= 12) {
        uint32_t at = pos + 10;
        // The word covers bytes 10 and 11 of the segment's content, so both must be 0 for the flag
        // to become 1. A shorter segment leaves the flag alone.
        job->adobe = words.jpgGetWord(s, &at) == 0 ? 1 : 0;
    }
    return JPGMsg_Ok;
}

// Exif APP1: densities from XResolution (282) and YResolution (283) of IFD0. Every
// offset is checked against the segment.
int32_t Parser::exif()
{
    if (pos + 2 > length) return JPGMsg_DamagedHeader;
    uint32_t declared = (uint32_t(s[pos]) << 8) | s[pos + 1];
    if (declared < 2 || uint64_t(pos) + declared > length) {
        JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedHeader);
        return JPGMsg_DamagedHeader;
    }
    end = pos + declared;
    uint32_t id = pos + 2;
    if (end - id < 6 || std::memcmp(s + id, "Exif\0", 5) != 0 || (s[id + 5] != 0 && s[id + 5] != 0xFF)) {
        JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedHeader);
        // APP1 is shared with other kinds of data, so an unknown identifier does not stop parsing.
        // The result is kept and comes back only from an info-only call on a stream without EOI.
        pending = JPGMsg_DamagedHeader;
        return JPGMsg_Ok;
    }
    uint32_t tiff = id + 6;
    // From here on offsets count from the TIFF header, as Exif defines them, and are compared with
    // tiffSize rather than with the stream length.
    uint32_t tiffSize = end - tiff;
    const uint8_t* t = s + tiff;
    bool motorola;
    if (tiffSize >= 8 && std::memcmp(t, "MM\0\x2A", 4) == 0)
        motorola = true;
    else if (tiffSize >= 8 && std::memcmp(t, "II\x2A\0", 4) == 0)
        motorola = false;
    else {
        JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedHeader);
        return JPGMsg_DamagedHeader;
    }
    const JpgTiffWords tw = jpgTiffWords(t, !motorola);
    auto word = [&](uint32_t at) { return tw.word(at); };
    auto dword = [&](uint32_t at) { return tw.dword(at); };
    uint32_t ifd = dword(4);
    // ifd can be any 32-bit value, so the sum needs 64 bits: 0xFFFFFFFE + 2 would wrap to 0 and
    // pass.
    if (uint64_t(ifd) + 2 > tiffSize) return JPGMsg_DamagedHeader;
    uint32_t entries = word(ifd);
    // An IFD is a 2-byte count followed by 12-byte entries; checking them all here lets the loop
    // read without further tests.
    if (uint64_t(ifd) + 2 + 12ull * entries > tiffSize) return JPGMsg_DamagedHeader;
    for (uint32_t e = 0; e < entries; ++e) {
        uint32_t entry = ifd + 2 + 12 * e;
        uint32_t tag = word(entry);
        if (tag != 282 && tag != 283) continue;
        // The last four bytes of an entry hold the offset of its value, here a rational:
        // numerator, then denominator, 8 bytes together.
        uint32_t value = dword(entry + 8);
        if (uint64_t(value) + 8 > tiffSize) return JPGMsg_DamagedHeader;
        uint32_t numerator = dword(value), denominator = dword(value + 4);
        // The quotient is cut, not rounded: 72009/1000 gives 72. A zero denominator yields the
        // numerator instead of a division by zero.
        int32_t density = int32_t(denominator ? numerator / denominator : numerator);
        (tag == 282 ? job->xResolution : job->yResolution) = density;
    }
    return JPGMsg_Ok;
}

// Appends the scan data from pos up to the next restart marker, DNL or EOI (or the end
// of the stream) to the open segment, dropping the 00 of every stuffed FF; leaves pos at
// that marker. A restart marker behind data closes the segment and opens the next.
int32_t Parser::collect()
{
    // Two passes: this loop finds the stopping marker, which bounds the space needed, and the copy
    // loop further down removes the stuffing.
    uint32_t stop = pos;
    int marker = -1;
    while (stop < length) {
        const void* ff = std::memchr(s + stop, 0xFF, length - stop);
        if (!ff) {
            stop = length;
            break;
        }
        stop = uint32_t(static_cast<const uint8_t*>(ff) - s);
        // A lone FF as the last byte of the stream cannot start a marker, so it counts as data.
        if (stop + 1 >= length) {
            stop = length;
            break;
        }
        int next = s[stop + 1];
        if ((next >= 0xD0 && next <= 0xD7) || next == 0xD9 || next == 0xDC) {
            marker = next;
            break;
        }
        // After FF FF only one byte is skipped, since the second FF may begin a marker. A stuffed
        // 00 or an unrelated marker byte is skipped along with its FF.
        stop += (next == 0xFF) ? 1 : 2;
    }

    JPGECS* segment = job->currentSegment;
    uint32_t room = stop - pos;
    // size never exceeds capacity, so the subtraction cannot wrap. room counts the stuffed bytes
    // too, and the copy writes at most one byte per byte read, so the output always fits.
    if (segment->capacity - segment->size < room) {
        uint64_t capacity = uint64_t(segment->size) + room;
        auto* grown = static_cast<uint8_t*>(jpgAllocateRetry(capacity + kEcsPadding));
        if (!grown) {
            JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_Memory);
            return JPGMsg_Memory;
        }
        std::memcpy(grown, segment->data, segment->size);
        jpgFree(segment->data);
        segment->data = grown;
        segment->capacity = uint32_t(capacity);
    }
    uint8_t* out = segment->data + segment->size;
    const uint8_t* in = s + pos;
    const uint8_t* inEnd = s + stop;
    while (in < inEnd) {
        uint8_t b = *in++;
        *out++ = b;
        if (b == 0xFF && in < inEnd) {
            // FF 00 becomes a single FF. In FF FF 00 the first FF is taken back and the second is
            // then handled as a stuffed one, which again leaves one FF.
            if (*in == 0x00) {
                ++in;
            } else if (*in == 0xFF) {
                --out;  // fill byte
            } else {
                *out++ = *in++;  // a stray marker stays in the data
                JPG_LOG_ERROR("Error!!Damaged Jpeg data\n");
            }
        }
    }
    segment->size = uint32_t(out - segment->data);
    // Clears the slack left by the dropped bytes as well as the padding, because the new buffer
    // was not allocated zero-filled. Whatever reads past the data finds zeros.
    std::memset(out, 0, segment->capacity + kEcsPadding - segment->size);
    pos = stop;

    // A restart marker with no data before it keeps the open segment, so no empty segment is
    // closed.
    if (marker >= 0xD0 && marker <= 0xD7 && segment->size > 0) {
        uint32_t pendingLength = segment->size;
        int32_t pendingBits = 0;
        // Trims the closed segment to its size and links an empty node behind it. The restart
        // marker itself is still unread: parseMarkers reads it next and calls collect() again,
        // which fills the new node.
        JPGECS* next = jpgAllocateECS(&job->segmentCount, segment, &pendingLength, &pendingBits,
                                      0, kMiB);
        if (!next) {
            JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_Memory);
            return JPGMsg_Memory;
        }
        job->currentSegment = next;
    }
    return JPGMsg_Ok;
}

int32_t Parser::scan()
{
    int32_t r = openSegment(6);
    if (r != JPGMsg_Ok) return r;
    int32_t ns = s[pos++];
    // Only a single scan holding all of the frame's components is taken; one scan per component is
    // refused.
    if (ns != job->nf) return JPGMsg_NotSupported;
    // Two bytes per component plus the three spectral and approximation bytes: 9 for three
    // components.
    if (end - pos < uint32_t(2 * ns + 3)) return JPGMsg_DamagedHeader;
    for (int i = 0; i < ns; ++i) {
        pos++;  // selectors are not compared with the frame's identifiers
        int dc = s[pos] >> 4, ac = s[pos] & 15;
        pos++;
        if (dc > 3 || ac > 3) return JPGMsg_DamagedHeader;
        job->dcSlot[i] = int8_t(dc);
        job->acSlot[i] = int8_t(ac);
    }
    // A sequential scan covers coefficients 0 to 63 in one go without successive approximation;
    // other values belong to progressive coding.
    if (s[pos] != 0 || s[pos + 1] != 63 || s[pos + 2] != 0) return JPGMsg_NotSupported;
    pos = end;

    // A later scan replaces the data of an earlier one, so the old list is released and the count
    // restarted before the first node is made.
    jpgFreeECS(job->firstSegment);
    job->firstSegment = job->currentSegment = nullptr;
    job->segmentCount = 0;
    // Capacity 0 gives a buffer of padding alone; collect() then allocates what the data needs.
    JPGECS* first = jpgAllocateFirstECS(&job->segmentCount, 0, kMiB);
    if (!first) {
        JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_Memory);
        return JPGMsg_Memory;
    }
    job->firstSegment = job->currentSegment = first;
    return collect();
}

// Slots come from two places, quantSlot from the frame and the others from the scan, and tables
// may be defined in between, so their presence can be judged only after parsing.
bool componentsHaveTables(const JPGJob& job)
{
    for (int c = 0; c < job.nf; ++c) {
        int q = job.quantSlot[c], d = job.dcSlot[c], a = job.acSlot[c];
        if (q < 0 || q > 3 || d < 0 || d > 3 || a < 0 || a > 3) return false;
        if (!job.quant[q] || !job.dc[d] || !job.ac[a]) return false;
    }
    return true;
}

int32_t prepareForDecoding(JPGJob* job)
{
    // jpgAllocateFirstECS makes a node before any data is read, so a single node of size 0 means
    // that the scan was empty.
    if (!job->firstSegment || (job->segmentCount == 1 && job->firstSegment->size == 0) ||
        !componentsHaveTables(*job)) {
        JPG_LOG_ERROR("Error!!Damaged Jpeg header data. MSGOut: %d\n", JPGMsg_DamagedHeader);
        return JPGMsg_DamagedHeader;
    }
    for (int c = 0; c < job->nf; ++c) {
        // How often a component's samples repeat to fill the MCU. With factors 2, 1, 1 the MCU is
        // 16 wide, so the first component gets 1 and the others 2.
        job->hUp[c] = int8_t((job->mcuWidth / 8) / job->h[c]);
        job->vUp[c] = int8_t((job->mcuHeight / 8) / job->v[c]);
    }
    // Only the slots that hold a table are prepared.
    for (int slot = 0; slot < 4; ++slot) {
        if (job->quant[slot]) jpgBuildQuantTb(0, job->quant[slot], 12);
        if (job->dc[slot] && jpgBuildHuffTb(job->dc[slot]) != JPGMsg_Ok) return JPGMsg_DamagedHeader;
        if (job->ac[slot] && jpgBuildHuffTb(job->ac[slot]) != JPGMsg_Ok) return JPGMsg_DamagedHeader;
    }
    // On failure from here or above, the tables and segments already made stay attached to the
    // job, which still owns them.
    job->zeroPosition = static_cast<uint8_t*>(jpgAllocateRetry(256));
    if (!job->zeroPosition) {
        JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_Memory, 256);
        return JPGMsg_Memory;
    }
    jpgBuildZeroPositionTable(0, job->zeroPosition);
    job->currentSegment = job->firstSegment;
    job->currentSegmentIndex = 0;
    return JPGMsg_Ok;
}

// Reads one marker per turn until EOI, the end of the stream or the first error. Scan data is
// consumed inside the scan and restart cases, so the marker search does not run over it.
int32_t parseMarkers(Parser& p)
{
    while (p.pos < p.length) {
        int32_t tag = jpgReadJpegTag(p.s, &p.pos, p.length);
        if (tag == -1) {
            JPG_LOG_ERROR("Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedHeader);
            return JPGMsg_DamagedHeader;
        }
        int32_t r = JPGMsg_Ok;
        switch (tag) {
        case 0x00: case 0x01: case 0xD8:
            break;
        case 0xC0:
            r = p.frame();
            break;
        case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
        case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
            r = JPGMsg_NotSupported;
            break;
        case 0xC4:
            r = p.huffman();
            break;
        case 0xDB:
            r = p.quantisation();
            break;
        case 0xDD:
            r = p.openSegment(4);
            if (r == JPGMsg_Ok) p.job->restartInterval = int32_t(p.word());
            break;
        // DNL carries the height found after the scan and overrides the one from the frame header.
        // collect() stops at this marker so that it is seen here.
        case 0xDC:
            r = p.openSegment(4);
            if (r == JPGMsg_Ok) p.job->height = int32_t(p.word());
            break;
        case 0xE0:
            r = p.app0();
            break;
        case 0xE1:
            r = p.exif();
            break;
        case 0xEE:
            r = p.app14();
            break;
        case 0xDA:
            r = p.scan();
            // `continue` is needed: the line after the switch would set pos back to the end of the
            // scan header, in front of the data just read.
            if (r == JPGMsg_Ok) continue;  // collect() left pos at the next marker
            break;
        case 0xD9:
            p.eoi = true;
            return JPGMsg_Ok;
        default:
            if (tag >= 0xD0 && tag <= 0xD7) {
                if (!p.job->currentSegment) break;  // restart marker outside a scan
                r = p.collect();
                if (r == JPGMsg_Ok) continue;
                break;
            }
            r = p.openSegment(2);  // any other segment is passed over by its length
            break;
        }
        if (r != JPGMsg_Ok) {
            if (r == JPGMsg_DamagedHeader)
                JPG_LOG_ERROR("Error!!Damaged Jpeg header data. MSGOut: %d\n", r);
            else
                JPG_LOG_ERROR("Error!!MSGOut: %d\n", r);
            return r;
        }
        // These markers have no segment, so end still belongs to an earlier one; jumping there
        // would send pos back and repeat old data.
        if (tag != 0x00 && tag != 0x01 && tag != 0xD8 && !(tag >= 0xD0 && tag <= 0xD7)) p.pos = p.end;
    }
    return JPGMsg_Ok;
}

}  // namespace

int32_t jpgReadJFIFInfo(JPGJob* job, const uint8_t* stream, uint32_t length, int32_t infoOnly)
{
    JPG_LOG_INNER("In\n");
    if (!job || !stream || length == 0) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    Parser p{job, stream, length, 0, 0, JPGMsg_Ok, false};
    int32_t failure = parseMarkers(p);
    if (failure != JPGMsg_Ok) return failure;
    // Checked after the whole parse because DNL may set the height late. In a cleared job, nf and
    // precision are still 0 if no frame header was found.
    if (job->nf < 1 || job->precision < 8 || job->width <= 0 || job->height <= 0) {
        JPG_LOG_ERROR("Error!!Damaged Jpeg header data. MSGOut: %d\n", JPGMsg_DamagedHeader);
        return JPGMsg_DamagedHeader;
    }
    int maxH = 1, maxV = 1;
    for (int c = 0; c < job->nf; ++c) {
        if (job->h[c] > maxH) maxH = job->h[c];
        if (job->v[c] > maxV) maxV = job->v[c];
    }
    // The MCU spans the largest factor in each direction: 2x2, 1x1, 1x1 gives 16 x 16.
    // prepareForDecoding needs both sizes, so they are set before it runs.
    job->mcuWidth = 8 * maxH;
    job->mcuHeight = 8 * maxV;
    // An info-only call still reads the whole stream, scan data included, but builds no decoding
    // tables and does not require any.
    if (infoOnly) return p.eoi ? JPGMsg_Ok : p.pending;
    return prepareForDecoding(job);
}
