// The I/O thread's job cycle: job set-up, the sheets with their reserve, release and
// feeder check, the page-mode wait between sheets, the closing packets and the
// exception path that still ends the job in the pipes.
#include "driver/pipeline/io_thread/io_thread.h"

#include <cstring>
#include <new>

#include "driver/api/job_context.h"
#include "driver/api/page_mode_event.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scan_format.h"
#include "driver/device/models/window_descriptor.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/calibration/calibration.h"
#include "driver/pipeline/io_thread/io_job.h"
#include "driver/job/background_capture.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/splitters/packet_stream.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

// These four codes go to Send and Read as the data type, naming which record is exchanged with the
// device.
constexpr WORD kDataTypeFineTuneBottomRight = 0x95;
constexpr WORD kDataTypeFineTuneTopLeft = 0x96;
constexpr WORD kDataTypeHWImageProcRecord = 0x8B;
constexpr WORD kDataTypeImageInformation = 0x43;
// 132 bytes are 4 header bytes, the 64-byte Y table at offset 4 and the 64-byte C table at offset
// 68.
constexpr DWORD kHWImageProcRecordSize = 132;

// Builds the level-3 dump name from device name, side and page number: device name ABC, front
// side, page 2 of a format 8 job gives ABC-IORawFront002_IRUV.raw. Even pages of formats 8 to 10
// get the suffix, matching the pages SheetSetUpAndReserve gives a different image format.
std::string RawDumpName(const IoJob& job, bool blRear)
{
    const bool blIRUV = job.dwFormat >= 8 && job.dwFormat <= 10 && job.dwPageCounter % 2 == 0;
    char name[300];
    std::snprintf(name, sizeof name, blIRUV ? "%s-IORaw%s%03d_IRUV.raw" : "%s-IORaw%s%03d.raw", job.dumpName.c_str(),
                  blRear ? "Rear" : "Front", static_cast<int>(job.dwPageCounter));
    return name;
}

// Fine-tune record: flag word, amount A, amount B, each big-endian after the header.
void BuildFineTune(const IoJob& job, WORD wA, WORD wB, BYTE* pRecord)
{
    // The clearing matters beyond the header: an amount whose overscan the inquiry data does not
    // report is not written below and so goes out as zero.
    std::memset(pRecord, 0, 10);
    pRecord[2] = 1;
    pRecord[3] = 10;
    const InquiryView inquiry = job.Inquiry();
    WORD wFlags = 0;
    if (Has(inquiry, kInquiryHeadTailOverscan)) {
        // The amount is a top bit plus a 15-bit magnitude, not two's complement: 0x8005 is sent as
        // 0x0005 with flag 0x01 set. A caller passing -5 as 0xFFFB would send 0x7FFB instead.
        PutBigEndian16(pRecord + 6, wA & 0x7FFF);
        if (wA & 0x8000) wFlags |= 0x01;
    }
    if (Has(inquiry, kInquiryLeftRightOverscan)) {
        PutBigEndian16(pRecord + 8, wB & 0x7FFF);
        if ((wA ^ wB) & 0x8000) wFlags |= 0x02;
    }
    PutBigEndian16(pRecord + 4, wFlags);
}

// Sends two records, bottom/right first and then top/left, with the lengthwise value as amount A
// and the crosswise one as B. The caller passes its own stage, so that a failure is thrown as job
// set-up or sheet set-up as fits.
void SendFineTune(IoJob& job, IOThreadStage stage)
{
    const SCANPARAMETER_VER200& p = job.device;
    BYTE record[10];
    BuildFineTune(job, p.TuneScanLengthBottom, p.TuneScanLengthRight, record);
    if (!job.pIo->Send(record, sizeof record, kDataTypeFineTuneBottomRight)) throw stage;
    BuildFineTune(job, p.TuneScanLengthTop, p.TuneScanLengthLeft, record);
    if (!job.pIo->Send(record, sizeof record, kDataTypeFineTuneTopLeft)) throw stage;
}

// Needs a feeder and a non-zero line count. A JPEG format rules the background out only when the
// scanner also has kFeatureJpegInsideDriver. JobSetUp asks this twice, once for each way of
// getting the background.
bool BackgroundWanted(const IoJob& job)
{
    const bool blDeviceJpeg = IsJpegFormat(job.dwFormat);
    return job.blFeeder && job.device.byBackgroundLines != 0 && (!job.Feature(kFeatureJpegInsideDriver) || !blDeviceJpeg);
}

