// QVSCSICommand and QVUSBBypass: pass-through transfers for service tools. They reach
// IoObject::DoIoPass, which moves nothing in this system, so both answer success.
#include "driver/api/device_call.h"
#include "qv/qv_api.h"

namespace {

// Runs caller-supplied transfers through IoObject::DoIoPass. QVSCSICommand sends up to three
// phases in a fixed order under the device lock, while QVUSBBypass makes one transfer whose type
// follows from the pipe type. Both exports wrap their steps in LoggedDeviceCall, which hands them
// the device's item. What DoIoPass answers is not looked at, so it does not affect the result.
constexpr DWORD kPassTimeOut = 30;

void PassPhase(IoObject* pIo, const char* pszPhase, BYTE* pBuffer, DWORD dwLength, DWORD dwType)
{
    // A phase without a buffer or length is left out, with no trace and no error; a command with
    // no data phase simply leaves pData null or DataLength 0.
    if (!pBuffer || dwLength == 0) return;
    DbgPrintf(1, "QVSCSICommand: %s, size=%i IOtype=%i", pszPhase, static_cast<int>(dwLength), static_cast<int>(dwType));
    // Dumped before the transfer, so the log shows the buffer as the caller filled it.
    DbgDump(1, pBuffer, dwLength);
    DWORD dwTransferred = 0;
    pIo->DoIoPass(static_cast<QVUSBIOTYPE>(dwType), pBuffer, dwLength, &dwTransferred, kPassTimeOut);
}

long ScsiCommandSteps(CScannerManagerScannerItem* pItem, const QVSCSICOMMAND_PARAM& command)
{
    // Held until the function returns, so the three phases stay together as one command.
    DeviceLock lock(pItem);
    IoObject* pIo = pItem->pIoObject;
    PassPhase(pIo, "Cmd", command.pCmd, command.CmdLength, command.CmdIOType);
    PassPhase(pIo, "Data", command.pData, command.DataLength, command.DataIOType);
    PassPhase(pIo, "Status", command.pStatus, command.StatusLength, command.StatusIOType);
    return 0;
}

long UsbBypassSteps(CScannerManagerScannerItem* pItem, BYTE* pBuffer, const QVUSBBYPASS_PARAM& bypass)
{
    DbgPrintf(1, " PipeType = %d", bypass.PipeType);
    // Applies to every pipe type, even when the data size is 0.
    if (!pBuffer) return RecordRefusal(pItem);
    IoObject* pIo = pItem->pIoObject;
    DWORD dwReturned = 0;
    // PipeType decides which member of u is read: Control for 0, Pipe for 1 and 2. Any other value
    // starts no transfer and still returns 0, with 0 bytes traced.
    if (bypass.PipeType == 0) {
        const BYTE* s = bypass.u.Control.SetupPacket;
        DbgPrintf(1, " SetupPacket = 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X", s[0], s[1], s[2], s[3],
                  s[4], s[5], s[6], s[7]);
        DbgPrintf(1, " dwDataSize = %d", static_cast<int>(bypass.u.Control.dwDataSize));
        DbgPrintf(1, " dwTimeOut = %d", static_cast<int>(bypass.u.Control.dwTimeOut));
        pIo->DoIoPass(QVUSBIO_CONTROL, pBuffer, bypass.u.Control.dwDataSize, &dwReturned, bypass.u.Control.dwTimeOut);
    } else if (bypass.PipeType == 1 || bypass.PipeType == 2) {
        DbgPrintf(1, " Direct = %d", static_cast<int>(bypass.u.Pipe.Direct));
        DbgPrintf(1, " dwDataSize = %d", static_cast<int>(bypass.u.Pipe.dwDataSize));
        DbgPrintf(1, " dwTimeOut = %d", static_cast<int>(bypass.u.Pipe.dwTimeOut));
        // Direct counts only for pipe type 1, where nonzero means in; type 2 is an interrupt
        // transfer whatever Direct says.
        const QVUSBIOTYPE eType = bypass.PipeType == 2   ? QVUSBIO_INTERRUPT
                                  : bypass.u.Pipe.Direct ? QVUSBIO_BULK_IN
                                                         : QVUSBIO_BULK_OUT;
        pIo->DoIoPass(eType, pBuffer, bypass.u.Pipe.dwDataSize, &dwReturned, bypass.u.Pipe.dwTimeOut);
    }
    DbgPrintf(1, " dwBytesReturned = %d", static_cast<int>(dwReturned));
    return 0;
}

}  // namespace

// The structure arrives by value, but its pCmd, pData and pStatus still point to the caller's
// buffers.
extern "C" long QVSCSICommand(DWORD, void* pHDevice, QVSCSICOMMAND_PARAM command)
{
    return LoggedDeviceCall("QVSCSICommand", pHDevice,
                            [&](CScannerManagerScannerItem* pItem) { return ScsiCommandSteps(pItem, command); });
}

extern "C" long QVUSBBypass(DWORD, void* pHDevice, BYTE* buffer, QVUSBBYPASS_PARAM bypass)
{
    return LoggedDeviceCall("QVUSBBypass", pHDevice,
                            [&](CScannerManagerScannerItem* pItem) { return UsbBypassSteps(pItem, buffer, bypass); });
}
