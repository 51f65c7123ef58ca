// Job end (see job_end.h).
#include "backend/acquisition/job_end.h"

#include <cstdlib>

#include "backend/acquisition/older_page_acquisition.h"
#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/cancel_relay.h"
#include "backend/sanei/sanei_debug.h"

void DoEndJob(Qorvane_Scanner* s, bool userCancel)
{
    DBG(3, "=>DoEndJob()\n");
    if (!g_bNewQvApi) {
        SettleCancelRelay();
        EndOlderScanJob(s, userCancel);
        DBG(3, "<=DoEndJob(), ret = %d\n", 0);
        return;
    }
    long ret = 0;
    if (s->start_scan && g_QvApi.QVStopScan) {
        long cancel = 0;
        // A page the user cancelled while it arrived has unread bytes too, though the
        // count of the last page does not show them yet.
        if (s->window_remain_size != 0 || userCancel) {
            DBG(3, "Cancel\n");
            cancel = 1;
        }
        ret = g_QvApi.QVStopScan(kCallerId, &g_HDevice, cancel);
    }
    // A cancel still reaches the page's stop, whose page end may wait for the rest of the
    // sheet; none follows it into the job's end or beyond.
    SettleCancelRelay();
    s->start_scan = SANE_FALSE;
    if (s->start_scan_job && g_QvApi.QVStopJob)
        ret = g_QvApi.QVStopJob(kCallerId, &g_HDevice);
    s->start_scan_job = SANE_FALSE;
    DBG(3, "<=DoEndJob(), ret = %d\n", static_cast<int>(ret));
}

void FreeDriverBuffer(Qorvane_Scanner* s)
{
    std::free(s->driver_buffer.pBuffer);
    s->driver_buffer = BUFFER{};
}

void EndScanAndFreeBuff(Qorvane_Scanner* s, bool userCancel)
{
    s->scanning = SANE_FALSE;
    DoEndJob(s, userCancel);
    FreeDriverBuffer(s);
}
