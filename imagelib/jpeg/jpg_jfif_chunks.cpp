// The collected data never move: the header is written into the 1024-byte reserve right
// in front of them. Bare data get a whole baseline header (T.81 Annex B syntax, the
// Annex K tables); data with a header of their own keep it without its application and
// comment segments, with the page height and restart interval patched.
#include "imagelib/jpeg/jpg_jfif_chunks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "imagelib/jpeg/jpg_strip_coding.h"
#include "imagelib/jpeg/jpg_tables.h"

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSOI = 0xD8, kEOI = 0xD9, kSOF0 = 0xC0, kDHT = 0xC4, kSOS = 0xDA, kDQT = 0xDB,
                        kDRI = 0xDD, kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP14 = 0xEE, kCOM = 0xFE, kRST0 = 0xD0;
constexpr int kAllocAttempts = 99;
constexpr long long kIntLimit = 0x7FFFFFFFLL;

// Header bytes assembled front to back before they go into the reserve; what would not
// fit the reserve is not written, and marks the header as failed.
struct HeaderBytes {
    unsigned char b[kJfifReserve];
    int n = 0;
    bool blOverflow = false;
    bool Room(int len)
    {
        if (len < 0 || n + len > kJfifReserve) blOverflow = true;
        return !blOverflow;
    }
    void Byte(int v)
    {
        if (Room(1)) b[n++] = static_cast<unsigned char>(v);
    }
    void Word(int v) { Byte((v >> 8) & 0xFF), Byte(v & 0xFF); }
    void Bytes(const void* p, int len)
    {
        if (Room(len)) std::memcpy(b + n, p, len), n += len;
    }
};

