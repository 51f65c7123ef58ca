// Raw-data service calls: the control settings and exchange, the shading calibration run
// from the stored settings, and the raw image, flash and ultrasonic reads. Their shared
// state is the job context's ServiceData: settings (0-35), the last shading result
// (36-71), the last control sent (72-91) and the last result (92-127).
#include <cstring>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/api/service_records.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

namespace {

// Each exported call hands one step function to LoggedDeviceCall, which supplies the job context
// the steps work on. Settings must be stored first: the calibration builds its control record from
// them, sends it through the same exchange as a direct control call, and keeps its own copy of the
// answer, from which the flash information is later computed. Storing settings and computing flash
// information work on the context alone, while the other steps hold the device lock for their
// transfers. Refused arguments and failed transfers are recorded on the context, and that recorded
// status is what the steps return.
constexpr WORD kDataTypeControlRawData = 0x0093;
constexpr WORD kDataTypeRawDataResult = 0x0099;
constexpr WORD kDataTypeUltraSonic = 0x009C;
// The copies into ServiceData take their length from sizeof the record, so a record that grows
// runs into its neighbour: the control, for instance, has 92 - 72 = 20 bytes before the result
// begins.
constexpr DWORD kSettingsAt = 0, kShadingResultAt = 36, kControlAt = 72, kResultAt = 92;
constexpr DWORD kResultAnswerSize = 36;
constexpr DWORD kFlashIdentifier = 11189196;

// Returns a copy made with memcpy, since ServiceData is a plain byte area that need not be aligned
// for the record.
RAWDATACONTROL_VER200 StoredSettings(const CScannerManagerScannerItem* pItem)
{
    RAWDATACONTROL_VER200 settings;
    std::memcpy(&settings, pItem->ServiceData + kSettingsAt, sizeof settings);
    return settings;
}

// Sends the control and reads its answer as one exchange. pResult may be null, as the result is
// kept in the context anyway. After a failed transfer, neither the stored result nor *pResult has
// been changed.
long SendControlSteps(CScannerManagerScannerItem* pItem, const CONTROLRAWDATA_VER200* pControl,
                      RAWDATARESULT_VER200* pResult)
{
    if (!pControl) return RecordRefusal(pItem);
    // The stored copy keeps the caller's byte order, because it is taken before the header and the
    // value are rewritten for the wire. It stays in place even if the transfer then fails.
    if (pControl->Version == 200) std::memcpy(pItem->ServiceData + kControlAt, pControl, sizeof *pControl);
    BYTE record[sizeof(CONTROLRAWDATA_VER200)];
    std::memcpy(record, pControl, sizeof record);
    PutSentRecordHeader(record, sizeof record);
    PutBigEndian16(record + 4, pControl->Value);
    BYTE answer[kResultAnswerSize] = {};
    {
        // One lock spans the send and the read, so another call that takes the lock cannot slip
        // its own transfer in between and collect this answer. The read is tried only after a
        // successful send.
        DeviceLock lock(pItem);
        IoObject* pIo = pItem->pIoObject;
        if (!lock.Held() || !pIo->Send(record, sizeof record, kDataTypeControlRawData) ||
            !pIo->Read(answer, sizeof answer, kDataTypeRawDataResult))
            return RecordIoFailure(pItem);
    }
    RAWDATARESULT_VER200 result;
    // Fields that are not assigned below go to the caller and the context as zeros instead of
    // stack bytes.
    std::memset(&result, 0, sizeof result);
    result.Version = 200;
    result.Size = 20;
    // The five values are big-endian words that start after the first four bytes: i = 0 reads
    // bytes 4 and 5, i = 4 reads bytes 12 and 13.
    for (int i = 0; i < 5; ++i) result.Values[i] = GetBigEndian16(answer + 4 + 2 * i);
    std::memcpy(pItem->ServiceData + kResultAt, &result, sizeof result);
    if (pResult) std::memcpy(pResult, &result, sizeof result);
    return 0;
}

// Nothing is sent here; the settings take effect when a later calibration or flash information
// call reads them. A refused record leaves the earlier settings in place.
long SendRawDataControlSteps(CScannerManagerScannerItem* pItem, const RAWDATACONTROL_VER200* pSettings)
{
    if (!pSettings) return RecordRefusal(pItem);
    if (pSettings->Version != 200) {
        DbgPrintf(1, "Not support version = %d", pSettings->Version);
        return RecordRefusal(pItem);
    }
    std::memcpy(pItem->ServiceData + kSettingsAt, pSettings, sizeof *pSettings);
    return 0;
}

long ShadingCalibrationSteps(CScannerManagerScannerItem* pItem, int value)
{
    const RAWDATACONTROL_VER200 settings = StoredSettings(pItem);
    CONTROLRAWDATA_VER200 control;
    std::memset(&control, 0, sizeof control);
    control.Version = 200;
    control.Size = 20;
    control.Value = settings.Value;
    std::memcpy(control.Settings, settings.Settings, sizeof control.Settings);
    control.Mode = settings.Mode;
    // The cast keeps the low eight bits, so 260 is sent as 4.
    control.CallerValue = static_cast<BYTE>(value);
    control.Enable = 1;
    // Formats 0, 1 and 5 pass unchanged and everything else is sent as 1, so a stored 3 becomes 1.
    // The stored settings themselves are not altered.
    control.Format = (settings.Format == 0 || settings.Format == 1 || settings.Format == 5) ? settings.Format : 1;
    RAWDATARESULT_VER200 result;
    const long lResult = SendControlSteps(pItem, &control, &result);
    // A second copy is needed because each later control exchange overwrites the last result,
    // while ReadFlashInfoSteps must still find the calibration's values. A failed calibration
    // leaves the previous copy untouched.
    if (lResult == 0) std::memcpy(pItem->ServiceData + kShadingResultAt, &result, sizeof result);
    return lResult;
}

long ReadRawSteps(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength)
{
    if (!pBuffer || dwLength == 0) return RecordRefusal(pItem);
    DeviceLock lock(pItem);
    // The count that ReadImage gives back stays here; the caller learns just success or failure.
    DWORD dwEffective = 0;
    if (!lock.Held() || !pItem->pIoObject->ReadImage(nullptr, pBuffer, nullptr, dwLength, kDataTypeRawImage, &dwEffective))
        return RecordIoFailure(pItem);
    return 0;
}

// The flash holds the shading result's first value in units that the mode sets.
long ReadFlashInfoSteps(CScannerManagerScannerItem* pItem, FLASHRAMINFO_VER200* pInfo)
{
    if (!pInfo) return RecordRefusal(pItem);
    const RAWDATACONTROL_VER200 settings = StoredSettings(pItem);
    RAWDATARESULT_VER200 shading;
    std::memcpy(&shading, pItem->ServiceData + kShadingResultAt, sizeof shading);
    DWORD dwSize = shading.Values[0];
    // A first value of 800 gives 100 for modes 0 and 1, 2400 for modes 3 and 4, and stays 800
    // otherwise. The division drops any remainder, so 807 also gives 100. The mode comes from the
    // settings stored now, so storing another mode after the calibration changes the answer.
    if (settings.Mode == 0 || settings.Mode == 1) dwSize /= 8;
    else if (settings.Mode == 3 || settings.Mode == 4) dwSize *= 3;
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->Version = 200;
    pInfo->Size = sizeof *pInfo;
    pInfo->Kind = 1;
    pInfo->Width = 4;
    pInfo->Identifier = kFlashIdentifier;
    pInfo->DataSize = dwSize;
    return 0;
}

long ReadUltraSonicSteps(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength)
{
    if (!pBuffer || dwLength == 0) return RecordRefusal(pItem);
    // Clearing comes before the lock and the read, so the caller does not find its old buffer
    // contents when the lock cannot be had.
    std::memset(pBuffer, 0, dwLength);
    DeviceLock lock(pItem);
    if (!lock.Held() || !pItem->pIoObject->Read(pBuffer, dwLength, kDataTypeUltraSonic)) return RecordIoFailure(pItem);
    return 0;
}

}  // namespace

