// GeneralSend: device records built from the caller's value for the write tags, each
// sent under its own device bracket. Header bytes 0 and 1 are zero in every record.
#include <cstring>
#include <vector>

#include "driver/api/device_call.h"
#include "driver/api/device_lifetime.h"
#include "driver/api/general_tags.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

namespace {

// Turns a write tag and the caller's bytes into one device command. GeneralSend works out the byte
// count, then the case for the tag checks the size and an inquiry flag, lays the value behind a
// header and picks the data type; a shared last step sends the record. Tag 0x4014 leaves that path
// for SendResetRecord, which may restart the device and sends its own record. A refusal comes
// before anything reaches the device.
typedef std::vector<BYTE> DeviceRecord;

// A record of dwSize bytes whose byte 2 is 1.
DeviceRecord NewRecord(DWORD dwSize)
{
    // Zero filled, so a header byte that no case sets goes out as 0. Byte 2 is written at once, so
    // dwSize must be at least 3.
    DeviceRecord record(dwSize, 0);
    record[2] = 1;
    return record;
}

bool Refuse(CScannerManagerScannerItem* pItem)
{
    RecordRefusal(pItem);
    return false;
}

// Write tag 0x4014: byte 0 = 0 resets the device before the record goes out, 1 sends
// it where the device supports it, any other value sends nothing.
bool SendResetRecord(DWORD callerId, void* pHDevice, CScannerManagerScannerItem* pItem, const BYTE* pValue,
                     DWORD dwBytes)
{
    if (pValue[0] > 1) return true;
    if (pValue[0] == 1 && !Has(InquiryOf(pItem), kInquiryResetDevice)) {
        DbgPrintf(1, "not support this function");
        return Refuse(pItem);
    }
    // The record carries eight value bytes.
    if (dwBytes < 8) return Refuse(pItem);
    // The size check comes first so that a short value cannot cost a reset. The job is stopped
    // before the scanner is taken down and brought up again, and the first step that fails leaves
    // the record unsent.
    if (pValue[0] == 0) {
        const long lStop = QVStopJob(callerId, pHDevice);
        if (lStop != 0) {
            // The caller gets only true or false, so the code from QVStopJob is kept as the
            // status.
            pItem->lStatusCode = lStop;
            return false;
        }
        if (!InternalTerminateScanner(pItem) || !InternalInitializeScanner(pItem)) return false;
    }
    DeviceRecord record = NewRecord(12);
    record[3] = 12;
    std::memcpy(&record[4], pValue, 8);
    return SendIOCommand(pItem, record.data(), 12, 0x00FF);
}

}  // namespace

