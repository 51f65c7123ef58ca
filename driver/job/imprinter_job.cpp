// The post-imprinter's steps in the device set-up, job start and end, QVStopJob and the
// NVM initialisation.
#include "driver/job/imprinter_job.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/build_identity.h"
#include "driver/device/transport/device_lock.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/device/imprinter/imprinter.h"
#include "driver/support/debug_log.h"

namespace {

constexpr BYTE kInquiryImprinterBit = 0x04;
constexpr DWORD kPrintAtStopJob = 0x4000;  // ExtParam0: head and motor end at QVStopJob
constexpr WORD kDataTypeDuplexTransfer = 0x00B2;

// Feeder front, duplex or rear: the sheets pass the imprinter.
bool PassesImprinter(WORD wScanMethod)
{
    return wScanMethod == 1 || wScanMethod == 4 || wScanMethod == 5;
}

SCANPARAMETER_VER200 ApplicationParameter(const CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION u;
    pItem->pScanner->GetAPScanParameter(&u);
    return u.V200;
}

SCANPARAMETER_VER200 DeviceParameter(const CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION u;
    pItem->pScanner->GetNewScanParameter(&u);
    return u.V200;
}

// Fields of the imprinter's NVM record that a reset sets.
constexpr DWORD kNVMClearedLongs[] = {17, 21};
// These are byte offsets into the record. A cleared long covers four bytes (17 to 20, then 21 to
// 24, right before the life count at 25) and a cleared word covers two.
constexpr DWORD kNVMClearedWords[] = {55, 57, 59};
constexpr DWORD kNVMLifeCount = 25;
constexpr DWORD kNVMLifeCountValue = 112500000;
constexpr DWORD kNVMSerial = 89;
constexpr DWORD kNVMSerialSize = 24;
constexpr DWORD kNVMDate = 113;  // month, day, year
// First byte past the three date words: 113 + 6 = 119. A record of at least this size takes all
// the field writes in ResetImprinterNVM without running over its end.
constexpr DWORD kNVMEnd = kNVMDate + 6;

// The 9-byte duplex transfer record that hands the sheet to the imprinter.
bool SendImprinterHandOver(CScannerManagerScannerItem* pItem)
{
    const BYTE bRecord[9] = {0, 0, 1, 0, 9, 0, 0, 0, 0};
    return pItem->pIoObject->Send(bRecord, sizeof bRecord, kDataTypeDuplexTransfer);
}

}  // namespace

CImprinter* PresentImprinter(const CScannerManagerScannerItem* pItem)
{
    // SetUpImprinter keeps the object even when detection finds nothing, so a non-null pointer
    // alone does not mean that an imprinter is attached.
    return pItem->pImprinter && pItem->pImprinter->blPresent ? pItem->pImprinter : nullptr;
}

bool SetUpImprinter(CScannerManagerScannerItem* pItem, BYTE bInquiry97)
{
    // Dropping the old object first lets the set-up run again without leaking it, and leaves the
    // pointer null on the early return below.
    ReleaseImprinter(pItem);
    if (qvlld::IsOlderBuild() || !(bInquiry97 & kInquiryImprinterBit)) return true;
    pItem->pImprinter = new CImprinter(pItem->pIoObject);
    CImprinter* pImprinter = pItem->pImprinter;
    pImprinter->FindImprinter();
    pImprinter->CheckImprinterHead();
    // A missing imprinter is no failure: the object stays, PresentImprinter returns null, and the
    // job steps then do nothing.
    return !pImprinter->blPresent || pImprinter->GetImprinterInfo(nullptr);
}

void ReleaseImprinter(CScannerManagerScannerItem* pItem)
{
    delete pItem->pImprinter;
    pItem->pImprinter = nullptr;
}

bool StartImprinterForJob(CScannerManagerScannerItem* pItem)
{
    CImprinter* pImprinter = PresentImprinter(pItem);
    if (!pImprinter || !PassesImprinter(DeviceParameter(pItem).ScanMethod)) return true;
    const bool blAtStop = (ApplicationParameter(pItem).ExtParam0 & kPrintAtStopJob) != 0;
    const bool blPrint = pImprinter->blParameterSet != 0;
    // The motor gets true in both printing cases. With ExtParam0 bit 0x4000 and print settings
    // present, the motor starts but the head stays off here and true is returned;
    // HandOverOnRequest switches the head on later.
    if (!pImprinter->StartImprinterMotor(blPrint || blAtStop)) return false;
    // Set between motor and head, so that when the head fails to start, StopImprinterAtStopJob
    // still sees a job in use and stops the running motor.
    pImprinter->blJobInUse = 1;
    return !(blPrint && !blAtStop) || pImprinter->EnableImprinterHead();
}

