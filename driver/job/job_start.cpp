// StartJob: device preparation, parameters, window, hardware processing, duplex mode,
// chains, sizes, thread plan, pipes and threads.
#include "driver/job/job_start.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "driver/api/image_send_back.h"
#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "driver/api/nvm.h"
#include "driver/build_identity.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scan_format.h"
#include "driver/device/models/scanner.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/device/models/window_descriptor.h"
#include "driver/pipeline/image_threads/image_process_thread.h"
#include "driver/job/imprinter_job.h"
#include "driver/pipeline/io_thread/io_thread.h"
#include "driver/job/job_sizing.h"
#include "driver/job/stage_list_dump.h"
#include "driver/job/thread_failure.h"
#include "driver/job/thread_plan.h"
#include "driver/pipeline/jpeg/jfif_writer.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/duplex_demux.h"
#include "driver/pipeline/splitters/iruv_splitter.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

// The JPEG thread bodies. A build without them cannot start a plan that needs one: the
// start then fails as a thread that could not be started.
extern void* JpegDecodeThread(void* item) __attribute__((weak));
// Weak, so its address is null when no definition is linked in; StartThread tests for that null
// before it creates a thread.
extern void* JpegEncodeThread(void* item) __attribute__((weak));

namespace {

// These codes select the kind of data in the device's Read and Send calls: the lamp state is read
// and sent, the duplex mode is read, the hardware process record is sent.
constexpr WORD kDataTypeLamp = 0xA0;
constexpr WORD kDataTypeDuplexMode = 0xB2;
constexpr WORD kDataTypeHWProcess = 0x98;

// How a start step failed.
struct StartFailure {
    // kIo carries no status of its own: StartJob asks the I/O object for it on catching the
    // failure. A failed allocation arrives as std::bad_alloc instead of a StartFailure.
    enum Kind { kStatus, kIo, kMemory } kind;
    long lStatus;
};

// Throw this straight after the failed exchange, since the status is read from pIoObject only when
// StartJob catches it.
[[noreturn]] void FailIo()
{
    throw StartFailure{StartFailure::kIo, 0};
}

// A status of 0 may be passed: StartJob turns it into -MOKU_SYSTEM_ERROR, so a failed start cannot
// report success. The MOKU codes are passed negated.
[[noreturn]] void FailStatus(long lStatus)
{
    throw StartFailure{StartFailure::kStatus, lStatus};
}

// One line per field of the device-side request, in field order.
struct ParameterTraceField {
    const char* szLine;  // the whole line; its one conversion takes the value
    size_t nOffset;
    size_t nSize;
};

// Builds the whole line at compile time: Width with "    = %i" gives "IO.ScanParameter.Width    =
// %i". Name, offset and size all come from the one field name, so they cannot drift apart.
#define QV_TRACE_FIELD(name, text) {"IO.ScanParameter." #name text, offsetof(SCANPARAMETER_VER200, name), sizeof(SCANPARAMETER_VER200::name)}
const ParameterTraceField kParameterTrace[] = {
    QV_TRACE_FIELD(Size, "    = %i"),
    QV_TRACE_FIELD(BaseRes, "    = %i"),
    QV_TRACE_FIELD(Left, "    = %i"),
    QV_TRACE_FIELD(Top, "    = %i"),
    QV_TRACE_FIELD(Width, "    = %i"),
    QV_TRACE_FIELD(Length, "    = %i"),
    QV_TRACE_FIELD(XRes, "    = %i"),
    QV_TRACE_FIELD(YRes, "    = %i"),
    QV_TRACE_FIELD(PixelNum, "    = %i"),
    QV_TRACE_FIELD(LineNum, "    = %i"),
    QV_TRACE_FIELD(BytesPerLine, "    = %i"),
    QV_TRACE_FIELD(ScanMode, "     = 0x%08X"),
    QV_TRACE_FIELD(ScanMethod, "    = %i"),
    QV_TRACE_FIELD(Compression, "  = 0x%04X"),
    QV_TRACE_FIELD(BitsPerPixel, "    = %i"),
    QV_TRACE_FIELD(SpeedMode, "    = %i"),
    QV_TRACE_FIELD(Contrast, "    = %i"),
    QV_TRACE_FIELD(Brightness, "    = %i"),
    QV_TRACE_FIELD(DitherIndex, "    = %i"),
    QV_TRACE_FIELD(Highlight, "    = %i"),
    QV_TRACE_FIELD(Shadow, "    = %i"),
    QV_TRACE_FIELD(ColorFilter, "    = %i"),
    QV_TRACE_FIELD(Invert, "    = %i"),
    QV_TRACE_FIELD(CtrlMode, "    = 0x%04X"),
    QV_TRACE_FIELD(CacheMode, "    = %i"),
    QV_TRACE_FIELD(CacheSize, "    = %i"),
    QV_TRACE_FIELD(JobPages, "    = %i"),
    QV_TRACE_FIELD(DetectFeedLength, "    = %i"),
    QV_TRACE_FIELD(byBackgroundLines, "    = %i"),
    QV_TRACE_FIELD(Threshold, "    = %i"),
    QV_TRACE_FIELD(TuneScanLengthBottom, "    = %i"),
    QV_TRACE_FIELD(TuneScanLengthTop, "    = %i"),
    QV_TRACE_FIELD(TuneScanLengthLeft, "    = %i"),
    QV_TRACE_FIELD(TuneScanLengthRight, "    = %i"),
    QV_TRACE_FIELD(ExtParam0, " = 0x%08X"),
    QV_TRACE_FIELD(ExtParam1, " = 0x%08X"),
    QV_TRACE_FIELD(ExtParam2, " = 0x%08X"),
    QV_TRACE_FIELD(ExtParam3, " = 0x%08X"),
    QV_TRACE_FIELD(ExtParam4, " = 0x%08X"),
};
#undef QV_TRACE_FIELD

// Walks the table and reads each field from the raw bytes by offset and size, so one loop serves
// fields of different widths. Values are widened without a sign: a byte of 0xFF prints as 255,
// while a 32-bit 0xFFFFFFFF narrows back to -1 under %i.
void TraceDeviceParameter(const SCANPARAMETER_VER200& p)
{
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(&p);
    for (const ParameterTraceField& f : kParameterTrace) {
        // Stays 0 for a field that is not 1, 2 or 4 bytes wide, so a new field of another width
        // needs its own case here.
        long long v = 0;
        if (f.nSize == 1) v = pBytes[f.nOffset];
        if (f.nSize == 2) {
            WORD w;
            std::memcpy(&w, pBytes + f.nOffset, 2);
            v = w;
        }
        if (f.nSize == 4) {
            DWORD d;
            std::memcpy(&d, pBytes + f.nOffset, 4);
            v = d;
        }
        // The cast matters: each format has one conversion that takes an int-sized argument, and
        // passing the long long itself would not match it.
        DbgPrintf(1, f.szLine, static_cast<int>(v));
    }
}

// The 68-byte hardware image-process record of one side from its 132-byte record H.
void BuildHWProcessRecord(const HWIMAGEPROCPARAMETER_UNION& h, WORD wSide, BYTE* r)
{
    const BYTE* H = h.bData;
    // Bytes 0, 1 and 39 to 67 are not written below, so this is what makes them go out as zero.
    std::memset(r, 0, 68);
    r[2] = 100;
    // The record's own length; it must agree with the memset above and with the buffer
    // SendHWProcess sends.
    r[3] = 68;
    std::memcpy(r + 4, &wSide, 2);
    std::memcpy(r + 6, H + 4, 11);
    // Four 16-bit values with their bytes swapped: for i = 0, H[16] goes to r[17] and H[15] to
    // r[18]. They fill r[17] to r[24].
    for (int i = 0; i < 4; ++i) {
        r[17 + 2 * i] = H[15 + 2 * i + 1];
        r[18 + 2 * i] = H[15 + 2 * i];
    }
    r[25] = H[23];
    // Two 32-bit values with their four bytes reversed: for i = 0, H[27] goes to r[26] and H[24]
    // to r[29]; the second value fills r[30] to r[33].
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) r[26 + 4 * i + b] = H[24 + 4 * i + 3 - b];
    std::memcpy(r + 34, H + 32, 5);
}

