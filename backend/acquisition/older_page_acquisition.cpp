// Page acquisition through the older interface (see older_page_acquisition.h).
//
// Every older call answers non-zero for success; a failure's code is asked of the
// driver (GetLastStatusCode) by the status mapping.
#include "backend/acquisition/older_page_acquisition.h"

#include <algorithm>
#include <cstring>

#include "backend/acquisition/page_acquisition.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Runs a scan job through the older driver calls, on the calling thread. StartOlderScanJob opens
// the job; then each page goes through SetOlderParameterAndStartScan, which stops the previous
// page and starts the next, and GetOlderDataFromScanner, which fills the page buffer;
// EndOlderScanJob closes whatever is still open. The steps share the scanner record: page 0
// triggers the one-time buffer and settings work, start_scan says that a page is open at the
// driver, and start_scan_job says the same of the job.
constexpr int64_t kOlderBusy = -2000;
constexpr int64_t kOlderWarmingUp = 2009;
constexpr uint32_t kReadPieceBytes = 10485760;

SANE_Status OlderStatus()
{
    // The code starts at 0 and carries no result of its own; the mapping asks the driver for the
    // last one. Call this straight after the failed call, before another one can replace that
    // code.
    int64_t code = 0;
    return GetSaneStatus(ERR_TYPE_API, &code);
}

int Failed(SANE_Status* status, SANE_Status value)
{
    *status = value;
    DBG(2, "<=SetParameterAndStartScan(), status = %s\n", get_error_string(value));
    return 0;
}

// A plain older call by name; 1 (success) when the driver lacks it.
int CallOlder(OlderApiProc proc, const char* name)
{
    // A missing call counts as done, so optional steps drop out without special cases in the
    // callers.
    if (!proc)
        return 1;
    DBG(3, "=>%s()\n", name);
    const int rc = reinterpret_cast<OlderPlainCall>(proc)();
    DBG(3, "<=%s(), ret = %d\n", name, rc);
    return rc;
}

// 1 with *paper set; 0 when the driver failed.
int ReadFeeder(bool* paper)
{
    *paper = true;
    // Without a status call paper is assumed, and an empty feeder has to show up in a later step.
    if (!g_OlderApi.GetADFStatus)
        return 1;
    BYTE adf = 0;
    DBG(3, "=>GetADFStatus()\n");
    // Bit 0 of the answer is the paper flag. When rc is 0 the flag means nothing, so callers test
    // the return value first.
    const int rc = reinterpret_cast<GetADFStatusCall>(g_OlderApi.GetADFStatus)(&adf);
    DBG(3, "<=GetADFStatus(), ret = %d, adf_status = %u\n", rc, adf);
    *paper = (adf & 1) != 0;
    return rc;
}

void SendBatchSettings(const Qorvane_Scanner* s)
{
    const auto& cache = s->adv_setting.CacheMode;
    if (!g_OlderApi.SetBatchScanParameter || cache.Mode == 0)
        return;
    BATCHSCANPARAMETER batch{};
    if (cache.Mode == 1) {
        batch.dwMaximumCachePage = cache.PageNumber;
    } else {
        // The size is in MiB and the driver takes bytes in two 32-bit halves: 5120 MiB is
        // 5368709120 bytes, sent as high 1 and low 1073741824. Widening before the shift keeps the
        // upper half.
        const uint64_t bytes = uint64_t{cache.MemorySize} << 20;
        batch.dwMaximumCacheSize = static_cast<DWORD>(bytes);
        batch.dwMaximumCacheSizeHighDWORD = static_cast<DWORD>(bytes >> 32);
    }
    DBG(3, "=>SetBatchScanParameter()\n");
    DBG(3, "dwMaximumCachePage = %u\n", batch.dwMaximumCachePage);
    DBG(3, "dwMaximumCacheSizeHighDWORD = %u\n", batch.dwMaximumCacheSizeHighDWORD);
    DBG(3, "dwMaximumCacheSize = %u\n", batch.dwMaximumCacheSize);
    const int rc =
        reinterpret_cast<SetBatchScanParameterCall>(g_OlderApi.SetBatchScanParameter)(&batch);
    // The read-ahead is a hint: a scanner that refuses it still scans.
    DBG(3, "<=SetBatchScanParameter(), ret = %d\n", rc);
}

