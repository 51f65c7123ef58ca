// CScannerManager: the driver's one registry of devices. It lists the devices of every
// transport, keeps one job context per supported device with its I/O object and model
// object, gives each device a handle from 1 to 127 for the QV API, and builds the
// DEVLIST of QVGetDeviceList.
//
// QVInitializeDevice holds the list lock while it resolves a name and sets the device
// up; the other calls look contexts up without it. The list is rebuilt only by
// QVInitializeDriver, which the caller must not run beside other calls.
#pragma once

#include "driver/api/job_context.h"
#include "qv/qv_api.h"
#include "driver/device/transport/device_information.h"
#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

class IoObject;
class CScanner;

constexpr DWORD kMaxDeviceHandles = 128;  // handles 1 to 127; entry 0 is never used

struct QvDrvDeviceHandleMapNode {
    char szName[256];   // the device name text
    char szAlias[256];  // stays empty in this system
    DWORD dwHandle;
    CScannerManagerScannerItem* pItem;
    QvDrvDeviceHandleMapNode* pNext;
};

// One transport: it lists its devices into an array (new[]) and builds an I/O object
// for one of them (null when the device cannot be opened). Both throw std::bad_alloc when
// memory runs out, rather than leave a device out of the list.
struct QvDrvIoObjectEntry {
    void (*pGetDeviceList)(QvDrvDeviceInformation** ppList, DWORD* pdwCount);
    IoObject* (*pCreate)(const QvDrvDeviceInformation* pRecord);
};

// The transports, ended by an entry without a device-list function.
extern const QvDrvIoObjectEntry IoObjects[];

class CScannerManager {
public:
    // Lists the devices (RefreshItemList).
    CScannerManager();
    ~CScannerManager();
    CScannerManager(const CScannerManager&) = delete;
    CScannerManager& operator=(const CScannerManager&) = delete;

    // True when the list lock was taken; a failure is logged.
    bool LockListOperate();
    void UnlockListOperate();
    // Deletes every context and handle and lists the bus again; handles restart at 1.
    // Throws std::bad_alloc when memory runs out: a device left out for want of memory
    // would read as one that is not there.
    void RefreshItemList();
    // Appends a context holding both objects (owned from here on) and a copy of the
    // record; null when it cannot be allocated.
    CScannerManagerScannerItem* AddItem(IoObject* pIoObject, CScanner* pScanner,
                                        const QvDrvDeviceInformation* pRecord);
    void DeleteItem(CScannerManagerScannerItem* pItem);
    void DeleteAllItem();
    // Appends a copy of the node with the smallest free handle; false when every handle
    // is taken. Throws std::bad_alloc.
    bool AddInDeviceHandleMap(const QvDrvDeviceHandleMapNode* pNode);
    void DeleteDeviceHandleMap();
    void RemoveFromDeviceHandleMap(DWORD dwHandle);
    CScannerManagerScannerItem* GetTargetScannerItem(DWORD dwHandle);
    // The handle of the device a name picks (pelvox/typed_name.h), of the first device for
    // a null name: 0, -MOKU_NOT_FOUND_SCANNER, or -MOKU_AMBIGUOUS_DEVICE_NAME when the
    // name equals several devices' with letter case ignored and none exactly.
    long FindDeviceHandle(const char* szName, DWORD* pdwHandle);
    void FillDeviceName(IoObject* pIoObject, CScanner* pScanner, char* szName);
    // With *ppList null, a new list from the memory table; otherwise fills the caller's.
    // 0 or -MOKU_ALLOCATE_MEMORY_FAILED (the count then 0).
    long GetDeviceInformationArray(DEVLIST** ppList, DWORD* pdwCount);
    void DestroyDeviceList(DEVLIST* pList);
    void TerminateAllJobAndDevice();

    DWORD GetItemCount() const { return dwItemCount; }
    static WORD GetCtrlID() { return CtrlID; }

    static WORD& CtrlID;  // the transport's gwDriverCtrlID

private:
    QV_MUTEX mtxList;
    DWORD dwItemCount;
    CScannerManagerScannerItem* pFirstItem;
    CScannerManagerScannerItem* pLastItem;
    QvDrvDeviceHandleMapNode* pHandleMap;
    DWORD dwHandleFlags[kMaxDeviceHandles];
};

// The "tcpip:" target identifiers given to QVInitializeDevice; nothing reads them.
void AddInIPAddressList(const char* szText);
void DeleteIPAddressList();
// The identifiers held, in order (for tests).
DWORD IPAddressListSize();
