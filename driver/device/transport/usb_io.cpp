// The USB transport: bus listing, device reset, opening by ids and serial number, and
// the exchange of one command (control transfer), its data phase (bulk) and its status.
#include "driver/device/transport/usb_io.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/device/models/device_description.h"
#include "driver/build_identity.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"
#include "pelvox/kept_descriptor.h"

namespace {

// Three seconds in microseconds, slept after each device reset when dwResetUSBTimeout is zero.
constexpr DWORD kDefaultResetWaitUs = 3000000;

bool MatchesRegisteredModel(WORD wVendorID, WORD wProductID)
{
    // MatchDefaultDeviceArray takes a whole record, so a zeroed one is built that carries just the
    // interface type and the two ids.
    QvDrvDeviceInformation record;
    std::memset(&record, 0, sizeof record);
    record.dwInterfaceType = QVDRV_INTERFACE_USB;
    record.Ids.Usb.wVendorID = wVendorID;
    record.Ids.Usb.wProductID = wProductID;
    return MatchDefaultDeviceArray(&record);
}

// Fills the record of one listed device; false when its descriptor cannot be read, which
// stops the listing. Throws std::bad_alloc.
bool RecordListedDevice(libusb_device* pDevice, DWORD dwIndex, QvDrvDeviceInformation* pRecord)
{
    // The structure takes its own reference on the device and is closed on both return paths; a
    // null one becomes bad_alloc, which GetDeviceList catches to free its list before rethrowing.
    LibUsbIoHandleStructure* pHandle = LibUsb_CreateDeviceHandle(pDevice);
    if (!pHandle) throw std::bad_alloc();
    libusb_device_descriptor descriptor;
    int nResult = libusb_get_device_descriptor(pDevice, &descriptor);
    if (nResult < 0) {
        DbgPrintf(1, "Get Error code = %d", nResult);
        LibUsb_CloseDeviceHandle(pHandle);
        return false;
    }
    std::memset(pRecord, 0, sizeof *pRecord);
    pRecord->dwInterfaceType = QVDRV_INTERFACE_USB;
    pRecord->Ids.Usb.wVendorID = descriptor.idVendor;
    pRecord->Ids.Usb.wProductID = descriptor.idProduct;
    DbgPrintf(1, " device %d USB ID=%04X:%04X", dwIndex, descriptor.idVendor, descriptor.idProduct);
    // A device that does not match still returns true, so the listing goes on. Whether its record
    // counts is decided by GetDeviceList, from the dwInterfaceType left in it after this call.
    if (!MatchDefaultDeviceArray(pRecord)) {
        DbgPrintf(1, "Not match.");
    } else if (LibUsb_InitializeInterface(pHandle)) {
        // Needs the device open, hence the set-up first. The result is not looked at: a string
        // that could not be read stays empty and the device is still listed.
        LibUsb_GetDeviceString(pHandle, pRecord->szVendorName, sizeof pRecord->szVendorName, pRecord->szModelName,
                               sizeof pRecord->szModelName, pRecord->szSerialNumber, sizeof pRecord->szSerialNumber);
        // InitializeDevice later compares szDeviceName, not szSerialNumber, with the serial number
        // read from the device. The copy fills the whole field, so the last byte is set to end the
        // text.
        std::memcpy(pRecord->szDeviceName, pRecord->szSerialNumber, sizeof pRecord->szDeviceName);
        pRecord->szDeviceName[sizeof pRecord->szDeviceName - 1] = '\0';
        pRecord->wReserved = 0;
        DbgPrintf(1, "Record device info VendorName = %s", pRecord->szVendorName);
        DbgPrintf(1, "Record device info ModelName = %s", pRecord->szModelName);
        DbgPrintf(1, "Record device info SerialNumber = %s", pRecord->szSerialNumber);
    } else {
        DbgPrintf(1, "initialize fail.");
        // The device stays in the list with its ids but no strings, and Create refuses a record
        // with this mark.
        pRecord->wReserved = kUsbRecordNotSetUp;
    }
    LibUsb_CloseDeviceHandle(pHandle);
    return true;
}

// The status of an open that found the device but could not set it up. Only a device
// that is not there is "not found": the caller must learn that one was there and failed.
long SetUpFailureStatus(int nLibusbError)
{
    // A set-up that failed without a libusb error, such as one with no bulk pair, arrives here as
    // 0 and takes the default, as does LIBUSB_ERROR_ACCESS.
    switch (nLibusbError) {
    case LIBUSB_ERROR_NO_MEM: return -MOKU_ALLOCATE_MEMORY_FAILED;
    case LIBUSB_ERROR_BUSY: return -MOKU_SCANNER_BUSY;
    default: return -MOKU_SYSTEM_ERROR;
    }
}

}  // namespace