// Brings the device to a state where the job can be set up, and throws at the first step that
// fails. The unit is reserved only once the I/O object has been prepared and locked, and the NVM
// block is read last, over the reserved unit.
void PrepareDevice(CScannerManagerScannerItem* pItem)
{
    IoObject* pIo = pItem->pIoObject;
    if (!pIo->PrepareReadImage()) FailIo();
    {
        // A device left out of step is opened again here with a new handle: a cancel must
        // neither stop the waits of the old one while it goes nor miss the new one.
        QvLock lock(&pItem->csCancel);
        if (!pIo->IoLockStart()) FailIo();
        // A cancel or stop that was flagged earlier is passed on to the reopened object while
        // csCancel is still held, so it is not lost between the open and the first wait.
        if (pItem->blCancel || pItem->blCallsStopped) pIo->StopWaiting();
    }
    if (!pIo->ReserveUnit(2)) FailIo();
    if (!SendPendingImage(pItem)) FailIo();
    CScanner* pScanner = pItem->pScanner;
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    // Both must agree: the model asks for a reload and the device's inquiry data says the block
    // can be read. Otherwise the scanner object keeps the NVM data it has.
    if (pScanner->GetFeature(kFeatureReloadNvm) && Has(inquiry, kInquiryNvmBlockReadable)) {
        BYTE block[512] = {};
        int nVersion = 0;
        DWORD dwLength = 0;
        // The reason for the failure is taken from lStatusCode; this must stay ahead of
        // SetJobFlags, which clears that field.
        if (!InternalReadNVMData_Full(pItem, block, &nVersion, &dwLength)) FailStatus(pItem->lStatusCode);
        pScanner->SetNVMData(block, static_cast<BYTE>(nVersion), static_cast<WORD>(dwLength));
    }
}

