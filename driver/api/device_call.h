// Pieces of the frame shared by the exported device calls: the look-up that answers
// -MOKU_NOT_FOUND_SCANNER for an unknown handle and the recording of a failed exchange in
// the job context. The device-lock bracket is the device layer's (device_lock.h).
#pragma once

#include "driver/api/api_frame.h"
#include "driver/api/job_context.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/device_lock.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

// Counts an exported call as running on the device for its lifetime, so that a cancel from
// another thread can end its waits (DoCancel); the last call to end lets the device wait
// again after such a cancel.
class DeviceCallScope {
public:
    explicit DeviceCallScope(CScannerManagerScannerItem* pItem);
    ~DeviceCallScope();
    DeviceCallScope(const DeviceCallScope&) = delete;
    DeviceCallScope& operator=(const DeviceCallScope&) = delete;

private:
    CScannerManagerScannerItem* pItem_;
};

// Whether a thread other than this one is inside an exported call of the device. Under
// csCancel.
bool OtherDeviceCallsRunning(const CScannerManagerScannerItem* pItem);

// Runs steps(pItem) for the context of the handle; -MOKU_NOT_FOUND_SCANNER without one. No failure
// leaves other than through the result (RunExportSteps).
template <typename Steps>
long RunDeviceCall(const void* pHDevice, Steps&& steps)
{
    return RunExportSteps([&]() -> long {
        CScannerManagerScannerItem* pItem = FindJobContext(pHDevice);
        if (!pItem) return -MOKU_NOT_FOUND_SCANNER;
        DeviceCallScope scope(pItem);
        return steps(pItem);
    });
}

// RunDeviceCall between the entry and exit log lines of the export.
template <typename Steps>
long LoggedDeviceCall(const char* pszName, const void* pHDevice, Steps&& steps)
{
    DbgPrintf(1, "=> %s -------> HDevice = %d", pszName, HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, steps);
    DbgPrintf(1, "<= %s ret=%d", pszName, static_cast<int>(lResult));
    return lResult;
}

// The context's last status: lStatusCode, else lMessageCode.
long LastStatusOf(const CScannerManagerScannerItem* pItem);

// Records the status of a failed exchange (IoFailureStatus) in lStatusCode and returns it.
long RecordIoFailure(CScannerManagerScannerItem* pItem);

// Records a refusal (-MOKU_PARAMETER_CHECK_ERROR unless told otherwise) in lStatusCode and returns it.
long RecordRefusal(CScannerManagerScannerItem* pItem, long lStatus = -MOKU_PARAMETER_CHECK_ERROR);

// The inquiry data that the context's model object keeps.
inline InquiryView InquiryOf(const CScannerManagerScannerItem* pItem)
{
    return InquiryView(pItem->pScanner->InquiryBytes(), pItem->pScanner->InquiryLength());
}

// Header of a small record the host sends: bytes 0-1 zero (the device fills in its
// control ID when it answers), byte 2 = 1, byte 3 = the record's length.
inline void PutSentRecordHeader(BYTE* pRecord, BYTE bLength)
{
    pRecord[0] = pRecord[1] = 0;
    pRecord[2] = 1;
    pRecord[3] = bLength;
}
