// Page acquisition (see page_acquisition.h).
//
// The page buffer holds exactly one page: it is sized from the scan parameter on the
// job's first page, cleared for every page, and filled by the image call-back from
// its start. The front end's thread touches it only after the end of the page has
// been handed over, when the driver's delivery thread is done with it.
#include "backend/acquisition/page_acquisition.h"

#include <cstdlib>
#include <cstring>

#include "backend/acquisition/gamma_tables.h"
#include "backend/acquisition/image_callback.h"
#include "backend/acquisition/lineart_conversion.h"
#include "backend/acquisition/min_max.h"
#include "backend/acquisition/older_page_acquisition.h"
#include "backend/acquisition/resolution_change.h"
#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/binding/record_logging.h"
#include "backend/options/option_handlers.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/scan_parameter.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

// Runs a scan job page by page, with the QV calls or the older ones as g_bNewQvApi says.
// StartScanJob settles the options and opens the job; AcquirePage is then called once for each
// image to send. It starts and receives a new page only when bRemainOutputMode is 0, and otherwise
// makes the next owed output from the page still in the buffer. On the QV path the pixels arrive
// through the GetXferImage call-back while GetDataFromScanner waits, so the transfer fields of the
// scanner record are read and reset under g_Mutex.
unsigned g_uWarmUpRetryMicroseconds = 1000000;