// Runs once, before the first sheet. The background comes by one of two routes, chosen by
// kFeatureScanBackground: scanned here before calibration, or read after the gamma table is sent.
// A failing step that is checked throws IOSTAGE_JOB_SETUP, which RunJobToItsEnd turns into closing
// packets.
void JobSetUp(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    if (BackgroundWanted(job) && job.Feature(kFeatureScanBackground)) {
        DbgPrintf(1, "IOThread: ScanBackground");
        ScanBackgroundToBuffer(pItem);
    }
    if (job.blFeeder && WantsFineTune(job.Inquiry())) SendFineTune(job, IOSTAGE_JOB_SETUP);
    if (IsJpegFormat(job.dwFormat)) {
        BYTE record[kHWImageProcRecordSize] = {};
        // With compression 0x84 the driver's own quantisation tables are sent to the device;
        // otherwise the device's tables are read into the same record. Either way the tables then
        // start at offset 4, so the copy below serves both cases.
        if (job.device.Compression == 0x84) {
            record[2] = 1;
            record[3] = 0x84;
            std::memcpy(record + 4, pItem->bDQT_Y, 64);
            std::memcpy(record + 68, pItem->bDQT_C, 64);
            if (!pIo->Send(record, sizeof record, kDataTypeHWImageProcRecord)) throw IOSTAGE_JOB_SETUP;
        } else if (!pIo->Read(record, sizeof record, kDataTypeHWImageProcRecord)) {
            throw IOSTAGE_JOB_SETUP;
        }
        // WritePageEnd puts these tables into the page information of each page it closes, so they
        // have to be in place before the first sheet is read.
        std::memcpy(pItem->bIOQuantTables, record + 4, sizeof pItem->bIOQuantTables);
    }
    if (!job.Feature(kFeatureNeverCalibrate) && !DoCalibration(pItem, nullptr)) throw IOSTAGE_JOB_SETUP;
    if ((job.dwFormat == 1 || job.dwFormat == 2 || job.Feature(kFeatureYccMatrixAlways)) && !DoSendYCCMatrix(pItem))
        throw IOSTAGE_JOB_SETUP;
    DbgPrintf(1, "IOThread:Send Gamma");
    if (!DoSendGammaTable(pItem)) throw IOSTAGE_JOB_SETUP;
    if (BackgroundWanted(job) && !job.Feature(kFeatureScanBackground)) {
        DbgPrintf(1, "IOThread: ReadBackground");
        // A read the device fails ends the job with its status, as in every other set-up step.
        if (!GetBackgroundToBuffer(pItem)) throw IOSTAGE_JOB_SETUP;
    }
    if (job.blFeeder) {
        DbgPrintf(1, "IOThread: Counting Padding Values");
        CountingPaddingValues(pItem);
    }
}

// The release-unit packet that ends the job, to the front pipe (and the rear one in
// the EOF and ZA310 styles).
void WriteToSides(IoJob& job, const CExtPipe_PacketHeader& h, bool blPageBoundary)
{
    // Writes one header without payload to each pipe that carries packets of its own. In the
    // kBothBuffers style the rear pipe is left out on purpose, because its bytes follow the front
    // pipe's headers and a header there would be taken for image data.
    CScannerManagerScannerItem* pItem = job.pItem;
    CExtPipe* pipes[2] = {pItem->pFrontIOPipe, nullptr};
    if ((job.style == SheetStyle::kEOF || job.style == SheetStyle::kZA310) && pItem->pRearIOPipe)
        pipes[1] = pItem->pRearIOPipe;
    for (CExtPipe* pPipe : pipes) {
        if (!pPipe) continue;
        WriteIoPacket(job, pPipe, h, nullptr);
        // Only an end-of-page packet counts as a page; release, status and job-finished packets
        // must leave the page count alone.
        if (blPageBoundary) pPipe->IncreasePageCount();
    }
}

// Page-mode check between sheets. False: the job was cancelled while waiting and has
// been ended in the pipes. Every model waits, with or without the page-mode feature: a
// thread that read on would take a sheet from the feeder that no page asked for.
bool PageModeCheck(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    const WORD wMethod = job.device.ScanMethod;
    const bool blFeederScan = wMethod == 1 || wMethod == 5 || wMethod == 4;
    // The counter is odd after a front page in the separate-pages style. Its rear page belongs to
    // the same sheet, so the thread goes on to it without waiting for another page request.
    const bool blFrontOfPair = job.style == SheetStyle::kSeparatePages && job.dwPageCounter % 2 == 1;
    if (!pItem->blPageModeWait || !blFeederScan || blFrontOfPair) {
        // A check that finds the flag clear passes at once and sets it, so the next check waits. A
        // job that starts with the flag at 0 therefore reads its first sheet straight away and
        // waits before the second.
        pItem->blPageModeWait = 1;
        return true;
    }
    DbgPrintf(1, "IOTHREAD: waiting for StartScan");
    WaitForPageStart(pItem);
    // The wait can end for a cancel or for the lack of further pages as well as for a new page, so
    // both flags are looked at after it.
    if (!ReadCancelFlag(pItem) && !pItem->blNoMorePages) return true;
    DbgPrintf(1, "IOTHREAD: Do End Job , Reason=(User/IoError) Cancel");
    // No sheet is open here: the previous one, if any, got its closing packets in EndOfSheet. One
    // job-finished packet is therefore enough to end the stream.
    WriteToSides(job, JobFinishedPacket(), false);
    return false;
}

