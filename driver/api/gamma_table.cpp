// QVSetGamma: the caller's gamma tables, widened to the device's 16-bit entries where
// it has them, stored per head and colour channel between jobs.
#include <cstring>
#include <vector>

#include "driver/api/device_call.h"
#include "qv/qv_api.h"
#include "driver/api/scan_control.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/support/debug_log.h"

namespace {

constexpr int kCallerEntries = 256;

// One table for one head (1 or 2) and one filter (0 to 3).
long StoreGammaTable(CScannerManagerScannerItem* pItem, const BYTE* pTable, DWORD dwSize, int filter, int head)
{
    if (head != 1 && head != 2) {
        DbgPrintf(1, "Illegal head =%d", head);
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    if (static_cast<unsigned>(filter) > 3) {
        DbgPrintf(1, "Illegal Filter =%d", filter);
        return -MOKU_PARAMETER_CHECK_ERROR;
    }
    // The tables of one head hold four channels of the stored length.
    if (!pItem->pGammaTable || dwSize * 4 > pItem->wGammaTableSize) return -MOKU_PARAMETER_CHECK_ERROR;
    BYTE* pTarget = pItem->pGammaTable + (head - 1) * pItem->wGammaTableSize + filter * dwSize;
    if (std::memcmp(pTarget, pTable, dwSize) == 0) return 0;
    if (pItem->blScanning) {
        DbgPrintf(1, "WARNING: GammaTable set different value in job");
        return 0;
    }
    std::memcpy(pTarget, pTable, dwSize);
    // The background raster was taken through the old table.
    pItem->blBackgroundCleared = 1;
    return 0;
}

long SetGammaSteps(CScannerManagerScannerItem* pItem, const BYTE* pTable, int size, int filter, int head)
{
    const bool bl16Bit = HasSixteenBitGamma(InquiryOf(pItem));
    const int nStored = pItem->wGammaTableSize / 4;
    std::vector<BYTE> widened;
    // Only the stored length or the caller's 256 one-byte entries are accepted; any
    // other size would read past the caller's table.
    if (!pTable || (size != nStored && size != kCallerEntries)) return -MOKU_PARAMETER_CHECK_ERROR;
    if (size != nStored) {
        if (!bl16Bit || nStored != 2 * kCallerEntries) return -MOKU_PARAMETER_CHECK_ERROR;
        // Each entry v becomes the big-endian 16-bit value 0, v.
        widened.assign(nStored, 0);
        for (int i = 0; i < kCallerEntries; ++i) widened[2 * i + 1] = pTable[i];
        pTable = widened.data();
    }
    const int nBits = bl16Bit ? 16 : 8;
    DbgPrintf(1, " Transform *** Size=%d   bits=%d   Filter=%d   head=%d", nStored, nBits, filter, head);
    return IntenalSetGamma(pItem, pTable, nStored, nBits, filter, head);
}

}  // namespace

long IntenalSetGamma(CScannerManagerScannerItem* pItem, const BYTE* pTable, int size, int bits, int filter, int head)
{
    DbgPrintf(1, "=> IntenalSetGamma");
    DbgPrintf(1, " Size=%d   bits=%d   Filter=%d   head=%d", size, bits, filter, head);
    long lResult = 0;
    if (size < 0) {
        lResult = -MOKU_PARAMETER_CHECK_ERROR;
    } else if (head == 0) {
        // Both heads; filter 0 means the three colour channels, never channel 0 itself.
        for (int h = 1; h <= 2 && lResult == 0; ++h) {
            if (filter != 0) {
                lResult = StoreGammaTable(pItem, pTable, size, filter, h);
                continue;
            }
            for (int f = 1; f <= 3 && lResult == 0; ++f) lResult = StoreGammaTable(pItem, pTable, size, f, h);
        }
    } else {
        lResult = StoreGammaTable(pItem, pTable, size, filter, head);
    }
    DbgPrintf(1, "<= IntenalSetGamma");
    return lResult;
}

extern "C" long QVSetGamma(DWORD, void* pHDevice, BYTE* table, int size, int bits, int filter, int head)
{
    DbgPrintf(1, "=> QVSetGamma -------> HDevice = %d", HandleValue(pHDevice));
    DbgPrintf(1, " Size=%d   bits=%d   Filter=%d   head=%d", size, bits, filter, head);
    const long lResult = RunDeviceCall(pHDevice, [&](CScannerManagerScannerItem* pItem) {
        return SetGammaSteps(pItem, table, size, filter, head);
    });
    DbgPrintf(1, "<= QVSetGamma ret=%d", static_cast<int>(lResult));
    return lResult;
}