namespace {

constexpr long kWarmingUp = -2009;
// Added to the buffer size of a JPEG job, on top of the bytes of the uncompressed page.
constexpr uint32_t kJpegSlack = 4096;

SANE_Status QvStatus(long result)
{
    int64_t code = result;
    return GetSaneStatus(ERR_TYPE_NEWAPI, &code);
}

int Failed(SANE_Status* status, SANE_Status value)
{
    *status = value;
    DBG(2, "<=SetParameterAndStartScan(), status = %s\n", get_error_string(value));
    return 0;
}

bool IsFeeder(int source)
{
    return source == QV_ADF || source == QV_ADF_REAR || source == QV_ADF_DUPLEX;
}

// Bytes of the page described by info, never more than the buffer holds.
uint32_t PageBytes(const Qorvane_Scanner* s, const Image_Info& info)
{
    // The product is taken in 64 bits, as two 32-bit factors could wrap and pass for a small page.
    const uint64_t bytes = uint64_t{info.Height} * info.BytesPerLine;
    return bytes < s->driver_buffer.dwBufferSize ? static_cast<uint32_t>(bytes)
                                                 : s->driver_buffer.dwBufferSize;
}

long StartScan()
{
    DBG(3, "=>QVStartScan()\n");
    // A missing start call has to be a failure: reported as success, it would leave
    // GetDataFromScanner waiting for a page that never comes. StopScan does the reverse and
    // returns 0, since without the call there is nothing to stop.
    const long rc = g_QvApi.QVStartScan ? g_QvApi.QVStartScan(kCallerId, &g_HDevice, GetXferImage, 0)
                                        : kXferFailure;
    DBG(3, "<=QVStartScan(), ret = %ld\n", rc);
    return rc;
}

long StopScan(long cancel)
{
    DBG(3, "=>QVStopScan()\n");
    const long rc = g_QvApi.QVStopScan ? g_QvApi.QVStopScan(kCallerId, &g_HDevice, cancel) : 0;
    DBG(3, "<=QVStopScan(), ret = %ld\n", rc);
    return rc;
}

// Runs a step of the page start again, one pause apart, while the scanner answers that it
// is warming up: at most kMaxParameterSends runs, fewer when the scan call is cancelled.
template <typename Step>
long WhileWarmingUp(Step step)
{
    long rc = 0;
    for (int send = 1; send <= kMaxParameterSends; ++send) {
        rc = step();
        // A cancel during the pause also leaves the loop with rc still at kWarmingUp, so callers
        // must ask ScanCallCancelled before they map the result. The last run is not followed by a
        // pause.
        if (rc != kWarmingUp || send == kMaxParameterSends ||
            !PauseUnlessCancelled(g_uWarmUpRetryMicroseconds))
            break;
    }
    return rc;
}

long SendParameter(SCANPARAMETER_VER200* p)
{
    if (!g_QvApi.QVSetParameter)
        return 0;
    return WhileWarmingUp([p] {
        DBG(3, "=>QVSetParameter()\n");
        const long rc = g_QvApi.QVSetParameter(kCallerId, &g_HDevice, p);
        DBG(3, "<=QVSetParameter(), ret = %ld\n", rc);
        return rc;
    });
}

long SendGammaTables(const uint8_t sentGamma[4][256])
{
    if (!g_QvApi.QVSetGamma)
        return 0;
    // Tables 1 to 3 are sent and table 0 is not. The first non-zero result stops the loop and
    // becomes the page's failure.
    for (int k = 1; k <= 3; ++k) {
        DBG(3, "=>QVSetGamma()\n");
        const long rc = g_QvApi.QVSetGamma(kCallerId, &g_HDevice, const_cast<BYTE*>(sentGamma[k]),
                                           256, 8, k, 0);
        DBG(3, "<=QVSetGamma(), ret = %ld\n", rc);
        if (rc != 0)
            return rc;
    }
    return 0;
}

void SettleCacheMode(Qorvane_Scanner* s)
{
    auto& cache = s->adv_setting.CacheMode;
    // All three are cleared first, so that at most one limit is in force and nothing survives from
    // an earlier job. Zero stands for no limit in PageLimitReached.
    cache.ImageCount = cache.PageNumber = cache.MemorySize = 0;
    const SANE_Word value = s->val[OPT_CACHE_MODE_SETTING_2].w;
    const bool useDefault = s->val[OPT_CACHE_MODE_SETTING_1].w != 0;
    // The default switch matters in modes 0 and 2 only; mode 1 takes the value whatever the switch
    // says.
    if (cache.Mode == 0 && !useDefault)
        cache.ImageCount = value;
    else if (cache.Mode == 1)
        cache.PageNumber = value;
    else if (cache.Mode == 2 && !useDefault)
        cache.MemorySize = value;
    DBG(3, "Cache Mode = %d\n", cache.Mode);
    DBG(3, "ImageCount = %u\n", cache.ImageCount);
    DBG(3, "PageNumber = %u\n", cache.PageNumber);
    DBG(3, "MemorySize = %u\n", cache.MemorySize);
}

// The page-count limits of a job: the asked number of pages in cache mode 0, and one
// page for a preview.
bool PageLimitReached(const Qorvane_Scanner* s)
{
    const auto& cache = s->adv_setting.CacheMode;
    // page_mode_count starts at 1 and grows with each image handed on, so it is the number of the
    // next image. With ImageCount 3 it is 4 after the third image, and 3 < 4 ends the job. A page
    // sent both gray and as lineart counts twice.
    if (IsFeeder(s->source_mode) && cache.Mode == 0 && cache.ImageCount != 0 &&
        cache.ImageCount < s->page_mode_count)
        return true;
    // The first preview image finds the count at 1 and passes; the next request finds 2 and is
    // refused.
    return s->val[OPT_PREVIEW].w && s->page_mode_count > 1;
}

// Which side the page in hand is, from the job's second page on.
void DecideSide(Qorvane_Scanner* s)
{
    // Page 0 keeps the side StartScanJob chose. In duplex the flag flips, giving front for page 0,
    // rear for page 1 and front for page 2, so this must run exactly once for each new page.
    if (s->page > 0) {
        if (s->source_mode == QV_ADF_REAR)
            s->bFrontScan = 0;
        else if (s->source_mode == QV_ADF_DUPLEX)
            s->bFrontScan = !s->bFrontScan;
        else
            s->bFrontScan = 1;
    }
    DBG(3, "!! s->page = %d, s->bFrontScan = %d\n", s->page, s->bFrontScan);
}

// Outputs the new page still owes, by side: bits 0, 1, 2 lineart, gray, colour.
uint8_t OutputsOfSide(const Qorvane_Scanner* s)
{
    const uint8_t m = s->adv_setting.Multistream;
    // Each output has a pair of bits in Multistream, the front's at 0, 2 and 4 and the rear's one
    // above. For 0x0D (bits 0, 2 and 3) the front owes lineart and gray, result 3, and the rear
    // owes gray alone, result 2.
    const int shift = s->bFrontScan ? 0 : 1;
    DBG(3, s->bFrontScan ? "!! Front Scan\n" : "!! Rear Scan\n");
    return static_cast<uint8_t>(((m >> shift) & 1) | (((m >> (2 + shift)) & 1) << 1) |
                                (((m >> (4 + shift)) & 1) << 2));
}

// A page scanned at the scanner's minimum resolution is brought to the asked one.
SANE_Status ChangeResolution(Qorvane_Scanner* s, Image_Info* info)
{
    if (info->Resolution == s->nRealRes)
        return SANE_STATUS_GOOD;
    BUFFER& b = s->driver_buffer;
    DBG(3, "temp buffer size = %u\n", b.dwDataSize);
    // The copy is needed because the page buffer is both source and destination of the change. At
    // least one byte is asked for, as malloc(0) may return null and would look like a lack of
    // memory.
    auto* copy = static_cast<uint8_t*>(std::malloc(b.dwDataSize ? b.dwDataSize : 1));
    if (!copy)
        return SANE_STATUS_NO_MEM;
    std::memcpy(copy, b.pBuffer, b.dwDataSize);
    const SANE_Status st =
        AlterImageResolution(copy, b.dwDataSize, b.pBuffer, b.dwBufferSize, info, s->nRealRes);
    std::free(copy);
    if (st != SANE_STATUS_GOOD)
        return st;
    // info now holds the new geometry, so the data size has to be worked out again from it.
    b.pData = b.pBuffer;
    b.dwDataSize = PageBytes(s, *info);
    return SANE_STATUS_GOOD;
}

SANE_Status StartQvJob()
{
    // A driver without a job call is taken to need none, and the job counts as started.
    if (!g_QvApi.QVStartJob)
        return SANE_STATUS_GOOD;
    DBG(3, "=>QVStartJob()\n");
    const long rc = g_QvApi.QVStartJob(kCallerId, &g_HDevice);
    DBG(3, "<=QVStartJob(), ret = %ld\n", rc);
    return rc != 0 ? QvStatus(rc) : SANE_STATUS_GOOD;
}

uint8_t OutputBit(uint16_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 0x01;
    case 8: return 0x02;
    case 24: return 0x04;
    // An unknown depth clears nothing in AcquirePage's mask of owed outputs.
    default: return 0;
    }
}

}  // namespace