CUsbIO::CUsbIO() : pLibUsbHandle(nullptr), pUsbContext(nullptr)
{
    SetPortTexts("USB Unlink", "USB");
}

CUsbIO::~CUsbIO()
{
    TerminateDevice();
}

// On return *ppList is a new[] array that passes to the caller, or null with a count of 0 when
// nothing was recorded or the bus could not be listed. Throws std::bad_alloc after freeing what it
// holds.
void CUsbIO::GetDeviceList(QvDrvDeviceInformation** ppList, DWORD* pdwCount)
{
    *ppList = nullptr;
    *pdwCount = 0;
    // Done before the bus is listed, because a reset can make a device enumerate again and leave
    // an earlier list out of date.
    if (dwResetUSB) ResetMatchedDevice();
    libusb_context* pContext = LibUsb_AcquireContext();
    if (!pContext) return;
    libusb_device** ppDevices = nullptr;
    ssize_t nDevices = libusb_get_device_list(pContext, &ppDevices);
    if (nDevices <= 0) {
        if (nDevices == 0) DbgPrintf(1, "Error catched");
        if (ppDevices) libusb_free_device_list(ppDevices, 1);
        LibUsb_ReleaseContext();
        return;
    }
    QvDrvDeviceInformation* pRecords = nullptr;
    DWORD dwCount = 0;
    try {
        // Sized for the whole bus, the upper bound. Records are packed at dwCount, so a slot that
        // did not count is filled again by the next device: with 5 devices of which 2 count, those
        // 2 end up in slots 0 and 1.
        pRecords = new QvDrvDeviceInformation[static_cast<size_t>(nDevices)];
        for (ssize_t i = 0; i < nDevices; ++i) {
            // An unreadable descriptor ends the walk, but the records already counted are still
            // returned.
            if (!RecordListedDevice(ppDevices[i], static_cast<DWORD>(i), &pRecords[dwCount])) break;
            if (pRecords[dwCount].dwInterfaceType == QVDRV_INTERFACE_USB) ++dwCount;
        }
    } catch (const std::bad_alloc&) {
        delete[] pRecords;
        libusb_free_device_list(ppDevices, 1);
        LibUsb_ReleaseContext();
        throw;
    }
    // The list goes before the context reference, since dropping the last reference ends the
    // context that the devices belong to.
    libusb_free_device_list(ppDevices, 1);
    LibUsb_ReleaseContext();
    if (pRecords && dwCount == 0) {
        delete[] pRecords;
        pRecords = nullptr;
    }
    *ppList = pRecords;
    *pdwCount = dwCount;
}

// Returns an open object that the caller owns, or null when the device could not be opened;
// running out of memory is thrown instead, so that it is not taken for a missing scanner.
IoObject* CUsbIO::Create(const QvDrvDeviceInformation* pRecord)
{
    // Opened by its ids alone, it would take a twin of the same model in its place.
    if (pRecord->wReserved == kUsbRecordNotSetUp) return nullptr;
    auto* pIo = new CUsbIO();
    if (!pIo->InitializeDevice(pRecord)) {
        // Read before the delete, as the status lives in the object.
        const bool blNoMemory = pIo->GetStatus() == -MOKU_ALLOCATE_MEMORY_FAILED;
        delete pIo;
        if (blNoMemory) throw std::bad_alloc();
        return nullptr;
    }
    return pIo;
}

