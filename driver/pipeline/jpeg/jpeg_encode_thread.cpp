// The JPEG encode thread: raw strips go into the page's crop job as they come; the
// page-information packet asks for the page as one JFIF stream, which replaces the raw
// lines in the output.
#include "driver/pipeline/jpeg/jpeg_encode_thread.h"

#include <algorithm>
#include <cstring>

#include "driver/api/job_context.h"
#include "driver/pipeline/bridge/veltro_bridge.h"
#include "driver/pipeline/jpeg/jpeg_thread_page.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/support/debug_log.h"
#include "driver/support/qv_thread.h"
#include "driver/support/status_codes.h"
#include "imagelib/services/result_codes.h"

namespace {

// A status, not a result: EndPageData treats it as a failed page even when the library's result is
// 0, while AddStrip only traces it.
constexpr int64_t kEncoderStripsRemain = -1036;

void TraceParameters(const NIDATA& ni)
{
    const char* szBanner = "JpegEncodeThread: =====================================";
    DbgPrintf(1, szBanner);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.ScanType = %d", ni.InImage.ScanType);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.ScanMode = %d", ni.InImage.ScanMode);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.BitsPerPixel = %d", ni.InImage.BitsPerPixel);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.SamplePerPixel = %d", ni.InImage.SamplePerPixel);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.Pixel = %d", static_cast<int>(ni.InImage.Pixel));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.XRes = %d", ni.InImage.XRes);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.YRes = %d", ni.InImage.YRes);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.BytesPerLine = %d", static_cast<int>(ni.InImage.BytesPerLine));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.OutMode = %d", ni.OutImage.OutMode);
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Gray.Compression = %d", ni.OutImage.Gray.Compression);
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Gray.JPEGQuality = %d", ni.OutImage.Gray.JPEGQuality);
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Color.Compression = %d", ni.OutImage.Color.Compression);
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Color.JPEGQuality = %d", ni.OutImage.Color.JPEGQuality);
    DbgPrintf(1, szBanner);
}

// One crop job per page is driven through Vitre_JpegCrop, and its pointers select the step: data
// without an output pointer adds a strip (AddStrip), an output pointer without data fetches the
// stream (EndPageData), neither closes the job (EndCropJob). ni_ must stay the same record across
// the three steps, so it is reset only at a page's first strip.
class JpegEncodeLoop {
public:
    explicit JpegEncodeLoop(const JpegEncodeSetup& setup)
        : s_(setup), jobNi_(JpegEncodeParameters(setup.application)), ni_(jobNi_)
    {
        TraceParameters(ni_);
    }
    // A job that ends inside a page (a cancel, the end of a job whose next sheet had begun)
    // ends the thread with the page's crop job still open.
    ~JpegEncodeLoop() { EndCropJob(); }
    JpegEncodeLoop(const JpegEncodeLoop&) = delete;
    JpegEncodeLoop& operator=(const JpegEncodeLoop&) = delete;

    void Run()
    {
        // Starting from a non-image type makes the very first image packet open a page.
        DWORD dwPreviousType = PIPE_PACKET_EOP;
        for (;;) {
            CExtPipe_PacketHeader header;
            ReadPacketHeader(Input(), &header);
            if (IsImagePacket(header)) {
                // A page begins at an image packet that follows any other type. In the order
                // image, image, page information, release, image, StartPage runs at the first and
                // the last image only.
                if (dwPreviousType != PIPE_PACKET_IMAGE) StartPage();
                if (!AddStrip(header)) {
                    DbgPrintf(1, "JpegEncodeThread: lVitreRet error=%d , lVitreStatus = %d",
                              static_cast<int>(lResult_), static_cast<int>(lStatus_));
                    CExtPipe_PacketHeader failure = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
                    failure.lStatusLong = -MOKU_UNKNOW_ERROR;
                    WritePacket(Output(), failure, nullptr);
                    // Returning here skips the release handling, so the destructor is what closes
                    // the crop job of the refused page.
                    return;
                }
            } else if (header.dwType == PIPE_PACKET_PAGE_INFO) {
                EndPageData(header);
            } else {
                DbgPrintf(1, "JpegEncodeThread: Forward Packet (Type=%d)", static_cast<int>(header.dwType));
                WritePacket(Output(), header, ReadPacketPayload(Input(), header, &buffer_));
                // AtRelease comes after the write because it may switch sides, and Output() would
                // then name the other side's pipe.
                if (header.dwType == PIPE_PACKET_RELEASE && AtRelease(header)) return;
            }
            dwPreviousType = header.dwType;
        }
    }

private:
    // Both pipes follow blRear_, so a page is read from and written to the same side until
    // AtRelease flips it.
    CExtPipe* Input() const { return blRear_ ? s_.pRearInput : s_.pFrontInput; }
    CExtPipe* Output() const { return blRear_ ? s_.pRearOutput : s_.pFrontOutput; }

    std::string DumpName() const { return JpegPageDumpName(s_.dumpName, "Encode", "raw", dwPage_); }

