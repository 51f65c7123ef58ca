// The model registry of this build and its matching and naming rules.
#include "driver/device/models/device_description.h"


#include <cstdio>
#include <cstring>

#include "driver/build_identity.h"
#include "pelvox/ascii_case.h"

namespace {

// Describes the device models this build drives and decides whether a found device is one of them.
// The constructors fill an entry's ids after Init has cleared them, and the registry array holds
// such entries up to an empty one. MatchDefaultDeviceArray walks the array and asks the entries in
// turn through CheckMatch, which compares the ids that belong to the record's interface type.
// FillDeviceName and GetDescriptionString turn ids into text, the first inside a device record,
// the second in the caller's buffer.
void CopyText(char* szTarget, size_t nSize, const char* szSource)
{
    // snprintf cuts a long text to the field and still terminates it; a null source leaves an
    // empty string.
    std::snprintf(szTarget, nSize, "%s", szSource ? szSource : "");
}

// Real and virtual USB count as one kind, so an entry for either can match a record of the other
// when the ids agree.
bool IsUsbKind(DWORD dwInterface)
{
    return dwInterface == QVDRV_INTERFACE_USB || dwInterface == QVDRV_INTERFACE_VIRTUAL_USB;
}

bool IsScsiKind(DWORD dwInterface)
{
    return dwInterface == QVDRV_INTERFACE_SCSI || dwInterface == QVDRV_INTERFACE_FIREWIRE;
}

// Texts of the id area are compared within their fields, whatever the device sent.
bool SameTextNoCase(const char* szA, const char* szB, size_t nSize)
{
    return AsciiCompareNoCase(szA, szB, nSize) == 0;
}

}  // namespace

// The default-built last entry has interface type none and ends the walk in
// MatchDefaultDeviceArray, so new entries belong before it. An unknown class name gives its entry
// a null factory.
const CDeviceDescription DeviceConfigurationArray[] = {
    CDeviceDescription(QVDRV_INTERFACE_USB, qvlld::kBuildIdentity.szModelClass,
                       FindModelFactory(qvlld::kBuildIdentity.szModelClass), qvlld::kBuildIdentity.wVendorId,
                       qvlld::kBuildIdentity.wProductId),
    CDeviceDescription(),
};

void CDeviceDescription::Init(DWORD dwInterface, const char* szClassName, CreateScannerFunc pFactory)
{
    // Runs before a constructor writes its ids, so whatever it does not set stays zero. CheckMatch
    // relies on that: an empty serial filter rejects nothing, and an empty host fits any network
    // record.
    std::memset(&Ids, 0, sizeof Ids);
    std::memset(szSerialFilter, 0, sizeof szSerialFilter);
    CopyText(szModelClassName, sizeof szModelClassName, szClassName ? szClassName : "?");
    dwInterfaceType = dwInterface;
    pCreate = pFactory;
}

CDeviceDescription::CDeviceDescription()
{
    Init(QVDRV_INTERFACE_NONE, nullptr, nullptr);
}

CDeviceDescription::CDeviceDescription(DWORD dwInterface, const char* szClassName, CreateScannerFunc pFactory,
                                       WORD wVendorID, WORD wProductID)
{
    Init(dwInterface, szClassName, pFactory);
    Ids.Usb.wVendorID = wVendorID;
    Ids.Usb.wProductID = wProductID;
}

CDeviceDescription::CDeviceDescription(DWORD dwInterface, const char* szClassName, CreateScannerFunc pFactory,
                                       WORD wVendorID, WORD wProductID, WORD wVendorID2, WORD wProductID2)
    : CDeviceDescription(dwInterface, szClassName, pFactory, wVendorID, wProductID)
{
    // The delegated constructor has already run Init and set the first pair; calling Init again
    // here would wipe that pair.
    Ids.Usb.wVendorID2 = wVendorID2;
    Ids.Usb.wProductID2 = wProductID2;
}