bool GeneralSend(DWORD callerId, void* pHDevice, CScannerManagerScannerItem* pItem, DWORD tag,
                 DDS_DATA_TYPE dataType, DWORD count, const void* pBuffer)
{
    DbgPrintf(1, "GeneralSend:Tag %d,DataType %d, Count%d", tag, dataType, count);
    DWORD dwBytes = 0;
    // A null buffer passes only with a byte count of 0, so a case may read pValue once it has
    // checked dwBytes.
    if (!OperationByteCount(dataType, count, &dwBytes) || (!pBuffer && dwBytes != 0)) return Refuse(pItem);
    const BYTE* pValue = static_cast<const BYTE*>(pBuffer);
    const InquiryView q = InquiryOf(pItem);
    DeviceRecord record;
    WORD wDataType = 0;
    switch (tag) {
    case 0x400B: {
        if (dwBytes != 16 || !Has(q, kInquiryTableRecords)) return Refuse(pItem);
        record = NewRecord(20);
        record[3] = 20;
        std::memcpy(&record[4], pValue, 16);
        DWORD dwFirst;
        std::memcpy(&dwFirst, pValue, sizeof dwFirst);
        PutBigEndian32(&record[4], dwFirst);
        wDataType = 0x00E0;
        break;
    }
    case 0x400C: {
        if (dwBytes != 2 || !Has(q, kInquiryTableRecords)) return Refuse(pItem);
        record = NewRecord(6);
        record[3] = 6;
        WORD wValue = 0;
        std::memcpy(&wValue, pValue, sizeof wValue);
        PutBigEndian16(&record[4], wValue);
        wDataType = 0x00E1;
        break;
    }
    case 0x400D:
        if (dwBytes != kGeneralTableRecordSize || !Has(q, kInquiryTableRecords)) return Refuse(pItem);
        record = NewRecord(kGeneralTableRecordSize + 5);
        // The length takes two bytes here because 265 does not fit in one: bytes 3 and 4 become 01
        // 09, and the value starts at byte 5.
        PutBigEndian16(&record[3], static_cast<WORD>(record.size()));
        std::memcpy(&record[5], pValue, kGeneralTableRecordSize);
        ConvertGeneralTableRecord(&record[5]);
        wDataType = 0x00E2;
        break;
    case 0x400E: {
        if (!Has(q, kInquirySendRecord8C) || dwBytes < 2) return Refuse(pItem);
        // Value byte 1 counts the 8-byte entries that follow. With 3 entries the caller must give
        // at least 26 bytes and the record is 33 long. The count is at most 255, so these sums
        // cannot overflow.
        const DWORD dwEntries = pValue[1];
        if (dwBytes < 8 * dwEntries + 2) return Refuse(pItem);
        record = NewRecord(8 * dwEntries + 9);
        record[7] = pValue[0];
        record[8] = pValue[1];
        std::memcpy(&record[9], pValue + 2, 8 * dwEntries);
        wDataType = 0x008C;
        break;
    }
    case 0x400F:
        if (dwBytes != 9 || !Has(q, kInquiryTag21Flag)) return Refuse(pItem);
        record = NewRecord(12);
        std::memcpy(&record[3], pValue, 9);
        wDataType = 0x009C;
        break;
    case 0x4010:
        if (dwBytes != 1 || !Has(q, kInquiryTag23Flag)) return Refuse(pItem);
        record = NewRecord(4);
        record[3] = pValue[0];
        wDataType = 0x009D;
        break;
    case 0x4011:
        // The limit keeps dwBytes + 7 within 32 bits; a wrapped sum would make a record too small
        // for the copy.
        if (!Has(q, kInquiryRecordF0) || dwBytes > 0xFFFFFFFFu - 7) return Refuse(pItem);
        record = NewRecord(dwBytes + 7);
        // The length includes the seven header bytes, which read tag 29 subtracts again: 10 value
        // bytes give 17.
        PutBigEndian32(&record[3], dwBytes + 7);
        if (dwBytes) std::memcpy(&record[7], pValue, dwBytes);
        if (dwBytes >= 2) std::swap(record[7], record[8]);
        wDataType = 0x00F0;
        break;
    case 0x4012:
        // The record's length has one byte.
        if (!Has(q, kInquirySendRecord8E) || dwBytes + 4 > 0xFF) return Refuse(pItem);
        record = NewRecord(dwBytes + 4);
        record[3] = static_cast<BYTE>(dwBytes + 4);
        if (dwBytes) std::memcpy(&record[4], pValue, dwBytes);
        wDataType = 0x008E;
        break;
    case 0x4013:
        if (!Has(q, kInquiryRecordD5) || dwBytes < 2) return Refuse(pItem);
        record = NewRecord(6);
        record[3] = 6;
        // The two bytes trade places, so a little-endian 0x0102, held as 02 01, leaves as 01 02.
        // Further value bytes are ignored.
        record[4] = pValue[1];
        record[5] = pValue[0];
        wDataType = 0x00D5;
        break;
    case 0x4014:
        if (dwBytes < 1) return Refuse(pItem);
        return SendResetRecord(callerId, pHDevice, pItem, pValue, dwBytes);
    // An unknown tag sends nothing and still counts as success.
    default: return true;
    }
    record[0] = record[1] = 0;
    return SendIOCommand(pItem, record.data(), static_cast<DWORD>(record.size()), wDataType);
}
