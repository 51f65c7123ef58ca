// The JPEG decode thread: one page at a time, the scanner's JPEG pieces are collected
// (through the JFIF writer when they need a frame), and at the page's release-unit packet
// the stream is decoded in strips of whole 16-line multiples, as the decoder requires,
// so the driver never holds a raw page.
#include "driver/pipeline/jpeg/jpeg_decode_thread.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/pipeline/bridge/veltro_bridge.h"
#include "driver/pipeline/jpeg/jfif_writer.h"
#include "driver/pipeline/jpeg/jpeg_data_rows.h"
#include "driver/pipeline/jpeg/jpeg_thread_page.h"
#include "driver/pipeline/jpeg/padding_lines.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/support/debug_log.h"
#include "driver/support/qv_thread.h"
#include "driver/support/status_codes.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr DWORD kMaxStripLines = 65520;

class JpegDecodeLoop {
public:
    explicit JpegDecodeLoop(const JpegDecodeSetup& setup) : s_(setup)
    {
        ResetWriter();
        std::memset(&ni_, 0, sizeof ni_);
    }
    ~JpegDecodeLoop() { QVJFIFFree(&jfif_); }
    JpegDecodeLoop(const JpegDecodeLoop&) = delete;
    JpegDecodeLoop& operator=(const JpegDecodeLoop&) = delete;

    void Run()
    {
        DWORD dwPreviousType = PIPE_PACKET_EOP;
        for (;;) {
            CExtPipe_PacketHeader header;
            ReadPacketHeader(Input(), &header);
            if (IsImagePacket(header)) {
                if (dwPreviousType != PIPE_PACKET_IMAGE) StartPage();
                CollectPiece(header);
            } else if (header.dwType == PIPE_PACKET_PAGE_INFO) {
                KeepPageInformation(header);
            } else if (header.dwType == PIPE_PACKET_EOP || header.dwType == PIPE_PACKET_EOS) {
                // An end-of-scan mark closes the page as an end of page does, after its data.
                eop_ = header;
                blHaveEop_ = true;
                if (header.lStatusLong != 0) MarkStatus(header.lStatusLong);
            } else if (header.dwType == PIPE_PACKET_RELEASE) {
                if (EndPage(header)) return;
            } else {
                if (header.lStatusLong != 0) {
                    DbgPrintf(1, "JpegDecodeThread: lStatusLong=%d", static_cast<int>(header.lStatusLong));
                    MarkStatus(header.lStatusLong);
                }
                DbgPrintf(1, "JpegDecodeThread: Forward Packet (Type=%d)", static_cast<int>(header.dwType));
                WritePacket(Output(), header, ReadPacketPayload(Input(), header, &input_));
            }
            dwPreviousType = header.dwType;
        }
    }

private:
    CExtPipe* Input() const { return blRear_ ? s_.pRearInput : s_.pFrontInput; }
    CExtPipe* Output() const { return blRear_ ? s_.pRearOutput : s_.pFrontOutput; }
    bool Dropping() const { return blError_ || blCancel_; }

    // A scanner status ends the page's data; a multifeed that the job lets continue is
    // decoded all the same.
    void MarkStatus(int32_t lStatus)
    {
        const bool blContinue = (s_.device.ExtParam0 & 0x30) == 0x10 && lStatus == -MOKU_MULTI_FEED;
        if (!blContinue) blError_ = true;
    }

    void ResetWriter()
    {
        QVJFIFFree(&jfif_);
        jfif_.nWidth = static_cast<int>(s_.device.PixelNum);
        jfif_.nHeight = static_cast<int>(std::min<DWORD>(s_.device.LineNum, 65535));
        dwDeviceFrame_ = 0;
        stream_.clear();
    }

    std::string DumpName() const { return JpegPageDumpName(s_.dumpName, "Decode", "jpg", dwPage_); }

    void StartPage() { StartJpegPage(&ni_, s_.blDuplex, dwPage_, DumpName()); }

