// This file collects a page's JPEG pieces in one growing buffer and, on the final call,
// writes the stream's header into the 1024-byte reserve in front of the data, so that
// the collected data never move. Bare data get a whole baseline header (T.81 Annex B
// syntax, the Annex K tables); data with the scanner's own header keep that header
// without its application and comment segments, with the page height and restart
// interval patched.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "driver/pipeline/jpeg/jfif_trace.h"
#include "driver/pipeline/jpeg/jfif_writer.h"
#include "imagelib/jpeg/jpg_tables.h"

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSOI = 0xD8, kEOI = 0xD9, kSOF0 = 0xC0, kDHT = 0xC4, kSOS = 0xDA, kDQT = 0xDB,
                        kDRI = 0xDD, kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP14 = 0xEE, kCOM = 0xFE, kRST0 = 0xD0;
constexpr int kEndSearch = 256;     // the EOI of a piece lies in its last bytes
constexpr int kHeaderScan = 1020;   // bytes of the scanner's header looked at after SOI
constexpr int kAllocAttempts = 99;

// 66 bytes: the COM segment's length 0x44 counts them and its two length bytes.
constexpr char kWriterText[] = "Pelvox scanner driver, JFIF writer for device JPEG data, v1.0.0   ";
static_assert(sizeof(kWriterText) - 1 == 66, "the identification text is 66 bytes");

// Header bytes assembled front to back before they go into the reserve.
struct HeaderBytes {
    unsigned char b[kJfifReserve];
    int n = 0;
    void Byte(int v) { b[n++] = static_cast<unsigned char>(v); }
    void Word(int v) { PutWordBuffer(static_cast<unsigned short>(v), b + n), n += 2; }
    void Bytes(const void* p, int len) { std::memcpy(b + n, p, len), n += len; }
};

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

// Length up to (and with bKeep, including) the first FF D9 in the last 256 bytes.
int CutAtEOI(const unsigned char* p, int n, bool bKeep)
{
    for (int i = std::max(0, n - kEndSearch); i + 1 < n; ++i)
        if (p[i] == kMarker && p[i + 1] == kEOI) return bKeep ? i + 2 : i;
    return n;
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
        if (size > 0x7FFFFFFFLL) return false;
        r->in.pJFIFMem = AllocateWithRetry(static_cast<size_t>(size));
        if (!r->in.pJFIFMem) return false;
        r->nJFIFMemSize = static_cast<int>(size);
        r->pJFIF = r->in.pJFIFMem;
    }
    if (need < r->nJFIFMemSize) return true;
    const long long grown = r->nJFIFMemSize + std::max(need - r->nJFIFMemSize + 0x100002LL, 0x200000LL);
    if (grown > 0x7FFFFFFFLL) return false;
    unsigned char* p = AllocateWithRetry(static_cast<size_t>(grown));
    if (!p) return false;
    std::memcpy(p, r->in.pJFIFMem, r->nJFIFSize);
    std::free(r->in.pJFIFMem);
    r->in.pJFIFMem = r->pJFIF = p;
    r->nJFIFMemSize = static_cast<int>(grown);
    return true;
}

// Walks the scanner's header of a first piece and copies what stays to dst (SOI
// dropped); returns the bytes copied. Segments that run past the piece end the walk,
// and the rest is copied as it is.
int CopyScannerHeader(_JFIF* r, const unsigned char* p, int n, unsigned char* dst, int dstPos)
{
    int i = 2, out = 0;
    const int scanEnd = std::min(n, 2 + kHeaderScan);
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
        if (m == kSOF0 && len >= 11) {
            const unsigned char* s = p + i;
            r->nBitPerPixel = s[9] * s[4];
            if (r->nBitPerPixel == 24) {
                switch (s[11]) {
                case 0x11: r->nSampling = 0; break;
                case 0x21: r->nSampling = 1; break;
                case 0x12: r->nSampling = 2; break;
                case 0x22: r->nSampling = 3; break;
                default: break;
                }
            }
            r->nWidth = (s[7] << 8) | s[8];
            r->nHeightStrip = (s[5] << 8) | s[6];
            if (r->nDRI == 0) r->nHeight = r->nHeightStrip;
            r->in.nHeightPos = dstPos + out + 5;
        } else if (m == kDRI && len >= 4) {
            r->in.nDRINumPos = dstPos + out + 4;
        }
        std::memcpy(dst + out, p + i, 2 + len);
        out += 2 + len;
        i += 2 + len;
        if (m == kSOS) break;
    }
    std::memcpy(dst + out, p + i, n - i);
    return out + (n - i);
}

