// QVGeneralOperation and the one-command helpers it shares with the service calls.
#include <cstring>

#include "driver/api/device_call.h"
#include "driver/api/general_tags.h"
#include "driver/support/byte_order.h"
#include "driver/support/debug_log.h"

// Carries the general read and write call together with helpers that work out a transfer's size,
// run one locked command and put a table record into host byte order. QVGeneralOperation passes
// the request to GeneralRead or GeneralSend, which report only success or failure; the status code
// itself travels through the context.
DWORD DataTypeSize(DDS_DATA_TYPE dataType)
{
    static const DWORD kSizes[] = {1, 2, 4, 8, 1, 2, 4, 1, 1, 2, 4, 8, 4, 8};
    // Type 2 is the first table entry (1 byte) and type 15 the last (8 bytes). Other types give 0.
    return dataType >= 2 && dataType <= 15 ? kSizes[dataType - 2] : 0;
}

bool OperationByteCount(DDS_DATA_TYPE dataType, DWORD dwCount, DWORD* pdwBytes)
{
    // Multiplied in 64 bits: 0x20000000 items of 8 bytes make 0x100000000, which is refused here
    // but would wrap to 0 in 32 bits. An unknown type passes with 0 bytes.
    const QWORD qwBytes = static_cast<QWORD>(dwCount) * DataTypeSize(dataType);
    if (qwBytes > 0xFFFFFFFFu) return false;
    *pdwBytes = static_cast<DWORD>(qwBytes);
    return true;
}

// Holds the lock for this one command. A failure is recorded before the lock is released, and the
// caller finds its code in lStatusCode.
bool ReadIOCommand(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength, WORD wDataType)
{
    DeviceLock lock(pItem);
    if (lock.Held() && pItem->pIoObject->Read(pBuffer, dwLength, wDataType)) return true;
    RecordIoFailure(pItem);
    return false;
}

bool SendIOCommand(CScannerManagerScannerItem* pItem, const BYTE* pBuffer, DWORD dwLength, WORD wDataType)
{
    DeviceLock lock(pItem);
    if (lock.Held() && pItem->pIoObject->Send(pBuffer, dwLength, wDataType)) return true;
    RecordIoFailure(pItem);
    return false;
}

void ConvertGeneralTableRecord(BYTE* pRecord)
{
    // A number, a flag, a length, two more bytes, then data: 16-bit numbers when the
    // flag is 1, never more than the record holds.
    DeviceToHostWORDPtr(reinterpret_cast<WORD*>(pRecord));
    // The leading number is converted whatever the flag says; the data bytes are left alone unless
    // it is 1.
    if (pRecord[2] != 1) return;
    // The length is in bytes, so 7 gives 3 words and the odd byte stays unconverted.
    DWORD dwWords = pRecord[3] / 2;
    const DWORD dwRoom = (kGeneralTableRecordSize - 6) / 2;
    if (dwWords > dwRoom) dwWords = dwRoom;
    for (DWORD i = 0; i < dwWords; ++i) DeviceToHostWORDPtr(reinterpret_cast<WORD*>(pRecord + 6 + 2 * i));
}

extern "C" long QVGeneralOperation(DWORD callerId, void* pHDevice, BYTE operation, DWORD tag,
                                   DDS_DATA_TYPE dataType, DWORD count, void* buffer)
{
    DbgPrintf(1, "=> QVGeneralOperation -------> HDevice = %d", HandleValue(pHDevice));
    const char* szOperation = operation == 1 ? "Read" : operation == 2 ? "Write" : "Unknow";
    DbgPrintf(1, "  Operation=%s, Tag=%d, DataType=%x , Data Count=%d", szOperation, tag, dataType, count);
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        bool blDone = false;
        if (operation == 1) blDone = GeneralRead(callerId, pHDevice, pItem, tag, dataType, count, buffer);
        if (operation == 2) blDone = GeneralSend(callerId, pHDevice, pItem, tag, dataType, count, buffer);
        // An operation other than 1 or 2 runs neither branch and also ends with the context's last
        // status.
        return blDone ? 0 : LastStatusOf(pItem);
    });
    DbgPrintf(1, "<= QVGeneralOperation ret=%d", static_cast<int>(lResult));
    return lResult;
}