// Called for each page except the rear page of a separate-pages pair, which goes straight from the
// front page to its own read.
void SheetSetUpAndReserve(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    const InquiryView inquiry = job.Inquiry();
    job.stage = IOSTAGE_SHEET_SETUP;
    // Job set-up has already dealt with gamma and calibration for the first page. From then on a
    // step is repeated only where the inquiry data does not say that the device keeps the setting
    // between sheets.
    if (job.dwPageCounter >= 2) {
        if (!Has(inquiry, kInquiryKeepsWindow)) {
            BYTE window[kWindowDescriptorSize] = {};
            job.pScanner->GetWindowDescriptor(pItem, window);
            if (job.Feature(kFeatureIrUvChannel) && job.dwFormat >= 8 && job.dwFormat <= 10) {
                DWORD w = GetBigEndian32(window + kWindowImageFormat);
                // Even pages get a fixed image format; odd pages keep the descriptor's value with
                // two bits added. The descriptor is fetched afresh for each sheet, so the change
                // for one page does not carry over to the next.
                w = job.dwPageCounter % 2 == 0 ? 0x02000400u : (w | 0x03000000u);
                PutBigEndian32(window + kWindowImageFormat, w);
            }
            DbgPrintf(1, "Dump Window Descriptor");
            DbgDump(1, window, sizeof window);
            DbgPrintf(1, "IOThread:Set Window");
            if (!pIo->SetWindow(window, sizeof window)) throw IOSTAGE_SHEET_SETUP;
            SendFineTune(job, IOSTAGE_SHEET_SETUP);
        }
        if (!Has(inquiry, kInquiryKeepsGamma)) {
            DbgPrintf(1, "IOThread:Send Gamma");
            if (!DoSendGammaTable(pItem)) throw IOSTAGE_SHEET_SETUP;
        }
        // Calibration is repeated only when the window was sent again above, and
        // kFeatureNeverCalibrate overrides kFeatureContinuousRecalibrate.
        if (job.Feature(kFeatureContinuousRecalibrate) && !job.Feature(kFeatureNeverCalibrate) && !Has(inquiry, kInquiryKeepsWindow) &&
            !DoCalibration(pItem, nullptr))
            throw IOSTAGE_SHEET_SETUP;
    }
    if (job.blReadMode) {
        DbgPrintf(1, "IOThread: Reserve Unit(3)");
        if (!pIo->ReserveUnit(3)) throw IOSTAGE_SHEET_SETUP;
        // The exception path reads the image information a read-back without call-back needs.
        if (pItem->blReadNoCallBack) throw IOSTAGE_SHEET_SETUP;
    } else {
        DbgPrintf(1, "IOThread: Reserve Unit(0)");
        if (!pIo->ReserveUnit(0)) throw IOSTAGE_SHEET_SETUP;
    }
}

// kEOS and kMediaCheck leave the job open. When a later step in EndOfSheet ends the job after all,
// it replaces them first, so their texts do not reach the log line, which is written only for a
// job that ends.
enum class EndReason { kNone, kEOS, kNotADF, kMultiFeed, kError, kCancel, kMaxCount, kMediaCheck, kContinuousEnd,
                       kNoPaper };

const char* ReasonText(EndReason r)
{
    switch (r) {
    case EndReason::kEOS: return "EOS scan next without media check";
    case EndReason::kNotADF: return "Not ADF mode";
    case EndReason::kMultiFeed: return "Stop for Multi feed";
    case EndReason::kError: return "Have Error (After Release/MediaCheck)";
    case EndReason::kCancel: return "(User/IoError) Cancel";
    case EndReason::kMaxCount: return "till max scan count";
    case EndReason::kMediaCheck: return "?";
    case EndReason::kContinuousEnd: return "Continuous scan end job";
    case EndReason::kNoPaper: return "No paper in ADF";
    case EndReason::kNone: break;
    }
    return "";
}