    void CollectPiece(const CExtPipe_PacketHeader& header)
    {
        TraceJpegImagePacket("JpegDecodeThread", header);
        if (Dropping()) {
            DropBytes(Input(), header.dwSize);
            return;
        }
        BYTE* pData = ReadPacketPayload(Input(), header, &input_);
        const DWORD dwPiece = PacketImageBytes(header);
        blCollected_ = blCollected_ || dwPiece != 0;
        if (!s_.blWrap) {
            stream_.insert(stream_.end(), pData, pData + dwPiece);
            return;
        }
        const int nResult = QVJFIFWrite(&jfif_, pData, static_cast<int>(dwPiece), 0);
        // The writer reads the lines of a frame the device sent; the page values replace them.
        if (jfif_.in.nHasHeader) dwDeviceFrame_ = static_cast<DWORD>(std::max(jfif_.nHeight, 0));
        if (nResult == QVJFIF_OK) return;
        DbgPrintf(1, "JpegDecodeThread: QVJFIF error=%d", nResult);
        CExtPipe_PacketHeader failure = header;
        failure.dwSize = failure.dwEffectiveSize = 0;
        failure.lStatusLong = static_cast<int32_t>(AnalyzeQVJFIFWriterErr(nResult));
        WritePacket(Output(), failure, nullptr);
        blError_ = true;
    }

    void KeepPageInformation(const CExtPipe_PacketHeader& header)
    {
        pageInfoHeader_ = header;
        const BYTE* pPayload = ReadPacketPayload(Input(), header, &input_);
        std::memset(pageInfo_, 0, sizeof pageInfo_);
        std::memcpy(pageInfo_, pPayload, std::min<DWORD>(header.dwSize, kPageInfoSize));
        blHavePageInfo_ = header.dwSize >= kPageInfoSize;
        const PageInformation info = DecodePageInformation(pageInfo_);
        wHeight_ = static_cast<WORD>(std::min<DWORD>(info.dwHeight, 0xFFFF));
        dwBytesPerLine_ = info.dwBytesPerLine;
        dwStripLines_ = JpegDecodeStripLines(s_.dwImageBufferSize, dwBytesPerLine_);
        std::memcpy(tables_, info.bTables, sizeof tables_);
        if (!s_.blWrap || blError_) return;
        jfif_.nHeight = wHeight_;
        jfif_.nWidth = static_cast<int>(std::min<DWORD>(info.dwWidth, 65535));
        jfif_.nBitPerPixel = s_.device.BitsPerPixel;
        jfif_.nResolutionX = s_.device.XRes;
        jfif_.nResolutionY = s_.device.YRes;
        switch (s_.device.ScanMode) {
        case 0x3000004: jfif_.nSampling = 3; break;
        case 0x4000004: jfif_.nSampling = 1; break;
        case 0x5000004:
        case 0x6000002: jfif_.nSampling = 0; break;
        default: break;
        }
        jfif_.pLumaTable = tables_;
        jfif_.pChromaTable = tables_ + 64;
    }