SANE_Status ComputeSaneParameters(Qorvane_Scanner* s)
{
    SANE_Parameters& p = s->params;
    const int res = s->val[OPT_RESOLUTION].w;
    // The same pixels as the scan request (BuildNewScanParameter) asks for.
    const auto px = [s, res](int option) {
        return MicronsToPixels(AreaMicrons(s->val[option].w), res);
    };
    const long tlx = px(OPT_TL_X), tly = px(OPT_TL_Y), brx = px(OPT_BR_X), bry = px(OPT_BR_Y);
    const int bound = get_pixel_boundary(s);
    // Corners that coincide or are swapped give 0 instead of a negative size.
    p.lines = bry > tly ? static_cast<SANE_Int>(bry - tly) : 0;
    // The width is cut down to a multiple of the boundary: with a boundary of 8, 2481 pixels
    // become 2480. The lineart case below divides by 8 and is exact only for such multiples.
    p.pixels_per_line = brx > tlx ? static_cast<SANE_Int>((brx - tlx) / bound * bound) : 0;
    switch (s->c_mode) {
    case QV_THRESHOLDED:
        p.format = SANE_FRAME_GRAY;
        p.depth = 1;
        p.bytes_per_line = p.pixels_per_line / 8;
        break;
    case QV_GRAYSCALE:
        p.format = SANE_FRAME_GRAY;
        p.depth = 8;
        p.bytes_per_line = p.pixels_per_line;
        break;
    case QV_TRUECOLOR:
        p.format = SANE_FRAME_RGB;
        p.depth = 8;
        p.bytes_per_line = 3 * p.pixels_per_line;
        break;
    default:
        DBG(1, "sane_get_parameters : Invalid Mode = %d\n", s->c_mode);
        return SANE_STATUS_INVAL;
    }
    p.last_frame = SANE_TRUE;
    // This is the starting value; UpdateSaneParameter replaces it with the real geometry of each
    // page, while params keeps the computed one.
    s->params_after_ip = p;
    return SANE_STATUS_GOOD;
}

