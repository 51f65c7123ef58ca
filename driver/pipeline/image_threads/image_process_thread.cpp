// The image-process thread and its four loops: simplex, duplex with rear data beside the
// front headers, duplex pages that come one after the other in pipes of their own (from
// the JPEG decoder, or from the I/O thread in the EOF and ZA310 styles), and simplex with
// the IR/UV pages of the splitter.
#include "driver/pipeline/image_threads/image_process_thread.h"

#include <cstdio>
#include <string>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/support/debug_log.h"
#include "driver/support/qv_thread.h"
#include "driver/support/status_codes.h"

namespace {

constexpr DWORD kIRUVPageScanMode = 1024;

// When a side's chain starts a page: at the page's first image data, after the end of the
// page or sheet before it. An end-of-file mark ends only a piece of the page: the chain
// runs on through the next piece with its line totals and grid, so that a page sent in
// pieces comes out as the same page sent whole.
class PageStart {
public:
    // Takes every packet of the side; true at the first image packet of a page.
    bool At(const CExtPipe_PacketHeader& header)
    {
        if (IsImagePacket(header)) {
            const bool blStart = !blOpen_;
            blOpen_ = true;
            return blStart;
        }
        if (header.dwType == PIPE_PACKET_EOP || header.dwType == PIPE_PACKET_EOS || header.dwType == PIPE_PACKET_RELEASE)
            blOpen_ = false;
        return false;
    }

private:
    bool blOpen_ = false;
};

// What every loop keeps for the job: the failed and cancelled marks (never cleared),
// the page number and the input buffer.
class ImageProcessLoop {
public:
    ImageProcessLoop(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring)
        : pItem_(pItem), wiring_(wiring)
    {
    }

    bool Dropping() const { return blFailed_ || blCancelled_; }
    DWORD Page() const { return dwPage_; }
    void NextPage() { ++dwPage_; }
    const ImageProcessWiring& Wiring() const { return wiring_; }

    // A release-unit packet: samples the cancel flag; true when it finishes the job.
    bool AtRelease(const CExtPipe_PacketHeader& header)
    {
        if (ReadCancelFlag(pItem_)) blCancelled_ = true;
        return header.blJobFinished != 0;
    }

    BYTE* ReadPayload(CExtPipe* pPipe, DWORD n)
    {
        BYTE* pData = buffer_.Reserve(n ? n : 1);
        if (n) pPipe->Read(n, pData);
        return pData;
    }

    // Forwards a packet that is not image data, its page information rewritten by
    // rewrite (when given).
    template <typename Rewrite>
    void Forward(CExtPipe* pInput, CExtPipe* pOutput, const CExtPipe_PacketHeader& header, Rewrite rewrite)
    {
        DbgPrintf(1, "ImageProcessThread: Forward Packet (Type=%d)", header.dwType);
        BYTE* pPayload = ReadPayload(pInput, header.dwSize);
        if (header.dwType == PIPE_PACKET_PAGE_INFO && header.dwSize >= kPageInfoSize) {
            PageInformation info = DecodePageInformation(pPayload);
            rewrite(&info);
            EncodePageInformation(info, pPayload);
        }
        WritePacket(pOutput, header, pPayload);
    }

    // A new page of a side: resets the chain and deletes the page's dumps.
    void StartSide(CImageProcess* pChain, const char* szSide)
    {
        if (!pChain) return;
        pChain->Reset();
        if (gdwDebugLevel > 2)
            for (DWORD i = 0; i < pChain->dwStageCount; ++i) DeleteDebugRawFile(StageDumpName(szSide, i).c_str());
    }

    // Runs the chain over n bytes (no chain passes them on); on failure marks the job
    // failed and answers the chain's status in *plStatus.
    bool Run(CImageProcess* pChain, const char* szSide, const BYTE* pData, DWORD n, const BYTE** ppOutput,
             DWORD* pdwOutput, int32_t* plStatus)
    {
        if (!pChain) {
            *ppOutput = pData;
            *pdwOutput = n;
            return true;
        }
        DbgPrintf(1, "ImageProcessThread : Process start");
        const bool blDone = pChain->Process(pData, n, ppOutput, pdwOutput);
        DbgPrintf(1, "ImageProcessThread : Process end");
        if (!blDone) {
            *plStatus = pChain->lLastError != 0 ? pChain->lLastError : -MOKU_ALLOCATE_MEMORY_FAILED;
            blFailed_ = true;
            return false;
        }
        if (gdwDebugLevel > 2) DumpStages(pChain, szSide);
        return true;
    }