// Settles bADFStatus, which RunStart later copies to bReadADFStatus for a continuous scan. Read
// mode and scan methods other than 1, 4 and 5 take the value 1 without asking the device.
void CheckPaper(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& application)
{
    if (pItem->blReadMode) {
        pItem->bADFStatus = 1;
        return;
    }
    const WORD m = application.ScanMethod;
    if (m == 1 || m == 4 || m == 5) {
        BYTE media[5] = {};
        if (!pItem->pIoObject->MediaCheck(media, 5, 0)) FailIo();
        pItem->bADFStatus = media[4];
        // Only bit 0 decides: 0x03 passes and 0x02 is refused. The full byte has already been
        // stored, so it stays in bADFStatus even when the start fails here.
        if (!(media[4] & 1)) FailStatus(-MOKU_NO_PAPER_IN_ADF);
    } else {
        pItem->bADFStatus = 1;
    }
}

// Picks a quality class, channel count and sampling from the device's mode and resolution, then
// has the JPEG library fill the item's two quantization tables. RunStart calls it only when the
// device's format is a JPEG one.
void GetJpegTables(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& device)
{
    const DWORD dwMode = device.ScanMode;
    // The upper bounds are inclusive: an XRes of 300 gives index 1 and 301 gives 2. At index 1,
    // mode 0x05000004 gets class 5 and the other modes class 3.
    const int nIndex = device.XRes <= 100 ? 0 : device.XRes <= 300 ? 1 : device.XRes <= 500 ? 2 : 3;
    static const int kColourClass[4] = {4, 5, 7, 10};
    static const int kOtherClass[4] = {2, 3, 5, 8};
    const int nClass = dwMode == 0x05000004 ? kColourClass[nIndex] : kOtherClass[nIndex];
    const int nChannels = dwMode == 0x06000002 ? 1 : 3;
    const int nSampling = dwMode == 0x03000004 ? 3 : dwMode == 0x04000004 ? 1 : 0;
    const int nResult = QVJFIFGetQuantTb(nClass, nChannels, nSampling, static_cast<int>(device.PixelNum),
                                         static_cast<int>(device.LineNum), pItem->bDQT_Y, pItem->bDQT_C);
    // 1 is the only result taken as success; the library's own number goes to the trace, and the
    // caller sees a parameter error.
    if (nResult != 1) {
        DbgPrintf(1, "QVJFIF Get Quantization Table return = %i", nResult);
        FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
    }
}

// Clears what the last job left on the item and derives this job's flags from the two parameter
// sets. It must run before SetDuplexMode, BuildChains and ComputeThreadPlan, which work from these
// flags, and after the light check, whose status it would otherwise wipe.
void SetJobFlags(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& device,
                 const SCANPARAMETER_VER200& application)
{
    CScanner* pScanner = pItem->pScanner;
    pItem->dwPageCount = pItem->dwPageEndCount = pItem->dwIOPageCount = 0;
    pItem->lStatusCode = pItem->lMessageCode = 0;
    pItem->lSheetEndStatus = 0;
    pItem->blPieceContinues = 0;
    pItem->lEOFOffsetLine = pItem->lLastPieceLines = 0;
    pItem->blContinuousNoPaper = 0;
    pItem->bJobFlags = 0;
    const DWORD dwHigh = device.ScanMode >> 24;
    const DWORD dwAppHigh = application.ScanMode >> 24;
    // Bit 2 asks for a continuous scan and bit 0 overrules it: a CtrlMode of 0x4 is continuous,
    // 0x5 is not.
    pItem->blContinuousScan = (device.CtrlMode & 0x4) && !(device.CtrlMode & 0x1);
    pItem->blMultiFeedContinue = (device.ExtParam0 & 0x30) == 0;
    // Compares a three-bit field with one value, not a single bit: 0x40 turns the flag on, 0xC0
    // does not.
    pItem->blSkewDetect = (device.ExtParam0 & 0x1C0) == 0x40;
    // A line count of all ones is not a length but the mark of a batch scan, so LineNum must not
    // be used as a page height without checking for it.
    pItem->blBatchScan = device.LineNum == 0xFFFFFFFF;
    pItem->blDeviceJpeg = IsJpegFormat(dwHigh);
    // The chains and features of this job decide the codec threads; a flag left from the
    // job before would plan threads this job has no pipes for.
    pItem->blJpegDecode = pItem->blJpegEncode = 0;
    // Set when the device delivers JPEG but the application asked for something else, and the
    // model has the driver handle the JPEG itself.
    pItem->blDirectJpeg =
        pScanner->GetFeature(kFeatureJpegInsideDriver) && !IsJpegFormat(dwAppHigh) && pItem->blDeviceJpeg;
    pItem->blIRUV = dwHigh >= 8 && dwHigh <= 10;
    // Style 2 set here is read back in SetDuplexMode, where it moves modes 4 and 5 to mode 6; this
    // order of the two calls has to stay.
    if ((device.ExtParam0 & 0x30) == 0x10) {
        DbgPrintf(1, " Multiple feed detection, stop scan and eject current scan page => set multi-feed both side");
        pScanner->SetDuplexMultiFeedStyle(2);
    }
    // The model's default; SetDuplexMode overrides it for duplex modes 2 and 3.
    pItem->blR2EOPStyle = pScanner->IsR2EOPStyle();
}

