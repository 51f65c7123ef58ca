// The post-imprinter's device operations and how its print settings reach the device.
#include "driver/device/imprinter/imprinter.h"

#include <cstring>
#include <ctime>

#include "driver/device/transport/io_object.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

constexpr BYTE kStatusByte = 7;
constexpr BYTE kPresentBit = 0x01;
constexpr BYTE kHeadBit = 0x02;
constexpr DWORD kSwitchSize = 8;
constexpr DWORD kClockSize = 14;
constexpr DWORD kParameterSize = 39;

// Information numbers, big-endian on the wire.
constexpr DWORD kInfoLongs[] = {3, 7, 11, 15, 19, 26, 30, 34, 38};
constexpr DWORD kInfoWords[] = {23, 42, 44};

// Converts the block in place, so it must run exactly once after each read; a second run on a
// little-endian host would swap the numbers back. The offsets are not aligned, hence memcpy
// instead of pointer casts.
void InfoToHost(BYTE* pInfo)
{
    for (DWORD at : kInfoLongs) {
        const DWORD v = GetBigEndian32(pInfo + at);
        std::memcpy(pInfo + at, &v, sizeof v);
    }
    for (DWORD at : kInfoWords) {
        const WORD v = GetBigEndian16(pInfo + at);
        std::memcpy(pInfo + at, &v, sizeof v);
    }
}

}  // namespace

// Sends nothing. Until FindImprinter sets blPresent, the head check and
// InternalSetImprinterParameter succeed without touching the device.
CImprinter::CImprinter(IoObject* pIo)
    : pIoObject(pIo),
      blPresent(0),
      blHeadPresent(0),
      blParameterSet(0),
      blMotorRunning(0),
      blJobInUse(0),
      blPrintEnabled(0),
      blCounter(0),
      blPrintImage(0),
      blDateTime(0),
      blMultiPage(0),
      bDateTimeType(0),
      dwCounterStartValue(0),
      dwCounterLength(0),
      dwCounterYPosition(0),
      dwPrintImageYPosition(0),
      dwDateTimeYPosition(0),
      bStatus(),
      Info()
{
}

// Clearing first makes the second call send the mode record with mode 0, so the device does not
// keep the last print settings. The I/O object is used here and must outlive this object.
CImprinter::~CImprinter()
{
    ClearPrintSettings();
    InternalSetImprinterParameter();
}

bool CImprinter::ReadStatus()
{
    return pIoObject->Read(bStatus, kImprinterStatusSize, kDataTypeImprinterStatus);
}

// The result says whether the status could be read, not whether an imprinter is there: a missing
// one gives true with blPresent 0. A failed read also sets blPresent to 0.
bool CImprinter::FindImprinter()
{
    DbgPrintf(1, "=>FindImprinter()");
    const bool blRead = ReadStatus();
    blPresent = blRead && (bStatus[kStatusByte] & kPresentBit) ? 1 : 0;
    DbgPrintf(1, "ImprinterStatus = %d", blPresent);
    return blRead;
}

// Relies on blPresent, so FindImprinter has to run first. A missing imprinter has no head and is
// no error; after a failed read blHeadPresent keeps its former value.
bool CImprinter::CheckImprinterHead()
{
    if (!blPresent) {
        blHeadPresent = 0;
        return true;
    }
    if (!ReadStatus()) return false;
    blHeadPresent = (bStatus[kStatusByte] & kHeadBit) ? 1 : 0;
    DbgPrintf(1, "ImprinterHeadStatus = %i", blHeadPresent);
    return true;
}

// Builds the 8-byte record shared by the head and motor commands. A value of 5 goes out as 00 00
// 01 00 00 00 08 05, with the length in bytes 3 to 6.
bool CImprinter::SendSwitch(WORD wDataType, BYTE bValue)
{
    BYTE b[kSwitchSize] = {};
    b[2] = 1;
    PutBigEndian32(b + 3, kSwitchSize);
    b[7] = bValue;
    return pIoObject->Send(b, sizeof b, wDataType);
}

bool CImprinter::EnableImprinterHead()
{
    if (SendSwitch(kDataTypeImprinterHead, 1)) return true;
    DbgPrintf(1, "send enable imprinter head failure");
    return false;
}

