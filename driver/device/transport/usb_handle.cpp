// libusb-1.0 access for the USB transport: the counted process context, the per-device
// handle structure, interface set-up and the control, bulk and interrupt transfers.
// Data and status transfers wait in slices that a stop can end; a device silent for the
// silence bound, or the command transfer running into it, is given up; the interrupt read
// is bounded.
#include "driver/device/transport/usb_handle.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "driver/build_identity.h"
#include "driver/support/debug_log.h"
#include "pelvox/kept_descriptor.h"

namespace {

std::mutex gContextLock;
libusb_context* pContext = nullptr;
DWORD dwContextUsers = 0;

constexpr unsigned int kInterruptTimeOutMs = 70;
// One slice of a bulk wait: how soon a waiting transfer sees a stop.
constexpr unsigned int kWaitSliceMs = 250;
// After a stop, how long a device may stay silent before its transfer is given up: a
// device that still answers finishes the exchange, so the protocol stays in step.
constexpr unsigned int kStopGraceMs = 3000;
// The longest a scanner may stay silent in the middle of an exchange before it is given
// up. A slow scanner may hold back its answer while its lamp warms up (the parameter step
// itself waits up to half a minute for that) and then while it feeds a long page that it
// buffers before sending; a minute and a half covers both with room to spare.
constexpr unsigned int kSilenceBoundMs = 90000;
// Environment variable that replaces the bound (milliseconds), for tests.
constexpr const char* kSilenceBoundVariable = "PELVOX_ADV_SILENCE_MS";

unsigned int ReadSilenceBound()
{
    const char* szValue = std::getenv(kSilenceBoundVariable);
    if (!szValue || !*szValue) return kSilenceBoundMs;
    char* pEnd = nullptr;
    const unsigned long ulValue = std::strtoul(szValue, &pEnd, 10);
    if (*pEnd != '\0' || ulValue == 0 || ulValue > kSilenceBoundMs) return kSilenceBoundMs;
    return static_cast<unsigned int>(ulValue);
}

// Read once: every transfer of the process waits by the same bound.
unsigned int SilenceBoundMs()
{
    static const unsigned int nBound = ReadSilenceBound();
    return nBound;
}

bool TransferFailed(int nResult, int nTransferred, DWORD dwAsked)
{
    return nResult < 0 || nTransferred < 0 || static_cast<DWORD>(nTransferred) > dwAsked;
}

// A bulk transfer of dwSize bytes in slices of kWaitSliceMs; bytes moved by a slice that
// timed out count. False on an error, after an empty answer, or when the device stayed
// silent for the silence bound, or for the grace time after a stop. With pdwDone, a
// transfer that ends short of what it asked (not by its time running out) ends the answer:
// the device sent all it had.
bool BulkTransfer(LibUsbIoHandleStructure* pHandle, DWORD dwEndpoint, BYTE* pData, DWORD dwSize,
                  const char* szError, DWORD* pdwDone = nullptr)
{
    DWORD dwDone = 0;
    unsigned int nSilentMs = 0;
    unsigned int nSilentSinceStopMs = 0;
    while (dwDone < dwSize) {
        if (pHandle->blOutOfStep.load()) {
            DbgPrintf(1, "%sdevice out of step after a given-up transfer", szError);
            return false;
        }
        int nTransferred = 0;
        const DWORD dwAsked = dwSize - dwDone;
        int nResult = libusb_bulk_transfer(pHandle->pDeviceHandle, static_cast<unsigned char>(dwEndpoint),
                                           pData + dwDone, static_cast<int>(dwAsked), &nTransferred, kWaitSliceMs);
        const bool blTimedOut = nResult == LIBUSB_ERROR_TIMEOUT;
        if (TransferFailed(blTimedOut ? 0 : nResult, nTransferred, dwAsked) || (!blTimedOut && nTransferred == 0)) {
            // An empty answer would repeat for ever: the device has nothing more to move.
            DbgPrintf(1, "%s%d", szError, nResult);
            return false;
        }
        dwDone += static_cast<DWORD>(nTransferred);
        if (pdwDone) *pdwDone = dwDone;
        if (pdwDone && !blTimedOut && static_cast<DWORD>(nTransferred) < dwAsked) return true;
        if (nTransferred > 0) {
            nSilentMs = nSilentSinceStopMs = 0;
            continue;
        }
        nSilentMs += kWaitSliceMs;
        if (pHandle->blStopWaiting.load()) nSilentSinceStopMs += kWaitSliceMs;
        const bool blStopped = nSilentSinceStopMs >= kStopGraceMs;
        if (blStopped || nSilentMs >= SilenceBoundMs()) {
            DbgPrintf(1, "%s%d (device silent for %u ms%s: given up)", szError, nResult, nSilentMs,
                      blStopped ? " after a stop" : "");
            pHandle->blOutOfStep.store(true);
            return false;
        }
    }
    return true;
}

}  // namespace