    // The failure of a chain as the packet that carries its status.
    static void WriteFailure(CExtPipe* pOutput, CExtPipe_PacketHeader header, int32_t lStatus)
    {
        header.dwSize = 0;
        header.lStatusLong = lStatus;
        WritePacket(pOutput, header, nullptr);
    }

    // Data that no chain processes.
    std::string PassDumpName() const
    {
        char szName[48];
        std::snprintf(szName, sizeof szName, "-IPRawNome-%03u.raw", static_cast<unsigned>(dwPage_));
        return SafeFileNamePart(wiring_.szDumpName) + szName;
    }

    std::string StageDumpName(const char* szSide, DWORD dwStage) const
    {
        char szName[64];
        std::snprintf(szName, sizeof szName, "-IPRaw%s%02u-%03u.raw", szSide, static_cast<unsigned>(dwStage),
                      static_cast<unsigned>(dwPage_));
        return SafeFileNamePart(wiring_.szDumpName) + szName;
    }

private:
    void DumpStages(CImageProcess* pChain, const char* szSide)
    {
        for (DWORD i = 0; i < pChain->dwStageCount; ++i) {
            DWORD dwSize = 0;
            const BYTE* pOutput = nullptr;
            if (pChain->GetStageResult(i, &dwSize, &pOutput) && dwSize)
                AppendDebugRawFile(StageDumpName(szSide, i).c_str(), pOutput, dwSize);
        }
    }

    CScannerManagerScannerItem* pItem_;
    ImageProcessWiring wiring_;
    bool blFailed_ = false;
    bool blCancelled_ = false;
    DWORD dwPage_ = 1;
    PacketBuffer buffer_;
};

// Reads one image packet's data and processes it into the output with its header;
// returns the processed bytes (0 when dropped or failed).
DWORD ProcessImagePacket(ImageProcessLoop* pLoop, CExtPipe* pInput, CExtPipe* pOutput, CImageProcess* pChain,
                         const char* szSide, CExtPipe_PacketHeader header)
{
    if (pLoop->Dropping()) {
        DropBytes(pInput, header.dwSize);
        return 0;
    }
    DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", header.dwSize);
    const BYTE* pData = pLoop->ReadPayload(pInput, header.dwSize);
    const BYTE* pOut = nullptr;
    DWORD dwOut = 0;
    int32_t lStatus = 0;
    if (!pLoop->Run(pChain, szSide, pData, PacketImageBytes(header), &pOut, &dwOut, &lStatus)) {
        ImageProcessLoop::WriteFailure(pOutput, header, lStatus);
        return 0;
    }
    header.dwSize = header.dwEffectiveSize = dwOut;
    WritePacket(pOutput, header, pOut);
    return dwOut;
}

// Page information of a processed page of the application's format.
void DescribeProcessedPage(const SCANPARAMETER_VER200& application, DWORD dwProcessed, PageInformation* pInfo)
{
    pInfo->dwWidth = application.PixelNum;
    pInfo->dwBytesPerLine = application.BytesPerLine;
    pInfo->dwHeight = application.BytesPerLine ? dwProcessed / application.BytesPerLine : 0;
    pInfo->dwSize = dwProcessed;
    pInfo->dwScanMode = PageScanModeBit(application.ScanMode, application.BitsPerPixel, pInfo->dwScanMode);
}

void CountPage(ImageProcessLoop* pLoop, CExtPipe* pInput, CExtPipe* pOutput)
{
    pInput->DecreasePageCount();
    pOutput->IncreasePageCount();
    pLoop->NextPage();
}

}  // namespace

DWORD PageScanModeBit(DWORD dwScanMode, DWORD dwBitsPerPixel, DWORD dwCurrent)
{
    switch (dwScanMode & 0xFFFFFF) {
    case 0:
    case 3: return 1;
    case 1: return 2;
    case 2:
        if (dwBitsPerPixel == 4) return 8;
        if (dwBitsPerPixel == 8) return 16;
        if (dwBitsPerPixel == 16) return 32;
        return dwCurrent;
    case 4:
        if (dwBitsPerPixel == 8) return 64;
        if (dwBitsPerPixel == 24) return 128;
        if (dwBitsPerPixel == 32) return 256;
        if (dwBitsPerPixel == 48) return 512;
        return dwCurrent;
    case 5: return 4;
    case 6: return 1024;
    case 7: return 2048;
    default: return 0;
    }
}