    // The crop job writes the encoded page's description back into the record it was
    // given, so every page starts again from the job's raw-input record.
    void StartPage()
    {
        ni_ = jobNi_;
        StartJpegPage(&ni_, s_.blDuplex, dwPage_, DumpName());
    }

    // Gives one strip to the page's crop job; false when the library refused it.
    bool AddStrip(const CExtPipe_PacketHeader& header)
    {
        TraceJpegImagePacket("JpegEncodeThread", header);
        // The payload is still taken out of the pipe, because the next read expects a packet
        // header. Dropping counts as success and keeps the loop running to the release packet. The
        // zero test also protects the division below.
        if (blError_ || blCancel_ || ni_.InImage.BytesPerLine == 0) {
            DropBytes(Input(), header.dwSize);
            return true;
        }
        const BYTE* pData = ReadPacketPayload(Input(), header, &buffer_);
        // Whole lines only: 10200 image bytes at 2550 bytes per line are 4 lines, and less than
        // one line gives 0, which is skipped below.
        ni_.InImage.Line = PacketImageBytes(header) / ni_.InImage.BytesPerLine;
        DbgPrintf(1, "JpegEncodeThread: encode lines = %d", static_cast<int>(ni_.InImage.Line));
        if (ni_.InImage.Line == 0) return true;
        if (gdwDebugLevel > 2) AppendDebugRawFile(DumpName().c_str(), pData, header.dwSize);
        lResult_ = s_.pBridge->Vitre_JpegCrop(pData, nullptr, &ni_, nullptr, &lStatus_, 0, nullptr);
        // Lack of memory leaves as an exception before the result is judged, so it is not reported
        // as a refused strip.
        EndJobIfShortOfMemory(lResult_, lStatus_);
        if (lStatus_ != 0)
            DbgPrintf(1, "JpegDecodeThread: Warning!! has vitre status = %d", static_cast<int>(lStatus_));
        // Only the result decides; a non-zero status with result 0 is traced and the page goes on.
        return lResult_ == 0;
    }

    // The page's information: the encoded stream goes out before it.
    void EndPageData(CExtPipe_PacketHeader header)
    {
        const BYTE* pPayload = ReadPacketPayload(Input(), header, &buffer_);
        BYTE info[kPageInfoSize] = {};
        // The copy is bounded on both sides: a shorter payload leaves the rest of the record zero,
        // a longer one is cut to the record's size.
        std::memcpy(info, pPayload, std::min<DWORD>(header.dwSize, kPageInfoSize));
        PageInformation page = DecodePageInformation(info);
        DWORD dwStreamSize = 0;
        // A page without lines never reaches the encoder; an image packet without data stands in
        // for its stream, and its size is reported as 0.
        if (page.dwHeight == 0) {
            CExtPipe_PacketHeader empty = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
            WritePacket(Output(), empty, nullptr);
        } else if (!blError_) {
            void* pStream = nullptr;
            uint64_t ulSize = 0;
            int64_t lHeight = 0;
            lResult_ = s_.pBridge->Vitre_JpegCrop(nullptr, &pStream, &ni_, &ulSize, &lStatus_, 0, &lHeight);
            EndJobIfShortOfMemory(lResult_, lStatus_);
            if (lStatus_ != 0)
                DbgPrintf(1, "JpegDecodeThread: Warning!! has vitre status = %d", static_cast<int>(lStatus_));
            if (lResult_ != 0 || lStatus_ == kEncoderStripsRemain || !pStream) {
                DbgPrintf(1, "JpegEncodeThread: lVitreRet error=%d , lVitreStatus = %d", static_cast<int>(lResult_),
                          static_cast<int>(lStatus_));
                // The failure travels in the page information's own header, so the reader still
                // gets the page's closing packets. blError_ is not cleared again: later strips are
                // dropped and later pages are not encoded.
                header.lStatusLong = -MOKU_UNKNOW_ERROR;
                blError_ = true;
            } else {
                DbgPrintf(1, "JpegEncodeThread: encode result , lDesJpegHeight = %d", static_cast<int>(lHeight));
                // The encoder's height replaces the one that arrived, so the information describes
                // the stream just sent.
                page.dwHeight = static_cast<DWORD>(lHeight);
                dwStreamSize = static_cast<DWORD>(ulSize);
                WriteStream(static_cast<const BYTE*>(pStream), dwStreamSize);
            }
            // The library allocated the stream and must free it, after WriteStream has sent it and
            // also when a failed call handed one back.
            if (pStream) s_.pBridge->Vitre_JFreeMemory(pStream);
        }
        page.dwSize = dwStreamSize;
        EncodePageInformation(page, info);
        DbgPrintf(1, "JpegEncodeThread: Forward Packet (Type=%d)", static_cast<int>(header.dwType));
        // The record goes out at its full size whatever length arrived, so the header has to
        // announce that length.
        header.dwSize = kPageInfoSize;
        WritePacket(Output(), header, info);
    }

