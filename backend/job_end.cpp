// Job end (see job_end.h).
#include "backend/job_end.h"

#include <cstdlib>

#include "backend/backend_globals.h"
#include "backend/library_binding.h"
#include "backend/sanei_debug.h"

// Stops the scan before the job that contains it. Both flags are cleared whatever the driver
// answers, so a second call makes no driver call.
void DoEndJob(Qorvane_Scanner* s)
{
    DBG(3, "=>DoEndJob()\n");
    long ret = 0;
    if (s->start_scan && g_QvApi.QVStopScan) {
        long cancel = 0;
        if (s->window_remain_size != 0) {
            DBG(3, "Cancel\n");
            cancel = 1;
        }
        ret = g_QvApi.QVStopScan(kCallerId, &g_HDevice, cancel);
    }
    s->start_scan = SANE_FALSE;
    // Overwrites the result of QVStopScan, so the last line logs the job's result when both ran.
    if (s->start_scan_job && g_QvApi.QVStopJob)
        ret = g_QvApi.QVStopJob(kCallerId, &g_HDevice);
    s->start_scan_job = SANE_FALSE;
    DBG(3, "<=DoEndJob(), ret = %d\n", static_cast<int>(ret));
}

void FreeDriverBuffer(Qorvane_Scanner* s)
{
    std::free(s->driver_buffer.pBuffer);
    // Clears the freed pointer, so freeing again does nothing.
    s->driver_buffer = BUFFER{};
}

void EndScanAndFreeBuff(Qorvane_Scanner* s)
{
    s->scanning = SANE_FALSE;
    DoEndJob(s);
    FreeDriverBuffer(s);
}
