// QVSensorStatus, QVReleasePaper and QVRequestImageInfo: the feeder and selection
// sensors, paper eject, and the last page as the device reported it.
#include <cstring>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/build_identity.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

namespace {

// Answers three kinds of request on an opened device: reading a sensor, ejecting paper and
// reporting the last page's image data. Each export logs its arguments and runs its steps through
// RunDeviceCall, which finds the context and counts the call as running. Sensor and eject steps
// hold a DeviceLock around their exchange and record a failed one in lStatusCode, while the image
// data comes from the context without any exchange. Refused parameters are returned without being
// recorded.
constexpr WORD kDataTypeReleasePaper = 0x0099;
constexpr DWORD kMediaCheckLength = 5;
constexpr DWORD kSelectionCheckLength = 36;

// The feeder status: the whole byte for item type 1, its paper bit for item type 0.
BYTE FeederStatusFor(BYTE bADFStatus, int itemType)
{
    // A status of 6 gives 6 for item type 1 but 0 for item type 0, as bit 0 is clear.
    return itemType == 1 ? bADFStatus : static_cast<BYTE>(bADFStatus & 1);
}

// True when bit 7 is set and bits 4 to 6 are all clear: 0x80 qualifies, 0x90 does not.
bool IsFlatbedOnly(const InquiryView& inquiry)
{
    const WORD wType = inquiry.Word(kInquiryDeviceType);
    return (wType & 0x80) && !(wType & 0x70);
}

// Outside a job the status is fetched anew and kept in bADFStatus, the same field that is answered
// from while a job runs.
long FeederSensor(CScannerManagerScannerItem* pItem, BYTE* pStatus, int itemType)
{
    if (itemType != 0 && itemType != 1) {
        DbgPrintf(1, " Item type (%d) is not support.", itemType);
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    // The device belongs to the job's threads; the status of the job's media check stands.
    if (pItem->blScanning) {
        DbgPrintf(1, " Job is working, return last status= %x", pItem->bADFStatus);
        *pStatus = FeederStatusFor(pItem->bADFStatus, itemType);
        return 0;
    }
    // Cleared before the lock is tried, so a failed check does not leave an earlier paper status
    // behind.
    pItem->bADFStatus = 0;
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    // No command is sent to such a device. The fixed 1 has the paper bit set, so both item types
    // answer 1.
    if (IsFlatbedOnly(InquiryOf(pItem))) {
        pItem->bADFStatus = 1;
        DbgPrintf(1, " FB media check always return status= %x", pItem->bADFStatus);
    } else {
        BYTE bAnswer[kMediaCheckLength] = {};
        if (!pItem->pIoObject->MediaCheck(bAnswer, sizeof bAnswer, 0)) return RecordIoFailure(pItem);
        // The status is the last of the five answer bytes; the first four are not used.
        pItem->bADFStatus = bAnswer[4];
        DbgPrintf(1, " ADF media check return status= %x", pItem->bADFStatus);
    }
    *pStatus = FeederStatusFor(pItem->bADFStatus, itemType);
    return 0;
}

// Has no value to store: the outcome is the return value alone, and the caller's *pStatus keeps
// what it held.
long SenseSensor(CScannerManagerScannerItem* pItem)
{
    DeviceLock lock(pItem);
    if (!lock.Held() || !pItem->pIoObject->RequestSense(0)) return RecordIoFailure(pItem);
    return 0;
}

long SelectionSensor(CScannerManagerScannerItem* pItem, BYTE* pStatus, int itemType)
{
    if (itemType != 0) {
        DbgPrintf(1, " Item type (%d) is not support.", itemType);
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    DeviceLock lock(pItem);
    BYTE bAnswer[kSelectionCheckLength] = {};
    // The short circuit keeps the command from being sent without the lock. *pStatus is written
    // only after a good answer, so a failure leaves it unchanged.
    if (!lock.Held() || !pItem->pIoObject->MediaCheck(bAnswer, sizeof bAnswer, 3)) return RecordIoFailure(pItem);
    DbgPrintf(1, " selection number = %d", bAnswer[4]);
    *pStatus = bAnswer[4];
    return 0;
}

long SensorStatusSteps(CScannerManagerScannerItem* pItem, const long* pSensor, BYTE* pStatus, int itemType)
{
    // Has to come before the log line below, which already reads *pSensor.
    if (!pSensor || !pStatus) return -MOKU_PARAMETER_CHECK_ERROR;
    DbgPrintf(1, " Sensor=%ld , ItemType=%d", *pSensor, itemType);
    // The older build has no selection sensor.
    const long lSensor = *pSensor == 2 && qvlld::IsOlderBuild() ? -1 : *pSensor;
    switch (lSensor) {
    case 0: return FeederSensor(pItem, pStatus, itemType);
    case 1: return SenseSensor(pItem);
    case 2: return SelectionSensor(pItem, pStatus, itemType);
    default:
        // Prints the caller's number, not lSensor, so a refused sensor 2 shows as 2 and not as -1.
        DbgPrintf(1, " Sensor ID (%ld) is not support.", *pSensor);
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
}

long ReleasePaperSteps(CScannerManagerScannerItem* pItem, long direction, long extraSetting)
{
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    // Only bit 0 counts: an extraSetting of 2 asks for no catching, 3 does.
    const bool blCatch = (extraSetting & 1) != 0;
    // Checked before the block is built, so an unsupported request moves no paper. Without the
    // catch bit the device's ability is not looked at.
    if (blCatch && !Has(InquiryOf(pItem), kInquiryCatchPaper)) {
        DbgPrintf(1, "Not support catch paper after eject");
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    // Byte 3 takes the low byte of direction and byte 4 the catch flag. Unlike in
    // PutSentRecordHeader, byte 3 is not a length here.
    const BYTE bBlock[7] = {0, 0, 1, static_cast<BYTE>(direction), static_cast<BYTE>(blCatch ? 1 : 0), 0, 0};
    if (!pItem->pIoObject->Send(bBlock, sizeof bBlock, kDataTypeReleasePaper)) return RecordIoFailure(pItem);
    return 0;
}

// The mode number of the device's mode bit; 0 for a bit it does not name.
DWORD ScanModeOfDeviceBit(DWORD dwBit)
{
    // Expects a single bit. Several bits share a number (8, 16 and 32 all give 2), so the mapping
    // cannot be reversed, and a combination such as 3 ends in the default.
    switch (dwBit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 5;
    case 8:
    case 16:
    case 32: return 2;
    case 64:
    case 128:
    case 256:
    case 512: return 4;
    case 1024: return 6;
    case 2048: return 7;
    default: DbgPrintf(1, " FW return unknow mode =0x%08X", dwBit); return 0;
    }
}

// With *ppInfo null a record is allocated from the memory table and left there for the caller;
// otherwise the caller's record is overwritten whole, so it must hold a full
// IMAGEINFORMATION_VER200.
long RequestImageInfoSteps(CScannerManagerScannerItem* pItem, void** ppInfo)
{
    if (!ppInfo) return -MOKU_PARAMETER_CHECK_ERROR;
    if (!*ppInfo) {
        *ppInfo = pMemManager ? pMemManager->NewMem(sizeof(IMAGEINFORMATION_VER200)) : nullptr;
        if (!*ppInfo) return -MOKU_ALLOCATE_MEMORY_FAILED;
    }
    IMAGEINFORMATION_VER200 info;
    // The whole record is copied out at the end, so fields not set below reach the caller as zero.
    std::memset(&info, 0, sizeof info);
    info.Version = 200;
    info.Size = sizeof info;
    // The page values are the context's current ones; no device lock is taken to read them.
    info.Width = pItem->dwImageWidth;
    info.Height = pItem->dwImageHeight;
    info.ImageSize = pItem->dwImageSize;
    info.BytesPerLine = pItem->dwImageBytesPerLine;
    info.ScanMode = ScanModeOfDeviceBit(pItem->dwImageScanMode);
    info.JPEGDRI = pItem->wImageJPEGDRI;
    DbgPrintf(1, "======= version = %i =======", info.Version);
    DbgPrintf(1, "ImageInformation.Size        = %i", info.Size);
    DbgPrintf(1, "ImageInformation.Width       = %i", info.Width);
    DbgPrintf(1, "ImageInformation.Height      = %i", info.Height);
    DbgPrintf(1, "ImageInformation.ImageSize   = %i", info.ImageSize);
    DbgPrintf(1, "ImageInformation.BytesPerLine= %i", info.BytesPerLine);
    DbgPrintf(1, "ImageInformation.ScanMode    = %i", info.ScanMode);
    DbgPrintf(1, "ImageInformation.JPEGDRI     = %i", info.JPEGDRI);
    std::memcpy(*ppInfo, &info, sizeof info);
    return 0;
}

}  // namespace

extern "C" long QVSensorStatus(DWORD, void* pHDevice, long* pSensor, BYTE* pStatus, int itemType)
{
    DbgPrintf(1, "=> QVSensorStatus -------> HDevice = %d", HandleValue(pHDevice));
    // The pointers are checked inside the steps, so an unknown handle is reported ahead of a null
    // pSensor or pStatus.
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SensorStatusSteps(pItem, pSensor, pStatus, itemType);
    });
    DbgPrintf(1, "<= QVSensorStatus ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVReleasePaper(DWORD, void* pHDevice, long direction, long pages, long extraSetting)
{
    DbgPrintf(1, "=> QVReleasePaper -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " Dir = %d , Pages = %d , ExtraSetting=0x%08x", static_cast<int>(direction), static_cast<int>(pages),
              static_cast<unsigned>(extraSetting));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return ReleasePaperSteps(pItem, direction, extraSetting);
    });
    DbgPrintf(1, "<= QVReleasePaper ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVRequestImageInfo(DWORD, void* pHDevice, void** ppInfo)
{
    DbgPrintf(1, "=> QVRequestImageInfo -------> HDevice = %d", HandleValue(pHDevice));
    // The steps only run once the handle is found, so an unknown one never leads to an allocation.
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return RequestImageInfoSteps(pItem, ppInfo);
    });
    DbgPrintf(1, "<= QVRequestImageInfo ret=%d", static_cast<int>(lResult));
    return lResult;
}
