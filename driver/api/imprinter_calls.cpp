// QVGetImprinterAbility and QVSetImprinterParameter.
#include <cstring>
#include <new>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/device/imprinter/imprinter.h"
#include "driver/job/imprinter_job.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

namespace {

// Serves two imprinter calls: one fills an ability record from the imprinter's status and info
// bytes, the other takes print settings and passes them to the device. Both run inside
// RunDeviceCall, answer -MOKU_NOT_FOUND_SCANNER when the job context has no imprinter, and hold a
// DeviceLock around the device exchange. New settings go into the CImprinter object first, then to
// the device, then through HandOverOnRequest. Once the lock is held, a nonzero result on that path
// clears the settings again.
void LogParameter(const ImprinterParameter& p)
{
    DbgPrintf(1, " ImprinterParameter.EnableCounter = %d", p.EnableCounter);
    DbgPrintf(1, " ImprinterParameter.EnablePrintImage = %d", p.EnablePrintImage);
    DbgPrintf(1, " ImprinterParameter.CounterLength = %d", p.CounterLength);
    DbgPrintf(1, " ImprinterParameter.DigitNumberDirection = %d", p.DigitNumberDirection);
    DbgPrintf(1, " ImprinterParameter.dwCounterStartValue = %d", static_cast<int>(p.dwCounterStartValue));
    DbgPrintf(1, " ImprinterParameter.dwCounterYPosition = %d", static_cast<int>(p.dwCounterYPosition));
    DbgPrintf(1, " ImprinterParameter.dwPrintImageYPosition = %d", static_cast<int>(p.dwPrintImageYPosition));
    DbgPrintf(1, " ImprinterParameter.dwPrintImageSize = %d", static_cast<int>(p.dwPrintImageSize));
    DbgPrintf(1, " ImprinterParameter.DateTimeType = %d", p.DateTimeType);
    DbgPrintf(1, " ImprinterParameter.DateTimeSeparateSymbolDirection = %d", p.DateTimeSeparateSymbolDirection);
    DbgPrintf(1, " ImprinterParameter.dwDateTimeYPosition = %d", static_cast<int>(p.dwDateTimeYPosition));
    DbgPrintf(1, " ImprinterParameter.EnableMultiPagesSetting = %d", p.EnableMultiPagesSetting);
    DbgPrintf(1, " ImprinterParameter.dwMultiPagesSettingSize = %d", static_cast<int>(p.dwMultiPagesSettingSize));
}

void FillAbility(const CImprinter& imprinter, QV_Imprinter_Ability_VER200* pAbility)
{
    // The memory may be the caller's own, so old bytes are cleared before the fields are set.
    std::memset(pAbility, 0, sizeof *pAbility);
    pAbility->Version = 200;
    pAbility->Size = sizeof *pAbility;
    // The destination fields set the copy lengths, so resizing one in the struct also changes how
    // far the copy reads into bStatus or Info.
    std::memcpy(pAbility->Status18, imprinter.bStatus + 18, sizeof pAbility->Status18);
    std::memcpy(pAbility->Status14, imprinter.bStatus + 14, sizeof pAbility->Status14);
    std::memcpy(pAbility->Info, imprinter.Info + 7, sizeof pAbility->Info);
}

long GetAbilitySteps(CScannerManagerScannerItem* pItem, void** ppAbility)
{
    CImprinter* pImprinter = pItem->pImprinter;
    if (!pImprinter) return -MOKU_NOT_FOUND_SCANNER;
    if (!ppAbility) return RecordRefusal(pItem);
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    // A null *ppAbility asks for a record from pMemManager. Otherwise the caller's memory is
    // filled and must have room for a whole QV_Imprinter_Ability_VER200. blOwn remembers which it
    // was, so that a failure frees only what was allocated here.
    const bool blOwn = *ppAbility == nullptr;
    if (blOwn) {
        *ppAbility = pMemManager ? pMemManager->NewMem(sizeof(QV_Imprinter_Ability_VER200)) : nullptr;
        if (!*ppAbility) {
            DbgPrintf(1, "memory allocation failed : %s", "QVGetImprinterAbility");
            return RecordRefusal(pItem, -MOKU_ALLOCATE_MEMORY_FAILED);
        }
    }
    // FillAbility reads bStatus and Info from the imprinter object, so it runs only after this
    // query has succeeded.
    if (!pImprinter->GetImprinterInfo(nullptr)) {
        if (blOwn) {
            pMemManager->DeleteMem(*ppAbility);
            *ppAbility = nullptr;
        }
        return RecordIoFailure(pItem);
    }
    FillAbility(*pImprinter, static_cast<QV_Imprinter_Ability_VER200*>(*ppAbility));
    return 0;
}

long SetParameterSteps(CScannerManagerScannerItem* pItem, const void* pParameter, const BYTE* pCounter,
                       const BYTE* pImage, const BYTE* pDateTime, const BYTE* pMultiPage)
{
    CImprinter* pImprinter = pItem->pImprinter;
    if (!pImprinter) return -MOKU_NOT_FOUND_SCANNER;
    // The lock lasts until the function returns, so the clean-up at the end is covered too. If it
    // cannot be had, the present settings stay untouched.
    DeviceLock lock(pItem);
    if (!lock.Held()) return RecordIoFailure(pItem);
    long lResult = 0;
    try {
        if (!pParameter) {
            lResult = RecordRefusal(pItem);
        } else {
            ImprinterParameter p;
            // Copying puts no alignment demand on the caller's pointer, but a full
            // ImprinterParameter must be readable there.
            std::memcpy(&p, pParameter, sizeof p);
            LogParameter(p);
            lResult = pImprinter->TakeParameter(p, pCounter, pImage, pDateTime, pMultiPage);
            // TakeParameter answers 1 when it accepts the settings, which becomes 0 for the caller
            // once both the device and the hand-over succeed. The hand-over is not tried if the
            // device step fails. An answer other than 1 is recorded and returned as it is.
            if (lResult == 1)
                lResult = pImprinter->InternalSetImprinterParameter() && HandOverOnRequest(pItem)
                              ? 0
                              : RecordIoFailure(pItem);
            else
                RecordRefusal(pItem, lResult);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary result code here, so no exception of that kind
        // leaves the block and the clean-up below still runs.
        lResult = RecordRefusal(pItem, -MOKU_ALLOCATE_MEMORY_FAILED);
    }
    if (lResult != 0) {
        // Printing goes off rather than on half-taken settings.
        pImprinter->ClearPrintSettings();
        pImprinter->blParameterSet = 0;
        // Sent last, after the settings and blParameterSet are cleared, so that the device gets
        // the cleared state. lResult still holds the failure that led here.
        pImprinter->InternalSetImprinterParameter();
    }
    return lResult;
}

}  // namespace

extern "C" long QVGetImprinterAbility(DWORD, void* pHDevice, void** ppAbility)
{
    DbgPrintf(1, "=> QVGetImprinterAbility -------> HDevice = %d", HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return GetAbilitySteps(pItem, ppAbility);
    });
    DbgPrintf(1, "<= QVGetImprinterAbility ret=%d", static_cast<int>(lResult));
    return lResult;
}

extern "C" long QVSetImprinterParameter(DWORD, void* pHDevice, void* parameter, BYTE* counterData,
                                        BYTE* printImageData, BYTE* dateTimeData, BYTE* multiPageData)
{
    DbgPrintf(1, "=> QVSetImprinterParameter -------> HDevice = %d", HandleValue(pHDevice));
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SetParameterSteps(pItem, parameter, counterData, printImageData, dateTimeData, multiPageData);
    });
    DbgPrintf(1, "<= QVSetImprinterParameter ret=%d", static_cast<int>(lResult));
    return lResult;
}
