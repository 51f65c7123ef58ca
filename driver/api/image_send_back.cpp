// QVSendImageInfo, QVStartSend, QVSendImageData, QVStopSend, QVStartRead and QVStopRead:
// a caller hands the scanner an image and reads it back as a scan.
#include "driver/api/image_send_back.h"

#include <cstring>
#include <new>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/api/service_records.h"
#include "driver/device/transport/wire_bytes.h"

namespace {

// Keeps a caller's image in the job context until a read-back scan sends it to the device.
// SendImageInfoSteps checks the description and packs it into bySendImageInfo, while
// SendImageDataSteps appends blocks to pSendImageData. QVStartRead switches read-back mode on
// before it starts the scan, and SendPendingImage tests that mode, sends the description and then
// the bytes, and drops the bytes. QVStartSend drops an earlier image, so it belongs before the
// first block.
constexpr WORD kDataTypeSendImageInfo = 0x009A;
constexpr DWORD kMaxImageMode = 5;
constexpr DWORD kWordLimit = 0xFFFFFFFFu;

// Mode and depth together choose the device's code: mode 2 at 8 bits gives 16, mode 4 at 24 bits
// gives 128. A depth not listed for modes 2 and 4 gives 0, and modes 0 and 3 fall to the default
// of 1.
DWORD DeviceMode(DWORD dwImageMode, BYTE bBits)
{
    switch (dwImageMode) {
    case 1: return 2;
    case 2: return bBits == 4 ? 8 : bBits == 8 ? 16 : bBits == 16 ? 32 : 0;
    case 4: return bBits == 8 ? 64 : bBits == 24 ? 128 : bBits == 32 ? 256 : bBits == 48 ? 512 : 0;
    case 5: return 4;
    default: return 1;
    }
}

// Bits x width / 8 x height, in the order the device counts; false when a step leaves
// 32 bits, where the device's count would wrap.
bool ImageSize(const SENDIMAGEINFORMATION_VER200& info, DWORD* pdwSize)
{
    // The product is taken in 64 bits so that the check sees its true value: 48 bits x 100,000,000
    // is 4,800,000,000, above the 32-bit limit, and is refused.
    const unsigned long long llLine = static_cast<unsigned long long>(info.BitsPerPixel) * info.ImageWidth;
    if (llLine > kWordLimit) return false;
    // The remainder of a line is dropped before the height multiplies it: 1 bit at width 2550
    // counts as 318 bytes a line.
    const unsigned long long llSize = (llLine / 8) * info.ImageHeight;
    if (llSize > kWordLimit) return false;
    *pdwSize = static_cast<DWORD>(llSize);
    return true;
}

void LogDescription(const SENDIMAGEINFORMATION_VER200& info)
{
    DbgPrintf(1, "======= Union version = %i =======", info.Version);
    DbgPrintf(1, "AP.ImageInfo.Size         = %i", info.Size);
    DbgPrintf(1, "AP.ImageInfo.ImageMode    = %i", static_cast<int>(info.ImageMode));
    DbgPrintf(1, "AP.ImageInfo.ImageWidth   = %i", static_cast<int>(info.ImageWidth));
    DbgPrintf(1, "AP.ImageInfo.ImageHeight  = %i", static_cast<int>(info.ImageHeight));
    DbgPrintf(1, "AP.ImageInfo.BitsPerPixel = %i", info.BitsPerPixel);
}

long SendImageInfoSteps(CScannerManagerScannerItem* pItem, const SENDIMAGEINFORMATION_VER200* pInfo)
{
    if (!pInfo) return RecordRefusal(pItem);
    DbgPrintf(1, "======= User Send Image Info version = %i =======", pInfo->Version);
    // The caller's Size is not trusted for the dump: never past the record.
    DbgDump(1, pInfo, pInfo->Size < sizeof *pInfo ? pInfo->Size : sizeof *pInfo);
    if (pInfo->Version != 200) {
        DbgPrintf(1, "Not support version = %d", pInfo->Version);
        return RecordRefusal(pItem);
    }
    LogDescription(*pInfo);
    if (pInfo->ImageMode > kMaxImageMode) {
        DbgPrintf(1, " APParam.ImageMode %d is not support.", static_cast<int>(pInfo->ImageMode));
        return RecordRefusal(pItem);
    }
    DWORD dwSize = 0;
    if (!ImageSize(*pInfo, &dwSize)) {
        DbgPrintf(1, " Image size does not fit 32 bits");
        return RecordRefusal(pItem);
    }
    // The context is first touched here, after the last check, so a refused description leaves the
    // earlier one in place.
    BYTE* b = pItem->bySendImageInfo;
    std::memset(b, 0, sizeof pItem->bySendImageInfo);
    b[2] = 100;
    // Byte 3 is the record's own length, and SendPendingImage uses it as the byte count to send.
    b[3] = sizeof pItem->bySendImageInfo;
    PutBigEndian32(b + 4, DeviceMode(pInfo->ImageMode, pInfo->BitsPerPixel));
    PutBigEndian32(b + 8, pInfo->ImageWidth);
    PutBigEndian32(b + 12, pInfo->ImageHeight);
    PutBigEndian32(b + 16, dwSize);
    return 0;
}

void DropHeldImage(CScannerManagerScannerItem* pItem)
{
    delete[] pItem->pSendImageData;
    pItem->pSendImageData = nullptr;
    pItem->dwSendImageSize = 0;
}

long SendImageDataSteps(CScannerManagerScannerItem* pItem, const BYTE* pData, DWORD dwLength)
{
    DbgPrintf(1, "  size = %d", static_cast<int>(dwLength));
    // Tested before the pointer, so an empty block succeeds even with null data.
    if (dwLength == 0) return 0;
    if (!pData) return RecordRefusal(pItem);
    const DWORD dwHeld = pItem->pSendImageData ? pItem->dwSendImageSize : 0;
    // The held size is a 32-bit count: a sum past it would wrap and the copy overrun.
    if (dwLength > kWordLimit - dwHeld) {
        DbgPrintf(1, "  held %u bytes and %u more do not fit 32 bits", dwHeld, dwLength);
        return RecordRefusal(pItem, -MOKU_ALLOCATE_MEMORY_FAILED);
    }
    // The old buffer is freed only after its bytes are copied, so a failed allocation leaves the
    // held image intact. Blocks of 1000 and then 500 bytes end up as one buffer of 1500.
    BYTE* pNew = new (std::nothrow) BYTE[static_cast<size_t>(dwHeld) + dwLength];
    if (!pNew) return RecordRefusal(pItem, -MOKU_ALLOCATE_MEMORY_FAILED);
    if (dwHeld) std::memcpy(pNew, pItem->pSendImageData, dwHeld);
    std::memcpy(pNew + dwHeld, pData, dwLength);
    delete[] pItem->pSendImageData;
    pItem->pSendImageData = pNew;
    pItem->dwSendImageSize = dwHeld + dwLength;
    return 0;
}

void SetReadMode(CScannerManagerScannerItem* pItem, BYTE blOn, BYTE blNoCallBack)
{
    pItem->blReadMode = blOn;
    pItem->blReadNoCallBack = blNoCallBack;
}

}  // namespace