// Resets every device on the bus that matches a registered model and can be opened, not just the
// one about to be used. It holds its own context reference for the walk. A failed listing gives a
// negative count, so the loop does not run.
void CUsbIO::ResetMatchedDevice()
{
    libusb_context* pContext = LibUsb_AcquireContext();
    if (!pContext) return;
    libusb_device** ppDevices = nullptr;
    ssize_t nDevices = libusb_get_device_list(pContext, &ppDevices);
    if (nDevices == 0) DbgPrintf(1, "Error catched");
    for (ssize_t i = 0; i < nDevices; ++i) {
        libusb_device_descriptor descriptor;
        int nResult = libusb_get_device_descriptor(ppDevices[i], &descriptor);
        if (nResult < 0) {
            DbgPrintf(1, "Get Error code = %d", nResult);
            break;
        }
        if (!MatchesRegisteredModel(descriptor.idVendor, descriptor.idProduct)) continue;
        libusb_device_handle* pDeviceHandle = nullptr;
        if (WithStandardDescriptorsHeld([&] { return libusb_open(ppDevices[i], &pDeviceHandle); }) < 0) continue;
        DbgPrintf(1, " Reset device %d USB ID=%04X:%04X", static_cast<int>(i), descriptor.idVendor,
                  descriptor.idProduct);
        libusb_reset_device(pDeviceHandle);
        // The wait is per device and blocks the caller: two matching scanners at the default add 6
        // seconds.
        usleep(dwResetUSBTimeout ? dwResetUSBTimeout : kDefaultResetWaitUs);
        libusb_close(pDeviceHandle);
    }
    if (ppDevices) libusb_free_device_list(ppDevices, 1);
    LibUsb_ReleaseContext();
}

// Walks the bus for the first device whose ids and serial number both fit the record, and keeps it
// in pLibUsbHandle, which also ends the loop. On failure everything taken is given back and the
// status tells why.
bool CUsbIO::InitializeDevice(const QvDrvDeviceInformation* pRecord)
{
    if (dwResetUSB) ResetMatchedDevice();
    SetPortTexts("USB", szPortAddress);
    QvDrvDeviceInformation record = *pRecord;
    DeviceRecord = record;
    DbgPrintf(1, "CUsbIO::InitializeDevice: find target USB device %04X:%04X serial number %s",
              record.Ids.Usb.wVendorID, record.Ids.Usb.wProductID, record.szDeviceName);
    // This reference is held for as long as the device is open and dropped by TerminateDevice. The
    // test keeps the object to one reference; without a context the count becomes -1 and the
    // search counts as broken.
    if (!pUsbContext) pUsbContext = LibUsb_AcquireContext();
    libusb_device** ppDevices = nullptr;
    ssize_t nDevices = pUsbContext ? libusb_get_device_list(pUsbContext, &ppDevices) : -1;
    bool blBroken = nDevices < 0;
    // The first device with the record's ids that could not be set up, and why.
    bool blSetUpFailed = false;
    int nSetUpError = 0;
    for (ssize_t i = 0; !blBroken && !pLibUsbHandle && i < nDevices; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(ppDevices[i], &descriptor) < 0) {
            // A broken search reports "not found", even when an earlier device with the right ids
            // failed its set-up.
            blBroken = true;
            break;
        }
        DbgPrintf(1, "CUsbIO::InitializeDevice  check device %d USB ID %04X:%04X", static_cast<int>(i),
                  descriptor.idVendor, descriptor.idProduct);
        if (descriptor.idVendor != record.Ids.Usb.wVendorID || descriptor.idProduct != record.Ids.Usb.wProductID)
            continue;
        LibUsbIoHandleStructure* pHandle = LibUsb_CreateDeviceHandle(ppDevices[i]);
        if (!pHandle || !LibUsb_InitializeInterface(pHandle)) {
            // The error must be copied before the close below frees the structure. Later failures
            // do not replace the first one.
            if (!blSetUpFailed) nSetUpError = pHandle ? pHandle->nSetUpError : LIBUSB_ERROR_NO_MEM;
            blSetUpFailed = true;
            LibUsb_CloseDeviceHandle(pHandle);
            continue;
        }
        // The serial number names the device, byte for byte; a record without one is a
        // device without one, never the first scanner of its model that has one.
        char szSerial[sizeof record.szSerialNumber] = {};
        // The serial number can be read only from an open device, so each candidate is set up
        // before it is compared, and one that does not fit is closed again, which releases its
        // interface.
        LibUsb_GetDeviceString(pHandle, nullptr, 0, nullptr, 0, szSerial, sizeof szSerial);
        if (std::strncmp(szSerial, record.szDeviceName, sizeof record.szDeviceName) != 0) {
            LibUsb_CloseDeviceHandle(pHandle);
            continue;
        }
        pLibUsbHandle = pHandle;
    }
    // Drops the list's references; the chosen device lives on through the one its structure took.
    if (ppDevices) libusb_free_device_list(ppDevices, 1);
    if (blBroken || !pLibUsbHandle) {
        TerminateDevice();
        // Set after the clean-up, so that nothing there replaces the status Create reads. For
        // example, if the one device with these ids fails with LIBUSB_ERROR_BUSY, the result is
        // -MOKU_SCANNER_BUSY.
        SetStatus(!blBroken && blSetUpFailed ? SetUpFailureStatus(nSetUpError) : -MOKU_NOT_FOUND_SCANNER);
        return false;
    }
    DbgPrintf(1, "  Initialize device use handle %x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pLibUsbHandle)));
    SetPortTexts("USB", szPortAddress);
    return IoObject::InitializeDevice(&record);
}