// A multifeed or skew that a release or media check reported. True when it counts as
// good (the job reports it as a message).
bool TakeWarning(IoJob& job, long lStatus, bool* pblMultiFeedError, bool* pblSkewError, const char* szMultiFeed,
                 const char* szSkew)
{
    // Only multifeed and skew are handled; another status returns false with both flags untouched,
    // and the caller treats it as a plain error. An accepted warning waits in lIOPendingMessage
    // for the sheet's release packet. There is one slot: a multifeed from the release followed by
    // a skew from the media check leaves only the skew.
    CScannerManagerScannerItem* pItem = job.pItem;
    if (lStatus == -MOKU_MULTI_FEED) {
        DbgPrintf(1, "%s", szMultiFeed);
        if (pItem->blMultiFeedContinue) {
            pItem->lIOPendingMessage = -MOKU_MULTI_FEED;
            DbgPrintf(1, "IOThread: set multi feed message");
            return true;
        }
        DbgPrintf(1, "IOThread: treat multi feed as error");
        *pblMultiFeedError = true;
        // Besides the caller's error flag, the sheet itself is marked, because the choice of the
        // release packet's status looks at both.
        job.blMultiFeed = true;
        return false;
    }
    if (lStatus == -MOKU_SKEW_ERROR) {
        DbgPrintf(1, "%s", szSkew);
        if (pItem->blSkewDetect) {
            pItem->lIOPendingMessage = -MOKU_SKEW_ERROR;
            DbgPrintf(1, "IOThread: set skew message");
            return true;
        }
        DbgPrintf(1, "IOThread: treat skew as error");
        *pblSkewError = true;
        return false;
    }
    return false;
}

