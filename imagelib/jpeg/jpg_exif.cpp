// This file writes and reads the Exif APP1 segment that carries the Software (305) and
// Artist (315) texts, and inserts it into a finished stream behind SOI and APP0/APP14.
// Every offset read from a stream is checked against the segment that holds it.
#include "imagelib/jpeg/jpg_byte_order.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <cstring>

namespace {

constexpr uint32_t kTextMax = 256;

// Counts at most kTextMax bytes, so a text that fills its field without a terminator is not read
// past its end.
uint32_t textLength(const char* text)
{
    return uint32_t(strnlen(text, kTextMax));
}

// A marker segment found by walking the stream segment by segment.
struct Segment {
    uint32_t start;  // its FF
    uint32_t end;    // behind its last byte
    int marker;
};

// Position behind SOI, or 0 when the stream has none.
uint32_t findSoi(const uint8_t* s, uint32_t length)
{
    // Bytes ahead of SOI are passed over. A hit returns at least 2, which leaves 0 free to mean
    // "none".
    for (uint32_t p = 0; p + 1 < length; ++p)
        if (s[p] == 0xFF && s[p + 1] == 0xD8) return p + 2;
    return 0;
}

// Walks the header segments from pos (by their lengths) until one with the wanted
// marker, SOS, EOI or the end. Returns false for a segment that runs past the stream.
bool findSegment(const uint8_t* s, uint32_t length, uint32_t pos, bool (*wanted)(int), Segment& found)
{
    // Marker -1 stays in place when the walk ends without a match, so a true result alone does not
    // mean a segment was found; callers test the marker too.
    found = Segment{0, 0, -1};
    while (pos + 1 < length) {
        if (s[pos] != 0xFF) {
            ++pos;
            continue;
        }
        int marker = s[pos + 1];
        // An FF may be followed by fill FFs; stepping one byte makes the last of them the
        // segment's start.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return true;
        // TEM, RST0 to RST7 and SOI stand alone without a length field, so reading one here would
        // take the next marker for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > length) return false;
        uint32_t declared = (uint32_t(s[pos + 2]) << 8) | s[pos + 3];
        // The declared length counts its own two bytes but not the marker, hence the minimum of 2
        // and the extra 2 in the sum, which is formed in 64 bits so that it cannot wrap.
        if (declared < 2 || uint64_t(pos) + 2 + declared > length) return false;
        if (wanted(marker)) {
            found = Segment{pos, pos + 2 + declared, marker};
            return true;
        }
        pos += 2 + declared;
    }
    return true;
}

bool isApp0OrApp14(int marker)
{
    return marker == 0xE0 || marker == 0xEE;
}

bool isApp1(int marker)
{
    return marker == 0xE1;
}

}  // namespace

// Full size of the segment including its marker; jpgWriteEXIFAPP1 writes exactly this many bytes,
// so the two must change together.
uint32_t jpgEXIFAPP1Size(const EXIFInfo* info)
{
    uint32_t l1 = textLength(info->Software), l2 = textLength(info->Artist);
    uint32_t n = (l1 ? 1 : 0) + (l2 ? 1 : 0);
    // The 22 bytes are the length field (2), "Exif" with two zeros (6), the TIFF header (8), the
    // entry count (2) and the next-IFD offset (4). A Software text of 7 characters alone gives 2 +
    // 22 + 12 + 8 = 44.
    return 2 + 22 + 12 * n + (l1 ? l1 + 1 : 0) + (l2 ? l2 + 1 : 0);
}

