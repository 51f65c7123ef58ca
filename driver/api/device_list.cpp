// The DEVLIST of QVGetDeviceList: one entry per job context, in listing order, with its
// texts in buffers of fixed sizes from the memory table (or the caller's own list).
#include <cstdio>
#include <cstring>

#include "driver/device/models/device_description.h"
#include "driver/api/scanner_manager.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"
#include "driver/support/status_codes.h"

namespace {

// Builds the device list by walking the chain of job contexts from pFirstItem and copying each
// context's device record into fixed-size text buffers. The list is either the caller's own,
// filled in place, or a new one from the memory table whose entries lie in one array and are also
// chained through next. A new list is handed out only when complete; when an allocation fails,
// everything made so far is freed and the count is set to 0.
constexpr DWORD kNameSize = 256;
constexpr DWORD kVendorSize = 64;
constexpr DWORD kModelSize = 64;
constexpr DWORD kSerialSize = 128;
constexpr DWORD kInterfaceSize = 10;

// FireWire devices are reported as "scsi" too. The longest text, "dualusb", needs 8 bytes with its
// end mark and so fits kInterfaceSize.
const char* InterfaceText(DWORD dwInterface)
{
    switch (dwInterface) {
    case QVDRV_INTERFACE_USB: return "usb";
    case QVDRV_INTERFACE_SCSI:
    case QVDRV_INTERFACE_FIREWIRE: return "scsi";
    case QVDRV_INTERFACE_DUAL_USB: return "dualusb";
    case QVDRV_INTERFACE_TCPIP: return "tcpip";
    case QVDRV_INTERFACE_VIRTUAL_USB: return "virtual";
    default: return "???";
    }
}

// Device texts longer than their buffers are cut.
void CopyCut(char* szTarget, DWORD dwSize, const char* szSource, size_t nSourceSize)
{
    // A text without a buffer is skipped, so an entry of the caller's list may leave some of them
    // null.
    if (!szTarget) return;
    // The search stops at the end of the source field, so a text that fills its field without an
    // end mark is not read past.
    const size_t nLength = strnlen(szSource, nSourceSize);
    // One byte is kept for the end mark: with a buffer of 64, a text of 63 characters is copied
    // whole and one of 64 loses its last character.
    const size_t nCopy = nLength < dwSize ? nLength : dwSize - 1;
    std::memcpy(szTarget, szSource, nCopy);
    szTarget[nCopy] = '\0';
}

void FillEntry(DEVLISTENTRY* pEntry, CScannerManagerScannerItem* pItem, DWORD dwNode)
{
    QvDrvDeviceInformation& record = pItem->DeviceRecord;
    // Comes before the copies because it works on the context's own record, from which szName is
    // read next.
    CDeviceDescription::FillDeviceName(&record);
    CopyCut(pEntry->DeviceName, kNameSize, record.szName, sizeof record.szName);
    CopyCut(pEntry->VendorName, kVendorSize, record.szVendorName, sizeof record.szVendorName);
    CopyCut(pEntry->ModelName, kModelSize, record.szModelName, sizeof record.szModelName);
    CopyCut(pEntry->SerialNumber, kSerialSize, record.szSerialNumber, sizeof record.szSerialNumber);
    const char* szInterface = InterfaceText(record.dwInterfaceType);
    CopyCut(pEntry->Interface, kInterfaceSize, szInterface, std::strlen(szInterface));
    pEntry->VID = record.Ids.Usb.wVendorID;
    pEntry->PID = record.Ids.Usb.wProductID;
    DbgPrintf(1, "C******* Node %d", dwNode);
    DbgPrintf(1, " DeviceName = %s", pEntry->DeviceName ? pEntry->DeviceName : "");
    DbgPrintf(1, " VendorName = %s", pEntry->VendorName ? pEntry->VendorName : "");
    DbgPrintf(1, " ModelName = %s", pEntry->ModelName ? pEntry->ModelName : "");
    DbgPrintf(1, " SerialNumber = %s", pEntry->SerialNumber ? pEntry->SerialNumber : "");
    DbgPrintf(1, " Interface = %s", pEntry->Interface ? pEntry->Interface : "");
    DbgPrintf(1, " VID = 0x%04X", pEntry->VID);
    DbgPrintf(1, " PID = 0x%04X", pEntry->PID);
    DbgPrintf(1, " Address = %s", pEntry->Address ? pEntry->Address : "");
}

// Zeroed, so the text is empty until it is filled. Null is passed on for the caller to test.
char* NewText(DWORD dwSize)
{
    char* szText = static_cast<char*>(pMemManager->NewMem(dwSize));
    if (szText) std::memset(szText, 0, dwSize);
    return szText;
}

// Texts an entry never received, such as Address in a new list, are still null from the clearing
// of the entry array.
void FreeEntryTexts(DEVLISTENTRY* pEntry)
{
    pMemManager->DeleteMem(pEntry->DeviceName);
    pMemManager->DeleteMem(pEntry->VendorName);
    pMemManager->DeleteMem(pEntry->ModelName);
    pMemManager->DeleteMem(pEntry->SerialNumber);
    pMemManager->DeleteMem(pEntry->Interface);
    pMemManager->DeleteMem(pEntry->Address);
}

// Frees the texts of the first dwEntries entries, then the array, then the list: each level is
// reached through the one freed after it.
void FreeList(DEVLIST* pList, DWORD dwEntries)
{
    if (pList->pEntry) {
        for (DWORD i = 0; i < dwEntries; ++i) FreeEntryTexts(&pList->pEntry[i]);
        pMemManager->DeleteMem(pList->pEntry);
    }
    pMemManager->DeleteMem(pList);
}

long FailAllocation(DWORD* pdwCount)
{
    DbgPrintf(1, "memory allocation failed : %s", "std::bad_alloc");
    *pdwCount = 0;
    return -MOKU_ALLOCATE_MEMORY_FAILED;
}

}  // namespace