// The scan parameter, sent again a second apart while the scanner is busy or warming
// up. SANE_STATUS_GOOD, or the status of the last failure.
SANE_Status SendOlderParameter(Qorvane_Scanner* s)
{
    if (!g_OlderApi.SetScanParameter)
        return SANE_STATUS_GOOD;
    const auto send = reinterpret_cast<SetScanParameterCall>(g_OlderApi.SetScanParameter);
    for (int attempt = 1;; ++attempt) {
        DBG(3, "=>SetScanParameter()\n");
        const int rc = send(&s->scanParam);
        DBG(3, "<=SetScanParameter(), ret = %d\n", rc);
        if (rc != 0)
            return SANE_STATUS_GOOD;
        int64_t code = 0;
        // The mapping also stores the driver's code in code, which the retry test below depends
        // on.
        const SANE_Status st = ScanRequestStatus(ERR_TYPE_API, &code);
        // Any other code ends the loop at once. The last permitted attempt returns its status
        // without another pause.
        if ((code != kOlderBusy && code != kOlderWarmingUp) || attempt == kMaxParameterSends)
            return st;
        if (!PauseUnlessCancelled(g_uWarmUpRetryMicroseconds))
            return SANE_STATUS_CANCELLED;
    }
}

SANE_Status SendOlderGammaTables(const uint8_t sentGamma[4][256])
{
    if (!g_OlderApi.SetGammaTable)
        return SANE_STATUS_GOOD;
    const auto set = reinterpret_cast<SetGammaTableCall>(g_OlderApi.SetGammaTable);
    // Tables 1 to 3 are sent under their own index; table 0 is not sent. The first refusal ends
    // the loop, leaving the later tables unsent.
    for (int k = 1; k <= 3; ++k) {
        DBG(3, "=>SetGammaTable()\n");
        const int rc = set(const_cast<BYTE*>(sentGamma[k]), k, 256);
        DBG(3, "<=SetGammaTable(), ret = %d\n", rc);
        if (rc == 0)
            return OlderStatus();
    }
    return SANE_STATUS_GOOD;
}

// First page of the job: the page buffer and the job's settings.
SANE_Status PrepareOlderJob(Qorvane_Scanner* s, const uint8_t sentGamma[4][256])
{
    Image_Info info{};
    InitialOlderImageInfo(s, &info);
    // The product is formed in 64 bits, so that AllocDriverBuffer sees the true size and can
    // refuse one that is too large.
    const uint64_t size = uint64_t{info.BytesPerLine} * info.Height;
    DBG(3, "Driver buffer size = %lu\n", static_cast<unsigned long>(size));
    SANE_Status st = SANE_STATUS_GOOD;
    if (!AllocDriverBuffer(s, size, &st)) {
        DBG(1, "AllocDriverBuffer failed!\n");
        return SANE_STATUS_NO_MEM;
    }
    SendBatchSettings(s);
    st = SendOlderParameter(s);
    // A cancel that came during the parameter call is caught here, before the gamma tables are
    // sent.
    if (st == SANE_STATUS_GOOD && ScanCallCancelled())
        st = SANE_STATUS_CANCELLED;
    if (st == SANE_STATUS_GOOD)
        st = SendOlderGammaTables(sentGamma);
    return st;
}

}  // namespace

SANE_Status StartOlderScanJob()
{
    return CallOlder(g_OlderApi.StartScanJob, "StartScanJob") ? SANE_STATUS_GOOD : OlderStatus();
}

void InitialOlderImageInfo(const Qorvane_Scanner* s, Image_Info* info)
{
    const SCANPARAMETER& p = s->scanParam;
    info->Width = p.PixelNum;
    // The line count is split over two fields: a high word of 1 and a low word of 4464 make 65536
    // + 4464 = 70000 lines.
    info->Height = uint32_t{p.HiWordLineNum} << 16 | p.LineNum;
    info->BytesPerLine = uint32_t{p.PixelNum} * p.BitsPerPixel / 8;
    info->BitsPerPixel = p.BitsPerPixel;
    info->Resolution = p.XRes;
}