libusb_context* LibUsb_AcquireContext()
{
    std::lock_guard<std::mutex> lock(gContextLock);
    if (dwContextUsers == 0) {
        // Without a context of our own libusb would fall back to its default one.
        if (WithStandardDescriptorsHeld([] { return libusb_init(&pContext); }) < 0) {
            pContext = nullptr;
            return nullptr;
        }
    }
    ++dwContextUsers;
    return pContext;
}

void LibUsb_ReleaseContext()
{
    std::lock_guard<std::mutex> lock(gContextLock);
    if (dwContextUsers == 0) return;
    if (--dwContextUsers == 0) {
        libusb_exit(pContext);
        pContext = nullptr;
    }
}

LibUsbIoHandleStructure* LibUsb_CreateDeviceHandle(libusb_device* pDevice)
{
    if (!pDevice) return nullptr;
    auto* pHandle = new (std::nothrow) LibUsbIoHandleStructure();
    if (!pHandle) return nullptr;
    pHandle->pDevice = libusb_ref_device(pDevice);
    return pHandle;
}

void LibUsb_CloseDeviceHandle(LibUsbIoHandleStructure* pHandle)
{
    if (!pHandle) return;
    if (pHandle->pDeviceHandle) {
        if (pHandle->blInterfaceClaimed)
            libusb_release_interface(pHandle->pDeviceHandle, static_cast<int>(pHandle->dwInterfaceNumber));
        libusb_close(pHandle->pDeviceHandle);
    }
    libusb_unref_device(pHandle->pDevice);
    delete pHandle;
}