// Appends the segment at *pos and moves *pos behind it. The buffer needs jpgEXIFAPP1Size(info)
// free bytes from there, as no capacity is passed in. An empty text gets neither an entry nor a
// value.
int32_t jpgWriteEXIFAPP1(const EXIFInfo* info, uint8_t* buffer, uint32_t* pos)
{
    if (!info || !buffer || !pos) return JPGMsg_WrongParam;
    const char* texts[2] = {info->Software, info->Artist};
    const uint32_t tags[2] = {305, 315};
    uint32_t lengths[2] = {textLength(info->Software), textLength(info->Artist)};
    uint32_t n = (lengths[0] ? 1 : 0) + (lengths[1] ? 1 : 0);
    uint32_t p = *pos;
    const JpgWordSlots mm = jpgWordSlots(false);
    mm.jpgPutWord(0xFFE1, buffer, &p);
    // The length field leaves out the two marker bytes.
    mm.jpgPutWord(jpgEXIFAPP1Size(info) - 2, buffer, &p);
    std::memcpy(buffer + p, "Exif\0\0MM\0\x2A", 10);
    p += 10;
    mm.jpgPutDWord(8, buffer, &p);
    mm.jpgPutWord(n, buffer, &p);
    // With both texts the first value lies at 8 + 2 + 24 + 4 = 38; if Software has 7 characters,
    // its terminator makes 8 bytes and Artist starts at 46.
    uint32_t value = 8 + 2 + 12 * n + 4;  // texts follow the IFD, offsets from "MM"
    for (int i = 0; i < 2; ++i) {
        if (!lengths[i]) continue;
        mm.jpgPutWord(tags[i], buffer, &p);
        mm.jpgPutWord(2, buffer, &p);
        mm.jpgPutDWord(lengths[i] + 1, buffer, &p);
        mm.jpgPutDWord(value, buffer, &p);
        value += lengths[i] + 1;
    }
    mm.jpgPutDWord(0, buffer, &p);
    // The texts must follow in the order of the entries above, because the offsets were handed out
    // in that order.
    for (int i = 0; i < 2; ++i) {
        if (!lengths[i]) continue;
        std::memcpy(buffer + p, texts[i], lengths[i]);
        p += lengths[i];
        buffer[p++] = 0;
    }
    *pos = p;
    return JPGMsg_Ok;
}

// Copies the stream with a new APP1 put in; without pEXIFImageInfo it is copied unchanged. The
// destination must hold the source plus jpgEXIFAPP1Size bytes. Both header checks come before the
// first write, so on an error neither the destination nor *pulJFIFSizeDst has been changed.
int32_t KZJPGWriteEXIFImageInfo(const EXIFInfo* pEXIFImageInfo, const uint8_t* pJFIFSrc,
                                uint32_t ulJFIFSizeSrc, uint8_t* pJFIFDst, uint32_t* pulJFIFSizeDst)
{
    if (ulJFIFSizeSrc == 0 || !pJFIFSrc || !pJFIFDst || !pulJFIFSizeDst) return JPGMsg_WrongParam;
    uint8_t* copy = nullptr;
    // In place, the new segment would overwrite source bytes that are still to be moved, so the
    // source is read from a copy.
    if (pJFIFSrc == pJFIFDst) {
        copy = static_cast<uint8_t*>(jpgAllocateRetry(ulJFIFSizeSrc));
        if (!copy) {
            JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %u\n", JPGMsg_Memory, ulJFIFSizeSrc);
            return JPGMsg_Memory;
        }
        std::memcpy(copy, pJFIFSrc, ulJFIFSizeSrc);
        pJFIFSrc = copy;
    }
    int32_t result = JPGMsg_Ok;
    uint32_t head = findSoi(pJFIFSrc, ulJFIFSizeSrc);
    Segment app{}, old{};
    if (head == 0 || !findSegment(pJFIFSrc, ulJFIFSizeSrc, head, isApp0OrApp14, app)) {
        result = JPGMsg_DamagedHeader;
    } else {
        // Without an APP0 or APP14 the insertion point stays directly behind SOI.
        if (app.marker >= 0) head = app.end;
        // head is where copying the source stops and resume where it starts again; they stay equal
        // when no old APP1 is replaced.
        uint32_t resume = head;
        uint32_t out = 0;
        if (pEXIFImageInfo && !findSegment(pJFIFSrc, ulJFIFSizeSrc, head, isApp1, old)) {
            result = JPGMsg_DamagedHeader;
        } else {
            if (pEXIFImageInfo && old.marker >= 0) resume = old.end;
            std::memmove(pJFIFDst, pJFIFSrc, head);
            out = head;
            if (pEXIFImageInfo) result = jpgWriteEXIFAPP1(pEXIFImageInfo, pJFIFDst, &out);
            if (result == JPGMsg_Ok) {
                std::memmove(pJFIFDst + out, pJFIFSrc + resume, ulJFIFSizeSrc - resume);
                *pulJFIFSizeDst = out + (ulJFIFSizeSrc - resume);
            }
        }
    }
    // Success and damaged headers both come through here, so the copy is released on either route.
    jpgFree(copy);
    if (result != JPGMsg_Ok) JPG_LOG_ERROR("Error!!MSGOut: %d\n", result);
    return result;
}