// End of a sheet: reason, release, feeder check and closing packets. True: the job ends.
bool EndOfSheet(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    // Read once, so that the end reason and the link byte of the release are decided on the same
    // cancel state even if the flag changes meanwhile.
    const bool blCancel = ReadCancelFlag(pItem);
    const bool blFrontOfPair = job.style == SheetStyle::kSeparatePages && job.dwPageCounter % 2 == 1;

    // The first match wins, so the order ranks the reasons: a multifeed that also spoiled the read
    // is logged as a multifeed, not as an error. The reason is only for the log; blEnds decides
    // whether another sheet follows.
    EndReason reason;
    bool blEnds = true;
    if (job.blEOS) {
        reason = EndReason::kEOS;
        blEnds = false;
    } else if (!job.blFeeder) {
        reason = EndReason::kNotADF;
    } else if (job.blMultiFeed && !pItem->blMultiFeedContinue) {
        reason = EndReason::kMultiFeed;
    } else if (!job.blReadGood) {
        reason = EndReason::kError;
    } else if (blCancel || job.blUserCancel) {
        reason = EndReason::kCancel;
    } else if (job.dwMaxScanCount != 0 && job.dwPageCounter == job.dwMaxScanCount) {
        // For styles that count per sheet the limit was halved in PrepareIoJob, so both sides of
        // this comparison are in the same unit.
        reason = EndReason::kMaxCount;
    } else if (!job.blContinuous) {
        reason = EndReason::kMediaCheck;
        blEnds = false;
    } else {
        reason = EndReason::kContinuousEnd;
    }

    // Release.
    bool blError = false, blMultiFeedError = false, blSkewError = false;
    // Starts as the status of the read; a failing release or media check below replaces it with
    // its own.
    long lErrorStatus = job.lDeviceStatus;
    // In duplex mode 5 the unit stays reserved between the front and rear page, and the release
    // after the rear page covers both. If the job ends at the front page no rear page will come,
    // so the release is done here.
    const bool blSkipRelease = job.dwDuplexMode == 5 && job.style == SheetStyle::kSeparatePages && blFrontOfPair && !blEnds;
    if (!blSkipRelease) {
        BYTE bLink = 0;
        if (job.blReadMode) bLink = 3;
        else if (job.Feature(kFeatureReleaseCarriesLink)) bLink = (blCancel || job.blHWCancel) ? 1 : 0;
        DbgPrintf(1, "IOThread: Release unit Control link = %d", bLink);
        if (!pIo->ReleaseUnit(bLink)) {
            const long lStatus = pIo->GetStatus();
            if (!TakeWarning(job, lStatus, &blMultiFeedError, &blSkewError, "IOThread: Get multi feed in Release unit",
                             "IOThread: Get skew in Release unit")) {
                blError = true;
                lErrorStatus = lStatus;
            }
        }
    }

    // Feeder status and media check.
    bool blMediaCheck = job.Feature(kFeatureMediaCheckEachPage) || reason == EndReason::kMediaCheck;
    if (blFrontOfPair) {
        blMediaCheck = false;
    } else if (job.blEOS) {
        // The value 1 has the paper bit set, so the no-paper test further down lets the job
        // continue without asking the device.
        pItem->bIOADFStatus = 1;
        blMediaCheck = false;
    } else {
        // Zero stands until a media check fills it in. An open job that reaches this branch always
        // has that check ahead of it, so the zero stays only on a job that is ending or whose
        // check failed.
        pItem->bIOADFStatus = 0;
    }
    if (blMediaCheck) {
        BYTE bMedia[5] = {};
        if (pIo->MediaCheck(bMedia, 5, 0)) {
            pItem->bIOADFStatus = bMedia[4];
        } else {
            DbgPrintf(1, "IOThread: Get error in Media Check");
            const long lStatus = pIo->GetStatus();
            if (lStatus == -MOKU_READ_ABORT) {
                DbgPrintf(1, "IOThread: *user press HW cancel");
                if (!blEnds) reason = EndReason::kCancel;
                blEnds = true;
                // The release carries the cancel, or the job would end as an empty feeder.
                blError = true;
                lErrorStatus = lStatus;
            } else if (TakeWarning(job, lStatus, &blMultiFeedError, &blSkewError, "IOThread: Get multi feed in Media Check",
                                   "IOThread: Get skew in Media Check")) {
                // The answer still tells the feeder: a reported warning must not read as
                // an empty feeder and end the job with sheets left.
                pItem->bIOADFStatus = bMedia[4];
            } else {
                blError = true;
                lErrorStatus = lStatus;
            }
        }
    }
    // An error found after the read ends a job that was to continue. If the job was ending
    // already, the earlier reason is kept for the log.
    if (blError || blMultiFeedError || blSkewError) {
        if (!blEnds) reason = EndReason::kError;
        blEnds = true;
    }
    // Bit 0 of the feeder status means that another sheet is waiting. The front page of a pair is
    // exempt, since its rear page needs no new sheet.
    if (!blEnds && !blFrontOfPair && !(pItem->bIOADFStatus & 1)) {
        reason = EndReason::kNoPaper;
        blEnds = true;
        MarkIOThreadEnded(pItem);
    }
    if (blEnds) DbgPrintf(1, "IOTHREAD: Do End Job , Reason=%s", ReasonText(reason));

    // Closing packets.
    if (job.blUserCancel && !job.blIOError) {
        // A cancel without an I/O error is announced by an empty image packet carrying the abort
        // status, ahead of the page and release packets.
        CExtPipe_PacketHeader h = IoPacket(job, PIPE_PACKET_IMAGE);
        h.lStatusLong = -MOKU_READ_ABORT;
        h.blJobFinished = blEnds ? 1 : 0;
        WriteToSides(job, h, false);
    }
    // If the read did not reach the end of the page, the boundary is written here, so the page is
    // still closed and counted before the release packet.
    if (!job.blEOP) WriteToSides(job, IoPacket(job, PIPE_PACKET_EOP), true);
    CExtPipe_PacketHeader release = IoPacket(job, PIPE_PACKET_RELEASE);
    release.blJobFinished = blEnds ? 1 : 0;
    // A warning that TakeWarning accepted leaves this true: it travels as a message, not as a
    // status.
    const bool blGood = job.blReadGood && !blError && !blMultiFeedError && !blSkewError;
    // A pending message goes before the sheet's own multifeed flag and is cleared once taken, so
    // it is reported with one sheet only.
    if (pItem->lIOPendingMessage != 0) {
        release.lMessageStatusLong = static_cast<int32_t>(pItem->lIOPendingMessage);
        pItem->lIOPendingMessage = 0;
    } else if (blGood && job.blMultiFeed && pItem->blMultiFeedContinue) {
        release.lMessageStatusLong = -MOKU_MULTI_FEED;
    }
    if (!blGood) {
        // A multifeed outranks a skew, and a skew outranks the device status. After a failed
        // release that reported an unaccepted skew, for example, the packet carries
        // -MOKU_SKEW_ERROR.
        if (blMultiFeedError || (job.blMultiFeed && !job.blReadGood)) release.lStatusLong = -MOKU_MULTI_FEED;
        else if (blSkewError) release.lStatusLong = -MOKU_SKEW_ERROR;
        else release.lStatusLong = static_cast<int32_t>(lErrorStatus);
    } else if (job.blMultiFeed && !pItem->blMultiFeedContinue) {
        // A multifeed forwarded to the release unit ends the data there.
        release.lStatusLong = -MOKU_MULTI_FEED;
    }
    WriteToSides(job, release, false);
    return blEnds;
}

