// Packet reading and forwarding for the pipeline threads behind the I/O thread.
#include "driver/pipeline/splitters/packet_stream.h"

#include <algorithm>
#include <string>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/support/debug_log.h"

// Held() is tested first, so blCancel is never read without the lock.
bool ReadCancelFlag(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->csCancel);
    // A job whose cancel lock is broken cannot be steered any more: it stops.
    return !lock.Held() || pItem->blCancel != 0;
}

// The result points into pBuffer and lasts only until that buffer is used again. At least one byte
// is reserved, even for an empty payload.
BYTE* ReadPacketPayload(CExtPipe* pPipe, const CExtPipe_PacketHeader& header, PacketBuffer* pBuffer)
{
    BYTE* pData = pBuffer->Reserve(std::max<size_t>(header.dwSize, 1));
    if (header.dwSize) pPipe->Read(header.dwSize, pData);
    return pData;
}

// Consumes the bytes without a destination, which keeps the next header read aligned.
void DropBytes(CExtPipe* pPipe, DWORD n)
{
    if (n) pPipe->Read(n, nullptr);
}

void WriteZeroBytes(CExtPipe* pPipe, DWORD n, DWORD dwPiece)
{
    if (!pPipe || n == 0) return;
    // A piece size of 0 becomes 1, otherwise the loop would never advance. With n = 10 and pieces
    // of 4 it writes 4, 4 and 2 bytes.
    dwPiece = std::max<DWORD>(1, std::min(dwPiece, n));
    const std::vector<BYTE> zeros(dwPiece, 0);
    while (n > 0) {
        const DWORD dwChunk = std::min(n, dwPiece);
        pPipe->Write(dwChunk, zeros.data());
        n -= dwChunk;
    }
}

// Either pipe may be null and is then skipped.
void WritePacketTo(CExtPipe* pFirst, CExtPipe* pSecond, const CExtPipe_PacketHeader& header, const BYTE* pPayload)
{
    if (pFirst) WritePacket(pFirst, header, pPayload);
    if (pSecond) WritePacket(pSecond, header, pPayload);
}

std::string DumpNamePrefix(CScannerManagerScannerItem* pItem)
{
    return SafeFileNamePart(pItem->DeviceRecord.szSerialNumber);
}