int SetOlderParameterAndStartScan(Qorvane_Scanner* s, const uint8_t sentGamma[4][256],
                                  SANE_Status* status)
{
    DBG(2, "=>SetParameterAndStartScan()\n");
    if (ScanCallCancelled())
        return Failed(status, SANE_STATUS_CANCELLED);
    // Still set from the page before. If StopScan fails the flag stays set, so EndOlderScanJob
    // will try to stop the page again.
    if (s->start_scan) {
        if (!CallOlder(g_OlderApi.StopScan, "StopScan"))
            return Failed(status, OlderStatus());
        const SANE_Status next = StepToNextPage(s);
        if (next != SANE_STATUS_GOOD)
            return Failed(status, next);
    }
    if (s->source_mode != QV_NORMAL) {
        bool paper = true;
        if (!ReadFeeder(&paper))
            return Failed(status, OlderStatus());
        if (!paper)
            return Failed(status, SANE_STATUS_NO_DOCS);
    }
    // The buffer and settings made here serve every later page of the job.
    if (s->page == 0) {
        const SANE_Status st = PrepareOlderJob(s, sentGamma);
        if (st != SANE_STATUS_GOOD)
            return Failed(status, st);
    }
    BUFFER& b = s->driver_buffer;
    // Clearing removes the previous page, so a read that breaks off cannot leave its lines in the
    // buffer.
    std::memset(b.pBuffer, 0, b.dwBufferSize);
    b.pData = b.pBuffer;
    if (ScanCallCancelled())
        return Failed(status, SANE_STATUS_CANCELLED);
    if (!CallOlder(g_OlderApi.StartScan, "StartScan"))
        return Failed(status, OlderStatus());
    // Set only once the driver has accepted the page, since these flags decide what has to be
    // stopped later.
    s->start_scan = SANE_TRUE;
    s->scanning = SANE_TRUE;
    *status = SANE_STATUS_GOOD;
    DBG(2, "<=SetParameterAndStartScan(), status = %s\n", get_error_string(*status));
    return 1;
}

SANE_Status GetOlderDataFromScanner(Qorvane_Scanner* s, const Image_Info& info)
{
    DBG(2, "=>GetDataFromScanner()\n");
    BUFFER& b = s->driver_buffer;
    SANE_Status st = SANE_STATUS_GOOD;
    // Pieces are whole lines: at 7440 bytes a line, 10485760 / 7440 gives 1409 lines, or 10482960
    // bytes. The inner max avoids a division by zero, and the outer one makes a longer line a
    // piece of its own.
    const uint32_t lines = std::max<uint32_t>(1, kReadPieceBytes / std::max<uint32_t>(1, info.BytesPerLine));
    const uint64_t piece = uint64_t{lines} * info.BytesPerLine;
    DBG(3, "dwReadLines = %u\n", lines);
    const auto read = reinterpret_cast<ReadScanCall>(g_OlderApi.ReadScan);
    for (uint64_t done = 0; done < b.dwBufferSize;) {
        // Checked between pieces, so a cancel waits for at most one ReadScan call.
        if (ScanCallCancelled()) {
            st = SANE_STATUS_CANCELLED;
            break;
        }
        // The last piece is cut to what is left of the buffer, which was allocated for exactly one
        // page.
        const auto size = static_cast<DWORD>(std::min<uint64_t>(piece, b.dwBufferSize - done));
        DBG(3, "=>ReadScan()\n");
        const int rc = read ? read(0, b.pBuffer + done, size) : 0;
        DBG(3, "<=ReadScan(), ret = %d\n", rc);
        if (rc == 0) {
            // With no ReadScan there was no driver call whose code could be asked for, hence the
            // fixed error.
            st = read ? OlderStatus() : SANE_STATUS_IO_ERROR;
            break;
        }
        done += size;
    }
    b.pData = b.pBuffer;
    DBG(2, "<=GetDataFromScanner(), status = %s\n", get_error_string(st));
    return st;
}

void EndOlderScanJob(Qorvane_Scanner* s, bool userCancel)
{
    // Results are ignored here, so a failing call does not keep the rest from being closed. As
    // both flags end up cleared, a second call sends nothing.
    if (s->start_scan) {
        if (s->window_remain_size != 0 || userCancel) {
            DBG(3, "Cancel\n");
            CallOlder(g_OlderApi.DoCancel, "DoCancel");
        }
        CallOlder(g_OlderApi.StopScan, "StopScan");
    }
    s->start_scan = SANE_FALSE;
    if (s->start_scan_job)
        CallOlder(g_OlderApi.EndScanJob, "EndScanJob");
    s->start_scan_job = SANE_FALSE;
}