// Has the model build the window descriptor, adjusts its image format for the IR and UV modes, and
// sends it. The item's copy of the parameters is taken only after the device has accepted the
// window.
void SendWindow(CScannerManagerScannerItem* pItem, const SCANPARAMETER_UNION& device)
{
    BYTE window[kWindowDescriptorSize] = {};
    pItem->pScanner->GetWindowDescriptor(pItem, window);
    const DWORD dwHigh = device.V200.ScanMode >> 24;
    // Puts a number from 1 to 3 in the top byte of the big-endian format word: mode byte 8 adds
    // 0x01000000, mode byte 10 adds 0x03000000. The OR keeps the bits the model has already set
    // there.
    if (pItem->pScanner->GetFeature(kFeatureIrUvChannel) && dwHigh >= 8 && dwHigh <= 10)
        PutBigEndian32(window + kWindowImageFormat, GetBigEndian32(window + kWindowImageFormat) | ((dwHigh - 7) << 24));
    DbgPrintf(1, "Dump Window Descriptor");
    DbgDump(1, window, sizeof window);
    DbgPrintf(1, "IOThread:Set Window");
    if (!pItem->pIoObject->SetWindow(window, sizeof window)) FailIo();
    std::memcpy(pItem->JobImageVariables, device.bData, sizeof pItem->JobImageVariables);
    pItem->dwExtParam4 = device.V200.ExtParam4;
}

// Sends one 68-byte record per side that needs its own settings, and nothing when the model's
// hardware processing is off.
void SendHWProcess(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& device)
{
    CScanner* pScanner = pItem->pScanner;
    if (!pScanner->blHWProcessOn) return;
    HWIMAGEPROCPARAMETER_UNION records[2];
    pScanner->GetAPHWImageProcParm(&records[0], 0);
    pScanner->GetAPHWImageProcParm(&records[1], 1);
    int nCount = 1;
    // Only a duplex scan can need two records, and it sends just one when both sides' settings are
    // byte for byte the same.
    if (device.ScanMethod == 4) nCount = std::memcmp(records[0].bData, records[1].bData, sizeof records[0].bData) == 0 ? 1 : 2;
    for (int i = 0; i < nCount; ++i) {
        // A single record is labelled side 0, except under scan method 5, where it is labelled
        // side 1. Two records are labelled 0 and 1 by their index.
        const WORD wSide = (nCount == 1 && device.ScanMethod == 5) ? 1 : static_cast<WORD>(i);
        BYTE record[68];
        BuildHWProcessRecord(records[i], wSide, record);
        if (!pItem->pIoObject->Send(record, sizeof record, kDataTypeHWProcess)) FailIo();
    }
}

// Asks the device how it interleaves the two sides and turns the answer into the duplex flags. It
// relies on blDeviceJpeg and blContinuousScan from SetJobFlags, and its results steer the chains,
// the de-multiplexing unit, the thread plan and the sizes.
void SetDuplexMode(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& device,
                   const SCANPARAMETER_VER200& application)
{
    CScanner* pScanner = pItem->pScanner;
    pItem->dwDeMuxValue = 0;
    pItem->blDuplex = pItem->blDeMuxDuplex = 0;
    pItem->blEOFStyle = 0;
    pItem->blEOFStyleRear = 0;
    pItem->blDuplexInterleave = pItem->blSkipFrontPipe = 0;
    // The flags were cleared above, so a scan of one side leaves with all of them at 0 and without
    // a device exchange.
    if (device.ScanMethod != 4) return;
    BYTE record[7] = {};
    if (!pItem->pIoObject->Read(record, sizeof record, kDataTypeDuplexMode)) FailIo();
    pScanner->SetDuplexMode(record[4]);
    pScanner->SetDeMuxDuplex(GetBigEndian16(record + 5));
    // The mode is read back from the scanner object instead of being taken from record[4], so the
    // checks below see what the scanner object holds.
    pItem->dwDeMuxValue = pScanner->GetDuplexMode();
    DbgPrintf(1, " - Get duplex transfer mode = %d", static_cast<int>(pItem->dwDeMuxValue));
    if (pItem->blDeviceJpeg && pItem->blContinuousScan) FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
    DWORD dwMode = pItem->dwDeMuxValue;
    // Device JPEG of both sides needs a page boundary per side; these modes mix the
    // sides in one stream without one.
    if (pItem->blDeviceJpeg && (dwMode <= 3 || dwMode > 7)) FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
    if (dwMode == 4 || dwMode == 5) {
        if (pItem->blContinuousScan) FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
        if (pScanner->GetDuplexMultiFeedStyle() == 2) {
            DbgPrintf(1, " duplex multi-feed: set both page(status), reset duplex transfer mode = %d", 6);
            // The scanner object and the local copy move to mode 6, while dwDeMuxValue keeps the
            // mode read before. RunStart and StartThreads ask the scanner object, so they see 6.
            pScanner->SetDuplexMode(6);
            dwMode = 6;
        }
    }
    // Modes 0 and above 7 are plain duplex without further flags. Modes 4 and 5 that were not
    // moved to 6 match no branch: blDuplex stays 0 and BuildChains makes no rear chain.
    if (dwMode == 0 || dwMode > 7) {
        pItem->blDuplex = 1;
    } else if (dwMode <= 3) {
        pItem->blDuplex = pItem->blDeMuxDuplex = 1;
        // Modes 2 and 3 force the end-of-page style on and off; mode 1 leaves the model's default
        // from SetJobFlags.
        if (dwMode == 2) pItem->blR2EOPStyle = 1;
        if (dwMode == 3) pItem->blR2EOPStyle = 0;
    } else if (dwMode == 6) {
        pItem->blDuplex = 1;
        pItem->blEOFStyle = 1;
    } else if (dwMode == 7) {
        pItem->blDuplex = 1;
        pItem->blEOFStyleRear = 1;
    }
    if (pItem->blContinuousScan)
        pItem->blDuplexInterleave = pScanner->GetFeature(kFeatureContinuousDuplexNoInterleave) ? 0 : 1;
    // Reached only when the device scans by method 4; the flag is set when the application itself
    // asked for method 5.
    pItem->blSkipFrontPipe = application.ScanMethod == 5 ? 1 : 0;
}

