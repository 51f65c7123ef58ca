// QVResetCalibrationData and QVDoCalibrationData: a device-side calibration that service
// tools start and then poll until it ends.
#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

namespace {

constexpr WORD kDataTypeCalibrationStart = 0x0060;
constexpr WORD kDataTypeCalibrationProgress = 0x006D;
constexpr WORD kDataTypeCalibrationPasses = 0x006F;
constexpr DWORD kRecordSize = 8;

long ResetCalibrationSteps(CScannerManagerScannerItem* pItem, DWORD* pCount)
{
    if (!pCount) return RecordRefusal(pItem);
    DeviceLock lock(pItem);
    BYTE answer[kRecordSize] = {};
    if (!lock.Held() || !pItem->pIoObject->Read(answer, sizeof answer, kDataTypeCalibrationPasses))
        return RecordIoFailure(pItem);
    *pCount = GetBigEndian32(answer + 4);
    DbgPrintf(1, "Need do times = %d", static_cast<int>(*pCount));
    return 0;
}

// A failed step leaves the flag clear, so that the next call starts anew.
long CalibrationFailed(CScannerManagerScannerItem* pItem)
{
    pItem->pScanner->bCalibrationDataState = 0;
    RecordIoFailure(pItem);
    pItem->lStatusCode = -MOKU_CALIBRATION_ERROR;
    return -MOKU_CALIBRATION_ERROR;
}

// The device lock is taken for each call only: a calibration that stays busy must not
// keep the device from other calls between the polls.
long DoCalibrationSteps(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    DeviceLock lock(pItem);
    if (!lock.Held()) return CalibrationFailed(pItem);
    IoObject* pIo = pItem->pIoObject;
    if (!pScanner->bCalibrationDataState) {
        BYTE start[kRecordSize] = {};
        PutSentRecordHeader(start, kRecordSize);
        if (!pIo->Send(start, sizeof start, kDataTypeCalibrationStart)) return CalibrationFailed(pItem);
        pScanner->bCalibrationDataState = 1;
    }
    BYTE progress[kRecordSize] = {};
    if (!pIo->Read(progress, sizeof progress, kDataTypeCalibrationProgress)) return CalibrationFailed(pItem);
    if (progress[4] != 0) {
        DbgPrintf(1, "Calibration -- busy...");
        return 0;
    }
    pScanner->bCalibrationDataState = 0;
    DbgPrintf(1, "Calibration -- finish");
    return 0;
}

}  // namespace

extern "C" long QVResetCalibrationData(DWORD, void* pHDevice, DWORD* pCount)
{
    return LoggedDeviceCall("QVResetCalibrationData", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return ResetCalibrationSteps(pItem, pCount);
    });
}

extern "C" long QVDoCalibrationData(DWORD, void* pHDevice)
{
    return LoggedDeviceCall("QVDoCalibrationData", pHDevice, DoCalibrationSteps);
}
