// Which caller thread is inside a scan-control call (QVStartJob, QVStartScan, QVStopScan,
// QVStopJob) of a device. Those calls run one at a time per device; a call made from
// inside another on the same thread nests. A cancel that comes from a second thread
// while such a call waits on the device must not wait behind it: it asks whether the
// device is held and, if so, only cancels (DoCancel), which ends the held call's waits.
#pragma once

#include "driver/api/job_context.h"

// Holds the device's scan-control calls for this thread for its lifetime. Blocking, or
// with blWait false only when no other thread holds them (Held() then tells).
class JobCallHold {
public:
    explicit JobCallHold(CScannerManagerScannerItem* pItem, bool blWait = true);
    ~JobCallHold();
    JobCallHold(const JobCallHold&) = delete;
    JobCallHold& operator=(const JobCallHold&) = delete;
    bool Held() const { return blHeld_; }

private:
    CScannerManagerScannerItem* pItem_;
    bool blHeld_;
};
