// The scanning entry points of the open scanner: parameters, start, read, cancel and
// the I/O mode calls. sane_start does its work in page_acquisition.cpp; every failure
// of it ends the driver's job and frees the page buffer, so the next start begins a
// new job. sane_start and sane_read run as scan calls that a sane_cancel from another
// thread or a signal handler ends; every other call holds the handle (scan_cancel.h).
#include <sane/sane.h>

#include <sys/time.h>

#include <cstring>

#include "backend/acquisition/job_end.h"
#include "backend/acquisition/min_max.h"
#include "backend/acquisition/page_acquisition.h"
#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/cancel_relay.h"
#include "backend/sane/entry_guard.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/unguarded_entry_points.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

double NowMs()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

SANE_Status StartPage(Qorvane_Scanner* s)
{
    if (ScanCallCancelled())
        return SANE_STATUS_CANCELLED;
    uint8_t sentGamma[4][256] = {};
    if (!s->start_scan_job) {
        const SANE_Status st = StartScanJob(s, sentGamma);
        if (st != SANE_STATUS_GOOD)
            return st;
    }
    return AcquirePage(s, sentGamma);
}

// Ends a scan call; a cancel that came during it stops the page and the job here, on
// the call's own thread, and the call answers cancelled. pageArriving: the cancel may
// have cut a page short, which the page is then stopped as.
SANE_Status EndCall(Qorvane_Scanner* s, SANE_Status st, bool pageArriving)
{
    if (!EndScanCall())
        return st;
    SettleCancelRelay();
    EndScanAndFreeBuff(s, pageArriving);
    FinishStop();
    return SANE_STATUS_CANCELLED;
}

}  // namespace

// The driver ends the waits of the job the scan call is in (the scan call then stops the
// page and the job as for any cancel).
void CancelInDriver()
{
    if (g_bNewQvApi && g_QvApi.QVStopScan)
        g_QvApi.QVStopScan(kCallerId, &g_HDevice, 1);
}

extern "C" {

SANE_Status pelvox_adv_unguarded_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    DBG(2, "=>sane_get_parameters()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    const HandleCall call;
    SANE_Status st = s ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
    if (s && !s->scanning)
        st = ComputeSaneParameters(s);
    if (st == SANE_STATUS_GOOD && params)
        *params = s->params_after_ip;
    DBG(2, "<=sane_get_parameters(), status = %s\n", get_error_string(st));
    return st;
}

SANE_Status pelvox_adv_unguarded_start(SANE_Handle handle)
{
    DBG(2, "==============================>sane_start()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (!s)
        return SANE_STATUS_INVAL;
    if (!BeginScanCall())
        return RefusedScanCall();
    ArmCancelRelay();
    const double started = NowMs();
    // A page step that throws fails the page like any other failure: the page and the
    // job end below.
    SANE_Status st = GuardedStatus([&] { return StartPage(s); });
    if (st != SANE_STATUS_GOOD) {
        // A cancel the call has taken is settled before its stop. After a failure the relay
        // still carries one into the stop of the page, whose page end may wait for the rest
        // of the sheet; DoEndJob settles it before the job's end.
        if (st == SANE_STATUS_CANCELLED)
            SettleCancelRelay();
        EndScanAndFreeBuff(s, st == SANE_STATUS_CANCELLED);
    }
    st = EndCall(s, st, true);
    if (st != SANE_STATUS_GOOD) {
        DBG(2, "<==============================sane_start(), status = %s\n", get_error_string(st));
        return st;
    }
    DBG(2, "<==============================sane_start(), status = %s, used time:%fms\n",
        get_error_string(st), NowMs() - started);
    return st;
}

SANE_Status pelvox_adv_unguarded_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                 SANE_Int* length)
{
    DBG(3, "=>sane_read()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (length)
        *length = 0;
    if (!s || !data || !length || max_length < 0)
        return SANE_STATUS_INVAL;
    if (!BeginScanCall())
        return RefusedScanCall();
    ArmCancelRelay();
    if (!s->scanning) {
        EndCall(s, SANE_STATUS_CANCELLED, false);
        DBG(3, "<=sane_read(), read size = 0, remain size = 0, status = SANE_STATUS_CANCELLED\n");
        return SANE_STATUS_CANCELLED;
    }
    BUFFER& b = s->driver_buffer;
    const uint32_t n = DWORD_min(static_cast<uint32_t>(max_length), s->window_remain_size);
    SANE_Status st = SANE_STATUS_GOOD;
    // The page ends once it is handed out whole; a read of no bytes within it hands out
    // none and keeps the place.
    if (n > 0) {
        std::memcpy(data, b.pData, n);
        b.pData += n;
        s->window_remain_size -= n;
        *length = static_cast<SANE_Int>(n);
    } else if (s->window_remain_size == 0) {
        b.pData = b.pBuffer;
        st = SANE_STATUS_EOF;
    }
    st = EndCall(s, st, false);
    if (st == SANE_STATUS_CANCELLED)
        *length = 0;
    DBG(3, "<=sane_read(), read size = %d, remain size = %u, status = %s\n", *length,
        s->window_remain_size, get_error_string(st));
    return st;
}

// May run in a signal handler at any moment: it only records the cancel and wakes whoever
// ends the job (scan_cancel.h), with no lock, no allocation and no log line.
void pelvox_adv_unguarded_cancel(SANE_Handle handle)
{
    RequestCancel(handle);
}

SANE_Status pelvox_adv_unguarded_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    DBG(2, "=>sane_set_io_mode()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    const HandleCall call;
    // Reads always block; only the non-blocking mode is missing.
    SANE_Status st = SANE_STATUS_INVAL;
    if (s && s->scanning)
        st = non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
    DBG(2, "<=sane_set_io_mode(), status = %s\n", get_error_string(st));
    return st;
}

SANE_Status pelvox_adv_unguarded_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    (void)fd;
    DBG(2, "=>sane_get_select_fd()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    const HandleCall call;
    const SANE_Status st = s && s->scanning ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_INVAL;
    DBG(2, "<=sane_get_select_fd(), status = %s\n", get_error_string(st));
    return st;
}

}  // extern "C"
