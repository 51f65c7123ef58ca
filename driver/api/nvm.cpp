// QVReadNVMData, QVWriteNVMData, QVTestNVM and QVInitializeNVM, and the whole-block and
// tag exchanges behind them.
#include "driver/api/nvm.h"

#include <cstring>
#include <ctime>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/build_identity.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/job/imprinter_job.h"
#include "driver/support/byte_order.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

namespace {

constexpr WORD kDataTypeNVMRead = 0x0069;
constexpr WORD kDataTypeNVMWrite = 0x0085;
// A tag uses the same number for reading and writing, unlike the whole block: tag 1 is 0x0100 and
// tag 16 is 0x010F.
constexpr WORD kDataTypeNVMTag = 0x0100;  // + tag - 1
// Bytes 0-1 are the control ID, byte 2 the version, and the length is byte 3 in version 1 or bytes
// 3-4 in version 2, so five bytes cover both forms.
constexpr DWORD kNVMHeaderRead = 5;
constexpr int kLastTag = 16;
constexpr int kLastVersion1Tag = 10;
constexpr DWORD kTagHeaderSize = 4;
// The longest value a caller's type can name (type 5). It exceeds the largest tag layout, 16
// bytes, so one buffer size serves both directions.
constexpr DWORD kMaxTagValue = 24;

// Inquiry byte 89: what the device lets the host do with its NVM.
constexpr BYTE kCanReadWhole = 0x10;
constexpr BYTE kCanReadTag = 0x08;
constexpr BYTE kCanWriteWhole = 0x04;
constexpr BYTE kCanWriteTag = 0x02;
constexpr BYTE kHasPowerOffTime = 0x40;

// Every version but 1 gets the larger size, so the version must be known to be 1 or 2 before the
// result means anything; both whole-block routines check that first.
DWORD RecordSizeOf(BYTE bVersion)
{
    return bVersion == 1 ? kNVMRecordSize100 : kNVMRecordSize200;
}

// A tag's value as the device holds it: its size and how its numbers are laid out.
struct TagLayout {
    DWORD dwSize;
    DWORD dwWords;   // 16-bit numbers
    DWORD dwDwords;  // 32-bit numbers
};

// The size sets how much a tag read asks for, and the counts say which parts are swapped. Tag 3 is
// three 16-bit numbers in 6 bytes; tags 1, 2, 8 and 9 have no numbers and pass through unchanged.
TagLayout LayoutOfTag(int tag)
{
    switch (tag) {
    case 1:
    case 2: return {16, 0, 0};
    case 3: return {6, 3, 0};
    case 6:
    case 7:
    case 16: return {2, 1, 0};
    case 8:
    case 9: return {1, 0, 0};
    default: return {4, 0, 1};  // 4, 5 and 10 to 15
    }
}

// Swaps the value's numbers between the device's order and the host's (in place).
void ConvertTagValue(BYTE* pValue, const TagLayout& layout)
{
    // The numbers lie back to back from the start of the value, so those of tag 3 are at bytes 0,
    // 2 and 4. No layout has both kinds, so the two loops never swap the same bytes twice.
    for (DWORD i = 0; i < layout.dwWords; ++i) DeviceToHostWORDPtr(reinterpret_cast<WORD*>(pValue + 2 * i));
    for (DWORD i = 0; i < layout.dwDwords; ++i) DeviceToHostDWORDPtr(reinterpret_cast<DWORD*>(pValue + 4 * i));
}

// The value length of a caller's tag write by its type; 0 for an unknown type.
DWORD ValueLengthOfType(int type)
{
    // Indexed by type, with entry 0 as filler: type 3 gives 4 bytes, type 5 gives 24 and type 6
    // gives 6.
    static const DWORD kLengths[] = {0, 1, 2, 4, 16, 24, 6};
    return type >= 1 && type <= 6 ? kLengths[type] : 0;
}

BYTE NVMCapabilities(const CScannerManagerScannerItem* pItem)
{
    return InquiryOf(pItem).Byte(kInquiryNvmAbility);
}

// True means the request must be refused. Tags 11 to 16 need version 2; tag 0, the whole block, is
// below the limit and passes on either version.
bool IsVersion2TagOnVersion1(const CScannerManagerScannerItem* pItem, long tag)
{
    if (tag <= kLastVersion1Tag || pItem->pScanner->bNVMVersion != 1) return false;
    DbgPrintf(1, "Not support version 2 tag.");
    return true;
}

// Reads one tag's value into pValue (host order); the caller holds the device lock.
bool InternalReadNVMData_Tag(CScannerManagerScannerItem* pItem, int tag, BYTE* pValue, DWORD* pdwSize)
{
    const TagLayout layout = LayoutOfTag(tag);
    BYTE bRecord[kTagHeaderSize + kMaxTagValue] = {};
    const WORD wDataType = static_cast<WORD>(kDataTypeNVMTag + tag - 1);
    // The answer carries a 4-byte header before the value, so tag 3 asks for 4 + 6 = 10 bytes.
    if (!pItem->pIoObject->Read(bRecord, kTagHeaderSize + layout.dwSize, wDataType)) {
        // The caller's value and size are still untouched here; the reason for the failure is
        // fetched from the context.
        RecordIoFailure(pItem);
        return false;
    }
    ConvertTagValue(bRecord + kTagHeaderSize, layout);
    std::memcpy(pValue, bRecord + kTagHeaderSize, layout.dwSize);
    *pdwSize = layout.dwSize;
    return true;
}

// Writes one tag's value of the caller's type; the caller holds the device lock.
long InternalWriteNVMData_Tag(CScannerManagerScannerItem* pItem, long tag, int type, const BYTE* pValue)
{
    // Each refusal comes before the transfer, so a refused write leaves the device's value as it
    // was.
    if (!(NVMCapabilities(pItem) & kCanWriteTag)) {
        DbgPrintf(1, " Not support write specific tag NVRAM.");
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    if (IsVersion2TagOnVersion1(pItem, tag)) return -MOKU_PARAMETER_CHECK_ERROR;
    const DWORD dwLength = ValueLengthOfType(type);
    if (dwLength == 0) {
        DbgPrintf(1, "Unknow Type.");
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    // The record is big enough for every layout, so converting never leaves it; only
    // dwLength bytes of the caller's value are read and sent.
    BYTE bRecord[kTagHeaderSize + kMaxTagValue] = {};
    bRecord[2] = 1;
    // The length follows the caller's type and not the tag: type 3 puts 4 here and makes the send
    // 8 bytes long.
    bRecord[3] = static_cast<BYTE>(dwLength);
    // The conversion below works on this copy, so the caller's value stays in host order.
    std::memcpy(bRecord + kTagHeaderSize, pValue, dwLength);
    ConvertTagValue(bRecord + kTagHeaderSize, LayoutOfTag(static_cast<int>(tag)));
    const WORD wDataType = static_cast<WORD>(kDataTypeNVMTag + tag - 1);
    if (!pItem->pIoObject->Send(bRecord, kTagHeaderSize + dwLength, wDataType)) return RecordIoFailure(pItem);
    return 0;
}

// Tag 0 counts as known because it stands for the whole block. The tag number later becomes part
// of a data type, so nothing outside the range may get past this check.
bool IsKnownTag(long tag)
{
    // The older build knows the tags before the last only.
    const int nLast = qvlld::IsOlderBuild() ? kLastTag - 1 : kLastTag;
    if (tag >= 0 && tag <= nLast) return true;
    DbgPrintf(1, "Unknow Tag.");
    return false;
}

// Checks the arguments and the device's abilities before taking the lock, reads into a local
// buffer, and touches the caller's pointer only once the read has succeeded.
long ReadNVMSteps(CScannerManagerScannerItem* pItem, void** ppData, int tag)
{
    DbgPrintf(1, " Tag=%d", tag);
    if (!ppData || !IsKnownTag(tag)) return -MOKU_PARAMETER_CHECK_ERROR;
    const BYTE bCapabilities = NVMCapabilities(pItem);
    if (tag == 0 && !(bCapabilities & kCanReadWhole)) {
        DbgPrintf(1, " Not support read whole NVRAM.");
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    if (tag != 0 && !(bCapabilities & kCanReadTag)) {
        DbgPrintf(1, " Not support read specific tag NVRAM.");
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    if (IsVersion2TagOnVersion1(pItem, tag)) return -MOKU_PARAMETER_CHECK_ERROR;

    // Held until the return, so that the two reads that make up a whole block stay together.
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    BYTE bData[kNVMBufferSize] = {};
    DWORD dwLength = 0;
    int nVersion = 0;
    const bool blRead = tag == 0 ? InternalReadNVMData_Full(pItem, bData, &nVersion, &dwLength)
                                 : InternalReadNVMData_Tag(pItem, tag, bData, &dwLength);
    if (!blRead) return LastStatusOf(pItem);
    // A buffer passed in by the caller must have room for the whole answer: a full record of the
    // device's version for tag 0, at most 16 bytes for a tag. When the pointer is null, a buffer
    // of exactly the length read is allocated and left with the caller.
    if (!*ppData) {
        *ppData = pMemManager ? pMemManager->NewMem(dwLength) : nullptr;
        if (!*ppData) {
            DbgPrintf(1, "memory allocation failed : %s", "NVM data");
            return -MOKU_ALLOCATE_MEMORY_FAILED;
        }
    }
    std::memcpy(*ppData, bData, dwLength);
    return 0;
}

// The type matters for a tag write only. A whole block is checked against the device's version
// before the lock is taken, while a tag's own checks run inside InternalWriteNVMData_Tag.
long WriteNVMSteps(CScannerManagerScannerItem* pItem, long tag, int type, const void* pData)
{
    if (!pData || !IsKnownTag(tag)) return -MOKU_PARAMETER_CHECK_ERROR;
    const BYTE* pValue = static_cast<const BYTE*>(pData);
    const BYTE bVersion = pItem->pScanner->bNVMVersion;
    if (tag == 0) {
        if (!(NVMCapabilities(pItem) & kCanWriteWhole)) {
            DbgPrintf(1, " Not support write whole NVRAM.");
            return -MOKU_PARAMETER_CHECK_ERROR;
        }
        if (!CheckSendUserNVMData(pValue, bVersion)) return -MOKU_PARAMETER_CHECK_ERROR;
    }
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    if (tag != 0) return InternalWriteNVMData_Tag(pItem, tag, type, pValue);
    return InternalWriteNVMData_Full_WithDTQ(pItem, pValue, bVersion, kNVMWriteDTQ) ? 0 : LastStatusOf(pItem);
}

// Puts the values 1 to 6 into six consecutive 16-bit fields from the born month on. These are the
// 12 bytes that TestNVMSteps compares afterwards.
void SetTestDates(BYTE* pRecord, BYTE bVersion)
{
    for (WORD i = 0; i < 6; ++i) {
        const WORD wValue = static_cast<WORD>(i + 1);
        // Copied bytewise because a field in the packed record need not be aligned for a WORD.
        std::memcpy(pRecord + NVMFieldOffset(kNVMOffsetBornMonth + 2 * i, bVersion), &wValue, sizeof wValue);
    }
}

// Saves the block, writes a copy with marked dates, reads it back, compares, and restores the
// saved block. One lock spans all of it, so no other holder of the lock meets the test values. If
// the first read fails, nothing has been written and nothing needs restoring.
long TestNVMSteps(CScannerManagerScannerItem* pItem)
{
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    BYTE bSaved[kNVMBufferSize];
    int nVersion = 0;
    DWORD dwLength = 0;
    if (!InternalReadNVMData_Full(pItem, bSaved, &nVersion, &dwLength)) return LastStatusOf(pItem);
    // The read reports 100 or 200, while the offset and write routines take 1 or 2.
    const BYTE bVersion = static_cast<BYTE>(nVersion / 100);

    BYTE bTest[kNVMBufferSize];
    std::memcpy(bTest, bSaved, sizeof bTest);
    SetTestDates(bTest, bVersion);
    long lResult = 0;
    BYTE bBack[kNVMBufferSize];
    // A failed write skips the read-back, so the status fetched below belongs to the step that
    // failed.
    if (!InternalWriteNVMData_Full_WithDTQ(pItem, bTest, bVersion, kNVMWriteDTQ) ||
        !InternalReadNVMData_Full(pItem, bBack, &nVersion, &dwLength)) {
        lResult = LastStatusOf(pItem);
    } else {
        const DWORD dwDates = NVMFieldOffset(kNVMOffsetBornMonth, bVersion);
        // Only the six date words decide the result; a difference elsewhere in the block does not
        // fail the test.
        if (std::memcmp(bBack + dwDates, bTest + dwDates, 12) != 0) lResult = -MOKU_UNKNOW_ERROR;
    }
    // The device gets its own block back whatever the test found.
    if (!InternalWriteNVMData_Full_WithDTQ(pItem, bSaved, bVersion, kNVMWriteDTQ) && lResult == 0)
        lResult = LastStatusOf(pItem);
    // The first error wins: a failed restore is reported only when the test itself had passed.
    return lResult;
}

// The type of the value sets how many bytes are written, which is why callers cast: a bare 15
// would be an int and overwrite the field behind a 16-bit one.
template <typename T>
void PutField(BYTE* pRecord, DWORD dwOffset100, BYTE bVersion, T value)
{
    std::memcpy(pRecord + NVMFieldOffset(dwOffset100, bVersion), &value, sizeof value);
}

// Builds a new block from zeros and keeps only the control ID and the 12 edge bytes of the current
// one, so any field not set here ends up 0. The current block is read first for those bytes and
// for the version that decides every offset.
long InitializeNVMSteps(CScannerManagerScannerItem* pItem, const void* pInitialize)
{
    if (!pInitialize) return -MOKU_PARAMETER_CHECK_ERROR;
    NVMINITIALIZE_VER200 input;
    // The whole structure is copied before its version is looked at, so the caller must supply all
    // of it.
    std::memcpy(&input, pInitialize, sizeof input);
    // Another version is not an error: the input then counts as zeros, and SN, CCDType and
    // FunctionIndex are written as such.
    if (input.Version != 200) std::memset(&input, 0, sizeof input);

    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    BYTE bCurrent[kNVMBufferSize];
    int nVersion = 0;
    DWORD dwLength = 0;
    if (!InternalReadNVMData_Full(pItem, bCurrent, &nVersion, &dwLength)) return LastStatusOf(pItem);
    const BYTE bVersion = static_cast<BYTE>(nVersion / 100);

    BYTE bNew[kNVMBufferSize] = {};
    std::memcpy(bNew, bCurrent, 2);  // control ID
    // The host form of the version, 100 or 200; the block writer puts 1 or 2 in its place.
    bNew[2] = static_cast<BYTE>(nVersion);
    // The length field is one byte in version 1 and a 16-bit number in host order in version 2,
    // the same form that a whole read leaves behind.
    if (bVersion == 1)
        bNew[3] = static_cast<BYTE>(kNVMRecordSize100);
    else
        PutField(bNew, 3, 1, static_cast<WORD>(kNVMRecordSize200));
    const DWORD dwEdges = NVMFieldOffset(kNVMOffsetEdges, bVersion);
    // Both buffers are in host order and of the same version, so the bytes carry over without
    // conversion.
    std::memcpy(bNew + dwEdges, bCurrent + dwEdges, 12);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    // The reentrant call fills a local structure, so a time conversion on another thread cannot
    // change it.
    localtime_r(&now, &today);
    // The month counts from 0 and the year from 1900: a March in 2020 arrives as 2 and 120 and is
    // stored as 3 and 2020.
    PutField(bNew, kNVMOffsetBornMonth, bVersion, static_cast<WORD>(today.tm_mon + 1));
    PutField(bNew, kNVMOffsetBornMonth + 2, bVersion, static_cast<WORD>(today.tm_mday));
    PutField(bNew, kNVMOffsetBornMonth + 4, bVersion, static_cast<WORD>(today.tm_year + 1900));
    PutField(bNew, kNVMOffsetPowerSaving, bVersion, static_cast<WORD>(15));
    std::memcpy(bNew + NVMFieldOffset(kNVMOffsetSN, bVersion), input.SN, sizeof input.SN);
    PutField(bNew, kNVMOffsetCCDType, bVersion, input.CCDType);
    PutField(bNew, kNVMOffsetFunctionIndex, bVersion, input.FunctionIndex);
    // A device without this ability gets 0 in the field instead of 240.
    const bool blPowerOff = (NVMCapabilities(pItem) & kHasPowerOffTime) != 0;
    PutField(bNew, kNVMOffsetPowerOff, bVersion, static_cast<WORD>(blPowerOff ? 240 : 0));
    if (!InternalWriteNVMData_Full_WithDTQ(pItem, bNew, bVersion, kNVMWriteDTQ)) return LastStatusOf(pItem);
    // Reached only after the block has been sent, so a failed write leaves the imprinter's data
    // alone. Its outcome does not change the result.
    ResetImprinterNVM(pItem, input.SN, sizeof input.SN);
    return 0;
}

}  // namespace

// Reads twice under the same data type: first the header, to learn version and length, then the
// whole block from byte 0 over it. On success the record is in host order with version 100 or 200
// in byte 2. The buffer must hold kNVMBufferSize bytes, and the callers here all hold the device
// lock.
bool InternalReadNVMData_Full(CScannerManagerScannerItem* pItem, BYTE* pBuffer, int* pnVersion, DWORD* pdwLength)
{
    IoObject* pIo = pItem->pIoObject;
    // Cleared in full, so the bytes behind a shorter record are 0 when a caller copies the whole
    // buffer.
    std::memset(pBuffer, 0, kNVMBufferSize);
    if (!pIo->Read(pBuffer, kNVMHeaderRead, kDataTypeNVMRead)) {
        RecordIoFailure(pItem);
        return false;
    }
    const BYTE bVersion = pBuffer[2];
    DWORD dwLength = 0;
    if (bVersion == 1) {
        dwLength = pBuffer[3];
    } else if (bVersion == 2) {
        // The high byte comes first: bytes 0x01 and 0x02 mean 258.
        dwLength = GetBigEndian16(pBuffer + 3);
    } else {
        DbgPrintf(1, "FW return unknowed version.");
        // Set by hand because the transfer itself succeeded; callers fetch the reason from the
        // context.
        pItem->lStatusCode = -MOKU_SYSTEM_ERROR;
        return false;
    }
    DbgPrintf(1, "FW NVM version = %d , size = %d", bVersion, dwLength);
    // The length comes from the device: a block of another length than its record is
    // refused, as every reader takes a whole record from it.
    if (dwLength != RecordSizeOf(bVersion)) {
        DbgPrintf(1, "NVM block of %d bytes refused: its record has %d", dwLength, RecordSizeOf(bVersion));
        pItem->lStatusCode = -MOKU_SYSTEM_ERROR;
        return false;
    }
    if (!pIo->Read(pBuffer, dwLength, kDataTypeNVMRead)) {
        RecordIoFailure(pItem);
        return false;
    }
    NVMToHost(pBuffer, bVersion);
    // 1 becomes 100 and 2 becomes 200, the form CheckSendUserNVMData expects, so a block that was
    // read can be changed and written back. The conversion above still needed the device's own
    // number.
    pBuffer[2] = static_cast<BYTE>(bVersion * 100);
    // The block's own length field says what was read, whatever the second answer held.
    if (bVersion == 1) {
        pBuffer[3] = static_cast<BYTE>(dwLength);
    } else {
        const WORD wLength = static_cast<WORD>(dwLength);
        // The field starts at odd offset 3, so it is copied bytewise rather than stored through a
        // WORD pointer.
        std::memcpy(pBuffer + 3, &wLength, sizeof wLength);
    }
    LogNVMRecord(pBuffer, bVersion);
    *pnVersion = bVersion * 100;
    *pdwLength = dwLength;
    return true;
}

// Takes a host-order record of the given version, which must be there in full, and sends it with
// the DTQ word inserted behind the header. It works on copies, so TestNVMSteps can still compare
// and restore its buffers after a write.
bool InternalWriteNVMData_Full_WithDTQ(CScannerManagerScannerItem* pItem, const BYTE* pRecord, BYTE bNVMVersion,
                                       WORD wDTQ)
{
    if (bNVMVersion != 1 && bNVMVersion != 2) {
        pItem->lStatusCode = -MOKU_PARAMETER_CHECK_ERROR;
        return false;
    }
    const DWORD dwRecordSize = RecordSizeOf(bNVMVersion);
    BYTE bRecord[kNVMRecordSize200];
    std::memcpy(bRecord, pRecord, dwRecordSize);
    NVMToDevice(bRecord, bNVMVersion);
    // Header, the DTQ word, then the record from its first counter on.
    BYTE bBlock[kNVMRecordSize200 + 1] = {};
    // Only the control ID is taken from the old header; version and length are written anew, since
    // the record holds them in host form.
    std::memcpy(bBlock, bRecord, 2);
    bBlock[2] = bNVMVersion;
    DWORD dwHeader = 0;
    DWORD dwBlockSize = 0;
    if (bNVMVersion == 1) {
        // The inserted word makes the version 1 message two bytes longer than its record, and the
        // length byte counts them.
        dwBlockSize = kNVMRecordSize100 + 2;
        bBlock[3] = static_cast<BYTE>(dwBlockSize);
        dwHeader = 4;
    } else {
        dwBlockSize = kNVMRecordSize200 + 1;
        PutBigEndian16(bBlock + 3, static_cast<WORD>(dwBlockSize));
        dwHeader = 5;
    }
    PutBigEndian16(bBlock + dwHeader, wDTQ);
    std::memcpy(bBlock + dwHeader + 2, bRecord + dwHeader, dwBlockSize - dwHeader - 2);
    if (!pItem->pIoObject->Send(bBlock, dwBlockSize, kDataTypeNVMWrite)) {
        RecordIoFailure(pItem);
        return false;
    }
    return true;
}

// Judges the version byte alone: it must be 100 or 200 and fit the device, so 200 passes only on
// version 2. The other fields are logged but not checked.
bool CheckSendUserNVMData(const BYTE* pRecord, BYTE bNVMVersion)
{
    const BYTE bUserVersion = pRecord[2];
    if (bUserVersion != 100 && bUserVersion != 200) {
        DbgPrintf(1, "Not support user version = %d", bUserVersion);
        return false;
    }
    // The product is an int and does not wrap at 255, so a device version of 3 gives 300 and
    // matches no byte.
    if (bUserVersion != bNVMVersion * 100) {
        DbgPrintf(1, " Version not match!");
        return false;
    }
    LogNVMRecord(pRecord, static_cast<BYTE>(bUserVersion / 100));
    return true;
}

// With tag 0 the caller gets the whole record, otherwise one tag's value without its header. The
// size is not returned, so the caller must know it from the tag or from the record's length field.
extern "C" long QVReadNVMData(DWORD, void* pHDevice, void** ppData, int tag)
{
    DbgPrintf(1, "=> QVReadNVMData -------> HDevice = %d", HandleValue(pHDevice));
    // The lambda fits the extra arguments to a callable that takes only the context. It captures
    // them by reference, which holds because the result is needed before this function returns.
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return ReadNVMSteps(pItem, ppData, tag);
    });
    DbgPrintf(1, "<= QVReadNVMData ret=%d", static_cast<int>(lResult));
    return lResult;
}

// For tag 0 the data is a whole host-order record and the type is ignored; otherwise it must
// supply as many bytes as the type names, for example 16 for type 4.
extern "C" long QVWriteNVMData(DWORD, void* pHDevice, long tag, int type, void* data, int writeToDevice)
{
    DbgPrintf(1, "=> QVWriteNVMData -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " Tag=%ld Type=%d WriteToDevice=%d", tag, type, writeToDevice);
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return WriteNVMSteps(pItem, tag, type, data);
    });
    DbgPrintf(1, "<= QVWriteNVMData ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVTestNVM(DWORD, void* pHDevice)
{
    DbgPrintf(1, "=> TestNVM -------> HDevice = %d", HandleValue(pHDevice));
    // The steps need nothing but the context, so the function is passed without a lambda.
    const long lResult = RunDeviceCall(pHDevice, TestNVMSteps);
    DbgPrintf(1, "<= TestNVM ret=%d", static_cast<int>(lResult));
    return lResult;
}

// Replaces the device's block, so a caller who wants the old contents must read them beforehand. A
// null input is refused before the block is read.
extern "C" long QVInitializeNVM(DWORD, void* pHDevice, void* initialize)
{
    DbgPrintf(1, "=> InitializeNVM");
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return InitializeNVMSteps(pItem, initialize);
    });
    DbgPrintf(1, "<= InitializeNVM ret=%d", static_cast<int>(lResult));
    return lResult;
}
