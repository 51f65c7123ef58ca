// The image call-back (see image_callback.h).
#include "backend/acquisition/image_callback.h"

#include <cstring>
#include <new>

#include "backend/acquisition/qv_image_proc.h"
#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr DWORD kStatusOnlySize = 0xFFFFFFFF;

class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
    ~MutexLock() { pthread_mutex_unlock(m_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t* m_;
};

// Bytes left between pData and the end of the page buffer.
size_t Room(const BUFFER& b)
{
    if (!b.pBuffer || !b.pData || b.pData < b.pBuffer)
        return 0;
    const size_t used = static_cast<size_t>(b.pData - b.pBuffer);
    return used < b.dwBufferSize ? b.dwBufferSize - used : 0;
}

// Appends a delivery; false (nothing copied) when it does not fit.
bool Append(Qorvane_Scanner* s, const BYTE* ptr, DWORD size)
{
    BUFFER& b = s->driver_buffer;
    if (size > Room(b)) {
        DBG(1, "GetXferImage: %u bytes do not fit the page buffer\n", size);
        return false;
    }
    std::memcpy(b.pData, ptr, size);
    b.pData += size;
    s->nJpegRecvSize += size;
    return true;
}

// A JPEG page (or piece) has ended: decode the compressed bytes that start
// nJpegRecvSize bytes before pData and put the raw image in their place.
int64_t DecodeJpegPage(Qorvane_Scanner* s, int64_t status)
{
    void* record = nullptr;
    DBG(3, "=>QVRequestImageInfo()\n");
    const long rc = g_QvApi.QVRequestImageInfo
                        ? g_QvApi.QVRequestImageInfo(kCallerId, &g_HDevice, &record)
                        : kXferFailure;
    DBG(3, "<=QVRequestImageInfo(), ret = %ld\n", rc);
    if (rc != 0)
        return rc;
    IMAGEINFORMATION_VER200 info{};
    if (record) {
        std::memcpy(&info, record, sizeof info);
        if (g_QvApi.QVMemFree)
            g_QvApi.QVMemFree(kCallerId, record);
    }
    DBG(3, "Version=%d, Size=%d, Width=%u, Height=%u, ImageSize=%u, BytesPerLine=%u, "
           "ScanMode=%u, JPEGDRI=%d \n",
        info.Version, info.Size, info.Width, info.Height, info.ImageSize, info.BytesPerLine,
        info.ScanMode, info.JPEGDRI);

    BUFFER& b = s->driver_buffer;
    uint8_t* start = b.pData - s->nJpegRecvSize;
    const size_t room = static_cast<size_t>(b.pBuffer + b.dwBufferSize - start);
    const uint32_t channels = s->newScanParam.BitsPerPixel == 24 ? 3 : 1;
    // The page is the stream the device sent: its header gives the lines where the page
    // values state fewer (the driver frames bare data with the lines the data hold). A stream short of the lines they state lost them, and one the
    // page buffer cannot hold is not decoded: the page fails.
    const JPEGRAWINFO stated{info.Width, info.Height, info.BytesPerLine, s->newScanParam.XRes,
                             s->newScanParam.BitsPerPixel};
    JPEGRAWINFO stream{};
    unsigned long jpegSize = s->nJpegRecvSize;
    int64_t kzStatus = 0;
    const int64_t facts = KZ_JpegDecoder(start, &jpegSize, nullptr, stated, &kzStatus, &stream);
    if (ImageLibCodeToSane(facts) == SANE_STATUS_NO_MEM || ImageLibCodeToSane(kzStatus) == SANE_STATUS_NO_MEM)
        return kXferNoMemory;
    if (facts != 0 || stream.nHeight == 0 || stream.nHeight < info.Height ||
        uint64_t{info.Width} * stream.nHeight * channels > room) {
        DBG(1, "GetXferImage: a stream of %ux%u does not make a page of %u pixels a line in %lu bytes\n",
            stream.nWidth, stream.nHeight, info.Width, static_cast<unsigned long>(room));
        return kXferFailure;
    }
    if (stream.nHeight != info.Height)
        DBG(1, "GetXferImage: the device reported %u lines, its stream holds %u: the page is the stream's\n",
            info.Height, stream.nHeight);
    info.Height = stream.nHeight;
    const JPEGRAWINFO geometry{info.Width, info.Height, info.BytesPerLine,
                               s->newScanParam.XRes, s->newScanParam.BitsPerPixel};
    jpegSize = s->nJpegRecvSize;
    kzStatus = 0;
    void* raw = nullptr;
    JPEGRAWINFO held{};
    DBG(3, "=>KZ_JpegDecoder()\n");
    const int64_t result = KZ_JpegDecoder(start, &jpegSize, &raw, geometry, &kzStatus, &held);
    DBG(3, "<=KZ_JpegDecoder(), status = %ld, %ld\n", static_cast<long>(result),
        static_cast<long>(kzStatus));
    // A damaged stream decodes with result 0 and a page whose lost part is flat: only its
    // status tells, and such a page must not reach the user as a good one.
    if (result != 0 || kzStatus != 0 || !raw) {
        if (raw)
            KZ_FreeMemory(raw);
        return ImageLibCodeToSane(result) == SANE_STATUS_NO_MEM || ImageLibCodeToSane(kzStatus) == SANE_STATUS_NO_MEM
                   ? kXferNoMemory
                   : kXferFailure;
    }
    // The decoder sized its buffer by the stream: a page the device reports taller, wider
    // or in more colours than the stream holds is not there to copy.
    const uint64_t decoded = uint64_t{info.Width} * info.Height * channels;
    const bool agrees = held.nWidth == info.Width && held.nHeight == info.Height &&
                        held.nBPP == 8 * channels &&
                        decoded <= uint64_t{held.nJPEGBytesPerLine} * held.nHeight;
    const bool fits = decoded <= room;
    if (!agrees) {
        DBG(1, "GetXferImage: the stream holds %ux%u at %u bits, the device reported %ux%u at %u\n",
            held.nWidth, held.nHeight, held.nBPP, info.Width, info.Height, 8 * channels);
    } else if (fits) {
        std::memcpy(start, raw, decoded);
        b.pData = start + decoded;
    } else {
        DBG(1, "GetXferImage: decoded page of %lu bytes does not fit the page buffer\n",
            static_cast<unsigned long>(decoded));
    }
    DBG(3, "=>KZ_FreeMemory()\n");
    const int64_t freed = KZ_FreeMemory(raw);
    DBG(3, "<=KZ_FreeMemory(), status = %ld\n", static_cast<long>(freed));
    return agrees && fits && freed == 0 ? status : kXferFailure;
}

int64_t StoreDelivery(Qorvane_Scanner* s, const BYTE* ptr, DWORD size, long lines, int64_t status)
{
    const bool hasData = ptr && size != 0 && size != kStatusOnlySize;
    const bool jpeg = s->adv_setting.JpegTransferInfo.JpegScan != 0;
    if (!jpeg) {
        s->lXferStatus = hasData && !Append(s, ptr, size) ? kXferFailure : status;
    } else if (lines == -1 && (hasData || status == 0)) {
        // A piece of compressed data: the page goes on. A status alone (the driver's
        // failure, which comes with lines -1 too) ends it below.
        if (hasData && !Append(s, ptr, size))
            s->lXferStatus = kXferFailure;
    } else if (status != kEndOfPage && status != kEndOfPiece) {
        s->lXferStatus = status;
    } else if (hasData && !Append(s, ptr, size)) {
        s->lXferStatus = kXferFailure;
    } else {
        s->lXferStatus = DecodeJpegPage(s, status);
    }
    return s->lXferStatus;
}

int64_t GuardedDelivery(Qorvane_Scanner* s, const BYTE* ptr, DWORD size, long lines, int64_t status)
{
    try {
        return StoreDelivery(s, ptr, size, lines, status);
    } catch (const std::bad_alloc&) {
        s->lXferStatus = kXferNoMemory;
    } catch (...) {
        s->lXferStatus = kXferFailure;
    }
    return s->lXferStatus;
}

}  // namespace