    // The page is the stream the device sent: its header (its own, or the one made for bare
    // data with the lines the data hold) gives the lines where the page values state fewer;
    // a stream short of the lines they state lost them, and the page fails. Bytes per line
    // that the stream does not hold, or that no line of the job's window can hold, would
    // size the strips and the padding by a lie: the page fails instead. False after a log
    // line.
    bool TakeStreamFacts()
    {
        const DWORD dwLineBound = s_.device.PixelNum * 3;
        if (dwBytesPerLine_ > dwLineBound) {
            DbgPrintf(1, "JpegDecodeThread: page values of %u bytes a line past the window's %u", dwBytesPerLine_,
                      dwLineBound);
            return false;
        }
        DWORD dwStreamSize = 0;
        const BYTE* pStream = Stream(&dwStreamSize);
        if (!blCollected_ || !pStream) return true;
        NIDATA facts;
        std::memset(&facts, 0, sizeof facts);
        uint64_t ulSize = dwStreamSize;
        int64_t lStatus = 0;
        const int64_t lResult = s_.pBridge->Vitre_JpegDecoder(pStream, nullptr, &facts, &ulSize, &lStatus);
        const DWORD dwLines = facts.InImage.Line;
        if (lResult != 0 || facts.InImage.BytesPerLine != dwBytesPerLine_ || dwLines == 0 || dwLines > 0xFFFF) {
            EndJobIfShortOfMemory(lResult, lStatus);
            DbgPrintf(1, "JpegDecodeThread: the stream holds %u lines of %u bytes (result %d), the page values %u bytes",
                      dwLines, facts.InImage.BytesPerLine, static_cast<int>(lResult), dwBytesPerLine_);
            return false;
        }
        PageInformation info = DecodePageInformation(pageInfo_);
        if (info.dwHeight > dwLines) {
            DbgPrintf(1, "JpegDecodeThread: page values of %u lines, the stream holds only %u", info.dwHeight, dwLines);
            return false;
        }
        if (info.dwHeight != dwLines) {
            DbgPrintf(1, "JpegDecodeThread: page values of %u lines, the stream holds %u: the page is the stream's",
                      info.dwHeight, dwLines);
            info.dwHeight = dwLines;
            EncodePageInformation(info, pageInfo_);
        }
        wHeight_ = static_cast<WORD>(dwLines);
        return true;
    }

    // The cut or the padding that the job's length rule asks for. Lines that go on to an
    // image-process chain are padded after it, in the lines it gives: padding here would
    // be scaled together with the page's last lines.
    void ApplyLengthRule()
    {
        const WORD wLineNum = static_cast<WORD>(s_.device.LineNum);
        const bool blBit1 = (s_.device.CtrlMode & 0x2) != 0;
        wPadding_ = 0;
        if (s_.blFitPageToLines || !blBit1) {
            if (wHeight_ > wLineNum) {
                wHeight_ = wLineNum;
                PageInformation info = DecodePageInformation(pageInfo_);
                info.dwHeight = wHeight_;
                EncodePageInformation(info, pageInfo_);
            } else if (s_.blFitPageToLines && blBit1 && !s_.blChainFollows) {
                wPadding_ = static_cast<WORD>(wLineNum - wHeight_);
            }
        }
    }

    BGPADDINGTYPE PaddingType()
    {
        if (s_.blDuplex) return dwPage_ % 2 == 1 ? BG_PADDING_FRONT : BG_PADDING_REAR;
        switch (s_.device.ScanMethod) {
        case 0: padding_ = BG_PADDING_FLATBED; break;
        case 1: padding_ = BG_PADDING_FRONT; break;
        case 5: padding_ = BG_PADDING_REAR; break;
        default: break;
        }
        return padding_;
    }

    void ResetDecoder()
    {
        int64_t lStatus = 0;
        s_.pBridge->Vitre_JpegDecoder(nullptr, nullptr, &ni_, nullptr, &lStatus);
        std::memset(&ni_, 0, sizeof ni_);
    }

    void WriteImage(const BYTE* pData, DWORD dwSize)
    {
        CExtPipe_PacketHeader h = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
        h.dwSize = h.dwEffectiveSize = dwSize;
        WritePacket(Output(), h, pData);
    }

    void WriteError()
    {
        CExtPipe_PacketHeader h = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
        h.lStatusLong = -MOKU_UNKNOW_ERROR;
        WritePacket(Output(), h, nullptr);
    }

    // The page's JFIF stream and its size; null when there is none.
    const BYTE* Stream(DWORD* pdwSize)
    {
        if (!s_.blWrap) {
            *pdwSize = static_cast<DWORD>(stream_.size());
            return stream_.empty() ? nullptr : stream_.data();
        }
        *pdwSize = jfif_.nJFIFSize > 0 ? static_cast<DWORD>(jfif_.nJFIFSize) : 0;
        return jfif_.pJFIF;
    }