// Start of the entropy-coded data of a later piece with a header (behind its SOS
// segment), or -1 when it has none; a SOF0 on the way may raise the page height.
int SkipLaterHeader(_JFIF* r, const unsigned char* p, int n)
{
    int i = 2;
    while (i + 3 < n && p[i] == kMarker) {
        const unsigned char m = p[i + 1];
        const int len = (p[i + 2] << 8) | p[i + 3];
        if (len < 2 || i + 2 + len > n) return -1;
        if (m == kSOF0 && len >= 7) {
            const int h = r->nHeightStrip * r->in.nRSTCount + ((p[i + 5] << 8) | p[i + 6]);
            r->nHeight = std::max(r->nHeight, h);
        }
        i += 2 + len;
        if (m == kSOS) return i;
    }
    return -1;
}

// Appends prepared bytes; the stream's end marker becomes a restart marker between
// restart intervals, or goes.
void AppendPiece(_JFIF* r, const unsigned char* p, int n)
{
    unsigned char* mem = r->in.pJFIFMem;
    if (r->nJFIFSize > kJfifReserve && EndsWithEOI(mem, r->nJFIFSize)) {
        if (r->in.nRSTCount > 0 && r->nDRI != 0)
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
    if (r->nDRI != 0) ++r->in.nRSTCount;
}

int PrepareBuffer(_JFIF* r)
{
    if (EnsureRoom(r, 0)) return QVJFIF_OK;
    JFIF_TRACE("Error!! Low memory!");
    return QVJFIF_LOW_MEMORY;
}

int AddPiece(_JFIF* r, const unsigned char* p, int n)
{
    if (!EnsureRoom(r, n)) {
        JFIF_TRACE("Error!! Low memory!");
        return QVJFIF_LOW_MEMORY;
    }
    if (r->nJFIFSize == 0) {
        r->nJFIFSize = kJfifReserve;
        std::memset(r->in.pJFIFMem, 0, kJfifReserve);
        if (StartsWithSOI(p, n)) {
            r->in.nHasHeader = 1;
            const int len = CutAtEOI(p, n, true);
            // Prepared in place behind the reserve; it only shrinks, so AppendPiece's
            // move stays inside the room made above.
            unsigned char* dst = r->in.pJFIFMem + kJfifReserve;
            const int kept = CopyScannerHeader(r, p, len, dst, kJfifReserve);
            AppendPiece(r, dst, kept);
            return QVJFIF_OK;
        }
        AppendPiece(r, p, n);
        return QVJFIF_OK;
    }
    if (StartsWithSOI(p, n)) {
        const int end = CutAtEOI(p, n, false);
        const int start = SkipLaterHeader(r, p, end);
        if (start >= 0) {
            AppendPiece(r, p + start, end - start);
            return QVJFIF_OK;
        }
    }
    AppendPiece(r, p, n);
    return QVJFIF_OK;
}

// nDRI replaced by the strip's MCU count when the strip height is known. Returns 1, or
// the QVJFIFGetDRI failure that the final call is to report.
int RecomputeDRI(_JFIF* r)
{
    if (r->nHeightStrip < 1) return QVJFIF_OK;
    int nCount = 0;
    const int result = QVJFIFGetDRI(r->nSampling, r->nBitPerPixel, r->nWidth, r->nHeightStrip, &nCount);
    if (result == QVJFIF_OK && nCount > 0) r->nDRI = nCount;
    return result;
}

void PutFrontSegments(const _JFIF& r, HeaderBytes& h)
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
    h.Byte(kMarker), h.Byte(kCOM), h.Word(0x44);
    h.Bytes(kWriterText, 66);
}