bool CImprinter::DisableImprinterHead()
{
    if (SendSwitch(kDataTypeImprinterHead, 0)) return true;
    DbgPrintf(1, "send disable imprinter head failure");
    return false;
}

bool CImprinter::StartImprinterMotor(bool blPrefire)
{
    DbgPrintf(1, "=>StartImprinterMotor -- Prefire = %d", blPrefire ? 1 : 0);
    // A running motor is not commanded again, even if blPrefire differs from the first call. A
    // failed start leaves the flag at 0, so the next call tries again.
    if (blMotorRunning) return true;
    const bool blDone = SendSwitch(kDataTypeImprinterMotor, blPrefire ? 1 : 5);
    if (!blDone) DbgPrintf(1, "send start imprinter motor failure!!");
    blMotorRunning = blDone ? 1 : 0;
    return blDone;
}

bool CImprinter::StopImprinterMotor(bool blNeedCheck)
{
    DbgPrintf(1, "=>StopImprinterMotor -- NeedCheck = %d", blNeedCheck ? 1 : 0);
    if (!blMotorRunning) return true;
    const bool blDone = SendSwitch(kDataTypeImprinterMotor, blNeedCheck ? 2 : 0);
    if (!blDone) DbgPrintf(1, "send stop imprinter motor failure");
    // Cleared even when the send failed, so a repeated stop sends nothing and the next start does
    // send its command.
    blMotorRunning = 0;
    return blDone;
}

// pInfo may be null; the call then only refreshes the Info copy held here.
bool CImprinter::GetImprinterInfo(QV_Imprinter_Info_VER1* pInfo)
{
    if (!pIoObject->Read(Info, kImprinterInfoSize, kDataTypeImprinterInfo)) return false;
    InfoToHost(Info);
    if (pInfo) std::memcpy(pInfo, Info, sizeof *pInfo);
    return true;
}

void CImprinter::ClearAllData()
{
    // Swapping with an empty temporary hands it the old contents, which are freed at the end of
    // the statement.
    ImprinterBlock().swap(CounterBlock);
    ImprinterBlock().swap(PrintImageBlock);
    ImprinterBlock().swap(DateTimeBlock);
    ImprinterBlock().swap(MultiPageBlock);
}

// Resets the switches and the blocks but not the start value, length and positions; TakeParameter
// overwrites those of each feature it turns on.
void CImprinter::ClearPrintSettings()
{
    blPrintEnabled = blCounter = blPrintImage = blDateTime = blMultiPage = 0;
    bDateTimeType = 0;
    ClearAllData();
}

// Only stores settings and builds blocks; nothing reaches the device before
// InternalSetImprinterParameter. blParameterSet is 0 until the last step, so it stays 0 when a
// block is rejected.
long CImprinter::TakeParameter(const ImprinterParameter& p, const BYTE* pCounter, const BYTE* pImage,
                               const BYTE* pDateTime, const BYTE* pMultiPage)
{
    ClearPrintSettings();
    blParameterSet = 0;
    if (p.EnableCounter) {
        blPrintEnabled = blCounter = 1;
        dwCounterStartValue = p.dwCounterStartValue;
        dwCounterLength = p.CounterLength;
        dwCounterYPosition = p.dwCounterYPosition;
    }
    // Date and time printing needs this block too, even with the counter off;
    // InternalSetImprinterParameter sends it under the same condition.
    if (p.EnableCounter || p.DateTimeType) CounterBlock = BuildCounterBlock(p, pCounter);
    if (p.EnablePrintImage) {
        blPrintEnabled = blPrintImage = 1;
        dwPrintImageYPosition = p.dwPrintImageYPosition;
        if (!BuildPrintImageBlock(p, pImage, &PrintImageBlock)) return -MOKU_PARAMETER_CHECK_ERROR;
    }
    if (p.DateTimeType) {
        blPrintEnabled = blDateTime = 1;
        // The caller's type counts from 1, with 0 for no date, while the stored type counts from
        // 0: type 1 is kept as 0.
        bDateTimeType = static_cast<BYTE>(p.DateTimeType - 1);
        dwDateTimeYPosition = p.dwDateTimeYPosition;
        if (pDateTime) DateTimeBlock = BuildDateTimeBlock(p, pDateTime);
    }
    // Page settings alone do not set blPrintEnabled, so without a counter, image or date the
    // device still gets mode 0. The scope check comes last because it needs the flags set above.
    if (p.EnableMultiPagesSetting) {
        blMultiPage = 1;
        if (!BuildMultiPageBlock(p, pMultiPage, &MultiPageBlock) ||
            !PagesInScope(MultiPageBlock, blPrintImage, blCounter, blDateTime, p.DateTimeType)) {
            DbgPrintf(1, "The datetime setting is out of the scope of the SetImprinterParameter defined.");
            return -MOKU_PARAMETER_CHECK_ERROR;
        }
    }
    blParameterSet = blPrintEnabled;
    return 1;
}