    void PadLines(BYTE* pBuffer, DWORD dwLines, BGPADDINGTYPE type)
    {
        PaddingLines(pBuffer, dwLines * dwBytesPerLine_, type, s_.bInquiry, s_.dwInquiryLength, s_.device.ScanMode);
    }

    // Decodes the page in strips and pads it; false after a decoder failure (reported).
    bool DecodePage()
    {
        DbgPrintf(1, "JpegDecodeThread: Need do padding lines = %d", wPadding_);
        if (dwStripLines_ == 0) {
            // No bytes per line: nothing can be cut into lines.
            DbgPrintf(1, "JpegDecodeThread: lStatusLong=%d", -MOKU_UNKNOW_ERROR);
            WriteError();
            return false;
        }
        const BGPADDINGTYPE type = PaddingType();
        const DWORD dwHeight = wHeight_;
        const DWORD dwTotal = wPadding_ ? static_cast<WORD>(s_.device.LineNum) : dwHeight;
        DWORD dwPadded = 0;
        DWORD dwStreamSize = 0;
        const BYTE* pStream = Stream(&dwStreamSize);
        DbgPrintf(1, "JpegDecodeThread: Start decode page (%d) ------->>> Jpeg Decode Lines = %d",
                  static_cast<int>(dwPage_), static_cast<int>(dwStripLines_));
        if (gdwDebugLevel > 2 && s_.blWrap && pStream) AppendDebugRawFile(DumpName().c_str(), pStream, dwStreamSize);
        DWORD dwPosY = 0;
        while (dwPosY < dwHeight) {
            DbgPrintf(1, "JpegDecodeThread: ... decoding %d", static_cast<int>(dwPosY));
            ni_.OutImage.Jpeg.JPEGDecodePosY = static_cast<uint16_t>(dwPosY);
            ni_.OutImage.Jpeg.JPEGDecodeLines = static_cast<uint16_t>(dwStripLines_);
            void* pLines = nullptr;
            uint64_t ulSize = dwStreamSize;
            int64_t lStatus = 0;
            const int64_t lResult = pStream ? s_.pBridge->Vitre_JpegDecoder(pStream, &pLines, &ni_, &ulSize, &lStatus)
                                            : static_cast<int64_t>(SS_ILLEGALINPUTBUFFER);
            const DWORD dwDecoded = ni_.InImage.Line > dwPosY ? ni_.InImage.Line - dwPosY : 0;
            const DWORD dwLines = std::min({dwStripLines_, dwHeight - dwPosY, dwDecoded});
            // Damaged data come back as success with the illegal-data status.
            if (lResult != 0 || lStatus == ERR_ILLEGALDATA || !pLines || dwLines == 0 ||
                ni_.InImage.BytesPerLine != dwBytesPerLine_) {
                DbgPrintf(1, "JpegDecodeThread: lVitreRet error=%d , lVitreStatus = %d", static_cast<int>(lResult),
                          static_cast<int>(lStatus));
                if (pLines) s_.pBridge->Vitre_JFreeMemory(pLines);
                EndJobIfShortOfMemory(lResult, lStatus);
                WriteError();
                return false;
            }
            if (lStatus != 0)
                DbgPrintf(1, "JpegDecodeThread: Warning!! has vitre status = %d", static_cast<int>(lStatus));
            const bool blLast = dwPosY + dwLines >= dwHeight;
            const DWORD dwBytes = dwLines * dwBytesPerLine_;
            if (blLast && wPadding_ && dwLines < dwStripLines_) {
                const DWORD dwPad = std::min<DWORD>(wPadding_, dwStripLines_ - dwLines);
                BYTE* pStrip = strip_.Reserve(static_cast<size_t>(dwLines + dwPad) * dwBytesPerLine_);
                std::memcpy(pStrip, pLines, dwBytes);
                PadLines(pStrip + dwBytes, dwPad, type);
                WriteImage(pStrip, dwBytes + dwPad * dwBytesPerLine_);
                dwPadded = dwPad;
            } else {
                WriteImage(static_cast<const BYTE*>(pLines), dwBytes);
            }
            s_.pBridge->Vitre_JFreeMemory(pLines);
            dwPosY += dwLines;
        }
        for (DWORD dwDone = dwHeight + dwPadded; dwDone < dwTotal;) {
            const DWORD dwLines = std::min(dwStripLines_, dwTotal - dwDone);
            BYTE* pStrip = strip_.Reserve(static_cast<size_t>(dwLines) * dwBytesPerLine_);
            PadLines(pStrip, dwLines, type);
            WriteImage(pStrip, dwLines * dwBytesPerLine_);
            dwDone += dwLines;
        }
        return true;
    }