void ImageProcessingThread_Simplex(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring)
{
    ImageProcessLoop loop(pItem, wiring);
    PageStart page;
    DWORD dwPreviousType = PIPE_PACKET_EOP;
    DWORD dwProcessed = 0;
    for (;;) {
        CExtPipe_PacketHeader header;
        ReadPacketHeader(wiring.pFrontInput, &header);
        bool blEnd = false;
        if (page.At(header)) loop.StartSide(wiring.pFrontChain, "");
        if (IsImagePacket(header)) {
            dwProcessed += ProcessImagePacket(&loop, wiring.pFrontInput, wiring.pFrontOutput, wiring.pFrontChain, "",
                                              header);
        } else {
            loop.Forward(wiring.pFrontInput, wiring.pFrontOutput, header, [&](PageInformation* pInfo) {
                DescribeProcessedPage(wiring.application, dwProcessed, pInfo);
                dwProcessed = 0;
            });
            if (header.dwType == PIPE_PACKET_RELEASE) blEnd = loop.AtRelease(header);
        }
        if (header.dwType == PIPE_PACKET_EOP && dwPreviousType == PIPE_PACKET_PAGE_INFO)
            CountPage(&loop, wiring.pFrontInput, wiring.pFrontOutput);
        dwPreviousType = header.dwType;
        if (blEnd) return;
    }
}

void ImageProcessingThread_Duplex(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring)
{
    ImageProcessLoop loop(pItem, wiring);
    DWORD dwPreviousType = PIPE_PACKET_EOP;
    DWORD dwFrontTotal = 0;
    DWORD dwRearTotal = 0;
    PacketBuffer rearBuffer;
    // The rear data travel beside the front headers: both sides start their pages together.
    PageStart page;
    for (;;) {
        CExtPipe_PacketHeader header;
        ReadPacketHeader(wiring.pFrontInput, &header);
        bool blEnd = false;
        if (page.At(header)) {
            loop.StartSide(wiring.pFrontChain, "Front");
            loop.StartSide(wiring.pRearChain, "Rear");
        }
        if (IsImagePacket(header)) {
            if (loop.Dropping()) {
                DropBytes(wiring.pRearInput, header.dwSize);
                DropBytes(wiring.pFrontInput, header.dwSize);
            } else {
                DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", header.dwSize);
                // The rear side first: its data stand in the rear pipe beside this header.
                BYTE* pRear = rearBuffer.Reserve(header.dwSize);
                wiring.pRearInput->Read(header.dwSize, pRear);
                const BYTE* pRearOut = nullptr;
                const BYTE* pFrontOut = nullptr;
                DWORD dwRearOut = 0;
                DWORD dwFrontOut = 0;
                int32_t lStatus = 0;
                if (!loop.Run(wiring.pRearChain, "Rear", pRear, PacketImageBytes(header), &pRearOut, &dwRearOut, &lStatus)) {
                    DropBytes(wiring.pFrontInput, header.dwSize);
                    ImageProcessLoop::WriteFailure(wiring.pFrontOutput, header, lStatus);
                } else {
                    wiring.pRearOutput->Write(dwRearOut, pRearOut);
                    dwRearTotal += dwRearOut;
                    const BYTE* pFront = loop.ReadPayload(wiring.pFrontInput, header.dwSize);
                    if (!loop.Run(wiring.pFrontChain, "Front", pFront, PacketImageBytes(header), &pFrontOut, &dwFrontOut,
                                  &lStatus)) {
                        ImageProcessLoop::WriteFailure(wiring.pFrontOutput, header, lStatus);
                    } else {
                        dwFrontTotal += dwFrontOut;
                        DWORD dwFrontPad = 0;
                        if (header.blLastImagePacket && dwRearTotal < dwFrontTotal)
                            WriteZeroBytes(wiring.pRearOutput, dwFrontTotal - dwRearTotal, wiring.dwTransferSize);
                        else if (header.blLastImagePacket && dwFrontTotal < dwRearTotal)
                            dwFrontPad = dwRearTotal - dwFrontTotal;
                        header.dwSize = header.dwEffectiveSize = dwFrontOut + dwFrontPad;
                        wiring.pFrontOutput->Write(kPacketHeaderSize, reinterpret_cast<const BYTE*>(&header));
                        if (dwFrontOut) wiring.pFrontOutput->Write(dwFrontOut, pFrontOut);
                        WriteZeroBytes(wiring.pFrontOutput, dwFrontPad, wiring.dwTransferSize);
                    }
                }
            }
        } else {
            loop.Forward(wiring.pFrontInput, wiring.pFrontOutput, header, [&](PageInformation* pInfo) {
                DescribeProcessedPage(wiring.application, 0, pInfo);
                pInfo->dwHeight = 0;
            });
            if (header.dwType == PIPE_PACKET_EOP) {
                dwFrontTotal = dwRearTotal = 0;
            } else if (header.dwType == PIPE_PACKET_RELEASE) {
                blEnd = loop.AtRelease(header);
            }
        }
        if (header.dwType == PIPE_PACKET_EOP && dwPreviousType == PIPE_PACKET_IMAGE)
            CountPage(&loop, wiring.pFrontInput, wiring.pFrontOutput);
        dwPreviousType = header.dwType;
        if (blEnd) return;
    }
}