int AllocDriverBuffer(Qorvane_Scanner* s, uint64_t size, SANE_Status* status)
{
    // The old buffer goes first, so two pages' worth of memory are not held at once. Resetting the
    // whole record means a failure below leaves a null pointer and size 0, not a pointer to freed
    // memory.
    std::free(s->driver_buffer.pBuffer);
    s->driver_buffer = BUFFER{};
    if (size > kLargestPageBytes)
        DBG(1, "AllocDriverBuffer: a page of %llu bytes is more than a page buffer holds (%llu)\n",
            static_cast<unsigned long long>(size), static_cast<unsigned long long>(kLargestPageBytes));
    // The upper limit also protects the cast to the 32-bit dwBufferSize further down.
    if (size == 0 || size > kLargestPageBytes) {
        *status = SANE_STATUS_NO_MEM;
        return 0;
    }
    auto* p = static_cast<uint8_t*>(std::malloc(size));
    if (!p) {
        *status = SANE_STATUS_NO_MEM;
        return 0;
    }
    s->driver_buffer.pBuffer = s->driver_buffer.pData = p;
    s->driver_buffer.dwBufferSize = static_cast<uint32_t>(size);
    *status = SANE_STATUS_GOOD;
    return 1;
}

void InitialImageInfo(const Qorvane_Scanner* s, Image_Info* info)
{
    // Read after SetParameterAndStartScan, which may have rounded PixelNum up in this same record.
    const SCANPARAMETER_VER200& p = s->newScanParam;
    info->Width = p.PixelNum;
    info->Height = p.LineNum;
    info->BytesPerLine = p.BytesPerLine;
    info->BitsPerPixel = p.BitsPerPixel;
    info->Resolution = p.XRes;
}

void UpdateSaneParameter(Qorvane_Scanner* s, const Image_Info& info)
{
    SANE_Parameters& p = s->params_after_ip;
    // SANE has no separate format for lineart: it is a gray frame of depth 1, while gray and
    // colour both have depth 8 per sample.
    p.format = info.BitsPerPixel == 24 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.depth = info.BitsPerPixel == 1 ? 1 : 8;
    p.pixels_per_line = static_cast<SANE_Int>(info.Width);
    p.lines = static_cast<SANE_Int>(info.Height);
    p.bytes_per_line = static_cast<SANE_Int>(info.BytesPerLine);
    p.last_frame = SANE_TRUE;
}

SANE_Status StartScanJob(Qorvane_Scanner* s, uint8_t sentGamma[4][256])
{
    SANE_Status st = ComputeSaneParameters(s);
    if (st != SANE_STATUS_GOOD)
        return st;
    // An option without a string is matched as an empty one.
    s->source_mode = match_source_mode(s->hw, s->val[OPT_SOURCE].s ? s->val[OPT_SOURCE].s : "");
    s->source_mode = GetActualSourceMode(s);
    s->bCenterAlignment = GetActualCenterAlignmentMode(s) ? 1 : 0;
    SettleCacheMode(s);

    s->nRealRes = static_cast<uint16_t>(s->val[OPT_RESOLUTION].w);
    DBG(3, "RealRes = [ %d ]\n", s->nRealRes);
    // Cleared so that a JPEG flag from an earlier job does not carry over when this one cannot use
    // it.
    std::memset(&s->adv_setting.JpegTransferInfo, 0, sizeof s->adv_setting.JpegTransferInfo);
    g_bNewApiSupportJpegScan = ScannerCanDoJpegScan(s);
    if (g_bNewApiSupportJpegScan) {
        s->adv_setting.JpegTransferInfo.JpegScan = 1;
    }
    InitMultiStreamMode(s);

    // Both builders report failure by returning 0 and put the reason in st, which is passed on.
    const int built = g_bNewQvApi ? BuildNewScanParameter(s, &s->newScanParam, s->c_mode, &st)
                                  : BuildScanParameter(s, &s->scanParam, s->c_mode, &st);
    if (!built)
        return st;
    BuildJobGammaTables(s, sentGamma);

    st = g_bNewQvApi ? StartQvJob() : StartOlderScanJob();
    if (st != SANE_STATUS_GOOD)
        return st;
    // Set only after the driver has accepted the job, because this flag says that there is a job
    // to end. A failure further up leaves it untouched.
    s->start_scan_job = SANE_TRUE;
    s->page = 0;
    s->page_mode_count = 1;
    // Nothing owed makes the first AcquirePage start a new page.
    s->bRemainOutputMode = 0;
    s->bFrontScan = s->source_mode == QV_ADF_REAR ? 0 : 1;
    return SANE_STATUS_GOOD;
}

