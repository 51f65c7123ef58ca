// The IR/UV splitter thread. An IR+UV page carries 3 bytes a pixel: byte 0 unused, byte 1
// the infrared value, byte 2 the ultraviolet value. Its IR and UV planes collect in two
// holding pipes until the sheet ends; then the IR page (ending with a release packet that
// says paper is still there and the job goes on) and the UV page (ending with the
// scanner's own release packet) follow each other on the output.
#include "driver/pipeline/splitters/iruv_splitter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/api/job_context.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/support/debug_log.h"
#include "driver/support/qv_thread.h"

namespace {

constexpr DWORD kIRScanMode = 1024;
constexpr DWORD kUVScanMode = 2048;

// In other modes RunDeIRUV starts with a normal page and switches the kind after each completed
// one.
bool EveryPageIsIRUV(DWORD dwDeviceMode)
{
    return dwDeviceMode == 6 || dwDeviceMode == 7;
}

struct DeIRUVState {
    bool blIRUVPage;
    // Starting as if a sheet had just ended makes the first image packet count as a new page.
    DWORD dwPreviousType = PIPE_PACKET_RELEASE;
    bool blCancelled = false;
    // Raised before use, so the first page's dumps carry number 001.
    DWORD dwDumpPage = 0;
    PacketBuffer received;
    // Holds the split plane of the current packet, and serves as the copy buffer when the held
    // page moves to the output.
    PacketBuffer irPlane;
    PacketBuffer uvPlane;
};

// Page 1 of kind IR gives the cleaned device name followed by "-DeIRUVRaw001_IR.raw".
std::string DumpFileName(const DeIRUVWiring& wiring, DWORD dwPage, const char* szKind)
{
    char szName[64];
    std::snprintf(szName, sizeof szName, "-DeIRUVRaw%03u_%s.raw", static_cast<unsigned>(dwPage), szKind);
    return SafeFileNamePart(wiring.szDumpName) + szName;
}

void DumpPlane(const DeIRUVWiring& wiring, const DeIRUVState& state, const char* szKind, const BYTE* pData, DWORD n)
{
    if (gdwDebugLevel >= 3) AppendDebugRawFile(DumpFileName(wiring, state.dwDumpPage, szKind).c_str(), pData, n);
}

// Splits the pixels of an IR+UV payload into the two planes: whole pixels only, the
// rest of each plane (a cut pixel at the end) stays zero so that it matches the header.
void SplitPlanes(const DeIRUVWiring& wiring, DeIRUVState* pState, const BYTE* pData, DWORD dwSize, DWORD dwPlane)
{
    BYTE* pIR = pState->irPlane.Reserve(std::max<DWORD>(dwPlane, 1));
    BYTE* pUV = pState->uvPlane.Reserve(std::max<DWORD>(dwPlane, 1));
    // The buffers are reused from packet to packet, so bytes the loop below does not reach would
    // otherwise show old pixels.
    std::fill(pIR, pIR + dwPlane, 0);
    std::fill(pUV, pUV + dwPlane, 0);
    // The lower bound of 1 avoids a division by zero when PixelNum is 0; the pixel count then
    // comes out as 0 and both planes stay zero.
    const DWORD dwLineBytes = 3 * std::max<DWORD>(wiring.dwPixels, 1);
    const DWORD dwLines = dwSize / dwLineBytes;
    // The limit of dwPlane keeps the loop inside the two plane buffers.
    const DWORD dwPixels = std::min(dwLines * wiring.dwPixels, dwPlane);
    for (DWORD i = 0; i < dwPixels; ++i) {
        pIR[i] = pData[3 * i + 1];
        pUV[i] = pData[3 * i + 2];
    }
}

// Moves every packet of a holding pipe to the output, up to and including its
// release-unit packet.
void MoveHeldPage(CExtPipe* pHolding, CExtPipe* pOutput, PacketBuffer* pBuffer)
{
    // Ends only on a release packet, so the caller must have put one into the holding pipe first.
    // A holding pipe closed early also ends it, because ReadPacketHeader then returns a release
    // packet.
    for (;;) {
        CExtPipe_PacketHeader header;
        ReadPacketHeader(pHolding, &header);
        const BYTE* pPayload = ReadPacketPayload(pHolding, header, pBuffer);
        WritePacket(pOutput, header, pPayload);
        if (header.dwType == PIPE_PACKET_RELEASE) return;
    }
}

// Takes the header by value: the sizes and flags changed here must not reach RunDeIRUV, which
// still tests the scanner's own blJobFinished afterwards. Nothing goes to the output until the
// release packet arrives; until then both holding pipes receive the same sequence of packets.
void HandleIRUVPacket(const DeIRUVWiring& wiring, DeIRUVState* pState, CExtPipe_PacketHeader header)
{
    const BYTE* pPayload = ReadPacketPayload(wiring.pInput, header, &pState->received);
    if (IsImagePacket(header)) {
        DbgPrintf(1, "DeIRUVThread: Get Image Packet size=%d", header.dwSize);
        DbgPrintf(1, "DeIRUVThread: Effective size=%d", header.dwEffectiveSize);
        DbgPrintf(1, "DeIRUVThread: Is Last Image Packet=%d", header.blLastImagePacket);
        // Kept because SplitPlanes needs the combined size, while the header now describes one
        // plane: 3000 bytes in become 1000 for IR and 1000 for UV.
        const DWORD dwSize = header.dwSize;
        header.dwSize /= 3;
        header.dwEffectiveSize /= 3;
        SplitPlanes(wiring, pState, pPayload, dwSize, header.dwSize);
        WritePacket(wiring.pIRHolding, header, pState->irPlane.Data());
        WritePacket(wiring.pUVHolding, header, pState->uvPlane.Data());
        DumpPlane(wiring, *pState, "IR", pState->irPlane.Data(), header.dwSize);
        DumpPlane(wiring, *pState, "UV", pState->uvPlane.Data(), header.dwSize);
        return;
    }
    DbgPrintf(1, "DeIRUVThread: Forward Packet (Type=%d)", header.dwType);
    // A page-information packet shorter than kPageInfoSize cannot be decoded and goes unchanged to
    // both holding pipes at the end of this function.
    if (header.dwType == PIPE_PACKET_PAGE_INFO && header.dwSize >= kPageInfoSize) {
        BYTE bInfo[kPageInfoSize];
        PageInformation info = DecodePageInformation(pPayload);
        // Only the byte counts shrink, width and height stay: 7200 bytes per line become 2400 for
        // each plane.
        info.dwSize /= 3;
        info.dwBytesPerLine /= 3;
        info.dwScanMode = kIRScanMode;
        EncodePageInformation(info, bInfo);
        // A longer payload is cut to the encoded 150 bytes, so the header has to announce that
        // size.
        header.dwSize = kPageInfoSize;
        WritePacket(wiring.pIRHolding, header, bInfo);
        // bInfo is reused for the UV page, which works because the IR packet has already been
        // written.
        info.dwScanMode = kUVScanMode;
        EncodePageInformation(info, bInfo);
        WritePacket(wiring.pUVHolding, header, bInfo);
        return;
    }
    if (header.dwType == PIPE_PACKET_RELEASE) {
        CExtPipe_PacketHeader irEnd = header;
        irEnd.bADFStatus = 1;
        // With the flag left set, a reader of the output would stop after the IR page and miss the
        // UV page.
        irEnd.blJobFinished = 0;
        WritePacket(wiring.pIRHolding, irEnd, pPayload);
        WritePacket(wiring.pUVHolding, header, pPayload);
        // Both release packets are in place by now, which lets each move finish. IR goes first
        // because the UV page carries the real end of the job. The plane buffers are free for
        // copying, as their last contents were already written.
        MoveHeldPage(wiring.pIRHolding, wiring.pOutput, &pState->irPlane);
        MoveHeldPage(wiring.pUVHolding, wiring.pOutput, &pState->uvPlane);
        return;
    }
    // Page boundaries and other packets belong to both pages, so each holding pipe gets a copy.
    WritePacketTo(wiring.pIRHolding, wiring.pUVHolding, header, pPayload);
}

}  // namespace