namespace {

const char* EndpointTypeText(BYTE bAttributes)
{
    switch (bAttributes) {
    case LIBUSB_TRANSFER_TYPE_CONTROL: return "Control";
    case LIBUSB_TRANSFER_TYPE_BULK: return "Bulk";
    case LIBUSB_TRANSFER_TYPE_INTERRUPT: return "Interrupt";
    default: return "Unknown";
    }
}

// Takes the endpoints of the interface setting by their whole attributes byte; a later
// endpoint of the same kind replaces an earlier one.
void ClassifyEndpoints(LibUsbIoHandleStructure* pHandle, const libusb_interface_descriptor* pSetting)
{
    for (int i = 0; i < pSetting->bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor& endpoint = pSetting->endpoint[i];
        const bool blIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
        DbgPrintf(1, "LibUsb_InitializeInterface - End point %d Direction: %s Type: %s ", i, blIn ? "In" : "Out",
                  EndpointTypeText(endpoint.bmAttributes));
        switch (endpoint.bmAttributes) {
        case LIBUSB_TRANSFER_TYPE_BULK:
            (blIn ? pHandle->dwBulkInPipe : pHandle->dwBulkOutPipe) = endpoint.bEndpointAddress;
            break;
        case LIBUSB_TRANSFER_TYPE_INTERRUPT:
            if (blIn) pHandle->dwInterruptInPipe = endpoint.bEndpointAddress;
            break;
        case LIBUSB_TRANSFER_TYPE_CONTROL:
            pHandle->dwControlPipe = endpoint.bEndpointAddress;
            break;
        default:
            break;
        }
    }
}

// The part of the set-up after the configuration descriptor was read.
bool SetUpInterface(LibUsbIoHandleStructure* pHandle, const libusb_config_descriptor* pConfig)
{
    if (pConfig->bNumInterfaces == 0 || pConfig->interface[0].num_altsetting == 0) {
        DbgPrintf(1, "Not all pipe found");
        return false;
    }
    const libusb_interface_descriptor* pSetting = &pConfig->interface[0].altsetting[0];
    pHandle->dwInterfaceNumber = pSetting->bInterfaceNumber;
    ClassifyEndpoints(pHandle, pSetting);

    DbgPrintf(1, "LibUsb_InitializeInterface - Configuration Value = %d", pConfig->bConfigurationValue);
    DbgPrintf(1, "LibUsb_InitializeInterface - Interface value  = %d", pHandle->dwInterfaceNumber);
    DbgPrintf(1, "LibUsb_InitializeInterface - Control Pipe Index = 0x%02X", pHandle->dwControlPipe);
    DbgPrintf(1, "LibUsb_InitializeInterface - Bulk In Pipe Index = 0x%02X", pHandle->dwBulkInPipe);
    DbgPrintf(1, "LibUsb_InitializeInterface - Bulk Out Pipe Index = 0x%02X", pHandle->dwBulkOutPipe);
    DbgPrintf(1, "LibUsb_InitializeInterface - Interrupt in pipe index=0x%02X", pHandle->dwInterruptInPipe);
    if (pHandle->dwBulkInPipe == 0 || pHandle->dwBulkOutPipe == 0) {
        DbgPrintf(1, "Not all pipe found");
        return false;
    }
    if (pHandle->dwInterruptInPipe == 0) DbgPrintf(1, "Warning: Interrupt End Point is missing...");

    int nResult = WithStandardDescriptorsHeld([&] { return libusb_open(pHandle->pDevice, &pHandle->pDeviceHandle); });
    if (nResult < 0) {
        pHandle->pDeviceHandle = nullptr;
        pHandle->nSetUpError = nResult;
        DbgPrintf(1, "CUsbIO::LibUsb_InitializeInterface: Can not open usb device");
        return false;
    }
    int nConfiguration = -1;
    // The older build sets the configuration without asking for the current one.
    if (!qvlld::IsOlderBuild()) {
        nResult = libusb_get_configuration(pHandle->pDeviceHandle, &nConfiguration);
        DbgPrintf(1, "  libusb_get_configuration(%d) config return %d", nResult, nConfiguration);
    }
    if (qvlld::IsOlderBuild() || (nResult == 0 && nConfiguration == 0))
        nResult = libusb_set_configuration(pHandle->pDeviceHandle, pConfig->bConfigurationValue);
    if (nResult < 0) {
        DbgPrintf(1, "CUsbIO::LibUsb_InitializeInterface: usb_set_configuration failure for configuration value %d",
                  pConfig->bConfigurationValue);
        pHandle->nSetUpError = nResult;
        return false;
    }
    nResult = libusb_claim_interface(pHandle->pDeviceHandle, static_cast<int>(pHandle->dwInterfaceNumber));
    if (nResult < 0) {
        DbgPrintf(1, "CUsbIO::LibUsb_InitializeInterface: usb_claim_interface failure for interface %d",
                  pHandle->dwInterfaceNumber);
        pHandle->nSetUpError = nResult;
        return false;
    }
    pHandle->blInterfaceClaimed = 1;
    return true;
}

}  // namespace

bool LibUsb_InitializeInterface(LibUsbIoHandleStructure* pHandle)
{
    libusb_config_descriptor* pConfig = nullptr;
    int nResult = libusb_get_active_config_descriptor(pHandle->pDevice, &pConfig);
    if (nResult < 0 || !pConfig) {
        DbgPrintf(1, "Get Error code = %d", nResult);
        pHandle->nSetUpError = nResult;
        DbgPrintf(1, "<=LibUsb_InitializeInterface %s", "false");
        return false;
    }
    bool blResult = SetUpInterface(pHandle, pConfig);
    libusb_free_config_descriptor(pConfig);
    DbgPrintf(1, "<=LibUsb_InitializeInterface %s", blResult ? "true" : "false");
    return blResult;
}

bool LibUsb_ControlOut(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwLength)
{
    if (pHandle->blOutOfStep.load()) {
        DbgPrintf(1, "LibUsb_ControlOut: device out of step after a given-up transfer");
        return false;
    }
    int nResult = libusb_control_transfer(pHandle->pDeviceHandle,
                                          LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE,
                                          0x04, 0, 0, pData, static_cast<uint16_t>(dwLength), SilenceBoundMs());
    if (nResult == LIBUSB_ERROR_TIMEOUT) {
        // The command may have reached the device all the same: sending it again could run
        // it twice, so the connection is given up and the device reset before its next use.
        DbgPrintf(1, "LibUsb_ControlOut: command not taken within %u ms: given up", SilenceBoundMs());
        pHandle->blOutOfStep.store(true);
        return false;
    }
    if (nResult != static_cast<int>(dwLength)) {
        DbgPrintf(1, "LibUsb_ControlOut: Out command to pipe error = %d", nResult);
        return false;
    }
    return true;
}

