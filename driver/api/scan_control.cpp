// QVStartJob, QVStartScan, QVStopScan and QVStopJob: a job and its pages from the
// caller's side. The device work of the job itself is the pipeline's (job_steps.h).
#include "driver/api/scan_control.h"

#include <cstring>

#include "driver/api/device_call.h"
#include "driver/api/job_call_hold.h"
#include "driver/api/job_steps.h"
#include "driver/api/page_mode_event.h"
#include "qv/qv_api.h"
#include "driver/job/imprinter_job.h"
#include "driver/job/thread_plan.h"
#include "driver/support/status_codes.h"
#include "driver/support/debug_log.h"

namespace {

constexpr WORD kDataTypeHWProcess = 0x0098;
constexpr DWORD kHWProcessBlockSize = 68;

SCANPARAMETER_VER200 APParameterOf(const CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION parameter;
    pItem->pScanner->GetAPScanParameter(&parameter);
    return parameter.V200;
}

// Page by page, where the I/O thread holds between sheets (on every model, as the
// thread does) and now waits.
bool PageModeWaiting(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& parameter)
{
    return (parameter.CtrlMode & 1) && pItem->blPageModeWait;
}

// Releases the I/O thread for the next page, except for the rear side of a duplex
// sheet, which the thread reads without waiting.
void ReleaseNextPage(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& parameter)
{
    if (!PageModeWaiting(pItem, parameter) || pItem->blPieceContinues != 0) return;
    const bool blEOFStyle = pItem->blContinuousNoPaper || pItem->blEOFStyle;
    const DWORD dwCount = blEOFStyle ? pItem->dwPageEndCount : pItem->dwPageCount;
    if (parameter.ScanMethod == 4 && (dwCount & 1)) return;
    DbgPrintf(1, blEOFStyle ? " (EOF)Page mode set event to let IOThread continue scan."
                            : " Page mode set event to let IOThread continue scan.");
    ReleasePageModeWait(pItem);
}

long StartJobSteps(CScannerManagerScannerItem* pItem)
{
    ClearPageModeSignals(pItem);
    std::memset(pItem->JobImageVariables, 0, sizeof pItem->JobImageVariables);
    pItem->dwExtParam4 = 0;
    std::memset(pItem->bJobStatusBytes, 0xFF, sizeof pItem->bJobStatusBytes);
    pItem->blReadMode = 0;
    pItem->blReadNoCallBack = 0;
    if (!pItem->blHWProcessSet) return 0;

    CScanner* pScanner = pItem->pScanner;
    HWIMAGEPROCPARAMETER_UNION none;
    std::memset(&none, 0, sizeof none);
    pScanner->SetAPHWImageProcParm(&none, 0);
    pScanner->blHWProcessOn = 0;
    pScanner->blHWProcessMayDeform = 0;
    // The device starts every job without hardware processing until told otherwise.
    BYTE bBlock[kHWProcessBlockSize] = {};
    bBlock[2] = 100;
    bBlock[3] = kHWProcessBlockSize;
    DeviceLock lock(pItem);
    if (!lock.Held() || !pItem->pIoObject->Send(bBlock, sizeof bBlock, kDataTypeHWProcess)) return RecordIoFailure(pItem);
    return 0;
}

long StartScanSteps(CScannerManagerScannerItem* pItem, DWORD callerId, void* pHDevice, ImageBackFunc callBack,
                    long blockSize)
{
    const SCANPARAMETER_VER200 parameter = APParameterOf(pItem);
    pItem->dwJobCallerID = callerId;
    if (!pItem->blAPBufferSizeFixed) pItem->dwAPBufferSize = static_cast<DWORD>(blockSize);
    pItem->pImageBackFunc = callBack;
    pItem->dwCallerID = callerId;
    pItem->pHDevice = pHDevice;
    const DWORD dwTransfer = parameter.ScanMode >> 24;
    pItem->blPageLengthOpen = !(parameter.CtrlMode & 2) || (dwTransfer >= 1 && dwTransfer <= 7) ||
                              pItem->pScanner->blHWProcessMayDeform;
    ReleaseNextPage(pItem, parameter);

    if (!pItem->blScanning) {
        QvLock lock(&pItem->csCancel);
        pItem->blJobLive = 1;
        // A cancel that came during this call before the job was live.
        if (pItem->blCallsStopped) pItem->blCancel = 1;
    }
    if (!pItem->blScanning && !StartJob(pItem)) {
        EndJob(pItem);
        pItem->dwPageCount = pItem->dwPageEndCount = 0;
        const long lStatus = LastStatusOf(pItem);
        return lStatus != 0 ? lStatus : -MOKU_SYSTEM_ERROR;
    }
    StartPage(pItem);
    ++pItem->dwPageCount;
    DbgPrintf(1, " Start scan page %d", pItem->dwPageCount);
    DbgPrintf(1, "Create AP read thread");
    pItem->blStopAPRead = 0;
    if (!CreateQvThread(&pItem->hAPReadThread, APReadThread, pItem, &pItem->dwAPReadThreadId, APReadThreadFailed))
        return ThreadStartStatus();
    return 0;
}

long StopScanSteps(CScannerManagerScannerItem* pItem, long ctrl)
{
    if (ctrl == 1) DoCancel(pItem);
    // The caller's call-back is never running once the delivery thread is joined.
    pItem->blStopAPRead = 1;
    if (IsValidQvThread(pItem->hAPReadThread)) {
        JoinQvThread(pItem->hAPReadThread);
        DestroyQvThread(&pItem->hAPReadThread);
    }
    pItem->blStopAPRead = 0;
    pItem->lStopScanResult = 0;
    if (!pItem->blScanning) {
        DbgPrintf(1, " not in scanning state do nothing");
        return 0;
    }
    bool blFailed = !EndPage(pItem);
    DbgPrintf(1, "  %d page end", pItem->dwPageCount);
    if (!pItem->blScanning) {
        DbgPrintf(1, "Do End Job ");
        if (!EndJob(pItem)) blFailed = true;
    }
    if (pItem->lStopScanResult == 1) blFailed = true;
    return blFailed ? LastStatusOf(pItem) : 0;
}

long StopJobSteps(CScannerManagerScannerItem* pItem, DWORD callerId, void* pHDevice)
{
    long lResult = 0;
    if (pItem->blScanning == 1) {
        DbgPrintf(1, "QVStopJob have job stop");
        if (pItem->lStatusCode == 0) DoCancel(pItem);
        lResult = QVStopScan(callerId, pHDevice, 0);
    }
    const long lImprinter = StopImprinterAtStopJob(pItem);
    return lResult != 0 ? lResult : lImprinter;
}

}  // namespace