// Handles one packet per turn: classify it against the previous type, drop, split or forward it,
// then update the cancel flag, page counts and page kind. If the input closes early,
// ReadPacketHeader supplies a job-finished release packet, so the loop still ends.
void RunDeIRUV(CScannerManagerScannerItem* pItem, const DeIRUVWiring& wiring)
{
    DeIRUVState state;
    state.blIRUVPage = EveryPageIsIRUV(wiring.dwDeviceMode);
    for (;;) {
        CExtPipe_PacketHeader header;
        ReadPacketHeader(wiring.pInput, &header);
        DbgPrintf(1, state.blIRUVPage ? "DeIRUVThread: Image = IR + UV" : "DeIRUVThread: Image = Normal");
        // Both tests need the type of the packet before this one, so they come ahead of the update
        // of dwPreviousType.
        const bool blPagePassed = header.dwType == PIPE_PACKET_RELEASE && state.dwPreviousType == PIPE_PACKET_EOP;
        const bool blNewPage = IsImagePacket(header) && state.dwPreviousType != PIPE_PACKET_IMAGE;
        state.dwPreviousType = header.dwType;
        if (blNewPage) {
            ++state.dwDumpPage;
            // DumpPlane adds to its file packet by packet, so files left under the same names are
            // removed when a page starts.
            if (gdwDebugLevel >= 3)
                for (const char* szKind : {"Normal", "IR", "UV"})
                    DeleteDebugRawFile(DumpFileName(wiring, state.dwDumpPage, szKind).c_str());
        }
        // The payload must still be read, or its bytes would be taken for the next header. The
        // image header is dropped with it.
        if (IsImagePacket(header) && state.blCancelled) {
            DropBytes(wiring.pInput, header.dwSize);
        } else if (state.blIRUVPage) {
            HandleIRUVPacket(wiring, &state, header);
        } else {
            const BYTE* pPayload = ReadPacketPayload(wiring.pInput, header, &state.received);
            if (IsImagePacket(header)) {
                DbgPrintf(1, "DeIRUVThread: Get Image Packet size=%d", header.dwSize);
                DumpPlane(wiring, state, "Normal", pPayload, header.dwSize);
            } else {
                DbgPrintf(1, "DeIRUVThread: Forward Packet (Type=%d)", header.dwType);
            }
            WritePacket(wiring.pOutput, header, pPayload);
        }
        bool blEnd = false;
        if (header.dwType == PIPE_PACKET_RELEASE) {
            // Read only between sheets, so a cancel never cuts a sheet midway: image data are
            // dropped from the next sheet on.
            state.blCancelled = ReadCancelFlag(pItem);
            blEnd = header.blJobFinished != 0;
        }
        if (blPagePassed) {
            wiring.pInput->DecreasePageCount();
            if (state.blIRUVPage) {
                wiring.pIRHolding->IncreasePageCount();
                wiring.pUVHolding->IncreasePageCount();
            } else {
                wiring.pOutput->IncreasePageCount();
            }
            // Switches only after the release packet was handled, so that packet still follows the
            // path of the page it ends.
            if (!EveryPageIsIRUV(wiring.dwDeviceMode)) state.blIRUVPage = !state.blIRUVPage;
        }
        // Tested last, so that the final release packet is forwarded and counted before the thread
        // leaves.
        if (blEnd) return;
    }
}

void* DeIRUVThread(void* pArgument)
{
    CScannerManagerScannerItem* pItem = static_cast<CScannerManagerScannerItem*>(pArgument);
    DbgNewThread(GetCurrentQvThreadId());
    SCANPARAMETER_UNION device;
    pItem->pScanner->GetNewScanParameter(&device);
    DeIRUVWiring wiring;
    wiring.pInput = pItem->deIRUVPipes.pFrontInput;
    wiring.pOutput = pItem->deIRUVPipes.pFrontOutput;
    wiring.pIRHolding = pItem->pIRPipe;
    wiring.pUVHolding = pItem->pUVPipe;
    wiring.dwDeviceMode = device.V200.ScanMode;
    wiring.dwPixels = device.V200.PixelNum;
    // A borrowed pointer into the item, which therefore has to outlive the run.
    wiring.szDumpName = pItem->DeviceRecord.szDeviceName;
    RunDeIRUV(pItem, wiring);
    // Closed only after RunDeIRUV has written its last packet. The holding pipes are not closed
    // here.
    CloseWrittenPipes({wiring.pOutput});
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}