SANE_Status StepToNextPage(Qorvane_Scanner* s)
{
    // Both interfaces come here after stopping a page. The counter moves on even if the result is
    // no further page.
    s->start_scan = SANE_FALSE;
    ++s->page;
    // The flatbed holds one sheet, so a second page is answered with no documents, which ends the
    // job normally.
    if (s->source_mode == QV_NORMAL)
        return SANE_STATUS_NO_DOCS;
    return ScanCallCancelled() ? SANE_STATUS_CANCELLED : SANE_STATUS_GOOD;
}

int SetParameterAndStartScan(Qorvane_Scanner* s, SCANPARAMETER_VER200* p,
                             const uint8_t sentGamma[4][256], SANE_Status* status)
{
    DBG(2, "=>SetParameterAndStartScan()\n");
    if (ScanCallCancelled())
        return Failed(status, SANE_STATUS_CANCELLED);
    // Still set from the page before, which has to be stopped first. When StopScan fails the flag
    // stays set and the page number does not move.
    if (s->start_scan) {
        const long rc = StopScan(0);
        if (rc != 0)
            return Failed(status, QvStatus(rc));
        const SANE_Status next = StepToNextPage(s);
        if (next != SANE_STATUS_GOOD)
            return Failed(status, next);
    }
    // Without a sensor call paper is assumed, and an empty feeder is left for the start call to
    // report.
    if (s->source_mode != QV_NORMAL && g_QvApi.QVSensorStatus) {
        long sensor = 0;
        BYTE feeder = 0;
        DBG(3, "=>QVSensorStatus()\n");
        const long rc = g_QvApi.QVSensorStatus(kCallerId, &g_HDevice, &sensor, &feeder, 0);
        DBG(3, "<=QVSensorStatus(), ret = %ld\n", rc);
        if (rc != 0)
            return Failed(status, QvStatus(rc));
        if (feeder == 0)
            return Failed(status, SANE_STATUS_NO_DOCS);
    }
    // Buffer, parameter and gamma tables are set once and hold for the whole job; later pages go
    // straight to the reset below.
    if (s->page == 0) {
        // Lineart lines must end on a byte: 2481 pixels become 2488. The change is made in the
        // caller's record, so the driver and InitialImageInfo both see the rounded width.
        if (p->BitsPerPixel == 1)
            p->PixelNum = (p->PixelNum + 7) / 8 * 8;
        // For 2480 pixels at 24 bits and 3508 lines this is 7440 * 3508 = 26099520 bytes, formed
        // in 64 bits so that an oversized page is refused and does not wrap.
        uint64_t size = uint64_t{p->PixelNum} * p->BitsPerPixel / 8 * p->LineNum;
        if (s->adv_setting.JpegTransferInfo.JpegScan)
            size += kJpegSlack;
        DBG(3, "Driver buffer size = %lu\n", static_cast<unsigned long>(size));
        if (!AllocDriverBuffer(s, size, status)) {
            DBG(1, "AllocDriverBuffer failed!\n");
            return Failed(status, SANE_STATUS_NO_MEM);
        }
        DBG(3, "----------------scan parameter---------------------\n");
        DBG(3, "---------------------------------------------------\n");
        long rc = SendParameter(p);
        // Asked before rc, because a cancel during the warm-up pause leaves rc at kWarmingUp and
        // would be reported as a device error.
        if (ScanCallCancelled())
            return Failed(status, SANE_STATUS_CANCELLED);
        if (rc != 0) {
            int64_t code = rc;
            return Failed(status, ScanRequestStatus(ERR_TYPE_NEWAPI, &code));
        }
        rc = SendGammaTables(sentGamma);
        if (rc != 0)
            return Failed(status, QvStatus(rc));
    }
    BUFFER& b = s->driver_buffer;
    // This must be finished before StartScan, since the call-back may deliver as soon as the scan
    // runs and would lose what it had stored. The lock is needed because these fields are shared
    // with the delivery thread.
    pthread_mutex_lock(&g_Mutex);
    std::memset(b.pBuffer, 0, b.dwBufferSize);
    b.pData = b.pBuffer;
    s->bXferDone = 0;
    s->lXferStatus = 0;
    s->nJpegRecvSize = 0;
    pthread_mutex_unlock(&g_Mutex);
    // Wakes left from the previous page are dropped here and not later: after the start, this
    // could swallow a wake that belongs to the new page.
    DropStaleWakes();
    if (ScanCallCancelled())
        return Failed(status, SANE_STATUS_CANCELLED);
    // The job's first page starts the scanner's lamp, which may still be warming up.
    const long rc = WhileWarmingUp(StartScan);
    // The pause was cut short by a cancel, which is reported as such and not as a scanner still
    // warming up.
    if (rc == kWarmingUp && ScanCallCancelled())
        return Failed(status, SANE_STATUS_CANCELLED);
    if (rc != 0)
        return Failed(status, ScanStartStatus(rc, s->source_mode == QV_ADF_DUPLEX));
    // Set only after a successful start, so that the next call knows there is a page to stop.
    s->start_scan = SANE_TRUE;
    s->scanning = SANE_TRUE;
    *status = SANE_STATUS_GOOD;
    DBG(2, "<=SetParameterAndStartScan(), status = %s\n", get_error_string(*status));
    return 1;
}