// A stream without a usable Exif APP1 is no error: the result is JPGMsg_Ok and the fields keep
// what the caller put there, so clear them beforehand to tell the cases apart.
int32_t KZJPGReadEXIFImageInfo(EXIFInfo* pEXIFImageInfo, const uint8_t* pJFIF, uint32_t ulJFIFSize)
{
    if (!pJFIF || !pEXIFImageInfo || ulJFIFSize == 0) return JPGMsg_WrongParam;
    uint32_t head = findSoi(pJFIF, ulJFIFSize);
    if (head == 0) return JPGMsg_DamagedHeader;
    Segment app1{};
    if (!findSegment(pJFIF, ulJFIFSize, head, isApp1, app1) || app1.marker < 0) return JPGMsg_Ok;
    // This difference is the declared length. At least 18 are needed: length field 2, identifier
    // 6, TIFF header 8 and entry count 2. The check also keeps the ten-byte comparisons below
    // inside the segment.
    if (app1.end - app1.start - 2 <= 17) return JPGMsg_Ok;
    const uint8_t* id = pJFIF + app1.start + 4;
    bool motorola = std::memcmp(id, "Exif\0\0MM\0\x2A", 10) == 0;
    if (!motorola && std::memcmp(id, "Exif\0\0II\x2A\0", 10) != 0) return JPGMsg_Ok;

    // From here on every offset is relative to the TIFF header and must stay inside
    // the APP1 segment.
    const uint8_t* t = id + 6;
    const uint32_t tiffSize = app1.end - (app1.start + 10);
    // MM means big-endian words and II little-endian; the flag passed is true for II.
    const JpgTiffWords tw = jpgTiffWords(t, !motorola);
    auto word = [&](uint32_t at) { return tw.word(at); };
    auto dword = [&](uint32_t at) { return tw.dword(at); };
    if (tiffSize < 10) return JPGMsg_DamagedHeader;
    uint32_t entries = word(8);
    for (uint32_t e = 0; e < entries; ++e) {
        // The two-byte count sits at offset 8, so entry 0 starts at 10 and entry 1 at 22.
        uint64_t entry = 10 + 12ull * e;
        if (entry + 12 > tiffSize) return JPGMsg_DamagedHeader;
        uint32_t tag = word(uint32_t(entry));
        if (tag != 305 && tag != 315) continue;
        uint32_t count = dword(uint32_t(entry) + 4);
        uint32_t offset = dword(uint32_t(entry) + 8);
        uint32_t n = count < kTextMax ? count : kTextMax;
        // The sum is taken in 64 bits, as an offset near 2^32 would otherwise wrap and pass. A
        // failure here leaves a text read from an earlier entry in its field.
        if (uint64_t(offset) + n > tiffSize) return JPGMsg_DamagedHeader;
        char* field = tag == 305 ? pEXIFImageInfo->Software : pEXIFImageInfo->Artist;
        // Clearing the whole field first leaves zeros behind a shorter text; if a tag occurs
        // twice, the later entry wins.
        std::memset(field, 0, kTextMax);
        std::memcpy(field, t + offset, n);
    }
    return JPGMsg_Ok;
}
