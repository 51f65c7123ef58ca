// The scanner manager's device list: listing every transport, matching each device
// against the registry, the job contexts and the handle map.
#include "driver/api/scanner_manager.h"

#include <cstring>
#include <memory>
#include <new>

#include "driver/api/job_context.h"
#include "driver/device/models/device_description.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/device/transport/usb_io.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"
#include "pelvox/typed_name.h"
#include "qv/qv_api.h"

// Keeps two linked structures: a list of items, each owning its transport object and scanner
// model, and a map that ties a small handle number to an item. RefreshItemList empties both and
// fills them again from what the transports report, so item pointers obtained before a refresh
// must not be used after it. A caller normally goes from a name to a handle with FindDeviceHandle
// and from the handle to the item with GetTargetScannerItem. Apart from the lock and unlock pair,
// no method here takes the list lock, so holding it across related calls is up to the caller.
WORD& CScannerManager::CtrlID = gwDriverCtrlID;

// The null pair ends the table, since RefreshItemList stops at the first entry without a list
// function. A new transport goes before it.
const QvDrvIoObjectEntry IoObjects[] = {
    {&CUsbIO::GetDeviceList, &CUsbIO::Create},
    {nullptr, nullptr},
};

namespace {

// Throws std::bad_alloc.
CScanner* CreateModelObject(CreateScannerFunc pCreate)
{
    // A registry entry without a creator gives null, and RefreshItemList then passes over the
    // device.
    return pCreate ? pCreate() : nullptr;
}

}  // namespace

CScannerManager::CScannerManager()
    : dwItemCount(0), pFirstItem(nullptr), pLastItem(nullptr), pHandleMap(nullptr), dwHandleFlags()
{
    CreateQvMutex(&mtxList);
    RefreshItemList();
}

CScannerManager::~CScannerManager()
{
    DeleteAllItem();
    DestroyQvMutex(&mtxList);
}

// The list lock spans calls, so the two halves check their results themselves.
bool CScannerManager::LockListOperate()
{
    return CheckQvResult("list lock", LockQvMutex(&mtxList));
}

void CScannerManager::UnlockListOperate()
{
    CheckQvResult("list unlock", UnlockQvMutex(&mtxList));
}

void CScannerManager::RefreshItemList()
{
    // All handles are freed as well, so numbering starts again at 1 and a device may come back
    // under another handle.
    DeleteAllItem();
    for (const QvDrvIoObjectEntry* pTransport = IoObjects; pTransport->pGetDeviceList; ++pTransport) {
        QvDrvDeviceInformation* pRecords = nullptr;
        DWORD dwCount = 0;
        pTransport->pGetDeviceList(&pRecords, &dwCount);
        // Takes over the array from the transport, so it is freed with delete[] on every way out,
        // including the throws below. pRecords stays usable for reading inside the loop.
        const std::unique_ptr<QvDrvDeviceInformation[]> records(pRecords);
        for (DWORD i = 0; i < dwCount; ++i) {
            // The first matching entry wins, so a narrow entry must stand before a broader one in
            // DeviceConfigurationArray. The entry with interface type none ends the search and
            // means the device is not supported.
            const CDeviceDescription* pEntry = DeviceConfigurationArray;
            while (pEntry->dwInterfaceType != QVDRV_INTERFACE_NONE && !pEntry->CheckMatch(&pRecords[i])) ++pEntry;
            if (pEntry->dwInterfaceType == QVDRV_INTERFACE_NONE) continue;

            std::unique_ptr<IoObject> pIoObject(pTransport->pCreate(&pRecords[i]));
            if (!pIoObject) continue;
            std::unique_ptr<CScanner> pScanner(CreateModelObject(pEntry->pCreate));
            if (!pScanner) continue;
            // These plain pointers are kept because both owners are released into AddItem, while
            // FillDeviceName still needs the pair to find the new item.
            IoObject* pIo = pIoObject.get();
            CScanner* pModel = pScanner.get();
            CScannerManagerScannerItem* pItem = AddItem(pIoObject.release(), pScanner.release(), &pRecords[i]);
            if (!pItem) throw std::bad_alloc();
            QvDrvDeviceHandleMapNode node;
            std::memset(&node, 0, sizeof node);
            node.pItem = pItem;
            FillDeviceName(pIo, pModel, node.szName);
            // A device that gets no handle (all taken) is not listed.
            bool blHandled = false;
            try {
                blHandled = AddInDeviceHandleMap(&node);
            } catch (const std::bad_alloc&) {
                // The map has no node for this item yet, so removing it from the list leaves no
                // handle that points to it. Devices listed earlier remain.
                DeleteItem(pItem);
                throw;
            }
            if (!blHandled) DeleteItem(pItem);
        }
    }
}