// A null *ppList asks for a new list; otherwise *ppList is the caller's and nothing is allocated.
long CScannerManager::GetDeviceInformationArray(DEVLIST** ppList, DWORD* pdwCount)
{
    if (*ppList) {
        // The caller's list: its entries and buffers are filled in place.
        DEVLIST* pList = *ppList;
        pList->Version = 200;
        DWORD dwCount = 0;
        DEVLISTENTRY* pEntry = pList->pEntry;
        // Stops at the shorter of the two chains. With three devices and two linked entries, two
        // are filled and the count is 2; surplus entries stay as they were.
        for (CScannerManagerScannerItem* p = pFirstItem; p && pEntry; p = p->pNext, pEntry = pEntry->next)
            FillEntry(pEntry, p, dwCount++);
        *pdwCount = dwCount;
        return 0;
    }
    if (!pMemManager) return FailAllocation(pdwCount);
    auto* pList = static_cast<DEVLIST*>(pMemManager->NewMem(sizeof(DEVLIST)));
    if (!pList) return FailAllocation(pdwCount);
    pList->Version = 200;
    // Null marks a list without entries, which FreeList relies on both for an empty list and when
    // the array cannot be allocated.
    pList->pEntry = nullptr;
    if (dwItemCount == 0) {
        *ppList = pList;
        *pdwCount = 0;
        return 0;
    }
    pList->pEntry = static_cast<DEVLISTENTRY*>(pMemManager->NewMem(dwItemCount * sizeof(DEVLISTENTRY)));
    if (!pList->pEntry) {
        FreeList(pList, 0);
        return FailAllocation(pdwCount);
    }
    // Leaves next null in the last entry and lets FreeList handle an entry whose texts were only
    // partly allocated.
    std::memset(pList->pEntry, 0, dwItemCount * sizeof(DEVLISTENTRY));
    DWORD dwIndex = 0;
    for (CScannerManagerScannerItem* p = pFirstItem; p; p = p->pNext, ++dwIndex) {
        DEVLISTENTRY* pEntry = &pList->pEntry[dwIndex];
        pEntry->DeviceName = NewText(kNameSize);
        pEntry->VendorName = NewText(kVendorSize);
        pEntry->ModelName = NewText(kModelSize);
        pEntry->SerialNumber = NewText(kSerialSize);
        pEntry->Interface = NewText(kInterfaceSize);
        if (!pEntry->DeviceName || !pEntry->VendorName || !pEntry->ModelName || !pEntry->SerialNumber ||
            !pEntry->Interface) {
            // The current entry counts too, as some of its texts may exist: a failure at index 2
            // frees three entries.
            FreeList(pList, dwIndex + 1);
            return FailAllocation(pdwCount);
        }
        FillEntry(pEntry, p, dwIndex);
        if (dwIndex > 0) pList->pEntry[dwIndex - 1].next = pEntry;
    }
    *ppList = pList;
    *pdwCount = dwItemCount;
    return 0;
}

// For lists made by GetDeviceInformationArray, not the caller's own. The number of entries is
// taken from dwItemCount, which must still be what it was when the list was made.
void CScannerManager::DestroyDeviceList(DEVLIST* pList)
{
    if (!pList || !pMemManager) return;
    FreeList(pList, dwItemCount);
}