// Exception path: release, image information in read mode, closing packets.
void EndAfterException(IoJob& job, IOThreadStage stage)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    IoObject* pIo = job.pIo;
    DbgPrintf(1, "IOTHREAD: Get Exception stage %d", static_cast<int>(stage));
    DbgPrintf(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    // Taken before the releases below, so that the packets report the failure itself whatever
    // those commands do to the status.
    const long lStatus = pIo->GetStatus();
    pIo->ReleaseUnit(0);
    if (job.blReadMode) {
        pIo->ReleaseUnit(3);
        BYTE info[36] = {};
        // A failed read leaves the zeroed record: the closing packets follow regardless.
        pIo->Read(info, sizeof info, kDataTypeImageInformation);
        // The fields are big-endian and unevenly placed: the 16-bit value at offset 16 puts the
        // two that follow at 18 and 22, so the record cannot be laid over a structure of aligned
        // DWORDs.
        pItem->dwImageWidth = GetBigEndian32(info + 4);
        pItem->dwImageHeight = GetBigEndian32(info + 8);
        pItem->dwImageSize = GetBigEndian32(info + 12);
        pItem->wImageJPEGDRI = GetBigEndian16(info + 16);
        pItem->dwImageBytesPerLine = GetBigEndian32(info + 18);
        pItem->dwImageScanMode = GetBigEndian32(info + 22);
    }
    CExtPipe_PacketHeader h = IoPacket(job, PIPE_PACKET_IMAGE);
    // A step that failed without a device status must not read as success downstream.
    h.lStatusLong = static_cast<int32_t>(job.blUserCancel ? -MOKU_READ_ABORT : lStatus != 0 ? lStatus : -MOKU_SYSTEM_ERROR);
    // The order is that of an ordinary sheet: status, end of page with its count, then the release
    // that finishes the job. The loops reading the pipes run until that last packet, so it must go
    // out on this path too.
    WriteToSides(job, h, false);
    WriteToSides(job, IoPacket(job, PIPE_PACKET_EOP), true);
    CExtPipe_PacketHeader end = IoPacket(job, PIPE_PACKET_RELEASE);
    end.blJobFinished = 1;
    WriteToSides(job, end, false);
    // Done for failures at any stage, including those before the background was read.
    SetBackgroundReady(pItem);
}

// Repeats reserve, read and release until EndOfSheet or a cancelled wait ends the job. A failing
// step leaves by exception instead. Bit 0 of CtrlMode turns on the page-mode check, before the
// first sheet and between sheets.
void RunJob(IoJob& job)
{
    CScannerManagerScannerItem* pItem = job.pItem;
    JobSetUp(job);
    if ((job.device.CtrlMode & 0x1) && !PageModeCheck(job)) return;
    for (;;) {
        // Raised before the read, so the first page is 1. In the separate-pages style odd numbers
        // are front pages and even ones rear pages, and the tests on this counter depend on that.
        ++job.dwPageCounter;
        if (gdwDebugLevel >= 3) {
            // The dumps are appended to piece by piece, so files left by an earlier job under the
            // same name have to go before the page starts.
            DeleteDebugRawFile(RawDumpName(job, false).c_str());
            DeleteDebugRawFile(RawDumpName(job, true).c_str());
        }
        DbgPrintf(1, "IOThread: Wait Pipe");
        // Waiting before the sheet is set up lets a slow reader hold back the next sheet rather
        // than let the pipe keep growing.
        if (pItem->pFrontIOPipe->IsHighUsage()) pItem->pFrontIOPipe->WaitToLowUsage();
        if (!job.IsRearPageOfSeparatePages()) SheetSetUpAndReserve(job);
        if (job.blNoCut) {
            // The real size is not known beforehand, so a placeholder stands in and the read has
            // to stop at the device's end marks.
            job.llRemaining = kUnknownPageSize;
        } else if (job.IsRearPageOfSeparatePages()) {
            job.llRemaining = job.llFrontPage;
        } else {
            job.llRemaining = pItem->llDevicePageSize;
            job.dwLastFiller = job.dwSheetFiller;
            job.llPieceStream = job.llSideBefore = 0;
            // One stream carries both sides plus the filler after the front side. With 1000 bytes
            // a side and a filler of 200, the sheet is read to 2200 bytes.
            if (job.style == SheetStyle::kInterleaved) job.llRemaining = 2 * job.llRemaining + job.dwLastFiller;
        }
        ReadSheet(job);
        // Kept for the rear page, whose read is cut to what the front page really delivered rather
        // than to the calculated size.
        if (job.style == SheetStyle::kSeparatePages && !job.IsRearPageOfSeparatePages()) job.llFrontPage = job.llDelivered;
        if (EndOfSheet(job)) return;
        // The stage matters only for exceptions that do not carry one of their own, such as
        // exhausted memory: RunJobToItsEnd logs this value for them.
        job.stage = IOSTAGE_RELEASE;
        if ((job.device.CtrlMode & 0x1) && !PageModeCheck(job)) return;
    }
}

}  // namespace