void PutWord(unsigned char* p, int v)
{
    p[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(v & 0xFF);
}

unsigned char* AllocateWithRetry(size_t size)
{
    for (int i = 0; i < kAllocAttempts; ++i) {
        if (void* p = std::malloc(size)) return static_cast<unsigned char*>(p);
        usleep(10);
    }
    return nullptr;
}

bool EndsWithEOI(const unsigned char* p, int n) { return n >= 2 && p[n - 2] == kMarker && p[n - 1] == kEOI; }

bool StartsWithSOI(const unsigned char* p, int n)
{
    return n > 3 && p[0] == kMarker && p[1] == kSOI && p[2] == kMarker;
}

// Length up to (and with blKeep, including) the chunk's EOI in its last bytes; the whole
// chunk when there is none.
int CutAtEOI(const JfifDialect& d, const unsigned char* p, int n, bool blKeep)
{
    int at = -1;
    for (int i = std::max(0, n - d.endSearch); i + 1 < n; ++i) {
        if (p[i] != kMarker || p[i + 1] != kEOI) continue;
        at = i;
        if (!d.lastEndMarker) break;
    }
    if (at < 0) return n;
    return blKeep ? at + 2 : at;
}

int SamplingIndex(const JfifDialect& d, int nCode)
{
    for (int i = 0; i < 4; ++i)
        if (d.samplingCodes[i] == nCode) return i;
    return -1;
}

// Size of the first buffer of a page: enough for the page at a rough compression ratio.
long long FirstBufferSize(const _JFIF& r, int n)
{
    if (n == 0) return n + 0x600000LL;
    long long f = 8;
    if (r.nWidth > 0) {
        const int h = (r.nHeight >= 32 && r.nHeight <= 65535) ? r.nHeight : 2048;
        f = static_cast<long long>((r.nWidth + 7) / 8) * ((h + 7) / 8) / 135000 + 1;
    }
    return std::max(static_cast<long long>(n) * f + 0x200000LL, 0x400000LL);
}

// Makes room for n more bytes (plus the reserve and an end marker). false: no memory.
bool EnsureRoom(_JFIF* r, int n)
{
    const long long need = static_cast<long long>(n) + std::max(r->nJFIFSize, kJfifReserve) + 2;
    if (!r->in.pJFIFMem) {
        const long long size = std::max(FirstBufferSize(*r, n), need + 1);
        if (size > kIntLimit) return false;
        r->in.pJFIFMem = AllocateWithRetry(static_cast<size_t>(size));
        if (!r->in.pJFIFMem) return false;
        r->nJFIFMemSize = static_cast<int>(size);
        r->pJFIF = r->in.pJFIFMem;
    }
    if (need < r->nJFIFMemSize) return true;
    const long long grown = r->nJFIFMemSize + std::max(need - r->nJFIFMemSize + 0x100002LL, 0x200000LL);
    if (grown > kIntLimit) return false;
    unsigned char* p = AllocateWithRetry(static_cast<size_t>(grown));
    if (!p) return false;
    std::memcpy(p, r->in.pJFIFMem, r->nJFIFSize);
    std::free(r->in.pJFIFMem);
    r->in.pJFIFMem = r->pJFIF = p;
    r->nJFIFMemSize = static_cast<int>(grown);
    return true;
}

void ReadFrameHeader(_JFIF* r, const JfifDialect& d, const unsigned char* s, int nFieldPos)
{
    r->nBitPerPixel = s[9] * s[4];
    if (r->nBitPerPixel == 24) {
        static const unsigned char kFactors[4] = {0x11, 0x21, 0x12, 0x22};
        for (int k = 0; k < 4; ++k)
            if (s[11] == kFactors[k]) r->nSampling = d.samplingCodes[k];
    }
    r->nWidth = (s[7] << 8) | s[8];
    r->nHeightStrip = (s[5] << 8) | s[6];
    if (!JfifRestartSet(*r, d)) r->nHeight = r->nHeightStrip;
    r->in.nHeightPos = nFieldPos;
}

// Walks the header of a first chunk and copies what stays to dst (SOI dropped); returns
// the bytes copied, never more than the chunk. Segments that run past the chunk end the
// walk, and the rest is copied as it is.
int CopyCarriedHeader(_JFIF* r, const JfifDialect& d, const unsigned char* p, int n, unsigned char* dst, int dstPos)
{
    int i = 2, out = 0;
    const int scanEnd = d.headerScanLimit > 0 ? std::min(n, 2 + d.headerScanLimit) : n;
    while (i + 1 < scanEnd) {
        if (p[i] != kMarker) break;
        const unsigned char m = p[i + 1];
        if (m == 0x00) {  // a stuffed pair is passed over
            dst[out++] = p[i++];
            dst[out++] = p[i++];
            continue;
        }
        if (i + 3 >= n) break;
        const int len = (p[i + 2] << 8) | p[i + 3];
        if (len < 2 || i + 2 + len > n) break;
        if (m == kAPP0 || m == kAPP1 || m == kAPP14 || m == kCOM) {
            if (m == kAPP14) r->nAdobe = 1;
            i += 2 + len;
            continue;
        }
        if (m == kSOF0 && len >= 11) ReadFrameHeader(r, d, p + i, dstPos + out + 5);
        else if (m == kDRI && len >= 4) r->in.nDRINumPos = dstPos + out + 4;
        std::memmove(dst + out, p + i, 2 + len);
        out += 2 + len;
        i += 2 + len;
        if (m == kSOS) break;
    }
    std::memmove(dst + out, p + i, n - i);
    return out + (n - i);
}

// A field position the collector recorded, still inside the collected data.
bool FieldInside(const _JFIF& r, int nPos) { return nPos >= kJfifReserve && nPos + 2 <= r.nJFIFSize; }

// End of the SOS segment of the header segments from p[i] on (stuffed pairs passed over,
// as the first chunk's header is kept), or -1 when there is none; the frame's height
// goes to *pLines.
int HeaderEnd(const unsigned char* p, int n, int i, int* pLines)
{
    while (i + 3 < n && p[i] == kMarker) {
        const unsigned char m = p[i + 1];
        if (m == 0x00) {
            i += 2;
            continue;
        }
        const int len = (p[i + 2] << 8) | p[i + 3];
        if (len < 2 || i + 2 + len > n) return -1;
        if (m == kSOF0 && len >= 7) *pLines = (p[i + 5] << 8) | p[i + 6];
        i += 2 + len;
        if (m == kSOS) return i;
    }
    return -1;
}

// The coding of the page's header, as the first chunk left it behind the reserve.
bool PageCoding(const _JFIF& r, JpegStripCoding* coding)
{
    const unsigned char* mem = r.in.pJFIFMem;
    int lines = 0;
    const int end = HeaderEnd(mem, r.nJFIFSize, kJfifReserve, &lines);
    if (end < 0) return false;
    std::vector<uint8_t> header = {kMarker, kSOI};
    header.insert(header.end(), mem + kJfifReserve, mem + end);
    return jpgReadStripCoding(header.data(), uint32_t(header.size()), coding) == JPGMsg_Ok;
}

// Start of the entropy-coded data of a later chunk with a header, or -1 when they would
// not decode under the page's header as under their own. They join as one more restart
// interval of a page whose header came with its first chunk: the same coding, no restart
// interval in either header (its markers would run into the page's), the page's chunks
// so far whole strips of whole MCU rows, and the chunk no taller than a strip. The
// frame's height field counts the lines joined until finishing writes the page's.
int LaterChunkData(_JFIF* r, const JfifDialect& d, const unsigned char* p, int n)
{
    int lines = -1;
    const int start = HeaderEnd(p, n, 2, &lines);
    if (start < 0 || lines < 1 || !r->in.nHasHeader || !JfifRestartSet(*r, d) || !FieldInside(*r, r->in.nHeightPos))
        return -1;
    JpegStripCoding page, chunk;
    if (!PageCoding(*r, &page) || jpgReadStripCoding(p, uint32_t(start), &chunk) != JPGMsg_Ok) return -1;
    if (chunk.decoding != page.decoding || chunk.restartInterval != 0 || page.restartInterval != 0) return -1;
    unsigned char* field = r->in.pJFIFMem + r->in.nHeightPos;
    const long long joined = (field[0] << 8) | field[1];
    const long long strip = r->nHeightStrip;
    if (strip < 1 || page.mcuHeight < 1 || strip % page.mcuHeight != 0 || lines > strip ||
        joined != strip * r->in.nRSTCount || joined + lines > 65535)
        return -1;
    PutWord(field, static_cast<int>(joined + lines));
    r->nHeight = static_cast<int>(std::max<long long>(r->nHeight, joined + lines));
    return start;
}

// Appends prepared bytes; the stream's end marker becomes a restart marker between
// restart intervals, or goes.
void AppendChunk(_JFIF* r, const JfifDialect& d, const unsigned char* p, int n)
{
    unsigned char* mem = r->in.pJFIFMem;
    const bool blRestart = JfifRestartSet(*r, d);
    if (r->nJFIFSize > kJfifReserve && EndsWithEOI(mem, r->nJFIFSize)) {
        if (r->in.nRSTCount > 0 && blRestart)
            mem[r->nJFIFSize - 1] = static_cast<unsigned char>(kRST0 + (r->in.nRSTCount - 1) % 8);
        else
            r->nJFIFSize -= 2;
    }
    std::memmove(mem + r->nJFIFSize, p, n);
    r->nJFIFSize += n;
    if (!EndsWithEOI(mem, r->nJFIFSize)) {
        mem[r->nJFIFSize++] = kMarker;
        mem[r->nJFIFSize++] = kEOI;
    }
    if (blRestart) ++r->in.nRSTCount;
}

// The record as the collector left it: a stream inside its buffer, not yet finished.
bool Collecting(const _JFIF& r)
{
    if (!r.in.pJFIFMem) return r.nJFIFSize == 0;
    return r.pJFIF == r.in.pJFIFMem && r.nJFIFSize >= 0 && r.nJFIFSize <= r.nJFIFMemSize && r.nJFIFMemSize > 0;
}

// nDRI replaced by the strip's MCU count when the strip height is known. Returns kOk, or
// the count's failure that finishing is to report.
JfifStatus RecomputeDRI(_JFIF* r, const JfifDialect& d)
{
    if (r->nHeightStrip < 1) return JfifStatus::kOk;
    int nCount = 0;
    const JfifStatus s = JfifStripMcuCount(d, r->nSampling, r->nBitPerPixel, r->nWidth, r->nHeightStrip, &nCount);
    if (s == JfifStatus::kOk && nCount > 0) r->nDRI = nCount;
    return s;
}

void PutFrontSegments(const _JFIF& r, const JfifDialect& d, HeaderBytes& h)
{
    h.Byte(kMarker), h.Byte(kSOI);
    if (r.nAdobe != 1) {
        h.Byte(kMarker), h.Byte(kAPP0), h.Word(0x10);
        h.Bytes("JFIF", 5);
        h.Byte(1), h.Byte(0), h.Byte(1);
        h.Word(r.nResolutionX), h.Word(r.nResolutionY);
        h.Byte(0), h.Byte(0);
    } else {
        h.Byte(kMarker), h.Byte(kAPP14), h.Word(0x0E);
        h.Bytes("Adobe", 5);
        for (int i = 0; i < 7; ++i) h.Byte(0);
    }
    h.Byte(kMarker), h.Byte(kCOM), h.Word(d.commentLength + 2);
    h.Bytes(d.comment, d.commentLength);
}

void PutQuantTable(const _JFIF& r, HeaderBytes& h, int id, const unsigned char* table)
{
    h.Byte(kMarker), h.Byte(kDQT), h.Word(0x43), h.Byte(id);
    for (int k = 0; k < 64; ++k) h.Byte(r.nZigzagTables ? table[k] : table[pZz2Org[k]]);
}

// Figure B.5 DHT segments of the Annex K tables, luminance then chrominance.
void PutHuffmanTables(HeaderBytes& h, bool blChroma)
{
    static JPGHuffTable dc[2], ac[2];
    static bool blLoaded = [] {
        JPGHuffTable* pdc[2] = {&dc[0], &dc[1]};
        JPGHuffTable* pac[2] = {&ac[0], &ac[1]};
        return jpgInitBaselineDCTHuffmanTb(pdc, pac) == JPGMsg_Ok;
    }();
    (void)blLoaded;
    for (int id = 0; id < (blChroma ? 2 : 1); ++id) {
        for (int cls = 0; cls < 2; ++cls) {
            const JPGHuffTable& t = cls == 0 ? dc[id] : ac[id];
            h.Byte(kMarker), h.Byte(kDHT), h.Word(2 + 1 + 16 + t.count);
            h.Byte((cls << 4) | id);
            h.Bytes(t.counts, 16);
            h.Bytes(t.values, t.count);
        }
    }
}

// Places the header bytes right before the data and makes pJFIF the stream's start.
JfifStatus PlaceHeader(_JFIF* r, const HeaderBytes& h)
{
    if (h.blOverflow) return JfifStatus::kWrongParameter;
    unsigned char* start = r->in.pJFIFMem + kJfifReserve - h.n;
    std::memcpy(start, h.b, h.n);
    r->pJFIF = start;
    r->nJFIFSize = r->nJFIFSize - kJfifReserve + h.n;
    return JfifStatus::kOk;
}

JfifStatus FinishJbig(_JFIF* r, const JfifDialect& d)
{
    if (JfifRestartSet(*r, d)) return JfifStatus::kNotSupported;
    r->nJFIFSize -= 2;
    // ITU-T T.82 BIH: DL, D, P, fill, XD, YD, L0 = 128, MX, MY, order, options.
    HeaderBytes h;
    const unsigned char kHead[4] = {0x00, 0x00, 0x01, 0x00};
    h.Bytes(kHead, 4);
    for (int v : {r->nWidth, r->nHeight}) {
        h.Word(static_cast<int>(static_cast<unsigned>(v) >> 16));
        h.Word(v & 0xFFFF);
    }
    const unsigned char kTail[8] = {0x00, 0x00, 0x00, 0x80, 0x10, 0x00, 0x00, 0x40};
    h.Bytes(kTail, 8);
    return PlaceHeader(r, h);
}

JfifStatus FinishBare(_JFIF* r, const JfifDialect& d)
{
    if (r->nBitPerPixel == 1 && d.jbig) return FinishJbig(r, d);
    const bool blColour = r->nBitPerPixel == 24;
    const int nSampling = SamplingIndex(d, r->nSampling);
    // Colour needs both tables: the frame names slot 1 for its chroma components.
    if ((r->nBitPerPixel != 8 && !blColour) || !r->pLumaTable || (blColour && (nSampling < 0 || !r->pChromaTable)))
        return JfifStatus::kWrongParameter;
    JfifStatus result = JfifStatus::kOk;
    const bool blRestart = JfifRestartSet(*r, d);
    if (blRestart) {
        result = RecomputeDRI(r, d);
        if (result != JfifStatus::kOk && r->nDRI < 0) return result;
    }
    HeaderBytes h;
    PutFrontSegments(*r, d, h);
    PutQuantTable(*r, h, 0, r->pLumaTable);
    if (blColour) PutQuantTable(*r, h, 1, r->pChromaTable);
    h.Byte(kMarker), h.Byte(kSOF0);
    if (blColour) {
        static const unsigned char kFactors[4] = {0x11, 0x21, 0x12, 0x22};
        h.Word(0x11), h.Byte(8), h.Word(r->nHeight), h.Word(r->nWidth), h.Byte(3);
        h.Byte(1), h.Byte(kFactors[nSampling]), h.Byte(0);
        h.Byte(2), h.Byte(0x11), h.Byte(1);
        h.Byte(3), h.Byte(0x11), h.Byte(1);
    } else {
        h.Word(0x0B), h.Byte(8), h.Word(r->nHeight), h.Word(r->nWidth), h.Byte(1);
        h.Byte(1), h.Byte(0x11), h.Byte(0);
    }
    PutHuffmanTables(h, blColour);
    if (blRestart) h.Byte(kMarker), h.Byte(kDRI), h.Word(4), h.Word(r->nDRI);
    if (blColour) {
        const unsigned char kScan[] = {kMarker, kSOS, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
                                       0x11,    0x03, 0x11, 0x00, 0x3F, 0x00};
        h.Bytes(kScan, sizeof kScan);
    } else {
        const unsigned char kScan[] = {kMarker, kSOS, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
        h.Bytes(kScan, sizeof kScan);
    }
    const JfifStatus placed = PlaceHeader(r, h);
    return placed != JfifStatus::kOk ? placed : result;
}

JfifStatus FinishWithCarriedHeader(_JFIF* r, const JfifDialect& d)
{
    unsigned char* mem = r->in.pJFIFMem;
    if (r->nHeight > 0 && FieldInside(*r, r->in.nHeightPos)) PutWord(mem + r->in.nHeightPos, r->nHeight);
    JfifStatus result = JfifStatus::kOk;
    HeaderBytes h;
    PutFrontSegments(*r, d, h);
    if (JfifRestartSet(*r, d) && r->in.nRSTCount > 1) {
        if (!FieldInside(*r, r->in.nDRINumPos)) {
            result = RecomputeDRI(r, d);
            if (result != JfifStatus::kOk && r->nDRI < 0) return result;
            h.Byte(kMarker), h.Byte(kDRI), h.Word(4), h.Word(r->nDRI);
        } else {
            const int nCarried = (mem[r->in.nDRINumPos] << 8) | mem[r->in.nDRINumPos + 1];
            if (nCarried == 0) {
                result = RecomputeDRI(r, d);
                if (result != JfifStatus::kOk && r->nDRI < 0) return result;
            }
            PutWord(mem + r->in.nDRINumPos, r->nDRI);
        }
    }
    const JfifStatus placed = PlaceHeader(r, h);
    return placed != JfifStatus::kOk ? placed : result;
}

}  // namespace

bool JfifRestartSet(const _JFIF& r, const JfifDialect& d) { return r.nDRI > 0 || (d.negativeRestartSet && r.nDRI < 0); }

JfifStatus JfifAddChunk(_JFIF* r, const JfifDialect& d, const unsigned char* p, int n)
{
    if (!Collecting(*r)) return JfifStatus::kWrongSequence;
    if (!EnsureRoom(r, n)) return JfifStatus::kLowMemory;
    if (n == 0) return JfifStatus::kOk;
    if (r->nJFIFSize == 0) {
        r->nJFIFSize = kJfifReserve;
        std::memset(r->in.pJFIFMem, 0, kJfifReserve);
        if (StartsWithSOI(p, n)) {
            r->in.nHasHeader = 1;
            const int len = CutAtEOI(d, p, n, true);
            // Prepared in place behind the reserve; it only shrinks, so AppendChunk's
            // move stays inside the room made above.
            unsigned char* dst = r->in.pJFIFMem + kJfifReserve;
            const int kept = CopyCarriedHeader(r, d, p, len, dst, kJfifReserve);
            AppendChunk(r, d, dst, kept);
            return JfifStatus::kOk;
        }
        AppendChunk(r, d, p, n);
        return JfifStatus::kOk;
    }
    if (StartsWithSOI(p, n)) {
        const int end = CutAtEOI(d, p, n, false);
        const int start = LaterChunkData(r, d, p, end);
        if (start < 0) return JfifStatus::kOtherCoding;
        AppendChunk(r, d, p + start, end - start);
        return JfifStatus::kOk;
    }
    AppendChunk(r, d, p, n);
    return JfifStatus::kOk;
}

JfifStatus JfifFinish(_JFIF* r, const JfifDialect& d)
{
    if (!Collecting(*r) || !r->in.pJFIFMem || r->nJFIFSize < kJfifReserve) return JfifStatus::kWrongSequence;
    return r->in.nHasHeader ? FinishWithCarriedHeader(r, d) : FinishBare(r, d);
}

JfifStatus JfifStripMcuCount(const JfifDialect& d, int nSampling, int nBits, int nWidth, int nStrip, int* pCount)
{
    if (!pCount) return JfifStatus::kWrongParameter;
    *pCount = 0;
    if (nBits == 1) return JfifStatus::kNotSupported;
    int nMcuWidth = 8, nMcuHeight = 8;
    if (nBits == 24) {
        switch (SamplingIndex(d, nSampling)) {
        case 0: break;
        case 1: nMcuWidth = 16; break;
        case 2: nMcuHeight = 16; break;
        case 3: nMcuWidth = nMcuHeight = 16; break;
        default: nMcuWidth = 0;
        }
    } else if (nBits != 8) {
        nMcuWidth = 0;
    }
    const int nStripMultiple = d.stripInMcuRows ? nMcuHeight : 16;
    if (nMcuWidth == 0 || nWidth <= 0 || nStrip <= 0 || nStrip % nStripMultiple != 0) return JfifStatus::kWrongParameter;
    const long long count = static_cast<long long>((nWidth + nMcuWidth - 1) / nMcuWidth) * ((nStrip + nMcuHeight - 1) / nMcuHeight);
    *pCount = static_cast<int>(std::min(count, kIntLimit));
    return count > 65535 ? JfifStatus::kBadMcuCount : JfifStatus::kOk;
}

void JfifRelease(_JFIF* r)
{
    if (!r) return;
    std::free(r->in.pJFIFMem);
    std::memset(r, 0, sizeof *r);
}