SANE_Status GetDataFromScanner(Qorvane_Scanner* s, Image_Info* info)
{
    (void)info;
    DBG(2, "=>GetDataFromScanner()\n");
    SANE_Status st = SANE_STATUS_GOOD;
    for (;;) {
        // A cancel, even from a signal handler on this very thread, ends the wait.
        if (ScanCallCancelled()) {
            st = SANE_STATUS_CANCELLED;
            break;
        }
        pthread_mutex_lock(&g_Mutex);
        if (!s->bXferDone) {
            // The lock is given up before the wait, so the delivery thread is not shut out while
            // this one sleeps. After a wake the loop tests everything again, which makes a wake
            // without a finished transfer harmless.
            pthread_mutex_unlock(&g_Mutex);
            WaitForWake();
            continue;
        }
        const int64_t code = s->lXferStatus;
        // For anything but the end of the page the flag is taken back, so the next report can be
        // told from this one. After the end of the page it stays set until the next page start
        // resets it.
        if (code != kEndOfPage)
            s->bXferDone = 0;
        if (code == kEndOfPage || code == kEndOfPiece) {
            s->nJpegRecvSize = 0;
            s->lXferStatus = 0;
        }
        // Only the end of the page rewinds pData. After a piece it stays put, so the next piece is
        // not sent back to the start of the buffer.
        if (code == kEndOfPage)
            s->driver_buffer.pData = s->driver_buffer.pBuffer;
        pthread_mutex_unlock(&g_Mutex);

        // A code of 0 reports neither an end nor an error, so the wait goes on.
        if (code == kEndOfPage || code == 0) {
            if (code == 0)
                continue;
            break;
        }
        // What remains is a failure code from the transfer, which ends the page with its mapped
        // status.
        if (code != kEndOfPiece) {
            st = QvStatus(static_cast<long>(code));
            break;
        }
        // One piece of a long page has ended: the next piece goes on after it.
        long rc = StopScan(0);
        if (ScanCallCancelled()) {
            st = SANE_STATUS_CANCELLED;
            break;
        }
        // The next piece is started directly, without the buffer reset of a page start, which
        // would wipe the pieces already received.
        if (rc == 0)
            rc = StartScan();
        if (rc != 0) {
            st = QvStatus(rc);
            break;
        }
    }
    DBG(2, "<=GetDataFromScanner(), status = %s\n", get_error_string(st));
    return st;
}