CDeviceDescription::CDeviceDescription(DWORD dwInterface, const char* szClassName, CreateScannerFunc pFactory,
                                       const char* szText1, const char* szText2)
{
    Init(dwInterface, szClassName, pFactory);
    // A network entry keeps only the first text, as its host, and ignores the second; other
    // interface types take the two as vendor and product.
    if (dwInterface == QVDRV_INTERFACE_TCPIP) {
        CopyText(Ids.szHost, sizeof Ids.szHost, szText1);
    } else {
        CopyText(Ids.Scsi.szVendor, sizeof Ids.Scsi.szVendor, szText1);
        CopyText(Ids.Scsi.szProduct, sizeof Ids.Scsi.szProduct, szText2);
    }
}

bool CDeviceDescription::CheckMatch(const QvDrvDeviceInformation* pRecord) const
{
    // The serial can only rule a device out, and only when both sides have one; the comparison is
    // case-sensitive. A record without a serial goes on to the id tests even if a filter is set.
    if (szSerialFilter[0] != '\0' && pRecord->szSerialNumber[0] != '\0' &&
        std::strncmp(szSerialFilter, pRecord->szSerialNumber, sizeof szSerialFilter) != 0)
        return false;
    const QvDrvDeviceIds& ids = pRecord->Ids;
    switch (pRecord->dwInterfaceType) {
    case QVDRV_INTERFACE_USB:
    case QVDRV_INTERFACE_VIRTUAL_USB:
        return IsUsbKind(dwInterfaceType) && Ids.Usb.wVendorID == ids.Usb.wVendorID &&
               Ids.Usb.wProductID == ids.Usb.wProductID;
    case QVDRV_INTERFACE_SCSI:
    case QVDRV_INTERFACE_FIREWIRE:
        return IsScsiKind(dwInterfaceType) &&
               (SameTextNoCase(Ids.Scsi.szVendor, ids.Scsi.szVendor, sizeof ids.Scsi.szVendor) ||
                SameTextNoCase(Ids.Scsi.szProduct, ids.Scsi.szProduct, sizeof ids.Scsi.szProduct));
    case QVDRV_INTERFACE_DUAL_USB:
        // Compares both id pairs at once, so the same two pairs in swapped order do not match.
        return dwInterfaceType == QVDRV_INTERFACE_DUAL_USB && std::memcmp(&Ids.Usb, &ids.Usb, sizeof Ids.Usb) == 0;
    case QVDRV_INTERFACE_TCPIP:
        return (dwInterfaceType == QVDRV_INTERFACE_TCPIP || dwInterfaceType == QVDRV_INTERFACE_VIRTUAL_USB) &&
               (Ids.szHost[0] == '\0' || SameTextNoCase(Ids.szHost, ids.szHost, sizeof ids.szHost));
    default:
        return false;
    }
}

bool CDeviceDescription::CheckMatch(const CDeviceDescription* pOther) const
{
    QvDrvDeviceInformation record;
    // The zeroed serial number keeps this entry's serial filter from rejecting the other
    // description, whose own filter is not consulted. Only interface type and ids decide.
    std::memset(&record, 0, sizeof record);
    record.dwInterfaceType = pOther->dwInterfaceType;
    record.Ids = pOther->Ids;
    return CheckMatch(&record);
}