void PutQuantTable(const _JFIF& r, HeaderBytes& h, int id, const unsigned char* table)
{
    h.Byte(kMarker), h.Byte(kDQT), h.Word(0x43), h.Byte(id);
    for (int k = 0; k < 64; ++k) h.Byte(r.nZigzagTables ? table[k] : table[pZz2Org[k]]);
}

// Figure B.5 DHT segments of the Annex K tables, luminance then chrominance.
void PutHuffmanTables(HeaderBytes& h, bool bChroma)
{
    static JPGHuffTable dc[2], ac[2];
    static bool blLoaded = [] {
        JPGHuffTable* pdc[2] = {&dc[0], &dc[1]};
        JPGHuffTable* pac[2] = {&ac[0], &ac[1]};
        return jpgInitBaselineDCTHuffmanTb(pdc, pac) == JPGMsg_Ok;
    }();
    (void)blLoaded;
    for (int id = 0; id < (bChroma ? 2 : 1); ++id) {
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
void PlaceHeader(_JFIF* r, const HeaderBytes& h, int dataStart)
{
    unsigned char* start = r->in.pJFIFMem + dataStart - h.n;
    std::memcpy(start, h.b, h.n);
    r->pJFIF = start;
    r->nJFIFSize = r->nJFIFSize - dataStart + h.n;
}

int FinishJbig(_JFIF* r)
{
    if (r->nDRI != 0) {
        JFIF_TRACE("Error!! Function not support!");
        return QVJFIF_NOT_SUPPORTED;
    }
    r->nJFIFSize -= 2;
    // ITU-T T.82 BIH: DL, D, P, fill, XD, YD, L0 = 128, MX, MY, order, options.
    HeaderBytes h;
    const unsigned char kHead[4] = {0x00, 0x00, 0x01, 0x00};
    h.Bytes(kHead, 4);
    for (int v : {r->nWidth, r->nHeight}) {
        h.Word(static_cast<unsigned>(v) >> 16);
        h.Word(v & 0xFFFF);
    }
    const unsigned char kTail[8] = {0x00, 0x00, 0x00, 0x80, 0x10, 0x00, 0x00, 0x40};
    h.Bytes(kTail, 8);
    PlaceHeader(r, h, kJfifReserve);
    return QVJFIF_OK;
}

int FinishBare(_JFIF* r)
{
    if (r->nBitPerPixel == 1) return FinishJbig(r);
    const bool blColour = r->nBitPerPixel == 24;
    if ((r->nBitPerPixel != 8 && !blColour) || !r->pLumaTable || (blColour && (r->nSampling < 0 || r->nSampling > 3))) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    int result = QVJFIF_OK;
    if (r->nDRI != 0) {
        result = RecomputeDRI(r);
        if (result != QVJFIF_OK && r->nDRI < 0) return result;
    }
    HeaderBytes h;
    PutFrontSegments(*r, h);
    PutQuantTable(*r, h, 0, r->pLumaTable);
    if (blColour && r->pChromaTable) PutQuantTable(*r, h, 1, r->pChromaTable);
    h.Byte(kMarker), h.Byte(kSOF0);
    if (blColour) {
        static const unsigned char kSampling[4] = {0x11, 0x21, 0x12, 0x22};
        h.Word(0x11), h.Byte(8), h.Word(r->nHeight), h.Word(r->nWidth), h.Byte(3);
        h.Byte(1), h.Byte(kSampling[r->nSampling]), h.Byte(0);
        h.Byte(2), h.Byte(0x11), h.Byte(1);
        h.Byte(3), h.Byte(0x11), h.Byte(1);
    } else {
        h.Word(0x0B), h.Byte(8), h.Word(r->nHeight), h.Word(r->nWidth), h.Byte(1);
        h.Byte(1), h.Byte(0x11), h.Byte(0);
    }
    PutHuffmanTables(h, blColour);
    if (r->nDRI != 0) h.Byte(kMarker), h.Byte(kDRI), h.Word(4), h.Word(r->nDRI);
    if (blColour) {
        const unsigned char kScan[] = {kMarker, kSOS, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
                                       0x11,    0x03, 0x11, 0x00, 0x3F, 0x00};
        h.Bytes(kScan, sizeof kScan);
    } else {
        const unsigned char kScan[] = {kMarker, kSOS, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
        h.Bytes(kScan, sizeof kScan);
    }
    PlaceHeader(r, h, kJfifReserve);
    return result;
}

int FinishWithScannerHeader(_JFIF* r)
{
    unsigned char* mem = r->in.pJFIFMem;
    if (r->nHeight > 0 && r->in.nHeightPos > 0) PutWordBuffer(static_cast<unsigned short>(r->nHeight), mem + r->in.nHeightPos);
    int result = QVJFIF_OK;
    HeaderBytes h;
    PutFrontSegments(*r, h);
    if (r->nDRI != 0 && r->in.nRSTCount > 1) {
        if (r->in.nDRINumPos < 1) {
            result = RecomputeDRI(r);
            if (result != QVJFIF_OK && r->nDRI < 0) return result;
            h.Byte(kMarker), h.Byte(kDRI), h.Word(4), h.Word(r->nDRI);
        } else {
            const int nScanner = (mem[r->in.nDRINumPos] << 8) | mem[r->in.nDRINumPos + 1];
            if (nScanner == 0) {
                result = RecomputeDRI(r);
                if (result != QVJFIF_OK && r->nDRI < 0) return result;
            }
            PutWordBuffer(static_cast<unsigned short>(r->nDRI), mem + r->in.nDRINumPos);
        }
    }
    PlaceHeader(r, h, kJfifReserve);
    return result;
}

}  // namespace

int QVJFIFWrite(_JFIF* pJFIF, unsigned char* pECSData, int nECSDataSize, int nDoWriteHeader)
{
    JFIF_TRACE("In");
    if (!pJFIF || nDoWriteHeader < 0 || nECSDataSize < 0 || (nECSDataSize > 0 && !pECSData)) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    JFIF_TRACE("In: nECSDataSize=%d, nDoWriteHeader=%d", nECSDataSize, nDoWriteHeader);
    JFIF_TRACE("In: pJFIF->nJFIFSize=%d", pJFIF->nJFIFSize);
    JFIF_TRACE("In: pJFIF->in.nRSTCount=%d", pJFIF->in.nRSTCount);
    if (nDoWriteHeader && pJFIF->nJFIFSize == 0 && nECSDataSize == 0) {
        JFIF_TRACE("Error!! Wrong calling sequence.");
        return QVJFIF_WRONG_SEQUENCE;
    }
    if (pJFIF->nWidth > 65535 || pJFIF->nHeight > 65535 || pJFIF->nHeight < 0) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    if (static_cast<long long>(pJFIF->nDRI) + 1 > 65536) {
        JFIF_TRACE("Error!! Invalid MCU count number.");
        return QVJFIF_BAD_MCU_COUNT;
    }
    if (nECSDataSize > 0 || !pJFIF->in.pJFIFMem) {
        const int result = nECSDataSize > 0 ? AddPiece(pJFIF, pECSData, nECSDataSize) : PrepareBuffer(pJFIF);
        if (result != QVJFIF_OK) return result;
    }
    if (nDoWriteHeader == 0) return QVJFIF_OK;

    if (pJFIF->nJFIFSize < kJfifReserve) {
        JFIF_TRACE("Error!! Wrong calling sequence.");
        return QVJFIF_WRONG_SEQUENCE;
    }
    const int result = pJFIF->in.nHasHeader ? FinishWithScannerHeader(pJFIF) : FinishBare(pJFIF);
    JFIF_TRACE("Out: pJFIF->nJFIFSize=%d", pJFIF->nJFIFSize);
    JFIF_TRACE("Out: MSGOut: %d", result);
    return result;
}

void QVJFIFFree(_JFIF* pJFIF)
{
    if (!pJFIF) return;
    std::free(pJFIF->in.pJFIFMem);
    std::memset(pJFIF, 0, sizeof *pJFIF);
}