extern "C" long QVSendRawDataControl(DWORD, void* pHDevice, void* control)
{
    return LoggedDeviceCall("SendRawDataControl", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SendRawDataControlSteps(pItem, static_cast<const RAWDATACONTROL_VER200*>(control));
    });
}

extern "C" long QVShadingCalibration(DWORD, void* pHDevice, int value)
{
    return LoggedDeviceCall("ShadingCalibration", pHDevice,
                       [&](CScannerManagerScannerItem* pItem) { return ShadingCalibrationSteps(pItem, value); });
}

extern "C" long QVSendControlRawData(DWORD, void* pHDevice, void* control, void* result)
{
    return LoggedDeviceCall("SendControlRawData", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SendControlSteps(pItem, static_cast<const CONTROLRAWDATA_VER200*>(control),
                                static_cast<RAWDATARESULT_VER200*>(result));
    });
}

extern "C" long QVReadRawData(DWORD, void* pHDevice, BYTE* buffer, DWORD length)
{
    return LoggedDeviceCall("ReadRawData", pHDevice,
                       [&](CScannerManagerScannerItem* pItem) { return ReadRawSteps(pItem, buffer, length); });
}

extern "C" long QVReadFlashRAMInfo(DWORD, void* pHDevice, void* info)
{
    return LoggedDeviceCall("ReadFlashRAMInfo", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return ReadFlashInfoSteps(pItem, static_cast<FLASHRAMINFO_VER200*>(info));
    });
}

extern "C" long QVReadFlashRAMData(DWORD, void* pHDevice, BYTE* buffer, DWORD length)
{
    return LoggedDeviceCall("ReadFlashRAMData", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        // The null test is needed here because this clearing runs before ReadRawSteps has checked
        // the buffer. The flash data then comes through the same read as the raw image.
        if (buffer) std::memset(buffer, 0, length);
        return ReadRawSteps(pItem, buffer, length) == 0 ? 0 : LastStatusOf(pItem);
    });
}

extern "C" long QVReadUltraSonicRawData(DWORD, void* pHDevice, BYTE* buffer, DWORD length)
{
    return LoggedDeviceCall("ReadUltraSonicRawData", pHDevice,
                       [&](CScannerManagerScannerItem* pItem) { return ReadUltraSonicSteps(pItem, buffer, length); });
}
