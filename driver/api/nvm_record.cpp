// The layout of the NVM record: one table of its fields drives the byte-order
// conversion in both directions and the field trace.
#include <cstring>

#include "driver/api/nvm.h"
#include "driver/support/byte_order.h"
#include "driver/support/debug_log.h"

namespace {

// Drives everything done to a record from one table that gives each field's name, version-1
// offset, kind and first NVM version. Conversion and trace walk that table the same way: they skip
// fields newer than the record, let NVMFieldOffset place the rest and ask KindIn for the width.
// NVMToHost and NVMToDevice run the same byte swap, so a record has to go through them in turn;
// two calls of the same one leave it in the wrong order.
enum NVMFieldKind : BYTE { kByte, kWord, kDword, kText };

struct NVMField {
    const char* szName;
    WORD wOffset100;  // offset in a version-1 record; version 2 adds 1 after its 16-bit Size
    NVMFieldKind eKind;
    BYTE bLength;     // text fields
    BYTE bVersion;    // the first NVM version that has the field
};

// Offsets 76, 89 and 122 have no row, so those bytes are neither swapped nor traced. A wrong kind
// or offset here corrupts the neighbouring field on both read and write.
const NVMField kFields[] = {
    {"CtrlID", 0, kWord, 0, 1},
    {"Version", 2, kByte, 0, 1},
    {"Size", 3, kByte, 0, 1},  // 16 bits in version 2
    {"PadScanCount", 4, kDword, 0, 1},
    {"ADFSingleModeScanCount", 8, kDword, 0, 1},
    {"ADFDuplexModeScanCount", 12, kDword, 0, 1},
    {"FletbedScanCount", 16, kDword, 0, 1},
    {"LeadingEdgeFletbed", 20, kWord, 0, 1},
    {"SideEdgeFletbed", 22, kWord, 0, 1},
    {"LeadingEdgeADFFrontPage", 24, kWord, 0, 1},
    {"SideEdgeADFFrontPage", 26, kWord, 0, 1},
    {"LeadingEdgeADFRearPage", 28, kWord, 0, 1},
    {"SideEdgeADFRearPage", 30, kWord, 0, 1},
    {"BornMonth", 32, kWord, 0, 1},
    {"BornDay", 34, kWord, 0, 1},
    {"BornYear", 36, kWord, 0, 1},
    {"FirstScanMonth", 38, kWord, 0, 1},
    {"FirstScanDay", 40, kWord, 0, 1},
    {"FirstScanYear", 42, kWord, 0, 1},
    {"VerticalMagnification", 44, kWord, 0, 1},
    {"HorizontalMagnification", 46, kWord, 0, 1},
    {"CCDType", 48, kByte, 0, 1},
    {"ScanSpeed", 49, kByte, 0, 1},
    {"SN", 50, kText, 24, 1},
    {"PowerSavingTime", 74, kWord, 0, 1},
    {"RollerCount", 77, kDword, 0, 1},
    {"MultifeedCount", 81, kDword, 0, 1},
    {"JamCount", 85, kDword, 0, 1},
    {"IdentifyInfo", 90, kText, 16, 1},
    {"FormalName", 106, kText, 16, 1},
    {"PreFeed", 123, kByte, 0, 1},
    {"PreFeedTime", 124, kByte, 0, 1},
    {"FunctionIndex", 125, kByte, 0, 1},
    {"PowerOffTime", 126, kWord, 0, 1},
    {"PowerOnTime", 128, kDword, 0, 1},
    {"ReverseRollerCount", 132, kDword, 0, 2},
    {"PickupRollerCount", 136, kDword, 0, 2},
    {"PadLife", 140, kDword, 0, 2},
    {"ReverseRollerLife", 144, kDword, 0, 2},
    {"PickupRollerLife", 148, kDword, 0, 2},
    {"ERPSettingTime", 152, kWord, 0, 2},
};

NVMFieldKind KindIn(const NVMField& field, BYTE bVersion)
{
    // Size is the one field whose width depends on the version: one byte at offset 3 in version 1,
    // two bytes at 3 and 4 in version 2. That extra byte is what moves all later fields up by one.
    return field.wOffset100 == 3 && bVersion == 2 ? kWord : field.eKind;
}

void ConvertFields(BYTE* pRecord, BYTE bVersion)
{
    // The conversion is its own inverse.
    for (const NVMField& field : kFields) {
        // A version-1 record ends at byte 132, just where ReverseRollerCount would start; without
        // this test the swap would run past the record.
        if (field.bVersion > bVersion) continue;
        // RollerCount, for example, is at 77 in version 1 and at 78 in version 2.
        BYTE* p = pRecord + NVMFieldOffset(field.wOffset100, bVersion);
        if (KindIn(field, bVersion) == kWord) DeviceToHostWORDPtr(reinterpret_cast<WORD*>(p));
        if (KindIn(field, bVersion) == kDword) DeviceToHostDWORDPtr(reinterpret_cast<DWORD*>(p));
    }
}

}  // namespace

void NVMToHost(BYTE* pRecord, BYTE bVersion)
{
    ConvertFields(pRecord, bVersion);
}

void NVMToDevice(BYTE* pRecord, BYTE bVersion)
{
    ConvertFields(pRecord, bVersion);
}

// Expects the record in host order, so it belongs after NVMToHost or before NVMToDevice; otherwise
// the multi-byte values come out swapped.
void LogNVMRecord(const BYTE* pRecord, BYTE bVersion)
{
    for (const NVMField& field : kFields) {
        if (field.bVersion > bVersion) continue;
        const BYTE* p = pRecord + NVMFieldOffset(field.wOffset100, bVersion);
        WORD wValue = 0;
        DWORD dwValue = 0;
        switch (KindIn(field, bVersion)) {
        case kByte: DbgPrintf(1, "NVMData.%s = %i", field.szName, *p); break;
        case kWord:
            // Copied rather than read through a WORD pointer, because a field may start at an odd
            // address: PowerSavingTime is at 75 in version 2.
            std::memcpy(&wValue, p, sizeof wValue);
            DbgPrintf(1, "NVMData.%s = %i", field.szName, wValue);
            break;
        case kDword:
            std::memcpy(&dwValue, p, sizeof dwValue);
            DbgPrintf(1, "NVMData.%s = %i", field.szName, dwValue);
            break;
        case kText:
            // The device's texts need not end within their field.
            DbgPrintf(1, "NVMData.%s = %.*s", field.szName, static_cast<int>(::strnlen(reinterpret_cast<const char*>(p), field.bLength)),
                      reinterpret_cast<const char*>(p));
            break;
        }
    }
}