CExtPipe_PacketHeader IoPacket(const IoJob& job, DWORD dwType)
{
    // The feeder status is taken at the moment of the call, so EndOfSheet has to update
    // bIOADFStatus before it builds the closing packets.
    return MakePacketHeader(dwType, job.pItem->bIOADFStatus);
}

namespace {

void DumpIoPayload(IoJob& job, CExtPipe* pPipe, const CExtPipe_PacketHeader& header, const BYTE* pPayload)
{
    // A pipe other than the front one counts as the rear side. Headers and empty packets are left
    // out, so the file holds nothing but image bytes.
    if (gdwDebugLevel >= 3 && header.dwType == PIPE_PACKET_IMAGE && pPayload && header.dwSize)
        AppendDebugRawFile(RawDumpName(job, pPipe != job.pItem->pFrontIOPipe).c_str(), pPayload, header.dwSize);
}

}  // namespace

void WriteIoPacket(IoJob& job, CExtPipe* pPipe, const CExtPipe_PacketHeader& header, const BYTE* pPayload)
{
    WritePacket(pPipe, header, pPayload);
    DumpIoPayload(job, pPipe, header, pPayload);
}

void CommitIoPacket(IoJob& job, CExtPipe* pPipe, const CExtPipe_PacketHeader& header, BYTE* pRoom)
{
    std::memcpy(pRoom, &header, kPacketHeaderSize);
    // The dump reads the room before the commit, because afterwards the bytes belong to the pipe's
    // reader.
    DumpIoPayload(job, pPipe, header, pRoom + kPacketHeaderSize);
    // The header's dwSize decides how much payload is handed over, so it must be the number of
    // bytes really read into the room.
    pPipe->CommitWrite(kPacketHeaderSize + header.dwSize);
}

void WritePageEnd(IoJob& job, CExtPipe* pPipe, DWORD dwBoundaryType, int32_t lMessage)
{
    IoObject* pIo = job.pIo;
    PageInformation info;
    info.dwWidth = pIo->dwImageWidth;
    info.dwHeight = pIo->dwImageHeight;
    info.dwSize = pIo->dwImageSize;
    info.wJPEGDRI = pIo->wImageJPEGDRI;
    info.dwBytesPerLine = pIo->dwImageBytesPerLine;
    info.dwScanMode = pIo->dwImageScanMode;
    std::memcpy(info.bTables, job.pItem->bIOQuantTables, sizeof info.bTables);
    BYTE payload[kPageInfoSize];
    EncodePageInformation(info, payload);
    CExtPipe_PacketHeader h = IoPacket(job, PIPE_PACKET_PAGE_INFO);
    h.dwSize = kPageInfoSize;
    WritePacket(pPipe, h, payload);
    CExtPipe_PacketHeader boundary = IoPacket(job, dwBoundaryType);
    boundary.lMessageStatusLong = lMessage;
    WritePacket(pPipe, boundary, nullptr);
    // The count rises after both packets are in the pipe, so a reader that sees the new count
    // finds the complete page end there.
    pPipe->IncreasePageCount();
}

