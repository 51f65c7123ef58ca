// The scanner's non-volatile memory: the whole block (132 bytes in NVM version 1, 262
// in version 2) and its tagged values. Used by the device set-up and job start besides
// the QV exports.
#pragma once

#include "qv/qv_types.h"

struct CScannerManagerScannerItem;

constexpr DWORD kNVMBufferSize = 512;
constexpr DWORD kNVMRecordSize100 = 132;
constexpr DWORD kNVMRecordSize200 = 262;
constexpr WORD kNVMWriteDTQ = 20;

// Reads the whole block into pBuffer (kNVMBufferSize bytes) and converts it to an
// NVMDATA_VER100 or NVMDATA_VER200 in host order. *pnVersion is 100 or 200 and
// *pdwLength the block's length. A block longer than its version's record is refused
// before it is read. The caller holds the device lock. false with lStatusCode set.
bool InternalReadNVMData_Full(CScannerManagerScannerItem* pItem, BYTE* pBuffer, int* pnVersion, DWORD* pdwLength);

// Writes a host-order record of NVM version bNVMVersion (1 or 2) as the device block
// with the DTQ word; the caller holds the device lock. false with lStatusCode set.
bool InternalWriteNVMData_Full_WithDTQ(CScannerManagerScannerItem* pItem, const BYTE* pRecord, BYTE bNVMVersion,
                                       WORD wDTQ);

// True when the record's Version (100 or 200) matches the device's NVM version.
bool CheckSendUserNVMData(const BYTE* pRecord, BYTE bNVMVersion);

// Host-order form of a whole record (bVersion 1 or 2): NVMToHost after a read,
// NVMToDevice before a write; and the trace of every field.
void NVMToHost(BYTE* pRecord, BYTE bVersion);
void NVMToDevice(BYTE* pRecord, BYTE bVersion);
void LogNVMRecord(const BYTE* pRecord, BYTE bVersion);

// Offset of a field in a record of NVM version bVersion, given its version-1 offset.
inline DWORD NVMFieldOffset(DWORD dwOffset100, BYTE bVersion)
{
    return bVersion == 2 && dwOffset100 > 3 ? dwOffset100 + 1 : dwOffset100;
}

// Version-1 offsets of the fields that the test and the initialisation touch.
constexpr DWORD kNVMOffsetEdges = 20;      // six 16-bit edge offsets
constexpr DWORD kNVMOffsetBornMonth = 32;  // six 16-bit dates: born, then first scan
constexpr DWORD kNVMOffsetCCDType = 48;
constexpr DWORD kNVMOffsetSN = 50;
constexpr DWORD kNVMOffsetPowerSaving = 74;
constexpr DWORD kNVMOffsetFunctionIndex = 125;
constexpr DWORD kNVMOffsetPowerOff = 126;