void ImageProcessingThread_Duplex_JpegDecode(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring)
{
    ImageProcessLoop loop(pItem, wiring);
    const bool blTwoSided = wiring.wDeviceScanMethod == 4;
    bool blRear = false;
    PageStart pages[2];
    DWORD dwProcessed = 0;
    for (;;) {
        CExtPipe* pInput = blRear ? wiring.pRearInput : wiring.pFrontInput;
        CExtPipe* pOutput = blRear ? wiring.pRearOutput : wiring.pFrontOutput;
        CImageProcess* pChain = blRear ? wiring.pRearChain : wiring.pFrontChain;
        const char* szSide = blRear ? "Rear" : "Front";
        CExtPipe_PacketHeader header;
        ReadPacketHeader(pInput, &header);
        if (pages[blRear].At(header)) loop.StartSide(pChain, szSide);
        if (IsImagePacket(header)) {
            dwProcessed += ProcessImagePacket(&loop, pInput, pOutput, pChain, szSide, header);
            continue;
        }
        loop.Forward(pInput, pOutput, header, [&](PageInformation* pInfo) {
            DescribeProcessedPage(wiring.application, dwProcessed, pInfo);
            dwProcessed = 0;
        });
        if (header.dwType != PIPE_PACKET_RELEASE) continue;
        const bool blFinished = loop.AtRelease(header);
        CountPage(&loop, pInput, pOutput);
        if (blFinished && (!blTwoSided || blRear)) return;
        if (blTwoSided) blRear = !blRear;
    }
}