bool CImprinter::SendBlock(const ImprinterBlock& block, WORD wDataType)
{
    return pIoObject->Send(block.data(), static_cast<DWORD>(block.size()), wDataType);
}

// Reads the host's local time at the moment of sending. tm_year counts from 1900 and tm_mon from
// 0, hence the additions: a tm_year of 100 is sent as 2000, bytes 07 D0.
bool CImprinter::SendClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    BYTE b[kClockSize] = {};
    b[2] = 1;
    PutBigEndian32(b + 3, kClockSize);
    PutBigEndian16(b + 7, static_cast<WORD>(local.tm_year + 1900));
    b[9] = static_cast<BYTE>(local.tm_mon + 1);
    b[10] = static_cast<BYTE>(local.tm_mday);
    b[11] = static_cast<BYTE>(local.tm_hour);
    b[12] = static_cast<BYTE>(local.tm_min);
    b[13] = static_cast<BYTE>(local.tm_sec);
    return pIoObject->Send(b, sizeof b, kDataTypeImprinterClock);
}

// The five numbers fill bytes 7 to 26, high byte first; the rest of the 39 bytes stays 0.
bool CImprinter::SendParameterRecord()
{
    BYTE b[kParameterSize] = {};
    b[2] = 1;
    PutBigEndian32(b + 3, kParameterSize);
    PutBigEndian32(b + 7, dwCounterStartValue);
    PutBigEndian32(b + 11, dwCounterLength);
    PutBigEndian32(b + 15, dwCounterYPosition);
    PutBigEndian32(b + 19, dwPrintImageYPosition);
    PutBigEndian32(b + 23, dwDateTimeYPosition);
    return pIoObject->Send(b, sizeof b, kDataTypeImprinterParameter);
}

// Sends what TakeParameter stored: clock, mode, the blocks in use, then the parameter record. A
// missing imprinter counts as success, so callers need no check of their own.
bool CImprinter::InternalSetImprinterParameter()
{
    if (!blPresent) return true;
    BYTE bMode[kSwitchSize] = {};
    bMode[2] = 1;
    bMode[6] = 1;
    if (!blPrintEnabled) return pIoObject->Send(bMode, sizeof bMode, kDataTypeImprinterMode);

    bool blDone = SendClock();
    // The page block goes out under the same data type as the mode record and takes its place;
    // only one of the two is sent.
    if (blMultiPage && !MultiPageBlock.empty()) {
        // The send stands left of && so that it runs even after an earlier failure; one failure is
        // enough to make the final result false.
        blDone = SendBlock(MultiPageBlock, kDataTypeImprinterMode) && blDone;
    } else {
        bMode[7] = ImprinterModeByte(blPrintImage, blCounter, blDateTime, bDateTimeType);
        blDone = pIoObject->Send(bMode, sizeof bMode, kDataTypeImprinterMode) && blDone;
    }
    if ((blCounter || blDateTime) && !CounterBlock.empty())
        blDone = SendBlock(CounterBlock, kDataTypeImprinterCounterBlock) && blDone;
    if (blPrintImage && !PrintImageBlock.empty())
        blDone = SendBlock(PrintImageBlock, kDataTypeImprinterImageBlock) && blDone;
    // The block is empty when the caller gave no date data; it is then left out, and the mode
    // record still carries the date setting.
    if (blDateTime && !DateTimeBlock.empty())
        blDone = SendBlock(DateTimeBlock, kDataTypeImprinterDateTimeBlock) && blDone;
    return SendParameterRecord() && blDone;
}