// The order matters: the reset needs the open handle, and the handle must be closed before the
// context reference goes. Cleared pointers make a repeated call, such as the destructor's, skip
// both steps.
bool CUsbIO::TerminateDevice()
{
    if (pLibUsbHandle) {
        // A device left in the middle of an exchange is reset, so that it starts the
        // next one in step.
        if (pLibUsbHandle->blOutOfStep.load() && pLibUsbHandle->pDeviceHandle) {
            DbgPrintf(1, "CUsbIO::TerminateDevice: reset the device after a given-up transfer");
            libusb_reset_device(pLibUsbHandle->pDeviceHandle);
        }
        LibUsb_CloseDeviceHandle(pLibUsbHandle);
        pLibUsbHandle = nullptr;
    }
    if (pUsbContext) {
        LibUsb_ReleaseContext();
        pUsbContext = nullptr;
    }
    return IoObject::TerminateDevice();
}

// Sends nothing to the device: it reports false once a transfer was given up, and true when no
// device is open.
bool CUsbIO::CheckDevice()
{
    DbgPrintf(2, "  CheckDevice for handle %x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pLibUsbHandle)));
    return !pLibUsbHandle || !pLibUsbHandle->blOutOfStep.load();
}

// A bulk transfer looks at this flag after each silent 250 ms slice and gives up after 12 of them
// in a row (3000 ms). A command transfer does not look at it and may still wait for the whole
// silence bound.
void CUsbIO::StopWaiting()
{
    if (pLibUsbHandle) pLibUsbHandle->blStopWaiting.store(true);
}

// The exchanges do not clear the stop themselves, so until this call later bulk transfers also get
// just the short grace time. An out-of-step mark is left as it is.
void CUsbIO::ResumeWaiting()
{
    if (pLibUsbHandle) pLibUsbHandle->blStopWaiting.store(false);
}

bool CUsbIO::FailExchange(const char* szMessage)
{
    DbgPrintf(1, "%s", szMessage);
    SetStatus(-MOKU_SYSTEM_ERROR);
    DbgPrintf(1, "<=CUsbIO::DoIo ret=%d", 0);
    return false;
}

bool CUsbIO::DoIo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend)
{
    return Exchange(pCommand, pBuffer, dwReceive, dwSend, nullptr);
}

// For answers whose length is not known beforehand: dwReceive is the most that pBuffer takes, and
// the count is zeroed first so that an early failure leaves 0.
bool CUsbIO::DoIoUpTo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD* pdwReceived)
{
    *pdwReceived = 0;
    return Exchange(pCommand, pBuffer, dwReceive, 0, pdwReceived);
}