// Owns both objects from the moment it is called: they are deleted here if the item cannot be
// allocated, so the caller must not delete them after a null return.
CScannerManagerScannerItem* CScannerManager::AddItem(IoObject* pIoObject, CScanner* pScanner,
                                                     const QvDrvDeviceInformation* pRecord)
{
    auto* pItem = new (std::nothrow) CScannerManagerScannerItem;
    if (!pItem) {
        delete pIoObject;
        delete pScanner;
        return nullptr;
    }
    InternalInitializeItem(pItem);
    std::memcpy(&pItem->DeviceRecord, pRecord, sizeof pItem->DeviceRecord);
    pItem->pIoObject = pIoObject;
    pItem->pScanner = pScanner;
    pItem->pNext = nullptr;
    if (pLastItem)
        pLastItem->pNext = pItem;
    else
        pFirstItem = pItem;
    pLastItem = pItem;
    ++dwItemCount;
    return pItem;
}

namespace {

// InternalDeleteItem runs while the transport object and the model still exist; the item itself
// goes last because it holds the pointers to both.
void DestroyItem(CScannerManagerScannerItem* pItem)
{
    InternalDeleteItem(pItem);
    delete pItem->pIoObject;
    delete pItem->pScanner;
    delete pItem;
}

}  // namespace

// Unlinks and destroys one item, and does nothing for a pointer that is not in the list. The
// handle map is not touched, so the caller must see to it that no node still points to the item.
void CScannerManager::DeleteItem(CScannerManagerScannerItem* pItem)
{
    CScannerManagerScannerItem* pPrevious = nullptr;
    for (CScannerManagerScannerItem* p = pFirstItem; p; pPrevious = p, p = p->pNext) {
        if (p != pItem) continue;
        (pPrevious ? pPrevious->pNext : pFirstItem) = p->pNext;
        // When the sole item goes, pPrevious is null, so the first and last pointers both become
        // null.
        if (pLastItem == p) pLastItem = pPrevious;
        --dwItemCount;
        DestroyItem(p);
        return;
    }
}

void CScannerManager::DeleteAllItem()
{
    while (pFirstItem) {
        CScannerManagerScannerItem* pNext = pFirstItem->pNext;
        DestroyItem(pFirstItem);
        pFirstItem = pNext;
    }
    pLastItem = nullptr;
    dwItemCount = 0;
    // For a moment the nodes point to destroyed items; this works because DeleteDeviceHandleMap
    // reads their handles and links but not pItem.
    DeleteDeviceHandleMap();
}

bool CScannerManager::AddInDeviceHandleMap(const QvDrvDeviceHandleMapNode* pNode)
{
    // Takes the lowest free number: with 1 and 3 in use, the new device gets 2. Handle 0 is never
    // given out, and the highest possible one is kMaxDeviceHandles - 1.
    DWORD dwHandle = 1;
    while (dwHandle < kMaxDeviceHandles && dwHandleFlags[dwHandle] != 0) ++dwHandle;
    if (dwHandle >= kMaxDeviceHandles) return false;
    // Allocated before the flag is set, so if new throws, the handle stays free and the map is
    // unchanged.
    auto* pNew = new QvDrvDeviceHandleMapNode;
    std::memcpy(pNew, pNode, sizeof *pNew);
    pNew->dwHandle = dwHandle;
    pNew->pNext = nullptr;
    dwHandleFlags[dwHandle] = 1;
    // Appending at the end keeps the map in listing order, on which the choice of a default device
    // in FindDeviceHandle depends.
    QvDrvDeviceHandleMapNode** ppLink = &pHandleMap;
    while (*ppLink) ppLink = &(*ppLink)->pNext;
    *ppLink = pNew;
    return true;
}

void CScannerManager::DeleteDeviceHandleMap()
{
    while (pHandleMap) {
        QvDrvDeviceHandleMapNode* pNext = pHandleMap->pNext;
        dwHandleFlags[pHandleMap->dwHandle] = 0;
        delete pHandleMap;
        pHandleMap = pNext;
    }
}

