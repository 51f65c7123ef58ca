// The duplex de-multiplexer thread. Modes: 1 alternates units of U0 bytes (a number of
// lines of one side) through the whole page; 2 and 3 send whole sides, and a page's last
// packet may carry a partial unit n < U0 of each side, packed right after the front (2)
// or after a front padded to U0 (3).
#include "driver/pipeline/splitters/duplex_demux.h"

#include <algorithm>
#include <new>

#include "driver/api/job_context.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/support/debug_log.h"
#include "driver/support/qv_thread.h"
#include "driver/support/status_codes.h"

namespace {

struct DeDuplexState {
    DWORD dwUnit;        // U
    DWORD dwFiller;      // G
    DWORD dwPreviousType = PIPE_PACKET_EOP;
    bool blCancelled = false;
    bool blFailed = false;  // out of memory: image data are dropped for the rest of the job
    bool blWriteRear = true;
    PacketBuffer buffer;
};

// Splits one image packet's payload into its sides.
void SplitImagePacket(const DeDuplexWiring& wiring, DeDuplexState* pState, CExtPipe_PacketHeader header)
{
    const DWORD dwUnit0 = std::max<DWORD>(wiring.dwUnit, 1);
    const DWORD dwHalf = header.dwEffectiveSize / 2;
    // The walk reaches at most both halves and one filler: bytes beyond the payload
    // read as zero, so a short packet keeps both streams in step with the headers.
    const size_t nReach = std::max<size_t>(header.dwSize, size_t{2} * dwHalf + dwUnit0);
    BYTE* pData = pState->buffer.Reserve(nReach);
    wiring.pInput->Read(header.dwSize, pData);
    std::fill(pData + header.dwSize, pData + nReach, 0);

    header.dwSize = dwHalf;
    header.dwEffectiveSize = dwHalf;
    if (wiring.blUnknownLength && pState->blWriteRear) {
        // The rear is read only after its front; room for the whole half keeps the
        // front flowing.
        while (pState->blWriteRear && wiring.pRearOutput->IsBufferFull(std::max<DWORD>(dwHalf, 1))) {
            if (!wiring.pRearOutput->EnlargeBuffer(dwHalf)) {
                header.lStatusLong = -MOKU_ALLOCATE_MEMORY_FAILED;
                pState->blWriteRear = false;
            }
        }
    }
    wiring.pFrontOutput->Write(kPacketHeaderSize, reinterpret_cast<const unsigned char*>(&header));

    const bool blPartialLast = (wiring.dwMode == 2 || wiring.dwMode == 3) && header.blLastImagePacket;
    DWORD dwLeft = dwHalf;
    size_t nOffset = 0;
    while (dwLeft > 0) {
        DWORD dwChunk;
        if (blPartialLast && dwLeft < dwUnit0) {
            dwChunk = dwLeft;
            pState->dwUnit = dwChunk;
            pState->dwFiller = wiring.dwMode == 3 ? dwUnit0 - dwChunk : 0;
        } else {
            dwChunk = std::min(std::max<DWORD>(pState->dwUnit, 1), dwLeft);
        }
        dwLeft -= dwChunk;
        wiring.pFrontOutput->Write(dwChunk, pData + nOffset);
        nOffset += dwChunk + pState->dwFiller;
        if (pState->blWriteRear) wiring.pRearOutput->Write(dwChunk, pData + nOffset);
        nOffset += dwChunk;
    }
    if (header.blLastImagePacket) {
        pState->dwFiller = 0;
        pState->dwUnit = dwUnit0;
    }
}

}  // namespace

void RunDeDuplex(CScannerManagerScannerItem* pItem, const DeDuplexWiring& wiring)
{
    DeDuplexState state;
    state.dwUnit = wiring.dwUnit;
    state.dwFiller = 0;
    for (;;) {
        CExtPipe_PacketHeader header;
        ReadPacketHeader(wiring.pInput, &header);
        const bool blPagePassed = header.dwType == PIPE_PACKET_EOP && state.dwPreviousType == PIPE_PACKET_IMAGE;
        state.dwPreviousType = header.dwType;
        bool blEnd = false;
        if (!IsImagePacket(header)) {
            DbgPrintf(1, "DeMuxThread: Forward Packet (Type=%d)", header.dwType);
            const BYTE* pPayload = ReadPacketPayload(wiring.pInput, header, &state.buffer);
            WritePacket(wiring.pFrontOutput, header, pPayload);
            if (header.dwType == PIPE_PACKET_RELEASE) {
                state.blCancelled = ReadCancelFlag(pItem);
                blEnd = header.blJobFinished != 0;
            } else if (header.dwType == PIPE_PACKET_EOP) {
                state.dwUnit = wiring.dwUnit;
            }
        } else if (state.blCancelled || state.blFailed) {
            DropBytes(wiring.pInput, header.dwSize);
        } else {
            DbgPrintf(1, "DeMuxThread: Get Image Packet size=%d", header.dwSize);
            DbgPrintf(1, "DeMuxThread: Is Last Image Packet=%d", header.blLastImagePacket);
            DbgPrintf(1, "DeMuxThread: Effective size=%d", header.dwEffectiveSize);
            try {
                SplitImagePacket(wiring, &state, header);
            } catch (const std::bad_alloc&) {
                // The work buffer could not grow (before any byte was read): the page
                // ends with the status, the packets after it still flow.
                DropBytes(wiring.pInput, header.dwSize);
                header.dwSize = header.dwEffectiveSize = 0;
                header.lStatusLong = -MOKU_ALLOCATE_MEMORY_FAILED;
                WritePacket(wiring.pFrontOutput, header, nullptr);
                state.blFailed = true;
            }
        }
        if (blPagePassed) {
            wiring.pInput->DecreasePageCount();
            wiring.pFrontOutput->IncreasePageCount();
        }
        if (blEnd) return;
    }
}

void* DeDuplexThread(void* pArgument)
{
    CScannerManagerScannerItem* pItem = static_cast<CScannerManagerScannerItem*>(pArgument);
    DbgNewThread(GetCurrentQvThreadId());
    SCANPARAMETER_UNION device;
    pItem->pScanner->GetNewScanParameter(&device);
    DeDuplexWiring wiring;
    wiring.pInput = pItem->deDuplexPipes.pFrontInput;
    wiring.pFrontOutput = pItem->deDuplexPipes.pFrontOutput;
    wiring.pRearOutput = pItem->deDuplexPipes.pRearOutput;
    wiring.dwUnit = pItem->dwDeMuxDuplexUnit;
    wiring.dwMode = pItem->dwDeMuxValue;
    wiring.blUnknownLength = device.V200.LineNum == 0xFFFFFFFF;
    RunDeDuplex(pItem, wiring);
    CloseWrittenPipes({wiring.pFrontOutput, wiring.pRearOutput});
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}