void DoCancel(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "=> DoCancel");
    // The I/O thread reads a broken cancel lock as a cancel; the stop below still runs.
    QvLock lock(&pItem->csCancel);
    // Whatever page the job is on, from its start (a media check, the first sheet) to its
    // end (a release): the job's side of the device may wait on a scanner that no longer
    // answers, and the I/O thread for a page start that will not come. Between jobs
    // nothing waits, and a stop left set would give up the next job's slow moments.
    const bool blJobLive = !lock.Held() || pItem->blJobLive || pItem->dwPageCount != 0;
    if (blJobLive) {
        pItem->blCancel = 1;
        if (pItem->pIoObject) pItem->pIoObject->StopWaiting();
        DbgPrintf(1, " Page mode set event to let IOThread end the job.");
        EndPageModeWaits(pItem);
        // The job's threads may wait on each other in the pipes, not on the device: a
        // cancel ends those waits too, whatever the pipes hold.
        if (lock.Held()) CancelJobPipes(pItem, -MOKU_READ_ABORT);
    } else if (OtherDeviceCallsRunning(pItem)) {
        // Another thread's call waits on the device with no job live yet: a media check
        // before the job, or a job start that has not marked its job live. Only that call's
        // waits end; a job it goes on to start takes the cancel (StartScanSteps).
        DbgPrintf(1, " another call runs on the device: its waits end");
        pItem->blCallsStopped = 1;
        if (pItem->pIoObject) pItem->pIoObject->StopWaiting();
    }
    DbgPrintf(1, "<= DoCancel ");
}

extern "C" long QVStartJob(DWORD, void* pHDevice)
{
    DbgPrintf(1, "=>QVStartJob -------> HDevice = %d", HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, [](CScannerManagerScannerItem* pItem) {
        JobCallHold hold(pItem);
        return StartJobSteps(pItem);
    });
    DbgPrintf(1, "<=QVStartJob out = %i", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVStartScan(DWORD callerId, void* pHDevice, ImageBackFunc callBack, long blockSize)
{
    DbgPrintf(1, "=> QVStartScan -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " block size = %d", static_cast<int>(blockSize));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        JobCallHold hold(pItem);
        return StartScanSteps(pItem, callerId, pHDevice, callBack, blockSize);
    });
    DbgPrintf(1, "<= QVStartScan ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVStopScan(DWORD, void* pHDevice, long ctrl)
{
    DbgPrintf(1, "=> QVStopScan -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " Ctrl = %ld", ctrl);
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        // A cancel while another thread's call waits on the device (a release, a media
        // check) ends that call's waits; the call itself then ends the page and the job.
        JobCallHold hold(pItem, ctrl != 1);
        if (ctrl == 1 && !hold.Held()) {
            DbgPrintf(1, " another call holds the device: cancel only");
            DoCancel(pItem);
            return 0L;
        }
        return StopScanSteps(pItem, ctrl);
    });
    DbgPrintf(1, "<= QVStopScan ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVStopJob(DWORD callerId, void* pHDevice)
{
    DbgPrintf(1, "=>QVStopJob -------> HDevice = %d", HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        JobCallHold hold(pItem);
        return StopJobSteps(pItem, callerId, pHDevice);
    });
    DbgPrintf(1, "<=QVStopJob out = %i", static_cast<int>(lResult));
    return lResult;
}
