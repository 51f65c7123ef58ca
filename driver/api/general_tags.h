// The general tag operations: numbered values read from the scanner's inquiry data,
// the job context's JPEG tables and device records, and device records written.
#pragma once

#include "qv/qv_api.h"
#include "qv/qv_types.h"

struct CScannerManagerScannerItem;

// Bytes of one element of a DDS_DATA_TYPE; 0 for an unknown code.
DWORD DataTypeSize(DDS_DATA_TYPE dataType);

// The byte count of count elements; false when it does not fit 32 bits.
bool OperationByteCount(DDS_DATA_TYPE dataType, DWORD dwCount, DWORD* pdwBytes);

// One device command under its own device bracket; on failure lStatusCode takes the
// I/O object's status (-MOKU_SYSTEM_ERROR when it has none).
bool ReadIOCommand(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength, WORD wDataType);
bool SendIOCommand(CScannerManagerScannerItem* pItem, const BYTE* pBuffer, DWORD dwLength, WORD wDataType);

// Read: the caller's buffer of count x element-size bytes is cleared, then receives at
// most that many bytes of the tag's value. Send: the buffer holds the value. Both answer
// false with lStatusCode set (-MOKU_PARAMETER_CHECK_ERROR for a refused tag, -MOKU_ALLOCATE_MEMORY_FAILED on memory exhaustion).
bool GeneralRead(DWORD callerId, void* pHDevice, CScannerManagerScannerItem* pItem, DWORD tag,
                 DDS_DATA_TYPE dataType, DWORD count, void* pBuffer);
bool GeneralSend(DWORD callerId, void* pHDevice, CScannerManagerScannerItem* pItem, DWORD tag,
                 DDS_DATA_TYPE dataType, DWORD count, const void* pBuffer);

// The 260-byte record of the device's tables (read tags 26 and 27, write tag 0x400D):
// its numbers between device and host order, in place.
constexpr DWORD kGeneralTableRecordSize = 260;
void ConvertGeneralTableRecord(BYTE* pRecord);
