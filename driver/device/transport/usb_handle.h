// One libusb device being listed, probed or used, and the transfers on it. The one
// libusb context of the process is counted: every listing, reset walk and open device
// holds a reference, so a listing never ends the context under an open device.
#pragma once

#include <libusb.h>

#include <atomic>

#include "qv/qv_types.h"

struct LibUsbIoHandleStructure {
    libusb_device* pDevice;               // referenced while the structure lives
    libusb_device_handle* pDeviceHandle;  // null until opened
    BYTE blInterfaceClaimed;
    DWORD dwInterfaceNumber;
    DWORD dwControlPipe;      // logged only
    DWORD dwBulkInPipe;       // data and status come in here
    DWORD dwBulkOutPipe;      // data goes out here
    DWORD dwInterruptInPipe;  // 0 when the device has none
    // The libusb error of the set-up step that failed; 0 when none did, or when the
    // set-up failed without one (no bulk pair).
    int nSetUpError;
    // Set by a stop from another thread: a device that stays silent is given up.
    std::atomic<bool> blStopWaiting;
    // A transfer was given up in the middle of an exchange: what the device sends
    // next belongs to that exchange, so no further one can be trusted.
    std::atomic<bool> blOutOfStep;
};

// Takes a reference on the process's context, creating it on first use; null when it
// cannot be created. Every successful call is paired with LibUsb_ReleaseContext.
libusb_context* LibUsb_AcquireContext();
// Drops a reference; the last one ends the context.
void LibUsb_ReleaseContext();

// A zero-filled structure for one device of a bus listing; null for no device or
// when memory is short.
LibUsbIoHandleStructure* LibUsb_CreateDeviceHandle(libusb_device* pDevice);
// Releases the interface when claimed, closes the device and frees the structure.
void LibUsb_CloseDeviceHandle(LibUsbIoHandleStructure* pHandle);

// Reads the active configuration, finds the endpoints, opens the device, sets the
// configuration when the device reports none, and claims the interface. True when the
// device is open and its interface claimed; after a failure the caller closes, and
// nSetUpError holds libusb's reason.
bool LibUsb_InitializeInterface(LibUsbIoHandleStructure* pHandle);

// The 12-byte command as a vendor control transfer; true when all bytes went out. It
// waits up to the silence bound: a timed-out control transfer may or may not have reached
// the device, so it is not sent again; the structure is left out of step instead.
bool LibUsb_ControlOut(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwLength);
// Bulk-out transfers until the whole buffer went out; true when it did.
bool LibUsb_WriteFile(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize);
// Bulk-in transfers until dwSize bytes arrived; true when all arrived.
//
// Bulk transfers wait in bounded slices, each picking up where the last ended (a slice
// that times out may still have moved bytes). A device that sends or takes nothing for the
// silence bound (90 s; PELVOX_ADV_SILENCE_MS, read once, shortens it), or for a grace time
// once a stop has set blStopWaiting, is given up: the transfer fails and the structure is
// left out of step.
bool LibUsb_ReadFile(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize);
// The same, but a transfer that the device ends short of what was asked ends the answer
// (true): *pdwRead holds the bytes that arrived.
bool LibUsb_ReadUpTo(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize, DWORD* pdwRead);
// Interrupt-in transfers of 70 ms each until dwSize bytes arrived.
bool LibUsb_Interrupt_Read(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize);
// One interrupt transfer of dwSize bytes on the interrupt-in address with a time-out of
// 1 ms; true unless the transfer fails. Nothing in the driver calls it.
bool LibUsb_Interrupt_Write(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize);
// The port's speed text, "USB". Nothing in the driver calls it.
const char* LibUsb_GetUSBSpeed();
// True: the device is not probed. Nothing in the driver calls it.
bool LibUsb_CheckDevice();

// Reads the manufacturer, product and serial-number strings into buffers of the given
// sizes; a null buffer skips that string. True when every requested string was read;
// after a failure that string and the later ones stay empty.
bool LibUsb_GetDeviceString(LibUsbIoHandleStructure* pHandle, char* szVendor, int nVendorSize,
                            char* szModel, int nModelSize, char* szSerial, int nSerialSize);