// One chain per stage list of a side; false with the chain's status.
CImageProcess* BuildChain(DWORD dwCount,
                          const CImageProcess_InitializeParameter* pList, const char* szTrace)
{
    DbgPrintf(1, szTrace, static_cast<int>(dwCount));
    DumpImageProcessVariables(1, dwCount, pList);
    CImageProcess* pChain = new CImageProcess();
    if (!pChain->Initialize(dwCount, pList)) {
        // The status lives in the chain, so it has to be copied out before the delete.
        const long lStatus = pChain->lLastError;
        delete pChain;
        FailStatus(lStatus != 0 ? lStatus : -MOKU_PARAMETER_CHECK_ERROR);
    }
    return pChain;
}

// Builds a chain for each side whose stage list is not empty; an empty list leaves that chain
// pointer as it was. It needs blDuplex and blIRUV settled, and it must run before
// ComputeThreadPlan because it sets blJpegDecode.
void BuildChains(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    DWORD n = 0;
    const CImageProcess_InitializeParameter* pList = nullptr;
    pScanner->GetImageProcessVariable(0, &n, &pList);
    if (n > 0) {
        pItem->pImageProcessFront = BuildChain(n, pList, "Front Page Image Process Count = %i");
        // The stages of a chain are to work on a device JPEG, so the job needs the decoder;
        // without a chain on either side the flag stays 0.
        if (pItem->blDeviceJpeg) pItem->blJpegDecode = 1;
    }
    if (pItem->blDuplex) {
        pScanner->GetImageProcessVariable(1, &n, &pList);
        if (n > 0) {
            pItem->pImageProcessRear = BuildChain(n, pList, "Rear Page Image Process Count = %i");
            if (pItem->blDeviceJpeg) pItem->blJpegDecode = 1;
        }
    }
    if (pItem->blIRUV) {
        pScanner->GetIRUVImageProcessVariable(&n, &pList);
        if (n > 0) pItem->pImageProcessIRUV = BuildChain(n, pList, "IR & UV Image Process Count = %i");
    }
}