bool SendPendingImage(CScannerManagerScannerItem* pItem)
{
    // A plain scan has nothing to send and must not fail for it; held bytes then stay where they
    // are.
    if (!pItem->blReadMode || pItem->dwSendImageSize == 0 || !pItem->pSendImageData) return true;
    IoObject* pIo = pItem->pIoObject;
    // The description goes first, and the image bytes are not sent if it fails.
    const bool blSent = pIo->Send(pItem->bySendImageInfo, pItem->bySendImageInfo[3], kDataTypeSendImageInfo) &&
                        pIo->Send(pItem->pSendImageData, pItem->dwSendImageSize, kDataTypeImage);
    // The bytes go even after a failed send, so another attempt needs the image handed over again.
    // The description stays.
    DropHeldImage(pItem);
    if (!blSent) RecordIoFailure(pItem);
    return blSent;
}

extern "C" long QVSendImageInfo(DWORD, void* pHDevice, void* info)
{
    return LoggedDeviceCall("QVSendImageInfoHWProcess", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SendImageInfoSteps(pItem, static_cast<const SENDIMAGEINFORMATION_VER200*>(info));
    });
}

extern "C" long QVStartSend(DWORD, void* pHDevice)
{
    return LoggedDeviceCall("QVStartSend", pHDevice, [](CScannerManagerScannerItem* pItem) {
        // Only the bytes are dropped, so a description given before this call still holds.
        DropHeldImage(pItem);
        return 0L;
    });
}

extern "C" long QVSendImageData(DWORD, void* pHDevice, BYTE* data, DWORD length)
{
    return LoggedDeviceCall("QVSendImageData", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SendImageDataSteps(pItem, data, length);
    });
}

extern "C" long QVStopSend(DWORD, void* pHDevice)
{
    // The image is complete as held, so there is nothing to close; the bytes wait for the
    // read-back.
    return LoggedDeviceCall("QVStopSend", pHDevice, [](CScannerManagerScannerItem*) { return 0L; });
}

// A read-back that does not start leaves read-back mode off, so that the next plain
// scan is not taken for one.
extern "C" long QVStartRead(DWORD callerId, void* pHDevice, ImageBackFunc callBack, long blockSize)
{
    return LoggedDeviceCall("QVStartRead", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        // The mode must be on before QVStartScan, since the job start is where SendPendingImage
        // tests it. A null callBack also sets the no-callback flag.
        SetReadMode(pItem, 1, callBack == nullptr);
        const long lResult = QVStartScan(callerId, pHDevice, callBack, blockSize);
        if (lResult != 0) SetReadMode(pItem, 0, 0);
        return lResult;
    });
}

extern "C" long QVStopRead(DWORD callerId, void* pHDevice)
{
    return LoggedDeviceCall("QVStopRead", pHDevice, [&](CScannerManagerScannerItem* pItem) {
        const long lResult = QVStopScan(callerId, pHDevice, 0);
        // Read-back mode stays on during the stop and goes off whatever the stop answered, so that
        // a later scan is not treated as a read-back.
        SetReadMode(pItem, 0, 0);
        return lResult;
    });
}