// Fills in the fields one by one from the item and the scanner. The style is settled before the
// transfer settings because these depend on it.
void PrepareIoJob(IoJob* pJob, CScannerManagerScannerItem* pItem)
{
    IoJob& job = *pJob;
    job.pItem = pItem;
    job.pIo = pItem->pIoObject;
    job.pScanner = pItem->pScanner;
    SCANPARAMETER_UNION device;
    job.pScanner->GetNewScanParameter(&device);
    job.device = device.V200;
    std::memcpy(job.bInquiry, job.pScanner->InquiryBytes(), kInquiryDataSize);
    job.dwInquiryLength = job.pScanner->InquiryLength();
    // Whole bytes only: 2480 pixels at 24 bits give 7440 bytes, at 1 bit 310. A width whose bits
    // do not fill the last byte is rounded down.
    job.dwBytesPerLine = job.device.PixelNum * job.device.BitsPerPixel / 8;
    job.dwFormat = job.device.ScanMode >> 24;
    const WORD wMethod = job.device.ScanMethod;
    job.blFeeder = wMethod == 1 || wMethod == 4 || wMethod == 5;
    job.dwDuplexMode = wMethod == 4 ? job.pScanner->GetDuplexMode() : 0;
    job.style = SheetStyle::kSimplex;
    job.blPagePerSheet = false;
    if (wMethod == 5) {
        job.style = SheetStyle::kRearOnly;
    } else if (wMethod == 4) {
        const DWORD m = job.dwDuplexMode;
        job.blPagePerSheet = !(m == 4 || m == 5);
        if (m == 0 || m > 7) job.style = SheetStyle::kBothBuffers;
        else if (m <= 3) job.style = SheetStyle::kInterleaved;
        else if (m <= 5) job.style = SheetStyle::kSeparatePages;
        else if (m == 6) job.style = SheetStyle::kEOF;
        else job.style = SheetStyle::kZA310;
    }
    job.blContinuous = pItem->blContinuousScan != 0;
    job.blReadMode = pItem->blReadMode != 0;
    job.blForwardMultiFeed = !job.blContinuous && job.Feature(kFeatureForwardMultiFeed);
    job.dwMaxScanCount = job.device.JobPages;
    // The limit arrives in pages but these styles count sheets, so it is halved and rounded up: 5
    // pages become 3 sheets. Zero stays zero, meaning no limit.
    if (job.blPagePerSheet && job.dwMaxScanCount != 0) job.dwMaxScanCount = (job.dwMaxScanCount + 1) / 2;
    job.dwPageCounter = 0;
    job.stage = IOSTAGE_JOB_SETUP;
    job.dwCarryOffset = job.dwCarrySize = 0;
    // Not for the R2 carry-over or the continuous page turn: both keep part of a transfer
    // in the I/O buffer for a later packet.
    job.blReadsIntoPipes = (job.style == SheetStyle::kSimplex || job.style == SheetStyle::kBothBuffers) &&
                           !pItem->blR2EOPStyle && !job.blContinuous;
    job.pRoomFront = job.pRoomRear = nullptr;
    job.blNoCut = (job.dwFormat >= 3 && job.dwFormat <= 7) || job.pScanner->blHWProcessMayDeform;
    job.dwSheetFiller = 0;
    const DWORD dwUnit = pItem->dwDeMuxDuplexUnit;
    if (job.style == SheetStyle::kInterleaved && job.dwDuplexMode == 3 && dwUnit != 0) {
        const DWORD dwPartial = static_cast<DWORD>(pItem->llDevicePageSize % dwUnit);
        // Fills the last front unit up to a whole one: a side of 1000 bytes in units of 300 leaves
        // 100 over, so the filler is 200. A side that divides evenly needs none, and the test for
        // zero keeps it from getting a whole unit of filler.
        if (dwPartial != 0) job.dwSheetFiller = dwUnit - dwPartial;
    }
    job.dwLastFiller = job.dwSheetFiller;
    job.llPieceStream = job.llSideBefore = 0;
    job.llRemaining = 0;
    job.blEOP = job.blEOS = job.blEOF = job.blBlank = job.blMultiFeed = false;
    job.blReadGood = true;
    job.blUserCancel = job.blIOError = job.blHWCancel = false;
    job.lDeviceStatus = 0;
    job.llDelivered = job.llFrontPage = 0;
    job.dwSideCounter = 0;
    job.blToggleFront = true;
    job.blFrontEnded = job.blRearEnded = false;
    // Last, as the one step that allocates: a job that fails here has every field its end
    // in the pipes needs.
    job.dumpName = SafeFileNamePart(pItem->DeviceRecord.szDeviceName);
}

namespace {

// Prepares and runs the job; whatever ends it early ends it in the pipes with its status.
// Memory that ran out in its preparation or a device step ends the job as a failed step
// would.
void RunJobToItsEnd(IoJob& job, CScannerManagerScannerItem* pItem)
{
    // A thrown IOThreadStage comes from a device step, so its status is already in the I/O object.
    // The other exceptions have none, so one is chosen here.
    long lStatus = 0;
    try {
        PrepareIoJob(&job, pItem);
        RunJob(job);
        return;
    } catch (IOThreadStage stage) {
        EndAfterException(job, stage);
        return;
    } catch (const std::bad_alloc&) {
        lStatus = -MOKU_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        lStatus = -MOKU_SYSTEM_ERROR;
    }
    // EndAfterException takes the status from the I/O object, so it has to be stored there first.
    job.pIo->SetStatus(lStatus);
    EndAfterException(job, job.stage);
}

}  // namespace

void* IOThread(void* item)
{
    auto* pItem = static_cast<CScannerManagerScannerItem*>(item);
    DbgNewThread(GetCurrentQvThreadId());
    pItem->lIOPendingMessage = 0;
    // Packets written before the first media check carry this feeder status.
    pItem->bIOADFStatus = pItem->bADFStatus;
    {
        // On the thread's stack: a job that cannot start for want of memory still ends in
        // the pipes, with its status, as every later failure does.
        IoJob job{};
        RunJobToItsEnd(job, pItem);
    }
    // Reached after a normal and a failed job alike, since RunJobToItsEnd returns in both cases.
    // Closing follows the last packet, so the readers still receive the whole stream.
    CloseWrittenPipes({pItem->pFrontIOPipe, pItem->pRearIOPipe});
    // A job that ran out of paper was marked already in EndOfSheet; this covers the other endings.
    MarkIOThreadEnded(pItem);
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}