    void WriteStream(const BYTE* pStream, DWORD dwSize)
    {
        // At least 1, because a transfer size of 0 would never advance the loop.
        const DWORD dwPiece = std::max<DWORD>(1, s_.dwTransferSize);
        for (DWORD dwAt = 0; dwAt < dwSize;) {
            const DWORD n = std::min(dwPiece, dwSize - dwAt);
            CExtPipe_PacketHeader h = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
            h.dwSize = h.dwEffectiveSize = n;
            // Set on the final piece only: 100000 bytes at a transfer size of 32768 go out as
            // three full packets and one of 1696, which carries the flag.
            h.blLastImagePacket = dwAt + n == dwSize ? 1 : 0;
            WritePacket(Output(), h, pStream + dwAt);
            dwAt += n;
        }
    }

    // Gives the page's crop job back: the codec has a few for the whole process, and one
    // kept for ever makes every later page of the process that needs one fail.
    void EndCropJob()
    {
        // A local status keeps the one of the last encoding step in lStatus_ untouched.
        int64_t lStatus = 0;
        s_.pBridge->Vitre_JpegCrop(nullptr, nullptr, &ni_, nullptr, &lStatus, 0, nullptr);
    }

    // A release-unit packet (already forwarded); true when the thread ends.
    bool AtRelease(const CExtPipe_PacketHeader& header)
    {
        // The flag is looked at only between pages and then kept, so a cancel lets the current
        // page finish and drops the strips of the following ones.
        if (ReadCancelFlag(s_.pItem)) blCancel_ = true;
        const bool blFrontOfTwo = s_.blDuplex && !blRear_;
        // In a two-sided job the front's finishing packet does not end the thread, since the rear
        // page's packets are still to be forwarded.
        if (!blFrontOfTwo && header.blJobFinished) return true;
        EndCropJob();
        // Both page counts belong to the side just finished, so they must change before blRear_
        // flips.
        Input()->DecreasePageCount();
        Output()->IncreasePageCount();
        ++dwPage_;
        if (s_.blDuplex) blRear_ = !blRear_;
        return false;
    }

    // A reference, so the caller's setup must outlive the loop.
    const JpegEncodeSetup& s_;
    // Declared before ni_, which is initialised from it; members are initialised in declaration
    // order.
    const NIDATA jobNi_;
    NIDATA ni_;
    PacketBuffer buffer_;
    int64_t lResult_ = 0;
    int64_t lStatus_ = 0;
    DWORD dwPage_ = 1;
    bool blRear_ = false;
    bool blError_ = false;
    bool blCancel_ = false;
};

}  // namespace

NIDATA JpegEncodeParameters(const SCANPARAMETER_VER200& a)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    // The value for a one-sided job; StartJpegPage sets it anew for each page of a two-sided one.
    ni.InImage.ScanType = 1;
    switch (a.ScanMode) {
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: ni.InImage.ScanMode = kModeRGB; break;
    case 0x6000002: ni.InImage.ScanMode = kModeGray; break;
    default: ni.InImage.ScanMode = 0; break;
    }
    ni.InImage.BitsPerPixel = a.BitsPerPixel;
    // 8 bits per pixel give one sample, 24 give three.
    ni.InImage.SamplePerPixel = a.BitsPerPixel >= 8 && a.BitsPerPixel <= 15 ? 1 : 3;
    ni.InImage.Pixel = a.PixelNum;
    ni.InImage.XRes = a.XRes;
    ni.InImage.YRes = a.YRes;
    ni.InImage.BytesPerLine = a.BytesPerLine;
    // The output keeps the input's colour mode and adds the 0x2000 bit.
    ni.OutImage.OutMode = static_cast<uint16_t>(ni.InImage.ScanMode | 0x2000);
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    // Mode 0x3000004 gets 58, 0x4000004 gets 26 and the rest, gray included, 10. Both the gray and
    // the colour settings receive it, so the choice does not depend on the output mode.
    const BYTE bQuality = a.ScanMode == 0x3000004 ? 58 : a.ScanMode == 0x4000004 ? 26 : 10;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = bQuality;
    return ni;
}

JpegEncodeSetup JpegEncodeSetupOf(CScannerManagerScannerItem* pItem)
{
    JpegEncodeSetup s{};
    s.pItem = pItem;
    s.pBridge = pVeltro;
    SCANPARAMETER_UNION application;
    pItem->pScanner->GetAPScanParameter(&application);
    s.application = application.V200;
    s.blDuplex = pItem->blDuplex != 0;
    s.dwTransferSize = pItem->dwTransferSize;
    s.pFrontInput = pItem->jpegEncodePipes.pFrontInput;
    s.pRearInput = pItem->jpegEncodePipes.pRearInput;
    s.pFrontOutput = pItem->jpegEncodePipes.pFrontOutput;
    s.pRearOutput = pItem->jpegEncodePipes.pRearOutput;
    s.dumpName = DumpNamePrefix(pItem);
    return s;
}

void RunJpegEncode(const JpegEncodeSetup& setup)
{
    // Leaving this scope, by return or exception, runs the destructor that gives the crop job
    // back.
    JpegEncodeLoop loop(setup);
    loop.Run();
}

void* JpegEncodeThread(void* pArgument)
{
    return RunJpegThread(pArgument, &JpegEncodeSetupOf, &RunJpegEncode);
}
