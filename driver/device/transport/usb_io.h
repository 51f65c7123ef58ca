// CUsbIO: the USB transport of the command protocol through libusb-1.0. It lists the
// bus for the scanner manager, opens the device that the manager picked, moves every
// command block, data phase and status, reads push-button reports from the interrupt
// endpoint, and can reset every attached scanner of the registered model first.
#pragma once

#include "driver/device/transport/device_information.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/transport/usb_handle.h"

class CUsbIO : public IoObject {
public:
    CUsbIO();
    ~CUsbIO() override;

    // Lists the bus: an array allocated with new[] (freed by the caller with delete[])
    // holding every device of the bus, matched or not, and its count. Both outputs are
    // written in every case (null and 0 when nothing could be listed). Throws
    // std::bad_alloc when memory runs out.
    static void GetDeviceList(QvDrvDeviceInformation** ppList, DWORD* pdwCount);
    // A new transport opened on the device of the record; null when the open fails, and
    // for a record of a device that the listing could not set up. Throws std::bad_alloc.
    static IoObject* Create(const QvDrvDeviceInformation* pRecord);
    // Resets every attached device that matches a registered model.
    static void ResetMatchedDevice();

    // Opens the device with the record's ids (and serial number, when the record names
    // one); status -MOKU_NOT_FOUND_SCANNER when there is none. When one with those ids is
    // there but cannot be opened or claimed, the status of the first such: out of memory
    // -MOKU_ALLOCATE_MEMORY_FAILED, held by another program -MOKU_SCANNER_BUSY, any other
    // failure -MOKU_SYSTEM_ERROR.
    bool InitializeDevice(const QvDrvDeviceInformation* pRecord) override;
    bool TerminateDevice() override;
    // False after a transfer was given up: the next command sequence reopens the device.
    bool CheckDevice() override;
    bool DoIo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend) override;
    // A receive that the device may end short; an answer no longer than a status block
    // fails the exchange, and leaves the device out of step.
    bool DoIoUpTo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD* pdwReceived) override;
    // Fills 7 bytes of push-button report whatever the outcome; the status is unchanged.
    bool GetButtonStatus(BYTE* pReport) override;
    void StopWaiting() override;
    void ResumeWaiting() override;

private:
    bool FailExchange(const char* szMessage);
    // One exchange; with pdwReceived the receive may end short (DoIoUpTo).
    bool Exchange(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend, DWORD* pdwReceived);

    LibUsbIoHandleStructure* pLibUsbHandle;
    libusb_context* pUsbContext;  // the reference this object holds while open
};

// One exchange of the command protocol without sense handling: the command block, a
// receive phase of dwReceive bytes into pBuffer (whose first two bytes must carry the
// command's control ID) or a send phase of dwSend bytes, then the status, which
// succeeds as 0 (good) and as 2 (check condition) alike. Nothing in the driver calls it.
bool DoSimpleIo(LibUsbIoHandleStructure* pHandle, BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend);