    void WritePageInformation()
    {
        if (blHavePageInfo_) WritePacket(Output(), pageInfoHeader_, pageInfo_);
    }

    // Steps of the page's release-unit packet; true when the thread ends.
    bool EndPage(CExtPipe_PacketHeader release)
    {
        // A side that a fault cut short carries the status in its own packets. What the
        // release carries is the sheet's (a multifeed on its other side, or the release
        // or media check after it): a side that ended whole is still decoded, and the
        // status drops what follows the sheet.
        if (release.lStatusLong != 0 && lSheetEndStatus_ == 0) lSheetEndStatus_ = release.lStatusLong;
        // A cancelled job's pipes pass nothing more: its page is not decoded.
        if (ReadCancelFlag(s_.pItem)) blCancel_ = true;
        if (Dropping()) {
            // The page is not decoded; its status went out with its packets.
            ResetWriter();
        } else {
            int nResult = QVJFIF_OK;
            if (s_.blWrap && blCollected_) nResult = QVJFIFWrite(&jfif_, nullptr, 0, 1);
            if (s_.blWrap && blCollected_ && nResult == QVJFIF_OK)
                FrameWrappedJpegByData(jfif_.pJFIF, static_cast<size_t>(std::max(jfif_.nJFIFSize, 0)), dwDeviceFrame_,
                                       DecodePageInformation(pageInfo_).dwHeight, s_.device.LineNum);
            const bool blFacts = nResult == QVJFIF_OK && TakeStreamFacts();
            if (blFacts) ApplyLengthRule();
            if (blFacts && wHeight_ == 0 && wPadding_ == 0) {
                WriteImage(nullptr, 0);
                ResetDecoder();
                ResetWriter();
                WritePageInformation();
            } else if (nResult == QVJFIF_OK && !blFacts) {
                WriteError();
                ResetDecoder();
                ResetWriter();
                blError_ = true;
            } else {
                if (nResult != QVJFIF_OK) {
                    DbgPrintf(1, "JpegDecodeThread: QVJFIF error=%d", nResult);
                    release.dwSize = 0;
                    release.lStatusLong = static_cast<int32_t>(AnalyzeQVJFIFWriterErr(nResult));
                    ResetDecoder();
                    blError_ = true;
                    ResetWriter();
                } else {
                    const bool blDecoded = DecodePage();
                    DbgPrintf(1, "JpegDecodeThread: End decode <<<-------");
                    ResetDecoder();
                    ResetWriter();
                    if (blDecoded)
                        WritePageInformation();
                    else
                        blError_ = true;
                }
            }
        }
        if (blHaveEop_) WritePacket(Output(), eop_, nullptr);
        DbgPrintf(1, "JpegDecodeThread: Forward Packet (Type=%d)", static_cast<int>(release.dwType));
        WritePacket(Output(), release, nullptr);
        if (ReadCancelFlag(s_.pItem)) blCancel_ = true;
        blHaveEop_ = blHavePageInfo_ = blCollected_ = false;
        wHeight_ = wPadding_ = 0;
        const bool blFrontOfTwo = s_.blDuplex && !blRear_;
        if (!blFrontOfTwo && lSheetEndStatus_ != 0) {
            MarkStatus(lSheetEndStatus_);
            lSheetEndStatus_ = 0;
        }
        if (!blFrontOfTwo && release.blJobFinished) return true;
        Input()->DecreasePageCount();
        Output()->IncreasePageCount();
        if (s_.blDuplex) blRear_ = !blRear_;
        ++dwPage_;
        return false;
    }