bool EndImprinterForJob(CScannerManagerScannerItem* pItem)
{
    CImprinter* pImprinter = PresentImprinter(pItem);
    const SCANPARAMETER_VER200 device = DeviceParameter(pItem);
    if (!pImprinter || !PassesImprinter(device.ScanMethod)) return true;
    // With the bit set, the motor keeps running and blJobInUse stays set; StopImprinterAtStopJob
    // needs that flag to know there is something to end.
    if (!(device.ExtParam0 & kPrintAtStopJob)) {
        // The head goes off before the motor stops. A failure returns before blJobInUse and the
        // print settings are cleared, so QVStopJob can still try to end them.
        if (pImprinter->blParameterSet && !pImprinter->DisableImprinterHead()) return false;
        if (!pImprinter->StopImprinterMotor(true)) return false;
        pImprinter->blJobInUse = 0;
    }
    pImprinter->ClearPrintSettings();
    pImprinter->InternalSetImprinterParameter();
    return true;
}

bool HandOverOnRequest(CScannerManagerScannerItem* pItem)
{
    CImprinter* pImprinter = PresentImprinter(pItem);
    const SCANPARAMETER_VER200 application = ApplicationParameter(pItem);
    if (!pImprinter || !(application.ExtParam0 & kPrintAtStopJob) || !PassesImprinter(application.ScanMethod))
        return true;
    // The chain needs this order: the head must be on when the sheet is handed over, and off
    // before the motor stops. The first failing command ends it, and the later ones are not sent.
    return pImprinter->EnableImprinterHead() && SendImprinterHandOver(pItem) && pImprinter->DisableImprinterHead() &&
           pImprinter->StopImprinterMotor(true);
}

long StopImprinterAtStopJob(CScannerManagerScannerItem* pItem)
{
    CImprinter* pImprinter = PresentImprinter(pItem);
    if (!pImprinter) return 0;
    DeviceLock lock(pItem);
    // Without the lock no command is sent and blJobInUse keeps its value.
    if (!lock.Held()) return 0;
    bool blDone = true;
    const SCANPARAMETER_VER200 application = ApplicationParameter(pItem);
    if (pImprinter->blJobInUse && PassesImprinter(application.ScanMethod)) {
        if (application.ExtParam0 & kPrintAtStopJob) blDone = SendImprinterHandOver(pItem);
        // A failed hand-over skips the head and motor commands, since blDone is tested first.
        blDone = blDone && pImprinter->DisableImprinterHead() && pImprinter->StopImprinterMotor(true);
    }
    // Cleared after a failure too, so a second QVStopJob does not repeat the commands.
    pImprinter->blJobInUse = 0;
    if (blDone) return 0;
    pItem->lStatusCode = IoFailureStatus(pItem);
    return pItem->lStatusCode;
}

void ResetImprinterNVM(CScannerManagerScannerItem* pItem, const char* pszSerial, DWORD dwSerialSize)
{
    CImprinter* pImprinter = PresentImprinter(pItem);
    QV_Imprinter_Info_VER1 info;
    if (!pImprinter || !pImprinter->GetImprinterInfo(&info)) return;
    // The buffer is seven bytes longer than the reported NVM length, so a length of 112 is the
    // smallest that reaches kNVMEnd (112 + 7 = 119) and gets its fields reset.
    std::vector<BYTE> record(static_cast<size_t>(info.NVMLength) + 7, 0);
    if (!pItem->pIoObject->Read(record.data(), static_cast<DWORD>(record.size()), kDataTypeImprinterNVM)) return;
    // A record too short for the fields is sent back as read.
    if (record.size() >= kNVMEnd) {
        for (DWORD at : kNVMClearedLongs) PutBigEndian32(&record[at], 0);
        for (DWORD at : kNVMClearedWords) PutBigEndian16(&record[at], 0);
        PutBigEndian32(&record[kNVMLifeCount], kNVMLifeCountValue);
        std::memset(&record[kNVMSerial], 0, kNVMSerialSize);
        // At most 24 bytes are copied. A shorter serial is followed by the zeros just written; one
        // of 24 or more fills the field with no terminator.
        std::memcpy(&record[kNVMSerial], pszSerial, dwSerialSize < kNVMSerialSize ? dwSerialSize : kNVMSerialSize);
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        // tm_mon counts from 0 and tm_year from 1900, so January (0) is stored as 1. The record
        // holds all three as big-endian words.
        PutBigEndian16(&record[kNVMDate], static_cast<WORD>(today.tm_mon + 1));
        PutBigEndian16(&record[kNVMDate + 2], static_cast<WORD>(today.tm_mday));
        PutBigEndian16(&record[kNVMDate + 4], static_cast<WORD>(today.tm_year + 1900));
    }
    record[0] = record[1] = 0;
    pItem->pIoObject->Send(record.data(), static_cast<DWORD>(record.size()), kDataTypeImprinterNVM);
}