int64_t DeliveryStatus(const STATUSLIST_VER200* pStatusList)
{
    if (!pStatusList)
        return 0;
    int64_t status = 0;
    for (int i = 0; i < 6; ++i) {
        const int64_t code = pStatusList->Status[i];
        if (code == 0)
            break;
        status = code;
    }
    // The scanner closed the page with its end-of-scan mark (a page the driver
    // reports whole, the job going on): the page ends as at an end of page.
    return status == kEndOfScan ? kEndOfPage : status;
}

long GetXferImage(DWORD APID, void* HDevice, BYTE* ptr, DWORD size, long lines, long pixels,
                  STATUSLIST_VER200* pStatusList)
{
    (void)APID;
    (void)HDevice;
    DBG(3, "=>GetXferImage()\n");
    const int64_t status = DeliveryStatus(pStatusList);
    DBG(3, "status = %ld, size = %u, lines = %ld, pixels = %ld\n", static_cast<long>(status),
        size, lines, pixels);
    MutexLock lock(&g_Mutex);
    Qorvane_Scanner* s = g_pCurrentScanner;
    if (!s)
        return 2;  // nobody to take the page: cancel the job
    // A page that has failed keeps its failure until sane_start has seen it. No exception
    // goes back into the driver's thread: a step that ran out of memory fails the page.
    const bool failed = s->lXferStatus == kXferFailure || s->lXferStatus == kXferNoMemory;
    const int64_t stored = failed ? s->lXferStatus : GuardedDelivery(s, ptr, size, lines, status);
    DBG(3, "<=GetXferImage(), status = %ld, size = %u, lines = %ld, pixels = %ld\n",
        static_cast<long>(stored), size, lines, pixels);
    s->bXferDone = 1;
    WakeScanCall();
    return static_cast<long>(stored);
}