// Makes the I/O buffers as one block and the delivery buffer as another. dwImageBufferSize must
// already hold the read size W. The caller passes 0 as the page when the page is over
// kJobSizeLimit.
void AllocateBuffers(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& device,
                     const SCANPARAMETER_VER200& application, long long llApplicationPage)
{
    // Each buffer takes one read (W, at most T): a transfer the device's bounds raise to
    // two de-multiplexing units of a long page is a page or two, not sixteen of them.
    const size_t nRead = pItem->dwImageBufferSize;
    DbgPrintf(1, "Allocate buffer size=%lld", static_cast<long long>(kJobBufferReads * nRead));
    // Throws std::bad_alloc on failure, which StartJob reports as a failed memory allocation. The
    // three pointers set next are slices of this block: with W = 65536 they start at 0, 65536 and
    // 131072, and must not be freed on their own.
    pItem->pAllocBuffer = new BYTE[kJobBufferReads * nRead];
    pItem->pIOBufferFront = pItem->pAllocBuffer;
    pItem->pIOBufferRear = pItem->pAllocBuffer + nRead;
    pItem->pImageBufferFront = pItem->pAllocBuffer + 2 * nRead;

    const DWORD L = DeviceLineSize(device);
    long long A = llApplicationPage;
    DbgPrintf(1, "AP buffer size=%lld", A);
    long long llSize;
    // A size already on the item wins over the page size and skips the cap below.
    if (pItem->dwAPBufferSize != 0) {
        llSize = pItem->dwAPBufferSize;
    } else {
        // The older build takes the whole page at once; the fallback below still applies.
        if (A >= kAPBufferCap && !qvlld::IsOlderBuild()) {
            DbgPrintf(1, "AP buffer size more than 50MB , need decrease.");
            // Rounds the cap down to whole device lines, so a delivery never ends inside one: with
            // L = 7650, 52428800 / 7650 is 6853 lines, or 52425450 bytes.
            A = kAPBufferCap / L * L;
            DbgPrintf(1, "Reallocate AP buffer size=%lld", A);
            pItem->dwAPBufferSize = static_cast<DWORD>(A);
            pItem->blAPBufferSizeFixed = 1;
        }
        llSize = A;
    }
    // nothrow, because failing here is not yet the end of the job: a buffer of about one read is
    // tried next.
    pItem->pAPBuffer = new (std::nothrow) BYTE[static_cast<size_t>(llSize)];
    if (!pItem->pAPBuffer) {
        const DWORD W = pItem->dwImageBufferSize;
        const DWORD dwAppHigh = application.ScanMode >> 24;
        const DWORD B = application.BytesPerLine;
        DWORD dwSize;
        if (dwAppHigh >= 1 && dwAppHigh <= 7) {
            dwSize = W;
        } else {
            if (B == 0) FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
            // Cuts one read down to whole application lines: W = 100000 and B = 2550 give 39
            // lines, 99450 bytes. The check above keeps a line size of 0 out of the division.
            dwSize = W / B * B;
            // Rounds down to a multiple of 16 bytes, so 99450 becomes 99440.
            if (pItem->pScanner->GetFeature(kFeatureJpegInsideDriver) && pItem->blDeviceJpeg) dwSize = dwSize / 16 * 16;
        }
        pItem->dwAPBufferSize = dwSize;
        DbgPrintf(1, "Allocate AP buffer fail!! , adjust AP read size = %d", static_cast<int>(dwSize));
        DbgPrintf(1, "AP buffer size=%d", static_cast<int>(dwSize));
        // Plain new this time: if even the reduced buffer cannot be had, std::bad_alloc ends the
        // start.
        pItem->pAPBuffer = new BYTE[dwSize];
        pItem->blAPBufferSizeFixed = 1;
    }
    // The trace shows only the low 32 bits of each address, to suit %x.
    DbgPrintf(1, "Alloc Buffer @ =%x ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pItem->pAllocBuffer)));
    DbgPrintf(1, "  IO  Buffer @ =%x / %x ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pItem->pIOBufferFront)),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(pItem->pIOBufferRear)));
    DbgPrintf(1, "Image Buffer @ =%x / %x ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pItem->pImageBufferFront)),
              0u);
    DbgPrintf(1, "  AP  Buffer @ =%x ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pItem->pAPBuffer)));
}

void StartThread(CScannerManagerScannerItem* pItem, QV_THREAD* phThread, QWORD* pdwId, void* (*pBody)(void*))
{
    // A null body is a JPEG thread that was not linked in, or a duplex mode StartThreads has no
    // thread for. Both failure paths zero the handle before they throw.
    if (!pBody) {
        *phThread = 0;
        FailStatus(-MOKU_SYSTEM_ERROR);
    }
    if (!CreateQvThread(phThread, pBody, pItem, pdwId, EndJobAfterThreadFailure)) {
        *phThread = 0;
        FailStatus(ThreadStartStatus());
    }
}

// Starts the threads the plan's bits call for, with the IO thread last. They all get the same
// item, so everything they read from it must be in place before this call.
void StartThreads(CScannerManagerScannerItem* pItem, BYTE bPlan)
{
    const bool blDecodeEncode = (bPlan & (kPlanJpegDecode | kPlanJpegEncode)) != 0;
    // Either JPEG bit brings up both the encode and the decode thread; with the direct JPEG bit
    // set, the encode thread is left out and only the decode thread runs.
    if (blDecodeEncode && !(bPlan & kPlanDirectJpeg))
        StartThread(pItem, &pItem->hJpegEncodeThread, &pItem->dwJpegEncodeThreadId, JpegEncodeThread);
    if (bPlan & kPlanImageProcess)
        StartThread(pItem, &pItem->hImageProcessThread, &pItem->dwImageProcessThreadId, ImageProcesingThread);
    if (blDecodeEncode || (bPlan & kPlanDirectJpeg))
        StartThread(pItem, &pItem->hJpegDecodeThread, &pItem->dwJpegDecodeThreadId, JpegDecodeThread);
    if (bPlan & kPlanIRUV) StartThread(pItem, &pItem->hDeIRUVThread, &pItem->dwDeIRUVThreadId, DeIRUVThread);
    if (bPlan & kPlanDeMux) {
        DbgPrintf(1, "Create DeMux thread");
        const DWORD dwMode = pItem->pScanner->GetDuplexMode();
        // A mode outside 1 to 3 passes a null body, which makes StartThread fail the start.
        StartThread(pItem, &pItem->hDeDuplexThread, &pItem->dwDeDuplexThreadId,
                    dwMode >= 1 && dwMode <= 3 ? DeDuplexThread : nullptr);
    }
    DbgPrintf(1, "Create IO thread");
    StartThread(pItem, &pItem->hIOThread, &pItem->dwIOThreadId, IOThread);
}

// Runs the whole start in dependency order: device and paper, parameters and flags, window, duplex
// mode, chains, plan, sizes, buffers, pipes, threads. Each step uses item fields set by those
// before it, and any failure leaves by exception to StartJob.
void RunStart(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    PrepareDevice(pItem);
    SCANPARAMETER_UNION application, device;
    pScanner->GetAPScanParameter(&application);
    CheckPaper(pItem, application.V200);
    if (!DoLightCheck(pItem)) FailStatus(pItem->lStatusCode);

    // Works out the device-side request; GetNewScanParameter must come after it, or the copy would
    // not reflect this job.
    pScanner->TransformScanParameter(pItem);
    pScanner->GetNewScanParameter(&device);
    const SCANPARAMETER_VER200& d = device.V200;
    const SCANPARAMETER_VER200& a = application.V200;
    TraceDeviceParameter(d);
    const DWORD dwHigh = d.ScanMode >> 24;
    if (IsJpegFormat(dwHigh)) GetJpegTables(pItem, d);
    SetJobFlags(pItem, d, a);
    SendWindow(pItem, device);
    SendHWProcess(pItem, d);
    if (!StartImprinterForJob(pItem)) FailIo();
    SetDuplexMode(pItem, d, a);

    // Stays 0 when the sides are not de-multiplexed, and is then passed on to the sizing as 0.
    JobSize deMuxUnit;
    if (pItem->blDeMuxDuplex) {
        BYTE blFlag = 0;
        DWORD dwUnit = 0;
        pScanner->GetDeMuxDuplexInformation(&blFlag, &dwUnit);
        deMuxUnit = DeMuxUnitBytes(blFlag == 1, dwUnit, d);
    }
    BuildChains(pItem);
    // On models with this feature the encoder is used only if no chain needs the decoder, and then
    // only when bit 1 of CtrlMode is set. It must be settled before the thread plan is computed.
    if (pScanner->GetFeature(kFeatureFitJpegPageToLines) && pItem->blDeviceJpeg)
        pItem->blJpegEncode = pItem->blJpegDecode ? 0 : ((d.CtrlMode & 0x2) ? 1 : 0);

    const PipeMemorySettings memory = ComputePipeMemorySettings(a, pItem->blDuplex);
    pItem->dwPipeMemoryUsageDivider = memory.dwDivider;
    pItem->llPipeDiskModeHardLimit = memory.llHardLimit;
    pItem->dwBatchScanPageRangeMin = memory.dwPageRangeMin;
    pItem->dwBatchScanPageRangeMax = memory.dwPageRangeMax;
    pItem->llBatchScanDisableThreshold = memory.llDisableThreshold;

    const BYTE bPlan = ComputeThreadPlan(pItem);
    pItem->bThreadPlan = bPlan;
    DbgPrintf(1, " - Thread plan number = %d", bPlan);
    // A plan without a pipe layout would start threads that have nowhere to write.
    if (!IsKnownThreadPlan(bPlan)) FailStatus(-MOKU_PARAMETER_CHECK_ERROR);

    TransferInput in;
    in.dwTransferSize = pScanner->GetTransferSize();
    in.dwLineBoundary = pScanner->GetLineBoundary();
    in.dwJpegBoundary = pScanner->GetJPEGSizeBoundary();
    in.deMuxUnit = deMuxUnit;
    in.dwDuplexMode = pScanner->GetDuplexMode();
    in.blDeviceJpeg = pItem->blDeviceJpeg;
    in.blDeMuxDuplex = pItem->blDeMuxDuplex;
    in.blDuplexMode3DoubleUnit = pScanner->GetFeature(kFeatureDuplexMode3DoubleUnit);
    PageSizes pages{};
    TransferSizes transfer;
    // Each check runs only if the one before passed, because it uses that one's result. After an
    // early refusal the trace below prints the later sizes with their initial 0.
    const char* szRefused = ComputePageSizes(d, a, pItem->blBatchScan, pItem->blContinuousScan, &pages);
    if (!szRefused) szRefused = ComputeTransferSizes(d, in, &transfer);
    if (!szRefused) szRefused = TransferPastTheSheet(d, in, pages.llDevicePage, transfer.transfer);
    if (szRefused) {
        DbgPrintf(1, "The job is refused: %s (demux unit %llu bytes, line bound %u, transfer %llu bytes, page %lld bytes)",
                  szRefused, static_cast<unsigned long long>(in.deMuxUnit.Value()),
                  static_cast<unsigned>(in.dwLineBoundary), static_cast<unsigned long long>(transfer.transfer.Value()),
                  pages.llDevicePage);
        FailStatus(-MOKU_PARAMETER_CHECK_ERROR);
    }
    // What passed the sheet's bounds fits a word: a unit pair is within the transfer.
    pItem->llDevicePageSize = pages.llDevicePage;
    pItem->dwDeMuxDuplexUnit = static_cast<DWORD>(in.deMuxUnit.Value());
    const DWORD dwTransfer = static_cast<DWORD>(transfer.transfer.Value());
    pItem->dwTransferSize = dwTransfer;
    pItem->dwImageBufferSize = static_cast<DWORD>(transfer.read.Value());

    const long long A = pages.llApplicationPage;
    const bool blOverLimit = A > kJobSizeLimit;
    if (blOverLimit) {
        // Past the limit, duplex that is neither interleaved nor continuous is refused; otherwise
        // a continuous or batch scan may go on, since its page size is not a real one to allocate.
        // A single oversized page ends as a failed allocation.
        const bool blAllowed = (pItem->blDuplex && !pItem->blDuplexInterleave && !pItem->blContinuousScan)
                                   ? false
                                   : (pItem->blContinuousScan || pItem->blBatchScan);
        if (!blAllowed) throw std::bad_alloc();
    }
    AllocateBuffers(pItem, d, a, blOverLimit ? 0 : A);

    PipeSizes sizes = ComputePipeSizes(pages.llDevicePage, A, dwTransfer, (d.CtrlMode & 0x1) != 0,
                                       pItem->blBatchScan, pItem->blDeMuxDuplex, memory);
    // Must come before CreatePlanPipes, which builds the pipes from these sizes.
    HoldTwoTransfers(&sizes, dwTransfer);
    CreatePlanPipes(pItem, bPlan, sizes);
    // In cache mode 1 CacheSize is a number of pages, which limits the front I/O pipe.
    if (a.CacheMode == 1) pItem->pFrontIOPipe->SetMaximumPageCount(a.CacheSize);
    // Puts the reading side back to its starting state, for continuous scans only. It comes after
    // CreatePlanPipes because it copies the item's read pipe pointers.
    if (pItem->blContinuousScan) {
        DbgPrintf(1, "Continuous scan reset variables");
        pItem->dwReadStage = 3;
        pItem->dwReadCurPacketType = 3;
        pItem->blReadEOP = 0;
        pItem->bReadADFStatus = pItem->bADFStatus;
        pItem->dwReadSkipSize = 0;
        pItem->dwReadFillerSize = 0;
        pItem->blReadMessagePending = 0;
        pItem->lReadMessage = 0;
        pItem->blReadShortData = 0;
        pItem->pReadPipeFront = pItem->pFrontReadPipe;
        pItem->pReadPipeRear = pItem->pRearReadPipe;
        pItem->blCancel = 0;
    }
    pItem->lThreadFailure = 0;
    DbgPrintf(1, "Reset background event");
    {
        QvLock lock(&pItem->mtxBackground);
        if (lock.Held()) {
            pItem->blBackgroundReady = 0;
            pItem->blBackgroundRequest = 0;
        }
    }
    // Has to stay last: from here on the threads share the item with this one.
    StartThreads(pItem, bPlan);
}

}  // namespace

// Returns 1 only when the device reports the lamp as on; otherwise 0 with the reason in
// lStatusCode. State 0 means off, and a value other than 0 or 1 is reported as warming up.
int DoLightCheck(CScannerManagerScannerItem* item)
{
    IoObject* pIo = item->pIoObject;
    BYTE lamp[5] = {};
    if (!pIo->Read(lamp, sizeof lamp, kDataTypeLamp)) {
        item->lStatusCode = pIo->GetStatus();
        return 0;
    }
    if (lamp[4] == 1) return 1;
    if (lamp[4] != 0) {
        item->lStatusCode = -MOKU_SCANNER_WARM_UP;
        return 0;
    }
    const InquiryView inquiry(item->pScanner->InquiryBytes(), item->pScanner->InquiryLength());
    // The lamp is switched on where the device has a command for it, but the call still ends with
    // QV_STATUS_LAMP_OFF: this start fails, and a later one finds out whether the lamp has come
    // on.
    if (Has(inquiry, kInquiryLampOnCommand)) {
        const BYTE on[5] = {0, 0, 1, 5, 1};
        if (!pIo->Send(on, sizeof on, kDataTypeLamp)) {
            item->lStatusCode = pIo->GetStatus();
            return 0;
        }
    }
    item->lStatusCode = QV_STATUS_LAMP_OFF;
    return 0;
}

// Runs the start and turns its exceptions into a status on the item: 1 when the job runs, 0 with
// lStatusCode set when it does not. A job already started returns 1 at once without touching the
// device. Only StartFailure and std::bad_alloc are caught here.
int StartJob(CScannerManagerScannerItem* item)
{
    DbgPrintf(1, "=>StartJob()");
    if (item->blJobStarted) {
        item->blScanning = item->blJobStarted;
        return 1;
    }
    bool blStarted = false;
    try {
        RunStart(item);
        blStarted = true;
    } catch (const StartFailure& f) {
        if (f.kind == StartFailure::kIo) {
            // An exchange that failed without a status must not read as success.
            const long lStatus = item->pIoObject->GetStatus();
            item->lStatusCode = lStatus != 0 ? lStatus : -MOKU_SYSTEM_ERROR;
            DbgPrintf(1, "IO error!");
        } else {
            item->lStatusCode = f.lStatus != 0 ? f.lStatus : -MOKU_SYSTEM_ERROR;
            DbgPrintf(1, "Get error code=%d", static_cast<int>(item->lStatusCode));
        }
    } catch (const std::bad_alloc& e) {
        item->lStatusCode = -MOKU_ALLOCATE_MEMORY_FAILED;
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        // Compares only the first nine characters, so text after DISK_FULL does not matter. It
        // adds a trace line and leaves the status as it is.
        if (std::strncmp(e.what(), "DISK_FULL", 9) == 0) DbgPrintf(1, "Maybe Disk full for allocation");
    }
    if (!blStarted) {
        item->blJobStarted = item->blScanning = 0;
        DbgPrintf(1, "<=StartJob() ret=%d", 0);
        return 0;
    }
    item->blJobStarted = item->blScanning = 1;
    DbgPrintf(1, "<=StartJob() ret=%d", 1);
    return 1;
}