// Removes the node together with its item. The node leaves the chain before the item is destroyed,
// and an unknown handle changes nothing.
void CScannerManager::RemoveFromDeviceHandleMap(DWORD dwHandle)
{
    for (QvDrvDeviceHandleMapNode** ppLink = &pHandleMap; *ppLink; ppLink = &(*ppLink)->pNext) {
        QvDrvDeviceHandleMapNode* pNode = *ppLink;
        if (pNode->dwHandle != dwHandle) continue;
        *ppLink = pNode->pNext;
        DeleteItem(pNode->pItem);
        dwHandleFlags[dwHandle] = 0;
        delete pNode;
        return;
    }
}

CScannerManagerScannerItem* CScannerManager::GetTargetScannerItem(DWORD dwHandle)
{
    for (QvDrvDeviceHandleMapNode* pNode = pHandleMap; pNode; pNode = pNode->pNext)
        if (pNode->dwHandle == dwHandle) return pNode->pItem;
    return nullptr;
}

long CScannerManager::FindDeviceHandle(const char* szName, DWORD* pdwHandle)
{
    using Choice = TypedNameChoice<const QvDrvDeviceHandleMapNode*>;
    // A null name picks the first listed device, or none when the map is empty. *pdwHandle is
    // written on success alone.
    const QvDrvDeviceHandleMapNode* pFound = szName ? nullptr : pHandleMap;
    long lResult = -MOKU_NOT_FOUND_SCANNER;
    if (szName) {
        // Names are often typed by hand; serial numbers of two scanners of one model may
        // differ in letter case alone, and then only the exact name tells them apart.
        Choice choice(szName);
        // Every node is offered under both its name and its alias, without stopping at a match,
        // because a later device may match exactly or make the name ambiguous.
        for (const QvDrvDeviceHandleMapNode* pNode = pHandleMap; pNode; pNode = pNode->pNext)
            choice.Offer(pNode, {FieldName(pNode->szName, sizeof pNode->szName),
                                 FieldName(pNode->szAlias, sizeof pNode->szAlias)});
        if (choice.Result() == Choice::Outcome::kFound) pFound = choice.Chosen();
        if (choice.Result() == Choice::Outcome::kAmbiguous) {
            DbgPrintf(1, "FindDeviceHandle: \"%s\" names %u devices with letter case ignored and none exactly",
                      szName, static_cast<unsigned>(choice.FoldedCount()));
            lResult = -MOKU_AMBIGUOUS_DEVICE_NAME;
        }
    }
    if (pFound) {
        *pdwHandle = pFound->dwHandle;
        lResult = 0;
    }
    DbgPrintf(1, "FindDeviceHandle ret=%d", pFound != nullptr);
    return lResult;
}

// szName must have room for the whole name field of QvDrvDeviceInformation, as all of it is
// cleared first. It stays all zeros if no item holds exactly this pair of objects.
void CScannerManager::FillDeviceName(IoObject* pIoObject, CScanner* pScanner, char* szName)
{
    std::memset(szName, 0, sizeof(QvDrvDeviceInformation::szName));
    for (CScannerManagerScannerItem* p = pFirstItem; p; p = p->pNext) {
        if (p->pIoObject != pIoObject || p->pScanner != pScanner) continue;
        // The name is built inside the item's own record and then copied, so the record and the
        // map node carry the same name.
        CDeviceDescription::FillDeviceName(&p->DeviceRecord);
        std::memcpy(szName, p->DeviceRecord.szName, sizeof p->DeviceRecord.szName);
        return;
    }
}

void CScannerManager::TerminateAllJobAndDevice()
{
    for (QvDrvDeviceHandleMapNode* pNode = pHandleMap; pNode; pNode = pNode->pNext) {
        CScannerManagerScannerItem* pItem = pNode->pItem;
        // Devices with no page started and no scan running are passed over, so neither call below
        // is made for them.
        if (!pItem || (pItem->dwPageCount == 0 && !pItem->blScanning)) continue;
        // The calls take the handle by address, so they get a copy and not the number in the map
        // node.
        DWORD dwHandle = pNode->dwHandle;
        // A job still running (pages started, no stop) is cancelled and ended before its
        // device: its threads are joined, so no call-back comes after the driver ends and
        // nothing waits on the context that is deleted next.
        QVStopJob(0, &dwHandle);
        // The loop reads pNode->pNext after this call, so neither call may remove the node from
        // the map.
        QVTerminateDevice(0, &dwHandle);
    }
}