bool LibUsb_WriteFile(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize)
{
    // A short write would leave the scanner waiting for the rest of the data.
    const bool blDone = BulkTransfer(pHandle, pHandle->dwBulkOutPipe, pData, dwSize,
                                     "LibUsb_WriteFile: Write command to pipe error error=");
    DbgPrintf(2, "LibUsb_WriteFile: %s", blDone ? "all bytes written" : "not all bytes written");
    return blDone;
}

bool LibUsb_ReadFile(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize)
{
    return BulkTransfer(pHandle, pHandle->dwBulkInPipe, pData, dwSize,
                        "LibUsb_ReadFile : Read data from pipe error. error = ");
}

bool LibUsb_ReadUpTo(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize, DWORD* pdwRead)
{
    *pdwRead = 0;
    return BulkTransfer(pHandle, pHandle->dwBulkInPipe, pData, dwSize,
                        "LibUsb_ReadUpTo : Read data from pipe error. error = ", pdwRead);
}

bool LibUsb_Interrupt_Read(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize)
{
    if (pHandle->dwInterruptInPipe == 0) {
        DbgPrintf(1, "LibUsbReadFile : Read interrupt from pipe error. error = %d", LIBUSB_ERROR_NOT_FOUND);
        return false;
    }
    DWORD dwReceived = 0;
    while (dwReceived < dwSize) {
        int nTransferred = 0;
        const DWORD dwAsked = dwSize - dwReceived;
        int nResult = libusb_interrupt_transfer(pHandle->pDeviceHandle,
                                                static_cast<unsigned char>(pHandle->dwInterruptInPipe),
                                                pData + dwReceived, static_cast<int>(dwAsked), &nTransferred,
                                                kInterruptTimeOutMs);
        if (TransferFailed(nResult, nTransferred, dwAsked) || nTransferred == 0) {
            DbgPrintf(1, "LibUsbReadFile : Read interrupt from pipe error. error = %d", nResult);
            return false;
        }
        dwReceived += static_cast<DWORD>(nTransferred);
    }
    return true;
}

namespace {

bool ReadString(libusb_device_handle* pDeviceHandle, uint8_t bIndex, char* szText, int nSize)
{
    std::memset(szText, 0, static_cast<size_t>(nSize));
    int nResult = libusb_get_string_descriptor_ascii(pDeviceHandle, bIndex, reinterpret_cast<unsigned char*>(szText),
                                                     nSize);
    if (nResult < 0) {
        DbgPrintf(1, "Libusb return error code: %d", nResult);
        std::memset(szText, 0, static_cast<size_t>(nSize));
        return false;
    }
    szText[nSize - 1] = '\0';
    return true;
}

}  // namespace

bool LibUsb_GetDeviceString(LibUsbIoHandleStructure* pHandle, char* szVendor, int nVendorSize, char* szModel,
                            int nModelSize, char* szSerial, int nSerialSize)
{
    libusb_device_descriptor descriptor;
    int nResult = libusb_get_device_descriptor(pHandle->pDevice, &descriptor);
    if (nResult < 0) {
        DbgPrintf(1, "Libusb return error code: %d", nResult);
        return false;
    }
    const struct {
        uint8_t bIndex;
        char* szText;
        int nSize;
    } strings[] = {{descriptor.iManufacturer, szVendor, nVendorSize},
                   {descriptor.iProduct, szModel, nModelSize},
                   {descriptor.iSerialNumber, szSerial, nSerialSize}};
    bool blFailed = false;
    for (const auto& s : strings) {
        if (!s.szText || s.nSize <= 0) continue;
        if (blFailed) {
            std::memset(s.szText, 0, static_cast<size_t>(s.nSize));
            continue;
        }
        blFailed = !ReadString(pHandle->pDeviceHandle, s.bIndex, s.szText, s.nSize);
    }
    return !blFailed;
}

bool LibUsb_Interrupt_Write(LibUsbIoHandleStructure* pHandle, BYTE* pData, DWORD dwSize)
{
    if (!pHandle || !pHandle->pDeviceHandle || pHandle->dwInterruptInPipe == 0) return false;
    int nTransferred = 0;
    return libusb_interrupt_transfer(pHandle->pDeviceHandle, static_cast<unsigned char>(pHandle->dwInterruptInPipe),
                                     pData, static_cast<int>(dwSize), &nTransferred, 1) == LIBUSB_SUCCESS;
}

const char* LibUsb_GetUSBSpeed()
{
    static const char szUSB[] = "USB";
    return szUSB;
}

bool LibUsb_CheckDevice() { return true; }