void ImageProcessingThread_SimplexWithIRUV(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring)
{
    ImageProcessLoop loop(pItem, wiring);
    const DWORD dwMode = wiring.application.ScanMode;
    // 0 the visible page (front chain), 1 and 2 the IR and UV pages (IR/UV chain).
    DWORD dwState = dwMode == 6 ? 1 : dwMode == 7 ? 2 : 0;
    DbgPrintf(1, "ImageProcessThread : Init image state=%d", dwState);
    PageStart page;
    DWORD dwPreviousType = PIPE_PACKET_RELEASE;
    DWORD dwProcessed = 0;
    for (;;) {
        CImageProcess* pChain = dwState == 0 ? wiring.pFrontChain : wiring.pIRUVChain;
        CExtPipe_PacketHeader header;
        ReadPacketHeader(wiring.pFrontInput, &header);
        bool blEnd = false;
        const bool blNewPage = page.At(header);
        if (IsImagePacket(header)) {
            // The page information describes the data since the one before it.
            if (dwPreviousType != PIPE_PACKET_IMAGE) dwProcessed = 0;
            if (pChain) {
                if (blNewPage) loop.StartSide(pChain, "");
                dwProcessed +=
                    ProcessImagePacket(&loop, wiring.pFrontInput, wiring.pFrontOutput, pChain, "", header);
            } else if (loop.Dropping()) {
                DropBytes(wiring.pFrontInput, header.dwSize);
            } else {
                DbgPrintf(1, "ImageProcessThread : No need process, pass data.");
                const BYTE* pData = loop.ReadPayload(wiring.pFrontInput, header.dwSize);
                if (gdwDebugLevel > 2) {
                    const std::string name = loop.PassDumpName();
                    if (blNewPage) DeleteDebugRawFile(name.c_str());
                    AppendDebugRawFile(name.c_str(), pData, header.dwSize);
                }
                WritePacket(wiring.pFrontOutput, header, pData);
                dwProcessed += PacketImageBytes(header);
            }
        } else {
            loop.Forward(wiring.pFrontInput, wiring.pFrontOutput, header, [&](PageInformation* pInfo) {
                const SCANPARAMETER_VER200& a = wiring.application;
                pInfo->dwWidth = a.PixelNum;
                pInfo->dwSize = dwProcessed;
                pInfo->dwHeight = a.PixelNum ? dwProcessed / a.PixelNum : 0;
                pInfo->dwBytesPerLine = a.BitsPerPixel >= 8 && a.BitsPerPixel <= 15 ? a.BytesPerLine
                                                                                      : a.BytesPerLine / 3;
                pInfo->dwScanMode = kIRUVPageScanMode;
            });
            if (header.dwType == PIPE_PACKET_RELEASE) blEnd = loop.AtRelease(header);
        }
        if (header.dwType == PIPE_PACKET_RELEASE && dwPreviousType == PIPE_PACKET_EOP) {
            CountPage(&loop, wiring.pFrontInput, wiring.pFrontOutput);
            // The visible page, then its IR page, then its UV page.
            if (dwMode == 6)
                dwState = 2;
            else if (dwMode == 7 || dwState == 0)
                dwState = 1;
            else
                dwState = dwState == 1 ? 2 : 0;
            DbgPrintf(1, "ImageProcessThread : Set image state=%d", dwState);
        }
        dwPreviousType = header.dwType;
        if (blEnd) return;
    }
}

ImageProcessWiring ImageProcessWiringOf(CScannerManagerScannerItem* pItem)
{
    ImageProcessWiring wiring{};
    wiring.pFrontInput = pItem->imageProcessPipes.pFrontInput;
    wiring.pRearInput = pItem->imageProcessPipes.pRearInput;
    wiring.pFrontOutput = pItem->imageProcessPipes.pFrontOutput;
    wiring.pRearOutput = pItem->imageProcessPipes.pRearOutput;
    wiring.pFrontChain = pItem->pImageProcessFront;
    wiring.pRearChain = pItem->pImageProcessRear;
    wiring.pIRUVChain = pItem->pImageProcessIRUV;
    wiring.dwTransferSize = pItem->dwTransferSize;
    SCANPARAMETER_UNION parameter;
    pItem->pScanner->GetAPScanParameter(&parameter);
    wiring.application = parameter.V200;
    pItem->pScanner->GetNewScanParameter(&parameter);
    wiring.wDeviceScanMethod = parameter.V200.ScanMethod;
    wiring.szDumpName = pItem->DeviceRecord.szSerialNumber;
    return wiring;
}

void* ImageProcesingThread(void* pArgument)
{
    CScannerManagerScannerItem* pItem = static_cast<CScannerManagerScannerItem*>(pArgument);
    DbgNewThread(GetCurrentQvThreadId());
    const ImageProcessWiring wiring = ImageProcessWiringOf(pItem);
    if (pItem->blIRUV)
        ImageProcessingThread_SimplexWithIRUV(pItem, wiring);
    else if (!pItem->blDuplex)
        ImageProcessingThread_Simplex(pItem, wiring);
    else if (pItem->blJpegDecode || pItem->blEOFStyle || pItem->blEOFStyleRear)
        // Each side in a pipe of its own, with its own packets: the decoder's pages, and
        // the sides that the EOF and ZA310 styles write to the two I/O pipes.
        ImageProcessingThread_Duplex_JpegDecode(pItem, wiring);
    else
        ImageProcessingThread_Duplex(pItem, wiring);
    CloseWrittenPipes({wiring.pFrontOutput, wiring.pRearOutput});
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}