// Runs command, optional data phase and status strictly in that order. A nonzero dwReceive takes
// precedence over dwSend; with both 0 the status follows the command directly. A null pdwReceived
// demands exactly dwReceive bytes.
bool CUsbIO::Exchange(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend, DWORD* pdwReceived)
{
    DbgPrintf(1,
              "=>CUsbIO::DoIo cmd=0x%02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X",
              pCommand[0], pCommand[1], pCommand[2], pCommand[3], pCommand[4], pCommand[5], pCommand[6], pCommand[7],
              pCommand[8], pCommand[9], pCommand[10], pCommand[11]);
    WORD wID = 0;
    GetCtrlID(&wID);
    if (!pLibUsbHandle || !pLibUsbHandle->pDeviceHandle) return FailExchange("NULL handle.");
    if (pLibUsbHandle->blOutOfStep.load()) return FailExchange("DoIo: device out of step after a given-up transfer");

    DbgPrintf(2, "IO Send command 12 bytes");
    if (!LibUsb_ControlOut(pLibUsbHandle, pCommand, kCommandBlockSize)) return FailExchange("DoIo: Write command error");

    if (dwReceive) {
        DbgPrintf(2, "IO total need to receive data %d bytes", dwReceive);
        if (!pBuffer) return FailExchange("DoIo : Read data error");
        if (pdwReceived) {
            if (!LibUsb_ReadUpTo(pLibUsbHandle, pBuffer, dwReceive, pdwReceived))
                return FailExchange("DoIo : Read data error");
            // With a 3-byte status block, 3 bytes for a request of 100 fail here, while 2 bytes
            // for a request of 2 are a full answer and pass.
            if (*pdwReceived <= kStatusBlockSize && *pdwReceived < dwReceive) {
                // So short an answer cannot be told from the status block: what comes next
                // may belong to this exchange.
                pLibUsbHandle->blOutOfStep.store(true);
                return FailExchange("DoIo : answer no longer than a status block");
            }
        } else if (!LibUsb_ReadFile(pLibUsbHandle, pBuffer, dwReceive)) {
            return FailExchange("DoIo : Read data error");
        }
        // The first two bytes of such an answer, high byte first, must repeat the control id: 0x12
        // 0x34 reads as 0x1234. An answer under two bytes cannot hold one.
        if (AnswerCarriesCtrlID(pCommand) && (dwReceive < 2 || GetBigEndian16(pBuffer) != wID))
            return FailExchange("Control ID not match.");
    } else if (dwSend) {
        DbgPrintf(2, "IO send data %d bytes", dwSend);
        if (!pBuffer || !LibUsb_WriteFile(pLibUsbHandle, pBuffer, dwSend)) return FailExchange(" DoIO: Write data error");
    }

    BYTE bStatus[kStatusBlockSize] = {};
    DbgPrintf(2, "IO receieve status 3 bytes");
    if (!LibUsb_ReadFile(pLibUsbHandle, bStatus, kStatusBlockSize)) return FailExchange("DoIO: Read status from error");
    if (GetBigEndian16(bStatus) != wID) return FailExchange("Control ID not match.");
    bool blResult = true;
    // Status 2 does not fail the exchange by itself: the result becomes that of RequestSense, and
    // for the request sense command it stays true.
    if (bStatus[2] == 2) {
        // Check condition: the sense data decide, unless this is the request sense itself.
        if (pCommand[0] != kOpcodeRequestSense) blResult = RequestSense(0);
    } else if (bStatus[2] != 0) {
        DbgPrintf(1, "Status return %d, undefined value", bStatus[2]);
        return FailExchange("DoIo: undefined status");
    }
    DbgPrintf(1, "<=CUsbIO::DoIo ret=%d", blResult);
    return blResult;
}

// pReport must have room for 7 bytes; the eighth byte read is dropped.
bool CUsbIO::GetButtonStatus(BYTE* pReport)
{
    // The older build has no interrupt endpoint: no button is ever pressed.
    if (qvlld::IsOlderBuild()) {
        std::memset(pReport, 0, 7);
        return true;
    }
    BYTE bReport[8] = {};
    // With no report within the 70 ms of a transfer this is false, and the bytes that did not
    // arrive are zero in the copy.
    bool blResult = pLibUsbHandle && LibUsb_Interrupt_Read(pLibUsbHandle, bReport, sizeof bReport);
    std::memcpy(pReport, bReport, 7);
    return blResult;
}

// The same exchange on a bare handle, without a CUsbIO and its status. A device out of step is
// refused by LibUsb_ControlOut.
bool DoSimpleIo(LibUsbIoHandleStructure* pHandle, BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend)
{
    if (!pHandle || !pHandle->pDeviceHandle || !pCommand || ((dwReceive || dwSend) && !pBuffer)) return false;
    // The id is taken from bytes 1 and 2 of the command itself, and here every data answer must
    // begin with it.
    const WORD wID = GetBigEndian16(pCommand + 1);
    if (!LibUsb_ControlOut(pHandle, pCommand, kCommandBlockSize)) return false;
    if (dwReceive) {
        if (!LibUsb_ReadFile(pHandle, pBuffer, dwReceive)) return false;
        if (dwReceive < 2 || GetBigEndian16(pBuffer) != wID) return false;
    } else if (dwSend) {
        if (!LibUsb_WriteFile(pHandle, pBuffer, dwSend)) return false;
    }
    BYTE bStatus[kStatusBlockSize] = {};
    if (!LibUsb_ReadFile(pHandle, bStatus, kStatusBlockSize)) return false;
    // A check condition (2) also counts as success, and the sense data are not fetched here.
    return GetBigEndian16(bStatus) == wID && (bStatus[2] == 0 || bStatus[2] == 2);
}
