// GeneralRead: the value of a read tag, computed from the inquiry data, the job
// context's JPEG tables, the model's request or a device record, then handed out
// bounded by the caller's byte count.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/api/device_call.h"
#include "driver/api/general_tags.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

namespace {

typedef std::vector<BYTE> TagValue;

constexpr DWORD kHuffmanValueSize = 256;
constexpr DWORD kRecordHeader = 7;  // header of the length-prefixed device records

// The value as a host-order number.
template <typename T>
TagValue NumberValue(T value)
{
    TagValue out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

TagValue CopyOf(const BYTE* pData, DWORD dwSize)
{
    return TagValue(pData, pData + dwSize);
}

// Tags 1 to 8: the overscan words of head, tail, left and right; odd tags answer for
// modes 0 and 1 (attach), even tags for mode 1 (truncate).
TagValue OverscanValue(const InquiryView& q, DWORD tag)
{
    const bool blKnown = Has(q, tag <= 4 ? kInquiryHeadTailOverscan : kInquiryLeftRightOverscan);
    const WORD wWord = q.Word(kInquiryOverscanWords + 2 * ((tag - 1) / 2));
    const DWORD dwMode = wWord >> 14;
    const bool blGives = (tag & 1) ? dwMode <= 1 : dwMode == 1;
    const WORD wDivisor = q.Word(kInquiryBaseRes);
    WORD wValue = 0;
    // A divisor of 0 in the inquiry data gives no value rather than a fault.
    if (blKnown && blGives && wDivisor != 0) wValue = static_cast<WORD>((wWord & 0x3FFFu) * q.Word(kInquiryOpticalRes) / wDivisor);
    return NumberValue(wValue);
}

// Tags 9 to 18: the job's JPEG tables.
TagValue JpegTableValue(const CScannerManagerScannerItem* pItem, DWORD tag)
{
    if (tag == 9) return CopyOf(pItem->bDQT_Y, sizeof pItem->bDQT_Y);
    if (tag == 10) return CopyOf(pItem->bDQT_C, sizeof pItem->bDQT_C);
    const BYTE* const pCounts[4] = {pItem->bDHT_Y_AC_L, pItem->bDHT_Y_DC_L, pItem->bDHT_C_AC_L, pItem->bDHT_C_DC_L};
    const BYTE* const pValues[4] = {pItem->bDHT_Y_AC_V, pItem->bDHT_Y_DC_V, pItem->bDHT_C_AC_V, pItem->bDHT_C_DC_V};
    const DWORD dwTable = (tag - 11) / 2;
    if (tag % 2 == 1) return CopyOf(pCounts[dwTable], 16);
    // The counts say how many values follow; never more than the table holds.
    DWORD dwSum = 0;
    for (int i = 0; i < 16; ++i) dwSum += pCounts[dwTable][i];
    return CopyOf(pValues[dwTable], dwSum < kHuffmanValueSize ? dwSum : kHuffmanValueSize);
}

TagValue LongPageValue(const InquiryView& q)
{
    const BYTE* pEntries = nullptr;
    const DWORD dwCount = q.TableAt(kInquiryLongPageTable, sizeof(LONGPAGELENGTHINDEX), &pEntries);
    TagValue out(dwCount * sizeof(LONGPAGELENGTHINDEX));
    for (DWORD i = 0; i < dwCount; ++i) {
        const BYTE* pEntry = pEntries + i * sizeof(LONGPAGELENGTHINDEX);
        LONGPAGELENGTHINDEX entry;
        entry.Description = pEntry[0];
        entry.ResDivideTen = pEntry[1];
        entry.Length = GetBigEndian32(pEntry + 2);
        std::memcpy(out.data() + i * sizeof entry, &entry, sizeof entry);
    }
    return out;
}

// Tag 32: the vertical resolution the device scans a request at, one 16-bit entry for
// each resolution from 0 up, as many as the caller's byte count holds.
TagValue ScanResolutionValue(const CScanner& scanner, DWORD dwBytes)
{
    const DWORD dwEntries = std::min<DWORD>(dwBytes / sizeof(WORD), 0x10000);
    TagValue out(dwEntries * sizeof(WORD));
    for (DWORD r = 0; r < dwEntries; ++r) {
        const WORD wScanned = scanner.DeviceYResolution(static_cast<WORD>(r));
        std::memcpy(out.data() + r * sizeof wScanned, &wScanned, sizeof wScanned);
    }
    return out;
}

// Tag 25: the device's 16-byte record with its first two numbers in host order.
TagValue SettingRecordValue(const BYTE* pAnswer)
{
    TagValue out = CopyOf(pAnswer + 4, 16);
    const DWORD dwFirst = GetBigEndian32(pAnswer + 4);
    const WORD wSecond = GetBigEndian16(pAnswer + 8);
    std::memcpy(out.data(), &dwFirst, sizeof dwFirst);
    std::memcpy(out.data() + 4, &wSecond, sizeof wSecond);
    return out;
}

// Tag 30: a byte, two 32-bit numbers, then entries of a 16-bit number and a byte.
void ConvertCounterRecord(TagValue* pValue)
{
    BYTE* p = pValue->data();
    const DWORD dwSize = static_cast<DWORD>(pValue->size());
    for (DWORD at : {1u, 5u}) {
        if (at + 4 > dwSize) return;
        const DWORD dwNumber = GetBigEndian32(p + at);
        std::memcpy(p + at, &dwNumber, sizeof dwNumber);
    }
    for (DWORD at = 9; at + 3 <= dwSize; at += 3) {
        const WORD wNumber = GetBigEndian16(p + at);
        std::memcpy(p + at, &wNumber, sizeof wNumber);
    }
}

bool Refuse(CScannerManagerScannerItem* pItem)
{
    RecordRefusal(pItem);
    return false;
}

// The value of a tag that needs a device record; false with lStatusCode set.
bool DeviceRecordValue(CScannerManagerScannerItem* pItem, DWORD tag, DWORD dwBytes, TagValue* pValue)
{
    const InquiryView q = InquiryOf(pItem);
    BYTE bAnswer[265] = {};
    switch (tag) {
    case 22:
        if (!Has(q, kInquiryTag21Flag)) return true;
        if (!ReadIOCommand(pItem, bAnswer, 7, 0x009D)) return false;
        *pValue = NumberValue(GetBigEndian16(bAnswer + 4));
        return true;
    case 24:
        if (!Has(q, kInquiryTag23Flag)) return true;
        if (!ReadIOCommand(pItem, bAnswer, 7, 0x009D)) return false;
        *pValue = CopyOf(bAnswer + 6, 1);
        return true;
    case 25:
        if (!Has(q, kInquiryTableRecords)) return true;
        if (!ReadIOCommand(pItem, bAnswer, 20, 0x00E0)) return false;
        *pValue = SettingRecordValue(bAnswer);
        return true;
    case 26:
        if (!Has(q, kInquiryTableRecords)) return true;
        if (!ReadIOCommand(pItem, bAnswer, 265, 0x00E1)) return false;
        *pValue = CopyOf(bAnswer + 5, kGeneralTableRecordSize);
        ConvertGeneralTableRecord(pValue->data());
        return true;
    case 27: {
        if (!Has(q, kInquiryTableRecords) || dwBytes % kGeneralTableRecordSize != 0) return true;
        if (dwBytes > 0xFFFFFFFFu - kRecordHeader) return Refuse(pItem);
        TagValue answer(dwBytes + kRecordHeader);
        if (!ReadIOCommand(pItem, answer.data(), static_cast<DWORD>(answer.size()), 0x00E2)) return false;
        pValue->assign(answer.begin() + kRecordHeader, answer.end());
        for (DWORD at = 0; at < dwBytes; at += kGeneralTableRecordSize) ConvertGeneralTableRecord(pValue->data() + at);
        return true;
    }
    case 29:
        if (!Has(q, kInquiryRecordF0) || !Has(q, kInquiryRecordF0Read)) return Refuse(pItem);
        if (!ReadIOCommand(pItem, bAnswer, kRecordHeader, 0x00F0)) return false;
        // The record length includes its own header; a shorter one holds nothing.
        *pValue = NumberValue(GetBigEndian32(bAnswer + 3) >= kRecordHeader ? GetBigEndian32(bAnswer + 3) - kRecordHeader : 0u);
        return true;
    case 30: {
        if (!Has(q, kInquiryRecordF0) || !Has(q, kInquiryRecordF0Read)) return Refuse(pItem);
        if (dwBytes > 0xFFFFFFFFu - kRecordHeader) return Refuse(pItem);
        TagValue answer(dwBytes + kRecordHeader);
        if (!ReadIOCommand(pItem, answer.data(), static_cast<DWORD>(answer.size()), 0x00F0)) return false;
        pValue->assign(answer.begin() + kRecordHeader, answer.end());
        ConvertCounterRecord(pValue);
        return true;
    }
    case 31:
        if (!Has(q, kInquiryRecordD5)) return Refuse(pItem);
        if (!ReadIOCommand(pItem, bAnswer, 32, 0x00D5)) return false;
        pValue->assign(28, 0);
        for (DWORD i = 0; i < 14; ++i) {
            const WORD wNumber = GetBigEndian16(bAnswer + 4 + 2 * i);
            std::memcpy(pValue->data() + 2 * i, &wNumber, sizeof wNumber);
        }
        return true;
    default: return true;
    }
}

bool TagValueOf(CScannerManagerScannerItem* pItem, DWORD tag, DWORD dwBytes, TagValue* pValue)
{
    const InquiryView q = InquiryOf(pItem);
    if (tag >= 1 && tag <= 8) *pValue = OverscanValue(q, tag);
    else if (tag >= 9 && tag <= 18) *pValue = JpegTableValue(pItem, tag);
    else if (tag == 20 || tag == 21 || tag == 23) *pValue = TagValue(1, Has(q, tag == 20 ? kInquiryTag20Flag : tag == 21 ? kInquiryTag21Flag : kInquiryTag23Flag));
    else if (tag == 28) *pValue = LongPageValue(q);
    else if (tag == TAG_SCANNED_RESOLUTIONS) *pValue = ScanResolutionValue(*pItem->pScanner, dwBytes);
    else return DeviceRecordValue(pItem, tag, dwBytes, pValue);
    return true;
}

}  // namespace

bool GeneralRead(DWORD, void*, CScannerManagerScannerItem* pItem, DWORD tag, DDS_DATA_TYPE dataType, DWORD count,
                 void* pBuffer)
{
    DbgPrintf(1, "GeneralRead:Tag %d,DataType %d, Count%d", tag, dataType, count);
    DWORD dwBytes = 0;
    if (!OperationByteCount(dataType, count, &dwBytes) || (!pBuffer && dwBytes != 0)) return Refuse(pItem);
    if (dwBytes) std::memset(pBuffer, 0, dwBytes);
    TagValue value;
    if (!TagValueOf(pItem, tag, dwBytes, &value)) return false;
    // Bounded by the caller's byte count and by the value, whatever the tag.
    const DWORD dwCopy = value.size() < dwBytes ? static_cast<DWORD>(value.size()) : dwBytes;
    if (dwCopy) std::memcpy(pBuffer, value.data(), dwCopy);
    return true;
}