SANE_Status AcquirePage(Qorvane_Scanner* s, const uint8_t sentGamma[4][256])
{
    // Asked before anything else, so reaching the limit does not draw another sheet from the
    // feeder.
    if (PageLimitReached(s))
        return SANE_STATUS_NO_DOCS;
    Image_Info info{};
    // With a bit still set, the page in the buffer owes another output. A page wanted gray and as
    // lineart starts at 3: the first call sends gray and leaves 2 cleared, so 1 remains; the
    // second converts the same pixels and leaves 0.
    const bool newPage = s->bRemainOutputMode == 0;
    if (newPage) {
        SANE_Status st = SANE_STATUS_GOOD;
        const int started = g_bNewQvApi
                                ? SetParameterAndStartScan(s, &s->newScanParam, sentGamma, &st)
                                : SetOlderParameterAndStartScan(s, sentGamma, &st);
        if (!started)
            return st;
        DBG(3, "[ Page %u ]\n", s->page);
        DBG(3, "======================================\n");
        if (g_bNewQvApi) {
            InitialImageInfo(s, &info);
            st = GetDataFromScanner(s, &info);
        } else {
            InitialOlderImageInfo(s, &info);
            st = GetOlderDataFromScanner(s, info);
        }
        if (st != SANE_STATUS_GOOD)
            return st;
        // The side has to be known before OutputsOfSide reads it further down. raw_info keeps the
        // page as scanned, for the calls that make its further outputs.
        DecideSide(s);
        s->raw_info = info;
        s->driver_buffer.dwDataSize = PageBytes(s, info);
    }
    info = s->raw_info;
    s->window_remain_size = PageBytes(s, info);
    DBG(3, "Scan size = [ %u ]\n", s->window_remain_size);
    LogImageInfo(3, "[original image info]\n", info);
    // For a repeated output the mask is left alone, or the outputs already sent would be owed
    // again.
    if (newPage)
        s->bRemainOutputMode = OutputsOfSide(s);

    SANE_Status st = ChangeResolution(s, &info);
    // Lineart comes after the resolution change, so the threshold works on gray pixels at the
    // asked resolution. It also has to be the last output, as it overwrites the gray page.
    if (st == SANE_STATUS_GOOD)
        st = ConvertImageFormat(s, &info, s->bRemainOutputMode);
    if (st != SANE_STATUS_GOOD)
        return st;
    s->window_remain_size = PageBytes(s, info);
    DBG(3, "Output size = [ %u ]\n", s->window_remain_size);
    LogImageInfo(3, "[final image info]\n", info);
    // The depth actually produced decides which output is struck off: 8 bits clears gray, 1 bit
    // clears lineart.
    s->bRemainOutputMode = static_cast<uint8_t>(s->bRemainOutputMode & ~OutputBit(info.BitsPerPixel));

    // A page without any bytes is refused before its geometry can reach the SANE parameters.
    if (info.Width == 0 || info.Height == 0 || info.BytesPerLine == 0) {
        DBG(1, "Error : Width == 0 || Height == 0 || BytesPerLine == 0\n");
        return SANE_STATUS_INVAL;
    }
    UpdateSaneParameter(s, info);
    DBG(3, s->bFrontScan ? "!! output Front Scan\n" : "!! output Rear Scan\n");
    // Counted only on success, and once for each image, which is what PageLimitReached compares
    // with.
    ++s->page_mode_count;
    return SANE_STATUS_GOOD;
}