void CDeviceDescription::FillDeviceName(QvDrvDeviceInformation* pRecord)
{
    char* szName = pRecord->szName;
    const size_t nSize = sizeof pRecord->szName;
    const QvDrvDeviceIds& ids = pRecord->Ids;
    // The lowest byte is printed first: 0x04030201 comes out as 1, 2, 3, 4.
    const DWORD a = pRecord->dwIPAddress;
    switch (pRecord->dwInterfaceType) {
    case QVDRV_INTERFACE_USB:
        std::snprintf(szName, nSize, "usb:0x%04X:0x%04X", ids.Usb.wVendorID, ids.Usb.wProductID);
        break;
    case QVDRV_INTERFACE_SCSI:
    case QVDRV_INTERFACE_FIREWIRE:
        // The precision stops the read at the end of each field, so a text that fills its field
        // without a terminator is still printed correctly.
        std::snprintf(szName, nSize, "scsi:%.*s:%.*s", static_cast<int>(sizeof ids.Scsi.szVendor), ids.Scsi.szVendor,
                      static_cast<int>(sizeof ids.Scsi.szProduct), ids.Scsi.szProduct);
        break;
    case QVDRV_INTERFACE_DUAL_USB:
        std::snprintf(szName, nSize, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", ids.Usb.wVendorID, ids.Usb.wProductID,
                      ids.Usb.wVendorID2, ids.Usb.wProductID2);
        break;
    case QVDRV_INTERFACE_TCPIP:
        std::snprintf(szName, nSize, "tcpip:%d.%d.%d.%d:%d:%.*s:%.*s", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF,
                      a >> 24, pRecord->dwIPPort, static_cast<int>(sizeof pRecord->szIPText1), pRecord->szIPText1,
                      static_cast<int>(sizeof pRecord->szIPText2), pRecord->szIPText2);
        break;
    case QVDRV_INTERFACE_VIRTUAL_USB:
        std::snprintf(szName, nSize, "virtual:0x%04X:0x%04X", ids.Usb.wVendorID, ids.Usb.wProductID);
        break;
    default:
        std::snprintf(szName, nSize, "???");
        // Leaves before the serial is added, so a record of an unknown interface type is named by
        // the placeholder alone.
        return;
    }
    if (pRecord->szSerialNumber[0] != '\0') {
        // snprintf has terminated the name, so nUsed is at most nSize - 1. A name that already
        // fills the field leaves room for one byte, and the second call then writes just the
        // terminator.
        const size_t nUsed = std::strlen(szName);
        std::snprintf(szName + nUsed, nSize - nUsed, ":%.*s", static_cast<int>(sizeof pRecord->szSerialNumber),
                      pRecord->szSerialNumber);
    }
}

int CDeviceDescription::GetDescriptionString(char* szText, size_t nSize) const
{
    // Nothing is written without a buffer, not even a terminator.
    if (!szText || nSize == 0) return 0;
    const QvDrvDeviceIds& ids = Ids;
    int n = 0;
    switch (dwInterfaceType) {
    case QVDRV_INTERFACE_NONE: n = std::snprintf(szText, nSize, "None"); break;
    case QVDRV_INTERFACE_USB:
        n = std::snprintf(szText, nSize, "USB %04X:%04X", ids.Usb.wVendorID, ids.Usb.wProductID);
        break;
    case QVDRV_INTERFACE_SCSI:
    case QVDRV_INTERFACE_FIREWIRE:
        n = std::snprintf(szText, nSize, "%s %.*s %.*s", dwInterfaceType == QVDRV_INTERFACE_SCSI ? "SCSI" : "Firewire",
                          static_cast<int>(sizeof ids.Scsi.szVendor), ids.Scsi.szVendor,
                          static_cast<int>(sizeof ids.Scsi.szProduct), ids.Scsi.szProduct);
        break;
    case QVDRV_INTERFACE_DUAL_USB:
        n = std::snprintf(szText, nSize, "Dual USB %04X:%04X+%04X:%04X", ids.Usb.wVendorID, ids.Usb.wProductID,
                          ids.Usb.wVendorID2, ids.Usb.wProductID2);
        break;
    case QVDRV_INTERFACE_TCPIP:
        n = std::snprintf(szText, nSize, "TCPIP %.*s %s", static_cast<int>(sizeof ids.szHost), ids.szHost, "");
        break;
    case QVDRV_INTERFACE_VIRTUAL_USB:
        n = std::snprintf(szText, nSize, "Virtual USB %04X:%04X", ids.Usb.wVendorID, ids.Usb.wProductID);
        break;
    default: n = std::snprintf(szText, nSize, "???"); break;
    }
    if (n < 0) return 0;
    // snprintf returns the length the full text needs, not what it stored. With nSize 8, a
    // 13-character USB text is cut to 7 characters and 7 is returned, so the result is the length
    // of the string in the buffer.
    return static_cast<size_t>(n) < nSize ? n : static_cast<int>(nSize - 1);
}

bool MatchDefaultDeviceArray(const QvDrvDeviceInformation* pRecord)
{
    // The interface type ends the loop, not an element count. The first matching entry settles the
    // answer, and pRecord must not be null because CheckMatch reads it at once.
    for (const CDeviceDescription* p = DeviceConfigurationArray; p->dwInterfaceType != QVDRV_INTERFACE_NONE; ++p)
        if (p->CheckMatch(pRecord)) return true;
    return false;
}