    const JpegDecodeSetup& s_;
    _JFIF jfif_{};
    NIDATA ni_;
    std::vector<BYTE> stream_;  // a complete stream of the scanner's, collected as it is
    PacketBuffer input_;
    PacketBuffer strip_;
    CExtPipe_PacketHeader pageInfoHeader_{};
    BYTE pageInfo_[kPageInfoSize] = {};
    BYTE tables_[128] = {};
    CExtPipe_PacketHeader eop_{};
    DWORD dwDeviceFrame_ = 0;  // lines of the frame the device sent, 0 for bare data
    bool blHavePageInfo_ = false;
    bool blHaveEop_ = false;
    bool blCollected_ = false;  // the page has brought compressed bytes
    WORD wHeight_ = 0;
    WORD wPadding_ = 0;
    DWORD dwBytesPerLine_ = 0;
    DWORD dwStripLines_ = 0;
    BGPADDINGTYPE padding_ = BG_PADDING_FRONT;
    DWORD dwPage_ = 1;
    bool blRear_ = false;
    bool blError_ = false;
    bool blCancel_ = false;
    int32_t lSheetEndStatus_ = 0;
};

}  // namespace

DWORD JpegDecodeStripLines(DWORD dwImageBufferSize, DWORD dwBytesPerLine)
{
    if (dwBytesPerLine == 0) return 0;
    const DWORD dwLines = dwImageBufferSize / dwBytesPerLine / 16 * 16;
    return std::clamp<DWORD>(dwLines, 16, kMaxStripLines);
}

JpegDecodeSetup JpegDecodeSetupOf(CScannerManagerScannerItem* pItem)
{
    JpegDecodeSetup s{};
    CScanner* pScanner = pItem->pScanner;
    s.pItem = pItem;
    s.pBridge = pVeltro;
    SCANPARAMETER_UNION device;
    pScanner->GetNewScanParameter(&device);
    s.device = device.V200;
    s.dwInquiryLength = std::min<DWORD>(pScanner->InquiryLength(), kInquiryDataSize);
    std::memcpy(s.bInquiry, pScanner->InquiryBytes(), kInquiryDataSize);
    s.blFitPageToLines = pScanner->GetFeature(kFeatureFitJpegPageToLines);
    // Only the delivery pads after the chain: lines the encoder compresses again are padded
    // here, as the stream it writes can no longer be padded.
    s.blChainFollows = pItem->imageProcessPipes.pFrontInput != nullptr && pItem->jpegEncodePipes.pFrontInput == nullptr;
    s.blWrap = pScanner->GetFeature(kFeatureWrapJfif) || !SendsJfif(InquiryView(s.bInquiry, s.dwInquiryLength));
    s.blDuplex = pItem->blDuplex != 0;
    s.dwImageBufferSize = pItem->dwImageBufferSize;
    s.pFrontInput = pItem->jpegDecodePipes.pFrontInput;
    s.pRearInput = pItem->jpegDecodePipes.pRearInput;
    s.pFrontOutput = pItem->jpegDecodePipes.pFrontOutput;
    s.pRearOutput = pItem->jpegDecodePipes.pRearOutput;
    s.dumpName = DumpNamePrefix(pItem);
    return s;
}

void RunJpegDecode(const JpegDecodeSetup& setup)
{
    JpegDecodeLoop loop(setup);
    loop.Run();
}

void* JpegDecodeThread(void* pArgument)
{
    return RunJpegThread(pArgument, &JpegDecodeSetupOf, &RunJpegDecode);
}
